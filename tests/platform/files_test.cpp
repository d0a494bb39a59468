// File-system helpers: companion lookup without regard to case, extensions, temporary and
// sibling names, copy/rename/delete and their errors.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/exception.h"
#include "test_support.h"

namespace {

// Checks the file-system helpers: extension replacement, companion lookup, temporary and sibling
// names, and copying, renaming and deleting. Apart from the extension cases, which are pure string
// work, the tests act on real files in the fixture's temporary folder. ReadAll fetches a file in
// binary mode so that contents can be compared byte for byte after an operation.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class FilesTest : public ::testing::Test {
 protected:
  TTempDir dir_;
};

// An old extension in capitals makes the new one upper case, while a mixed one such as .Dbf gives
// lower case. A dot in a folder name or at the start of the file name begins no extension, so
// dir/.dbf gets .dbt appended. The new extension may lack its dot, and an empty one strips the
// old.
TEST(ReplaceExtension, KeepsTheCaseStyleOfTheOldExtension) {
  struct {
    const char* path;
    const char* extension;
    const char* expected;
  } cases[] = {
      {"T.DBF", ".dbt", "T.DBT"},
      {"t.dbf", ".DBT", "t.dbt"},
      {"t.Dbf", ".dbt", "t.dbt"},
      {"/data/Sales.DBF", ".ntx", "/data/Sales.NTX"},
      {"/data.old/sales", ".fpt", "/data.old/sales.fpt"},
      {"t.dbf", "fpt", "t.fpt"},
      {"dir/.dbf", ".dbt", "dir/.dbf.dbt"},
      {"t.dbf", "", "t"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReplaceExtension(c.path, c.extension), c.expected) << c.path << " " << c.extension;
  }
}

TEST_F(FilesTest, CompanionIsFoundWithoutRegardToCaseExactNameFirst) {
  std::string table = dir_.Write("T.DBF", "");
  EXPECT_EQ(FindCompanionFile(table, ".dbt"), std::nullopt);
  dir_.Write("t.dbt", "memo");
  EXPECT_EQ(FindCompanionFile(table, ".dbt"), dir_.File("t.dbt"));
  // Both spellings now stand side by side, which needs a case-sensitive file system. T.DBT wins
  // because it follows the case of the table's name.
  dir_.Write("T.DBT", "memo");
  EXPECT_EQ(FindCompanionFile(table, ".dbt"), dir_.File("T.DBT"));
  EXPECT_EQ(FindCompanionFile(table, ".fpt"), std::nullopt);
  std::filesystem::create_directory(dir_.File("t.fpt"));  // a folder is no companion
  EXPECT_EQ(FindCompanionFile(table, ".fpt"), std::nullopt);
  dir_.Write("xt.ntx", "");  // same ending, other stem
  EXPECT_EQ(FindCompanionFile(table, ".ntx"), std::nullopt);
}

TEST_F(FilesTest, CompanionOfATableInTheCurrentFolder) {
  auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir_.Path());
  dir_.Write("orders.dbf", "");
  dir_.Write("ORDERS.FPT", "");
  auto found = FindCompanionFile("orders.dbf", ".fpt");
  // The current folder is shared by the whole process, so it is restored before the check and
  // before the fixture removes the temporary folder.
  std::filesystem::current_path(old);
  EXPECT_EQ(found, "ORDERS.FPT");
}

TEST_F(FilesTest, TempFilesAreCreatedUniqueAndEmpty) {
  std::set<std::string> names;
  for (int i = 0; i < 20; ++i) {
    std::string path = MakeTempFile(dir_.Path(), "pack", ".tmp");
    // The files stay on disk during the loop, and insert reports false for a repeated name.
    EXPECT_TRUE(names.insert(path).second);
    std::string name = path.substr(dir_.Path().size() + 1);
    EXPECT_EQ(name.rfind("pack", 0), 0u) << name;
    EXPECT_TRUE(name.ends_with(".tmp")) << name;
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
  }
  EXPECT_THROW(MakeTempFile(dir_.File("missing"), "x", ".tmp"), Exception);
}

TEST_F(FilesTest, FreeSiblingNameSkipsTakenNames) {
  std::string table = dir_.Write("t.dbf", "");
  // The suffix goes after the full name, t.dbf.tmp, and a counter follows it only when that name
  // is taken.
  EXPECT_EQ(FreeSiblingName(table, ".tmp"), table + ".tmp");
  dir_.Write("t.dbf.tmp", "");
  dir_.Write("t.dbf.tmp1", "");
  EXPECT_EQ(FreeSiblingName(table, ".tmp"), table + ".tmp2");
}

TEST_F(FilesTest, CopyRenameAndDelete) {
  std::string a = dir_.Write("a.dbf", "new content");
  std::string b = dir_.Write("b.dbf", "old, longer content");
  // The target is longer, 19 bytes against 11, so a copy that did not cut it would leave "
  // content" at the end.
  CopyFileOver(a, b);
  EXPECT_EQ(ReadAll(b), "new content");
  // A table larger than one read keeps every byte.
  std::string big(3 * 1024 * 1024 + 17, '\0');
  // Bytes vary with their position, so a lost or repeated block would show in the comparison.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 2654435761u) >> 13);
  const std::string large = dir_.Write("large.dbf", big);
  CopyFileOver(large, dir_.File("large.tmp"));
  EXPECT_EQ(ReadAll(dir_.File("large.tmp")), big);
  std::string c = dir_.Write("c.dbf", "renamed");
  RenameOver(c, b);
  EXPECT_EQ(ReadAll(b), "renamed");
  EXPECT_FALSE(FileExists(c));
  SyncFolderOf(b);
  EXPECT_TRUE(DeleteFileIfExists(b));
  EXPECT_FALSE(DeleteFileIfExists(b));
  EXPECT_FALSE(FileExists(b));
  EXPECT_TRUE(FileExists(a));
}

TEST_F(FilesTest, FailuresNameTheFile) {
  std::string missing = dir_.File("missing.dbf");
  std::string target = dir_.Write("target.dbf", "keep");
  // Returns the message of the exception, or a fixed text that holds none of the names searched
  // for, so an action that fails to throw also fails its check.
  auto message_of = [](auto action) {
    try {
      action();
    } catch (const Exception& e) {
      return e.Message();
    }
    return std::string("no exception");
  };
  EXPECT_NE(message_of([&] { CopyFileOver(missing, target); }).find(missing), std::string::npos);
  EXPECT_NE(message_of([&] { RenameOver(missing, target); }).find(missing), std::string::npos);
  EXPECT_EQ(ReadAll(target), "keep");
  std::filesystem::create_directory(dir_.File("sub"));
  EXPECT_NE(message_of([&] { DeleteFileIfExists(dir_.File("sub")); }).find("sub"),
            std::string::npos);
  // Copying a file onto itself must be refused before the target is emptied, or the content would
  // be lost.
  EXPECT_NE(message_of([&] { CopyFileOver(target, target); }).find(target), std::string::npos);
  EXPECT_EQ(ReadAll(target), "keep");
}

}  // namespace
