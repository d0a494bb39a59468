// The structure editor driven with keys as a user does: a new table made from typed rows,
// and changes of an open table through the Structure action (rename and retype in one
// post, moves, deletes, the name filter for typing and pasting, the format switch).
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "engine/dbf_table.h"
#include "provider/fox_executor.h"
#include "tabulon/main_window.h"
#include "tabulon/messages.h"
#include "tabulon/structure_editor.h"
#include "tabulon/table_window.h"
#include "tabulon/zh_db_grid.h"
#include "tabulon/zh_edit.h"
#include "tests/tabulon/main_window_fixture.h"
#include "tests/tabulon/tabulon_test_support.h"

namespace {

// A missing file gives an empty array, so a caller that reads a byte by index needs the file to be
// there.
QByteArray Bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Field names and records of a table: "NAME:C:10" items, then " value|value" lines.
std::vector<std::string> Table(const QString& path) {
  TDbfTable t;
  t.DBFFileName = QFile::encodeName(path).toStdString();
  // Opened shared, since the main window may have the same table open while a test reads it.
  t.AccessMode.SetAccessModeValue(TAccessMode::OpenRead | TAccessMode::ShareDenyNone);
  t.SetSetDeleted(false);
  t.TrimCType = true;
  t.Open();
  std::string fields;
  for (const TDBFFieldDef& d : t.DBFFieldDefs) {
    // The hidden field for null marks is among the definitions but is not one the user made, so
    // the expected lists leave it out.
    if (d.IsNullFlagsField()) continue;
    // Decimals show when there are some: PRICE N(8,2) gives "PRICE:N:8.2", QTY N(5,0) gives
    // "QTY:N:5".
    fields += (fields.empty() ? "" : " ") + d.Name + ":" + d.field_type + ":" +
              std::to_string(d.len) + (d.dec ? "." + std::to_string(d.dec) : "");
  }
  std::vector<std::string> out{fields};
  for (t.First(); !t.Eof(); t.Next()) {
    std::string line = t.GetDeleted() ? "*" : " ";
    for (int i = 0; i < t.FieldCount(); ++i)
      line += (i ? "|" : "") + (t.Fields(i)->IsNull() ? "<null>" : t.Fields(i)->AsString());
    out.push_back(line);
  }
  return out;
}

class StructureEditorTest : public TabulonMainTest {
 protected:
  void SetUp() override {
    TabulonMainTest::SetUp();
    main->show();
    // Key focus follows the active window, so the tests set it themselves and do not wait for the
    // desktop to do it.
    QApplication::setActiveWindow(main.get());
  }
  // Runs `action` of the main window; `steps` drive its dialog while it is shown.
  void Run(const char* action, const std::function<void(TfrmStruct&)>& steps) {
    // The action shows the dialog and does not return until it is closed. The steps are therefore
    // queued before the trigger and run inside the dialog's own event loop; the captured locals
    // are still alive then.
    bool ran = false;
    QTimer::singleShot(0, main.get(), [&] {
      auto* dialog = main->findChild<TfrmStruct*>(QStringLiteral("frmStruct"));
      // A failed ASSERT leaves just this lambda, with ran still false, so the check after the
      // trigger fails as well.
      ASSERT_TRUE(dialog && dialog->isVisible());
      QApplication::setActiveWindow(dialog);
      QTest::qWait(20);
      EXPECT_EQ(QApplication::activeWindow(), dialog);
      steps(*dialog);
      ran = true;
      // Steps may end with the dialog open, as after a refused OK. Closing it here lets the
      // trigger return; otherwise the test would hang.
      if (dialog->isVisible()) dialog->reject();
    });
    main->Action(action)->trigger();
    EXPECT_TRUE(ran);
  }
  // Gives null while no text cell is being edited. The editor belongs to one edit, so look it up
  // again after each Enter.
  static QLineEdit* CellEditor(TfrmStruct& d) {
    return d.Grid()->viewport()->findChild<QLineEdit*>();
  }
  // Enter on the current cell, the text typed over the old one, Enter again.
  static void TypeCell(TfrmStruct& d, const QString& text) {
    d.Grid()->setFocus();
    QTest::keyClick(d.Grid(), Qt::Key_Return);
    QLineEdit* editor = CellEditor(d);
    ASSERT_TRUE(editor);
    // Selecting the old text first makes the typed one replace it and not add to it.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::qWait(5);  // the cell editor hands its text in queued
  }
  // The text typed over the cell: the first key opens the cell editor.
  static void TypeOver(TfrmStruct& d, const QString& text) {
    d.Grid()->setFocus();
    // The first key has to go to the grid and the rest to the editor it opens: "20" sends "2" to
    // the grid and "0" to the editor. The text must not be empty, and its first character must be
    // one that opens the editor.
    QTest::keyClicks(d.Grid(), text.left(1));
    ASSERT_TRUE(CellEditor(d));
    QTest::keyClicks(CellEditor(d), text.mid(1));
    QTest::keyClick(CellEditor(d), Qt::Key_Return);
    QTest::qWait(5);
  }
  static void ChooseType(TfrmStruct& d, const QString& type) {
    d.Grid()->setFocus();
    QTest::keyClick(d.Grid(), Qt::Key_Return);
    auto* list = d.Grid()->viewport()->findChild<QComboBox*>();
    ASSERT_TRUE(list);
    // The type must be in the list: findText gives -1 for an unknown one, and the loops below end
    // only when the index is reached.
    const int at = static_cast<int>(list->findText(type));
    while (list->currentIndex() < at) QTest::keyClick(list, Qt::Key_Down);
    while (list->currentIndex() > at) QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
    QTest::qWait(5);
  }
  static void Column(TfrmStruct& d, int column) {
    // The row stays the same, so moving between columns this way does not post a row that is being
    // edited.
    const QModelIndex at = d.Grid()->currentIndex();
    d.Grid()->setCurrentIndex(d.Grid()->model()->index(at.row(), column));
  }
  // The columns are 0 name, 1 type, 2 width, 3 decimals and 4 nulls allowed. Trimming takes off
  // padding, so the expected texts can be plain.
  static QString Cell(TfrmStruct& d, int row, int column) {
    return d.Grid()->model()->index(row, column).data(Qt::EditRole).toString().trimmed();
  }
  // A Visual FoxPro table of three fields and three records (the second deleted).
  QString ItemsTable() {
    const std::string folder = tables.Folder().toStdString();
    // PRICE is NOT NULL so that the tests can see the constraint survive a change, and the memo
    // field brings a second file into play.
    RunFoxCommand("CREATE TABLE items (NAME C(10), QTY N(5,0), PRICE N(8,2) NOT NULL, NOTE M)",
                  folder);
    RunFoxCommand("INSERT INTO items VALUES ('pen', 3, 1.25, 'blue')", folder);
    RunFoxCommand("INSERT INTO items VALUES ('ink', 7, 20.5, 'black')", folder);
    RunFoxCommand("INSERT INTO items VALUES ('pad', 12, 3, 'lined')", folder);
    RunFoxCommand("DELETE FROM items WHERE NAME = 'ink'", folder);
    return tables.Path("items.dbf");
  }
};

TEST_F(StructureEditorTest, NewTableFromTypedRows) {
  const QString file = tables.Path("made.dbf");
  Run("acNew", [&](TfrmStruct& d) {
    EXPECT_TRUE(d.FileNameEdit()->isEnabled());
    QTest::keyClicks(d.FileNameEdit(), file);
    d.Grid()->setFocus();
    QTest::keyClick(d.Grid(), Qt::Key_Insert);  // a new row, its name being typed
    QLineEdit* editor = CellEditor(d);
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, "I-D");  // the hyphen cannot be typed
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::qWait(5);
    EXPECT_EQ(Cell(d, 0, 0), QStringLiteral("ID"));
    Column(d, 1);
    ChooseType(d, QStringLiteral("Integer autoinc"));
    // The counter fields follow the type of the current row: open for autoinc here, closed again
    // once the second row is Numeric.
    EXPECT_TRUE(d.NextValueEdit()->isEnabled());
    d.NextValueEdit()->setFocus();
    d.NextValueEdit()->selectAll();
    QTest::keyClicks(d.NextValueEdit(), "100");
    // Enter hands the number over to the row; the step below is entered the same way.
    QTest::keyClick(d.NextValueEdit(), Qt::Key_Return);
    d.StepEdit()->setFocus();
    d.StepEdit()->selectAll();
    QTest::keyClicks(d.StepEdit(), "5");
    QTest::keyClick(d.StepEdit(), Qt::Key_Return);

    // The focus is still in the step field, and Insert has to reach the grid to add a row.
    d.Grid()->setFocus();
    QTest::keyClick(d.Grid(), Qt::Key_Insert);
    QTest::keyClicks(CellEditor(d), "PRICE");
    QTest::keyClick(CellEditor(d), Qt::Key_Return);
    QTest::qWait(5);
    Column(d, 1);
    ChooseType(d, QStringLiteral("Numeric"));
    EXPECT_FALSE(d.NextValueEdit()->isEnabled());
    Column(d, 2);
    TypeCell(d, QStringLiteral("4"));
    Column(d, 3);
    TypeCell(d, QStringLiteral("5"));  // more decimals than the width allows
    // Decimals stay one below the width, so 5 typed at width 4 becomes 3.
    EXPECT_EQ(Cell(d, 1, 3), QStringLiteral("3"));
    Column(d, 4);
    // A click in the middle of the cell switches it, here from nulls allowed to not allowed. The
    // column is made current first so that visualRect gives this cell's place.
    QTest::mouseClick(d.Grid()->viewport(), Qt::LeftButton, {},
                      d.Grid()->visualRect(d.Grid()->currentIndex()).center());
    EXPECT_EQ(Cell(d, 1, 4), QStringLiteral("False"));
    // The title counts the current row and the rows in total.
    EXPECT_EQ(d.StructureBox()->title(), QStringLiteral(" Fields (2 of 2) "));
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
  });
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
  EXPECT_EQ(Table(file), (std::vector<std::string>{"ID:I:4 PRICE:N:4.3"}));
  const QByteArray h = Bytes(file);
  // ID is the first field, so its descriptor starts at byte 32. The flags are at 18 in it, the low
  // byte of the next value at 19 and the step at 23.
  EXPECT_EQ(static_cast<uint8_t>(h[32 + 18]), 0x0C);
  EXPECT_EQ(static_cast<uint8_t>(h[32 + 19]), 100);
  EXPECT_EQ(static_cast<uint8_t>(h[32 + 23]), 5);
  // Both fields end in NOT NULL for different reasons: ID by its type, PRICE by the click on its
  // last cell.
  EXPECT_TRUE(main->SqlEditor()->toPlainText().contains(
      QStringLiteral("([ID] I AUTOINC NEXTVALUE 100 STEP 5 NOT NULL,[PRICE] N(4,3) NOT NULL)")));
  ASSERT_TRUE(main->CurrentTable());
  EXPECT_EQ(main->CurrentTable()->FileName(), file);
}

