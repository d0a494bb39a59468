// Index files laid out by another writer (tests/index/make_ntx_fixtures.py: slots permuted
// inside pages, the root last in the file, random bytes in unused space) open, read and
// take updates; the damaged copies in tests/fixtures/bad_ntx are refused without a crash.
#include <gtest/gtest.h>

#include <filesystem>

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
    TVKNTXIndex& ix = OpenIndex(*t, dir.File(c.file));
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
    TVKNTXIndex& ix = t->Indexes.Add();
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

}  // namespace
