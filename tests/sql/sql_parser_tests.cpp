// SQL scanner and grammar: emitted expression texts, the analyser's lists, and syntax
// errors with their positions.
#include <gtest/gtest.h>

#include "sql/expr_parser.h"
#include "sql/sql_errors.h"
#include "sql/sql_parser.h"

namespace {

// Parses with the throwing overload, so a syntax error surfaces as an exception in the calling
// test. The analyser lives on the heap and the caller owns it: subqueries point back to it through
// ParentAnalizer, so its address must not change when it is returned.
std::unique_ptr<TSqlAnalizer> Parse(const std::string& sql) {
  auto a = std::make_unique<TSqlAnalizer>();
  TSqlParseOptions options;
  // A fixed clock makes the text emitted for NOW predictable: 45000.5.
  options.Now = [] { return 45000.5; };
  ParseSqlStatement(sql, *a, options);
  return a;
}

// Uses the overload that reports an error through its result and a TSqlSyntaxError instead of
// throwing. It returns "accepted" for a valid statement, so that tests compare one string either
// way.
std::string ParseError(const std::string& sql) {
  TSqlAnalizer a;
  TSqlSyntaxError e;
  if (ParseSqlStatement(sql, a, e)) return "accepted";
  return SyntaxErrorText(e);
}

// A statement and the text expected for it. ColumnTexts compares it with the first column,
// WhereTexts reuses the struct for the WHERE text.
struct TextCase {
  const char* sql;
  const char* column;  // text of the first column
};

// The parser rewrites expressions into the text that TExprParser reads. In the expected strings
// "\\f" is a backslash and the letter f, the marker put before a quoted field name, not a form
// feed.
TEST(SqlEmit, ColumnTexts) {
  // OR followed by AND gets parentheses, while a AND b OR c already groups correctly from left to
  // right and stays bare. The minus in -2 ^ 2 applies to the whole power. SQL forms become
  // function calls, such as TRIM(BOTH ...) with a final 2, and literals become numbers: $FF is 255
  // and #1/2/2000#, read month first, is day 36527.
  const TextCase cases[] = {
      {"SELECT a FROM t", "\\f\"a\""},
      {"SELECT t.a FROM t", "\\f\"t.a\""},
      {"SELECT [my field] FROM t", "\\f\"[my field]\""},
      {"SELECT 'O''Brien' FROM t", "'O''Brien'"},
      {"SELECT TRUE, FALSE FROM t", "True"},
      {"SELECT a + b * c FROM t", "\\f\"a\" + \\f\"b\" * \\f\"c\""},
      {"SELECT (a + b) * c FROM t", "(\\f\"a\" + \\f\"b\") * \\f\"c\""},
      {"SELECT a - (b - c) FROM t", "\\f\"a\" - (\\f\"b\" - \\f\"c\")"},
      {"SELECT -a FROM t", "-\\f\"a\""},
      {"SELECT -2 ^ 2 FROM t", "-(2 ^ 2)"},
      {"SELECT 2 ^ 3 ^ 2 FROM t", "2 ^ 3 ^ 2"},
      {"SELECT a OR b AND c FROM t", "\\f\"a\" OR (\\f\"b\" AND \\f\"c\")"},
      {"SELECT a AND b OR c FROM t", "\\f\"a\" AND \\f\"b\" OR \\f\"c\""},
      {"SELECT a = 1 AND b = 2 FROM t", "\\f\"a\" = 1 AND \\f\"b\" = 2"},
      {"SELECT a || 'x' FROM t", "\\f\"a\" + 'x'"},
      {"SELECT a MOD 2 DIV 3 SHL 1 FROM t", "\\f\"a\" MOD 2 DIV 3 SHL 1"},
      {"SELECT UPPER(a) FROM t", "UPPER(\\f\"a\")"},
      {"SELECT f() FROM t", "f()"},
      {"SELECT f(*) FROM t", "f(*)"},
      {"SELECT COPY(a, 1, 2) FROM t", "COPY(\\f\"a\", 1, 2)"},
      {"SELECT TRIM(LEADING 'x' FROM a) FROM t", "SQLTRIM('x', \\f\"a\", 0)"},
      {"SELECT TRIM(BOTH ' ' FROM a) FROM t", "SQLTRIM(' ', \\f\"a\", 2)"},
      {"SELECT EXTRACT(MINUTE FROM d) FROM t", "MIN(\\f\"d\")"},
      {"SELECT SUBSTRING(a FROM 2 FOR 3) FROM t", "COPY(\\f\"a\",2,3)"},
      {"SELECT SUBSTRING(a FROM 2) FROM t", "COPY(\\f\"a\",2,LENGTH(\\f\"a\"))"},
      {"SELECT CASE WHEN a = 1 THEN 'x' WHEN a = 2 THEN 'y' ELSE 'z' END FROM t",
       "CASE WHEN \\f\"a\" = 1 THEN 'x' WHEN \\f\"a\" = 2 THEN 'y' ELSE 'z' END"},
      {"SELECT SUM(a) * 2 FROM t", "{Aggregate 0} * 2"},
      {"SELECT :p + 1 FROM t", ":p + 1"},
      {"SELECT $FF FROM t", "255"},
      {"SELECT #1/2/2000# FROM t", "36527"},
      {"SELECT NOW FROM t", "45000.5"},
      {"SELECT 1.5 FROM t", "1.5"},
      {"SELECT .5e+3 FROM t", ".5e+3"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.sql);
    try {
      auto a = Parse(c.sql);
      // Fatal, as the next line reads the first column. It ends the whole test, unlike an
      // exception, which is caught so that the next case runs.
      ASSERT_FALSE(a->ColumnList.empty());
      // Only the first column is compared, so the case with TRUE, FALSE checks just "True".
      EXPECT_EQ(a->ColumnList[0].ColumnExpr, c.column);
    } catch (const Exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

// WHERE texts differ from column texts in one point: dates and NOW are wrapped in DummyDate(...),
// which StripDateWrappers removes again before evaluation.
TEST(SqlEmit, WhereTexts) {
  // The comparison is exact down to blanks, such as the one before NOT. BETWEEN becomes two
  // comparisons, with an outer pair of parentheses when it follows OR, and a value list becomes a
  // chain of equalities joined by OR. IN and NOT IN with a subquery become "=" and "<>" on a
  // {Subquery n} marker.
  const TextCase cases[] = {
      {"SELECT * FROM t WHERE a OR b AND c", "\\f\"a\" OR (\\f\"b\" AND \\f\"c\")"},
      {"SELECT * FROM t WHERE NOT a = b", " NOT (\\f\"a\" = \\f\"b\")"},
      {"SELECT * FROM t WHERE NOT a AND b", " NOT \\f\"a\" AND \\f\"b\""},
      {"SELECT * FROM t WHERE x BETWEEN 1 AND 5", "(\\f\"x\" >= 1) AND (\\f\"x\" <= 5)"},
      {"SELECT * FROM t WHERE c OR x BETWEEN 1 AND 5",
       "\\f\"c\" OR ((\\f\"x\" >= 1) AND (\\f\"x\" <= 5))"},
      {"SELECT * FROM t WHERE x BETWEEN a AND b",
       "(\\f\"x\" >= \\f\"a\") AND (\\f\"x\" <= \\f\"b\")"},
      {"SELECT * FROM t WHERE x IN (1, 2)", "( (\\f\"x\" = 1) OR (\\f\"x\" = 2) )"},
      {"SELECT * FROM t WHERE x NOT IN ('a')", "NOT ( (\\f\"x\" = 'a') )"},
      {"SELECT * FROM t WHERE x LIKE 'a%'", "SQLLIKE(\\f\"x\", 'a%', '')"},
      {"SELECT * FROM t WHERE x NOT LIKE 'a!%' ESCAPE '!'", "SQLNOTLIKE(\\f\"x\", 'a!%', '!')"},
      {"SELECT * FROM t WHERE x IS NULL", "ISNULL(\\f\"x\",TRUE)"},
      {"SELECT * FROM t WHERE x IS NOT NULL", "ISNULL(\\f\"x\",FALSE)"},
      {"SELECT * FROM t WHERE LEFT(x, 2) = 'ab'", "LEFT(\\f\"x\", 2) = 'ab'"},
      {"SELECT * FROM t WHERE d > #1/2/2000#", "\\f\"d\" > DummyDate(36527)"},
      {"SELECT * FROM t WHERE d < NOW", "\\f\"d\" < DummyDate(45000.5)"},
      {"SELECT * FROM t WHERE x IN (SELECT y FROM u)", "\\f\"x\" = {Subquery 0}"},
      {"SELECT * FROM t WHERE x NOT IN (SELECT y FROM u)", "\\f\"x\" <> {Subquery 0}"},
      {"SELECT * FROM t WHERE x > ALL (SELECT y FROM u)", "\\f\"x\" > {Subquery 0}"},
      {"SELECT * FROM t WHERE a + 1 = -b", "\\f\"a\" + 1 = -\\f\"b\""},
      {"SELECT * FROM t WHERE (a = 1 OR b = 2) AND c = 3",
       "(\\f\"a\" = 1 OR \\f\"b\" = 2) AND \\f\"c\" = 3"},
      {"SELECT * FROM t WHERE a = :p", "\\f\"a\" = :p"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.sql);
    try {
      // The temporary analyser lives until the end of this statement, so reading WhereStr from it
      // is valid.
      EXPECT_EQ(Parse(c.sql)->WhereStr, c.column);
    } catch (const Exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

// The emitted texts evaluate as SQL precedence says, once markers are resolved.
TEST(SqlEmit, EmittedTextsEvaluateWithSqlPrecedence) {
  // Values chosen so that wrong grouping shows: read from left to right, TRUE OR TRUE AND FALSE
  // would be false, and -2 ^ 2 would be 4 if the sign were applied first.
  const std::pair<const char*, bool> cases[] = {
      {"SELECT * FROM t WHERE TRUE OR TRUE AND FALSE", true},
      {"SELECT * FROM t WHERE NOT 1 = 2", true},
      {"SELECT * FROM t WHERE FALSE OR 3 BETWEEN 1 AND 5", true},
      {"SELECT * FROM t WHERE NOT 3 IN (1, 2)", true},
      {"SELECT * FROM t WHERE -2 ^ 2 = -4", true},
  };
  for (const auto& [sql, expected] : cases) {
    SCOPED_TRACE(sql);
    auto a = Parse(sql);
    // The texts hold constants and no field markers, so the evaluator can be created with null
    // arguments.
    TExprParser parser(nullptr, nullptr);
    parser.ParseExpression(a->WhereStr);
    EXPECT_EQ(parser.Expression()->GetAsBoolean(), expected);
  }
}

// Checks how the column list is split up: captions, casts, aggregates and subqueries are kept
// beside the column's text.
TEST(SqlLists, SelectColumnsAndCaptions) {
  auto a = Parse(
      "SELECT DISTINCT a AS x, t.b y, SUM(c), COUNT(DISTINCT d), COUNT(*), "
      "CAST(e AS CHAR(12)) z, CAST(f AS INTEGER), u.*, (SELECT MAX(k) FROM w) FROM t");
  EXPECT_EQ(a->Statement, ssSelect);
  EXPECT_TRUE(a->IsDistinct);
  // Nine items are written but eight columns result, because u.* goes to TableAllFields instead.
  ASSERT_EQ(a->ColumnList.size(), 8u);
  EXPECT_EQ(a->ColumnList[0].AsAlias, "x");
  EXPECT_TRUE(a->ColumnList[0].IsAsExplicit);
  EXPECT_EQ(a->ColumnList[1].AsAlias, "y");
  // Without an alias an aggregate gets a caption built from its function and argument.
  EXPECT_EQ(a->ColumnList[2].AsAlias, "SUM OF c");
  ASSERT_EQ(a->ColumnList[2].AggregateList.size(), 1u);
  // The argument is kept apart in the aggregate's own entry; a column's text holds just a marker
  // such as {Aggregate 0}.
  EXPECT_EQ(a->ColumnList[2].AggregateList[0].AggregateStr, "\\f\"c\"");
  EXPECT_EQ(a->ColumnList[2].AggregateList[0].Aggregate, akSUM);
  // COUNT(DISTINCT d) has the same caption as COUNT(*), so IsDistinctAg is what tells them apart.
  EXPECT_EQ(a->ColumnList[3].AsAlias, "COUNT(*)");
  EXPECT_TRUE(a->ColumnList[3].AggregateList[0].IsDistinctAg);
  // The star is replaced with the constant 0 as the argument.
  EXPECT_EQ(a->ColumnList[4].AggregateList[0].AggregateStr, "0");
  EXPECT_EQ(a->ColumnList[5].CastType, tkChar);
  EXPECT_EQ(a->ColumnList[5].CastLen, 12);
  EXPECT_EQ(a->ColumnList[5].AsAlias, "z");
  EXPECT_EQ(a->ColumnList[6].CastType, tkInteger);
  // A cast type without a length gets length 1, and without an alias the column is named after the
  // field inside the cast.
  EXPECT_EQ(a->ColumnList[6].CastLen, 1);
  EXPECT_EQ(a->ColumnList[6].AsAlias, "f");
  EXPECT_EQ(a->TableAllFields, std::vector<std::string>{"u"});
  EXPECT_EQ(a->ColumnList[7].ColumnExpr, "{Subquery 0}");
  EXPECT_EQ(a->ColumnList[7].AsAlias, "Subquery");
  ASSERT_EQ(a->ColumnList[7].SubqueryList.size(), 1u);
  EXPECT_EQ(a->ColumnList[7].SubqueryList[0]->ColumnList[0].AsAlias, "MAX OF k");
  // The subquery in the column list belongs to its column, so the statement's own SubqueryList
  // stays empty.
  EXPECT_TRUE(a->SubqueryList.empty());
  // Fields are listed in order of mention, with u.* among them; k is missing because it belongs to
  // the subquery.
  EXPECT_EQ(a->FieldNames, (std::vector<std::string>{"a", "t.b", "c", "d", "e", "f", "u.*"}));
  ASSERT_EQ(a->TableList.size(), 1u);
  EXPECT_EQ(a->TableList[0].TableName, "t");
  // A table without an alias gets its own name as the alias.
  EXPECT_EQ(a->TableList[0].Alias, "t");
}

// TOP may stand before or after SELECT, and the position decides whether it limits groups or rows.
TEST(SqlLists, StarTopAndLimits) {
  auto a = Parse("TOP 5 SELECT TOP 3 * FROM t");
  EXPECT_TRUE(a->DoSelectAll);
  EXPECT_EQ(a->FieldNames, std::vector<std::string>{"*"});
  EXPECT_EQ(a->TopNInSelect, 3);
  EXPECT_EQ(a->TopNInGroupBy, 5);
  // In a subquery the two positions swap.
  auto b = Parse("SELECT * FROM t WHERE x IN (TOP 4 SELECT TOP 2 y FROM u)");
  // Fatal, because the checks below read the first subquery.
  ASSERT_EQ(b->SubqueryList.size(), 1u);
  EXPECT_EQ(b->SubqueryList[0]->TopNInSelect, 4);
  EXPECT_EQ(b->SubqueryList[0]->TopNInGroupBy, 2);
  // A subquery points back to the analyser of the statement around it.
  EXPECT_EQ(b->SubqueryList[0]->ParentAnalizer, b.get());
}

// Each JOIN gives one entry in JoinList, so six tables make five joins, in the order written.
TEST(SqlLists, FromTablesAndJoins) {
  auto a = Parse(
      "SELECT * FROM t a1 JOIN u ON a1.k = u.k LEFT JOIN v ON k = v.k AND v.x > u.y "
      "LEFT OUTER JOIN w ON w.k=u.k RIGHT JOIN r ON r.k = u.k FULL OUTER JOIN s ON s.k = u.k");
  ASSERT_EQ(a->TableList.size(), 6u);
  EXPECT_EQ(a->TableList[0].Alias, "a1");
  ASSERT_EQ(a->JoinList.size(), 5u);
  EXPECT_EQ(a->JoinList[0].JoinAction, jkLeftInnerJoin);
  // Join texts are built without blanks around the comparison, unlike WHERE texts, and LeftRefTest
  // and RightRefTest hold the bare field references of the equality.
  EXPECT_EQ(a->JoinList[0].JoinExpression, "\\f\"a1.k\"=\\f\"u.k\"");
  EXPECT_EQ(a->JoinList[0].LeftRefTest, "a1.k");
  EXPECT_EQ(a->JoinList[0].RightRefTest, "u.k");
  EXPECT_EQ(a->JoinList[1].JoinAction, jkLeftOuterJoin);  // LEFT JOIN is LEFT OUTER JOIN
  // A field without a table name cannot be placed while parsing, so it is written with the prefix
  // [dummy]. The extra condition after AND is kept in the same text.
  EXPECT_EQ(a->JoinList[1].JoinExpression, "[dummy].k=\\f\"v.k\" AND \\f\"v.x\">\\f\"u.y\"");
  EXPECT_EQ(a->JoinList[1].LeftRefTest, "[dummy].k");
  EXPECT_EQ(a->JoinList[2].JoinAction, jkLeftOuterJoin);
  EXPECT_EQ(a->JoinList[3].JoinAction, jkRightOuterJoin);
  EXPECT_EQ(a->JoinList[4].JoinAction, jkFullOuterJoin);
  auto b = Parse("SELECT * FROM 'c:\\data\\x.dbf', (SELECT a FROM u) sq");
  EXPECT_EQ(b->TableList[0].TableName, "c:\\data\\x.dbf");
  // For a quoted path the alias is the file name without folder and extension: c:\data\x.dbf gives
  // x.
  EXPECT_EQ(b->TableList[0].Alias, "x");
  EXPECT_TRUE(b->TableList[0].IsFullPath);
  // A subquery in FROM takes its alias as table name, and SubqueryIndex tells which subquery
  // supplies its rows.
  EXPECT_EQ(b->TableList[1].TableName, "sq");
  EXPECT_EQ(b->TableList[1].SubqueryIndex, 0);
}

// WhereOptimizeList records each comparison of WHERE as a possible range on a field, and
// field-to-field equalities also fill the two join candidate lists, left and right side at the
// same index.
TEST(SqlLists, WhereOptimizeAndJoinCandidates) {
  // Seven conditions: a join equality, two bounds on a, a BETWEEN on b, an inequality on c and two
  // bounds on d, the upper one written first.
  auto a = Parse(
      "SELECT * FROM t, u WHERE t.k = u.k AND a >= 'x' AND a <= 'y' AND b BETWEEN 1 AND 9 "
      "AND c <> 2 AND d < 5 AND d > 1 ORDER BY a");
  EXPECT_EQ(a->LJoinCandidateList, std::vector<std::string>{"\\f\"t.k\""});
  EXPECT_EQ(a->RJoinCandidateList, std::vector<std::string>{"\\f\"u.k\""});
  const TWhereOptimizeList& w = a->WhereOptimizeList;
  // Merging does not shorten the list. The first bound on a field is widened into a BETWEEN, and
  // the second keeps its own entry.
  ASSERT_EQ(w.size(), 7u);
  // An equality is recorded as a range too. Its value keeps the field marker here, whereas the
  // text literals below lose their quotes.
  EXPECT_EQ(w[0].RelOperator, ropBETWEEN);
  EXPECT_EQ(w[0].RangeStart, "\\f\"u.k\"");
  EXPECT_EQ(w[1].RelOperator, ropBETWEEN);  // a >= 'x' merged with a <= 'y'
  EXPECT_EQ(w[1].RangeStart, "x");
  EXPECT_EQ(w[1].RangeEnd, "y");
  // The entry of a <= 'y' itself, still present after its value was merged into the one before.
  EXPECT_EQ(w[2].RelOperator, ropLE);
  EXPECT_EQ(w[3].RelOperator, ropBETWEEN);
  EXPECT_EQ(w[3].RangeStart, "1");
  EXPECT_EQ(w[3].RangeEnd, "9");
  EXPECT_EQ(w[4].RelOperator, ropNEQ);
  EXPECT_EQ(w[5].RelOperator, ropBETWEEN);  // d < 5 then d > 1: value 1, end 5
  EXPECT_EQ(w[5].RangeStart, "1");
  EXPECT_EQ(w[5].RangeEnd, "5");
  EXPECT_EQ(w[6].RelOperator, ropGT);
  // Comparisons outside WHERE are not recorded.
  auto b = Parse("SELECT a = 1 FROM t");
  EXPECT_TRUE(b->WhereOptimizeList.empty());
  EXPECT_TRUE(b->LJoinCandidateList.empty());
}

// GROUP BY and ORDER BY accept names or positions. Positions count from 1 in the statement and
// from 0 in the lists.
TEST(SqlLists, GroupHavingOrderInto) {
  auto a = Parse(
      "SELECT a, SUM(b) FROM t GROUP BY a, 2 HAVING SUM(b) > 10 ORDER BY 1 DESC, t.a ASC "
      "INTO x FOR APPEND;");
  ASSERT_EQ(a->GroupByList.size(), 2u);
  EXPECT_EQ(a->GroupByList[0].ColName, "a");
  // An index of -1 means that the column was given by name and is still to be looked up.
  EXPECT_EQ(a->GroupByList[0].ColIndex, -1);
  EXPECT_EQ(a->GroupByList[1].ColIndex, 1);
  // Two selected columns and a third, temporary one that holds the HAVING condition; HavingCol
  // points to it.
  ASSERT_EQ(a->ColumnList.size(), 3u);
  EXPECT_EQ(a->HavingCol, 2);
  EXPECT_TRUE(a->ColumnList[2].IsTemporaryCol);
  EXPECT_EQ(a->ColumnList[2].ColumnExpr, "{Aggregate 0} > 10");
  // Aggregates are numbered per column: the SUM in HAVING is entry 0 of its own column and is not
  // added to the selected SUM.
  EXPECT_EQ(a->ColumnList[2].AggregateList.size(), 1u);
  EXPECT_EQ(a->ColumnList[1].AggregateList.size(), 1u);
  ASSERT_EQ(a->OrderByList.size(), 2u);
  EXPECT_EQ(a->OrderByList[0].ColIndex, 0);
  EXPECT_TRUE(a->OrderByList[0].Desc);
  EXPECT_EQ(a->OrderByList[1].ColName, "t.a");
  EXPECT_FALSE(a->OrderByList[1].Desc);
  EXPECT_EQ(a->IntoTable, "x");
}

// SET RANGE collects index, fields and both bounds.
TEST(SqlLists, UserRange) {
  auto a =
      Parse("SELECT * FROM t SET RANGE FOR FIELDS 'a', 'b' FROM 1, 'x' TO 5, :p USING INDEX 'idx'");
  EXPECT_EQ(a->UserDefinedRange.UsingIndex, "idx");
  EXPECT_EQ(a->UserDefinedRange.ForFields, (std::vector<std::string>{"a", "b"}));
  // Bounds are kept as text: quotes are removed from literals, numbers stay as written, and a
  // parameter keeps its colon so that it can still be recognised.
  EXPECT_EQ(a->UserDefinedRange.StartValues, (std::vector<std::string>{"1", "x"}));
  EXPECT_EQ(a->UserDefinedRange.EndValues, (std::vector<std::string>{"5", ":p"}));
}

// Subqueries are parsed by analysers of their own; the outer text refers to them by number.
TEST(SqlLists, SubqueriesUnionAndKinds) {
  auto a = Parse(
      "SELECT * FROM t WHERE x = ANY (SELECT y FROM u) AND z > ALL (SELECT w FROM v "
      "UNION SELECT q FROM r)");
  ASSERT_EQ(a->SubqueryList.size(), 2u);
  // Runs parallel to SubqueryList, entry for entry. The WHERE text does not show ANY or ALL, so
  // the kind has to be read from here.
  EXPECT_EQ(a->SubqueryKindList, (std::vector<TSubqueryKind>{skAny, skAll}));
  EXPECT_EQ(a->WhereStr, "\\f\"x\" = {Subquery 0} AND \\f\"z\" > {Subquery 1}");
  // A borrowed pointer: the subquery is owned by a and must not be used after it.
  TSqlAnalizer* s1 = a->SubqueryList[1].get();
  EXPECT_EQ(s1->Statement, ssUnion);
  // The second SELECT of a UNION hangs on the first as UnionAnalizer. Inside a subquery its parent
  // is the outer statement, not the first half of the UNION.
  ASSERT_TRUE(s1->UnionAnalizer);
  EXPECT_EQ(s1->UnionAnalizer->TableList[0].TableName, "r");
  EXPECT_EQ(s1->UnionAnalizer->ParentAnalizer, a.get());
  // Nothing of the subquery's own text, such as its table v, may leak into the outer condition.
  EXPECT_EQ(a->WhereStr.find("v"), std::string::npos);

  auto u = Parse("SELECT a FROM t UNION SELECT DISTINCT b FROM u WHERE c = 1;");
  EXPECT_EQ(u->Statement, ssUnion);
  // DISTINCT and WHERE after UNION belong to the second SELECT, so the first one's condition stays
  // empty.
  ASSERT_TRUE(u->UnionAnalizer);
  EXPECT_TRUE(u->UnionAnalizer->IsDistinct);
  EXPECT_EQ(u->UnionAnalizer->WhereStr, "\\f\"c\" = 1");
  EXPECT_TRUE(u->WhereStr.empty());
}

// TRANSFORM expressions go to a list of their own, with their aggregates.
TEST(SqlLists, Transform) {
  auto a = Parse(
      "TRANSFORM SUM(amount), CAST(COUNT(*) AS INTEGER) SELECT region FROM sales GROUP BY "
      "region PIVOT yr IN ('2001', 2002)");
  EXPECT_EQ(a->Statement, ssSelect);
  ASSERT_EQ(a->TransformColumnList.size(), 2u);
  EXPECT_EQ(a->TransformColumnList[0].ColumnExpr, "{Aggregate 0}");
  EXPECT_EQ(a->TransformColumnList[0].AggregateList[0].AggregateStr, "\\f\"amount\"");
  EXPECT_EQ(a->TransformColumnList[1].CastType, tkInteger);
  ASSERT_EQ(a->ColumnList.size(), 1u);
  // The aggregates before SELECT must not end up on the first selected column.
  EXPECT_TRUE(a->ColumnList[0].AggregateList.empty());
  EXPECT_EQ(a->PivotStr, "\\f\"yr\"");
  // Quoted and unquoted values both become plain text.
  EXPECT_EQ(a->PivotInList, (std::vector<std::string>{"2001", "2002"}));
  auto b = Parse("TRANSFORM SUM(a) SELECT r FROM s GROUP BY r PIVOT y IN (SELECT y FROM z)");
  // With a subquery in PIVOT ... IN the values are not known when parsing, so a flag is set
  // instead.
  EXPECT_TRUE(b->PivotValuesFromSubquery);
}

// Statements that change data fill separate lists: assignments for UPDATE, one entry per table for
// INSERT.
TEST(SqlLists, UpdateDeleteInsert) {
  auto u = Parse("UPDATE t SET a = a + 1, b = NULL WHERE c = 'x'");
  EXPECT_EQ(u->Statement, ssUpdate);
  ASSERT_EQ(u->UpdateColumnList.size(), 2u);
  EXPECT_EQ(u->UpdateColumnList[0].ColName, "a");
  EXPECT_EQ(u->UpdateColumnList[0].ColExpr, "\\f\"a\" + 1");
  // Assigning NULL is marked with a flag.
  EXPECT_TRUE(u->UpdateColumnList[1].IsNull);
  EXPECT_FALSE(u->IsWholeRowSubquery);
  EXPECT_EQ(u->WhereStr, "\\f\"c\" = 'x'");
  // Several columns chained to one subquery set IsWholeRowSubquery; an ordinary list of
  // assignments, as above, does not.
  auto w = Parse("UPDATE t SET a = b = (SELECT x FROM u)");
  EXPECT_TRUE(w->IsWholeRowSubquery);
  EXPECT_EQ(w->SubqueryList.size(), 1u);

  auto d = Parse("DELETE FROM t WHERE a > 1");
  EXPECT_EQ(d->Statement, ssDelete);
  EXPECT_EQ(d->TableList[0].TableName, "t");

  auto i =
      Parse("INSERT INTO t (a, b) VALUES (1, NULL) INSERT INTO 'x.dbf' (*) (SELECT c FROM u);");
  EXPECT_EQ(i->Statement, ssInsert);
  // Two INSERTs may follow each other without a separator and count as one statement.
  ASSERT_EQ(i->InsertList.size(), 2u);
  EXPECT_EQ(i->InsertList[0].TableName, "t");
  EXPECT_EQ(i->InsertList[0].FieldNames, (std::vector<std::string>{"a", "b"}));
  // Values are kept as expression texts, NULL included.
  EXPECT_EQ(i->InsertList[0].ExprList, (std::vector<std::string>{"1", "NULL"}));
  EXPECT_EQ(i->InsertList[1].TableName, "x.dbf");
  EXPECT_TRUE(i->InsertList[1].IsFullPath);
  EXPECT_EQ(i->InsertList[1].FieldNames, std::vector<std::string>{"*"});
  // The second INSERT takes its rows from the statement's first subquery.
  EXPECT_EQ(i->InsertList[1].SubqueryIndex, 0);
  // VALUES may be left out after a field list. The field list itself is required, as
  // SyntaxErrorsAndPositions shows.
  EXPECT_NO_THROW(Parse("INSERT INTO t (a) (1)"));
}

// Covers the statements that work on tables and indexes; several CREATE TABLEs may follow each
// other in one text.
TEST(SqlLists, CreateAlterIndexDropPack) {
  // PRIMARY KEY follows the last field without a comma; with a comma it is a syntax error.
  auto c = Parse(
      "CREATE TABLE 'a.dbf' (n CHAR(10), i INTEGER, f FLOAT(10, 2), g NUMERIC(8), b BLOB(3), "
      "d DATE PRIMARY KEY (n, i)) CREATE TABLE 'b.dbf' (x AUTOINC)");
  EXPECT_EQ(c->Statement, ssCreateTable);
  ASSERT_EQ(c->CreateTableList.size(), 2u);
  const TCreateTableItem& t = c->CreateTableList[0];
  EXPECT_EQ(t.TableName, "a.dbf");
  ASSERT_EQ(t.Fields.size(), 6u);
  EXPECT_EQ(t.Fields[0].FieldType, tkChar);
  EXPECT_EQ(t.Fields[0].Size, 10);
  EXPECT_EQ(t.Fields[2].Precision, 10);
  EXPECT_EQ(t.Fields[2].Scale, 2);
  // NUMERIC is stored as the float type.
  EXPECT_EQ(t.Fields[3].FieldType, tkFloat);
  EXPECT_EQ(t.Fields[4].BlobType, 3);
  EXPECT_EQ(t.PrimaryKey, (std::vector<std::string>{"n", "i"}));
  EXPECT_EQ(c->CreateTableList[1].Fields[0].FieldType, tkAutoInc);

  auto a = Parse("ALTER TABLE 'a.dbf' ADD COLUMN x MONEY, DROP y, DROP COLUMN x");
  EXPECT_EQ(a->Statement, ssAlterTable);
  // The changes keep their order, and adding and dropping the same name x is allowed.
  ASSERT_EQ(a->AlterTableList[0].Fields.size(), 3u);
  EXPECT_EQ(a->AlterTableList[0].Fields[0].FieldType, tkMoney);
  EXPECT_TRUE(a->AlterTableList[0].Fields[1].MustDrop);

  auto i = Parse("CREATE UNIQUE DESC INDEX idx ON 'a.dbf' (n, i)");
  EXPECT_EQ(i->Statement, ssCreateIndex);
  EXPECT_TRUE(i->IndexUnique);
  EXPECT_TRUE(i->IndexDescending);
  EXPECT_EQ(i->IndexName, "idx");
  EXPECT_EQ(i->IndexTable, "a.dbf");
  EXPECT_EQ(i->IndexColumnList, (std::vector<std::string>{"n", "i"}));

  // DROP TABLE stores the table's name in IndexTable, not in TableList.
  EXPECT_EQ(Parse("DROP TABLE 'a.dbf'")->IndexTable, "a.dbf");
  // DROP INDEX names the table first and the index second.
  auto di = Parse("DROP INDEX 'a.dbf' idx;");
  EXPECT_EQ(di->Statement, ssDropIndex);
  EXPECT_EQ(di->IndexName, "idx");
  auto p = Parse("PACK TABLE t, u");
  EXPECT_EQ(p->Statement, ssPackTable);
  EXPECT_EQ(p->TableList.size(), 2u);
  EXPECT_EQ(Parse("ZAP TABLE t")->Statement, ssZapTable);
  EXPECT_EQ(Parse("REINDEX TABLE t")->Statement, ssReindexTable);
}

TEST(SqlScan, CommentsWordsAndLiterals) {
  auto a = Parse("/* c */ SELECT [* c *] a -- note --\n, \"dq\"\"x\" FROM t WHERE b = 1 #1/1/99#");
  ASSERT_EQ(a->ColumnList.size(), 2u);
  // A text in double quotes keeps them, and its doubled quote stays doubled until the expression
  // is evaluated.
  EXPECT_EQ(a->ColumnList[1].ColumnExpr, "\"dq\"\"x\"");
  EXPECT_EQ(a->WhereStr, "\\f\"b\" = 1");  // the short date literal vanished
  // Keywords are recognised in any case, and names keep their spelling.
  auto b = Parse("select A from T where NOT b");
  EXPECT_EQ(b->WhereStr, " NOT \\f\"b\"");
}

// An exponent is accepted only after a number that starts with the point, and only with a sign.
TEST(SqlScan, NumberForms) {
  auto a = Parse("SELECT .5e3, .5e+3, 1.5, 2. FROM t");
  ASSERT_EQ(a->ColumnList.size(), 4u);
  EXPECT_EQ(a->ColumnList[0].ColumnExpr, ".5");  // ".5" then the alias "e3"
  EXPECT_EQ(a->ColumnList[0].AsAlias, "e3");
  EXPECT_EQ(a->ColumnList[1].ColumnExpr, ".5e+3");
  // A trailing point is kept in the text; LongInListCompilesAndEvaluates shows that "1." evaluates
  // to 1.
  EXPECT_EQ(a->ColumnList[3].ColumnExpr, "2.");
  // Here 1.5 ends the number and e becomes its alias, so the plus at column 11 is unexpected.
  EXPECT_EQ(ParseError("SELECT 1.5e+3 FROM t"), " syntax error at line : 1, Column: 11, token: +");
}

// The option decides the order of day and month.
TEST(SqlScan, DateFormatOption) {
  TSqlAnalizer a;
  TSqlParseOptions o;
  // Day first: 02.01.2000 is 2 January, the same day number 36527 as #1/2/2000# in the default
  // order.
  o.DateFormat = "dd.mm.yyyy";
  ParseSqlStatement("SELECT #02.01.2000# FROM t", a, o);
  EXPECT_EQ(a.ColumnList[0].ColumnExpr, "36527");
  TSqlAnalizer b;
  EXPECT_THROW(ParseSqlStatement("SELECT #xx/yy/zzzz# FROM t", b), ESqlQueryError);
  try {
    TSqlAnalizer c;
    // With the month first, 13 is no month. A try block is used because the message has to be
    // compared, which EXPECT_THROW cannot do.
    ParseSqlStatement("SELECT #13/45/2000# FROM t", c);
    ADD_FAILURE() << "no error";
  } catch (const ESqlQueryError& e) {
    EXPECT_EQ(e.Message(), "'13/45/2000' is not a valid date");
  }
}

// A faulty statement and its full message, position and token included.
struct ErrorCase {
  const char* sql;
  const char* message;
};

// Lines count from 1 and columns from 0, starting again on each line: the ? on the third line
// stands at column 8. At the end of the text the token is empty.
TEST(SqlErrors, SyntaxErrorsAndPositions) {
  // The position is where the parser noticed the error, which can lie behind its cause: the
  // duplicate field A is reported at the bracket that closes CHAR(2). It also shows that field
  // names are compared without regard to case.
  const ErrorCase cases[] = {
      {"SELECT * FROM t INTO x", " syntax error at line : 1, Column: 22, token: "},
      {"INSERT INTO t VALUES (1)", " syntax error at line : 1, Column: 14, token: VALUES"},
      {"INSERT INTO t (a) (1); INSERT INTO t (a) (2)",
       " syntax error at line : 1, Column: 23, token: INSERT"},
      {"CREATE TABLE 'x.dbf' (a CHAR(10), PRIMARY KEY (a))",
       " syntax error at line : 1, Column: 34, token: PRIMARY"},
      {"SELECT a IS NULL FROM t", " syntax error at line : 1, Column: 9, token: IS"},
      {"SELECT LEFT(a, 2) FROM t", " syntax error at line : 1, Column: 7, token: LEFT"},
      {"SELECT YEAR(d) FROM t", " syntax error at line : 1, Column: 7, token: YEAR"},
      {"SELECT date FROM t", " syntax error at line : 1, Column: 7, token: date"},
      {"SELECT a FROM t WHERE b = 1.5e+3", " syntax error at line : 1, Column: 29, token: e"},
      {"SELECT a\nFROM t\n  WHERE ? = 1", " syntax error at line : 3, Column: 8, token: ?"},
      {"SELECT a FROM [t", " syntax error at line : 1, Column: 14, token: ["},
      {"SELECT 'open FROM t", " syntax error at line : 1, Column: 7, token: '"},
      {"SELECT * FROM t WITH x", " syntax error at line : 1, Column: 16, token: WITH"},
      {"SELECT $FFFFFFFFF FROM t", " syntax error at line : 1, Column: 7, token: $FFFFFFFFF"},
      {"CREATE TABLE 'x' (a INTEGER, A CHAR(2))",
       " Duplicate field name at line : 1, Column: 37, token: )"},
      {"CREATE TABLE 'x' (a BLOB(7))",
       " BLOB FIELD: wrong type (1-5) at line : 1, Column: 26, token: )"},
      {"CREATE TABLE 'x' (a INTEGER PRIMARY KEY (b))",
       " PRIMARY KEY: field not found at line : 1, Column: 41, token: b"},
      {"ALTER TABLE 'x' DROP a, DROP a", " Duplicate field name at line : 1, Column: 29, token: a"},
      {"", " syntax error at line : 1, Column: 0, token: "},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(ParseError(c.sql), c.message);
  }
  // Dropping the same field twice is an error, but adding and then dropping it is not.
  EXPECT_EQ(ParseError("ALTER TABLE 'x' ADD a INTEGER, DROP a"), "accepted");
  // LEFT is accepted as a function in WHERE, although the same call is rejected in the column
  // list.
  EXPECT_EQ(ParseError("SELECT a FROM t WHERE LEFT(a, 2) = 'x'"), "accepted");
  // Brackets turn a reserved word into a field name.
  EXPECT_EQ(ParseError("SELECT [date] FROM t"), "accepted");
  // An unclosed "--" is two minus signs.
  EXPECT_EQ(Parse("SELECT a FROM t WHERE x -- y")->WhereStr, "\\f\"x\" - -\\f\"y\"");
}

TEST(SqlEmit, DateWrappersStripBeforeParsing) {
  // The quoted 'DummyDate(1)' looks like a wrapper but is a text value, so stripping must leave it
  // alone.
  auto a = Parse("SELECT * FROM t WHERE d > #1/2/2000# AND e = 'DummyDate(1)' AND f < NOW");
  EXPECT_EQ(StripDateWrappers(a->WhereStr),
            "\\f\"d\" > 36527 AND \\f\"e\" = 'DummyDate(1)' AND \\f\"f\" < 45000.5");
}

// A list of 1000 values becomes a chain of 1000 comparisons, which the expression parser must
// handle without running out of depth.
TEST(SqlEmit, LongInListCompilesAndEvaluates) {
  std::string sql = "SELECT * FROM t WHERE 777 IN (";
  // The values run from 0 to 999, so 777 is among them and the condition is true.
  for (int i = 0; i < 1000; ++i) sql += (i ? ", " : "") + std::to_string(i);
  auto a = Parse(sql + ")");
  TExprParser parser(nullptr, nullptr);
  parser.ParseExpression(a->WhereStr);
  EXPECT_TRUE(parser.Expression()->GetAsBoolean());
  auto b = Parse("SELECT 1. FROM t");
  // The same parser object is used again; its expression is now the new one.
  parser.ParseExpression(b->ColumnList[0].ColumnExpr);
  EXPECT_EQ(parser.Expression()->GetAsFloat(), 1.0);
}

// Syntax errors reach callers of the throwing overload with the same text as the other one, and
// very deep nesting ends in an error instead of a crash.
TEST(SqlErrors, ExceptionTextAndDeepNesting) {
  TSqlAnalizer a;
  try {
    ParseSqlStatement("SELECT FROM t", a);
    FAIL();
  } catch (const ESqlQueryError& e) {
    EXPECT_EQ(e.Message(), " syntax error at line : 1, Column: 7, token: FROM");
  }
  // 3000 open brackets exceed the depth the parser accepts.
  std::string deep = "SELECT " + std::string(3000, '(') + "1" + std::string(3000, ')') + " FROM t";
  // rfind with start 0 tests for a prefix, so the position that follows in the message is not
  // compared.
  EXPECT_EQ(ParseError(deep).rfind(" yyparse stack overflow", 0), 0u);
}

}  // namespace
