// The main window's exports and imports offscreen: the rows presented and the columns shown
// in their order, the completion messages, field values to and from files.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <memory>

#include "export/export_writers.h"
#include "gui/table_model.h"
#include "tests/maintenance/maintenance_support.h"
#include "varnel/lang_text.h"
#include "varnel/main_window.h"
#include "varnel/memo_panel.h"

namespace {

// Drives the main window's export and import commands on a small table made anew for each test,
// then compares the files written and the field values stored. Open() must come first in a test:
// it builds the table, creates the window and replaces its message and file dialogs with
// callbacks. Those callbacks record what would have been shown in messages_ and asked_, and hand
// back answer_ as the chosen file. A test therefore sets answer_ before it runs a command that
// asks for a path.
class ExportWindowTest : public ::testing::Test {
 protected:
  // ID N(3), NAME C(8), NOTES M, PIC B (dBase IV); record 2 carries the mark.
  TForm1& Open() {
    const std::string path = dir_ + "/t.dbf";
    CreateTableFile(path, xBaseIV,
                    {{"ID", 'N', 3}, {"NAME", 'C', 8}, {"NOTES", 'M', 10}, {"PIC", 'B', 10}});
    {
      // t lives only in this block, so it is gone before the window opens the same path.
      auto t = OpenTable(path);
      // The quote inside the third name makes the CSV export show how it escapes one.
      const char* names[] = {"one", "two", "thr\"ee", "four"};
      for (int i = 1; i <= 4; ++i) {
        t->Append();
        t->FieldByName("ID")->SetAsInteger(i);
        SetCell(*t, Text("NAME", names[i - 1]));
        SetCell(*t, Text("NOTES", "memo " + std::to_string(i)));
        t->Post();
      }
      t->SetRecNo(2);
      t->DeleteRecord();
    }
    form_ = std::make_unique<TForm1>(kLangEnglish);
    // Errors and notices go into one list as "caption|text", so an empty list proves that neither
    // callback was called.
    form_->ShowError = [this](const QString& c, const QString& t) { messages_ << c + "|" + t; };
    form_->ShowInfo = [this](const QString& c, const QString& t) { messages_ << c + "|" + t; };
    // answer_ is read when the command asks, not when the callback is set, so each test can change
    // it between commands. An empty answer stands for a cancelled dialog.
    form_->ChooseFile = [this](bool save, const QString& filter, const QString& ext) {
      asked_ << QString(save ? "save|" : "open|") + filter + "|" + ext;
      return answer_;
    };
    form_->OpenTable(path);
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // a reference cannot do.
    EXPECT_TRUE(form_->DataSet().Active());
    return *form_;
  }
  // Gives the model's column number, which stays the same when header sections are moved or
  // hidden.
  int ColumnOf(const char* name) {
    for (int c = 0; c < form_->Model().columnCount(); ++c)
      if (form_->Model().FieldOfColumn(c)->FieldName() == name) return c;
    return -1;
  }
  void Select(int row, const char* column) {
    form_->Grid().setCurrentIndex(form_->Model().index(row, ColumnOf(column)));
  }

  // Declared first because dir_ is initialised from it, and so that it is destroyed after the
  // window, which has files open in the folder.
  TTempDir temp_;
  const std::string dir_ = temp_.Path();
  std::unique_ptr<TForm1> form_;
  QStringList messages_, asked_;
  QString answer_;
};

TEST_F(ExportWindowTest, RowsShownAndColumnsInTheirOrderWithTheCompletionMessage) {
  TForm1& f = Open();
  f.Grid().setColumnHidden(ColumnOf("PIC"), true);
  f.Grid().setColumnHidden(ColumnOf("NOTES"), true);
  QHeaderView& header = *f.Grid().horizontalHeader();
  // moveSection counts positions on screen, so the model column is converted with visualIndex
  // first.
  header.moveSection(header.visualIndex(ColumnOf("NAME")), 0);  // NAME before ID
  ASSERT_TRUE(f.ExportRowsCommand(TExportFormat::Csv));
  // Record 2 is missing because of its mark, thr"ee comes out with its quote doubled, and no line
  // break follows the last row.
  EXPECT_EQ(ReadBytes(dir_ + "/t.csv"),
            "\"NAME\";\"ID\"\r\n\"one\";\"1\"\r\n\"thr\"\"ee\";\"3\"\r\n\"four\";\"4\"");
  EXPECT_EQ(messages_, QStringList{"Message|Export is complete!"});
  ASSERT_TRUE(f.ExportRowsCommand(TExportFormat::Sql));
  const std::string sql = ReadBytes(dir_ + "/t.sql");
  // Only the first statement is compared: the text value is quoted, the numeric one is not.
  EXPECT_EQ(sql.substr(0, sql.find("\r\n")), "INSERT INTO t (NAME, ID) VALUES ('one',1);");
  // Every item of "Export rows" is there and enabled.
  QMenu* rows = f.GridPopup()->actions().first()->menu();
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->actions().size(), 6);
  for (QAction* a : rows->actions()) EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
  rows->actions()[3]->trigger();  // xml
  EXPECT_TRUE(FileExists(dir_ + "/t.xml"));

