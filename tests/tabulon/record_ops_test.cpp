// The record operations of a table window, driven through the main window's actions: the
// record they act on is the physical record of the grid's current row under a filter and a
// sort, the deleted list follows only writes that happened, the confirmations and the
// NotConfDel/PackImmediately settings; the memo window writes a memo longer than the grid
// shows and the engine reads it back whole; the permanent sort of a memo order.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "provider/fox_table.h"
#include "tabulon/filter_panel.h"
#include "tabulon/main_window.h"
#include "tabulon/memo_window.h"
#include "tabulon/messages.h"
#include "tabulon/table_cells.h"
#include "tabulon/table_header.h"
#include "tabulon/table_window.h"
#include "tabulon/zh_db_grid.h"
#include "tests/tabulon/main_window_fixture.h"
#include "tests/tabulon/tabulon_test_support.h"

namespace {

// Builds small FoxPro tables with commands, opens them in the main window, triggers its actions by
// name and then checks the outcome from several sides. The grid gives the order and colours of the
// rows, the window gives its deleted list and current record, and the file is read again by a
// separate engine table. A change that reaches the screen but not the disk, or the reverse,
// therefore fails. Tests set confirm to choose the answer to a question and compare messages with
// the texts shown so far, so the order of triggers, answers and checks matters.
const QString kDeleteRecord = QStringLiteral("Are you sure you want to delete current record?");
const QString kDeleteAll = QStringLiteral("Are you sure you want to delete all records?");
const QString kPack = QStringLiteral("Are you sure you want to pack the table?");
const QString kDeleteField = QStringLiteral("Are you sure you want to delete current field?");

// The values of one field of every record, read through the engine in file order.
struct TStored {
  // Character values keep the blanks that pad them to the field width, so a C(10) name reads "Ann"
  // plus seven blanks.
  std::vector<std::string> values;
  // Runs parallel to values, one entry per record, since a NULL and an empty text are both stored
  // there as an empty string.
  std::vector<bool> nulls;
};

// Opens a table object of its own, so the result is what the disk holds and not what the window
// has in memory. Records marked as deleted are not skipped: the permanent sort test counts five
// names in a backup that includes one.
TStored ReadField(const QString& file, const std::string& field) {
  TFoxTable table;
  table.DBFFileName = QFile::encodeName(file).toStdString();
  table.Open();
  TStored out;
  for (table.First(); !table.Eof(); table.Next()) {
    const TField* f = table.FieldByName(field);
    out.nulls.push_back(f->IsNull());
    out.values.push_back(f->IsNull() ? std::string() : f->AsString());
  }
  return out;
}

// Helpers that translate between record numbers, which start at 1 and belong to the file, and grid
// rows, which start at 0 and move with filter and sort. Tests name records by number, so an action
// that mistook the row for the record would hit the wrong one.
class RecordOpsTest : public TabulonMainTest {
 protected:
  // The table folder goes along with the command, so a bare name such as people ends up as
  // people.dbf in the test's own folder.
  void Run(const QString& command) {
    RunFoxCommand(command.toStdString(), tables.Folder().toStdString());
  }
  // people.dbf: NAME, CITY, a memo NOTE and a nullable date BORN; five records.
  QString People() {
    Run("CREATE TABLE people (NAME C(10), CITY C(10), NOTE M, BORN D NULL)");
    // Record numbers follow this order: Eva 1, Bob 2, Dan 3, Ann 4, Cid 5. The order is sorted by
    // neither name nor memo, so sorting visibly moves rows. Berlin holds records 1, 3 and 5, the
    // same ones whose date is NULL, and each memo is the name's first letter, which shows whether
    // memos stay with their records.
    const char* rows[] = {"('Eva', 'Berlin', 'e', NULL)", "('Bob', 'Rome', 'b', {^1990-02-03})",
                          "('Dan', 'Berlin', 'd', NULL)", "('Ann', 'Oslo', 'a', {^1985-01-01})",
                          "('Cid', 'Berlin', 'c', NULL)"};
    for (const char* row : rows) Run(QStringLiteral("INSERT INTO people VALUES ") + row);
    return tables.Path("people.dbf");
  }
  // Makes a record current by looking up the row it has now. A fatal assertion in a helper ends
  // only the helper, so when the record is not shown the failure is reported but the calling test
  // carries on with the old current cell.
  void Select(TfrmTableForm* w, uint32_t recno, int column = 0) {
    const int row = w->Model().RowOfRecNo(recno);
    ASSERT_GE(row, 0) << recno;
    w->Grid()->setCurrentIndex(w->Model().index(row, column));
  }
  // Lists record numbers from the top row down, so one comparison covers both which records pass
  // the filter and how they are sorted.
  QList<uint32_t> Rows(TfrmTableForm* w) {
    QList<uint32_t> out;
    for (int row = 0; row < w->Model().rowCount(); ++row) out << w->Model().RecNoOfRow(row);
    return out;
  }
  // The rows painted in the deleted colour, as record numbers.
  QList<uint32_t> RedRecords(TfrmTableForm* w) {
    // The cast is unchecked and relies on the grid's delegate being a TTableCellPainter.
    auto* painter = static_cast<TTableCellPainter*>(w->Grid()->itemDelegate());
    QList<uint32_t> out;
    for (int row = 0; row < w->Model().rowCount(); ++row)
      if (painter->Background(row) == TTableCellPainter::DeletedColour())
        out << w->Model().RecNoOfRow(row);
    // Rows are visited in grid order; sorting makes the result independent of it. With the grid
    // showing 5, 3, 1 and records 3 and 5 marked, the loop collects 5, 3 and the caller gets 3, 5.
    std::sort(out.begin(), out.end());
    return out;
  }
  // The action belongs to the main window and not to a table window. Tests that open a second
  // table count on the one opened last receiving it.
  void Trigger(const char* action) { main->Action(action)->trigger(); }
};

TEST_F(RecordOpsTest, RecallFollowsThePhysicalRecordUnderFilterAndSort) {
  const QString file = People();
  Run("DELETE FROM people WHERE NAME = 'Dan' OR NAME = 'Cid'");  // records 3 and 5
  TfrmTableForm* w = main->OpenTableFile(file);
  ASSERT_NE(w, nullptr);
  main->Action("acFilter")->trigger();
  // The panel has to be up before its edit can be typed into, hence the action first. OK then
  // applies the condition, which leaves records 1, 3 and 5.
  QTest::keyClicks(w->FilterPanel()->FreeEdit(), "CITY = 'Berlin'");
  QTest::mouseClick(w->FilterPanel()->OkButton(), Qt::LeftButton);
  ASSERT_TRUE(w->TitleClick(0));  // NAME ascending: Cid, Dan, Eva
  ASSERT_EQ(Rows(w), (QList<uint32_t>{5, 3, 1}));
  EXPECT_EQ(RedRecords(w), (QList<uint32_t>{3, 5}));
  Select(w, 3);  // row 1 of the grid, record 3 of the file
  Trigger("acRecall");
  // The list stored with the file and the list held by the window are compared separately, because
  // recall has to change both.
  EXPECT_EQ(LoadDeletedList(file), TDeletedList{5});
  EXPECT_EQ(w->DeletedList(), TDeletedList{5});
  EXPECT_EQ(Rows(w), (QList<uint32_t>{5, 3, 1})) << "filter and sort survive the reopening";
  EXPECT_EQ(w->CurrentRecNo(), 3u);
  EXPECT_EQ(RedRecords(w), QList<uint32_t>{5});
  // a record that is not marked: nothing is written and the table is not closed
  Select(w, 1);
  // The address is kept to show that the window still uses the same table object after the second
  // recall.
  const TFoxTable* before = &w->Table();
  Trigger("acRecall");
  EXPECT_TRUE(w->Table().Active());
  EXPECT_EQ(&w->Table(), before);
  EXPECT_EQ(LoadDeletedList(file), TDeletedList{5});
  Trigger("miRecallAll");
  EXPECT_TRUE(LoadDeletedList(file).empty());
  EXPECT_TRUE(w->DeletedList().empty());
  EXPECT_TRUE(RedRecords(w).isEmpty());
  EXPECT_EQ(Rows(w), (QList<uint32_t>{5, 3, 1}));
  Trigger("miRecallAll");  // nothing marked: the list stays empty, the file unchanged
  EXPECT_TRUE(w->DeletedList().empty());
  EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(RecordOpsTest, DeleteAsksUnlessNotConfDelAndPacksWhenAsked) {
  const QString file = People();
  TfrmTableForm* w = main->OpenTableFile(file);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->TitleClick(0));
  ASSERT_TRUE(w->TitleClick(0));  // NAME descending: Eva, Dan, Cid, Bob, Ann
  Select(w, 2);                   // Bob, row 3
  confirm = false;
  Trigger("acDelete");
  // Compared as a whole list, so a second question or an extra error text would fail as well.
  EXPECT_EQ(messages, QStringList{kDeleteRecord});
  EXPECT_TRUE(LoadDeletedList(file).empty()) << "No changes nothing";
  confirm = true;
  Trigger("acDelete");
  EXPECT_EQ(LoadDeletedList(file), TDeletedList{2});
  EXPECT_EQ(w->DeletedList(), TDeletedList{2});
  EXPECT_EQ(RedRecords(w), QList<uint32_t>{2});
  EXPECT_EQ(w->CurrentRecNo(), 2u) << "the cursor stays on the deleted record";
  // NotConfDel: no question; PackImmediately: the pack follows at once
  main->Settings().not_conf_del = true;
  main->Settings().pack_immediately = true;
  // The two questions answered above are still in the list and would spoil the check that the next
  // delete asks nothing.
  messages.clear();
  Select(w, 4);  // Ann
  Trigger("acDelete");
  EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
  EXPECT_TRUE(w->DeletedList().empty());
  EXPECT_TRUE(LoadDeletedList(file).empty());
  ASSERT_TRUE(w->Table().Active());
  // The pack takes out both marked records, Bob from the earlier delete and Ann from this one, so
  // five become three. Eva, Dan and Cid keep their file order and are renumbered 1 to 3.
  EXPECT_EQ(w->Table().RecordCount(), 3);
  const TStored names = ReadField(file, "NAME");
  EXPECT_EQ(names.values, (std::vector<std::string>{"Eva       ", "Dan       ", "Cid       "}));
  EXPECT_EQ(ReadField(file, "NOTE").values, (std::vector<std::string>{"e", "d", "c"}))
      << "the memo values go with their records";
}

TEST_F(RecordOpsTest, AFailedDeleteLeavesRecordListAndGridAsTheyWere) {
  const QString file = People();
  // Without the question, the engine's error is the only text that can turn up in messages.
  main->Settings().not_conf_del = true;
  TfrmTableForm* w = main->OpenTableFile(file);
  ASSERT_NE(w, nullptr);
  Select(w, 3);
  // The handler throws from inside the engine's delete, which stands for a write that fails. The
  // window has to report the text and must not add record 3 to its list, since the list follows
  // the file.
  w->Table().BeforeDelete = [](TDataSet&) { throw std::runtime_error("File is in use"); };
  // Reads the file before the attempt. If it could not be opened, the result is empty and the
  // comparison at the end fails instead of passing by accident.
  const QByteArray bytes = [&] {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  Trigger("acDelete");
  EXPECT_EQ(messages, QStringList{"File is in use"});
  EXPECT_TRUE(w->DeletedList().empty());
  EXPECT_TRUE(RedRecords(w).isEmpty());
  EXPECT_EQ(w->CurrentRecNo(), 3u);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), bytes);
}