TEST_F(StructureEditorTest, NewTableNeedsNameAndFields) {
  Run("acNew", [&](TfrmStruct& d) {
    d.FileNameEdit()->clear();
    // Each refused OK leaves the dialog open with one message. The name is checked before the
    // fields, which the order of the messages shows.
    d.BtnOkClick();
    EXPECT_TRUE(d.isVisible());
    d.FileNameEdit()->setText(tables.Path("x.dbf"));
    d.BtnOkClick();
    EXPECT_TRUE(d.isVisible());
  });
  EXPECT_EQ(messages, (QStringList{QStringLiteral("Please type file name"),
                                   QStringLiteral("Please specify at least one field")}));
  EXPECT_FALSE(QFile::exists(tables.Path("x.dbf")));
}

// A name refused at its post keeps the row in editing; the width typed meanwhile and the
// name typed after go in one post, and both changes are kept.
TEST_F(StructureEditorTest, RenameAndRetypeInOnePostKeepsBoth) {
  const QString file = ItemsTable();
  ASSERT_TRUE(main->OpenTableFile(file));
  Run("acStructure", [&](TfrmStruct& d) {
    EXPECT_FALSE(d.FileNameEdit()->isEnabled());
    // 0 stands for Visual FoxPro and 1 for dBase III plus, the same numbers as the entries of the
    // format list.
    EXPECT_EQ(d.FileType(), 0);
    EXPECT_EQ(Cell(d, 2, 1), QStringLiteral("Numeric"));
    EXPECT_EQ(Cell(d, 2, 4), QStringLiteral("False"));
    // The refused name leaves the row unposted, so the width typed next belongs to the same post
    // as the name that is accepted later.
    TypeCell(d, QStringLiteral("123"));
    EXPECT_EQ(messages.value(0), QStringLiteral("Number as field name is not allowed"));
    Column(d, 2);
    TypeOver(d, QStringLiteral("20"));
    Column(d, 0);
    TypeOver(d, QStringLiteral("TITLE"));
    // The rename is queued first and the ALTER uses the new name; the other way round it would
    // look for a field TITLE that does not exist yet.
    EXPECT_EQ(d.Pending(),
              (QStringList{"ALTER TABLE \"" + file + "\" RENAME COLUMN [NAME] TO [TITLE]",
                           "ALTER TABLE \"" + file + "\" ALTER [TITLE] C(20,0)"}));
    // Numeric 8.2 widened to 10: queued as written, run as the ALTER column form takes it.
    d.Grid()->setCurrentIndex(d.Grid()->model()->index(2, 2));
    TypeCell(d, QStringLiteral("10"));
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
  });
  // The deleted record keeps its mark and its place, and values that fit stay as they were.
  EXPECT_EQ(Table(file),
            (std::vector<std::string>{"TITLE:C:20 QTY:N:5 PRICE:N:10.2 NOTE:M:4",
                                      " pen|3|1.25|blue", "*ink|7|20.5|black", " pad|12|3|lined"}));
  // The editor text shows the width as the user wrote it, not the narrower one that runs, and the
  // NOT NULL is carried along.
  EXPECT_TRUE(
      main->SqlEditor()->toPlainText().contains(QStringLiteral("ALTER [PRICE] N(10,2) NOT NULL")));
  ASSERT_TRUE(main->CurrentTable());
  EXPECT_TRUE(main->CurrentTable()->Table().Active()) << "the window shows the table again";
  EXPECT_EQ(main->CurrentTable()->Model().columnCount(), 4);
}

