// Index files laid out by another writer (tests/index/make_ntx_fixtures.py: slots permuted
// inside pages, the root last in the file, random bytes in unused space) open, read and
// take updates; the damaged copies in tests/fixtures/bad_ntx are refused without a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/ntx_format.h"
#include "tests/index/index_support.h"
#include "tests/support/cli_runner.h"

namespace {

const std::string kFixtures = std::string(VARNEL_FIXTURES) + "/bad_ntx";

class NtxFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& e : std::filesystem::directory_iterator(kFixtures))
      std::filesystem::copy_file(e.path(), dir.File(e.path().filename().string()));
  }
  TTempDir dir;
};

TEST_F(NtxFixture, ForeignFilesOpenReadAndTakeUpdates) {
  struct Case {
    const char* file;
    bool unique, desc, has_for;
    size_t entries;
  };
  for (const Case& c :
       {Case{"names.ntx", false, false, false, 60}, Case{"ids.ntx", false, false, false, 60},
        Case{"born_desc.ntx", true, true, true, 0}}) {
    auto t = OpenTable(dir.File("people.dbf"));
    TNTXIndex& ix = OpenIndex(*t, dir.File(c.file));
    EXPECT_EQ(ix.Unique(), c.unique) << c.file;
    EXPECT_EQ(ix.Desc(), c.desc) << c.file;
    EXPECT_EQ(ix.IsForIndex(), c.has_for) << c.file;
    EXPECT_EQ(NtxCheckIndex(*t, ix), "") << c.file;
    if (c.entries) {
      EXPECT_EQ(WalkRecnos(ix).size(), c.entries) << c.file;
    }
    ix.SetActive(true);
    EXPECT_EQ(DatasetOrder(*t), WalkRecnos(ix)) << c.file;
    for (int i = 0; i < 40; ++i) {
      t->Append();
      t->FieldByName("NAME")->SetAsString("z" + std::to_string(i % 7));
      t->FieldByName("ID")->SetAsInteger(i * 3 - 20);
      t->FieldByName("BORN")->SetAsString("1977-0" + std::to_string(1 + i % 9) + "-1" +
                                          std::to_string(i % 10));
      t->Post();
    }
    t->First();
    t->Edit();
    t->FieldByName("ID")->SetAsInteger(99);
    t->Post();
    EXPECT_EQ(NtxCheckIndex(*t, ix), "") << c.file;
    EXPECT_EQ(DatasetOrder(*t), WalkRecnos(ix)) << c.file;
    t->Close();
    std::filesystem::copy_file(kFixtures + "/people.dbf", dir.File("people.dbf"),
                               std::filesystem::copy_options::overwrite_existing);
  }
}

TEST_F(NtxFixture, DamagedFilesAreRefused) {
  size_t seen = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
    const std::string name = e.path().filename().string();
    if (name.rfind("bad_", 0) != 0) continue;
    ++seen;
    auto t = OpenTable(dir.File("people.dbf"));
    TNTXIndex& ix = t->Indexes.Add();
    ix.SetNTXFileName(e.path().string());
    std::string error = ErrorOf([&] { ix.Open(); });
    if (error.empty()) {
      EXPECT_NE(NtxCheckTree(ix).fault, "") << name;
      error = ErrorOf([&] {
        ix.SetActive(true);
        for (t->First(); !t->Eof(); t->Next()) {
        }
        for (t->Last(); !t->Bof(); t->Prior()) {
        }
        ix.FindKey("h12     ", false, 0, false);
      });
    }
    EXPECT_TRUE(error.find("is damaged") != std::string::npos ||
                error.find("is not NTX file") != std::string::npos)
        << name << ": " << error;
    ErrorOf([&] { t->Close(); });
  }
  EXPECT_EQ(seen, 9u);
}

