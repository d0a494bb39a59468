// The main window's parts offscreen: the memo panel, the structure table, the record
// events (refused Visual FoxPro posts, navigator insert), the backup toggle, the
// navigation list and the About box.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/xattr.h>

#include <QAction>
#include <QApplication>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QThread>
#include <QToolButton>
#include <QUrl>
#include <filesystem>
#include <memory>

#include "engine/ntx_table.h"
#include "gui/table_model.h"
#include "tests/engine/dbf_builder.h"
#include "varnel/about_box.h"
#include "varnel/hex_print_form.h"
#include "varnel/lang_text.h"
#include "varnel/main_window.h"
#include "varnel/memo_panel.h"
#include "varnel/nav_panel.h"
#include "varnel/structure_table.h"

namespace {

// Runs the main window and its helper parts against real tables in a temporary folder, then checks
// widget contents, the dataset state and the files on disk. A typical test writes a table with
// MemoTable or TDbfBuilder, creates the window with Form, opens the table and acts through the
// window's accessors. Messages the window reports through ShowError collect in errors_, so a test
// can require that none appeared. Texts that the window saves on leaving a record, on closing or
// on saving under another name are read back by MemoOf through a separate table object. TearDown
// destroys the window before it removes the folder.
class WindowPartsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "varnel_parts_XXXXXX");
    // mkdtemp overwrites the six X characters in place, so it needs the string's own writable
    // buffer, and dir_ can be set only afterwards. A failed assertion here keeps the test body
    // from running with an empty dir_.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // The window may still hold files open in the folder, so it goes first. Left to the fixture's
    // destructor, it would close after its files were gone.
    form_.reset();
    std::error_code ignored;
    // The error_code overload reports a failure through its argument, so a folder that cannot be
    // removed does not throw out of TearDown.
    std::filesystem::remove_all(dir_, ignored);
  }
  // The reference stays valid until the next call or TearDown, since a second call replaces the
  // window. Errors are kept as "caption|text" instead of opening a message box that would wait for
  // a user.
  TForm1& Form(int lang = kLangEnglish) {
    form_ = std::make_unique<TForm1>(lang);
    form_->ShowError = [this](const QString& caption, const QString& text) {
      errors_.push_back(caption + "|" + text);
    };
    return *form_;
  }
  // NAME C(8) and NOTE M, one record per memo text.
  std::string MemoTable(xBaseVersion dialect, const std::vector<std::string>& notes,
                        uint8_t note_flags = 0) {
    // Two table objects are used in turn: the first creates the empty file from the field
    // definitions, the second opens it for writing and appends the records.
    const std::string path = dir_ + "/m.dbf";
    TNtxTable t;
    t.DBFFileName = path;
    t.SetDbfVersion(dialect);
    TDBFFieldDef& name = t.DBFFieldDefs.Add();
    name.Name = "NAME";
    name.len = 8;
    TDBFFieldDef& note = t.DBFFieldDefs.Add();
    note.Name = "NOTE";
    note.field_type = 'M';
    // A memo field holds a reference to the memo's block: 4 binary bytes in Visual FoxPro, 10
    // characters of decimal digits in the other dialects.
    note.len = dialect == xVisualFoxPro ? 4 : 10;
    note.FieldFlag = note_flags;
    t.CreateTable();
    TNtxTable w;
    w.DBFFileName = path;
    w.AccessMode = TAccessMode(18);
    w.Open();
    for (size_t i = 0; i < notes.size(); ++i) {
      w.Append();
      // Names count from 1 like record numbers, so notes[0] becomes record 1 with NAME "r1".
      w.FieldByName("NAME")->SetAsString("r" + std::to_string(i + 1));
      w.FieldByName("NOTE")->SetValue(TValue::FromString(notes[i]));
      w.Post();
    }
    w.Close();
    return path;
  }
  // Opens the file anew, so the result is what reached the disk and not what the window holds in
  // memory. The bytes come back unconverted, which lets the tests see \r\n as stored. recno counts
  // from 1.
  std::string MemoOf(const std::string& path, int recno) {
    TNtxTable t;
    t.DBFFileName = path;
    t.Open();
    t.SetRecNo(recno);
    return t.FieldByName("NOTE")->Value().Bytes();
  }
  // Runs the event loop until done() holds, for at most 400 rounds. Each round sleeps 5 ms after
  // handling events, so giving up takes at least 2 seconds. A timeout is not reported here: the
  // caller has to check the condition again.
  static void WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 400 && !done(); ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      QThread::msleep(5);
    }
  }

  std::string dir_;
  std::unique_ptr<TForm1> form_;
  QStringList errors_;
};

