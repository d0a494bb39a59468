// The structure editor: the cell rules as a table of cases, the type list of each file
// type, and new tables made from the window, read back by python3-dbfread.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QTableWidget>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/ntx_table.h"
#include "varnel/form_structure.h"
#include "varnel/lang_text.h"
#include "varnel/main_window.h"
#include "varnel/structure_checks.h"

namespace {

// Checks the structure editor from the inside out: the cell rules as plain calls, then the same
// rules through the grid of TFormStructure, then the tables that Save writes, and last the menu
// commands of TForm1. The fixture gives each of its tests a fresh directory and form, and collects
// the form's warnings in messages_. Hooks such as RunStructureForm and ShowError stand in for the
// dialogs, so the tests run without a user. RunPython returns the script's output, or "exit: " and
// its error text, so that a failed script shows up in the comparison.
std::string RunPython(const std::string& script) {
  QProcess p;
  p.start("/usr/bin/python3", {"-c", QString::fromStdString(script)});
  p.waitForFinished(60000);
  if (p.exitCode() != 0) return "exit: " + p.readAllStandardError().toStdString();
  return p.readAllStandardOutput().toStdString();
}

// One call of a check and its expected result. The type and size are the row's other cells, passed
// only to the checks that depend on them. The stored text is what the cell keeps, and message is 0
// when nothing is to be said.
struct TCheckCase {
  const char* column;
  const char* type;
  const char* size;
  const char* value;
  const char* stored;
  int message;
};

// A name over ten characters is cut without a message, and a size for D or M is blanked without
// one. Other wrong values are blanked with a message. Precision has two limits: N(10) takes 8 but
// not 9, two below the size, while N(20) stops at 16 although 20 - 2 is 18. An empty size or
// precision passes, so a cell can be cleared.
const TCheckCase kCheckCases[] = {
    {"NAME", "C", "10", "ABCDEFGHIJKL", "ABCDEFGHIJ", 0},
    {"NAME", "C", "10", "SHORT", "SHORT", 0},
    {"TYPE", "", "", "N - Numeric", "N", 0},
    {"TYPE", "", "", "+ - Autoincrement", "+", 0},
    {"TYPE", "", "", "X", "", 151},
    {"TYPE", "", "", "z - zeta", "", 151},
    {"SIZE", "N", "", "20", "20", 0},
    {"SIZE", "N", "", "21", "", 153},
    {"SIZE", "F", "", "-1", "", 153},
    {"SIZE", "N", "", "abc", "", 153},
    {"SIZE", "N", "", "5.5", "", 153},
    {"SIZE", "C", "", "254", "254", 0},
    {"SIZE", "C", "", "255", "", 153},
    {"SIZE", "C", "", "abc", "", 153},
    {"SIZE", "D", "", "8", "", 0},
    {"SIZE", "M", "", "10", "", 0},
    {"SIZE", "I", "", "4", "4", 0},
    {"SIZE", "", "", "10", "", 152},
    {"PRECISION", "N", "10", "8", "8", 0},
    {"PRECISION", "N", "10", "9", "", 155},
    {"PRECISION", "N", "20", "16", "16", 0},
    {"PRECISION", "N", "20", "17", "", 155},
    {"PRECISION", "F", "10", "-1", "", 155},
    {"PRECISION", "N", "10", "x", "", 155},
    {"PRECISION", "C", "10", "2", "", 0},
    {"PRECISION", "D", "8", "2", "", 0},
    {"PRECISION", "", "10", "2", "", 154},
    {"PRECISION", "N", "", "2", "", 154},
    {"PRECISION", "N", "10", "", "", 0},
    {"SIZE", "", "", "", "", 0},
};

TEST(StructureChecks, CellRules) {
  for (const TCheckCase& c : kCheckCases) {
    // A std::string, so that the comparisons below compare text and not pointers.
    const std::string column = c.column;
    TCellCheck r;
    if (column == "NAME") r = CheckStructureName(c.value);
    if (column == "TYPE") r = CheckStructureType(c.value);
    if (column == "SIZE") r = CheckStructureSize(c.type, c.value);
    if (column == "PRECISION") r = CheckStructurePrecision(c.type, c.size, c.value);
    // All cases share the same two expectations, so the trace tells which one failed, for example
    // "SIZE N() <- 21".
    SCOPED_TRACE(column + " " + c.type + "(" + c.size + ") <- " + c.value);
    EXPECT_EQ(r.value, c.stored);
    EXPECT_EQ(r.message, c.message);
  }
}

TEST(StructureChecks, TypeListPerFileType) {
  // Joins the first character of each entry, so one string checks both the content and the order
  // of a list.
  auto letters = [](int index) {
    std::string s;
    for (const std::string& e : StructureTypeEntries(index)) s += e[0];
    return s;
  };
  // -1 is the index of a combo box with nothing chosen. All 16 entries are offered then, B twice.
  EXPECT_EQ(letters(-1), "NCDLMFBGIO@+TPYB");
  EXPECT_EQ(letters(0), "NCDLM");            // xClipper
  EXPECT_EQ(letters(1), "NCDLM");            // xBaseIII
  EXPECT_EQ(letters(2), "NCDLMF");           // xBaseIV
  EXPECT_EQ(letters(3), "NCDLMFBG");         // xBaseV
  EXPECT_EQ(letters(4), "NCDLMFBGIO@+");     // xBaseVII
  EXPECT_EQ(letters(5), "NCDLMFBGIO@+TP");   // xFoxPro
  EXPECT_EQ(letters(6), "NCDLMFGIO@+TPYB");  // xVisualFoxPro: "B - Double" only
  // The letter alone can't tell the two B entries apart, so the whole text is compared here.
  EXPECT_EQ(StructureTypeEntries(6).back(), "B - Double");
  EXPECT_EQ(DialectOfFileTypeIndex(6), xVisualFoxPro);
  EXPECT_EQ(DialectOfFileTypeIndex(0), xClipper);
}

class StructureEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "varnel_struct_XXXXXX");
    // mkdtemp overwrites the X characters in the buffer it is given, so pattern holds the real
    // directory name afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    form_ = std::make_unique<TFormStructure>(kLangEnglish);
    // Takes the place of a message box and checks the caption of each warning, whichever test
    // caused it.
    form_->ShowWarning = [this](const QString& caption, const QString& text) {
      EXPECT_EQ(caption, "Message");
      messages_.push_back(text.toStdString());
    };
  }
  void TearDown() override {
    // The hook above writes to messages_, which is declared after form_ and so would be destroyed
    // first. Resetting the form here ends the hook while messages_ still exists.
    form_.reset();
    std::filesystem::remove_all(dir_);
  }

  // Types into a cell as the grid stores an edited value.
  void Enter(int row, int column, const QString& text) {
    // setText makes the table widget signal the change, and the form's check has run by the time
    // the call returns, so the corrected text and any warning can be read at once. The row must
    // exist already, since item() gives null for a cell without an item.
    form_->DBGrid()->item(row, column)->setText(text);
  }

  std::string dir_;
  std::unique_ptr<TFormStructure> form_;
  // The warnings in order of arrival. Sizes compared in a test count from its start.
  std::vector<std::string> messages_;
};

