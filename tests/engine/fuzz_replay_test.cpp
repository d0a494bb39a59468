// Replays the kept fuzzer inputs and the damaged tables through the fuzzer's entry, and
// checks that each damaged table is refused with a text naming it (or opens when sound).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/memo_entry.h"
#include "fuzz/ntx_entry.h"
#include "fuzz/open_table_entry.h"
#include "fuzz/table_expr_entry.h"
#include "tests/engine/engine_test_support.h"

namespace {

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> files;
  if (!std::filesystem::is_directory(folder)) return files;  // no finding kept yet
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.is_regular_file()) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(FuzzReplay, KeptInputsAndDamagedTables) {
  int replayed = 0;
  for (const char* sub : {"/dbf_fuzz", "/bad_dbf"}) {
    for (const auto& path : FilesIn(std::string(VARNEL_FIXTURES) + sub)) {
      SCOPED_TRACE(path);
      const std::string bytes = ReadFile(path);
      FuzzOpenTable(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0);
}

// The other fuzzers' kept findings, and the damaged files of each kind fed to them whole.
TEST(FuzzReplay, MemoIndexAndExpressionInputs) {
  auto replay = [](void (*entry)(const uint8_t*, size_t), const std::string& bytes) {
    entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  };
  int replayed = 0;
  for (const auto& path : FilesIn(std::string(VARNEL_FIXTURES) + "/memo_fuzz")) {
    SCOPED_TRACE(path);
    replay(FuzzMemo, ReadFile(path));
    ++replayed;
  }
  // A damaged memo file under each of the five layouts (the first byte picks it).
  for (const auto& path : FilesIn(std::string(VARNEL_FIXTURES) + "/bad_memo")) {
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".dbf") == 0) continue;
    SCOPED_TRACE(path);
    for (char layout = 0; layout < 5; ++layout) replay(FuzzMemo, layout + ReadFile(path));
    ++replayed;
  }
  for (const char* sub : {"/ntx_fuzz", "/bad_ntx"}) {
    for (const auto& path : FilesIn(std::string(VARNEL_FIXTURES) + sub)) {
      SCOPED_TRACE(path);
      replay(FuzzNtx, ReadFile(path));
      ++replayed;
    }
  }
  for (const auto& path : FilesIn(std::string(VARNEL_FIXTURES) + "/expr_fuzz")) {
    SCOPED_TRACE(path);
    replay(FuzzTableExpr, ReadFile(path));
    ++replayed;
  }
  // Texts of each kind the fuzzer starts from (the first byte picks the options).
  for (const char* text : {"\x00UPPER(NAME)+STR(ID,5)", "\x21ID > 5 .AND. PRICE < 100",
                           "\x07DTOS(BORN)", "\x20PRICE/0", "\x00SUBSTR(NAME,2,-3)"})
    replay(FuzzTableExpr, text);
  EXPECT_GT(replayed, 0);
}

TEST(FuzzReplay, DamagedTablesNameTheFile) {
  TTempDir dir;
  std::vector<std::string> opened;
  for (const auto& fixture : FilesIn(std::string(VARNEL_FIXTURES) + "/bad_dbf")) {
    SCOPED_TRACE(fixture);
    // A copy: the fixtures stay untouched, and the copy must stay untouched too.
    const std::string path = dir.File("copy.dbf");
    const std::string bytes = ReadFile(fixture);
    WriteFile(path, bytes);
    TNtxTable ds;
    ds.DBFFileName = path;
    ds.AccessMode = TAccessMode(18);
    try {
      ds.Open();
    } catch (const Exception& e) {
      // Fields without a width are refused with the dataset layer's own text.
      const std::string text = e.what();
      EXPECT_TRUE(text.find(path) != std::string::npos ||
                  text.find("' is of an unknown type") != std::string::npos)
          << text;
      EXPECT_EQ(ReadFile(path), bytes);
      continue;
    }
    opened.push_back(std::filesystem::path(fixture).filename().string());
    for (ds.First(); !ds.Eof(); ds.Next())
      for (int i = 0; i < ds.FieldCount(); ++i) (void)ds.Fields(i)->Value();
  }
  // Sound enough to open: a count in the header that the file size overrides, and null
  // flags shorter than the nullable fields need.
  EXPECT_EQ(opened, (std::vector<std::string>{"huge_record_count.dbf", "vfp_short_nullflags.dbf"}));
}

}  // namespace
