// Index files laid out by another writer (tests/index/make_ntx_fixtures.py: slots permuted
// inside pages, the root last in the file, random bytes in unused space) open, read and
// take updates; the damaged copies in tests/fixtures/bad_ntx are refused without a crash.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/ntx_format.h"
#include "tests/index/index_support.h"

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

// A file whose equal keys stand out of record order breaks the tree rules: navigation
// refuses it where it meets them, while deleting a key still finds its entry.
TEST(NtxForeign, EqualKeysOutOfRecordOrder) {
  TTempDir dir;
  NameIdTable(dir.File("t.dbf"), {{"A", 1}, {"A", 2}, {"A", 3}, {"B", 4}, {"0", 5}});
  {
    auto t = OpenTable(dir.File("t.dbf"));
    CreateIndex(*t, dir.File("t.ntx"), "NAME");
  }
  // One leaf: 0/5, A/1, A/2, A/3, B/4; swap the record numbers of A/1 and A/3.
  std::string f = ReadFile(dir.File("t.ntx"));
  auto item = [&](int i) {
    return 1024 + ntx::GetU16(reinterpret_cast<const uint8_t*>(f.data()) + 1026 + 2 * i);
  };
  ASSERT_EQ(f[item(1) + 4], 1);
  ASSERT_EQ(f[item(3) + 4], 3);
  std::swap(f[item(1) + 4], f[item(3) + 4]);
  WriteFile(dir.File("t.ntx"), f);
  auto t = OpenTable(dir.File("t.dbf"));
  TNTXIndex& ix = OpenIndex(*t, dir.File("t.ntx"));
  // Walking the order reaches the entries out of order and refuses them.
  const std::string walk = ErrorOf([&] {
    ix.SetActive(true);
    DatasetOrder(*t);
  });
  EXPECT_NE(walk.find("entries out of order"), std::string::npos) << walk;
  ErrorOf([&] { t->SetOrder(0); });
  // Key changes still remove the right entries; then the run is in order again.
  t->SetRecNo(2);
  t->Edit();
  t->FieldByName("NAME")->SetAsString("Z");
  t->Post();
  t->SetRecNo(1);
  t->Edit();
  t->FieldByName("NAME")->SetAsString("C");
  t->Post();
  EXPECT_EQ(NtxCheckIndex(*t, ix), "");
  EXPECT_EQ(WalkRecnos(ix), (std::vector<uint32_t>{5, 3, 4, 1, 2}));
}

}  // namespace