TEST_F(StructureEditorTest, CreateModeStartsEmptyAndRefusesMissingData) {
  EXPECT_EQ(form_->windowTitle(), "New dbf file");
  EXPECT_EQ(form_->DBGrid()->rowCount(), 0);
  EXPECT_EQ(form_->CbFileType()->currentIndex(), -1);
  EXPECT_EQ(form_->TypeEntries().size(), 16u);
  form_->Save();  // no rows: nothing at all
  EXPECT_TRUE(messages_.empty());

  form_->InsertRow();
  form_->Save();
  // The row alone isn't enough: the file name and the file type are both still missing.
  EXPECT_EQ(messages_, std::vector<std::string>{"Not all data are entered!"});
  form_->EdFilename()->setText(QString::fromStdString(dir_ + "/t.dbf"));
  form_->Save();  // still no file type
  EXPECT_EQ(messages_.size(), 2u);
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
  // A dialog's result starts as Rejected, so this holds until something accepts the form.
  EXPECT_NE(form_->result(), QDialog::Accepted);
}

TEST_F(StructureEditorTest, NewRowsAndCellChecksInTheGrid) {
  form_->InsertRow();
  form_->InsertRow();
  QTableWidget* g = form_->DBGrid();
  // N counts from 1 and grid rows from 0, so grid row 1 has N 2 and the default name F2.
  EXPECT_EQ(g->item(1, TFormStructure::colN)->text(), "2");
  EXPECT_EQ(g->item(1, TFormStructure::colName)->text(), "F2");
  EXPECT_EQ(g->item(1, TFormStructure::colType)->text(), "C");
  EXPECT_EQ(g->item(1, TFormStructure::colSize)->text(), "10");
  EXPECT_FALSE(g->item(0, TFormStructure::colN)->flags() & Qt::ItemIsEditable);

  // A new row is C(10), and 254 is the largest size for C. The refused value leaves the cell
  // empty; the former 10 doesn't come back.
  Enter(0, TFormStructure::colSize, "255");
  EXPECT_EQ(messages_.back(), "The field size is not correct!");
  EXPECT_EQ(g->item(0, TFormStructure::colSize)->text(), "");
  Enter(0, TFormStructure::colType, "Q");
  EXPECT_EQ(messages_.back(), "The field type is not correct!");
  // The refused Q has left the type empty, so even a reasonable size is refused for want of a
  // type.
  Enter(0, TFormStructure::colSize, "5");
  EXPECT_EQ(messages_.back(), "The field type is not defined!");
  Enter(0, TFormStructure::colType, "N - Numeric");
  EXPECT_EQ(g->item(0, TFormStructure::colType)->text(), "N");
  Enter(0, TFormStructure::colSize, "10");
  // With N(10) the precision may be at most 10 - 2 = 8.
  Enter(0, TFormStructure::colPrecision, "9");
  EXPECT_EQ(messages_.back(), "Precision is not correct!");
  // One warning each for 255, Q, 5 and 9. Blanking the refused cells has added none.
  EXPECT_EQ(messages_.size(), 4u);
  Enter(0, TFormStructure::colPrecision, "8");
  EXPECT_EQ(messages_.size(), 4u);
  EXPECT_EQ(g->item(0, TFormStructure::colPrecision)->text(), "8");
}

