// The hex window from the grid popup: what it loads (text with its blanks, memo bytes), the
// save rules (memo through the memo save, text, NULL when emptied, nothing when unchanged,
// a failure that keeps the window and the bytes), the DOS viewer rule, the translation popup
// and the print button.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/ntx_table.h"
#include "gui/table_model.h"
#include "varnel/hex_form.h"
#include "varnel/hex_print_form.h"
#include "varnel/lang_text.h"
#include "varnel/main_window.h"

namespace {

// Opens in binary mode so that a before-and-after comparison sees the exact bytes on disk. A path
// that cannot be opened gives an empty string, not an error.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class HexFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the name sits in a writable string and is copied to
    // dir_ only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "varnel_hex_XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // The form goes before the directory, so its table is released before the files under it are
    // removed. The error_code overload keeps a failed removal from throwing out of the teardown.
    form_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  // NAME C(8), AMOUNT N(6,2), NOTE M; one record; header code page `cp`.
  std::string Table(const std::string& name, const std::string& note, uint8_t cp = 0x57) {
    const std::string path = dir_ + "/h.dbf";
    TNtxTable t;
    t.DBFFileName = path;
    t.SetDbfVersion(xBaseIII);
    TDBFFieldDef& n = t.DBFFieldDefs.Add();
    n.Name = "NAME";
    n.len = 8;
    TDBFFieldDef& a = t.DBFFieldDefs.Add();
    a.Name = "AMOUNT";
    a.field_type = 'N';
    a.len = 6;
    a.dec = 2;
    TDBFFieldDef& m = t.DBFFieldDefs.Add();
    m.Name = "NOTE";
    m.field_type = 'M';
    m.len = 10;
    t.CreateTable();
    // A second table object reopens the finished file and writes the record through the ordinary
    // append and post path.
    TNtxTable w;
    w.DBFFileName = path;
    w.AccessMode = TAccessMode(18);
    w.Open();
    w.Append();
    w.FieldByName("NAME")->SetAsString(name);
    w.FieldByName("AMOUNT")->SetAsString("12.50");
    w.FieldByName("NOTE")->SetValue(TValue::FromString(note));
    w.Post();
    w.Close();
    // Opening for both in and out keeps the existing content; out alone would truncate the table
    // just written.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    // Byte 29 of the header holds the code page mark. It is patched after Close, so `name` was
    // stored under the mark CreateTable chose, and only later openings see `cp`.
    f.seekp(29);
    f.put(static_cast<char>(cp));
    return path;
  }
  // Replaces any earlier form, and the returned reference is good until form_ is reset. Both error
  // handlers feed errors_, but only the hex window's entries carry a caption, as "caption|text".
  TForm1& Open(const std::string& path, int lang = kLangEnglish) {
    form_ = std::make_unique<TForm1>(lang);
    form_->ShowError = [this](const QString&, const QString& text) { errors_ << text; };
    form_->HexForm().ShowError = [this](const QString& caption, const QString& text) {
      errors_ << caption + "|" + text;
    };
    form_->OpenTable(path);
    // EXPECT rather than ASSERT, because gtest's fatal assertions work only in functions returning
    // void.
    EXPECT_TRUE(form_->DataSet().Active());
    return *form_;
  }
  // Runs the hex window on `column` of the first row; `act` plays the user.
  void RunOn(int column, const std::function<void(TFormHex&)>& act) {
    // The current cell decides which field is loaded: column 0 is NAME, 1 is AMOUNT, 2 is NOTE. It
    // must be set before HexCommand.
    form_->Grid().setCurrentIndex(form_->Model().index(0, column));
    form_->RunHexForm = act;
    form_->HexCommand();
  }
  // Reads through a table of its own, so it reports what reached the disk. The tests reset form_
  // first. "<null>" keeps a null field distinct from an empty text.
  std::string Field(const std::string& path, const std::string& name) {
    TNtxTable t;
    t.DBFFileName = path;
    t.Open();
    const TValue v = t.FieldByName(name)->Value();
    return v.IsNull() ? "<null>" : t.FieldByName(name)->AsString();
  }

  std::string dir_;
  std::unique_ptr<TForm1> form_;
  QStringList errors_;
};