// OK runs the changes with the table window's progress bar, the dialog taking no input.
TEST_F(StructureEditorTest, ApplyingShowsProgressOnTheTableWindow) {
  const QString file = ItemsTable();
  TfrmTableForm* window = main->OpenTableFile(file);
  ASSERT_TRUE(window);
  QProgressBar* bar = window->ProgressBar();
  std::vector<std::pair<int, int>> steps;  // value, maximum
  bool shown = false, dialog_enabled = true;
  QObject::connect(bar, &QProgressBar::valueChanged, bar, [&](int value) {
    steps.emplace_back(value, bar->maximum());
    // Once one step has seen the bar visible, shown stays true; once one has seen the dialog
    // disabled, dialog_enabled stays false. Both have to be noted during the run, because the bar
    // is hidden and the dialog closed afterwards.
    shown = shown || bar->isVisible();
    if (auto* d = main->findChild<TfrmStruct*>(QStringLiteral("frmStruct")))
      dialog_enabled = dialog_enabled && d->isEnabled();
  });
  Run("acStructure", [&](TfrmStruct& d) {
    d.Grid()->setCurrentIndex(d.Grid()->model()->index(0, 2));
    TypeCell(d, QStringLiteral("16"));
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
  });
  EXPECT_TRUE(shown);
  EXPECT_FALSE(dialog_enabled);
  ASSERT_FALSE(steps.empty());
  // The bar ends at its maximum, which counts records and includes the deleted one.
  EXPECT_EQ(steps.back(), std::make_pair(3, 3)) << "all three records";
  EXPECT_FALSE(bar->isVisible());
  EXPECT_TRUE(window->isEnabled());
  EXPECT_EQ(Table(file).front(), "NAME:C:16 QTY:N:5 PRICE:N:8.2 NOTE:M:4");
}

