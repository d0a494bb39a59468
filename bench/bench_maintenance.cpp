// Maintenance and memo benchmarks: packing the 1,000,000-record bench table with 10% of its
// records deleted, and writing and reading 100,000 memo values of 1 KB.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_table.h"
#include "engine/dbf_table.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMemoRecords = 100'000;
constexpr size_t kMemoSize = 1024;

// The bench table with every tenth record deleted and the others live (made once).
std::string PackTemplate() {
  const fs::path tmpl = fs::path(BenchTablePath()).parent_path() / "pack_template.dbf";
  // A template left by an earlier run is returned as it stands, so a change to the marking below
  // takes effect once that file is deleted.
  if (fs::exists(tmpl)) return tmpl;
  fs::copy_file(BenchTablePath(), tmpl, fs::copy_options::overwrite_existing);
  TNtxTable t;
  t.DBFFileName = tmpl;
  t.AccessMode.SetAccessModeValue(18);
  t.Open();
  // The lengths and the count come from the open table, which is closed before the raw writes
  // below go to the same file.
  const uint64_t hl = static_cast<uint64_t>(t.HeaderLength());
  const uint64_t rl = static_cast<uint64_t>(t.RecordLength());
  const uint32_t n = static_cast<uint32_t>(t.RecordCount());
  t.Close();
  std::FILE* f = std::fopen(tmpl.c_str(), "r+b");
  for (uint32_t r = 1; r <= n; ++r) {
    // A record's first byte is its deletion flag: '*' for deleted, blank for live. Record 1 starts
    // right after the header, at hl, and record 10, the first one marked, at hl + 9 * rl.
    std::fseek(f, static_cast<long>(hl + (r - 1) * rl), SEEK_SET);
    std::fputc(r % 10 == 0 ? '*' : ' ', f);
  }
  std::fclose(f);
  return tmpl;
}

void BM_Pack1MTenPercentDeleted(benchmark::State& state) {
  const std::string tmpl = PackTemplate();
  const std::string path = fs::path(tmpl).parent_path() / "pack_copy.dbf";
  int64_t survivors = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Pack drops the deleted records for good, so each iteration needs a new copy; copying,
    // opening, counting and closing run with the clock stopped.
    fs::copy_file(tmpl, path, fs::copy_options::overwrite_existing);
    TNtxTable t;
    t.DBFFileName = path;
    t.AccessMode.SetAccessModeValue(18);
    t.Open();
    state.ResumeTiming();
    t.Pack(true);
    state.PauseTiming();
    survivors = t.RecordCount();
    t.Close();
    state.ResumeTiming();
  }
  state.counters["records_after"] = static_cast<double>(survivors);
  fs::remove(path);
}
BENCHMARK(BM_Pack1MTenPercentDeleted)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The dialect is part of the name, so the write benchmark leaves a file that the read benchmark
// can pick up for the same dialect.
std::string MemoTablePath(xBaseVersion v) {
  return (fs::path(BenchTablePath()).parent_path() /
          ("memo_" + std::string(DialectName(v)) + ".dbf"))
      .string();
}

std::string MemoValue(int i) {
  std::string s(kMemoSize, ' ');
  // Lower-case letters in steps of 7, shifted by the record number: record 1 begins "bip" (1, 8,
  // 15), record 2 "cjq". The text repeats after 26 records.
  for (size_t k = 0; k < kMemoSize; ++k) s[k] = static_cast<char>('a' + (i + k * 7) % 26);
  return s;
}

void WriteMemoTable(xBaseVersion v) {
  TNtxTable t;
  t.DBFFileName = MemoTablePath(v);
  t.SetDbfVersion(v);
  TDBFFieldDef& id = t.DBFFieldDefs.Add();
  id.Name = "ID";
  id.field_type = 'N';
  id.len = 8;
  TDBFFieldDef& notes = t.DBFFieldDefs.Add();
  notes.Name = "NOTES";
  notes.field_type = 'M';
  t.CreateTable();
  t.AccessMode.SetAccessModeValue(18);
  t.Open();
  TField* fid = t.FieldByName("ID");
  TField* fnotes = t.FieldByName("NOTES");
  for (int i = 1; i <= kMemoRecords; ++i) {
    t.Append();
    fid->SetAsInteger(i);
    fnotes->SetValue(TValue::FromString(MemoValue(i)));
    t.Post();
  }
  t.Close();
}

void BM_WriteMemo100k(benchmark::State& state) {
  const auto v = static_cast<xBaseVersion>(state.range(0));
  // The time includes creating the table, making the values and closing; one iteration counts as
  // 102,400,000 memo bytes.
  for (auto _ : state) WriteMemoTable(v);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kMemoRecords * kMemoSize));
  state.SetLabel(DialectName(v));
}
BENCHMARK(BM_WriteMemo100k)
    ->Arg(xBaseIII)
    ->Arg(xBaseIV)
    ->Arg(xFoxPro)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_ReadMemo100k(benchmark::State& state) {
  const auto v = static_cast<xBaseVersion>(state.range(0));
  if (!fs::exists(MemoTablePath(v))) WriteMemoTable(v);
  TNtxTable t;
  t.DBFFileName = MemoTablePath(v);
  t.AccessMode.SetAccessModeValue(18);
  t.Open();
  TField* notes = t.FieldByName("NOTES");
  int64_t bytes = 0;
  // Set before the timed loop; asking for the size of the value makes each visit fetch the memo.
  t.OnDBEval = [&](TDbfTable&, uint32_t, int&) {
    bytes += static_cast<int64_t>(notes->Value().Bytes().size());
  };
  for (auto _ : state) {
    bytes = 0;
    t.DBEval();
    benchmark::DoNotOptimize(bytes);
  }
  // bytes is reset in each pass, so this checks the last one. A reused file with another record
  // count or value size would fail here.
  if (bytes != static_cast<int64_t>(kMemoRecords * kMemoSize)) state.SkipWithError("short read");
  state.SetBytesProcessed(state.iterations() * bytes);
  state.SetLabel(DialectName(v));
}
BENCHMARK(BM_ReadMemo100k)
    ->Arg(xBaseIII)
    ->Arg(xBaseIV)
    ->Arg(xFoxPro)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