TEST_F(StructureEditorTest, NullColumnAndTypeListFollowTheFileType) {
  QTableWidget* g = form_->DBGrid();
  EXPECT_TRUE(g->isColumnHidden(TFormStructure::colNull));
  form_->CbFileType()->setCurrentIndex(6);
  EXPECT_FALSE(g->isColumnHidden(TFormStructure::colNull));
  // One fewer than the 16 of the full list, because only one of the two B entries is kept.
  EXPECT_EQ(form_->TypeEntries().size(), 15u);
  // Going back to xBaseIII must undo both effects, so neither may depend on the first choice made.
  form_->CbFileType()->setCurrentIndex(1);
  EXPECT_TRUE(g->isColumnHidden(TFormStructure::colNull));
  EXPECT_EQ(form_->TypeEntries().size(), 5u);
}

// Fields of every kind the dialect takes, created and read by an independent reader.
TEST_F(StructureEditorTest, CreatesTablesThatDbfreadReads) {
  // The expected text is the header's version number, then name, type, length and decimals of each
  // field.
  struct TCase {
    int file_type;
    std::vector<TStructureRow> rows;
    std::string expected;
  };
  // Cells left blank get the fixed length of their type in the file: D becomes 8, L 1, M 10, I 4,
  // T 8, and Y 8 with 4 decimals.
  const TCase cases[] = {
      {1,
       {{1, "NAME", "C", "20", "", false},
        {2, "PRICE", "N", "10", "2", false},
        {3, "BORN", "D", "", "", false},
        {4, "OK", "L", "", "", false},
        {5, "NOTE", "M", "", "", false}},
       "131 NAME C 20 0|PRICE N 10 2|BORN D 8 0|OK L 1 0|NOTE M 10 0|"},
      {6,
       {{1, "CODE", "I", "", "", true},
        {2, "WHEN", "T", "", "", false},
        {3, "COST", "Y", "", "", true},
        {4, "TEXT", "C", "5", "", true}},
       "48 CODE I 4 0|WHEN T 8 0|COST Y 8 4|TEXT C 5 0|"},
  };
  for (const TCase& c : cases) {
    // Both cases use the same form, so the rows of the first must be cleared before the second.
    form_->SetUpCreate();
    form_->CbFileType()->setCurrentIndex(c.file_type);
    for (const TStructureRow& row : c.rows) {
      form_->InsertRow();
      const int r = form_->DBGrid()->rowCount() - 1;
      Enter(r, TFormStructure::colName, QString::fromStdString(row.name));
      // The type goes in before size and precision because their checks read it. A new row is C,
      // so PRICE would lose its precision of 2 if N came last.
      Enter(r, TFormStructure::colType, QString::fromStdString(row.type));
      // An empty size is written too, since it has to replace the default 10 of the new row.
      Enter(r, TFormStructure::colSize, QString::fromStdString(row.size));
      Enter(r, TFormStructure::colPrecision, QString::fromStdString(row.precision));
      form_->DBGrid()
          ->item(r, TFormStructure::colNull)
          ->setCheckState(row.null ? Qt::Checked : Qt::Unchecked);
    }
    const std::string path = dir_ + "/new" + std::to_string(c.file_type) + ".dbf";
    form_->EdFilename()->setText(QString::fromStdString(path));
    form_->Save();
    // The streamed part is evaluated only on failure, so front() isn't called on an empty list.
    EXPECT_TRUE(messages_.empty()) << messages_.front();
    EXPECT_EQ(form_->result(), QDialog::Accepted);
    // Visual FoxPro tables with nullable fields carry a hidden _NullFlags field, which the script
    // leaves out. The number printed last is the record count.
    const std::string out = RunPython(
        "import dbfread\nt = dbfread.DBF('" + path +
        "', load=True)\nprint(t.header.dbversion, end=' ')\n"
        "for f in t.fields:\n    if f.name != '_NullFlags': print(f.name, f.type, f.length, "
        "f.decimal_count, end='|')\nprint(len(t.records))\n");
    EXPECT_EQ(out, c.expected + "0\n");
  }
}

