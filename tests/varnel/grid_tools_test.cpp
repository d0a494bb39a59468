// The grid tools of the main window offscreen: filters (NULL guards at work, the counter,
// the history, a bad filter), the Alt+F conditions, title sorting (marker cycle, order of
// the rows, a user's own T.ntx), the sort and visible-columns dialogs, width auto-fit,
// Ctrl+0, go to record and find.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/ntx_table.h"
#include "gui/table_model.h"
#include "platform/codepage.h"
#include "tests/engine/dbf_builder.h"
#include "varnel/columns_dialog.h"
#include "varnel/find_dialog.h"
#include "varnel/grid_header.h"
#include "varnel/grid_tools.h"
#include "varnel/lang_text.h"
#include "varnel/long_work.h"
#include "varnel/main_window.h"
#include "varnel/sort_dialog.h"
#include "varnel/width_fit.h"

namespace {

namespace fs = std::filesystem;

// ID N(5), NAME C(12), CITY C(10); record 3 has a NULL ID; record 5 carries the mark.
const std::vector<std::vector<std::string>> kRows = {
    {"5", "pear", "Berlin"}, {"2", "Apple", "Paris"},   {"", "fig", "Berlin"},
    {"9", "banana", "Rome"}, {"-1", "cherry", "Paris"}, {"7", "apple pie", "Oslo"},
};

class GridToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "varnel_tools_XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    TLongWork::ShowAfterMs = 0;  // the progress dialog shows at once: its repaints run too
  }
  void TearDown() override {
    form_.reset();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string MakeTable(const std::string& name = "t.dbf") {
    TDbfBuilder b(xBaseIII);
    b.Field("ID", 'N', 5).Field("NAME", 'C', 12).Field("CITY", 'C', 10);
    for (size_t i = 0; i < kRows.size(); ++i) b.Values(kRows[i], i == 4);
    return b.WriteTo(dir_ + "/" + name);
  }
  TForm1& Open(int lang = kLangEnglish) {
    form_ = std::make_unique<TForm1>(lang);
    form_->ShowError = [this](const QString& c, const QString& t) { messages_ << c + "|" + t; };
    form_->Tools().ShowMessage = [this](QMessageBox::Icon, const QString& c, const QString& t) {
      messages_ << c + "|" + t;
    };
    form_->Tools().RunDialog = [this](QDialog& d) {
      if (on_dialog_) on_dialog_(d);
    };
    form_->OpenTable(MakeTable());
    EXPECT_TRUE(form_->DataSet().Active());
    return *form_;
  }
  TGridTools& Tools() { return form_->Tools(); }
  // The record numbers of the grid's rows.
  std::vector<uint32_t> Rows() {
    std::vector<uint32_t> out;
    for (int r = 0; r < form_->Model().rowCount(); ++r) out.push_back(form_->Model().RecNoOfRow(r));
    return out;
  }
  QString Cell(int row, int col) {
    return form_->Model().data(form_->Model().index(row, col)).toString().trimmed();
  }
  void Filter(const QString& text) {
    Tools().Buttons().filter_box->setCurrentText(text);
    Tools().Buttons().filter->setChecked(true);
    Tools().ApplyFilter();
  }
  void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &e);
  }

  std::string dir_;
  std::unique_ptr<TForm1> form_;
  QStringList messages_;
  std::function<void(QDialog&)> on_dialog_;
};

