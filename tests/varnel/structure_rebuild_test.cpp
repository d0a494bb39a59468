// Changing a table's structure: data and memo values carried over by the fields' former
// numbers, marked records dropped, a change of dialect moving the memo to its new kind,
// and a refused rebuild leaving the old files byte for byte.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QProcess>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/ntx_table.h"
#include "varnel/structure_rebuild.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string RunPython(const std::string& script) {
  QProcess p;
  p.start("/usr/bin/python3", {"-c", QString::fromStdString(script)});
  p.waitForFinished(60000);
  if (p.exitCode() != 0) return "exit: " + p.readAllStandardError().toStdString();
  return p.readAllStandardOutput().toStdString();
}

class StructureRebuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "varnel_rebuild_XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/t.dbf";
    // dBase III: NAME C(10), QTY N(5), NOTE M; the second record marked.
    CreateTableFromStructure(path_, xBaseIII,
                             {{1, "NAME", "C", "10", "", false, 0},
                              {2, "QTY", "N", "5", "", false, 0},
                              {3, "NOTE", "M", "", "", false, 0}});
    TNtxTable t;
    t.DBFFileName = path_;
    t.AccessMode.SetAccessModeValue(TAccessMode::OpenReadWrite | TAccessMode::ShareExclusive);
    t.Open();
    const char* data[][3] = {{"Anna", "12", "first memo"},
                             {"Gone", "7", "marked"},
                             {"Boris", "12345", "second memo, somewhat longer"}};
    for (const auto& r : data) {
      t.Append();
      t.FieldByName("NAME")->SetAsString(r[0]);
      t.FieldByName("QTY")->SetAsString(r[1]);
      t.FieldByName("NOTE")->SetAsString(r[2]);
      t.Post();
    }
    t.SetRecNo(2);
    t.DeleteRecord();
    t.Close();
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string Dump() const {
    return RunPython("import dbfread\nt = dbfread.DBF('" + path_ +
                     "')\nprint(t.header.dbversion, [f.name + f.type + str(f.length) for f in "
                     "t.fields if f.name != '_NullFlags'])\nfor r in t: print([v for k, v in "
                     "r.items() if k != '_NullFlags'])\n");
  }

  std::string dir_, path_;
};

TEST_F(StructureRebuildTest, FieldsSwappedRetypedAddedWithDataAndMemo) {
  // QTY first and now text, NAME second, a new field, NOTE kept.
  RebuildTableStructure(path_, xBaseIII,
                        {{2, "NAME", "C", "12", "", false, 1},
                         {1, "QTYTEXT", "C", "6", "", false, 2},
                         {3, "ADDED", "N", "4", "", false, 0},
                         {4, "NOTE", "M", "", "", false, 3}});
  EXPECT_EQ(Dump(),
            "131 ['QTYTEXTC6', 'NAMEC12', 'ADDEDN4', 'NOTEM10']\n"
            "['12', 'Anna', None, 'first memo']\n"
            "['12345', 'Boris', None, 'second memo, somewhat longer']\n");
  EXPECT_EQ(Files(), (std::vector<std::string>{"t.dbf", "t.dbt"}));
}

TEST_F(StructureRebuildTest, DialectChangeMovesTheMemoToFpt) {
  RebuildTableStructure(path_, xVisualFoxPro,
                        {{1, "NAME", "C", "10", "", true, 1},
                         {2, "QTY", "N", "5", "", false, 2},
                         {3, "NOTE", "M", "", "", false, 3}});
  EXPECT_EQ(Dump(),
            "48 ['NAMEC10', 'QTYN5', 'NOTEM4']\n"
            "['Anna', 12, 'first memo']\n"
            "['Boris', 12345, 'second memo, somewhat longer']\n");
  EXPECT_EQ(Files(), (std::vector<std::string>{"t.dbf", "t.fpt"}));
}

// Each refusal leaves the pair as it was and no temporary file behind.
TEST_F(StructureRebuildTest, RefusedRebuildLeavesTheOriginalFiles) {
  const std::string dbf = ReadFile(path_), dbt = ReadFile(dir_ + "/t.dbt");
  const std::vector<std::vector<TStructureRow>> refused = {
      {{1, "NAME", "C", "3", "", false, 1}},                                   // "Anna" cut
      {{1, "QTY", "N", "3", "", false, 2}},                                    // 12345 too wide
      {{1, "A", "C", "10", "", false, 1}, {2, "a", "C", "10", "", false, 1}},  // same name
      {{1, "WHEN", "T", "", "", false, 1}},    // no T fields in dBase III
      {{1, "NOTE", "C", "12", "", false, 3}},  // the second memo is longer
  };
  for (const auto& rows : refused) {
    EXPECT_THROW(RebuildTableStructure(path_, xBaseIII, rows), Exception);
    EXPECT_EQ(ReadFile(path_), dbf);
    EXPECT_EQ(ReadFile(dir_ + "/t.dbt"), dbt);
    EXPECT_EQ(Files(), (std::vector<std::string>{"t.dbf", "t.dbt"}));
  }
  try {
    RebuildTableStructure(path_, xBaseIII, refused[0]);
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("Record 1"), std::string::npos) << e.what();
  }
}

}  // namespace