TEST_F(StructureEditorTest, RefusedDefinitionKeepsTheWindowOpen) {
  form_->CbFileType()->setCurrentIndex(1);
  form_->InsertRow();
  form_->InsertRow();
  // The cell check accepts this name, as it sees one cell only. The clash with the other row comes
  // out in Save, hence exactly one message.
  Enter(1, TFormStructure::colName, "F1");  // the same name twice
  form_->EdFilename()->setText(QString::fromStdString(dir_ + "/dup.dbf"));
  form_->Save();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("used twice"), std::string::npos) << messages_[0];
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/dup.dbf"));
  EXPECT_NE(form_->result(), QDialog::Accepted);
}

TEST_F(StructureEditorTest, CreateCommandOfTheMainWindowShowsTheEditor) {
  TForm1 window(kLangEnglish);
  bool shown = false;
  window.RunStructureForm = [&](TFormStructure& form) {
    shown = true;
    EXPECT_EQ(form.DBGrid()->rowCount(), 0);
    EXPECT_TRUE(form.EdFilename()->isEnabled());
  };
  // Found by position: the first action of the first menu.
  QAction* create = window.LeftMenuBar()->actions().at(0)->menu()->actions().at(0);
  EXPECT_TRUE(create->isEnabled());
  create->trigger();
  // Without this flag the test would pass even if the hook, and the expectations in it, never ran.
  EXPECT_TRUE(shown);
}