TEST_F(GridToolsTest, FilterWithGuardsCounterAndHistory) {
  TForm1& f = Open();
  Filter("ID>1");
  // The guard keeps out record 3, whose ID is NULL.
  EXPECT_EQ(Rows(), (std::vector<uint32_t>{1, 2, 4, 6}));
  EXPECT_EQ(f.DataSet().Filter, "ID<>NULL and ID>1");
  EXPECT_EQ(f.PanelText(2), "Filtered: 4");
  EXPECT_TRUE(Tools().Buttons().filter->isChecked());
  Filter("ID>1");
  Filter("CITY='Berlin*'");
  EXPECT_EQ(Rows(), (std::vector<uint32_t>{1, 3}));
  EXPECT_EQ(Tools().FilterHistory(), QStringList({"ID>1", "CITY='Berlin*'"}));
  EXPECT_EQ(Tools().Buttons().filter_box->count(), 2);
  // An empty box and Enter: every record again, the button up.
  Tools().Buttons().filter_box->setCurrentText("");
  Key(Tools().Buttons().filter_box->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(Rows().size(), kRows.size());
  EXPECT_FALSE(Tools().Buttons().filter->isChecked());
  EXPECT_EQ(f.PanelText(2), "Filtered: 0");
  EXPECT_TRUE(messages_.isEmpty());
}

// The history is offered in the list only: typing the start of an applied filter and
// pressing Enter applies what was typed, not the earlier filter.
TEST_F(GridToolsTest, EnterAppliesExactlyWhatWasTyped) {
  TForm1& f = Open();
  QComboBox* box = Tools().Buttons().filter_box;
  Filter("CITY='Berlin*'");
  ASSERT_EQ(Rows(), (std::vector<uint32_t>{1, 3}));
  box->lineEdit()->clear();
  box->setFocus();
  QTest::keyClicks(box->lineEdit(), "CITY=");
  EXPECT_EQ(box->currentText(), "CITY=");
  QTest::keyClick(box->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(messages_, QStringList{"Message|Incorrect filter!"});
  EXPECT_FALSE(f.DataSet().Filtered());
  EXPECT_EQ(Rows().size(), kRows.size());
}

TEST_F(GridToolsTest, ABadFilterShowsTheMessageAndLeavesTheTableUnfiltered) {
  TForm1& f = Open(kLangRussian);
  f.Grid().setColumnHidden(2, true);
  f.Grid().setCurrentIndex(f.Model().index(3, 1));
  for (const char* bad : {"ID>", "NAME=", "ID+1", "NOSUCH>1"}) {
    messages_.clear();
    Filter(bad);
    ASSERT_EQ(messages_.size(), 1) << bad;
    EXPECT_EQ(messages_[0], "Сообщение|Неправильный фильтр!");
    EXPECT_FALSE(f.DataSet().Filtered()) << bad;
    EXPECT_FALSE(Tools().Buttons().filter->isChecked());
    EXPECT_EQ(Rows().size(), kRows.size());
    EXPECT_TRUE(Tools().FilterHistory().isEmpty());
    EXPECT_EQ(f.PanelText(2), "Фильтр: 0");
    // The grid keeps its current record and hidden column.
    EXPECT_EQ(f.Model().RecNoOfRow(f.Grid().currentIndex().row()), 4u) << bad;
    EXPECT_TRUE(f.Grid().isColumnHidden(2));
  }
}

TEST_F(GridToolsTest, AltFWritesConditionsForTheCurrentField) {
  TForm1& f = Open();
  QComboBox* box = Tools().Buttons().filter_box;
  f.Grid().setCurrentIndex(f.Model().index(0, 1));
  Key(&f.Grid(), Qt::Key_F, Qt::AltModifier);
  EXPECT_EQ(box->currentText(), "NAME='*'");
  EXPECT_EQ(box->lineEdit()->cursorPosition(), 6);
  f.Grid().setCurrentIndex(f.Model().index(0, 0));
  Key(&f.Grid(), Qt::Key_F, Qt::AltModifier | Qt::ControlModifier);
  EXPECT_EQ(box->currentText(), "NAME='*' and ID=");
  EXPECT_EQ(box->lineEdit()->cursorPosition(), box->currentText().size());
  Key(&f.Grid(), Qt::Key_F, Qt::AltModifier | Qt::ShiftModifier);
  EXPECT_EQ(box->currentText(), "NAME='*' and ID= or ID=");
  EXPECT_FALSE(f.DataSet().Filtered());  // written, not applied
}

// Clicking the same title three times: ascending, descending, ascending, with the rows in
// the order of the keys each time; other columns keep their markers.
TEST_F(GridToolsTest, TitleSortMarkerCycleAndRowOrder) {
  TForm1& f = Open();
  Tools().Buttons().sort->setChecked(true);
  Tools().TitleClick(2);  // CITY up
  ASSERT_EQ(Tools().Header().Marker(2), TGridHeader::smUp);
  const auto names = [&] {
    std::vector<std::string> v;
    for (int r = 0; r < f.Model().rowCount(); ++r) v.push_back(Cell(r, 1).toStdString());
    return v;
  };
  std::vector<std::string> asc;
  for (const auto& row : kRows) asc.push_back(row[1]);
  std::sort(asc.begin(), asc.end());  // bytes: upper case first, as the keys compare
  const std::vector<std::string> desc(asc.rbegin(), asc.rend());
  const TGridHeader::TMarker cycle[] = {TGridHeader::smUp, TGridHeader::smDown, TGridHeader::smUp};
  for (int click = 0; click < 3; ++click) {
    Tools().TitleClick(1);
    EXPECT_EQ(Tools().Header().Marker(1), cycle[click]) << click;
    EXPECT_EQ(names(), click == 1 ? desc : asc) << click;
    EXPECT_EQ(Tools().Header().Marker(2), TGridHeader::smUp);
    EXPECT_EQ(static_cast<int>(Rows().size()), f.DataSet().RecordCount());
  }
  // The indicator numbers only the current row while sorting.
  f.Grid().setCurrentIndex(f.Model().index(2, 0));
  EXPECT_FALSE(f.Model().headerData(0, Qt::Vertical).isValid());
  EXPECT_EQ(f.Model().headerData(2, Qt::Vertical).toULongLong(), f.Model().RecNoOfRow(2));
  // Releasing the button: physical order, no markers, every number shown.
  Tools().Buttons().sort->setChecked(false);
  EXPECT_EQ(Rows(), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(Tools().Header().Marker(1), TGridHeader::smNone);
  EXPECT_EQ(f.DataSet().Indexes.Count(), 0);
  EXPECT_EQ(f.Model().headerData(0, Qt::Vertical).toULongLong(), 1u);
}

TEST_F(GridToolsTest, ASortedAndFilteredGridKeepsBoth) {
  TForm1& f = Open();
  Tools().Buttons().sort->setChecked(true);
  Tools().TitleClick(0);
  Tools().TitleClick(0);  // ID descending
  Filter("CITY='Paris*' or CITY='Berlin*'");
  // IDs 5, 2, NULL (blank keys) and -1 in descending key order; the filter kept the marker.
  EXPECT_EQ(Rows(), (std::vector<uint32_t>{1, 2, 3, 5}));
  EXPECT_EQ(Tools().Header().Marker(0), TGridHeader::smDown);
  EXPECT_EQ(f.PanelText(2), "Filtered: 4");
}

// Posts, appends and deletes move the rows as the filter and the order now place the
// record, and the grid stays on the record it was on. `Set` writes a cell the way the
// grid's editor does (the record is posted at once); an insert gets its first value in
// the insert row.
class GridFollowTest : public GridToolsTest {
 protected:
  void Set(uint32_t recno, int column, const QString& text) {
    TTableModel& m = form_->Model();
    const int row = m.RowOfRecNo(recno);
    ASSERT_GE(row, 0) << recno;
    form_->Grid().setCurrentIndex(m.index(row, column));
    ASSERT_TRUE(m.setData(m.index(row, column), text));
  }
  void Append(int column, const QString& text) {
    TTableModel& m = form_->Model();
    form_->InsertRecord();
    ASSERT_EQ(m.EditRow(), m.rowCount() - 1);
    ASSERT_TRUE(m.setData(m.index(m.EditRow(), column), text));
    EXPECT_EQ(form_->DataSet().State(), TDataSetState::dsBrowse);
  }
  uint32_t CurrentRecord() { return form_->Model().RecNoOfRow(form_->Grid().currentIndex().row()); }
};

TEST_F(GridFollowTest, UnderAFilter) {
  TForm1& f = Open();
  f.DataSet().SetSetDeleted(true);  // record 5 carries the mark: hidden
  Filter("CITY='Paris*' or CITY='Berlin*'");
  ASSERT_EQ(Rows(), (std::vector<uint32_t>{1, 2, 3}));
  Set(2, 2, "Rome");  // leaves the filter
  EXPECT_EQ(Rows(), (std::vector<uint32_t>{1, 3}));
  Set(3, 2, "Paris");  // still passes: stays in place, current
  EXPECT_EQ(Rows(), (std::vector<uint32_t>{1, 3}));
  EXPECT_EQ(CurrentRecord(), 3u);
  Append(2, "Berlin");  // passes: joins in record order and stays current
  EXPECT_EQ(Rows(), (std::vector<uint32_t>{1, 3, 7}));
  EXPECT_EQ(CurrentRecord(), 7u);
  EXPECT_EQ(Cell(2, 2), "Berlin");
  Append(2, "Oslo");  // fails the filter: the insert row goes, nothing joins
  EXPECT_EQ(Rows(), (std::vector<uint32_t>{1, 3, 7}));
  EXPECT_EQ(f.Model().rowCount(), 3);
  EXPECT_EQ(f.DataSet().RecordCount(), 8);
  f.Grid().setCurrentIndex(f.Model().index(0, 0));
  f.ToggleDeleteCurrent();  // deleted records are hidden: record 1 goes
  EXPECT_EQ(Rows(), (std::vector<uint32_t>{3, 7}));
  EXPECT_EQ(Cell(0, 1), "fig");
}

TEST_F(GridFollowTest, UnderATitleSort) {
  TForm1& f = Open();
  Tools().Buttons().sort->setChecked(true);
  Tools().TitleClick(1);  // NAME, bytes: upper case first
  ASSERT_EQ(Rows(), (std::vector<uint32_t>{2, 6, 4, 5, 3, 1}));
  Set(1, 1, "avocado");  // "pear" moves up from the end
  EXPECT_EQ(Rows(), (std::vector<uint32_t>{2, 6, 1, 4, 5, 3}));
  EXPECT_EQ(CurrentRecord(), 1u);
  EXPECT_EQ(f.Model().headerData(2, Qt::Vertical).toULongLong(), 1u);  // numbered row
  Set(2, 1, "zebra");  // "Apple" moves down to the end
  EXPECT_EQ(Rows(), (std::vector<uint32_t>{6, 1, 4, 5, 3, 2}));
  EXPECT_EQ(CurrentRecord(), 2u);
  Append(1, "Banana");
  EXPECT_EQ(Rows(), (std::vector<uint32_t>{7, 6, 1, 4, 5, 3, 2}));
  EXPECT_EQ(CurrentRecord(), 7u);
  EXPECT_EQ(Cell(0, 1), "Banana");
  // Sorted and filtered: the filter decides which records show, the index where.
  Filter("CITY='Berlin*'");
  ASSERT_EQ(Rows(), (std::vector<uint32_t>{1, 3}));
  Append(2, "Berlin");  // an empty NAME sorts first
  EXPECT_EQ(Rows(), (std::vector<uint32_t>{8, 1, 3}));
  Set(8, 1, "cat");
  EXPECT_EQ(Rows(), (std::vector<uint32_t>{1, 8, 3}));
  Set(1, 2, "Rome");
  EXPECT_EQ(Rows(), (std::vector<uint32_t>{8, 3}));
  EXPECT_EQ(Tools().Header().Marker(1), TGridHeader::smUp);
}

// The find dialog open beside the grid takes a new interface language at once; the
// column it searches and the choices made stay.
TEST_F(GridToolsTest, AnOpenFindDialogFollowsTheLanguage) {
  TForm1& f = Open();
  f.Grid().setCurrentIndex(f.Model().index(0, 1));
  Tools().OpenFindDialog();
  TFindDialog& d = Tools().FindDialog();
  ASSERT_EQ(d.windowTitle(), "Find");
  d.MatchBox()->setCurrentIndex(2);
  f.ApplyLanguage(kLangRussian);
  EXPECT_EQ(d.windowTitle(), "Поиск");
  EXPECT_EQ(d.FindNextButton()->text(), "Найти далее");
  EXPECT_EQ(d.MatchBox()->currentText(), "С начала поля");
  EXPECT_EQ(d.FindIn()->itemText(0), "NAME");
  EXPECT_EQ(d.FindIn()->itemText(1), "Во всех колонках");
  EXPECT_EQ(d.DirectionButton(TFindRequest::fdUp)->text(), "Вверх");
  EXPECT_EQ(d.Request().column, 1);
  EXPECT_EQ(d.Request().match, TFindRequest::fmBeginning);
  d.close();
}

TEST_F(GridToolsTest, AUsersOwnIndexBesideTheTableIsNeverTouched) {
  TForm1& f = Open();
  const std::string mine = dir_ + "/t.ntx";
  { std::ofstream(mine) << "my own index"; }
  Tools().Buttons().sort->setChecked(true);
  Tools().TitleClick(1);
  const std::string made = Tools().SortIndex().FileName();
  EXPECT_EQ(made, dir_ + "/t~1.ntx");
  EXPECT_TRUE(fs::exists(made));
  // A new sort is built beside ours (kept until the new one is complete), then ours goes;
  // the user's file is never the one chosen.
  Tools().TitleClick(0);
  const std::string next = Tools().SortIndex().FileName();
  EXPECT_EQ(next, dir_ + "/t~2.ntx");
  EXPECT_FALSE(fs::exists(made));
  f.CloseCommand();
  EXPECT_FALSE(fs::exists(next));
  std::ifstream in(mine);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "my own index");
  // Without a file of the name, the sort index is T.ntx and goes with the table.
  fs::remove(mine);
  f.OpenTable(dir_ + "/t.dbf");
  Tools().Buttons().sort->setChecked(true);
  Tools().TitleClick(1);
  EXPECT_EQ(Tools().SortIndex().FileName(), mine);
  f.CloseCommand();
  EXPECT_FALSE(fs::exists(mine));
}

TEST_F(GridToolsTest, SortDialogAppliesAnExpressionOnceInTheHistory) {
  TForm1& f = Open();
  TFormSort& d = Tools().SortDialog();
  on_dialog_ = [&](QDialog&) {
    EXPECT_EQ(d.windowTitle(), "Sort");
    d.CbSort()->setCurrentText("STR(ID)+NAME");
    d.ApplyButton()->click();
  };
  // Alt and a press on the button: pressed down, then the dialog.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton,
                    Qt::LeftButton, Qt::AltModifier);
  QApplication::sendEvent(Tools().Buttons().sort, &press);
  EXPECT_TRUE(Tools().Buttons().sort->isChecked());
  // Keys compare as bytes: the NULL ID's blanks first, then "    2" ... "    9", "   -1".
  const std::vector<uint32_t> by_str_id{3, 2, 1, 6, 4, 5};
  EXPECT_EQ(Rows(), by_str_id);
  Tools().OpenSortDialog();
  EXPECT_EQ(d.CbSort()->count(), 1);
  // An empty expression closes the dialog and leaves the order alone.
  on_dialog_ = [&](QDialog&) {
    d.CbSort()->setCurrentText("");
    d.ApplyButton()->click();
  };
  Tools().OpenSortDialog();
  EXPECT_EQ(f.DataSet().Indexes.Count(), 1);
  EXPECT_EQ(Rows(), by_str_id);
  // An expression the engine cannot build is not reported.
  on_dialog_ = [&](QDialog&) {
    d.CbSort()->setCurrentText("NOSUCH+");
    d.ApplyButton()->click();
  };
  Tools().OpenSortDialog();
  EXPECT_TRUE(messages_.isEmpty());
  EXPECT_EQ(Rows().size(), kRows.size());
}

TEST_F(GridToolsTest, VisibleColumnsLastUntilTheTableCloses) {
  TForm1& f = Open();
  TFormColumns& d = Tools().ColumnsDialog();
  on_dialog_ = [&](QDialog&) {
    ASSERT_EQ(d.CheckListBox1()->count(), 3);
    EXPECT_EQ(d.CheckListBox1()->item(1)->text(), "NAME");
    d.CheckListBox1()->item(1)->setCheckState(Qt::Unchecked);
    d.ApplyButton()->click();
  };
  Tools().OpenColumnsDialog();
  EXPECT_TRUE(f.Grid().isColumnHidden(1));
  // A filter, a sort and an auto-fit keep the choice.
  Filter("ID>0");
  Tools().Buttons().sort->setChecked(true);
  Tools().TitleClick(0);
  Tools().AutoFitWidths();
  EXPECT_TRUE(f.Grid().isColumnHidden(1));
  EXPECT_FALSE(f.Grid().isColumnHidden(0));
  // The popup commands check and uncheck without applying.
  on_dialog_ = [&](QDialog&) {
    EXPECT_EQ(d.CheckListBox1()->item(1)->checkState(), Qt::Unchecked);
    d.CheckAll(false);
    EXPECT_EQ(d.Checks(), (std::vector<bool>{false, false, false}));
    d.CheckAll(true);
  };
  Tools().OpenColumnsDialog();
  EXPECT_TRUE(f.Grid().isColumnHidden(1));
  // A new table shows every column, and auto-fit then changes no visibility.
  f.CloseCommand();
  EXPECT_TRUE(d.Checks().empty());
  f.OpenTable(dir_ + "/t.dbf");
  EXPECT_FALSE(f.Grid().isColumnHidden(1));
  f.Grid().setColumnHidden(2, true);
  Tools().AutoFitWidths();
  EXPECT_TRUE(f.Grid().isColumnHidden(2));
  EXPECT_FALSE(f.Grid().isColumnHidden(1));
}

TEST_F(GridToolsTest, AutoFitCountsTextsNarrowerThan256PixelsOnly) {
  TDbfBuilder b(xBaseIII);
  b.Field("A", 'C', 60).Field("LONGTITLE", 'C', 3).Field("N", 'N', 6);
  b.Values({"short", "x", "1"});
  b.Values({std::string(60, 'W'), "y", "-12345"});  // far wider than 255 pixels
  b.Values({"a little longer", "z", "7"});
  b.WriteTo(dir_ + "/w.dbf");
  TNtxTable ds;
  ds.DBFFileName = dir_ + "/w.dbf";
  ds.Open();
  TTableModel model;
  model.SetDataSet(&ds);
  const QFontMetrics fm(QApplication::font());
  const std::vector<TFitTitle> titles = {{"A", false}, {"LONGTITLE", true}, {"N", false}};
  const std::vector<int> w = FitWidths(ds, model, fm, titles);
  ASSERT_EQ(w.size(), 3u);
  ASSERT_GE(fm.horizontalAdvance(QString(60, 'W')) + 4, 256);
  EXPECT_EQ(w[0], fm.horizontalAdvance("a little longer") + 4);
  // A marked title wins over its short texts: title + 20.
  EXPECT_EQ(w[1], fm.horizontalAdvance("LONGTITLE") + 20);
  EXPECT_EQ(w[2], std::max(fm.horizontalAdvance("N") + 4, fm.horizontalAdvance("-12345") + 4));
  EXPECT_EQ(ds.RecNo(), 1);  // the cursor stayed
}

TEST_F(GridToolsTest, CtrlZeroPostsNullAndGoToChecksTheRecordCount) {
  TForm1& f = Open();
  f.Grid().setCurrentIndex(f.Model().index(1, 0));
  Key(&f.Grid(), Qt::Key_0, Qt::ControlModifier);
  EXPECT_EQ(f.DataSet().State(), TDataSetState::dsBrowse);
  EXPECT_EQ(Cell(1, 0), TTableModel::kNullText);
  f.DataSet().SetRecNo(2);
  EXPECT_TRUE(f.DataSet().FieldByName("ID")->IsNull());

  f.show();
  Tools().ShowGoTo();
  QSpinBox& go = Tools().GoToField();
  EXPECT_TRUE(go.isVisible());
  EXPECT_EQ(go.value(), 2);
  go.setValue(7);  // above the record count: ignored, the field stays
  Key(&go, Qt::Key_Return);
  EXPECT_TRUE(go.isVisible());
  EXPECT_EQ(f.Model().RecNoOfRow(f.Grid().currentIndex().row()), 2u);
  go.setValue(6);
  Key(&go, Qt::Key_Return);
  EXPECT_FALSE(go.isVisible());
  EXPECT_EQ(f.Grid().currentIndex().row(), 5);
  EXPECT_EQ(f.DataSet().RecNo(), 6);
}

TEST_F(GridToolsTest, FindInOneOrAllColumnsBothWays) {
  TForm1& f = Open();
  f.Grid().setCurrentIndex(f.Model().index(0, 1));
  TFindRequest r;
  r.text = "APPLE";
  r.column = 1;
  ASSERT_TRUE(Tools().FindNext(r));  // partial, case ignored: "Apple" in row 1
  EXPECT_EQ(f.Grid().currentIndex(), f.Model().index(1, 1));
  ASSERT_TRUE(Tools().FindNext(r));  // then "apple pie"
  EXPECT_EQ(f.Grid().currentIndex().row(), 5);
  EXPECT_FALSE(Tools().FindNext(r));  // nothing further down
  EXPECT_EQ(messages_.size(), 1);
  r.direction = TFindRequest::fdAll;  // wraps round
  ASSERT_TRUE(Tools().FindNext(r));
  EXPECT_EQ(f.Grid().currentIndex().row(), 1);
  r.match = TFindRequest::fmWhole;
  r.match_case = true;
  r.text = "apple";
  EXPECT_FALSE(Tools().FindNext(r));
  r.text = "Apple";  // the cell's trailing blanks do not count
  ASSERT_TRUE(Tools().FindNext(r));
  // All columns, upwards, numbers as shown.
  f.Grid().setCurrentIndex(f.Model().index(5, 0));
  r = TFindRequest();
  r.text = "-1";
  r.direction = TFindRequest::fdUp;
  ASSERT_TRUE(Tools().FindNext(r));
  EXPECT_EQ(f.Grid().currentIndex(), f.Model().index(4, 0));
  r.text = "par";
  r.match = TFindRequest::fmBeginning;
  ASSERT_TRUE(Tools().FindNext(r));
  EXPECT_EQ(f.Grid().currentIndex(), f.Model().index(1, 2));
  // The dialog makes the same request and speaks the grid's language.
  f.ApplyLanguage(kLangUkrainian);
  f.Grid().setFocus();
  Tools().OpenFindDialog();
  TFindDialog& d = Tools().FindDialog();
  EXPECT_EQ(d.windowTitle(), "Пошук");
  d.TextBox()->setCurrentText("oslo");
  d.FindIn()->setCurrentIndex(1);
  d.DirectionButton(TFindRequest::fdAll)->setChecked(true);
  d.FindNextButton()->click();
  EXPECT_EQ(f.Grid().currentIndex(), f.Model().index(5, 2));
  d.close();
}

// A Shift-JIS table: the grid shows its characters, and a search never starts a match at,
// nor changes the case of, the second byte of a character (ヂ ends in 'a', ア in 'A').
TEST_F(GridToolsTest, FindInADoubleByteTableMatchesWholeCharacters) {
  TDbfBuilder b(xBaseIII);
  b.CodePage(0x7B).Field("NAME", 'C', 8);
  for (const char* name : {"\x83\x61", "\x83\x41",
                           "x\x83\x61"
                           "A",
                           "\x93\xFA\x96\x7B"}) {
    b.Values({name});
  }
  form_ = std::make_unique<TForm1>(kLangEnglish);
  form_->Tools().ShowMessage = [this](QMessageBox::Icon, const QString& c, const QString& t) {
    messages_ << c + "|" + t;
  };
  form_->OpenTable(b.WriteTo(dir_ + "/sjis.dbf"));
  ASSERT_TRUE(form_->DataSet().Active());
  EXPECT_EQ(Cell(0, 0), QString::fromUtf8("ヂ"));
  EXPECT_EQ(Cell(3, 0), QString::fromUtf8("日本"));
  form_->Grid().setCurrentIndex(form_->Model().index(0, 0));
  TFindRequest r;
  r.column = 0;
  r.direction = TFindRequest::fdAll;
  r.text = "a";  // case ignored: only the A of row 2
  ASSERT_TRUE(Tools().FindNext(r));
  EXPECT_EQ(form_->Grid().currentIndex().row(), 2);
  r.text = QString::fromUtf8("ア");
  ASSERT_TRUE(Tools().FindNext(r));
  EXPECT_EQ(form_->Grid().currentIndex().row(), 1);
  r.match_case = true;
  r.text = QString::fromUtf8("ヂ");
  ASSERT_TRUE(Tools().FindNext(r));
  EXPECT_EQ(form_->Grid().currentIndex().row(), 2);
  r.text = QString::fromUtf8("本");
  ASSERT_TRUE(Tools().FindNext(r));
  EXPECT_EQ(form_->Grid().currentIndex().row(), 3);
  // 日本 is 93 FA 96 7B: the character FA 96 lies across the two and is not there.
  r.text = QString::fromStdString(ToUtf8("\xFA\x96", 932));
  EXPECT_FALSE(Tools().FindNext(r));
}

}  // namespace

