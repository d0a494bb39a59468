// NTX index benchmarks on the 1,000,000-record bench table: building indexes, appends to
// a table with two open indexes, seeks on a unique key, and a filter scan for comparison.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "bench/bench_table.h"
#include "engine/ntx_table.h"
#include "platform/files.h"

namespace {

std::string WorkFile(const std::string& name) {
  return (std::filesystem::path(BenchTablePath()).parent_path() / name).string();
}

std::unique_ptr<TNtxTable> OpenBench(const std::string& path, uint32_t access) {
  auto t = std::make_unique<TNtxTable>();
  t->DBFFileName = path;
  t->AccessMode.SetAccessModeValue(access);
  t->Open();
  return t;
}

void BuildIndex(benchmark::State& state, const std::string& key) {
  auto t = OpenBench(BenchTablePath(), 0x10);
  const std::string ntx = WorkFile("bench_build.ntx");
  for (auto _ : state) {
    TNTXIndex& ix = t->Indexes.Add();
    ix.SetNTXFileName(ntx);
    ix.SetKeyExpresion(key);
    ix.CreateIndex(false);
    t->Indexes.Clear();
  }
  state.counters["records"] = t->RecordCount();
  DeleteFileIfExists(ntx);
}

void BM_CreateIndexName(benchmark::State& state) {
  BuildIndex(state, "NAME");
}
BENCHMARK(BM_CreateIndexName)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CreateIndexStrIdName(benchmark::State& state) {
  BuildIndex(state, "STR(ID)+NAME");
}
BENCHMARK(BM_CreateIndexStrIdName)->Unit(benchmark::kMillisecond)->Iterations(3);

// 100,000 appends with the NAME and STR(ID)+NAME indexes open, closing included; the page
// cache as the indexes set it up (lbtAuto: a few buffers), or unlimited (argument 1).
void BM_Append100kTwoIndexes(benchmark::State& state) {
  const std::string table = WorkFile("bench_append.dbf");
  std::mt19937 rng(1);
  for (auto _ : state) {
    state.PauseTiming();
    WriteBenchTable(table, 0);
    auto t = OpenBench(table, 0x12);
    for (const char* key : {"NAME", "STR(ID)+NAME"}) {
      TNTXIndex& ix = t->Indexes.Add();
      ix.SetNTXFileName(
          WorkFile(std::string("bench_append_") + (key[0] == 'N' ? "n" : "i") + ".ntx"));
      ix.SetKeyExpresion(key);
      if (state.range(0) == 1) ix.LimitPages.LimitPagesType = lbtUnlimited;
      ix.CreateIndex(false);
    }
    TField* id = t->FieldByName("ID");
    TField* name = t->FieldByName("NAME");
    state.ResumeTiming();
    for (int i = 0; i < 100000; ++i) {
      t->Append();
      id->SetAsInteger(i);
      std::string text = std::to_string(rng() % 1000000);
      text.insert(text.begin(), 'N');
      name->SetAsString(text);
      t->Post();
    }
    t->Close();
  }
  DeleteFileIfExists(table);
  DeleteFileIfExists(WorkFile("bench_append_n.ntx"));
  DeleteFileIfExists(WorkFile("bench_append_i.ntx"));
}
BENCHMARK(BM_Append100kTwoIndexes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// A Seek on a unique index over STR(ID) of the 1M table; the dataset moves to the record.
void BM_SeekUniqueKey(benchmark::State& state) {
  auto t = OpenBench(BenchTablePath(), 0x10);
  const std::string ntx = WorkFile("bench_seek.ntx");
  TNTXIndex& ix = t->Indexes.Add();
  ix.SetNTXFileName(ntx);
  ix.SetKeyExpresion("STR(ID)");
  ix.SetUnique(true);
  ix.CreateIndex(true);
  std::mt19937 rng(2);
  const int count = t->RecordCount();
  int64_t found = 0;
  for (auto _ : state) {
    std::string key = std::to_string(1 + rng() % static_cast<unsigned>(count));
    key.insert(0, 10 - key.size(), ' ');
    found += ix.Seek(key);
  }
  state.counters["found"] = static_cast<double>(found);
  t->Indexes.Clear();
  DeleteFileIfExists(ntx);
}
BENCHMARK(BM_SeekUniqueKey)->Unit(benchmark::kMicrosecond);

// The filter scan: records passing the filter, First to Eof. The C(20) field keeps its
// blanks, so CITY = 'Berlin' matches no record; 'Berlin*' is the prefix form that does.
void FilterScan(benchmark::State& state, const std::string& filter) {
  auto t = OpenBench(BenchTablePath(), 0x10);
  t->SetFilterText(filter);
  t->SetFiltered(true);
  int64_t n = 0;
  for (auto _ : state) {
    n = 0;
    for (t->First(); !t->Eof(); t->Next()) ++n;
  }
  state.counters["records"] = static_cast<double>(n);
}

void BM_FilterScan(benchmark::State& state) {
  FilterScan(state, "CITY = 'Berlin' .AND. AMOUNT > 1000");
}
BENCHMARK(BM_FilterScan)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FilterScanPrefix(benchmark::State& state) {
  FilterScan(state, "CITY = 'Berlin*' .AND. AMOUNT > 1000");
}
BENCHMARK(BM_FilterScanPrefix)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