TEST_F(RecordOpsTest, DeleteAllAndPackAskAndKeepTheListInStep) {
  const QString file = People();
  TfrmTableForm* w = main->OpenTableFile(file);
  ASSERT_NE(w, nullptr);
  confirm = false;
  Trigger("acDeleteAll");
  Trigger("acPack");
  // Both questions are answered with No, and each appears once in the order of the triggers.
  EXPECT_EQ(messages, (QStringList{kDeleteAll, kPack}));
  EXPECT_TRUE(LoadDeletedList(file).empty());
  confirm = true;
  Trigger("acDeleteAll");
  EXPECT_EQ(w->DeletedList(), (TDeletedList{1, 2, 3, 4, 5}));
  EXPECT_EQ(LoadDeletedList(file), (TDeletedList{1, 2, 3, 4, 5}));
  EXPECT_EQ(RedRecords(w), (QList<uint32_t>{1, 2, 3, 4, 5}));
  Select(w, 4);
  Trigger("acRecall");
  // Recalling record 4 takes just that number out of the full list. The pack that follows must
  // keep Ann alone, who then becomes record 1 with her date still set.
  EXPECT_EQ(w->DeletedList(), (TDeletedList{1, 2, 3, 5}));
  Trigger("acPack");
  EXPECT_TRUE(w->DeletedList().empty());
  EXPECT_EQ(w->Table().RecordCount(), 1);
  EXPECT_EQ(ReadField(file, "NAME").values, std::vector<std::string>{"Ann       "});
  EXPECT_EQ(ReadField(file, "BORN").nulls, std::vector<bool>{false});
}