// Every example of the filter help (interface text 67) works in every language, on a table
// with the fields the examples name; dates are written the way the help writes them.
TEST_F(GridToolsTest, EveryFilterHelpExampleWorks) {
  // ID and KOD N(5), NAME C(12) in Windows-1251, DATA D; record 4 has no date.
  TDbfBuilder b(xBaseIII);
  b.CodePage(0xC9).Field("ID", 'N', 5).Field("KOD", 'N', 5).Field("NAME", 'C', 12);
  b.Field("DATA", 'D', 8);
  b.Values({"1", "1", "\xD1\xEE\xE2\xE0", "20050301"});  // Сова
  b.Values({"2", "2", "\xD1\xEE\xEA", "20120101"});      // Сок
  b.Values({"4", "4", "tacos", "20150101"});
  b.Values({"7", "7", "\xF1\xEA\xEE\xF0\xEE", ""});          // скоро
  b.Values({"9", "9", "\xEC\xE0\xEA\xEE\xED", "20091231"});  // макон
  const std::string path = b.WriteTo(dir_ + "/help.dbf");
  for (int lang : {kLangEnglish, kLangRussian, kLangUkrainian}) {
    form_ = std::make_unique<TForm1>(lang);
    form_->Tools().ShowMessage = [this](QMessageBox::Icon, const QString& c, const QString& t) {
      messages_ << c + "|" + t;
    };
    form_->OpenTable(path);
    ASSERT_TRUE(form_->DataSet().Active());
    QStringList examples;
    for (const QString& line : QString::fromStdString(LangText(67, lang)).split('\n'))
      if (line.startsWith("  ")) examples << line.trimmed();
    ASSERT_EQ(examples.size(), 3) << lang;
    const bool english = lang == kLangEnglish;
    // NAME='Со*' takes 1 and 2; LIKE '%co%' takes 3 ('tacos'), '%ко%' takes 4 and 5.
    const std::vector<std::vector<uint32_t>> expected = {
        english ? std::vector<uint32_t>{2, 3} : std::vector<uint32_t>{2, 4, 5},
        {1, 4, 5},
        {1, 3, 4},
    };
    for (int i = 0; i < 3; ++i) {
      messages_.clear();
      Filter(examples[i]);
      EXPECT_TRUE(messages_.isEmpty()) << examples[i].toStdString();
      EXPECT_EQ(Rows(), expected[static_cast<size_t>(i)]) << examples[i].toStdString();
    }
  }
}