TEST_F(WindowPartsTest, MemoPanelFollowsTheColumnAndTheRecordAndWritesEditsBack) {
  const std::string path = MemoTable(xBaseIII, {"first line\r\nsecond", "", "third"});
  TForm1& f = Form();
  f.OpenTable(path);
  TMemoPanel& memo = f.MemoPanel();
  EXPECT_TRUE(memo.isHidden());  // the grid starts on NAME
  // Model indexes count from 0, so row 0 is record 1 and column 1 is NOTE.
  f.Grid().setCurrentIndex(f.Model().index(0, 1));
  EXPECT_FALSE(memo.isHidden());
  EXPECT_EQ(memo.title(), "NOTE");
  // The editor shows the stored \r\n as a single \n.
  EXPECT_EQ(memo.Editor()->toPlainText(), "first line\nsecond");
  f.Grid().setCurrentIndex(f.Model().index(1, 1));
  EXPECT_EQ(memo.Editor()->toPlainText(), "");

  // Typing changes just the editor; the text stays pending until the current record changes or the
  // window closes.
  memo.Editor()->insertPlainText("new\ntext");
  f.Grid().setCurrentIndex(f.Model().index(2, 1));  // leaving the record writes the text
  EXPECT_EQ(memo.Editor()->toPlainText(), "third");
  // The line break is written as the two characters \r\n, and the cell has two spaces in its
  // place.
  EXPECT_EQ(f.Model().data(f.Model().index(1, 1)).toString(), "new  text");
  f.Grid().setCurrentIndex(f.Model().index(2, 0));
  EXPECT_TRUE(memo.isHidden());
  EXPECT_EQ(memo.title(), "");

  // A change pending when the window closes is not lost either.
  f.Grid().setCurrentIndex(f.Model().index(0, 1));
  memo.Editor()->selectAll();
  memo.Editor()->insertPlainText("replaced");
  f.close();
  // The \n typed in the editor was turned back into \r\n on writing, so an edited memo keeps the
  // line ends of the file format.
  EXPECT_EQ(MemoOf(path, 2), "new\r\ntext");
  EXPECT_EQ(MemoOf(path, 1), "replaced");
  EXPECT_EQ(MemoOf(path, 3), "third");
  EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(WindowPartsTest, MemoTextPendingAtSaveAsGoesToTheNewFile) {
  const std::string path = MemoTable(xBaseIII, {"old"});
  TForm1& f = Form();
  f.OpenTable(path);
  f.Grid().setCurrentIndex(f.Model().index(0, 1));
  f.MemoPanel().Editor()->selectAll();
  f.MemoPanel().Editor()->insertPlainText("new");
  // The edit is still pending here. It has to reach the copy without being posted to the open
  // table first, or m.dbf would no longer read "old".
  f.SaveAs(dir_ + "/saved.dbf");
  EXPECT_EQ(MemoOf(dir_ + "/saved.dbf", 1), "new");
  EXPECT_EQ(MemoOf(path, 1), "old");
  EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(WindowPartsTest, MemoPanelStaysHiddenForBinaryMemoFields) {
  // The explicit length 3 is needed because the text starts with a zero byte, where a plain
  // literal would end at once and give an empty memo.
  const std::string path =
      MemoTable(xVisualFoxPro, {std::string("\x00\x01\x02", 3)}, dbf::kFlagBinaryColumn);
  TForm1& f = Form();
  f.OpenTable(path);
  ASSERT_TRUE(f.DataSet().Active());
  f.Grid().setCurrentIndex(f.Model().index(0, 1));
  EXPECT_TRUE(f.MemoPanel().isHidden());
  // The panel describes the current column; 4 is the width MemoTable gives a memo field in Visual
  // FoxPro.
  EXPECT_EQ(f.PanelText(3), "M(4)");
  // The popup offers the field items for such a column only.
  const auto visible = [&] {
    QStringList items;
    // Emitting the signal by hand lets the window update the items for the current column without
    // opening the menu. The lambda therefore has to be called again after every move in the grid.
    emit f.GridPopup()->aboutToShow();
    for (QAction* a : f.GridPopup()->actions())
      if (a->isVisible() && !a->menu()) items << a->text();
    return items;
  };
  EXPECT_TRUE(visible().contains("Import into field"));
  EXPECT_TRUE(visible().contains("Export from field"));
  f.Grid().setCurrentIndex(f.Model().index(0, 0));
  EXPECT_FALSE(visible().contains("Import into field"));
  EXPECT_FALSE(visible().contains("Export from field"));
}

TEST_F(WindowPartsTest, FormattedTextShowsRtfAsTextWithoutTouchingIt) {
  const std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
      "\\f0 Hello \\b world\\b0\\par next}";
  const std::string path = MemoTable(xBaseIII, {rtf, "plain"});
  TForm1& f = Form(kLangRussian);
  f.OpenTable(path);
  f.Grid().setCurrentIndex(f.Model().index(0, 1));
  TMemoPanel& memo = f.MemoPanel();
  EXPECT_EQ(memo.FormattedAction()->text(), "Форматированный текст");
  EXPECT_EQ(memo.LoadButton()->text(), "Импорт");
  EXPECT_EQ(memo.SaveButton()->text(), "Экспорт");
  EXPECT_TRUE(memo.LoadButton()->isEnabled());  // import and export are wired
  // Formatting is off at first, so the editor shows the RTF source itself.
  EXPECT_EQ(memo.Editor()->toPlainText().toStdString(), rtf);
  memo.FormattedAction()->trigger();
  EXPECT_TRUE(memo.Formatted());
  EXPECT_EQ(memo.Editor()->toPlainText(), "Hello world\nnext");
  // The text shown is no longer the text stored. Were it editable, leaving the record could
  // replace the RTF with its plain reading.
  EXPECT_TRUE(memo.Editor()->isReadOnly());
  // The formatted mode stays on across records, but a memo that is not RTF is shown as it is and
  // can still be edited.
  f.Grid().setCurrentIndex(f.Model().index(1, 1));  // plain text stays editable
  EXPECT_EQ(memo.Editor()->toPlainText(), "plain");
  EXPECT_FALSE(memo.Editor()->isReadOnly());
  memo.FormattedAction()->trigger();
  f.close();
  // Switching the view on and off and closing the window must leave the stored bytes as they were.
  EXPECT_EQ(MemoOf(path, 1), rtf);
}

TEST(RtfToTextTest, Cases) {
  struct Case {
    const char* rtf;
    int codepage;
    const char* text;
  };
  const Case cases[] = {
      {"{\\rtf1 a\\par b\\line c\\tab d}", 1252, "a\nb\nc\td"},
      {"{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}", 1251, "При"},
      {"{\\rtf1 \\u1076?\\u-3913?x}", 1252, "д\uF0B7x"},
      {"{\\rtf1 \\{braces\\} and \\\\}", 1252, "{braces} and \\"},
      {"{\\rtf1{\\*\\generator Writer;}{\\info{\\title T}}body}", 1252, "body"},
      {"{\\rtf1 cut \\'4", 1252, "cut 4"},  // a truncated escape reads nothing past the end
      {"{\\rtf1 x\\", 1252, "x"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RtfToText(c.rtf, c.codepage), QString::fromUtf8(c.text)) << c.rtf;
}

TEST_F(WindowPartsTest, StructureTableHoldsOneRowPerFieldAndGrowsByTheEditorRule) {
  TDbfBuilder b(xVisualFoxPro);
  // The nullable NAME makes the Visual FoxPro table carry a hidden _NULLFLAGS field, which must
  // show up neither in the structure rows nor among the grid's columns.
  b.Field("ID", 'I', 4).Field("NAME", 'C', 10, 0, dbf::kFlagCanStoreNull).Field("AMT", 'N', 8, 2);
  b.Values({LE32(1), "one", "1.50"});
  const std::string vfp = b.WriteTo(dir_ + "/v.dbf");
  TForm1& f = Form();
  f.OpenTable(vfp);
  ASSERT_TRUE(f.DataSet().Active());
  TMemTable& s = f.StructureTable();
  EXPECT_EQ(s.TableName, "Structure");
  ASSERT_EQ(s.RecordCount(), 3);  // _NULLFLAGS has no row
  // Filling the table leaves its cursor on the first row, not on the last one added.
  EXPECT_EQ(s.RecNo(), 1);
  struct Row {
    const char* name;
    const char* type;
    int size, precision;
    bool null;
  };
  const Row rows[] = {
      {"ID", "I", 4, 0, false}, {"NAME", "C", 10, 0, true}, {"AMT", "N", 8, 2, false}};
  int n = 1;
  // Reading a row means moving the table's own cursor, so n has to keep step with the expected
  // rows; it also equals the value of the N column.
  for (const Row& r : rows) {
    s.SetRecNo(n);
    EXPECT_EQ(s.FieldByName("N")->AsInteger(), n);
    EXPECT_EQ(s.FieldByName("NAME")->AsString(), r.name);
    EXPECT_EQ(s.FieldByName("TYPE")->AsString(), r.type);
    EXPECT_EQ(s.FieldByName("SIZE")->AsInteger(), r.size);
    EXPECT_EQ(s.FieldByName("PRECISION")->AsInteger(), r.precision);
    EXPECT_EQ(s.FieldByName("NULL")->AsBoolean(), r.null) << r.name;
    EXPECT_TRUE(s.FieldByName("DATA")->IsNull());
    ++n;
  }
  EXPECT_EQ(f.NonCharacterFields(), (std::vector<std::string>{"ID", "AMT"}));
  EXPECT_EQ(f.Model().columnCount(), 3);

  // The new row takes its number and name from the rows already there: after three rows it is
  // number 4, named "F4", with type C and size 10 as defaults. After the clear below the count
  // starts over at "F1".
  AppendNewStructureRow(s);
  EXPECT_EQ(s.FieldByName("N")->AsInteger(), 4);
  EXPECT_EQ(s.FieldByName("NAME")->AsString(), "F4");
  EXPECT_EQ(s.FieldByName("TYPE")->AsString(), "C");
  EXPECT_EQ(s.FieldByName("SIZE")->AsInteger(), 10);
  SQLMemTableClear(s);
  AppendNewStructureRow(s);
  EXPECT_EQ(s.FieldByName("NAME")->AsString(), "F1");

  // Other dialects leave NULL empty; closing closes the structure table.
  TDbfBuilder b3(xBaseIII);
  b3.Field("WHEN", 'D', 8).Values({"20240102"});
  // s refers to the table owned by the window. Opening another file refills that same object, so
  // the reference stays good and now shows one row.
  f.OpenTable(b3.WriteTo(dir_ + "/d.dbf"));
  ASSERT_EQ(s.RecordCount(), 1);
  EXPECT_TRUE(s.FieldByName("NULL")->IsNull());
  // The precision appears only when it is not zero.
  EXPECT_EQ(StructureTypeText("N", 10, 2), "N(10,2)");
  EXPECT_EQ(StructureTypeText("C", 20, 0), "C(20)");
  f.CloseCommand();
  EXPECT_FALSE(s.Active());
}

TEST_F(WindowPartsTest, VisualFoxProPostWithAnEmptyNonNullableFieldStaysInEdit) {
  TDbfBuilder b(xVisualFoxPro);
  b.Field("AMT", 'N', 8, 2).Field("OPT", 'C', 5, 0, dbf::kFlagCanStoreNull);
  b.Values({"1.50", "x"}).Values({"2.00", "y"});
  const std::string path = b.WriteTo(dir_ + "/v.dbf");
  TForm1& f = Form();
  f.OpenTable(path);
  TTableModel& m = f.Model();
  // setData posts the record at once if it can, which is why the state is back to dsBrowse
  // straight after the call.
  EXPECT_TRUE(m.setData(m.index(0, 1), QString()));  // nullable: posted
  EXPECT_EQ(f.DataSet().State(), TDataSetState::dsBrowse);
  // True means that the value was taken into the record, not that the record was posted. The
  // refusal shows in the state, which stays dsEdit, and in EditRow, which names the held row.
  EXPECT_TRUE(m.setData(m.index(0, 0), QString()));  // AMT empty: refused silently
  EXPECT_EQ(f.DataSet().State(), TDataSetState::dsEdit);
  EXPECT_EQ(m.EditRow(), 0);
  EXPECT_EQ(m.data(m.index(0, 0)).toString(), "NULL");
  EXPECT_FALSE(m.setData(m.index(1, 0), QString("9")));  // another row waits
  // Leaving the record tries the post again; refused, the grid comes back to it.
  f.Grid().setCurrentIndex(m.index(1, 0));
  // The grid's return to the held record is checked after pending events have run, not directly
  // after the move.
  QCoreApplication::processEvents();
  EXPECT_EQ(f.Grid().currentIndex(), m.index(0, 0));
  EXPECT_EQ(f.DataSet().State(), TDataSetState::dsEdit);
  f.InsertRecord();  // no new record while this one is held
  EXPECT_EQ(f.DataSet().State(), TDataSetState::dsEdit);
  EXPECT_EQ(m.rowCount(), 2);
  EXPECT_TRUE(errors_.isEmpty());
  f.CancelRecord();
  EXPECT_EQ(f.DataSet().State(), TDataSetState::dsBrowse);
  // Cancelling brings back the value from the file; it is trimmed because a numeric field is
  // padded to its width of 8.
  EXPECT_EQ(m.data(m.index(0, 0)).toString().trimmed(), "1.50");

  // A new record shows as one more row until it is posted with its value.
  f.InsertRecord();
  EXPECT_EQ(f.DataSet().State(), TDataSetState::dsInsert);
  ASSERT_EQ(m.rowCount(), 3);
  EXPECT_EQ(m.headerData(2, Qt::Vertical).toString(), "*");
  EXPECT_EQ(f.Grid().currentIndex(), m.index(2, 0));
  f.PostRecord();  // AMT still empty
  EXPECT_EQ(f.DataSet().State(), TDataSetState::dsInsert);
  // Filling AMT is enough for the post: OPT is still empty, but it may hold null.
  EXPECT_TRUE(m.setData(m.index(2, 0), QString("7")));
  EXPECT_EQ(f.DataSet().State(), TDataSetState::dsBrowse);
  EXPECT_EQ(m.rowCount(), 3);
  EXPECT_EQ(m.headerData(2, Qt::Vertical).toString(), "3");
  EXPECT_EQ(f.PanelText(0), "Rows: 3");
}

TEST_F(WindowPartsTest, InsertThenCancelOrLeaveUnchangedAddsNothing) {
  TDbfBuilder b(xBaseIII);
  b.Field("ID", 'N', 5).Values({"1"}).Values({"2"});
  TForm1& f = Form();
  f.OpenTable(b.WriteTo(dir_ + "/a.dbf"));
  TTableModel& m = f.Model();
  f.InsertRecord();
  ASSERT_EQ(m.rowCount(), 3);
  f.CancelRecord();
  EXPECT_EQ(m.rowCount(), 2);
  f.InsertRecord();
  // An untouched new record is dropped when the grid leaves it, so the row count falls back to 2
  // and no blank record is written.
  f.Grid().setCurrentIndex(m.index(0, 0));  // moving away from an untouched new record
  EXPECT_EQ(f.DataSet().State(), TDataSetState::dsBrowse);
  EXPECT_EQ(m.rowCount(), 2);
  f.InsertRecord();
  EXPECT_TRUE(m.setData(m.index(2, 0), QString("3")));
  EXPECT_EQ(m.rowCount(), 3);
  EXPECT_EQ(f.DataSet().RecordCount(), 3);
  EXPECT_EQ(f.PanelText(0), "Rows: 3");
  EXPECT_EQ(f.RememberedColumn(), 1);
}

// Support for user attributes depends on the file system under the folder, so it is tried on a
// throwaway file. The result decides whether the check of ownership across runs can be made at
// all.
bool ExtendedAttributesWork(const std::string& dir) {
  const std::string probe = dir + "/probe";
  WriteFile(probe, "x");
  const bool ok = setxattr(probe.c_str(), "user.varnel.probe", "1", 1, 0) == 0;
  std::filesystem::remove(probe);
  return ok;
}

TEST_F(WindowPartsTest, BackupToggleCopiesAndRemovesOnlyOurFiles) {
  const std::string path = MemoTable(xBaseIII, {"memo text"});
  TForm1& f = Form();
  f.OpenTable(path);
  QToolButton* backup = f.BackupButton();
  ASSERT_TRUE(backup->isEnabled());
  EXPECT_FALSE(backup->isChecked());
  f.Grid().setCurrentIndex(f.Model().index(0, 1));
  backup->click();
  EXPECT_TRUE(backup->isChecked());
  ASSERT_TRUE(f.DataSet().Active());
  // Making the backup must not lose the user's place: the table is open and the same cell is
  // current afterwards.
  EXPECT_EQ(f.Grid().currentIndex(), f.Model().index(0, 1));
  // The table's backup replaces the extension, m.dbf to m.bak, while the memo's adds to it, m.dbt
  // to m.dbt.bak. That way the two cannot collide.
  EXPECT_EQ(ReadFile(dir_ + "/m.bak"), ReadFile(path));
  EXPECT_EQ(ReadFile(dir_ + "/m.dbt.bak"), ReadFile(dir_ + "/m.dbt"));
  f.OpenTable(path);  // reopened: the button shows the backup
  EXPECT_TRUE(backup->isChecked());
  backup->click();
  EXPECT_FALSE(backup->isChecked());
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/m.bak"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/m.dbt.bak"));

  // The user's own m.bak is never touched: ours goes beside it.
  WriteFile(dir_ + "/m.bak", "mine");
  f.OpenTable(path);
  // A file with the right name is not enough to count as a backup; m.bak was written by the test,
  // so the button stays up.
  EXPECT_FALSE(backup->isChecked());
  backup->click();
  EXPECT_TRUE(backup->isChecked());
  EXPECT_EQ(ReadFile(dir_ + "/m~1.bak"), ReadFile(path));
  EXPECT_EQ(ReadFile(dir_ + "/m.bak"), "mine");
  if (ExtendedAttributesWork(dir_)) {
    // Another run still knows which backup is ours.
    TBackups later;
    // A fresh TBackups has no memory of the copies made above and must recognise them from the
    // files. The memo copy has its plain name because nothing stood in its way.
    EXPECT_EQ(later.Existing(path, false).table, dir_ + "/m~1.bak");
    EXPECT_EQ(later.Existing(path, false).memo, dir_ + "/m.dbt.bak");
  }
  backup->click();
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/m~1.bak"));
  EXPECT_EQ(ReadFile(dir_ + "/m.bak"), "mine");
  // Without a table the button does nothing, and keeps its state.
  f.CloseCommand();
  backup->click();
  // A click on a checkable button flips it by itself, so without a table the window has to put the
  // state back.
  EXPECT_FALSE(backup->isChecked());
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/m~1.bak"));

  // A table opened from a .bak file has no backup of its own.
  std::filesystem::copy_file(path, dir_ + "/copy.bak");
  f.OpenTable(dir_ + "/copy.bak");
  ASSERT_TRUE(f.DataSet().Active());
  EXPECT_FALSE(backup->isEnabled());
  EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(WindowPartsTest, FoxProBackupsTakeTheFptMemo) {
  WriteFile(dir_ + "/t.dbf", "table");
  WriteFile(dir_ + "/t.fpt", "memo");
  WriteFile(dir_ + "/t.dbt", "other memo");
  TBackups backups;
  // The second argument selects the FoxPro memo, so t.fpt is copied although t.dbt lies beside it.
  // The contents are plain text here because the copying does not depend on a valid table.
  const TBackups::TNames made = backups.Make(dir_ + "/t.dbf", true);
  EXPECT_EQ(made.table, dir_ + "/t.bak");
  EXPECT_EQ(made.memo, dir_ + "/t.fpt.bak");
  EXPECT_EQ(ReadFile(made.memo), "memo");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/t.dbt.bak"));
  EXPECT_TRUE(backups.Exists(dir_ + "/t.dbf"));
  // Made again: the same names are replaced, no new ones appear.
  WriteFile(dir_ + "/t.dbf", "table 2");
  EXPECT_EQ(backups.Make(dir_ + "/t.dbf", true).table, dir_ + "/t.bak");
  EXPECT_EQ(ReadFile(dir_ + "/t.bak"), "table 2");
  backups.Remove(dir_ + "/t.dbf", true);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/t.bak"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/t.fpt.bak"));
  EXPECT_FALSE(backups.Exists(dir_ + "/t.dbf"));
}