TEST_F(RecordOpsTest, CommandsNameAFileWhoseNameHoldsADoubleQuote) {
  const QString plain = People();
  const QString file = tables.Path("say \"hi\".dbf");
  ASSERT_TRUE(QFile::copy(plain, file));
  // The table has a memo field, so its .fpt must be copied under the same base name for the new
  // .dbf to open.
  ASSERT_TRUE(QFile::copy(tables.Path("people.fpt"), tables.Path("say \"hi\".fpt")));
  TfrmTableForm* w = main->OpenTableFile(file);
  ASSERT_NE(w, nullptr);
  QStringList errors;
  // Says yes to each question and collects only the other texts, so the final check sees errors
  // alone. The lambda holds a reference to errors, which must outlive the calls made through the
  // hook.
  MessageHook = [&errors](TMessageKind kind, const QString& text) {
    if (kind != TMessageKind::mkConfirmation) errors << text;
    return true;
  };
  Trigger("acDeleteAll");
  EXPECT_EQ(LoadDeletedList(file), (TDeletedList{1, 2, 3, 4, 5}));
  Select(w, 2);
  Trigger("acRecall");
  Trigger("acPack");
  EXPECT_EQ(ReadField(file, "NAME").values, std::vector<std::string>{"Bob       "});
  // After the pack Bob is record 1. Column 1 is CITY, and the field to drop is taken from the
  // current column.
  Select(w, 1, 1);
  Trigger("acDeleteField");
  EXPECT_EQ(w->Table().FindField("CITY"), nullptr);
  EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(RecordOpsTest, DeleteFieldAlwaysAsksAndNeedsASecondField) {
  Run("CREATE TABLE one (ONLY C(5))");
  Run("INSERT INTO one VALUES ('x')");
  main->Settings().not_conf_del = true;
  TfrmTableForm* single = main->OpenTableFile(tables.Path("one.dbf"));
  ASSERT_NE(single, nullptr);
  Trigger("acDeleteField");
  // With one column there is nothing left to keep, so the action stops before the question. The
  // setting above cannot be the reason for the silence, as the second half shows that this action
  // asks despite it.
  EXPECT_TRUE(messages.isEmpty()) << "a single field is neither asked about nor dropped";
  EXPECT_EQ(single->Model().columnCount(), 1);
  const QString file = People();
  TfrmTableForm* w = main->OpenTableFile(file);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->TitleClick(1));  // sorted by CITY, the field dropped below
  Select(w, 2, 1);
  confirm = false;
  Trigger("acDeleteField");
  EXPECT_EQ(messages, QStringList{kDeleteField}) << "asked even with NotConfDel";
  EXPECT_EQ(w->Model().columnCount(), 4);
  confirm = true;
  Trigger("acDeleteField");
  ASSERT_TRUE(w->Table().Active());
  EXPECT_EQ(w->Model().columnCount(), 3);
  EXPECT_EQ(w->Table().FindField("CITY"), nullptr);
  // The sort named the dropped field, so it has to go too. The rows fall back to file order, 1 to
  // 5, while the filter of columns shrinks from four to three.
  EXPECT_TRUE(w->sort_fields.isEmpty());
  EXPECT_EQ(Rows(w), (QList<uint32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(ReadField(file, "NOTE").values, (std::vector<std::string>{"e", "b", "d", "a", "c"}));
}

TEST_F(RecordOpsTest, CopyRecordPutsTrimmedFieldsWithSemicolons) {
  Run("CREATE TABLE c (A C(5), B C(5))");
  Run("INSERT INTO c VALUES ('ab', '   12')");
  TfrmTableForm* w = main->OpenTableFile(tables.Path("c.dbf"));
  ASSERT_NE(w, nullptr);
  Trigger("acCopyRec");
  // Blanks are cut on both sides, so "   12" becomes "12", and a semicolon follows each field, the
  // last one included.
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("ab;12;"));
  TfrmTableForm* p = main->OpenTableFile(People());
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->TitleClick(0));
  // The empty text still gets its semicolon, which is why the result ends in two.
  Select(p, 3);  // Dan: a NULL date gives an empty text
  Trigger("acCopyRec");
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Dan;Berlin;d;;"));
}

