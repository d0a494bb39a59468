// Varnel's grid tools on the 1,000,000-record bench table, through the main window
// offscreen: a filter applied and counted (also with LIKE), width auto-fit, a title sort (index
// built and the first rows shown in order), a post that moves a row in that order, a find over all
// columns from the first to the last record, and going to record 999,999.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QTableView>
#include <QToolButton>
#include <filesystem>
#include <memory>

#include "bench/bench_table.h"
#include "engine/ntx_table.h"
#include "gui/table_model.h"
#include "varnel/grid_tools.h"
#include "varnel/lang_text.h"
#include "varnel/main_window.h"

namespace {

// One window on a copy of the bench table for all benchmarks (the window writes its
// snapshot and sort index beside the table it opens).
std::unique_ptr<TForm1> form;

TForm1& Window() {
  if (!form) {
    const std::filesystem::path source(BenchTablePath());
    const std::filesystem::path copy = source.parent_path() / "varnel_tools.dbf";
    // A fresh copy each run: the bulk changes below change it.
    std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing);
    form = std::make_unique<TForm1>(kLangEnglish);
    form->Tools().ShowMessage = [](QMessageBox::Icon, const QString&, const QString&) {};
    form->OpenTable(copy.string());
    form->resize(900, 600);
    form->show();
  }
  return *form;
}

// Reads the cells of the first rows as the grid's first screen does.
void ShowFirstRows(TForm1& f) {
  for (int r = 0; r < 30 && r < f.Model().rowCount(); ++r)
    for (int c = 0; c < f.Model().columnCount(); ++c)
      benchmark::DoNotOptimize(f.Model().data(f.Model().index(r, c)));
}

void BM_FilterApplyAndCount(benchmark::State& state, const char* filter) {
  TForm1& f = Window();
  TGridTools& t = f.Tools();
  for (auto _ : state) {
    t.Buttons().filter_box->setCurrentText(filter);
    t.Buttons().filter->setChecked(true);
    t.ApplyFilter();
    ShowFirstRows(f);
    state.PauseTiming();
    state.counters["shown"] = f.FilteredCount();
    t.Buttons().filter->setChecked(false);
    t.ApplyFilter();
    state.ResumeTiming();
  }
}
BENCHMARK_CAPTURE(BM_FilterApplyAndCount, whole, "CITY = 'Berlin' .AND. AMOUNT > 1000")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_FilterApplyAndCount, prefix, "CITY = 'Berlin*' .AND. AMOUNT > 1000")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_FilterApplyAndCount, like, "NAME LIKE '%ova%'")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_FilterApplyAndCount, like_nothing, "NAME LIKE '%zzz%'")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Width auto-fit (Alt+Right) over every record and column.
void BM_AutoFitWidths(benchmark::State& state) {
  TForm1& f = Window();
  for (auto _ : state) f.Tools().AutoFitWidths();
  for (int c = 0; c < f.Model().columnCount(); ++c)
    state.counters[f.Model().headerData(c, Qt::Horizontal).toString().toStdString()] =
        f.Grid().columnWidth(c);
}
BENCHMARK(BM_AutoFitWidths)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TitleSortName(benchmark::State& state) {
  TForm1& f = Window();
  TGridTools& t = f.Tools();
  t.Buttons().sort->setChecked(true);
  for (auto _ : state) {
    t.TitleClick(1);  // NAME: ascending, descending, ascending
    ShowFirstRows(f);
  }
  state.counters["rows"] = f.Model().rowCount();
  t.Buttons().sort->setChecked(false);
}
BENCHMARK(BM_TitleSortName)->Unit(benchmark::kMillisecond)->Iterations(3);

