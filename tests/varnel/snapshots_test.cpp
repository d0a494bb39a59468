// Snapshot copies: names beside the table, memo copies, a user's own ".tmp" left alone,
// no copies of a ".tmp" table, and removal at the end.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "varnel/snapshots.h"

namespace {

class SnapshotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "snap_test_XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  // Returns the full path, because Take and CopiesOf are called with the table's path while Read
  // and Exists accept the bare name.
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string p = dir_ + "/" + name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Exists(const std::string& name) { return std::filesystem::exists(dir_ + "/" + name); }
  std::string dir_;
};

TEST_F(SnapshotsTest, TableAndMemoAreCopiedAndDeletedAtTheEnd) {
  const std::string a = Write("A.dbf", "table");
  Write("A.dbt", "memo");
  TSnapshots s;
  s.Take(a);
  EXPECT_EQ(Read("A.tmp"), "table");
  EXPECT_EQ(Read("A.dbt.tmp"), "memo");
  // CopiesOf is asked with the same path that was given to Take.
  EXPECT_EQ(s.CopiesOf(a).table, dir_ + "/A.tmp");
  // Opening again replaces the copies and does not grow the list.
  Write("A.dbf", "edited");
  s.Take(a);
  EXPECT_EQ(Read("A.tmp"), "edited");
  // One table copy and one memo copy. A second Take that added entries instead of reusing them
  // would give four.
  EXPECT_EQ(s.Files().size(), 2u);
  s.DeleteAll();
  EXPECT_FALSE(Exists("A.tmp"));
  EXPECT_FALSE(Exists("A.dbt.tmp"));
  EXPECT_TRUE(Exists("A.dbf"));
  EXPECT_TRUE(Exists("A.dbt"));
}

TEST_F(SnapshotsTest, FoxProMemoAndTablesWithoutMemo) {
  const std::string f = Write("F.dbf", "t");
  Write("F.fpt", "m");
  const std::string n = Write("N.dbf", "t");
  TSnapshots s;
  s.Take(f);
  s.Take(n);
  EXPECT_EQ(Read("F.fpt.tmp"), "m");
  // An empty memo name means that the table has no memo, so there is nothing to copy or restore
  // for it.
  EXPECT_EQ(s.CopiesOf(n).memo, "");
  EXPECT_EQ(MemoFileName(n), "");
  // Two copies for F with its memo and one for N.
  EXPECT_EQ(s.Files().size(), 3u);
}

TEST_F(SnapshotsTest, AUsersOwnTmpFileIsNeverTouched) {
  const std::string a = Write("A.dbf", "table");
  Write("A.tmp", "mine");
  // With A.tmp and A~1.tmp both taken, the search for a free name has to go on to A~2.tmp.
  Write("A~1.tmp", "mine too");
  TSnapshots s;
  s.Take(a);
  EXPECT_EQ(s.CopiesOf(a).table, dir_ + "/A~2.tmp");
  EXPECT_EQ(Read("A~2.tmp"), "table");
  // Only the copy made by Take may go; the two files that were there before must keep their bytes.
  s.DeleteAll();
  EXPECT_EQ(Read("A.tmp"), "mine");
  EXPECT_EQ(Read("A~1.tmp"), "mine too");
  EXPECT_FALSE(Exists("A~2.tmp"));
}

TEST_F(SnapshotsTest, ATmpTableGetsNoSnapshot) {
  // The extension is in capitals to show that the check ignores case. A copy called A.tmp would
  // differ from this table in letter case alone.
  const std::string t = Write("A.TMP", "table");
  TSnapshots s;
  s.Take(t);
  EXPECT_TRUE(s.Files().empty());
  EXPECT_EQ(LowerExtension(t), ".tmp");
}

}  // namespace