TEST_F(WindowPartsTest, NavigationListShowsTablesAndOpensTheOneDoubleClicked) {
  TDbfBuilder b(xBaseIII);
  b.Field("ID", 'N', 5).Values({"1"});
  b.WriteTo(dir_ + "/b.dbf");
  b.WriteTo(dir_ + "/A.DBF");
  WriteFile(dir_ + "/c.txt", "text");
  WriteFile(dir_ + "/z.zip", "zip");
  // A folder whose name matches the mask, to show that the list holds files only.
  std::filesystem::create_directory(dir_ + "/sub.dbf");
  TForm1& f = Form();
  f.StartUp(dir_ + "/b.dbf");
  TNavPanel& nav = f.NavPanel();
  EXPECT_EQ(nav.Root(), QString::fromStdString(dir_));
  EXPECT_EQ(nav.Mask(), "*.dbf");
  EXPECT_FALSE(nav.Expanded());
  EXPECT_EQ(nav.width(), TNavPanel::kSplitterWidth + 1);
  nav.Splitter()->click();
  EXPECT_TRUE(nav.Expanded());
  EXPECT_EQ(nav.width(), TNavPanel::kExpandedWidth);
  // The list fills while the event loop runs, so the names cannot be read directly after expanding
  // the panel.
  WaitFor([&] { return nav.Names().size() >= 2; });
  // The mask *.dbf also matches A.DBF, so case does not count in the filter.
  EXPECT_EQ(nav.Names(), QStringList({"A.DBF", "b.dbf"}));

  // Keys do nothing in the list.
  nav.List()->setCurrentIndex(nav.List()->model()->index(0, 0, nav.List()->rootIndex()));
  // The key goes straight to the list. A second row exists below, so a list that obeyed the key
  // would move to row 1.
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(nav.List(), &down);
  EXPECT_EQ(nav.List()->currentIndex().row(), 0);

  nav.ActivateRow(0);
  EXPECT_EQ(f.CurrentTablePath(), dir_ + "/A.DBF");
  EXPECT_TRUE(f.DataSet().Active());
  // The mask follows the extension of the opened table as it is spelled in the file name.
  EXPECT_EQ(nav.Mask(), "*.DBF");

  // With every file listed, ".zip" files still stay out unless the open table is one.
  nav.SetMask("*");
  // Waiting for c.txt first gives the next check its meaning: z.zip is missing because it is
  // filtered out, not because the list is still loading.
  WaitFor([&] { return nav.Names().contains("c.txt"); });
  EXPECT_TRUE(nav.Names().contains("c.txt"));
  EXPECT_FALSE(nav.Names().contains("z.zip"));
  // The panel goes by the extension of the path it is given; x.zip does not exist and is not
  // opened.
  nav.SetCurrentTablePath(dir_ + "/x.zip");
  WaitFor([&] { return nav.Names().contains("z.zip"); });
  EXPECT_TRUE(nav.Names().contains("z.zip"));
  EXPECT_FALSE(nav.Names().contains("sub.dbf"));
  nav.Splitter()->click();
  EXPECT_EQ(nav.width(), TNavPanel::kSplitterWidth + 1);
}