// While sorted by NAME, a NAME edited and posted through the grid: the row moves to the
// record's new place (the index pages are read again, the table is not).
void BM_PostUnderTitleSort(benchmark::State& state) {
  TForm1& f = Window();
  TGridTools& t = f.Tools();
  t.Buttons().sort->setChecked(true);
  t.TitleClick(1);
  TTableModel& m = f.Model();
  const uint32_t recno = m.RecNoOfRow(m.rowCount() / 2);
  bool low = true;
  for (auto _ : state) {
    const QModelIndex at = m.index(m.RowOfRecNo(recno), 1);
    f.Grid().setCurrentIndex(at);
    m.setData(at, low ? "AAAA" : "zzzz");  // to the first row, then to the last
    low = !low;
  }
  state.counters["row"] = m.RowOfRecNo(recno);
  t.Buttons().sort->setChecked(false);
}
BENCHMARK(BM_PostUnderTitleSort)->Unit(benchmark::kMillisecond)->Iterations(4);

void FindFirstToLast(benchmark::State& state, const char* text) {
  TForm1& f = Window();
  TGridTools& t = f.Tools();
  TFindRequest r;
  r.text = text;  // not there: every cell of every record is compared
  r.direction = TFindRequest::fdDown;
  for (auto _ : state) {
    state.PauseTiming();
    f.Grid().setCurrentIndex(f.Model().index(0, 0));
    state.ResumeTiming();
    benchmark::DoNotOptimize(t.FindNext(r));
  }
}
void BM_FindAllColumnsFirstToLast(benchmark::State& state) {
  FindFirstToLast(state, "no such text");
}
BENCHMARK(BM_FindAllColumnsFirstToLast)->Unit(benchmark::kMillisecond)->Iterations(3);

// A text that could be part of a number: the numeric columns are compared as shown too.
void BM_FindNumberAllColumnsFirstToLast(benchmark::State& state) {
  FindFirstToLast(state, "-0.001");
}
BENCHMARK(BM_FindNumberAllColumnsFirstToLast)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GoToRecord999999(benchmark::State& state) {
  TForm1& f = Window();
  TGridTools& t = f.Tools();
  for (auto _ : state) {
    t.GoTo(999'999);
    ShowFirstRows(f);
    state.PauseTiming();
    t.GoTo(1);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GoToRecord999999)->Unit(benchmark::kMicrosecond)->Iterations(20);

// The "Column" menu's aggregates over AMOUNT (every record presented).
void BM_ColumnAggregate(benchmark::State& state, TForm1::TColumnAggregate kind) {
  TForm1& f = Window();
  f.Grid().setCurrentIndex(f.Model().index(0, 3));
  QString shown;
  for (auto _ : state) shown = f.ColumnAggregate(kind);
  state.SetLabel(shown.toStdString());
}
BENCHMARK_CAPTURE(BM_ColumnAggregate, sum, TForm1::caSum)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_ColumnAggregate, average, TForm1::caAverage)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_ColumnAggregate, maximum, TForm1::caMaximum)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Replace values [AMOUNT]*1.1 over every record (the copy's amounts change; it runs last).
void BM_ReplaceValuesAmount(benchmark::State& state) {
  TForm1& f = Window();
  TField& amount = *f.DataSet().FieldByName("AMOUNT");
  for (auto _ : state) state.counters["changed"] = f.ReplaceValues(amount, "[AMOUNT]*1.1", true);
}
BENCHMARK(BM_ReplaceValuesAmount)->Unit(benchmark::kMillisecond)->Iterations(1);

// Delete duplicates over NAME and CITY (the other columns hidden): about 2,000 keys stay.
void BM_MarkDuplicatesNameCity(benchmark::State& state) {
  TForm1& f = Window();
  for (int c = 0; c < f.Model().columnCount(); ++c) f.Grid().setColumnHidden(c, c != 1 && c != 2);
  for (auto _ : state) state.counters["marked"] = f.MarkRecords(TForm1::maMarkDuplicates);
  for (int c = 0; c < f.Model().columnCount(); ++c) f.Grid().setColumnHidden(c, false);
}
BENCHMARK(BM_MarkDuplicatesNameCity)->Unit(benchmark::kMillisecond)->Iterations(1);

// Windows to DOS text of every C field, every record.
void BM_TranslateWinToDos(benchmark::State& state) {
  TForm1& f = Window();
  for (auto _ : state) state.counters["changed"] = f.TranslateText(true);
}
BENCHMARK(BM_TranslateWinToDos)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (form) form->close();  // the table closes: its snapshot and sort index go
  form.reset();
  return 0;
}
