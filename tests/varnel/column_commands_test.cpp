// The "Column" menu on small tables offscreen: replace values (field tags, "1+" numbering
// in the order shown, evaluation failures), replace characters, the aggregates and the
// filled share; marked records are skipped, records are collected before any change (a
// filter the change leaves, a sort order it reorders), and a failure says how many
// records were changed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QComboBox>
#include <QTableView>
#include <QToolButton>
#include <filesystem>
#include <memory>

#include "engine/ntx_table.h"
#include "gui/table_model.h"
#include "tests/engine/dbf_builder.h"
#include "tests/engine/engine_test_support.h"
#include "varnel/grid_tools.h"
#include "varnel/lang_text.h"
#include "varnel/long_work.h"
#include "varnel/main_window.h"

namespace {


class ColumnCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { TLongWork::ShowAfterMs = 300; }
  // NAME C(8), PRICE N(8,2), QTY N(3), TOTAL N(10,2), BORN D; record 3 carries the mark,
  // record 4 has no price and no date.
  TForm1& Open() {
    TDbfBuilder b(xBaseIII);
    b.Field("NAME", 'C', 8).Field("PRICE", 'N', 8, 2).Field("QTY", 'N', 3);
    b.Field("TOTAL", 'N', 10, 2).Field("BORN", 'D', 8);
    b.Values({"banana", "10.00", "3", "", "19900517"});
    b.Values({"apple", "2.50", "4", "", "20011231"});
    b.Values({"cherry", "7.00", "2", "", "19850101"}, true);
    b.Values({"damson", "", "1", "", ""});
    form_ = std::make_unique<TForm1>(kLangEnglish);
    form_->ShowError = [this](const QString& c, const QString& t) { messages_ << c + "|" + t; };
    form_->ShowInfo = [this](const QString& c, const QString& t) { messages_ << c + "|" + t; };
    form_->Tools().ShowMessage = [this](QMessageBox::Icon, const QString& c, const QString& t) {
      messages_ << c + "|" + t;
    };
    form_->OpenTable(b.WriteTo(dir_ + "/t.dbf"));
    EXPECT_TRUE(form_->DataSet().Active());
    return *form_;
  }
  TField& Field(const char* name) { return *form_->DataSet().FieldByName(name); }
  // The column's texts in record order (with no filter in force).
  std::vector<std::string> Column(const char* name) {
    TNtxTable& ds = form_->DataSet();
    std::vector<std::string> out;
    const int keep = ds.RecNo();
    for (int r = 1; r <= ds.RecordCount(); ++r) {
      ds.SetRecNo(r);
      const TField* f = ds.FieldByName(name);
      out.push_back(f->IsNull() ? "" : f->DisplayText());
    }
    ds.SetRecNo(keep);
    for (std::string& s : out) s.erase(s.find_last_not_of(' ') + 1);
    return out;
  }
  void SelectColumn(int column) { form_->Grid().setCurrentIndex(form_->Model().index(0, column)); }

  TTempDir temp_;  // removed after the window (members go in reverse order)
  const std::string dir_ = temp_.Path();
  std::unique_ptr<TForm1> form_;
  QStringList messages_;
};

TEST_F(ColumnCommandsTest, ReplaceValuesEvaluatesTagsAndSkipsMarkedRecords) {
  TForm1& f = Open();
  // Record 4 has no price: its tag is the empty text and the expression fails there.
  EXPECT_EQ(f.ReplaceValues(Field("TOTAL"), "[PRICE]*[qty]+1", true), 3);
  EXPECT_EQ(Column("TOTAL"), (std::vector<std::string>{"31.00", "11.00", "", ""}));
  f.ReplaceValues(Field("TOTAL"), "[PRICE]/[QTY]", true);
  EXPECT_EQ(Column("TOTAL")[0], "3.33");
  // A value that cannot be evaluated writes the empty text.
  f.ReplaceValues(Field("TOTAL"), "abc+1", true);
  EXPECT_EQ(Column("TOTAL"), (std::vector<std::string>{"", "", "", ""}));
  // Character fields take the tags' text without evaluation.
  f.ReplaceValues(Field("NAME"), "[NAME]", false);
  EXPECT_EQ(Column("NAME"), (std::vector<std::string>{"banana", "apple", "cherry", "damson"}));
  EXPECT_TRUE(messages_.isEmpty());
  EXPECT_EQ(f.DataSet().State(), TDataSetState::dsBrowse);
}

