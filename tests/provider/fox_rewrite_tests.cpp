// Commands that rewrite whole tables: the permanent sort (SELECT * ... INTO TABLE "f~"),
// ALTER TABLE, PACK and the conversion of a dBase III table.
#include <gtest/gtest.h>

#include "tests/provider/provider_test_support.h"

namespace {

class FoxRewrite : public FoxTest {
 protected:
  void SetUp() override {
    Run("CREATE TABLE t (ID I AUTOINC NEXTVALUE 1 STEP 1 NOT NULL, NAME C(10), NOTE M)");
    for (const char* v :
         {"('Cid', 'c note')", "('Abe', 'a note')", "('Bea', 'b note')", "('Dan', 'd note')"})
      Run(std::string("INSERT INTO t (NAME, NOTE) VALUES ") + v);
    Run("DELETE FROM t WHERE NAME = 'Dan'");
  }
};

TEST_F(FoxRewrite, SortIntoTildeFileKeepsTheSourcePair) {
  const std::string table = Bytes("t.dbf"), memo = Bytes("t.fpt");
  const std::string f = Path("t.dbf");
  EXPECT_EQ(Run("SELECT * FROM \"" + f + "\" INTO TABLE \"" + f + "~\" ORDER BY NAME").RowsAffected,
            3);
  // The new table has its own memo file; the source pair is untouched.
  EXPECT_EQ(Bytes("t.dbf"), table);
  EXPECT_EQ(Bytes("t.fpt"), memo);
  EXPECT_TRUE(Exists("t.fpt~"));
  // The deleted record is left out: deletion marks are never turned into live records.
  EXPECT_EQ(Records("t.dbf~"),
            (std::vector<std::string>{" 2|Abe|a note", " 3|Bea|b note", " 1|Cid|c note"}));
  // Asked for, deleted records come along still deleted.
  Run("SELECT * FROM t WHERE DELETED() OR NAME = 'Abe' INTO TABLE both");
  EXPECT_EQ(Records("both.dbf"), (std::vector<std::string>{" 2|Abe|a note", "*4|Dan|d note"}));
  // Written again over an existing table.
  Run("SELECT NAME FROM t INTO TABLE both ORDER BY NAME DESC");
  EXPECT_EQ(Records("both.dbf"), (std::vector<std::string>{" Cid", " Bea", " Abe"}));
  EXPECT_FALSE(Exists("both.fpt")) << "the replaced table's memo file goes with it";
}

TEST_F(FoxRewrite, AlterKeepsValuesMemosAndMarks) {
  const std::string f = "\"" + Path("t.dbf") + "\"";
  Run("ALTER TABLE " + f + " ADD COLUMN QTY N(5,0)");
  Run("UPDATE t SET QTY = ID * 10");
  Run("ALTER TABLE " + f + " ALTER NAME C(4) NOT NULL");
  Run("ALTER TABLE " + f + " RENAME COLUMN NAME TO WHO");
  Run("ALTER TABLE " + f + " ALTER QTY C(6)");
  Run("ALTER TABLE " + f + " ADD EXTRA L");
  Run("ALTER TABLE " + f + " DROP COLUMN EXTRA");
  EXPECT_EQ(Records("t.dbf"),
            (std::vector<std::string>{" 1|Cid|c note|10", " 2|Abe|a note|20", " 3|Bea|b note|30",
                                      "*4|Dan|d note|<null>"}));
  // The autoincrement clause the structure editor sends.
  Run("ALTER TABLE " + f + " ALTER ID I AUTOINC NEXTVALUE 100 STEP 5");
  Run("INSERT INTO t (WHO) VALUES ('Eve')");
  EXPECT_EQ(Rows("SELECT ID FROM t WHERE WHO = 'Eve'"),
            (std::vector<std::vector<std::string>>{{"100"}}));
  const std::string h = Bytes("t.dbf");
  EXPECT_EQ(static_cast<uint8_t>(h[32 + 19]), 105);
  EXPECT_EQ(static_cast<uint8_t>(h[32 + 23]), 5);
}

TEST_F(FoxRewrite, PackRemovesDeletedRecordsAndTheirMemos) {
  const size_t memo_before = Bytes("t.fpt").size();
  Run("PACK \"" + Path("t.dbf") + "\"");
  EXPECT_EQ(Records("t.dbf"),
            (std::vector<std::string>{" 1|Cid|c note", " 2|Abe|a note", " 3|Bea|b note"}));
  EXPECT_LT(Bytes("t.fpt").size(), memo_before);
}

TEST_F(FoxRewrite, ConvertsADBaseTable) {
  TDbfBuilder b(xBaseIII);
  b.Field("CODE", 'C', 4).Field("AMOUNT", 'N', 8, 2).Field("DAY", 'D', 8);
  b.Values({"A1", "12.50", "20240131"}).Values({"B2", "-3.25", "        "}, true);
  b.WriteTo(Path("old.dbf"));
  Run("SELECT * FROM \"" + Path("old.dbf") + "\" INTO TABLE \"" + Path("old.dbf") + "~\"");
  const std::string h = Bytes("old.dbf~");
  EXPECT_EQ(static_cast<uint8_t>(h[0]), 0x30);
  EXPECT_EQ(Records("old.dbf~"), (std::vector<std::string>{" A1|12.5|2024-01-31"}));
  EXPECT_EQ(h[32 + 11], 'C');
  EXPECT_EQ(static_cast<uint8_t>(h[32 + 32 + 16]), 8);
  EXPECT_EQ(h[32 + 32 + 17], 2);
}

TEST_F(FoxRewrite, ResultTablesTakeTheCodePageOfTheFirstTableRead) {
  auto code_page = [this](const std::string& name) {
    return static_cast<uint8_t>(Bytes(name)[29]);
  };
  auto set_code_page = [this](const std::string& name, uint8_t byte) {
    std::fstream f(Path(name), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(29);
    f.put(static_cast<char>(byte));
  };
  EXPECT_EQ(code_page("t.dbf"), 0) << "a new table names no code page";
  // None to take: the result is written as a new table is.
  Run("SELECT NAME FROM t INTO TABLE none");
  EXPECT_EQ(code_page("none.dbf"), 0);
  set_code_page("t.dbf", 0x65);  // 866 Russian MS-DOS
  Run("CREATE TABLE other (NAME C(10))");
  set_code_page("other.dbf", 0xC9);
  struct TCase {
    const char* command;
    const char* result;
    uint8_t byte;
  };
  const TCase cases[] = {
      {"SELECT NAME FROM t INTO TABLE r1", "r1.dbf", 0x65},           // records written directly
      {"SELECT * FROM t INTO TABLE r2", "r2.dbf", 0x65},              // with memo values
      {"SELECT COUNT(*) AS N FROM t INTO TABLE r3", "r3.dbf", 0x65},  // a computed column
      {"SELECT o.NAME FROM other o, t WHERE o.NAME = t.NAME INTO TABLE r4", "r4.dbf", 0xC9},
      {"SELECT t.NAME FROM t, other o WHERE o.NAME = t.NAME INTO DBF r5", "r5.dbf", 0x65},
  };
  for (const TCase& c : cases) {
    Run(c.command);
    EXPECT_EQ(code_page(c.result), c.byte) << c.command;
  }
  // ALTER TABLE keeps the table's own.
  Run("ALTER TABLE \"" + Path("t.dbf") + "\" ADD COLUMN MORE C(3)");
  EXPECT_EQ(code_page("t.dbf"), 0x65);
}

}  // namespace
