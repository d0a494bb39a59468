// The second program's command layer on the 1,000,000-record bench table: the permanent
// sort (SELECT ... INTO TABLE ... ORDER BY), the find query, PACK with 10% deleted, ALTER
// TABLE adding a field and retyping one (N to C, every value converted), opening
// the table cursor and reading its first 50 records, and the in-memory sort of a title
// click. The tables are copies in a folder of their own, made outside the timed part.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_table.h"
#include "provider/fox_executor.h"
#include "provider/fox_table.h"

namespace {

namespace fs = std::filesystem;

std::string Folder() {
  const fs::path dir = fs::path(BenchTablePath()).parent_path() / "provider";
  fs::create_directories(dir);
  return dir;
}

// A fresh copy of the bench table as big.dbf, every tenth record deleted when asked.
std::string FreshBig(bool tenth_deleted) {
  const std::string path = Folder() + "/big.dbf";
  fs::copy_file(BenchTablePath(), path, fs::copy_options::overwrite_existing);
  if (tenth_deleted) {
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    unsigned char head[12];
    if (std::fread(head, 1, sizeof head, f) != sizeof head) std::abort();
    const uint32_t n =
        head[4] | head[5] << 8 | head[6] << 16 | static_cast<uint32_t>(head[7]) << 24;
    const long hl = head[8] | head[9] << 8, rl = head[10] | head[11] << 8;
    for (uint32_t r = 1; r <= n; ++r) {
      std::fseek(f, hl + static_cast<long>(r - 1) * rl, SEEK_SET);
      std::fputc(r % 10 == 0 ? '*' : ' ', f);
    }
    std::fclose(f);
  }
  return path;
}

void BM_SortIntoTable(benchmark::State& state) {
  FreshBig(false);
  int rows = 0;
  for (auto _ : state)
    rows =
        RunFoxCommand("SELECT * FROM big INTO TABLE sorted ORDER BY NAME", Folder()).RowsAffected;
  state.counters["rows"] = rows;
}
BENCHMARK(BM_SortIntoTable)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FindQuery(benchmark::State& state) {
  FreshBig(false);
  int rows = 0;
  for (auto _ : state)
    rows =
        RunFoxCommand("SELECT RECNO() AS rn FROM big WHERE LIKE('*SMITH*', UPPER(NAME))", Folder())
            .RowsAffected;
  state.counters["rows"] = rows;
}
BENCHMARK(BM_FindQuery)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PackTenPercent(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    FreshBig(true);
    state.ResumeTiming();
    RunFoxCommand("PACK big", Folder());
  }
}
BENCHMARK(BM_PackTenPercent)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Alter(benchmark::State& state) {
  const char* command = state.range(0) ? "ALTER TABLE big ALTER AMOUNT C(14)"
                                       : "ALTER TABLE big ADD COLUMN EXTRA N(5,0)";
  for (auto _ : state) {
    state.PauseTiming();
    FreshBig(false);
    state.ResumeTiming();
    RunFoxCommand(command, Folder());
  }
}
BENCHMARK(BM_Alter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenAndRead50(benchmark::State& state) {
  const std::string path = FreshBig(false);
  for (auto _ : state) {
    TFoxTable t;
    t.DBFFileName = path;
    t.Open();
    int n = 0;
    for (t.First(); !t.Eof() && n < 50; t.Next(), ++n)
      benchmark::DoNotOptimize(t.Fields(1)->AsString());
    t.Close();
  }
}
BENCHMARK(BM_OpenAndRead50)->Unit(benchmark::kMicrosecond);

void BM_InMemorySort(benchmark::State& state) {
  const std::string path = FreshBig(false);
  TFoxTable t;
  t.DBFFileName = path;
  t.Open();
  for (auto _ : state) {
    t.SetSort(state.range(0) ? "CITY DESC, AMOUNT" : "NAME");
  }
  t.Close();
}
BENCHMARK(BM_InMemorySort)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