TEST_F(WindowPartsTest, WithoutATableTheListShowsTheProgramFolder) {
  TForm1& f = Form();
  f.StartUp("");
  EXPECT_EQ(f.NavPanel().Root(), QCoreApplication::applicationDirPath());
  EXPECT_FALSE(f.DataSet().Active());
  EXPECT_TRUE(f.MemoPanel().isHidden());
}

TEST_F(WindowPartsTest, AboutBoxSpeaksTheCurrentLanguageAndOpensThePage) {
  TForm1& f = Form(kLangUkrainian);
  QString caption;
  // Takes the place of the dialog's own run, which would wait for a user, and records the caption
  // while the box is being shown.
  f.RunAboutBox = [&](TFormAbout& d) { caption = d.windowTitle(); };
  f.AboutCommand();
  TFormAbout& about = f.AboutBox();
  EXPECT_EQ(caption, "Про програму");
  EXPECT_EQ(about.Product()->text(), "Orvel 4.5");
  EXPECT_EQ(about.Description()->text().toStdString(), LangText(124, kLangUkrainian));
  EXPECT_EQ(about.Licence()->text().toStdString(), LangText(127, kLangUkrainian));
  EXPECT_EQ(about.WebButton()->text().toStdString(), LangText(178, kLangUkrainian));
  QUrl opened;
  // Catches the address, so the click opens no browser during the test.
  about.OpenUrl = [&](const QUrl& url) { opened = url; };
  about.WebButton()->click();
  EXPECT_EQ(opened, QUrl(TFormAbout::kDonatePage));
  f.ApplyLanguage(kLangEnglish);
  f.AboutCommand();
  EXPECT_EQ(caption, "About");
}

