// varnel-cli sql over a folder of DBF files: output forms and errors.
#include <gtest/gtest.h>

#include "tests/engine/engine_test_support.h"
#include "tests/support/cli_runner.h"

namespace {

TEST(QueryCli, PrintsRowsAsTextJsonAndCsv) {
  TTempDir dir;
  TDbfBuilder people(xBaseIII);
  people.Field("NAME", 'C', 5).Field("AGE", 'N', 3).Field("OK", 'L', 1);
  // The third name holds both a comma and a quote, so the CSV output has to quote the field and
  // double the quote.
  people.Values({"Ann", "30", "T"}).Values({"Bob", "25", "F"}).Values({"Cy,\"", "41", "?"});
  // A deleted record must not show up anywhere: COUNT(*) gives 3, and age 50 is missing from the
  // rows with age > 26.
  people.Values({"Del", "50", "T"}, /*deleted=*/true);
  // The mixed-case name checks that the table people is found whatever the case of the file name
  // and its extension.
  people.WriteTo(dir.File("People.DBF"));
  TDbfBuilder towns(xBaseIII);
  towns.Field("NAME", 'C', 5).Values({"Ann"});
  towns.WriteTo(dir.File("towns.dbf"));

  TRun r = Cli(
      dir, {"sql", "--dir", dir.Path(),
            "SELECT p.name, age, ok FROM people p JOIN towns ON p.name = towns.name", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Only Ann has a partner in towns. Numbers and logicals are unquoted, the qualifier of p.name is
  // gone from the heading, and the field's padding blanks are trimmed.
  EXPECT_EQ(r.out,
            "{\"fields\": [\"name\", \"age\", \"ok\"],\n\"rows\": [\n"
            "[\"Ann\", 30, true]\n]}\n");

  r = Cli(dir, {"sql", "--dir", dir.Path(),
                "SELECT name, age FROM people WHERE age > 26 ORDER BY age DESC", "--csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "name,age\n\"Cy,\"\"\",41\nAnn,30\n");

  r = Cli(dir, {"sql", "--dir", dir.Path(), "SELECT COUNT(*) AS n FROM people"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "n\n3\n");

  // The program's own functions are there as in the SQL window; INC() counts each run anew.
  for (int run = 0; run < 2; ++run) {
    r = Cli(dir, {"sql", "--dir", dir.Path(),
                  "SELECT INC() AS n, ROUNDEX(age / 7, 2) AS r FROM people", "--csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    // 30 / 7 = 4.2857 gives 4.29. A counter kept between runs would start at 4 the second time.
    EXPECT_EQ(r.out, "n,r\n1,4.29\n2,3.57\n3,5.86\n");
  }

  r = Cli(dir, {"sql", "--dir", dir.Path(), "SELECT * FROM nowhere"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "varnel-cli: DataSet nowhere doesn't exists\n");
  r = Cli(dir, {"sql", "SELECT * FROM people"});
  // A missing --dir gives status 2, while a query that fails gives 1.
  EXPECT_EQ(r.status, 2);
}

// The first keyword decides (a leading TOP n skipped), not words further on.
TEST(QueryCli, RoutesByTheFirstKeyword) {
  TTempDir dir;
  TDbfBuilder people(xBaseIII);
  people.Field("NAME", 'C', 6).Field("UPDATED", 'L', 1);
  // The data holds a statement keyword as a value, and the field name UPDATED begins with another,
  // so a search through the whole text would pick the wrong route.
  people.Values({"delete", "T"}).Values({"Bob", "F"});
  people.WriteTo(dir.File("people.dbf"));
  TRun r = Cli(dir, {"sql", "--dir", dir.Path(), "TOP 2 SELECT name FROM people", "--csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "name\ndelete\nBob\n");
  r = Cli(dir, {"sql", "--dir", dir.Path(),
                "SELECT name, updated FROM people WHERE name = 'delete'", "--csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "name,updated\ndelete,true\n");
}

}  // namespace
