// The command grammar on its own: table names, strings and the clauses it records.
#include <gtest/gtest.h>

#include "provider/fox_errors.h"
#include "provider/fox_parser.h"
#include "tests/engine/engine_test_support.h"

namespace {

// Parses command texts into a TFoxStatement and checks the clauses recorded there, without running
// any command. ParseFoxCommand takes the folder that relative table names are resolved against and
// fills the statement passed to it. The tests go from table names and their file paths to field
// clauses, ALTER actions and the places where INTO may stand.
TEST(FoxParser, TableNamesAndTheirFiles) {
  struct Case {
    std::string text, table;
  } cases[] = {
      {"PACK customers", "/data/customers.dbf"},
      {"PACK \"/other/Orders.DBF\"", "/other/Orders.DBF"},
      {"PACK 'sub/x'", "/data/sub/x.dbf"},
      {"PACK [with blank]", "/data/with blank.dbf"},
      {"PACK TABLE query.dbf~", "/data/query.dbf~"},
      {"PACK \"it's.dbf\"", "/data/it's.dbf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TFoxStatement st;
    ParseFoxCommand(c.text, "/data", st);
    EXPECT_EQ(st.Kind, TFoxCommandKind::Pack);
    // A bare name gains the folder and .dbf, so customers becomes /data/customers.dbf; an absolute
    // path and an extension already there, even .dbf~, stay as written.
    EXPECT_EQ(st.Target, c.table);
  }
}

TEST(FoxParser, FieldClauses) {
  TFoxStatement st;
  ParseFoxCommand(
      "CREATE TABLE x FREE (name c(10), type c(20), width n(3), decimal n(2), null c(5), "
      "nextvalue i(4), step n(2), d B(3), e B(8,2), id I AUTOINC NEXTVALUE 7 STEP 2, "
      "p N(10,2) NOT NULL, q V(5) NULL)",
      "/data", st);
  // Words of the grammar such as type, null and step also serve as column names, so all twelve
  // entries count as fields.
  ASSERT_EQ(st.Fields.size(), 12u);
  const TFoxFieldClause& name = st.Fields[0];
  EXPECT_EQ(name.Name, "name");
  EXPECT_EQ(name.Type, 'C');
  EXPECT_EQ(name.Width, 10);
  EXPECT_TRUE(name.Nullable);
  EXPECT_EQ(st.Fields[4].Name, "null");
  EXPECT_EQ(st.Fields[7].Decimals, 3) << "B(d) gives the decimals";
  // -1 means that no width was given: the single number in B(3) went to Decimals.
  EXPECT_EQ(st.Fields[7].Width, -1);
  EXPECT_EQ(st.Fields[8].Width, 8);
  EXPECT_EQ(st.Fields[8].Decimals, 2);
  EXPECT_TRUE(st.Fields[9].AutoInc);
  EXPECT_EQ(st.Fields[9].NextValue, 7);
  EXPECT_EQ(st.Fields[9].Step, 2);
  EXPECT_FALSE(st.Fields[10].Nullable);
  EXPECT_TRUE(st.Fields[11].Nullable);
  EXPECT_EQ(st.Fields[11].Type, 'V');
}

TEST(FoxParser, AlterActions) {
  TFoxStatement st;
  ParseFoxCommand(
      "ALTER TABLE \"/d/t.dbf\" ADD COLUMN a C(3) DROP b RENAME COLUMN c TO d "
      "ALTER e N(12,2)",
      "/data", st);
  // No commas separate the actions: each ends where the next action word begins, and COLUMN may be
  // left out.
  ASSERT_EQ(st.Alter.size(), 4u);
  EXPECT_EQ(st.Alter[0].Kind, TFoxAlterKind::Add);
  EXPECT_EQ(st.Alter[1].Kind, TFoxAlterKind::Drop);
  EXPECT_EQ(st.Alter[1].Field.Name, "b");
  EXPECT_EQ(st.Alter[2].NewName, "d");
  EXPECT_EQ(st.Alter[3].Field.Width, 12);
}

TEST(FoxParser, IntoStandsAfterFromOrAtTheEnd) {
  for (const char* text : {"SELECT * FROM a INTO TABLE b WHERE x = 1 ORDER BY x",
                           "SELECT * FROM a WHERE x = 1 ORDER BY x INTO DBF b"}) {
    SCOPED_TRACE(text);
    TFoxStatement st;
    ParseFoxCommand(text, "/data", st);
    EXPECT_EQ(st.IntoPath, "/data/b.dbf");
    EXPECT_FALSE(st.Query.WhereStr.empty());
    EXPECT_EQ(st.Query.OrderByList.size(), 1u);
  }
  TFoxStatement st;
  // A statement takes one INTO clause, so the second is refused as a syntax error at that word.
  EXPECT_NE(ErrorOf([&] {
              ParseFoxCommand("SELECT * FROM a INTO CURSOR c INTO TABLE b", "/d", st);
            }).find("Syntax error at \"INTO\""),
            std::string::npos);
}

}  // namespace