TEST_F(WindowPartsTest, PrintButtonPrintsEveryRowUnderTheFileName) {
  TDbfBuilder b(xBaseIII);
  b.Field("ID", 'N', 5).Field("NAME", 'C', 12);
  for (int i = 1; i <= 120; ++i) b.Values({std::to_string(i), "name" + std::to_string(i)});
  TForm1& f = Form();
  f.OpenTable(b.WriteTo(dir_ + "/people.dbf"));
  const std::string pdf = dir_ + "/out.pdf";
  QString title;
  // Takes the place of the preview window: the pages go to a PDF file, and the document name is
  // read before the preview ends.
  f.RunPrintPreview = [&](TFormPrinthex& preview) {
    preview.Printer().setOutputFormat(QPrinter::PdfFormat);
    preview.Printer().setOutputFileName(QString::fromStdString(pdf));
    preview.PrintCommand();  // all pages
    title = preview.Printer().docName();
  };
  f.PrintCommand();
  EXPECT_EQ(title, "people.dbf");
  ASSERT_TRUE(std::filesystem::exists(pdf));
  // 120 rows do not fit one page: the rows go on, each page under the column titles.
  const std::string bytes = ReadFile(pdf);
  size_t pages = 0;
  // "/Type /Page" is also the start of "/Type /Pages", the node that groups the pages, so matches
  // followed by "s" are not counted.
  for (size_t at = bytes.find("/Type /Page"); at != std::string::npos;
       at = bytes.find("/Type /Page", at + 1))
    if (bytes.compare(at, 12, "/Type /Pages") != 0) ++pages;
  EXPECT_GE(pages, 2u);
  QProcess text;
  text.start("pdftotext", {QString::fromStdString(pdf), "-"});
  // pdftotext may not be installed. If it cannot start, takes over 20 seconds or fails, the checks
  // of the text are skipped and the page count alone decides.
  if (text.waitForFinished(20000) && text.exitCode() == 0) {
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(out.contains("people.dbf"));
    EXPECT_TRUE(out.contains("name120"));
    // The records hold "name" in small letters, so "NAME" counts column titles: at least one for
    // every page.
    EXPECT_GE(out.count("NAME"), static_cast<int>(pages));
  }
}

}  // namespace

