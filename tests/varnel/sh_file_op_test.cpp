// ShFileOp: each operation on files, the files-only flag and failures answered with false.
#include "varnel/sh_file_op.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

class ShFileOpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "varnel_shop_XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    // The braces build the end iterator. A file that cannot be opened reads as an empty string, so
    // the checks on contents also prove that the file exists.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string dir_;
};

TEST_F(ShFileOpTest, CopyMoveRenameDelete) {
  Write("a.dbf", "table");
  Write("b.dbf", "old");
  // The target already holds "old", so this also shows that a copy replaces an existing file.
  EXPECT_TRUE(ShFileOp(Path("a.dbf"), Path("b.dbf"), true, foCopy));
  EXPECT_EQ(Read("b.dbf"), "table");
  EXPECT_EQ(Read("a.dbf"), "table");
  // From here each step works on the result of the one before: a.dbf becomes c.dbf, then d.dbf,
  // and is then deleted.
  EXPECT_TRUE(ShFileOp(Path("a.dbf"), Path("c.dbf"), true, foMove));
  EXPECT_FALSE(fs::exists(Path("a.dbf")));
  EXPECT_EQ(Read("c.dbf"), "table");
  EXPECT_TRUE(ShFileOp(Path("c.dbf"), Path("d.dbf"), true, foRename));
  EXPECT_EQ(Read("d.dbf"), "table");
  EXPECT_TRUE(ShFileOp(Path("d.dbf"), "", true, foDelete));
  EXPECT_FALSE(fs::exists(Path("d.dbf")));
}

TEST_F(ShFileOpTest, FailuresAnswerFalse) {
  fs::create_directory(Path("folder"));
  EXPECT_FALSE(ShFileOp(Path("missing.dbf"), Path("x.dbf"), true, foCopy));
  EXPECT_FALSE(ShFileOp(Path("missing.dbf"), "", true, foDelete));
  EXPECT_FALSE(ShFileOp(Path("folder"), "", true, foDelete));  // files only
  EXPECT_TRUE(fs::exists(Path("folder")));
  Write("a.dbf", "x");
  // The source exists, so the failure comes from the target: missing parent folders are not
  // created.
  EXPECT_FALSE(ShFileOp(Path("a.dbf"), Path("no/such/dir/a.dbf"), true, foCopy));
  // Source and target are both usable here, which leaves the operation number 7 as the reason for
  // the refusal.
  EXPECT_FALSE(ShFileOp(Path("a.dbf"), Path("b.dbf"), true, 7));
  // The same folder was refused above; only the flag differs now.
  EXPECT_TRUE(ShFileOp(Path("folder"), "", false, foDelete));
  EXPECT_FALSE(fs::exists(Path("folder")));
}

}  // namespace