TEST_F(ColumnCommandsTest, NumberingFollowsTheSortOrderAndAFilterTheChangeLeaves) {
  TForm1& f = Open();
  f.Tools().Buttons().sort->setChecked(true);
  f.Tools().TitleClick(0);  // NAME ascending: apple, banana, (cherry), damson
  EXPECT_EQ(f.ReplaceValues(Field("QTY"), "1+", true), 3);
  EXPECT_EQ(Column("QTY"), (std::vector<std::string>{"2", "1", "2", "3"}));
  f.Tools().Buttons().sort->setChecked(false);
  // Under QTY>1 every presented record leaves the filter when it is changed; none is
  // skipped.
  f.Tools().Buttons().filter_box->setCurrentText("QTY>1");
  f.Tools().Buttons().filter->setChecked(true);
  f.Tools().ApplyFilter();
  ASSERT_EQ(f.Model().rowCount(), 3);  // banana, cherry (marked), damson
  EXPECT_EQ(f.ReplaceValues(Field("QTY"), "0", true), 2);
  EXPECT_EQ(f.Model().rowCount(), 1);  // only the marked record is left
  f.Tools().Buttons().filter->setChecked(false);
  f.Tools().ApplyFilter();
  EXPECT_EQ(Column("QTY"), (std::vector<std::string>{"0", "1", "2", "0"}));
  EXPECT_TRUE(messages_.isEmpty());
}

TEST_F(ColumnCommandsTest, AFailureStopsAndSaysHowManyRecordsChanged) {
  TForm1& f = Open();
  // 999999990 does not fit N(8,2), not even without decimals: the first record fails.
  EXPECT_EQ(f.ReplaceValues(Field("PRICE"), "99999999*10", true), 0);
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_TRUE(messages_[0].startsWith("Message|Stopped after 0 changed records: Value "))
      << messages_[0].toStdString();
  EXPECT_EQ(f.DataSet().State(), TDataSetState::dsBrowse);
  EXPECT_EQ(Column("PRICE"), (std::vector<std::string>{"10.00", "2.50", "7.00", ""}));
}

TEST_F(ColumnCommandsTest, ReplaceCharactersIsCaseSensitive) {
  TForm1& f = Open();
  EXPECT_EQ(f.ReplaceChars(Field("NAME"), "an", "AN"), 3);
  EXPECT_EQ(Column("NAME"), (std::vector<std::string>{"bANANa", "apple", "cherry", "damson"}));
}

TEST_F(ColumnCommandsTest, AggregatesAndFilledShare) {
  TForm1& f = Open();
  const auto on = [&](int column, TForm1::TColumnAggregate kind) {
    SelectColumn(column);
    return f.ColumnAggregate(kind).toStdString();
  };
  // PRICE over 10, 2.5 and an empty value (0); the marked 7 is left out.
  EXPECT_EQ(on(1, TForm1::caMaximum), "10");
  EXPECT_EQ(on(1, TForm1::caMinimum), "0");
  EXPECT_EQ(on(1, TForm1::caSum), "12.5");
  EXPECT_EQ(on(1, TForm1::caAverage), "4.16666667");
  // QTY 3, 4, 1: the minimum starts from the first value, not from 0.
  EXPECT_EQ(on(2, TForm1::caMinimum), "1");
  EXPECT_EQ(on(2, TForm1::caAverage), "2.66666667");
  EXPECT_EQ(on(4, TForm1::caMaximum), "2001-12-31");
  EXPECT_EQ(on(4, TForm1::caMinimum), "1990-05-17");
  EXPECT_EQ(on(4, TForm1::caSum), "");
  EXPECT_EQ(on(0, TForm1::caMaximum), "");  // not a number or date column
  EXPECT_EQ(on(1, TForm1::caFilled), "66.66666667%");
  EXPECT_EQ(on(0, TForm1::caFilled), "100.00000000%");
  // Nothing presented: nothing to show (no division by zero).
  f.Tools().Buttons().filter_box->setCurrentText("QTY>100");
  f.Tools().Buttons().filter->setChecked(true);
  f.Tools().ApplyFilter();
  EXPECT_EQ(on(1, TForm1::caAverage), "");
  EXPECT_EQ(on(1, TForm1::caFilled), "0%");
}

}  // namespace