  // With a filter in force: the filtered records without the marked one, titles first.
  f.Tools().Buttons().filter_box->setCurrentText("ID > 2");
  f.Tools().Buttons().filter->setChecked(true);
  f.Tools().ApplyFilter();
  ASSERT_TRUE(f.ExportRowsCommand(TExportFormat::Csv));
  // Records 3 and 4 pass the filter, and the new file replaces the three rows of the first export.
  EXPECT_EQ(ReadBytes(dir_ + "/t.csv"), "\"NAME\";\"ID\"\r\n\"thr\"\"ee\";\"3\"\r\n\"four\";\"4\"");
}

TEST_F(ExportWindowTest, AFileThatCannotBeWrittenGivesNoCompletionMessage) {
  TForm1& f = Open();
  // A folder of that name makes opening the file for writing fail whatever rights the test runs
  // with, which a read-only file would not.
  std::filesystem::create_directory(dir_ + "/t.htm");  // a folder where the file would go
  EXPECT_FALSE(f.ExportRowsCommand(TExportFormat::Html));
  ASSERT_EQ(messages_.size(), 1) << "the failure is said";
  EXPECT_TRUE(messages_[0].startsWith("Message|")) << messages_[0].toStdString();
  EXPECT_FALSE(messages_[0].contains("Export is complete!"));
}

TEST_F(ExportWindowTest, FieldValuesToAndFromFiles) {
  TForm1& f = Open();
  // The value opens with the JPEG signature. The field stores bytes and no file name, so the jpg
  // proposal in the export below has to come from the content.
  const std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + BinaryOf(100);
  WriteBytes(dir_ + "/in.jpg", jpeg);
  Select(0, "PIC");
  answer_ = QString::fromStdString(dir_ + "/in.jpg");
  f.ImportFieldCommand();
  EXPECT_EQ(asked_.last(),
            "open|Bitmaps (*.bmp)|*.bmp|Pictures JPEG (*.jpg)|*.jpg|All files (*.*)|*.*|bmp");
  EXPECT_EQ(messages_, QStringList{"Message|Import is complete!"});
  // Places the cursor explicitly, so the check does not depend on where the command left it.
  f.DataSet().SetRecNo(1);
  EXPECT_EQ(Cell(f.DataSet(), "PIC"), jpeg);

  // A JPEG value proposes jpg; the bytes go out as they are.
  answer_ = QString::fromStdString(dir_ + "/out.jpg");
  Select(0, "PIC");
  f.ExportFieldCommand();
  EXPECT_EQ(asked_.last(), "save|Pictures JPEG (*.jpg)|*.jpg|jpg");
  EXPECT_EQ(ReadBytes(dir_ + "/out.jpg"), jpeg);
  EXPECT_EQ(messages_.last(), "Message|Export is complete!");

  // A bitmap behind an 8-byte prefix is saved as the bitmap it holds.
  const std::string bmp = "BM" + BinaryOf(60);
  f.DataSet().SetRecNo(1);
  f.DataSet().Edit();
  // The stored value is 8 bytes longer than the file expected below: the export has to find the
  // "BM" behind the prefix and start there.
  f.DataSet().FieldByName("PIC")->SetValue(TValue::FromBlob(std::string(8, '\0') + bmp));
  f.DataSet().Post();
  answer_ = QString::fromStdString(dir_ + "/out.bmp");
  Select(0, "PIC");
  f.ExportFieldCommand();
  EXPECT_EQ(asked_.last(), "save|Bitmaps (*.bmp)|*.bmp|bmp");
  EXPECT_EQ(ReadBytes(dir_ + "/out.bmp"), bmp);

  // Cancelling the dialog changes nothing.
  const int shown = messages_.size();
  // The value must still carry its 8-byte prefix afterwards, and no message may be added.
  answer_.clear();
  f.ImportFieldCommand();
  EXPECT_EQ(messages_.size(), shown);
  f.DataSet().SetRecNo(1);
  EXPECT_EQ(Cell(f.DataSet(), "PIC"), std::string(8, '\0') + bmp);
}

TEST_F(ExportWindowTest, MemoPanelButtonsLoadAndSaveTheBoundField) {
  TForm1& f = Open();
  Select(0, "NOTES");
  // The panel's buttons work on the field bound here.
  f.MemoPanel().Bind("NOTES");
  ASSERT_EQ(f.MemoPanel().FieldName(), "NOTES");
  // The line break and the byte above 127 show that the text is stored without conversion in
  // either direction.
  WriteBytes(dir_ + "/in.txt", "line 1\r\nline \xE9 2");
  answer_ = QString::fromStdString(dir_ + "/in.txt");
  f.MemoPanel().LoadButton()->click();
  EXPECT_EQ(asked_.last(),
            "open|Text files (*.txt)|*.txt|Formated text (*.rtf)|*.rtf|All files (*.*)|*.*|txt");
  f.DataSet().SetRecNo(1);
  EXPECT_EQ(Cell(f.DataSet(), "NOTES"), "line 1\r\nline \xE9 2");
  // The save that follows relies on the panel still being bound after the load.
  EXPECT_EQ(f.MemoPanel().FieldName(), "NOTES") << "bound again";

  answer_ = QString::fromStdString(dir_ + "/out.txt");
  f.MemoPanel().SaveButton()->click();
  EXPECT_EQ(ReadBytes(dir_ + "/out.txt"), "line 1\r\nline \xE9 2") << "as stored";
  EXPECT_TRUE(messages_.isEmpty()) << "no message follows the memo commands";
}

}  // namespace
