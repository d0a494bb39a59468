// The SQL panel's reading of typed commands: verbs, table references rewritten by tokens
// (verbs, fields and strings that contain a table's name untouched, aliases and joins kept,
// every file name quoted with a delimiter it does not contain), targets and sources. Each
// rewritten text is also parsed by the command layer, which must find the same files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "platform/exception.h"
#include "provider/fox_parser.h"
#include "tabulon/sql_references.h"
#include "tests/tabulon/tabulon_test_support.h"

namespace {

// Gives typed lines to PlanSqlCommand, compares the resulting text, target, sources and overwrite
// flag, and has ParseFoxCommand read the text again. Context supplies what a main window would:
// open windows with their files, a current folder and a work folder. A name is looked up among the
// windows first, then in the current folder, or in the work folder if there is no current one. The
// window files are picked so that between them they need all three delimiters: double quotes,
// single quotes and brackets. Further tests call the verb, resolving and quoting functions
// directly.
TSqlReferenceContext Context() {
  TSqlReferenceContext c;
  c.windows = {{"CUSTOMERS", "/data/customers.dbf"},
               {"Table_2010_sales", "/data/2010 sales.dbf"},
               {"ORDERS", "/data/it's \"q\".dbf"},
               {"NOTES", "/data/say \"hi\".dbf"}};
  c.current_folder = "/data/";
  c.work_folder = "/work/";
  return c;
}

// Added to a select that names no target of its own. The path is Context's work folder plus
// Query.dbf, so the two must be changed together.
const QString kQuery = QStringLiteral(" INTO DBF \"/work/Query.dbf\"");

TEST(SqlReferencesTest, RewritesTableReferencesByTokens) {
  // `ask` is true where the user names a file to be made, by INTO TABLE, INTO DBF or CREATE, and
  // false for Query.dbf and for verbs that change an existing table. `sources` is filled for
  // select alone, in the order of the text; an insert that reads from a select leaves it empty.
  // `target` is empty for INTO CURSOR.
  struct Case {
    const char* line;
    QString text;
    const char* target;
    bool ask;
    QStringList sources;
  };
  // A name with no window, such as t, becomes a file in the current folder. An alias is added only
  // if the window's name differs from the file's base name, letter case aside: CUSTOMERS needs
  // none for customers.dbf, while ORDERS gets one. The added INTO clause goes before a closing
  // semicolon.
  const Case cases[] = {
      {"select * from customers where city = 'Paris'",
       "select * from \"/data/customers.dbf\" where city = 'Paris'" + kQuery,
       "/work/Query.dbf",
       false,
       {"/data/customers.dbf"}},
      // A verb, a field and a string holding the table's name stay as written.
      {"update t set t = 't'", "update \"/data/t.dbf\" set t = 't'", "/data/t.dbf", false, {}},
      {"delete from t where note = 'from t'",
       "delete from \"/data/t.dbf\" where note = 'from t'",
       "/data/t.dbf",
       false,
       {}},
      {"UpDaTe customers SET customers = 1",
       "UpDaTe \"/data/customers.dbf\" SET customers = 1",
       "/data/customers.dbf",
       false,
       {}},
      {"select customers.name from customers",
       "select customers.name from \"/data/customers.dbf\"" + kQuery,
       "/work/Query.dbf",
       false,
       {"/data/customers.dbf"}},
      // Aliases and joins; a path with both quotes goes between brackets, one with " between '.
      {"select c.name, o.qty from customers c join orders o on c.id = o.cid where o.qty > 1",
       "select c.name, o.qty from \"/data/customers.dbf\" c join [/data/it's \"q\".dbf] o on "
       "c.id = o.cid where o.qty > 1" +
           kQuery,
       "/work/Query.dbf",
       false,
       {"/data/customers.dbf", "/data/it's \"q\".dbf"}},
      {"select * from customers AS a left outer join notes b on left(a.name, 1) = b.x "
       "right join t on b.x = t.x order by 1",
       "select * from \"/data/customers.dbf\" AS a left outer join '/data/say \"hi\".dbf' b on "
       "left(a.name, 1) = b.x right join \"/data/t.dbf\" on b.x = t.x order by 1" +
           kQuery,
       "/work/Query.dbf",
       false,
       {"/data/customers.dbf", "/data/say \"hi\".dbf", "/data/t.dbf"}},
      // A window whose name is not its file's base name keeps that name as the alias.
      {"select Table_2010_sales.qty from Table_2010_sales",
       "select Table_2010_sales.qty from \"/data/2010 sales.dbf\" Table_2010_sales" + kQuery,
       "/work/Query.dbf",
       false,
       {"/data/2010 sales.dbf"}},
      {"select * from 'my table', customers.dbf, \"/other/x y.dbf\" z;",
       "select * from \"/data/my table.dbf\", \"/data/customers.dbf\", \"/other/x y.dbf\" z" +
           kQuery + ";",
       "/work/Query.dbf",
       false,
       {"/data/my table.dbf", "/data/customers.dbf", "/other/x y.dbf"}},
      {"select name from customers union all select name from t",
       "select name from \"/data/customers.dbf\" union all select name from \"/data/t.dbf\"" +
           kQuery,
       "/work/Query.dbf",
       false,
       {"/data/customers.dbf", "/data/t.dbf"}},
      {"select * from orders into table result",
       "select * from [/data/it's \"q\".dbf] orders into table \"/data/result.dbf\"",
       "/data/result.dbf",
       true,
       {"/data/it's \"q\".dbf"}},
      {"select * from customers into dbf 'my result.dbf' order by name",
       "select * from \"/data/customers.dbf\" into dbf \"/data/my result.dbf\" order by name",
       "/data/my result.dbf",
       true,
       {"/data/customers.dbf"}},
      {"select * from customers into cursor c",
       "select * from \"/data/customers.dbf\" into cursor c",
       "",
       false,
       {"/data/customers.dbf"}},
      {"insert into customers (name) values ('customers')",
       "insert into \"/data/customers.dbf\" (name) values ('customers')",
       "/data/customers.dbf",
       false,
       {}},
      {"insert into t select name from customers where name like 'insert into t%'",
       "insert into \"/data/t.dbf\" select name from \"/data/customers.dbf\" where name like "
       "'insert into t%'",
       "/data/t.dbf",
       false,
       {}},
      {"alter table customers add column tablex c(10)",
       "alter table \"/data/customers.dbf\" add column tablex c(10)",
       "/data/customers.dbf",
       false,
       {}},
      {"create table new (new c(10))",
       "create table \"/data/new.dbf\" (new c(10))",
       "/data/new.dbf",
       true,
       {}},
      {"pack customers", "pack \"/data/customers.dbf\"", "/data/customers.dbf", false, {}},
      {"PACK TABLE 'pack'", "PACK TABLE \"/data/pack.dbf\"", "/data/pack.dbf", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const TSqlCommandPlan plan = PlanSqlCommand(c.line, Context());
    EXPECT_EQ(plan.text, c.text);
    EXPECT_EQ(plan.target, QString::fromUtf8(c.target));
    EXPECT_EQ(plan.ask_overwrite, c.ask);
    EXPECT_EQ(plan.sources, c.sources);
    // The command layer reads the same files from the text.
    TFoxStatement st;
    // The folder passed here is deliberately a different one. A name left without its full path
    // would be resolved against it and fail the comparisons below.
    ParseFoxCommand(plan.text.toStdString(), "/elsewhere", st);
    for (const QString& source : c.sources)
      EXPECT_NE(std::find(st.Tables.begin(), st.Tables.end(), source.toStdString()),
                st.Tables.end())
          << source.toStdString();
    // The parser keeps a select's target in IntoPath and that of other verbs in Target. A select
    // into a cursor has no file to compare, so it takes neither branch.
    if (st.Kind == TFoxCommandKind::Select && *c.target) {
      EXPECT_EQ(st.IntoPath, c.target);
    } else if (st.Kind != TFoxCommandKind::Select) {
      EXPECT_EQ(st.Target, c.target);
    }
  }
}

TEST(SqlReferencesTest, AliasesReachTheCommandLayer) {
  TFoxStatement st;
  const TSqlCommandPlan plan = PlanSqlCommand(
      "select Table_2010_sales.qty, c.name from Table_2010_sales join customers c on 1 = 1",
      Context());
  ParseFoxCommand(plan.text.toStdString(), "/elsewhere", st);
  ASSERT_EQ(st.Query.TableList.size(), 2u);
  // This alias was added by the planner. The field prefix Table_2010_sales needs it, because the
  // file's base name is "2010 sales". The alias c below was typed by the user.
  EXPECT_EQ(st.Query.TableList[0].Alias, "Table_2010_sales");
  EXPECT_EQ(st.Query.TableList[1].Alias, "c");
}

TEST(SqlReferencesTest, VerbsAndLinesThatDoNothing) {
  EXPECT_EQ(SqlVerbOf("  select * from t"), TSqlVerb::Select);
  EXPECT_EQ(SqlVerbOf("Pack t"), TSqlVerb::Pack);
  // The verb must be the whole first word: "selection" merely starts with one, 'select' in quotes
  // is a string, and in "7 pack" a number comes first.
  for (const char* line : {"", "   ", "help", "selection from t", "'select' from t", "7 pack"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(SqlVerbOf(line), TSqlVerb::None);
    const TSqlCommandPlan plan = PlanSqlCommand(line, Context());
    EXPECT_EQ(plan.verb, TSqlVerb::None);
    EXPECT_TRUE(plan.target.isEmpty());
  }
}

TEST(SqlReferencesTest, ResolvesAgainstWindowsFoldersAndLetterCase) {
  TTablesDir dir;
  const QString file = dir.Table("Mixed");
  TSqlReferenceContext c;
  c.current_folder = dir.Folder() + '/';
  c.work_folder = "/work/";
  EXPECT_EQ(ResolveSqlReference("MIXED", c), file) << "found whatever the letter case";
  // A name with an extension keeps it as typed, so no second .dbf is added. This holds for
  // "t.dbf~" below as well, while "/abs/t" has none and gets .dbf.
  EXPECT_EQ(ResolveSqlReference("other.DBF", c), dir.Folder() + "/other.DBF");
  EXPECT_EQ(ResolveSqlReference("/abs/t", c), "/abs/t.dbf");
  EXPECT_EQ(ResolveSqlReference("t.dbf~", c), dir.Folder() + "/t.dbf~");
  // Mixed.dbf still exists in the current folder, so the next check shows that the window wins
  // over a file that would also match.
  c.windows = {{"Mixed", "/x/elsewhere.dbf"}};
  EXPECT_EQ(ResolveSqlReference("mixed", c), "/x/elsewhere.dbf") << "a window name comes first";
  c.current_folder.clear();
  EXPECT_EQ(ResolveSqlReference("q", c), "/work/q.dbf") << "no table open: the work folder";
}

TEST(SqlReferencesTest, QuotesWithADelimiterTheNameDoesNotContain) {
  // Double quotes are the first choice, single quotes come next if the name contains a double
  // quote, and brackets are used if it contains both.
  EXPECT_EQ(QuoteFoxName("/a b/t.dbf"), "\"/a b/t.dbf\"");
  EXPECT_EQ(QuoteFoxName("/a\"b/t.dbf"), "'/a\"b/t.dbf'");
  EXPECT_EQ(QuoteFoxName("/a\"b'c/t.dbf"), "[/a\"b'c/t.dbf]");
  // With both quotes and either bracket in the name no delimiter is left. A line break is refused
  // even though the third name contains no quotes at all.
  for (const char* bad : {"/a\"b'c[/t.dbf", "/a\"b'c]/t.dbf", "/a\nb/t.dbf"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(QuoteFoxName(bad), Exception);
  }
  TSqlReferenceContext c = Context();
  c.windows.push_back({"ODD", "/data/a\"b'c[d].dbf"});
  // The exception passes through the planner, so the caller gets no half-quoted command to run.
  EXPECT_THROW(PlanSqlCommand("update odd set x = 1", c), Exception);
}

}  // namespace