// Cancel in a progress window stops the work and leaves the previous filter and sort in
// force; the window is captioned as the program.
TEST_F(GridToolsTest, CancelLeavesThePreviousFilterAndSortInForce) {
  TForm1& f = Open();
  QString caption;
  const auto cancel_next_work = [&] {
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible()) {
          caption = d->windowTitle();
          d->cancel();
        }
    });
  };
  Filter("CITY='Berlin*'");
  Tools().Buttons().sort->setChecked(true);
  Tools().TitleClick(1);  // NAME ascending
  const std::vector<uint32_t> before = Rows();
  ASSERT_EQ(before, (std::vector<uint32_t>{3, 1}));  // fig, pear
  const std::string index = Tools().SortIndex().FileName();

  cancel_next_work();
  Tools().TitleClick(1);  // NAME descending, cancelled
  EXPECT_EQ(caption, "Orvel");
  EXPECT_EQ(Rows(), before);
  EXPECT_EQ(Tools().Header().Marker(1), TGridHeader::smUp);
  EXPECT_EQ(Tools().SortIndex().FileName(), index);
  EXPECT_TRUE(fs::exists(index));

  cancel_next_work();
  Filter("CITY='Paris*'");
  EXPECT_EQ(Rows(), before);
  EXPECT_EQ(f.DataSet().Filter, "CITY='Berlin*'");
  EXPECT_TRUE(f.DataSet().Filtered());
  EXPECT_TRUE(Tools().Buttons().filter->isChecked());
  EXPECT_EQ(f.PanelText(2), "Filtered: 2");

  cancel_next_work();
  Tools().Buttons().filter->setChecked(false);  // switching it off, cancelled
  Tools().ApplyFilter();
  EXPECT_EQ(Rows(), before);
  EXPECT_TRUE(f.DataSet().Filtered());
  EXPECT_TRUE(Tools().Buttons().filter->isChecked());
  EXPECT_TRUE(messages_.isEmpty());

  Tools().TitleClick(1);  // not cancelled: descending now
  EXPECT_EQ(Rows(), (std::vector<uint32_t>{1, 3}));
}
