// Command texts the table windows, the find and statistics tools and the structure editor
// send, run over small tables: the rows they read back and the records they leave.
#include <gtest/gtest.h>

#include "provider/fox_connection.h"
#include "provider/fox_errors.h"
#include "tests/provider/provider_test_support.h"

namespace {

// Builds a four-record table of items before every test that uses this fixture, then sends command
// texts and compares the rows read back, the records left or the raw file bytes. Expected values
// are worked out from those four records, so a change to them reaches many tests. Within one test
// the commands share the folder and run in order, later ones seeing what earlier ones changed. The
// last test stands apart: it reaches the same commands through connection, command and query
// objects over its own folder.
class FoxCommands : public FoxTest {
 protected:
  // No insert names ID, so the counter gives 1 to 4 in this order. Fields left out become null:
  // SOLD in records 2 to 4, NOTE in 2 and 4. PRICE is NOT NULL and gets a value every time. QTY 3
  // occurs twice, which the grouping and DISTINCT cases need, and the names use all three string
  // delimiters: single quotes, double quotes and brackets.
  void SetUp() override {
    Run("CREATE TABLE items (ID I AUTOINC NEXTVALUE 1 STEP 1 NOT NULL, NAME C(20), "
        "QTY N(5,0), PRICE N(10,2) NOT NULL, SOLD D, NOTE M)");
    Run("INSERT INTO items (NAME, QTY, PRICE, SOLD, NOTE) VALUES "
        "('Anna ab', 3, 1.5, {^2024-01-31}, 'first note')");
    Run("INSERT INTO items (NAME, QTY, PRICE) VALUES (\"Bob's\", 10, 20)");
    Run("INSERT INTO items (NAME, QTY, PRICE, NOTE) VALUES ([Cab], 7, 2.25, 'third')");
    Run("INSERT INTO items (NAME, QTY, PRICE) VALUES ('Dora', 3, 0.75)");
  }
};

TEST_F(FoxCommands, CreateWritesVisualFoxProDescriptors) {
  const std::string h = Bytes("items.dbf");
  // The file header and seven descriptors take 32 bytes each, 256 in all; more than that must be
  // there before the loop below reads them.
  ASSERT_GT(h.size(), 32u * 8);
  EXPECT_EQ(static_cast<uint8_t>(h[0]), 0x31) << "an autoincrement field";
  EXPECT_EQ(h[28] & 0x02, 0x02) << "a memo field sets the memo flag";
  EXPECT_TRUE(Exists("items.fpt"));
  struct Expect {
    const char* name;
    char type;
    int len, dec, flags;
  };
  // Flag 0x02 marks a field that may be null, so ID and PRICE lack it. The hidden _NullFlags field
  // comes last: four nullable fields need four bits, which fit its one byte.
  const Expect fields[] = {{"ID", 'I', 4, 0, 0x0C},        {"NAME", 'C', 20, 0, 0x02},
                           {"QTY", 'N', 5, 0, 0x02},       {"PRICE", 'N', 10, 2, 0x00},
                           {"SOLD", 'D', 8, 0, 0x02},      {"NOTE", 'M', 4, 0, 0x02},
                           {"_NullFlags", '0', 1, 0, 0x05}};
  for (size_t i = 0; i < std::size(fields); ++i) {
    const char* d = h.data() + 32 + 32 * i;
    SCOPED_TRACE(fields[i].name);
    // A name fills at most 11 bytes and is zero-padded when shorter, so the length is bounded
    // before the text is built. Case is ignored.
    EXPECT_STRCASEEQ(std::string(d, strnlen(d, 11)).c_str(), fields[i].name);
    EXPECT_EQ(d[11], fields[i].type);
    EXPECT_EQ(static_cast<uint8_t>(d[16]), fields[i].len);
    EXPECT_EQ(d[17], fields[i].dec);
    EXPECT_EQ(d[18], fields[i].flags);
  }
  // The autoincrement's next value (+19) and step (+23) follow the four appends.
  const char* id = h.data() + 32;
  // Counting started at 1 with step 1, so four appends leave 5. Looking at the low byte is enough
  // for numbers this small.
  EXPECT_EQ(static_cast<uint8_t>(id[19]), 5);
  EXPECT_EQ(static_cast<uint8_t>(id[23]), 1);
}

TEST_F(FoxCommands, VisualFoxPro9Fields) {
  Run("CREATE TABLE v9 (CODE V(6), RAW Q(4) NOT NULL, DATA W, N I)");
  EXPECT_EQ(static_cast<uint8_t>(Bytes("v9.dbf")[0]), 0x32);
  Run("INSERT INTO v9 (CODE, DATA, N) VALUES ('ab ', 'blob bytes', 1)");
  Run("INSERT INTO v9 (CODE, N) VALUES ('abcdef', 2)");
  // A V field keeps the length written: the trailing blank of 'ab ' counts, giving 3, and 'abcdef'
  // fills the whole width of 6.
  EXPECT_EQ(Rows("SELECT N, LEN(CODE) FROM v9 WHERE CODE = 'ab ' OR CODE = 'abcdef' ORDER BY N"),
            (std::vector<std::vector<std::string>>{{"1", "3"}, {"2", "6"}}));
  EXPECT_EQ(Records("v9.dbf")[0], " ab ||blob bytes|1") << "RAW is NOT NULL: empty, not null";
}

// The expected cells follow from the four records. AVG(QTY) is (3 + 10 + 7 + 3) / 4 = 5.75 and its
// distinct values are 3, 7 and 10. The find query matches Anna ab and Cab, but starting at record
// 2 leaves record 3. VAL reads '12.5kg' up to the first letter, so adding 1 gives 13.5.
TEST_F(FoxCommands, QueriesReadBackNamedColumns) {
  // The full path in quotes; other cases use the bare name, so both ways of naming the table are
  // covered.
  const std::string f = "\"" + Path("items.dbf") + "\"";
  struct Case {
    std::string text;
    std::vector<std::vector<std::string>> rows;
  } cases[] = {
      {"SELECT ID, NAME FROM items WHERE QTY = 3 ORDER BY NAME DESC",
       {{"4", "Dora"}, {"1", "Anna ab"}}},
      // The find query: LIKE over the trimmed, upper-cased texts, from a record on.
      {"SELECT RECNO() AS rn FROM " + f +
           " WHERE (LIKE(UPPER('*ab*'), UPPER(ALLTRIM(NAME))) OR "
           "LIKE(UPPER('*ab*'), UPPER(STR(QTY)))) AND RECNO()>=2 ORDER BY rn",
       {{"3"}}},
      {"SELECT RECNO() AS rn FROM " + f + " WHERE LIKE('?o*', NAME) ORDER BY rn DESC",
       {{"4"}, {"2"}}},
      // The statistics dialog's cells, with keywords as aliases.
      {"SELECT SUM(PRICE) AS sum FROM " + f, {{"24.5"}}},
      {"SELECT MIN(NAME) AS min, MAX(QTY) AS max FROM " + f, {{"Anna ab", "10"}}},
      {"SELECT AVG(QTY) AS average FROM " + f, {{"5.75"}}},
      {"SELECT COUNT(DISTINCT(QTY)) AS distinct FROM " + f, {{"3"}}},
      {"SELECT CNT(DISTINCT(QTY)) FROM " + f, {{"3"}}},
      {"SELECT CNT(*) FROM items WHERE SOLD IS NULL", {{"3"}}},
      {"SELECT STR(PRICE, 8, 2), DTOC(SOLD), LEN(ALLTRIM(NAME)), SUBSTR(NAME, 2, 3) FROM items "
       "WHERE ID = 1",
       {{"    1.50", "01/31/2024", "7", "nna"}}},
      {"SELECT VAL('12.5kg') + 1, IIF(QTY > 5, 'many', 'few') FROM items WHERE ID = 2",
       {{"13.5", "many"}}},
      {"SELECT QTY, CNT(*) AS n FROM items GROUP BY QTY ORDER BY QTY",
       {{"3", "2"}, {"7", "1"}, {"10", "1"}}},
      {"SELECT NOTE FROM items WHERE NOTE = 'third'", {{"third"}}},
      {"SELECT NAME FROM items WHERE SOLD = {^2024-01-31}", {{"Anna ab"}}},
      {"SELECT NAME FROM 'items' WHERE NAME = \"Bob's\"", {{"Bob's"}}},
      {"SELECT NAME FROM [items.dbf] WHERE QTY BETWEEN 4 AND 9 OR ID IN (4, 5)",
       {{"Cab"}, {"Dora"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Rows(c.text), c.rows);
  }
}

// The orders are chosen to leave gaps on both sides: item 2 has two orders, items 3 and 4 have
// none, and one order names item 9, which does not exist.
TEST_F(FoxCommands, JoinsOneAfterAnother) {
  Run("CREATE TABLE orders (ITEM I, AMOUNT N(6,2))");
  Run("INSERT INTO orders VALUES (2, 10.5)");
  Run("INSERT INTO orders VALUES (1, 3)");
  Run("INSERT INTO orders VALUES (2, 1.25)");
  Run("INSERT INTO orders VALUES (9, 4)");
  using Rows_ = std::vector<std::vector<std::string>>;
  // The inner join drops the order for item 9 and repeats Bob's for its two orders.
  EXPECT_EQ(Rows("SELECT i.NAME, o.AMOUNT FROM items i JOIN orders o ON i.ID = o.ITEM "
                 "ORDER BY o.AMOUNT"),
            (Rows_{{"Bob's", "1.25"}, {"Anna ab", "3"}, {"Bob's", "10.5"}}));
  // QTY < 10 takes out Bob's with its 10. Items 3 and 4 stay through the left join, and a sum over
  // no order is null, not 0.
  EXPECT_EQ(Rows("SELECT i.ID, SUM(o.AMOUNT) AS total FROM items AS i LEFT OUTER JOIN orders o "
                 "ON o.ITEM = i.ID WHERE i.QTY < 10 GROUP BY i.ID ORDER BY i.ID"),
            (Rows_{{"1", "3"}, {"3", "<null>"}, {"4", "<null>"}}));
  // The right join keeps the order for item 9 with nulls on the item side, which the WHERE then
  // picks out.
  EXPECT_EQ(Rows("SELECT o.ITEM FROM items i RIGHT JOIN orders o ON i.ID = o.ITEM "
                 "WHERE i.ID IS NULL"),
            (Rows_{{"9"}}));
  // LEFT and RIGHT stay functions.
  EXPECT_EQ(Rows("SELECT LEFT(NAME, 2), RIGHT(ALLTRIM(NAME), 2) FROM items WHERE ID = 1"),
            (Rows_{{"An", "ab"}}));
}

TEST_F(FoxCommands, RecordChangesReportWhatTheyChanged) {
  // These cases build on one another and cannot be reordered. The first turns QTY 3 into 4 in
  // records 1 and 4; the last counts 3, since Cab was already deleted by then.
  struct Case {
    std::string text;
    int affected;
  } cases[] = {
      {"UPDATE items SET QTY = QTY + 1 WHERE QTY = 3", 2},
      {"UPDATE \"" + Path("items.dbf") + "\" SET NAME=\"Eve\", PRICE=1 WHERE ID = 4", 1},
      {"DELETE FROM items WHERE NAME = 'Cab'", 1},
      // A deleted record takes no part any more.
      {"UPDATE items SET QTY = 0 WHERE NAME = 'Cab'", 0},
      {"DELETE FROM \"" + Path("items.dbf") + "\"", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Run(c.text).RowsAffected, c.affected);
  }
  // Deleting only marks a record: all four are still in the file, with * in place of the leading
  // blank.
  EXPECT_EQ(Records("items.dbf"),
            (std::vector<std::string>{"*1|Anna ab|4|1.5|2024-01-31|first note",
                                      "*2|Bob's|10|20|<null>|<null>", "*3|Cab|7|2.25|<null>|third",
                                      "*4|Eve|4|1|<null>|<null>"}));
  // DELETED() lets the deleted records take part.
  EXPECT_EQ(Rows("SELECT RECNO() AS rn FROM items WHERE DELETED() AND QTY > 5"),
            (std::vector<std::vector<std::string>>{{"2"}, {"3"}}));
}

TEST_F(FoxCommands, InsertTakesParametersAndSelects) {
  TQueryParams params;
  // Parameters are bound by name without the colon that the command text puts before them.
  params.SetValue("n", TExprValue::String("Fay"));
  params.SetValue("q", TExprValue::Integer(8));
  EXPECT_EQ(Run("INSERT INTO items (NAME, QTY, PRICE) VALUES (:n, :q, 4)", &params).RowsAffected,
            1);
  Run("CREATE TABLE stats (Func c(10), [NAME] c(254), [QTY] c(254))");
  // QTY now adds up to 3 + 10 + 7 + 3 + 8 = 31, the new record included. The target's NAME is not
  // listed and becomes null.
  Run(With("INSERT INTO \"%s\" (Func, QTY) SELECT \"Sum\", SUM(QTY) AS QTY FROM items",
           "stats.dbf"));
  Run("INSERT INTO stats (Func, NAME, QTY) SELECT \"Minimum\", MIN(NAME) AS NAME, MIN(QTY) AS QTY "
      "FROM items");
  Run("INSERT INTO stats VALUES (\"Distinct\", '5', '4')");
  // ALLTRIM of a null stays null, so the Sum record keeps its null NAME through this update.
  Run("UPDATE stats SET NAME=ALLTRIM(NAME), QTY=ALLTRIM(QTY)");
  EXPECT_EQ(Records("stats.dbf"),
            (std::vector<std::string>{" Sum|<null>|31", " Minimum|Anna ab|3", " Distinct|5|4"}));
  // The new record takes the next counter value after the four of the fixture.
  EXPECT_EQ(Rows("SELECT ID FROM items WHERE NAME = 'Fay'"),
            (std::vector<std::vector<std::string>>{{"5"}}));
}

TEST_F(FoxCommands, SortDialogTable) {
  const std::string sort = Path("Sort_items.dbf");
  // Integer and character fields are accepted here with a width and decimals in brackets.
  Run("CREATE TABLE \"" + sort + "\" (sort I(4,0), fieldname C(10,0), direction C(10,0))");
  for (const char* name : {"ID", "NAME", "QTY"})
    Run("INSERT INTO \"" + sort + "\" VALUES (0, '" + name + "', 'ASC')");
  // Every sort starts at 0. QTY becomes 1 and ID 2; lowering those above 1 brings ID to 1, and QTY
  // then goes back to 0. That takes QTY out of the order and closes the gap it leaves.
  Run("UPDATE \"" + sort + "\" SET sort=1 WHERE fieldname='QTY'");
  Run("UPDATE \"" + sort + "\" SET sort=2 WHERE fieldname='ID'");
  Run("UPDATE \"" + sort + "\" SET sort=sort-1 WHERE sort>1");
  Run("UPDATE \"" + sort + "\" SET sort=0 WHERE fieldname='QTY'");
  Run("SELECT * FROM \"" + sort + "\" INTO TABLE \"" + sort + "~\" ORDER BY sort");
  // NAME and QTY tie at 0 and come out in the order of their records. The target name ends in
  // .dbf~ and is used as written.
  EXPECT_EQ(Records("Sort_items.dbf~"),
            (std::vector<std::string>{" 0|NAME|ASC", " 0|QTY|ASC", " 1|ID|ASC"}));
  EXPECT_EQ(Rows("SELECT fieldname FROM \"" + sort + "\" WHERE sort = 0 ORDER BY fieldname"),
            (std::vector<std::vector<std::string>>{{"NAME"}, {"QTY"}}));
}

TEST_F(FoxCommands, TableNamesResolveInTheDataSource) {
  // A bare name lands in the data folder with .dbf added, while a name that has an extension, as
  // copy.dbf~ below, keeps it.
  Run("SELECT * FROM items INTO TABLE copy");
  EXPECT_TRUE(Exists("copy.dbf"));
  Run("SELECT * FROM items INTO DBF copy.dbf~");
  EXPECT_TRUE(Exists("copy.dbf~"));
  EXPECT_EQ(Rows("SELECT CNT(*) FROM copy.dbf~"), (std::vector<std::vector<std::string>>{{"4"}}));
  // With the file name in capitals, the lower-case name in the query must still find it, also
  // where the file system tells case apart.
  std::filesystem::rename(Path("copy.dbf"), Path("UPPER.DBF"));
  EXPECT_EQ(Rows("SELECT CNT(*) FROM upper"), (std::vector<std::vector<std::string>>{{"4"}}));
}

TEST_F(FoxCommands, FaultsNameTheirPart) {
  // Taken before the faulty commands, some of which try to change items, so that the end of the
  // test can show the table is byte for byte the same.
  const std::string before = Bytes("items.dbf");
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"SELECT * FROM \"" + dir.Path() + "/it\"\"ems.dbf\"", "holds its own quote"},
      {"SELECT * FROM 'it''ems'", "holds its own quote"},
      {"SELECT * FROM nosuch", "nosuch.dbf\" does not exist"},
      {"SELECT NOSUCH FROM items", "NOSUCH"},
      {"SELECT * FROM items WHERE", "ends too early"},
      {"UPDATE items SET QTY = 1 WHER ID = 1", "Syntax error at \"WHER\""},
      {"CREATE TABLE t2 (A X(3))", "Field A: unknown type \"X\""},
      {"CREATE TABLE t2 (A C)", "Field A: type C needs a width"},
      {"CREATE TABLE t2 (A N(5,5))", "decimals must be less than the width"},
      {"CREATE TABLE t2 (A C AUTOINC)", "AUTOINC needs an Integer field"},
      {"ALTER TABLE items DROP NOSUCH", "field NOSUCH does not exist"},
      {"ALTER TABLE items ADD NAME C(5)", "field NAME already exists"},
      {"SELECT * FROM items WHERE SOLD = {^2024-02-30}", "is not a date"},
      {"SELECT LIKE('a') FROM items", "Syntax error at \")\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Only a part of the message is compared, so the wording around it may change without breaking
    // the case.
    const std::string error = ErrorOf([&] { Run(c.text); });
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  EXPECT_EQ(Bytes("items.dbf"), before);
  // Four of the cases try to create t2; a rejected field definition must leave no file behind.
  EXPECT_FALSE(Exists("t2.dbf"));
}

}  // namespace

namespace {

TEST(FoxConnection, CommandsAndQueriesOverAConnectionText) {
  TTempDir dir;
  TFoxConnection c("Provider=VFPOLEDB.1;Data Source=" + dir.Path() +
                   "/;Password=\"\";Collating Sequence=MACHINE");
  // The folder is kept as the text gives it, with its trailing slash.
  EXPECT_EQ(c.DataSource(), dir.Path() + "/");
  c.Open();
  TFoxCommand create(c);
  create.CommandText =
      "CREATE TABLE \"" + dir.File("t.dbf") + "\" (sort I(4,0), fieldname C(10,0))";
  // Creating a table affects no records, so the result is 0.
  EXPECT_EQ(create.Execute(), 0);
  TFoxCommand insert(c);
  insert.CommandText = "INSERT INTO t VALUES (:n, :f)";
  // One command object runs twice, with the parameter values replaced in between. The higher sort
  // value goes in first, so record order and sort order differ.
  for (int n : {2, 1}) {
    insert.Parameters.SetValue("n", TExprValue::Integer(n));
    insert.Parameters.SetValue("f", TExprValue::String("F" + std::to_string(n)));
    EXPECT_EQ(insert.Execute(), 1);
  }
  TFoxResultQuery q(c);
  q.CommandText = "SELECT RECNO() AS rn, fieldname FROM t ORDER BY sort";
  q.Open();
  EXPECT_EQ(q.RowsAffected(), 2);
  // Opening leaves the query on its first row. Sorting puts value 1 first, and that is record 2
  // with the text F1.
  EXPECT_EQ(q.FieldByName("rn")->AsInteger(), 2);
  EXPECT_EQ(q.FieldByName("fieldname")->AsString(), "F1");
  q.Close();

  struct Case {
    std::string text, message;
  } cases[] = {
      {"Provider=VFPOLEDB.1;Password=\"\"", "\"Data Source\" is missing"},
      {"Data Source=/tmp;Collating Sequence=GENERAL", "GENERAL\" is not supported"},
      {"Data Source=\"/tmp", "quote is not closed"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    // The connection is built inside the lambda, because these faults are raised by the
    // constructor, before any Open.
    EXPECT_NE(ErrorOf([&] { TFoxConnection bad(k.text); }).find(k.message), std::string::npos);
  }
  // A folder that does not exist passes the constructor and is reported by Open.
  TFoxConnection missing("Data Source=" + dir.File("nosuch"));
  EXPECT_NE(ErrorOf([&] { missing.Open(); }).find("is not a folder"), std::string::npos);
}

}  // namespace