TEST_F(HexFormTest, TextFieldLoadsWithItsBlanksAndSavesTypedCharacters) {
  const std::string path = Table("abc", "memo");
  Open(path);
  QByteArray shown;
  RunOn(0, [&](TFormHex& hex) {
    // Copied out so the check after RunOn also fails if the callback never ran, as `shown` would
    // then be empty.
    shown = hex.Editor().Data();
    EXPECT_EQ(hex.windowTitle(), "Hex editor");
    EXPECT_EQ(hex.SaveButton()->text(), "Save");
    EXPECT_EQ(hex.CancelButton()->text(), "Cancel");
    EXPECT_EQ(hex.PrintHeader(), "NAME||(%<)");
    // Typing goes to the hex digits unless this pane is chosen. Here "xy" overwrites two
    // characters, turning "abc" into "xyc" with the five blanks intact.
    hex.Editor().SetActivePane(THexView::TPane::Chars);
    QTest::keyClicks(&hex.Editor(), "xy");
    EXPECT_TRUE(hex.Save());
  });
  EXPECT_EQ(shown, QByteArray("abc     "));
  form_.reset();
  EXPECT_EQ(Field(path, "NAME"), "xyc     ");
  EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(HexFormTest, MemoBytesGoBackThroughTheMemoSave) {
  const std::string path = Table("abc", "memo text");
  Open(path);
  RunOn(2, [&](TFormHex& hex) {
    EXPECT_EQ(hex.Editor().Data(), QByteArray("memo text"));
    QTest::keyClicks(&hex.Editor(), "4D");  // 'M'
    // The position one past the last byte is where typing appends: nine bytes become ten.
    hex.Editor().SetCursorPosition(hex.Editor().Size());
    QTest::keyClicks(&hex.Editor(), "21");  // '!' appended
    EXPECT_TRUE(hex.Save());
  });
  EXPECT_EQ(form_->DataSet().State(), TDataSetState::dsBrowse);
  form_.reset();
  EXPECT_EQ(Field(path, "NOTE"), "Memo text!");
}

TEST_F(HexFormTest, EmptiedNumberBecomesNull) {
  const std::string path = Table("abc", "memo");
  Open(path);
  RunOn(1, [&](TFormHex& hex) {
    EXPECT_EQ(hex.Editor().Data(), QByteArray("12.5"));  // the text the dataset shows
    // Deleting the whole selection leaves zero bytes, which Save turns into a null, not a zero.
    hex.Editor().Select(0, hex.Editor().Size());
    QTest::keyClick(&hex.Editor(), Qt::Key_Delete);
    EXPECT_TRUE(hex.Save());
  });
  form_.reset();
  EXPECT_EQ(Field(path, "AMOUNT"), "<null>");
}

TEST_F(HexFormTest, UnchangedBytesWriteNothingInADosTable) {
  // 0xB0 of code page 866 has no character in 1251: a write would not give it back.
  const std::string path = Table("\xB0\xE0z", "memo", 0x65);
  Open(path);
  EXPECT_TRUE(form_->DataSet().OEM());
  const std::string before = ReadAll(path);
  RunOn(0, [&](TFormHex& hex) {
    EXPECT_FALSE(hex.PopupOffered());
    EXPECT_EQ(hex.Editor().Translation(), THexTranslation::Win);
    EXPECT_EQ(hex.PrintHeader(), "NAME||(DOS)");
    // Save reports success even though there is nothing to write.
    EXPECT_TRUE(hex.Save());
  });
  EXPECT_EQ(form_->DataSet().State(), TDataSetState::dsBrowse);
  form_.reset();
  // Comparing the whole file covers the header too, so a rewrite that left the field alone but
  // touched anything else would show.
  EXPECT_EQ(ReadAll(path), before);
}

TEST_F(HexFormTest, FailedSaveCancelsKeepsTheWindowAndTheBytes) {
  const std::string path = Table("abc", "memo");
  Open(path);
  const std::string before = ReadAll(path);
  // Starts as true so the test fails if the callback never runs.
  bool closed_by_save = true;
  RunOn(1, [&](TFormHex& hex) {
    hex.Editor().SetActivePane(THexView::TPane::Chars);
    QTest::keyClicks(&hex.Editor(), "zz");
    // The window must be visible first, or the isVisible check after the click would prove
    // nothing.
    hex.show();
    // Clicks the button instead of calling Save, since whether the window closes is part of what
    // is tested. The typed "zz" has replaced "12" of "12.5", giving "zz.5".
    hex.SaveButton()->click();
    closed_by_save = !hex.isVisible();
    EXPECT_EQ(hex.Editor().Data(), QByteArray("zz.5"));
    EXPECT_TRUE(hex.Editor().Modified());
    hex.hide();
  });
  EXPECT_FALSE(closed_by_save);
  // Fatal on purpose: indexing errors_[0] needs an entry to exist.
  ASSERT_EQ(errors_.size(), 1);
  EXPECT_EQ(errors_[0], "Message|'zz.5' is not a valid number for field 'AMOUNT'");
  EXPECT_EQ(form_->DataSet().State(), TDataSetState::dsBrowse);
  form_.reset();
  EXPECT_EQ(ReadAll(path), before);
}

TEST_F(HexFormTest, TranslationPopupAndTheDosResetOnTheNextOpening) {
  const std::string path = Table("abc", "memo");
  TForm1& f = Open(path, kLangRussian);
  // All three runs use the same form, which is what lets the translation chosen here be seen by
  // the later ones.
  RunOn(0, [&](TFormHex& hex) {
    EXPECT_EQ(hex.windowTitle(), QString::fromStdString(LangText(158, kLangRussian)));
    EXPECT_TRUE(hex.PopupOffered());
    EXPECT_TRUE(hex.TranslationAction(THexTranslation::Win)->isChecked());
    hex.TranslationAction(THexTranslation::Mac)->trigger();
    EXPECT_EQ(hex.Editor().Translation(), THexTranslation::Mac);
  });
  // The choice stays for the next opening, until one in DOS mode resets it.
  RunOn(0, [&](TFormHex& hex) { EXPECT_EQ(hex.Editor().Translation(), THexTranslation::Mac); });
  f.SetViewerCodePage(true);
  RunOn(0, [&](TFormHex& hex) {
    EXPECT_EQ(hex.Editor().Translation(), THexTranslation::Win);
    // The menu's check mark has to follow the reset, not just the editor.
    EXPECT_TRUE(hex.TranslationAction(THexTranslation::Win)->isChecked());
  });
}

TEST_F(HexFormTest, PrintIsIgnoredWhenEmptyAndOpensThePrintWindowOtherwise) {
  const std::string path = Table("abc", "memo");
  Open(path);
  int runs = 0;
  RunOn(0, [&](TFormHex& hex) {
    hex.RunPrintForm = [&](TFormPrinthex& print) {
      ++runs;
      EXPECT_EQ(print.PageCount(), 1);
    };
    hex.PrintButton()->click();
    EXPECT_EQ(runs, 1);
    hex.Editor().Select(0, hex.Editor().Size());
    QTest::keyClick(&hex.Editor(), Qt::Key_Delete);
    // The count staying at 1 shows that the click on an emptied editor never reached RunPrintForm.
    hex.PrintButton()->click();
    EXPECT_EQ(runs, 1);
  });
}

}  // namespace