TEST_F(StructureEditorTest, ChangeStructureFromTheMainWindow) {
  const std::string path = dir_ + "/t.dbf";
  // The last value of a row is the number of the field's former place in the table, 0 for a field
  // without one.
  CreateTableFromStructure(
      path, xBaseIII, {{1, "NAME", "C", "8", "", false, 0}, {2, "QTY", "N", "4", "", false, 0}});
  {
    TNtxTable t;
    t.DBFFileName = path;
    // Opened for exclusive use, so the table has to be closed again before the window opens the
    // same file.
    t.AccessMode.SetAccessModeValue(TAccessMode::OpenReadWrite | TAccessMode::ShareExclusive);
    t.Open();
    t.Append();
    t.FieldByName("NAME")->SetAsString("Anna");
    t.FieldByName("QTY")->SetAsString("12");
    t.Post();
    t.Close();
  }
  TForm1 window(kLangEnglish);
  std::vector<std::string> errors;
  window.ShowError = [&](const QString&, const QString& text) {
    errors.push_back(text.toStdString());
  };
  window.OpenTable(path);
  ASSERT_TRUE(window.DataSet().Active());
  QAction* change = nullptr;
  // Searched by its text, so the place of the command within the second menu doesn't matter.
  for (QAction* a : window.LeftMenuBar()->actions().at(1)->menu()->actions())
    if (a->text() == QString::fromStdString(LangText(14, kLangEnglish))) change = a;
  ASSERT_NE(change, nullptr);

  // Two names made equal: refused, said, the table open again as it was.
  window.RunStructureForm = [&](TFormStructure& form) {
    EXPECT_EQ(form.windowTitle(), "Change of structure of the dbf file");
    EXPECT_FALSE(form.EdFilename()->isEnabled());
    EXPECT_EQ(form.CbFileType()->currentText(), "xBaseIII");
    // A failed ASSERT leaves only this hook; the test body goes on after the trigger.
    ASSERT_EQ(form.DBGrid()->rowCount(), 2);
    form.DBGrid()->item(1, TFormStructure::colName)->setText("NAME");
    // This refusal arrives through the window's ShowError and lands in errors. The fixture's own
    // form_ and messages_ take no part.
    form.Save();
    EXPECT_NE(form.result(), QDialog::Accepted);
  };
  change->trigger();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("used twice"), std::string::npos) << errors[0];
  ASSERT_TRUE(window.DataSet().Active());
  EXPECT_EQ(window.DataSet().Fields(0)->FieldName(), "NAME");

  // N of the two rows swapped: the fields change places with their data.
  window.RunStructureForm = [&](TFormStructure& form) {
    // N gives the field its new place, while the grid row stays tied to the former field. Both
    // rows hold 2 until the next line, which does no harm before Save.
    form.DBGrid()->item(0, TFormStructure::colN)->setText("2");
    form.DBGrid()->item(1, TFormStructure::colN)->setText("1");
    form.Save();
    EXPECT_EQ(form.result(), QDialog::Accepted);
  };
  change->trigger();
  // Still the one error of the refused attempt, so the swap added none.
  EXPECT_EQ(errors.size(), 1u);
  ASSERT_TRUE(window.DataSet().Active());
  EXPECT_EQ(window.DataSet().Fields(0)->FieldName(), "QTY");
  window.DataSet().First();
  EXPECT_EQ(window.DataSet().FieldByName("QTY")->AsInteger(), 12);
  EXPECT_EQ(window.DataSet().FieldByName("NAME")->AsString(), "Anna    ");  // C(8) as stored
}