// After a delete and a move, a rename still names the field it was typed on.
TEST_F(StructureEditorTest, RenamePicksTheFieldByNameAfterDeletesAndMoves) {
  const QString file = ItemsTable();
  ASSERT_TRUE(main->OpenTableFile(file));
  Run("acStructure", [&](TfrmStruct& d) {
    QTest::keyClick(d.Grid(), Qt::Key_Delete, Qt::ControlModifier);  // NAME goes
    EXPECT_EQ(Cell(d, 0, 0), QStringLiteral("QTY"));
    // Shift with Down moves the field itself, and the current row goes with it, from 0 to 1.
    QTest::keyClick(d.Grid(), Qt::Key_Down, Qt::ShiftModifier);  // QTY after PRICE
    EXPECT_EQ(Cell(d, 0, 0), QStringLiteral("PRICE"));
    EXPECT_EQ(d.Grid()->currentIndex().row(), 1);
    // The rename has to name QTY, the field this row stands for, whatever position it has in the
    // grid by now.
    TypeCell(d, QStringLiteral("COUNT_"));  // QTY's row, now the second
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
  });
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
  // The values move with their fields: the first record was pen, 3, 1.25, blue and is now 1.25, 3,
  // blue.
  EXPECT_EQ(Table(file),
            (std::vector<std::string>{"PRICE:N:8.2 COUNT_:N:5 NOTE:M:4", " 1.25|3|blue",
                                      "*20.5|7|black", " 3|12|lined"}));
}

