// ExecSQL benchmarks: UPDATE over a copy of the 1,000,000-record bench table (the copy is
// made outside the timed part, the run includes opening the statement's table).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/bench_table.h"
#include "engine/ntx_table.h"
#include "sql/query.h"

namespace {

namespace fs = std::filesystem;

// 0: CITY = 'Berlin' (C values are read without trailing blanks, as in the SQL window);
// 1: CITY LIKE 'Berlin%'.
const char* const kStatements[] = {
    "UPDATE big SET AMOUNT = AMOUNT * 1.01 WHERE CITY = 'Berlin'",
    "UPDATE big SET AMOUNT = AMOUNT * 1.01 WHERE CITY LIKE 'Berlin%'",
};

void BM_UpdateBig(benchmark::State& state) {
  const std::string source = BenchTablePath();
  const std::string path = (fs::path(source).parent_path() / "update_copy.dbf").string();
  int affected = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(source, path, fs::copy_options::overwrite_existing);
    TNtxTable t;
    t.DBFFileName = path;
    t.AccessMode.SetAccessModeValue(TAccessMode::OpenReadWrite | TAccessMode::ShareExclusive);
    t.SetSetDeleted(true);  // registered as the SQL window does
    t.TrimCType = true;
    TSqlQuery q;
    q.AddDataSet(&t, "big");
    q.SetSQL(kStatements[state.range(0)]);
    state.ResumeTiming();
    q.ExecSQL();
    t.Close();
    state.PauseTiming();
    affected = q.RowsAffected();
    state.ResumeTiming();
  }
  state.counters["rows_affected"] = affected;
  fs::remove(path);
}
BENCHMARK(BM_UpdateBig)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
