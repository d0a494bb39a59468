// Table engine benchmarks on the 1,000,000-record bench table: opening and reading the first
// records, and a full DBEval scan.
#include <benchmark/benchmark.h>

#include "bench/bench_table.h"
#include "engine/dbf_table.h"

namespace {

// Times two uses of the cached table: a fresh open with the first 50 records read field by field,
// and repeated scans of one table that stays open. The path is fetched before each timing loop, so
// generating the file is not measured.
void BM_OpenAndReadFirst50(benchmark::State& state) {
  const std::string path = BenchTablePath();
  for (auto _ : state) {
    TNtxTable t;
    t.DBFFileName = path;
    t.AccessMode.SetAccessModeValue(18);
    t.Open();
    int64_t sum = 0;
    for (int i = 0; i < 50 && !t.Eof(); ++i, t.Next())
      for (int f = 0; f < t.FieldCount(); ++f)
        sum += static_cast<int64_t>(t.Fields(f)->AsString().size());
    benchmark::DoNotOptimize(sum);
    t.Close();
  }
}
BENCHMARK(BM_OpenAndReadFirst50)->Unit(benchmark::kMillisecond);

void BM_DBEvalCountDeleted(benchmark::State& state) {
  const std::string path = BenchTablePath();
  TNtxTable t;
  t.DBFFileName = path;
  t.AccessMode.SetAccessModeValue(18);
  t.Open();
  int64_t deleted = 0;
  t.OnDBEval = [&deleted](TDbfTable& ds, uint32_t, int&) { deleted += ds.GetDeleted(); };
  for (auto _ : state) {
    // Reset for each scan, so the counter reports one pass and not the sum of all iterations.
    deleted = 0;
    t.DBEval();
    benchmark::DoNotOptimize(deleted);
  }
  // Record bytes only, without the header: 1,000,000 records of 82 bytes give 82,000,000 per
  // iteration.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(t.RecordCount()) *
                          t.RecordLength());
  state.counters["deleted"] = static_cast<double>(deleted);
}
BENCHMARK(BM_DBEvalCountDeleted)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
