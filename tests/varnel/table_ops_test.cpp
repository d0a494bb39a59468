// Record and table operations of the main window offscreen: marking (all, restore, invert,
// duplicates of the visible columns), Win/Dos text conversion, duplicate record, pack,
// clean, append from another table and the byte-28 rules of detaching the index.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QTableView>
#include <filesystem>
#include <memory>

#include "engine/ntx_table.h"
#include "gui/table_model.h"
#include "tests/engine/dbf_builder.h"
#include "tests/engine/engine_test_support.h"
#include "varnel/lang_text.h"
#include "varnel/main_window.h"

namespace {


class TableOpsTest : public ::testing::Test {
 protected:
  // A C(4), B C(4), N N(3); the second record carries the mark.
  std::string MakeTable(const std::string& name = "t.dbf") {
    TDbfBuilder b(xBaseIII);
    b.CodePage(0xC9).Field("A", 'C', 4).Field("B", 'C', 4).Field("N", 'N', 3);
    b.Values({"ab", "c", "1"}).Values({"x", "y", "2"}, true).Values({"a", "bc", "3"});
    b.Values({"ab", "c", "4"});
    return b.WriteTo(dir_ + "/" + name);
  }
  TForm1& Open(const std::string& path) {
    form_ = std::make_unique<TForm1>(kLangEnglish);
    form_->ShowError = [this](const QString& c, const QString& t) { messages_ << c + "|" + t; };
    form_->OpenTable(path);
    EXPECT_TRUE(form_->DataSet().Active());
    return *form_;
  }
  // The deletion marks in record order.
  std::vector<bool> Marks() {
    TNtxTable& ds = form_->DataSet();
    std::vector<bool> out;
    for (int r = 1; r <= ds.RecordCount(); ++r) {
      ds.SetRecNo(r);
      out.push_back(ds.GetDeleted());
    }
    return out;
  }
  std::string Text(int recno, const char* field) {
    TNtxTable& ds = form_->DataSet();
    ds.SetRecNo(recno);
    std::string s = ds.FieldByName(field)->AsString();
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }

  TTempDir temp_;  // removed after the window (members go in reverse order)
  const std::string dir_ = temp_.Path();
  std::unique_ptr<TForm1> form_;
  QStringList messages_;
};

TEST_F(TableOpsTest, MarkAllRestoreAndInvertKeepTheCounter) {
  TForm1& f = Open(MakeTable());
  EXPECT_EQ(f.MarkRecords(TForm1::maMarkAll), 3);
  EXPECT_EQ(Marks(), (std::vector<bool>{true, true, true, true}));
  EXPECT_EQ(f.PanelText(1), "Deleted: 4");
  EXPECT_EQ(f.MarkRecords(TForm1::maRecallAll), 4);
  EXPECT_EQ(Marks(), (std::vector<bool>{false, false, false, false}));
  EXPECT_EQ(f.PanelText(1), "Deleted: 0");
  f.DataSet().SetRecNo(2);
  f.DataSet().DeleteRecord();
  f.OpenTable(f.CurrentTablePath());  // counted again at open: 1 marked
  EXPECT_EQ(f.MarkRecords(TForm1::maInvert), 4);
  EXPECT_EQ(Marks(), (std::vector<bool>{true, false, true, true}));
  EXPECT_EQ(f.PanelText(1), "Deleted: 3");
  EXPECT_TRUE(messages_.isEmpty());
}

// Keys are the visible columns' texts joined without a separator: (ab, c) and (a, bc)
// are equal; the first of a group stays; marked records take no part.
TEST_F(TableOpsTest, DuplicatesOfTheVisibleColumns) {
  TForm1& f = Open(MakeTable());
  f.Grid().setColumnHidden(2, true);  // N differs in every record
  EXPECT_EQ(f.MarkRecords(TForm1::maMarkDuplicates), 2);
  EXPECT_EQ(Marks(), (std::vector<bool>{false, true, true, true}));
  f.MarkRecords(TForm1::maRecallAll);
  f.Grid().setColumnHidden(2, false);
  EXPECT_EQ(f.MarkRecords(TForm1::maMarkDuplicates), 0);
}

TEST_F(TableOpsTest, WinDosConversionOfCharacterFields) {
  TDbfBuilder b(xBaseIII);
  b.CodePage(0xC9).Field("NAME", 'C', 6).Field("N", 'N', 2);
  b.Values({"\xCF\xF0\xE8\xE2\xE5\xF2", "1"});  // "Привет" in Windows-1251
  b.Values({"", "2"}, true);
  TForm1& f = Open(b.WriteTo(dir_ + "/cp.dbf"));
  EXPECT_EQ(f.TranslateText(true), 1);                     // the blank one is left alone
  EXPECT_EQ(Text(1, "NAME"), "\x8F\xE0\xA8\xA2\xA5\xE2");  // the same word in CP866
  f.TranslateText(false);
  EXPECT_EQ(Text(1, "NAME"), "\xCF\xF0\xE8\xE2\xE5\xF2");
  f.TranslateText(false);  // applied twice, converted twice
  EXPECT_NE(Text(1, "NAME"), "\xCF\xF0\xE8\xE2\xE5\xF2");
}

TEST_F(TableOpsTest, DuplicatePackAndClean) {
  TForm1& f = Open(MakeTable());
  f.Grid().setCurrentIndex(f.Model().index(3, 0));
  f.DataSet().SetRecNo(4);
  f.DuplicateRecordCommand();
  ASSERT_EQ(f.DataSet().RecordCount(), 5);
  EXPECT_EQ(Text(5, "A"), "ab");
  EXPECT_EQ(Text(5, "N"), "4");
  f.PackCommand();
  EXPECT_EQ(f.DataSet().RecordCount(), 4);
  EXPECT_EQ(f.PanelText(0), "Rows: 4");
  EXPECT_EQ(f.PanelText(1), "Deleted: 0");
  f.CleanCommand();
  EXPECT_EQ(f.DataSet().RecordCount(), 0);
  EXPECT_EQ(f.Model().rowCount(), 0);
  EXPECT_TRUE(messages_.isEmpty());
}

TEST_F(TableOpsTest, AppendFromCopiesFieldsOfEqualNames) {
  TDbfBuilder other(xBaseIII);
  other.Field("a", 'C', 4).Field("N", 'N', 5).Field("Z", 'C', 2);
  other.Values({"p", "10", "zz"}).Values({"q", "20", "zz"}, true).Values({"r", "30", "zz"});
  const std::string source = other.WriteTo(dir_ + "/other.dbf");
  TForm1& f = Open(MakeTable());
  EXPECT_EQ(f.AppendFrom(source, ""), 2);  // the marked record is left out
  ASSERT_EQ(f.DataSet().RecordCount(), 6);
  EXPECT_EQ(Text(5, "A"), "p");
  EXPECT_EQ(Text(5, "B"), "");  // no field of that name
  EXPECT_EQ(Text(6, "N"), "30");
  EXPECT_EQ(f.AppendFrom(source, "N>10"), 1);
  EXPECT_EQ(Text(7, "A"), "r");
  EXPECT_EQ(f.AppendFrom(source, "NOSUCH>1"), 0);  // a bad condition appends nothing
  EXPECT_EQ(f.DataSet().RecordCount(), 7);
  EXPECT_TRUE(messages_.isEmpty());
  // The open table itself is refused.
  EXPECT_EQ(f.AppendFrom(f.CurrentTablePath(), ""), 0);
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_EQ(messages_[0], "Message|A table cannot be appended to itself.");
  EXPECT_EQ(f.DataSet().RecordCount(), 7);
}

TEST_F(TableOpsTest, DetachIndexByte28Rules) {
  const struct {
    xBaseVersion dialect;
    uint8_t before, after;
  } cases[] = {
      {xBaseIII, 1, 0},      {xBaseIII, 3, 3}, {xVisualFoxPro, 3, 2},
      {xVisualFoxPro, 1, 0}, {xBaseIV, 0, 0},
  };
  for (const auto& c : cases) {
    TDbfBuilder b(c.dialect);
    b.Field("A", 'C', 4).Values({"x"});
    std::string bytes = b.Bytes();
    bytes[28] = static_cast<char>(c.before);
    const std::string path = dir_ + "/flags.dbf";
    WriteFile(path, bytes);
    TForm1& f = Open(path);
    f.DetachIndexCommand();
    EXPECT_TRUE(f.DataSet().Active());
    EXPECT_EQ(f.windowTitle().toStdString(), "Orvel " + path);  // reopened, not emptied
    form_.reset();
    EXPECT_EQ(static_cast<uint8_t>(ReadFile(path)[28]), c.after)
        << c.dialect << " " << static_cast<int>(c.before);
  }
}

}  // namespace
