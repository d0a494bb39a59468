// Changing a table's structure: data and memo values carried over by the fields' former
// numbers, marked records dropped, a change of dialect moving the memo to its new kind,
// and a refused rebuild leaving the old files byte for byte.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/xattr.h>

#include <QProcess>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dataset/date_time.h"
#include "engine/ntx_table.h"
#include "varnel/backups.h"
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

// With backups asked for, the table before the change and its memo become the backups
// (marked as the program's own), replacing the earlier ones, in the same move as the new
// pair; the old kind's memo goes when the dialect changes.
TEST_F(StructureRebuildTest, BackupsKeepTheOldPair) {
  const std::string dbf = ReadFile(path_), dbt = ReadFile(dir_ + "/t.dbt");
  std::ofstream(dir_ + "/t.bak") << "earlier backup";
  std::ofstream(dir_ + "/t.dbt.bak") << "earlier memo backup";
  TRebuildOptions options;
  options.backup_table = dir_ + "/t.bak";
  options.backup_memo = dir_ + "/t.dbt.bak";
  std::vector<std::string> marked;
  options.mark_backup = [&](const std::string& copy) {
    marked.push_back(copy);
    TBackups::Mark(copy, path_);
  };
  RebuildTableStructure(path_, xVisualFoxPro,
                        {{1, "NAME", "C", "10", "", false, 1}, {2, "NOTE", "M", "", "", false, 3}},
                        options);
  EXPECT_EQ(ReadFile(dir_ + "/t.bak"), dbf);
  EXPECT_EQ(ReadFile(dir_ + "/t.dbt.bak"), dbt);
  EXPECT_EQ(Files(), (std::vector<std::string>{"t.bak", "t.dbf", "t.dbt.bak", "t.fpt"}));
  ASSERT_EQ(marked.size(), 2u);
  for (const char* name : {"/t.bak", "/t.dbt.bak"}) {
    char value[64] = {};
    const ssize_t n = getxattr((dir_ + name).c_str(), "user.varnel.backup-of", value, sizeof value);
    if (n >= 0) EXPECT_EQ(std::string(value, static_cast<size_t>(n)), "t.dbf") << name;
  }
  EXPECT_EQ(Dump(),
            "48 ['NAMEC10', 'NOTEM4']\n"
            "['Anna', 'first memo']\n"
            "['Boris', 'second memo, somewhat longer']\n");
}

// A failure before any step (the backups' copies and the move included) leaves the
// original pair and the earlier backups byte for byte, and nothing else behind.
TEST_F(StructureRebuildTest, FailureAtEachStepLeavesTheOriginalPair) {
  std::ofstream(dir_ + "/t.bak") << "earlier backup";
  std::ofstream(dir_ + "/t.dbt.bak") << "earlier memo backup";
  const std::string dbf = ReadFile(path_), dbt = ReadFile(dir_ + "/t.dbt");
  for (TRebuildStep failing : {TRebuildStep::CreateTemp, TRebuildStep::CopyRecords,
                               TRebuildStep::KeepBackups, TRebuildStep::MoveIn}) {
    for (xBaseVersion dialect : {xBaseIII, xVisualFoxPro}) {
      SCOPED_TRACE(static_cast<int>(failing) * 10 + static_cast<int>(dialect));
      TRebuildOptions options;
      options.backup_table = dir_ + "/t.bak";
      options.backup_memo = dir_ + "/t.dbt.bak";
      std::vector<TRebuildStep> reached;
      options.before_step = [&](TRebuildStep s) {
        reached.push_back(s);
        if (s == failing) throw Exception("Injected failure");
      };
      EXPECT_THROW(
          RebuildTableStructure(path_, dialect, {{1, "NOTE", "M", "", "", false, 3}}, options),
          Exception);
      EXPECT_EQ(reached.back(), failing);
      EXPECT_EQ(ReadFile(path_), dbf);
      EXPECT_EQ(ReadFile(dir_ + "/t.dbt"), dbt);
      EXPECT_EQ(ReadFile(dir_ + "/t.bak"), "earlier backup");
      EXPECT_EQ(ReadFile(dir_ + "/t.dbt.bak"), "earlier memo backup");
      EXPECT_EQ(Files(), (std::vector<std::string>{"t.bak", "t.dbf", "t.dbt", "t.dbt.bak"}));
    }
  }
}