// Files as Clipper-family programs maintain them (tests/index/make_ntx_fixtures.py): equal
// keys in any record order, and a unique index keeping a later record of a key. The check
// accepts them; walks in both directions, seeks and positioning on a record follow the
// file's order; key changes remove the right entries wherever they stand in their run.
TEST_F(NtxFixture, EqualKeysInAnyRecordOrder) {
  for (const char* file : {"letters.ntx", "letters_unique.ntx"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(Cli(dir, {"index", "check", dir.File("people.dbf"), dir.File(file)}).status, 0);
    auto t = OpenTable(dir.File("people.dbf"));
    TNTXIndex& ix = OpenIndex(*t, dir.File(file));
    EXPECT_EQ(NtxCheckIndex(*t, ix), "");
    const std::vector<uint32_t> order = WalkRecnos(ix);
    ASSERT_EQ(order.size(), ix.Unique() ? 8u : 60u);
    std::vector<uint32_t> ours;  // the order our own build writes
    for (const TNtxEntry& e : NtxExpectedEntries(*t, ix)) ours.push_back(e.recno);
    ASSERT_NE(order, ours);
    ix.SetActive(true);
    EXPECT_EQ(DatasetOrder(*t), order);
    EXPECT_EQ(DatasetOrderBack(*t), std::vector<uint32_t>(order.rbegin(), order.rend()));
    // A seek finds the first entry of the run in the file's order.
    const std::vector<TNtxEntry> entries = NtxCheckTree(ix).entries;
    size_t first_c = 0;
    while (entries[first_c].key[0] != 'c') ++first_c;
    ASSERT_TRUE(ix.Seek("c       ", false));
    EXPECT_EQ(static_cast<uint32_t>(t->RecNo()), order[first_c]);
    // Positioned on any record, the next and the prior ones are its neighbours in the file.
    for (size_t k = 1; k + 1 < order.size(); k += 3) {
      t->SetRecNo(static_cast<int>(order[k]));
      t->Next();
      EXPECT_EQ(static_cast<uint32_t>(t->RecNo()), order[k + 1]) << k;
      t->SetRecNo(static_cast<int>(order[k]));
      t->Prior();
      EXPECT_EQ(static_cast<uint32_t>(t->RecNo()), order[k - 1]) << k;
    }
    // Keys changed in the middle and at the ends of runs: each old entry is found and
    // removed, the new ones are added, and the file stays sound. (In the unique index the
    // records changed are ones it does not hold: its kept records keep their keys.)
    std::vector<uint32_t> changed = {order[1], order[order.size() / 2], order.back()};
    if (ix.Unique()) changed = {2, 30, 59};
    for (uint32_t recno : changed) {
      ASSERT_TRUE(!ix.Unique() || std::find(order.begin(), order.end(), recno) == order.end());
      t->SetRecNo(static_cast<int>(recno));
      t->Edit();
      t->FieldByName("NAME")->SetAsString("z" + std::to_string(recno));
      t->Post();
    }
    EXPECT_EQ(NtxCheckIndex(*t, ix), "");
    EXPECT_EQ(DatasetOrder(*t), WalkRecnos(ix));
    t->Close();
    std::filesystem::copy_file(kFixtures + "/people.dbf", dir.File("people.dbf"),
                               std::filesystem::copy_options::overwrite_existing);
  }
}

// A record with two entries of one key is a real fault, whatever the order of the run.
TEST(NtxForeign, ARecordIndexedTwiceIsReported) {
  TTempDir dir;
  NameIdTable(dir.File("t.dbf"), {{"A", 1}, {"A", 2}, {"A", 3}, {"B", 4}, {"0", 5}});
  {
    auto t = OpenTable(dir.File("t.dbf"));
    CreateIndex(*t, dir.File("t.ntx"), "NAME");
  }
  // One leaf: 0/5, A/1, A/2, A/3, B/4; A/3 becomes a second A/1.
  std::string f = ReadFile(dir.File("t.ntx"));
  auto item = [&](int i) {
    return 1024 + ntx::GetU16(reinterpret_cast<const uint8_t*>(f.data()) + 1026 + 2 * i);
  };
  ASSERT_EQ(f[item(3) + 4], 3);
  f[item(3) + 4] = 1;
  WriteFile(dir.File("t.ntx"), f);
  auto t = OpenTable(dir.File("t.dbf"));
  TNTXIndex& ix = OpenIndex(*t, dir.File("t.ntx"));
  EXPECT_NE(NtxCheckIndex(*t, ix).find("record 1 has two entries of one key"), std::string::npos);
}

}  // namespace