TEST_F(StructureEditorTest, PasteGoesThroughTheNameFilterAndEscCancels) {
  const QString file = ItemsTable();
  ASSERT_TRUE(main->OpenTableFile(file));
  const QByteArray before = Bytes(file);
  Run("acStructure", [&](TfrmStruct& d) {
    // The filter takes out the hyphen, the brackets and the spaces, which leaves the seven letters
    // ABDROPC as one plain name.
    QApplication::clipboard()->setText(QStringLiteral("A-B] DROP [C"));
    // No cell editor is open here: the paste goes to the grid's current cell and is posted at
    // once, so the rename is already queued.
    QTest::keyClick(d.Grid(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Cell(d, 0, 0), QStringLiteral("ABDROPC"));
    EXPECT_EQ(d.Pending().value(0),
              "ALTER TABLE \"" + file + "\" RENAME COLUMN [NAME] TO [ABDROPC]");
    // A refused name stays in editing until Esc takes it back.
    TypeCell(d, QStringLiteral("9"));
    EXPECT_EQ(Cell(d, 0, 0), QStringLiteral("9"));
    // While a row is being edited Esc takes back the edit, to the last posted name and not to
    // NAME, and leaves the dialog open.
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(Cell(d, 0, 0), QStringLiteral("ABDROPC"));
    // Cancel is found as the last push button among the dialog's children, so a button added after
    // it would be clicked instead.
    QTest::mouseClick(d.findChildren<QPushButton*>().last(), Qt::LeftButton);  // Cancel
  });
  EXPECT_EQ(Bytes(file), before) << "Cancel drops the queued commands";
}

TEST_F(StructureEditorTest, FormatSwitchConvertsOnlyOnOk) {
  const QString file = ItemsTable();
  ASSERT_TRUE(main->OpenTableFile(file));
  const QByteArray before = Bytes(file);
  Run("acStructure", [&](TfrmStruct& d) {
    // Choosing a format just sets the list; the file is converted by OK, so Cancel must leave its
    // bytes alone.
    d.FileTypeList()->setCurrentIndex(1);
    QTest::mouseClick(d.findChildren<QPushButton*>().last(), Qt::LeftButton);  // Cancel
  });
  EXPECT_EQ(Bytes(file), before);
  Run("acStructure", [&](TfrmStruct& d) {
    d.FileTypeList()->setCurrentIndex(1);
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
  });
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
  // The first byte tells the format: 0x83 is dBase III plus with a memo file, 0x30 Visual FoxPro.
  EXPECT_EQ(static_cast<uint8_t>(Bytes(file)[0]), 0x83);
  // The memo field grows from 4 to 10, since dBase III plus keeps the block number as ten digits
  // of text and Visual FoxPro as a 4-byte number.
  EXPECT_EQ(Table(file),
            (std::vector<std::string>{"NAME:C:10 QTY:N:5 PRICE:N:8.2 NOTE:M:10", " pen|3|1.25|blue",
                                      "*ink|7|20.5|black", " pad|12|3|lined"}));
  // And back to Visual FoxPro, the deleted record still marked.
  Run("acStructure", [&](TfrmStruct& d) {
    // The dialog reads the format anew from the converted file, so switching back starts from 1.
    EXPECT_EQ(d.FileType(), 1);
    d.FileTypeList()->setCurrentIndex(0);
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
  });
  EXPECT_EQ(static_cast<uint8_t>(Bytes(file)[0]), 0x30);
  EXPECT_EQ(Table(file),
            (std::vector<std::string>{"NAME:C:10 QTY:N:5 PRICE:N:8.2 NOTE:M:4", " pen|3|1.25|blue",
                                      "*ink|7|20.5|black", " pad|12|3|lined"}));
  // Going back must take away the dBase memo file too, as the new table no longer uses it.
  EXPECT_FALSE(QFile::exists(tables.Path("items.dbt")));
}

}  // namespace