// An upper-case table keeps its upper-case memo: the new memo replaces it instead of
// landing beside it under another letter case.
TEST_F(StructureRebuildTest, MemoFoundInAnyLetterCase) {
  fs::rename(path_, dir_ + "/T.DBF");
  fs::rename(dir_ + "/t.dbt", dir_ + "/T.DBT");
  path_ = dir_ + "/T.DBF";
  RebuildTableStructure(path_, xBaseIII,
                        {{1, "NOTE", "M", "", "", false, 3}, {2, "NAME", "C", "10", "", false, 1}});
  EXPECT_EQ(Files(), (std::vector<std::string>{"T.DBF", "T.DBT"}));
  EXPECT_EQ(Dump(),
            "131 ['NOTEM10', 'NAMEC10']\n"
            "['first memo', 'Anna']\n"
            "['second memo, somewhat longer', 'Boris']\n");
  RebuildTableStructure(path_, xFoxPro, {{1, "NOTE", "M", "", "", false, 1}});
  EXPECT_EQ(Files(), (std::vector<std::string>{"T.DBF", "T.FPT"}));
}

// Date-times keep their milliseconds whether the field keeps its type or changes between
// the two kinds that store them (Visual FoxPro T, dBase 7 @).
TEST(StructureRebuildTimes, DateTimesKeepTheirMilliseconds) {
  std::string pattern = (fs::temp_directory_path() / "varnel_rebuild_ms_XXXXXX");
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string dir = pattern;
  const double when = EncodeDate(2026, 12, 15) + EncodeTime(12, 34, 56, 789);
  struct TCase {
    xBaseVersion from_dialect;
    const char* from_type;
    xBaseVersion to_dialect;
    const char* to_type;
  };
  const TCase cases[] = {
      {xVisualFoxPro, "T", xVisualFoxPro, "T"},
      {xVisualFoxPro, "T", xBaseVII, "@"},
      {xBaseVII, "@", xVisualFoxPro, "T"},
      {xBaseVII, "@", xBaseVII, "@"},
  };
  int k = 0;
  for (const TCase& c : cases) {
    const std::string path = dir + "/t" + std::to_string(++k) + ".dbf";
    SCOPED_TRACE(path);
    CreateTableFromStructure(
        path, c.from_dialect,
        {{1, "ID", "N", "3", "", false, 0}, {2, "WHEN", c.from_type, "", "", false, 0}});
    {
      TNtxTable t;
      t.DBFFileName = path;
      t.AccessMode.SetAccessModeValue(TAccessMode::OpenReadWrite | TAccessMode::ShareExclusive);
      t.Open();
      t.Append();
      t.FieldByName("ID")->SetAsInteger(1);
      t.FieldByName("WHEN")->SetValue(TValue::FromDateTime(when));
      t.Post();
      t.Close();
    }
    // The field moves to the front and the other one is renamed, so the data is copied.
    RebuildTableStructure(
        path, c.to_dialect,
        {{2, "NUM", "N", "4", "", false, 1}, {1, "WHEN", c.to_type, "", "", false, 2}});
    TNtxTable t;
    t.DBFFileName = path;
    t.Open();
    ASSERT_EQ(t.DbfVersion(), c.to_dialect);
    t.First();
    const TValue v = t.FieldByName("WHEN")->Value();
    ASSERT_FALSE(v.IsNull());
    int y, mo, d, h, mi, s, ms;
    DecodeDate(v.AsFloat(), y, mo, d);
    DecodeTime(v.AsFloat(), h, mi, s, ms);
    EXPECT_EQ(std::vector<int>({y, mo, d, h, mi, s, ms}),
              std::vector<int>({2026, 12, 15, 12, 34, 56, 789}));
    EXPECT_EQ(t.FieldByName("NUM")->AsInteger(), 1);
    t.Close();
  }
  fs::remove_all(dir);
}

}  // namespace