// With the backup toggle down, each change of structure leaves the table as it was before
// the change in the backups; releasing the toggle removes them, the memo backup of the
// former dialect too.
TEST_F(StructureEditorTest, ChangeStructureKeepsBackupsWhileTheToggleIsDown) {
  const std::string path = dir_ + "/t.dbf";
  // The M field gives the table a memo file, t.dbt, so that both kinds of backup are tested.
  CreateTableFromStructure(
      path, xBaseIII, {{1, "NAME", "C", "8", "", false, 0}, {2, "NOTE", "M", "", "", false, 0}});
  {
    TNtxTable t;
    t.DBFFileName = path;
    t.AccessMode.SetAccessModeValue(TAccessMode::OpenReadWrite | TAccessMode::ShareExclusive);
    t.Open();
    t.Append();
    t.FieldByName("NAME")->SetAsString("Anna");
    t.FieldByName("NOTE")->SetAsString("a memo");
    t.Post();
    t.Close();
  }
  // Reads a whole file as bytes; a file that can't be opened gives an empty string.
  const auto read = [](const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  TForm1 window(kLangEnglish);
  std::vector<std::string> errors;
  window.ShowError = [&](const QString&, const QString& text) {
    errors.push_back(text.toStdString());
  };
  window.OpenTable(path);
  ASSERT_TRUE(window.DataSet().Active());
  // The button must be down before the change, since the change itself makes the backups.
  window.BackupButton()->click();
  ASSERT_TRUE(window.BackupButton()->isChecked());
  QAction* change = nullptr;
  for (QAction* a : window.LeftMenuBar()->actions().at(1)->menu()->actions())
    if (a->text() == QString::fromStdString(LangText(14, kLangEnglish))) change = a;
  ASSERT_NE(change, nullptr);

  // A first change (NAME widened), then a second one into Visual FoxPro.
  const std::string before_dbf = read(path), before_dbt = read(dir_ + "/t.dbt");
  window.RunStructureForm = [&](TFormStructure& form) {
    form.DBGrid()->item(0, TFormStructure::colSize)->setText("12");
    form.Save();
    EXPECT_EQ(form.result(), QDialog::Accepted);
  };
  change->trigger();
  ASSERT_TRUE(errors.empty()) << errors[0];
  EXPECT_EQ(read(dir_ + "/t.bak"), before_dbf);
  // The memo's backup keeps the memo's extension in its name, t.dbt.bak, while the table's is
  // plain t.bak.
  EXPECT_EQ(read(dir_ + "/t.dbt.bak"), before_dbt);
  EXPECT_TRUE(window.BackupButton()->isChecked());

  // Taken between the two changes, because t.bak is replaced each time and must next hold the
  // widened table, not the first one.
  const std::string widened = read(path);
  window.RunStructureForm = [&](TFormStructure& form) {
    // The new file type also moves the memo from t.dbt to t.fpt.
    form.CbFileType()->setCurrentIndex(6);
    form.Save();
    EXPECT_EQ(form.result(), QDialog::Accepted);
  };
  change->trigger();
  ASSERT_TRUE(errors.empty()) << errors[0];
  ASSERT_TRUE(window.DataSet().Active());
  EXPECT_EQ(window.DataSet().DbfVersion(), xVisualFoxPro);
  EXPECT_EQ(read(dir_ + "/t.bak"), widened);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/t.fpt"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/t.dbt"));
  EXPECT_TRUE(window.BackupButton()->isChecked());

  window.BackupButton()->click();
  EXPECT_FALSE(window.BackupButton()->isChecked());
  // t.dbt.bak belongs to a memo kind the table no longer has, so removing only the backups of the
  // present files would miss it.
  for (const char* name : {"/t.bak", "/t.dbt.bak", "/t.fpt.bak"})
    EXPECT_FALSE(std::filesystem::exists(dir_ + name)) << name;
}

}  // namespace
