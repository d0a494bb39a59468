// SQL query benchmarks on the 1,000,000-record bench table (registered as "big") and the
// 100,000-record table of the same structure ("small"): grouping, a filtered sort and an
// equi-join, each opening a TSqlQuery over the DBF tables.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/bench_table.h"
#include "engine/ntx_table.h"
#include "sql/query.h"

namespace {

std::unique_ptr<TNtxTable> OpenBench(const std::string& path) {
  auto t = std::make_unique<TNtxTable>();
  t->DBFFileName = path;
  t->AccessMode.SetAccessModeValue(TAccessMode::OpenRead | TAccessMode::ShareDenyNone);
  t->SetSetDeleted(true);  // registered as the SQL window does
  t->TrimCType = true;
  t->Open();
  return t;
}

void RunQuery(benchmark::State& state, const std::string& sql) {
  auto big = OpenBench(BenchTablePath());
  auto small = OpenBench(BenchTablePath(100'000));
  TSqlQuery q;
  q.AddDataSet(big.get(), "big");
  q.AddDataSet(small.get(), "small");
  q.SetSQL(sql);
  int rows = 0;
  for (auto _ : state) {
    q.Close();
    q.Open();
    rows = q.RecordCount();
  }
  state.counters["rows"] = rows;
}

void BM_GroupByCity(benchmark::State& state) {
  RunQuery(state, "SELECT CITY, COUNT(*), SUM(AMOUNT) FROM big GROUP BY CITY");
}
BENCHMARK(BM_GroupByCity)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WhereOrderByName(benchmark::State& state) {
  RunQuery(state, "SELECT * FROM big WHERE AMOUNT > 9000 ORDER BY NAME");
}
BENCHMARK(BM_WhereOrderByName)->Unit(benchmark::kMillisecond)->Iterations(3);

// AMOUNT stays below 5000 in the bench table: this one keeps about a tenth of the rows.
void BM_WhereOrderByNameTenth(benchmark::State& state) {
  RunQuery(state, "SELECT * FROM big WHERE AMOUNT > 4500 ORDER BY NAME");
}
BENCHMARK(BM_WhereOrderByNameTenth)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EquiJoin100k(benchmark::State& state) {
  RunQuery(state,
           "SELECT big.ID, big.NAME, small.CITY, small.AMOUNT FROM big JOIN small "
           "ON big.ID = small.ID");
}
BENCHMARK(BM_EquiJoin100k)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
