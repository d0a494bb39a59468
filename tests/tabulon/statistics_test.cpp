// The statistics table of small tables (numbers with NULL values, texts, dates, logical
// values; a table without numbers), its work file, the advanced statistics cells, and the
// sort dialog driven by keys over its work table.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <memory>

#include "sql/result_dataset.h"
#include "tabulon/main_window.h"
#include "tabulon/messages.h"
#include "tabulon/sort_dialog.h"
#include "tabulon/stat_dialog.h"
#include "tabulon/statistics.h"
#include "tabulon/table_window.h"
#include "tabulon/work_folder.h"
#include "tabulon/zh_db_grid.h"
#include "tests/tabulon/main_window_fixture.h"
#include "tests/tabulon/tabulon_test_support.h"

namespace {

// Checks the statistics and sort commands by reading their work tables back as text. Rows runs a
// query and returns each record as trimmed strings, so that expected values can be written as
// plain lists. Make builds a table through the command layer, and Statistics opens it, triggers
// the action and reads the file that results. The dialogs hold up the action that opens them, so a
// test first queues a zero timer, whose function works the dialog and closes it, and only then
// triggers the action.
QList<QStringList> Rows(const QString& folder, const std::string& text) {
  TFoxResult result = RunFoxCommand(text, folder.toStdString());
  TResultDataSet view;
  view.SetResult(result.Rows);
  view.Open();
  QList<QStringList> rows;
  for (view.First(); !view.Eof(); view.Next()) {
    QStringList row;
    for (int i = 0; i < view.FieldCount(); ++i)
      row << QString::fromStdString(view.Fields(i)->AsString()).trimmed();
    rows << row;
  }
  return rows;
}

class StatisticsTest : public TabulonMainTest {
 protected:
  void SetUp() override {
    TabulonMainTest::SetUp();
    main->resize(900, 600);
    main->show();
  }
  void Make(const std::string& create, const QStringList& rows) {
    RunFoxCommand(create, tables.Folder().toStdString());
    // "CREATE TABLE " is 13 characters long, and the name runs from there to the next blank:
    // "CREATE TABLE s (NAME" gives "s". The text must therefore start exactly so, with a blank
    // before the bracket. Each row is whatever follows the table name in an INSERT, with or
    // without a field list.
    const std::string name = create.substr(13, create.find(' ', 13) - 13);
    for (const QString& row : rows)
      RunFoxCommand("INSERT INTO " + name + " " + row.toStdString(), tables.Folder().toStdString());
  }
  // The statistics of `file` as rows: label, then one text per field.
  QList<QStringList> Statistics(const QString& file) {
    TfrmTableForm* w = main->OpenTableFile(file);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that has a result.
    EXPECT_NE(w, nullptr);
    main->Action("acStat")->trigger();
    const QString path = StatisticsPath(main->WorkFolder().Path(), w->objectName());
    // The result opens in a window of its own and becomes the current table, so later steps that
    // act on the current table act on the statistics.
    EXPECT_EQ(main->CurrentTable()->FileName(), QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(main->StatusText(), QStringLiteral("Ready"));
    return Rows(main->WorkFolder().Path(), "SELECT * FROM \"" + path.toStdString() + "\"");
  }
};

TEST(StatisticsTextsTest, LabelColumnAndRowTexts) {
  EXPECT_EQ(StatisticsLabelColumn({{"NAME"}}), QStringLiteral("Func"));
  // The label column must not clash with a field, letter case ignored. FUNC rules out Func and
  // Func_1 rules out the next choice, which leaves Func_2.
  EXPECT_EQ(StatisticsLabelColumn({{"FUNC"}, {"Func_1"}}), QStringLiteral("Func_2"));
  const std::vector<TStatField> fields = {{"NAME", false, false, false},
                                          {"QTY", true, false, false}};
  EXPECT_EQ(StatisticsCreateText("/w/Statistics_t.dbf", "Func", fields),
            QStringLiteral("CREATE TABLE \"/w/Statistics_t.dbf\" (Func c(10), [NAME] c(254), "
                           "[QTY] c(254))"));
  // The last argument limits the row to numeric fields, so NAME is missing from both lists. The
  // sum is turned into text because the statistics columns are character columns.
  EXPECT_EQ(StatisticsRowText("/w/S.dbf", "/d/t.dbf", "Func", "Sum", "SUM", fields, true),
            QStringLiteral("INSERT INTO \"/w/S.dbf\" (Func, QTY) SELECT \"Sum\", "
                           "ALLTRIM(STR(SUM(QTY), 40)) AS QTY FROM \"/d/t.dbf\""));
  EXPECT_EQ(StatisticsRowText("/w/S.dbf", "/d/t.dbf", "Func", "Sum", "SUM", {{"NAME"}}, true),
            QString())
      << "no numeric field: no row";
  EXPECT_EQ(StatisticsDistinctQuery("/d/t.dbf", fields),
            QStringLiteral("SELECT CNT(DISTINCT(NAME)), CNT(DISTINCT(QTY)) FROM \"/d/t.dbf\""));
  // The number is the grid column of the advanced statistics dialog: 4 is the average and 5 the
  // distinct count, as in the cells read by AdvancedStatisticsCellsByEnter.
  EXPECT_EQ(StatCellQuery("/d/t.dbf", "QTY", 4),
            QStringLiteral("SELECT AVG(QTY) AS Average FROM \"/d/t.dbf\""));
  EXPECT_EQ(StatCellQuery("/d/t.dbf", "QTY", 5),
            QStringLiteral("SELECT COUNT(DISTINCT(QTY)) AS Distinct FROM \"/d/t.dbf\""));
}

TEST_F(StatisticsTest, RowsOfNumbersWithNullTextsDatesAndLogicals) {
  Make("CREATE TABLE s (NAME C(10), QTY N(8,2) NULL, BORN D, OK L)",
       {"VALUES ('b', 12.5, {^2023-05-07}, .T.)", "(NAME, QTY, OK) VALUES ('a', NULL, .F.)",
        "(NAME, QTY, BORN, OK) VALUES ('c', 3, {^2021-01-02}, .F.)"});
  // NULL is left out of the figures: QTY has the values 12.5 and 3, so the sum is 15.50, the
  // average 15.50 / 2 = 7.75 and the distinct count 2. The date not given for 'a' is not counted
  // either. Fields that are not numeric stay empty under Sum and Average.
  const QList<QStringList> expected = {
      {"Sum", "", "15.50", "", ""},
      {"Distinct", "3", "2", "2", "2"},
      {"Minimum", "a", "3.00", "2021-01-02", "F"},
      {"Maximum", "c", "12.50", "2023-05-07", "T"},
      {"Average", "", "7.75", "", ""},
  };
  EXPECT_EQ(Statistics(tables.Path("s.dbf")), expected);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(StatisticsTest, NoNumericFieldsNoSumNoAverageAndTheWorkFileGoes) {
  // The field FUNC has the name that the label column would normally take, so this table also
  // covers the renamed label column in a real run.
  Make("CREATE TABLE t (FUNC C(6), CITY C(8))", {"VALUES ('x', 'Rome')", "VALUES ('y', 'Oslo')"});
  const QList<QStringList> expected = {
      {"Distinct", "2", "2"}, {"Minimum", "x", "Oslo"}, {"Maximum", "y", "Rome"}};
  EXPECT_EQ(Statistics(tables.Path("t.dbf")), expected);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
  const QString path = main->CurrentTable()->FileName();
  EXPECT_TRUE(path.endsWith(QLatin1String("Statistics_t.dbf")));
  // A second run replaces the table in its window; closing that window removes the file.
  main->OpenTableFile(tables.Path("t.dbf"));
  main->Action("acStat")->trigger();
  // One window for t and one for its statistics: neither the second opening nor the second run
  // adds another.
  EXPECT_EQ(main->TableWindows().size(), 2);
  main->Action("acCloseFile")->trigger();
  // Deleting the closed window is put off as a posted event. Sending these events here completes
  // the deletion before the file is checked, as no event loop is running to do it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(StatisticsTest, AdvancedStatisticsCellsByEnter) {
  Make("CREATE TABLE a (NAME C(10), QTY N(6,1))",
       {"VALUES ('a', 1.5)", "VALUES ('b', 2)", "VALUES ('a', 2)"});
  main->OpenTableFile(tables.Path("a.dbf"));
  QStringList cells;
  QTimer::singleShot(0, [&] {
    auto* dialog = main->findChild<TfrmStat*>();
    ASSERT_NE(dialog, nullptr);
    QTableWidget* grid = dialog->Grid();
    // Row 1 is QTY and row 0 is NAME. The columns are sum, minimum, maximum, average and distinct
    // count, and Enter fills the current cell. For 1.5, 2 and 2 that gives 5.5, 1.5, 2, 5.5 / 3
    // and 2.
    const int columns[] = {1, 2, 3, 4, 5};
    for (int c : columns) {
      grid->setCurrentCell(1, c);
      QTest::keyClick(grid, Qt::Key_Return);
      cells << grid->item(1, c)->text();
    }
    grid->setCurrentCell(0, 5);
    QTest::keyClick(grid, Qt::Key_Return);
    cells << grid->item(0, 5)->text();
    dialog->accept();
  });
  main->Action("acStatEx")->trigger();
  EXPECT_EQ(cells, (QStringList{"5.5", "1.5", "2", "1.83333333333333", "2", "2"}));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(StatisticsTest, SortDialogMovesFieldsWithOneNumberEachAndSorts) {
  Make("CREATE TABLE o (NAME C(4), QTY N(3,0), CITY C(4))",
       {"VALUES ('b', 1, 'x')", "VALUES ('a', 2, 'y')", "VALUES ('b', 3, 'z')",
        "VALUES ('a', 4, 'x')"});
  TfrmTableForm* w = main->OpenTableFile(tables.Path("o.dbf"));
  ASSERT_NE(w, nullptr);
  // Both are filled while the dialog is open, because its work table no longer exists once the
  // action returns.
  QList<QStringList> work;
  QString work_file;
  QTimer::singleShot(0, [&] {
    auto* dialog = main->findChild<TfrmSort*>();
    ASSERT_NE(dialog, nullptr);
    work_file = dialog->WorkTable();
    QTableWidget* left = dialog->LeftGrid();
    EXPECT_EQ(left->rowCount(), 3);
    // NAME and CITY selected together and moved with Ctrl+Right.
    left->setCurrentCell(0, 0);
    // The click with Ctrl adds row 2, CITY, to the selection that already holds row 0, so that one
    // key press moves both.
    QTest::mouseClick(left->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      left->visualItemRect(left->item(2, 0)).center());
    QTest::keyClick(left, Qt::Key_Right, Qt::ControlModifier);
    work = Rows(main->WorkFolder().Path(),
                "SELECT sort, fieldname FROM \"" + work_file.toStdString() + "\" ORDER BY sort");
    QTableWidget* right = dialog->RightGrid();
    ASSERT_EQ(right->rowCount(), 2);
    // The blanks around the word are dropped on the way to the window, which ends up with "desc".
    dialog->SetDirection(0, " desc ");
    // QTY joins, then leaves again with Ctrl+Left.
    left->setCurrentCell(0, 0);
    // With nothing selected, the key moves the row of the current cell. QTY is the only field left
    // on this side, so it is row 0; on the right it arrives as row 2.
    left->clearSelection();
    QTest::keyClick(left, Qt::Key_Right, Qt::ControlModifier);
    ASSERT_EQ(right->rowCount(), 3);
    right->clearSelection();
    right->setCurrentCell(2, 0);
    right->clearSelection();
    QTest::keyClick(right, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(right->rowCount(), 2);
    QTest::keyClick(dialog, Qt::Key_Return);  // OK is the default button
  });
  main->Action("acSort")->trigger();
  // Sort number 0 marks a field that is not part of the order, and the chosen fields count from 1.
  // This was read before QTY was moved.
  EXPECT_EQ(work, (QList<QStringList>{{"0", "QTY"}, {"1", "NAME"}, {"2", "CITY"}}));
  EXPECT_EQ(w->sort_fields, (QStringList{"NAME", "CITY"}));
  EXPECT_EQ(w->sort_directions, (QStringList{"desc", "asc"}));
  QList<uint32_t> order;
  for (int row = 0; row < w->Model().rowCount(); ++row) order << w->Model().RecNoOfRow(row);
  // NAME descending puts the records with 'b' first, 1 and 3, ordered by CITY as x and z. Those
  // with 'a' follow as 4 and 2, since x comes before y.
  EXPECT_EQ(order, (QList<uint32_t>{1, 3, 4, 2}));
  EXPECT_FALSE(QFileInfo::exists(work_file)) << "the work table goes with the dialog";

  // OK with an empty order is Cancel: the lists stay.
  QTimer::singleShot(0, [&] {
    auto* dialog = main->findChild<TfrmSort*>();
    QTest::keyClick(dialog, Qt::Key_Return);
  });
  main->Action("acSort")->trigger();
  EXPECT_EQ(w->sort_fields, (QStringList{"NAME", "CITY"}));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

}  // namespace