// Rows in view grow to show their wrapped memo text (at most four lines); the current
// cell is framed; in sort mode the record-number column keeps room for the largest number.
TEST_F(WindowPartsTest, MemoRowsGrowAndTheNumberColumnKeepsItsWidth) {
  // Nineteen words need more than four lines in the 120 pixel column set below, so this text
  // reaches the limit.
  const std::string long_text =
      "one two three four five six seven eight nine ten eleven twelve "
      "thirteen fourteen fifteen sixteen seventeen eighteen nineteen";
  std::vector<std::string> notes(30, "short");
  notes[1] = long_text;
  notes[2] = "first line\r\nsecond line";
  TForm1& f = Form();
  f.OpenTable(MemoTable(xBaseIII, notes));
  f.show();
  f.Grid().setColumnWidth(1, 120);
  QApplication::processEvents();
  QHeaderView* rows = f.Grid().verticalHeader();
  const int base = rows->defaultSectionSize();
  const int line = f.Grid().fontMetrics().lineSpacing();
  EXPECT_EQ(rows->sectionSize(0), base);
  // The base height already holds the first line, so four lines add three line heights and two
  // lines add one.
  EXPECT_EQ(rows->sectionSize(1), base + 3 * line);  // many lines: four shown
  EXPECT_EQ(rows->sectionSize(2), base + line);      // two lines
  // A row far below the view has not been measured.
  EXPECT_EQ(rows->sectionSize(29), base);

  f.Tools().Buttons().sort->setChecked(true);
  QApplication::processEvents();
  // The table has 30 records, so "30" is the widest number the column must hold, with 8 pixels to
  // spare.
  EXPECT_GE(rows->width(), f.Grid().fontMetrics().horizontalAdvance("30") + 8);
}