TEST_F(RecordOpsTest, CloneCopiesThePhysicalRecordAndLeavesAutoincrementsAlone) {
  Run("CREATE TABLE k (ID I AUTOINC, NAME C(8), SEQ I AUTOINC NEXTVALUE 100, NOTE M, "
      "AT D NULL)");
  // Long enough that a copy made from a shortened display text would stand out against the stored
  // memo.
  const std::string long_note(6000, 'n');
  Run("INSERT INTO k (NAME, NOTE, AT) VALUES ('zeta', 'z', {^2001-02-03})");
  Run(QString::fromStdString("INSERT INTO k (NAME, NOTE, AT) VALUES ('alpha', '" + long_note +
                             "', NULL)"));
  const QString file = tables.Path("k.dbf");
  TfrmTableForm* w = main->OpenTableFile(file);
  ASSERT_NE(w, nullptr);
  // Field indexes start at 0 here: ID is 0, NAME 1 and SEQ 2.
  EXPECT_EQ(FieldTypeText(file, 2), QStringLiteral("Integer autoinc(4,0)"));
  ASSERT_TRUE(w->TitleClick(1));  // alpha (record 2) shows first
  Select(w, 2, 1);
  Trigger("acCloneRec");
  EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
  EXPECT_EQ(w->CurrentRecNo(), 3u) << "the copy becomes current";
  EXPECT_EQ(ReadField(file, "NAME").values[2], "alpha   ");
  // Compared inside EXPECT_TRUE so that a failure does not print two texts of 6000 characters.
  EXPECT_TRUE(ReadField(file, "NOTE").values[2] == long_note);
  EXPECT_EQ(ReadField(file, "AT").nulls, (std::vector<bool>{false, true, true}));
  // The copied record had ID 2 and SEQ 101. The clone gets the next values, 3 and 102, instead of
  // repeating them.
  EXPECT_EQ(ReadField(file, "ID").values, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(ReadField(file, "SEQ").values, (std::vector<std::string>{"100", "101", "102"}));
}

TEST_F(RecordOpsTest, AppendOnTheLastRecordAndInsertElsewhereAddARecord) {
  const QString file = People();
  TfrmTableForm* w = main->OpenTableFile(file);
  ASSERT_NE(w, nullptr);
  Select(w, 5);
  Trigger("acAppIns");
  EXPECT_EQ(w->Table().RecordCount(), 6);
  EXPECT_EQ(w->CurrentRecNo(), 6u);
  // From the middle of the file the new record still goes to the end: with six records present it
  // becomes number 7, not 3, and turns current there.
  Select(w, 2);
  Trigger("acAppIns");
  EXPECT_EQ(w->Table().RecordCount(), 7);
  EXPECT_EQ(w->CurrentRecNo(), 7u);
  EXPECT_EQ(w->Model().rowCount(), 7);
  EXPECT_EQ(ReadField(file, "NAME").values.size(), 7u);
  EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(RecordOpsTest, MemoWindowWritesAndReadsTheWholeMemo) {
  const QString file = People();
  TfrmTableForm* w = main->OpenTableFile(file);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->TitleClick(0));
  Select(w, 3, 2);  // Dan's NOTE
  TfrmMemoFieldValue* memo = w->MemoWindow();
  // The second argument is the column, here 2 for NOTE; the record is the window's current one, so
  // Select has to come first.
  ASSERT_TRUE(memo->Load(*w, 2));
  EXPECT_EQ(memo->Memo()->toPlainText(), QStringLiteral("d"));
  EXPECT_EQ(memo->windowTitle(), QStringLiteral("people.NOTE"));
  QString text;
  // Ten lines of 19 characters, ninety of 20 and four hundred of 21 make 10390 characters. With a
  // carriage return added to each of the 500 lines, 10890 are stored.
  for (int i = 0; i < 500; ++i) text += QStringLiteral("line %1 of the note\n").arg(i);
  memo->Memo()->setPlainText(text);
  EXPECT_TRUE(memo->Modified());
  EXPECT_EQ(memo->windowTitle(), QStringLiteral("people.NOTE*"));
  memo->show();
  // Ctrl+S both writes the memo and closes the window.
  QTest::keyClick(memo->Memo(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(memo->isVisible());
  QString stored = text;
  // The editor separates lines with a line feed alone, while the table keeps carriage return and
  // line feed. Loading turns them back, so the text read further down equals the one typed.
  stored.replace(u'\n', QStringLiteral("\r\n"));
  ASSERT_GT(stored.size(), TTableModel::kMemoTextBytes);
  EXPECT_TRUE(ReadField(file, "NOTE").values[2] == stored.toStdString());
  // read back whole, and Esc leaves it alone
  ASSERT_TRUE(memo->Load(*w, 2));
  EXPECT_TRUE(memo->Memo()->toPlainText() == text);
  memo->show();
  // The replacement makes the memo differ from the file, so Esc has something to throw away.
  memo->Memo()->setPlainText(QStringLiteral("not saved"));
  QTest::keyClick(memo->Memo(), Qt::Key_Escape);
  EXPECT_FALSE(memo->isVisible());
  EXPECT_TRUE(ReadField(file, "NOTE").values[2] == stored.toStdString());
  EXPECT_EQ(ReadField(file, "NOTE").values[0], "e");
}

TEST_F(RecordOpsTest, AMemoOrderSortsTheFilePermanentlyAfterAsking) {
  const QString file = People();
  Run("DELETE FROM people WHERE NAME = 'Bob'");
  TfrmTableForm* w = main->OpenTableFile(file);
  ASSERT_NE(w, nullptr);
  confirm = false;
  // Column 2 is the memo. A click on its title rewrites the file instead of only ordering the
  // view, so it asks first, and No makes the click return false.
  EXPECT_FALSE(w->TitleClick(2));
  EXPECT_EQ(messages, QStringList{"The file will be sorted permanently (*.bak-copy will be "
                                  "created). Proceed?"});
  EXPECT_FALSE(QFileInfo::exists(tables.Path("people.bak")));
  confirm = true;
  ASSERT_TRUE(w->TitleClick(2));
  // The table and its memo file are both backed up, as .bak and .tbk, because the memo values
  // cannot be read from the table alone.
  EXPECT_TRUE(QFileInfo::exists(tables.Path("people.bak")));
  EXPECT_TRUE(QFileInfo::exists(tables.Path("people.tbk")));
  EXPECT_FALSE(QFileInfo::exists(file + "~"));
  ASSERT_TRUE(w->Table().Active());
  // Bob was marked as deleted before the sort and is not carried over, so b is missing and four
  // records remain. Names and dates move with their memos: Ann comes first with the one date that
  // is set.
  EXPECT_EQ(ReadField(file, "NOTE").values, (std::vector<std::string>{"a", "c", "d", "e"}));
  EXPECT_EQ(ReadField(file, "NAME").values[0], "Ann       ");
  EXPECT_EQ(ReadField(file, "BORN").nulls, (std::vector<bool>{false, true, true, true}));
  EXPECT_EQ(w->sort_fields, QStringList{"NOTE"});
  EXPECT_EQ(w->Model().rowCount(), 4);
  EXPECT_EQ(ReadField(tables.Path("people.bak"), "NAME").values.size(), 5u)
      << "the old table, its deleted record included, is kept";
}

}  // namespace

namespace {

// The mask is the formatted date with its digits blanked, so its width follows the date: 3/5/26
// gives one blank for month and day and two for the year. In memo text each line break turns into
// one pilcrow, and an empty line therefore shows as two in a row.
TEST(TableCellsTest, EmptyDateMaskAndMemoLineBreaks) {
  EXPECT_EQ(EmptyDateMask(QDate(2026, 12, 15), QStringLiteral("dd.MM.yyyy")),
            QStringLiteral("  .  .    "));
  EXPECT_EQ(EmptyDateMask(QDate(2026, 3, 5), QStringLiteral("M/d/yy")), QStringLiteral(" / /  "));
  EXPECT_EQ(MemoCellText(QStringLiteral("one\r\ntwo\r\n\r\nend")),
            QStringLiteral("one\u00B6two\u00B6\u00B6end"));
}

TEST_F(RecordOpsTest, CellsShowMemoLinesAndEmptyDatesAndEditDatesEmpty) {
  Run("CREATE TABLE d (NAME C(5), NOTE M, AT D NOT NULL)");
  Run("INSERT INTO d VALUES ('a', 'x', {^2020-05-06})");
  TfrmTableForm* w = main->OpenTableFile(tables.Path("d.dbf"));
  ASSERT_NE(w, nullptr);
  TFoxTable& table = w->Table();
  table.First();
  table.Edit();
  table.FieldByName("NOTE")->SetValue(TValue::FromString("x\r\ny"));
  table.Post();
  // The memo was changed through the engine, past the model, which would otherwise go on showing
  // the value it had cached.
  w->Model().InvalidateCache();
  auto* painter = static_cast<TTableCellPainter*>(w->Grid()->itemDelegate());
  // Asks the delegate for the text it would draw, since the line marks and the date mask are put
  // in there.
  auto shown = [&](int column) {
    QStyleOptionViewItem option;
    painter->initStyleOption(&option, w->Model().index(0, column));
    return option.text;
  };
  EXPECT_EQ(shown(1), QStringLiteral("x\u00B6y"));
  // the date edited down to separators is stored empty and drawn as the mask
  QLineEdit editor;
  editor.setText(QStringLiteral("  .  .    "));
  // Called directly in place of ending an edit in the grid. Blanks between separators must count
  // as an empty date and not be refused as an invalid one.
  painter->setModelData(&editor, &w->Model(), w->Model().index(0, 2));
  EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
  // The mask is built from today's date in the locale's short format, so the expected text is
  // computed and not written out.
  EXPECT_EQ(shown(2),
            EmptyDateMask(QDate::currentDate(), QLocale().dateFormat(QLocale::ShortFormat)));
  // Holds for an empty string as well as for one made of blanks.
  EXPECT_EQ(ReadField(tables.Path("d.dbf"), "AT").values[0].find_first_not_of(' '),
            std::string::npos);
}

}  // namespace

namespace {

TEST_F(RecordOpsTest, APermanentSortThatCannotBeWrittenLeavesTheFileAsItWas) {
  const QString file = tables.Path("d3.dbf");
  {
    // The table object lives only in this block, so it is gone before the bytes are read and the
    // window opens the file.
    TDbfTable t;
    t.DBFFileName = file.toStdString();
    t.SetDbfVersion(xBaseIII);
    TDBFFieldDef& name = t.DBFFieldDefs.Add();
    name.Name = "NAME";
    name.field_type = 'C';
    name.len = 8;
    TDBFFieldDef& note = t.DBFFieldDefs.Add();
    note.Name = "NOTE";
    note.field_type = 'M';
    note.len = 10;
    t.CreateTable();
    t.AccessMode = TAccessMode(18);
    t.Open();
    // Written in descending order, so a sort by NOTE that did go through would change the bytes
    // compared below.
    for (const char* text : {"b", "a"}) {
      t.Append();
      t.FieldByName("NAME")->SetAsString(text);
      t.FieldByName("NOTE")->SetAsString(text);
      t.Post();
    }
  }
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  f.close();
  TfrmTableForm* w = main->OpenTableFile(file);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->TitleClick(1));  // a memo order: asked, then refused for a dBase III file
  // Stops here unless both the question and the refusal arrived, because the next line reads the
  // second entry.
  ASSERT_EQ(messages.size(), 2);
  EXPECT_EQ(messages[1], QStringLiteral("Only a Visual FoxPro table can be sorted permanently"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), bytes);
  EXPECT_FALSE(QFileInfo::exists(tables.Path("d3.bak")));
  EXPECT_TRUE(w->Table().Active());
  EXPECT_TRUE(w->sort_fields.isEmpty());
}

}  // namespace

namespace {

TEST_F(RecordOpsTest, EnterOnAMemoColumnAndADoubleClickOpenTheMemoWindow) {
  const QString file = People();
  main->resize(900, 500);
  main->show();
  TfrmTableForm* w = main->OpenTableFile(file);
  ASSERT_NE(w, nullptr);
  QStringList captions;
  // Has to be called before the window is opened, since the memo window is modal and holds up the
  // test until it closes. The zero timer fires inside that window's event loop, notes the title
  // and closes it.
  auto close_when_shown = [&] {
    QTimer::singleShot(0, [&] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        captions << modal->windowTitle();
        modal->close();
      }
    });
  };
  Select(w, 2, 2);
  close_when_shown();
  QTest::keyClick(w->Grid(), Qt::Key_Return);
  Select(w, 4, 0);
  close_when_shown();
  const QModelIndex cell = w->Grid()->currentIndex();
  emit w->Grid()->doubleClicked(cell);  // as the view reports a double click
  // Two entries show that both ways opened a window. The second was on NAME, so a double click is
  // not limited to memo columns.
  EXPECT_EQ(captions, (QStringList{"people.NOTE", "people.NAME"}));
  EXPECT_EQ(ReadField(file, "NAME").values[3], "Ann       ") << "closing wrote nothing";
}

}  // namespace
