// Save as: the new name gets the edits, the opened name goes back to its state at open;
// a missing snapshot, the table's own name and a FoxPro memo.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "varnel/save_as.h"

namespace {

// Each test works in a new folder of its own, so fixed names such as A.dbf and the copies made
// beside them cannot collide between tests.
class SaveAsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "saveas_test_XXXXXX");
    // mkdtemp replaces the X letters inside pattern itself, so dir_ may take the name only after
    // this call has succeeded.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string P(const std::string& name) { return dir_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(P(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(P(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Exists(const std::string& name) { return std::filesystem::exists(P(name)); }
  std::string dir_;
};

TEST_F(SaveAsTest, NewNameGetsTheEditsAndTheOldOnesGoBack) {
  Write("A.dbf", "table at open");
  Write("A.dbt", "memo at open");
  TSnapshots snaps;
  snaps.Take(P("A.dbf"));
  Write("A.dbf", "table edited");
  Write("A.dbt", "memo edited");
  SaveTableAs(P("A.dbf"), P("B.dbf"), snaps.CopiesOf(P("A.dbf")));
  EXPECT_EQ(Read("B.dbf"), "table edited");
  EXPECT_EQ(Read("B.dbt"), "memo edited");
  EXPECT_EQ(Read("A.dbf"), "table at open");
  EXPECT_EQ(Read("A.dbt"), "memo at open");
  snaps.DeleteAll();
  EXPECT_FALSE(Exists("A.tmp"));
  EXPECT_FALSE(Exists("A.dbt.tmp"));
}

TEST_F(SaveAsTest, FoxProMemoKeepsItsExtension) {
  Write("F.dbf", "t0");
  Write("F.fpt", "m0");
  TSnapshots snaps;
  snaps.Take(P("F.dbf"));
  // Only the memo changes after the snapshot, so G.fpt has to come from the edited file and F.fpt
  // from its copy.
  Write("F.fpt", "m1");
  SaveTableAs(P("F.dbf"), P("G.dbf"), snaps.CopiesOf(P("F.dbf")));
  EXPECT_EQ(Read("G.fpt"), "m1");
  EXPECT_EQ(Read("F.fpt"), "m0");
  EXPECT_FALSE(Exists("G.dbt"));
}

TEST_F(SaveAsTest, OwnNameKeepsTheEdits) {
  Write("A.dbf", "at open");
  TSnapshots snaps;
  snaps.Take(P("A.dbf"));
  Write("A.dbf", "edited");
  // The target is spelt differently but names the same file. If the paths were compared as text,
  // this would count as a new name, and restoring the opened table would throw the edits away.
  SaveTableAs(P("A.dbf"), dir_ + "/./A.dbf", snaps.CopiesOf(P("A.dbf")));
  EXPECT_EQ(Read("A.dbf"), "edited");
}

TEST_F(SaveAsTest, WithoutASnapshotTheEditsAreCopiedAndStayAtTheOldName) {
  Write("A.dbf", "edited");
  // An empty TCopies leaves nothing to restore from, so both names end up with the edited bytes.
  SaveTableAs(P("A.dbf"), P("B.dbf"), TSnapshots::TCopies{});
  EXPECT_EQ(Read("B.dbf"), "edited");
  EXPECT_EQ(Read("A.dbf"), "edited");
}

}  // namespace
