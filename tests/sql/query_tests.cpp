// TSqlQuery over in-memory tables: each clause as statement -> rows, the error texts, result
// field naming and typing, and what a run leaves of the registered datasets.
#include <gtest/gtest.h>

#include "sql/sql_errors.h"
#include "tests/sql/query_fixture.h"

namespace {

// One statement and the text TQueryFixture::Rows must give for its result: "|" between columns,
// ";" between rows, NULL for a null value. An empty string in rows means that the statement runs
// and returns no row; an exception is a failure here, and the message tests are in Errors.
struct RowCase {
  const char* sql;
  const char* rows;
};

// Runs the cases in order on one shared fixture, so a case must leave emp and dept as it found
// them or the later ones see other rows. The same query object is closed, given the next statement
// and opened again by Run, which also exercises its reuse.
void RunCases(const std::vector<RowCase>& cases) {
  TQueryFixture f;
  for (const RowCase& c : cases) {
    // Puts the statement into failure messages; without it a failed comparison in this loop would
    // not tell which case it belongs to.
    SCOPED_TRACE(c.sql);
    try {
      EXPECT_EQ(f.Run(c.sql), c.rows);
    } catch (const Exception& e) {
      // ADD_FAILURE is not fatal, so a statement that throws is recorded with its message and the
      // remaining cases still run.
      ADD_FAILURE() << e.what();
    }
  }
}

// Expected rows follow from the fixture's data. Unsorted results keep the order in which the rows
// were added, and joins go through the left table's rows first. For ON e.dept < d.id, Ann (10)
// pairs with 20 and 40, Bob (20) and Dan (30) with 40, and Eve, whose DEPT is null, with nothing.
TEST(Query, WhereColumnsAndJoins) {
  // Two rows of the fixture carry most null cases: Eve has no DEPT and Ann has no BOSS. In the
  // join with salary > boss, Ann matches Sales on the department but drops out because her BOSS is
  // null. RIGHT and FULL joins add the unmatched HR (40) after the matched rows, with null on the
  // emp side.
  RunCases({
      {"SELECT name FROM emp WHERE salary > 1100", "Bob;Cid;Eve"},
      {"SELECT name, salary * 2 FROM emp WHERE id = 2", "Bob|3000"},
      {"SELECT * FROM dept WHERE city = 'Paris'", "20|IT|Paris"},
      {"SELECT dept.* FROM dept WHERE id = 40", "40|HR|Berlin"},
      {"SELECT e.name, d.*, e.id FROM emp e JOIN dept d ON e.dept = d.id WHERE e.id = 2",
       "Bob|20|IT|Paris|2"},
      {"SELECT 'x', d.*, e.* FROM emp e JOIN dept d ON e.dept = d.id WHERE e.id = 2",
       "x|20|IT|Paris|2|Bob|20|1500|1"},
      {"SELECT * FROM dept d JOIN emp e ON e.dept = d.id WHERE e.id = 2",
       "20|IT|Paris|2|Bob|20|1500|1"},
      {"SELECT salary * 2 AS dbl FROM emp WHERE dbl > 3000", "4000"},
      {"SELECT name FROM emp WHERE boss IS NULL", "Ann"},
      {"SELECT name FROM emp WHERE dept IS NOT NULL AND name LIKE '%n'", "Ann;Dan"},
      {"SELECT name FROM emp WHERE id BETWEEN 2 AND 3 OR id = 5", "Bob;Cid;Eve"},
      {"SELECT name FROM emp WHERE dept IN (20, 30)", "Bob;Dan"},
      // Comparisons with null are false, "<>" too.
      {"SELECT name FROM emp WHERE dept <> 10", "Bob;Dan"},
      {"SELECT name, dname FROM emp JOIN dept ON emp.dept = dept.id", "Ann|Sales;Bob|IT;Cid|Sales"},
      {"SELECT name, dname FROM emp INNER JOIN dept ON dept = dept.id AND salary > boss",
       "Bob|IT;Cid|Sales"},
      // LEFT JOIN is LEFT OUTER JOIN.
      {"SELECT name, dname FROM emp LEFT JOIN dept ON emp.dept = dept.id",
       "Ann|Sales;Bob|IT;Cid|Sales;Dan|NULL;Eve|NULL"},
      {"SELECT name, dname FROM emp LEFT OUTER JOIN dept ON emp.dept = dept.id WHERE dname = "
       "'Sales'",
       "Ann|Sales;Cid|Sales"},
      {"SELECT name, dname FROM emp RIGHT JOIN dept ON emp.dept = dept.id",
       "Ann|Sales;Bob|IT;Cid|Sales;NULL|HR"},
      {"SELECT name, dname FROM emp FULL OUTER JOIN dept ON emp.dept = dept.id",
       "Ann|Sales;Bob|IT;Cid|Sales;Dan|NULL;Eve|NULL;NULL|HR"},
      // An ON condition that is no equality is evaluated.
      {"SELECT e.name, d.dname FROM emp e JOIN dept d ON e.dept < d.id",
       "Ann|IT;Ann|HR;Bob|HR;Cid|IT;Cid|HR;Dan|HR"},
      {"SELECT e.name, d.dname FROM emp e LEFT JOIN dept d ON e.dept = d.id AND d.dname < d.city",
       "Ann|NULL;Bob|IT;Cid|NULL;Dan|NULL;Eve|NULL"},
      // A table joined with itself.
      {"SELECT e.name, b.name FROM emp e JOIN emp b ON e.boss = b.id",
       "Bob|Ann;Cid|Ann;Dan|Bob;Eve|Bob"},
      {"SELECT e.name, b.name, d.dname FROM emp e JOIN emp b ON e.boss = b.id "
       "JOIN dept d ON b.dept = d.id",
       "Bob|Ann|Sales;Cid|Ann|Sales;Dan|Bob|IT;Eve|Bob|IT"},
      {"SELECT e.name, d.dname FROM emp e LEFT JOIN dept d ON e.dept = d.id "
       "LEFT JOIN emp b ON b.id = e.boss WHERE b.name = 'Bob'",
       "Dan|NULL;Eve|NULL"},
      // Implicit joins come from the WHERE's top-level equalities.
      {"SELECT name, dname FROM emp, dept WHERE emp.dept = dept.id AND salary > 1100",
       "Bob|IT;Cid|Sales"},
      {"SELECT e.name, d.city FROM emp e, dept d WHERE d.id = e.dept AND d.city = 'Berlin'",
       "Ann|Berlin;Cid|Berlin"},
      // A bare name found in two tables is the first table's.
      {"SELECT id FROM emp JOIN dept ON emp.dept = dept.id", "1;2;3"},
      {"SELECT name FROM emp WHERE 1 = 0", ""},
      // A doubled quote stands for one quote character, in values and in conditions.
      {"SELECT 'O''Neil', \"say \"\"hi\"\"\", name FROM emp WHERE name <> 'Ann''s' AND id = 1",
       "O'Neil|say \"hi\"|Ann"},
      {"SELECT name FROM emp WHERE 'it''s' LIKE '%''s' AND id < 3", "Ann;Bob"},
  });
}

// Groups come out ordered by their key with null first. Aggregates skip null values: AVG(dept) is
// (10 + 20 + 10 + 30) / 4 = 17.5, not divided by all five rows. STDEV divides by n - 1: salaries
// 1000 and 1200 lie 100 from their mean, so the result is the root of 20000 / 1, about 141.42, and
// a single row gives 0.
TEST(Query, GroupingAggregatesAndHaving) {
  // HAVING may name a column's alias: total + 100 > 2000 holds for the null group (2100) and for
  // 10 (2300), but dept > 5 is false for null, which leaves 10. A plain field beside an aggregate
  // is taken from the group's first row, so MAX(salary) - salary is 1200 - 1000 = 200 for
  // department 10. TOP written before SELECT limits the rows kept per group.
  RunCases({
      {"SELECT dept, COUNT(*), SUM(salary) FROM emp GROUP BY dept",
       "NULL|1|2000;10|2|2200;20|1|1500;30|1|900"},
      {"SELECT COUNT(*), AVG(dept), MIN(name), MAX(name) FROM emp", "5|17.5|Ann|Eve"},
      // Aggregates without GROUP BY give one row even over no rows: COUNT 0, the others null.
      {"SELECT COUNT(*) FROM emp WHERE 1 = 0", "0"},
      {"SELECT COUNT(*), SUM(salary), AVG(salary), MIN(name), MAX(id), COUNT(dept) FROM emp "
       "WHERE id > 9",
       "0|NULL|NULL|NULL|NULL|0"},
      {"SELECT name, COUNT(*) + 1 FROM emp WHERE id > 9", "NULL|1"},
      {"SELECT dept, COUNT(*) FROM emp WHERE id > 9 GROUP BY dept", ""},
      {"SELECT AVG(dept) FROM emp WHERE dept IS NULL", "NULL"},
      {"SELECT STDEV(salary) FROM emp WHERE id = 1", "0"},
      {"SELECT STDEV(salary) FROM emp WHERE dept = 10", "141.4213562373095"},
      // COUNT(DISTINCT) counts within each group; null values are not counted.
      {"SELECT boss, COUNT(DISTINCT dept), COUNT(*) FROM emp GROUP BY boss",
       "NULL|1|1;1|2|2;2|1|2"},
      {"SELECT COUNT(DISTINCT dept), SUM(DISTINCT dept), SUM(dept) FROM emp", "3|60|70"},
      {"SELECT dept, COUNT(*) FROM emp GROUP BY dept HAVING COUNT(*) > 1", "10|2"},
      {"SELECT dept FROM emp GROUP BY dept HAVING SUM(salary) < 2000", "20;30"},
      {"SELECT dept, COUNT(*) AS n FROM emp GROUP BY dept HAVING n > 1", "10|2"},
      {"SELECT dept, SUM(salary) AS total FROM emp GROUP BY dept HAVING total + 100 > 2000 "
       "AND dept > 5",
       "10|2200"},
      // A column mixing an aggregate with a plain field reads the group's own row.
      {"SELECT dept, MAX(salary) - salary FROM emp GROUP BY dept", "NULL|0;10|200;20|0;30|0"},
      {"SELECT d.city, COUNT(*) FROM emp e JOIN dept d ON e.dept = d.id GROUP BY d.city",
       "Berlin|2;Paris|1"},
      {"SELECT dept, COUNT(*) FROM emp GROUP BY 1 ORDER BY 2 DESC, 1", "10|2;NULL|1;20|1;30|1"},
      {"TOP 1 SELECT dept, name FROM emp GROUP BY dept", "NULL|Eve;10|Ann;20|Bob;30|Dan"},
      {"TOP 2 SELECT dept, name FROM emp WHERE dept = 10 GROUP BY dept", "10|Ann;10|Cid"},
  });
}

// Null sorts before values, so it comes first ascending and last with DESC. Rows with equal keys
// keep their table order, also under DESC, as the constant 'same prefix' column shows. DISTINCT
// without ORDER BY keeps the order of first appearance, which is why NULL from the last row, Eve,
// ends that list.
TEST(Query, OrderDistinctTopUnion) {
  // UNION appends the second result without removing duplicates (Ann;Ann), and a side with fewer
  // columns is filled with null. TOP before SELECT has no effect without GROUP BY, while TOP after
  // SELECT cuts the sorted rows.
  RunCases({
      {"SELECT name FROM emp ORDER BY salary DESC", "Eve;Bob;Cid;Ann;Dan"},
      {"SELECT name, dept FROM emp ORDER BY 2, 1", "Eve|NULL;Ann|10;Cid|10;Bob|20;Dan|30"},
      {"SELECT name, dept FROM emp ORDER BY dept DESC, name DESC",
       "Dan|30;Bob|20;Cid|10;Ann|10;Eve|NULL"},
      // Keys that share their first eight bytes, or are equal, and negative numbers.
      {"SELECT 'same prefix ' + name AS k FROM emp ORDER BY k DESC",
       "same prefix Eve;same prefix Dan;same prefix Cid;same prefix Bob;same prefix Ann"},
      {"SELECT name, 'same prefix' FROM emp ORDER BY 2, salary",
       "Dan|same prefix;Ann|same prefix;Cid|same prefix;Bob|same prefix;Eve|same prefix"},
      {"SELECT name, 'same prefix' FROM emp ORDER BY 2 DESC",
       "Ann|same prefix;Bob|same prefix;Cid|same prefix;Dan|same prefix;Eve|same prefix"},
      {"SELECT name, 0 - salary AS k FROM emp ORDER BY k",
       "Eve|-2000;Bob|-1500;Cid|-1200;Ann|-1000;Dan|-900"},
      {"SELECT DISTINCT dept FROM emp", "10;20;30;NULL"},
      {"SELECT DISTINCT city FROM dept ORDER BY city", "Berlin;Paris"},
      {"SELECT TOP 2 name FROM emp ORDER BY name DESC", "Eve;Dan"},
      {"TOP 2 SELECT name FROM emp", "Ann;Bob;Cid;Dan;Eve"},
      {"SELECT name FROM emp WHERE id < 3 UNION SELECT dname FROM dept WHERE id = 10",
       "Ann;Bob;Sales"},
      {"SELECT name FROM emp WHERE id = 1 UNION SELECT name FROM emp WHERE id = 1", "Ann;Ann"},
      {"SELECT id, name FROM emp WHERE id = 1 UNION SELECT id FROM dept WHERE id > 10",
       "1|Ann;20|NULL;40|NULL"},
      // A UNION column holds both sides' values: whole numbers and fractions give floats,
      // numbers beside text give text.
      {"SELECT id, name FROM emp WHERE id = 1 UNION SELECT salary / 7, salary FROM emp WHERE id = "
       "1",
       "1|Ann;142.85714285714286|1000"},
  });
}

// The result has the grouped columns first, then for each pivot value one column per TRANSFORM
// expression. A group without rows for a pivot value gets null there, for COUNT too, not 0.
TEST(Query, TransformPivot) {
  // Without an IN list the pivot values are those found in the data, null included: boss gives
  // null, 1 and 2, so Ann's 1000 stands in the null column of department 10. With a list, rows of
  // other values are left out, and here Ann's row is no longer counted. In the last case the
  // subquery yields Sales and IT, so HR gets no column.
  RunCases({
      {"TRANSFORM SUM(salary) SELECT dept FROM emp GROUP BY dept PIVOT boss",
       "NULL|NULL|NULL|2000;10|1000|1200|NULL;20|NULL|1500|NULL;30|NULL|NULL|900"},
      {"TRANSFORM COUNT(*), AVG(salary) SELECT dept FROM emp GROUP BY dept PIVOT boss IN (1, 2)",
       "NULL|NULL|NULL|1|2000;10|1|1200|NULL|NULL;20|1|1500|NULL|NULL;30|NULL|NULL|1|900"},
      {"TRANSFORM MAX(salary) SELECT city FROM emp JOIN dept ON emp.dept = dept.id GROUP BY city "
       "PIVOT dname IN (SELECT dname FROM dept WHERE id < 40)",
       "Berlin|1200|NULL;Paris|NULL|1500"},
  });
  // A second fixture, because RunCases keeps its own and returns only after comparing rows; names,
  // types and errors need the open query itself.
  TQueryFixture f;
  f.Run("TRANSFORM COUNT(*), SUM(salary) SELECT dept FROM emp GROUP BY dept PIVOT boss IN (1, 2)");
  // One grouped column plus two pivot values times two expressions makes 5. The check is fatal
  // because the lines below index into the fields.
  ASSERT_EQ(f.q.FieldCount(), 5);
  // A pivot column is named after its value. Both expressions for value 1 would be called "1", so
  // the second gets the suffix "_1".
  EXPECT_EQ(f.q.Fields(1)->FieldName(), "1");
  EXPECT_EQ(f.q.Fields(2)->FieldName(), "1_1");
  // The types follow the expression and not the pivot field: COUNT stays integer and SUM of a
  // float field stays float, even where cells are null.
  EXPECT_EQ(f.q.Fields(1)->DataType(), TFieldType::ftInteger);
  EXPECT_EQ(f.q.Fields(2)->DataType(), TFieldType::ftFloat);
  // SELECT has two columns and GROUP BY one here, yet the message is about order: the mismatch in
  // the first position (dept against name) is what gets reported. The next case agrees in the
  // first position and differs in the number alone.
  EXPECT_EQ(f.Error("TRANSFORM SUM(salary) SELECT dept, name FROM emp GROUP BY name PIVOT boss"),
            "Column order in GROUP BY must match in SELECT");
  EXPECT_EQ(f.Error("TRANSFORM SUM(salary) SELECT dept FROM emp GROUP BY dept, boss PIVOT boss"),
            "Number of columns in SELECT mismatch in GROUP BY");
  // ORDER BY must start with the first selected column just as GROUP BY must: name is selected,
  // but second, after dept.
  EXPECT_EQ(f.Error("TRANSFORM SUM(salary) SELECT dept, name FROM emp GROUP BY dept, name "
                    "ORDER BY name PIVOT boss"),
            "Column order in order BY must match in SELECT");
}

// IN, ANY and ALL are checked with three-valued logic. Dan's 30 is the one department value
// missing from dept; Eve's null is neither in nor not in that list, so NOT IN returns Dan alone.
TEST(Query, Subqueries) {
  // Over an empty subquery NOT IN and > ALL hold for all rows, even for Eve's null department. For
  // department 10 the salaries are 1000 and 1200: > ALL needs more than 1200 (Bob, Eve) and < ANY
  // needs less than 1200 (Ann, Dan).
  RunCases({
      {"SELECT name FROM emp WHERE dept IN (SELECT id FROM dept WHERE city = 'Berlin')", "Ann;Cid"},
      {"SELECT name FROM emp WHERE dept NOT IN (SELECT id FROM dept)", "Dan"},
      // A null among the subquery's values makes every NOT IN unknown.
      {"SELECT name FROM emp WHERE id NOT IN (SELECT boss FROM emp)", ""},
      {"SELECT name FROM emp WHERE salary > 1000 AND dept IN (SELECT id FROM dept)", "Bob;Cid"},
      {"SELECT name FROM emp WHERE dept IN (SELECT id FROM dept) OR id = 5", "Ann;Bob;Cid;Eve"},
      {"SELECT name FROM emp WHERE dept NOT IN (SELECT id FROM dept WHERE id > 100)",
       "Ann;Bob;Cid;Dan;Eve"},
      {"SELECT name FROM emp WHERE salary > ALL (SELECT salary FROM emp WHERE dept = 10)",
       "Bob;Eve"},
      {"SELECT name FROM emp WHERE salary < ANY (SELECT salary FROM emp WHERE dept = 10)",
       "Ann;Dan"},
      {"SELECT name FROM emp WHERE salary = (SELECT MAX(salary) FROM emp)", "Eve"},
      {"SELECT name, (SELECT MAX(salary) FROM emp) FROM emp WHERE id = 1", "Ann|2000"},
      {"SELECT s.dname FROM (SELECT dname, city FROM dept WHERE city = 'Berlin') s", "Sales;HR"},
      // Each subquery predicate is decided where it stands, so OR and NOT combine it with
      // the rest of the condition (an empty subquery leaves the other side of an OR).
      {"SELECT name FROM emp WHERE id = 1 OR dept IN (SELECT id FROM dept WHERE id > 100)", "Ann"},
      {"SELECT name FROM emp WHERE NOT (id IN (SELECT boss FROM emp WHERE boss IS NOT NULL))",
       "Cid;Dan;Eve"},
      {"SELECT name FROM emp WHERE NOT (id NOT IN (SELECT boss FROM emp WHERE boss IS NOT NULL))",
       "Ann;Bob"},
      {"SELECT name FROM emp WHERE id IN (SELECT boss FROM emp WHERE boss IS NOT NULL) OR dept "
       "NOT IN (SELECT id FROM dept)",
       "Ann;Bob;Dan"},
      {"SELECT name FROM emp WHERE salary > ALL (SELECT salary FROM emp WHERE dept = 10) OR "
       "salary < ANY (SELECT salary FROM emp WHERE dept = 30)",
       "Bob;Eve"},
      {"SELECT name FROM emp WHERE salary > ALL (SELECT salary FROM emp WHERE id > 9)",
       "Ann;Bob;Cid;Dan;Eve"},
      {"SELECT name FROM emp WHERE (SELECT MAX(salary) FROM emp) = salary OR id = 1", "Ann;Eve"},
  });
}

// Compares exact message texts, so changing the wording of an error breaks this test.
TEST(Query, Errors) {
  // All the failing statements run on one query object, so a failed run must leave it able to take
  // the next statement.
  TQueryFixture f;
  // Statement and message. A bare unknown field and a qualified one give different texts. An
  // equality joins tables only at the top level of WHERE, so emp.dept = dept.id under an OR does
  // not count as a join. The last statement is 26 characters long and its error stands at column
  // 26 with an empty token, that is, at the end of the text.
  const std::pair<const char*, const char*> cases[] = {
      {"", "SQL statement cannot be empty"},
      {"  \n ", "SQL statement cannot be empty"},
      {"UPDATE emp SET id = 1",
       "You must use UPDATE, DELETE, INSERT or CREATE TABLE only with ExecSQL method !"},
      {"DELETE FROM emp",
       "You must use UPDATE, DELETE, INSERT or CREATE TABLE only with ExecSQL method !"},
      {"SELECT * FROM nope", "DataSet nope doesn't exists"},
      {"SELECT * FROM 'c:\\data\\emp.dbf'", "DataSet c:\\data\\emp.dbf doesn't exists"},
      {"SELECT zz FROM emp", "Field zz was not found"},
      {"SELECT emp.zz FROM emp", "Field Name zz not found"},
      {"SELECT * FROM emp, dept", "More than one table but no JOINing defined"},
      // A table no equality reaches is an error, not silently left unread.
      {"SELECT * FROM emp, dept WHERE emp.salary > dept.id",
       "More than one table but no JOINing defined"},
      {"SELECT * FROM emp, dept WHERE emp.dept = dept.id OR emp.id = 1",
       "More than one table but no JOINing defined"},
      {"SELECT name FROM emp GROUP BY salary",
       "Fields in GROUP BY must also exists in SELECT columns"},
      {"SELECT name FROM emp GROUP BY name, id", "No. of fields in GROUP unmatched with SELECT"},
      {"SELECT name FROM emp ORDER BY 3", "Field index incorrect"},
      {"SELECT name FROM emp WHERE id", "Expresion is not of boolean type !"},
      {"SELECT dept FROM emp GROUP BY dept HAVING COUNT(*)", "Expresion is not of boolean type !"},
      {"SELECT name FROM emp WHERE id IN (SELECT id, dname FROM dept)",
       "Subquery with more than one column"},
      {"SELECT name FROM emp WHERE id IN (SELECT e.id FROM emp e, dept d WHERE e.dept = d.id)",
       "More than one table in FROM clause in subquery"},
      {"SELECT name FROM emp INTO nope FOR APPEND", "The INTO table defined does not exists"},
      {"SELECT name FROM emp e JOIN dept d ON e.dept = x.id",
       "Invalid field or table name in join clause"},
      {"SELECT name FROM emp WHERE", " syntax error at line : 1, Column: 26, token: "},
  };
  for (const auto& [sql, message] : cases) {
    SCOPED_TRACE(sql);
    // Error returns "" when nothing is thrown. As no expected message here is empty, a statement
    // that wrongly succeeds fails this comparison.
    EXPECT_EQ(f.Error(sql), message);
    // A failed Open must not leave the query active with part of a result.
    EXPECT_FALSE(f.q.Active());
  }
  // Dataset names are compared without regard to case, so "EMP" clashes with the "emp" registered
  // by the fixture.
  EXPECT_THROW(f.q.AddDataSet(&f.dept, "EMP"), ESqlQueryError);

  // A dataset that cannot be opened; a dataset registered under its own name.
  TMemTable broken, named;
  // This table has no field definitions and CreateTable was not called on it, so the run cannot
  // open it.
  f.q.AddDataSet(&broken, "broken");
  EXPECT_EQ(f.Error("SELECT * FROM broken"), "DataSet broken is not opened !");
  named.Name = "Named";
  named.FieldDefs.Add("X", TFieldType::ftInteger);
  // With an empty name the dataset is registered under its Name property, "Named". The statement
  // below finds it as [named], so the lookup ignores case and the brackets are not part of the
  // name.
  f.q.AddDataSet(&named, "");
  // Error drops the rows that Run returns, so "" says just that nothing was thrown.
  EXPECT_EQ(f.Error("SELECT x FROM [named]"), "");  // opened by the run, no rows
}

// Covers what the result's fields look like for a caller: unique names, types derived from the
// expressions, and sizes wide enough for the stored texts.
TEST(Query, ResultFieldsNamesTypesAndSizes) {
  TQueryFixture f;
  // GROUP BY lists the positions of all columns except the fourth, COUNT(*), because plain columns
  // must be grouped beside an aggregate. The names are unique, so grouping still leaves five rows.
  f.Run(
      "SELECT name, e.name, name AS Name, COUNT(*), salary / 3, id + 1, dept > 1, "
      "CAST(salary AS INTEGER), name + 'xyz' FROM emp e GROUP BY 1, 2, 3, 5, 6, 7, 8, 9");
  ASSERT_EQ(f.q.FieldCount(), 9);
  EXPECT_EQ(f.q.Fields(0)->FieldName(), "name");
  // Repeated names are numbered, and the comparison ignores case: the alias Name collides with
  // name and becomes Name_2, keeping its own spelling.
  EXPECT_EQ(f.q.Fields(1)->FieldName(), "name_1");
  EXPECT_EQ(f.q.Fields(2)->FieldName(), "Name_2");
  EXPECT_EQ(f.q.Fields(3)->FieldName(), "COUNT(*)");
  EXPECT_EQ(f.q.Fields(0)->DataType(), TFieldType::ftString);
  // A plain column takes over the size of its source field, NAME with 10.
  EXPECT_EQ(f.q.Fields(0)->Size(), 10);
  EXPECT_EQ(f.q.Fields(3)->DataType(), TFieldType::ftInteger);  // COUNT is an integer
  EXPECT_EQ(f.q.Fields(4)->DataType(), TFieldType::ftFloat);
  EXPECT_EQ(f.q.Fields(5)->DataType(), TFieldType::ftInteger);
  // A comparison in the column list yields a boolean column.
  EXPECT_EQ(f.q.Fields(6)->DataType(), TFieldType::ftBoolean);
  EXPECT_EQ(f.q.Fields(7)->DataType(), TFieldType::ftInteger);
  // For a concatenation the sizes add up: 10 for NAME plus 3 for 'xyz'.
  EXPECT_EQ(f.q.Fields(8)->Size(), 13);
  EXPECT_EQ(f.q.RecordCount(), 5);

  // A float cast to an integer is cut toward zero.
  EXPECT_EQ(f.Run("SELECT CAST(salary / 7 AS INTEGER), CAST(0 - salary / 7 AS INTEGER), "
                  "CAST(-79.52 AS INTEGER), CAST(2.5 AS INTEGER) FROM emp WHERE id = 1"),
            "142|-142|-79|2");
  // AVG of integers is a float.
  f.Run("SELECT AVG(id) FROM emp");
  // The ids 1 to 5 average exactly 3, so the type has to come from the function and not from the
  // value.
  EXPECT_EQ(f.q.Fields(0)->DataType(), TFieldType::ftFloat);

  // OnQueryFieldName renames.
  f.q.OnQueryFieldName = [](int index, std::string& name) {
    // The index counts columns from 0, so this renames the second one; the name is changed in
    // place through the reference.
    if (index == 1) name = "second";
  };
  f.Run("SELECT id, name FROM emp");
  EXPECT_EQ(f.q.Fields(1)->FieldName(), "second");
  // Cleared so that the runs below get their normal names again.
  f.q.OnQueryFieldName = nullptr;

  // A text longer than its column's size widens the column instead of being cut.
  TMemTable narrow;
  narrow.FieldDefs.Add("S", TFieldType::ftString, 2);
  narrow.CreateTable();
  narrow.Append();
  // The field is declared with size 2 but holds six characters; the test relies on the memory
  // table keeping the whole text.
  narrow.FieldByName("S")->SetAsString("abcdef");
  narrow.Post();
  f.q.AddDataSet(&narrow, "narrow");
  EXPECT_EQ(f.Run("SELECT s, s + '!' FROM narrow"), "abcdef|abcdef!");
  // A lower bound on purpose: any size that holds the six characters is right, and the column with
  // '!' needs seven.
  EXPECT_GE(f.q.Fields(0)->Size(), 6);
  EXPECT_GE(f.q.Fields(1)->Size(), 7);
}

// The result can be walked and searched like any dataset but not changed. With ORDER BY id DESC
// the records are Eve, Dan, Cid, Bob, Ann, numbered from 1.
TEST(Query, ReadOnlyDatasetNavigation) {
  TQueryFixture f;
  f.Run("SELECT id, name FROM emp ORDER BY id DESC");
  EXPECT_EQ(f.q.RecordCount(), 5);
  // Run has read the rows to the end to build its text, so the cursor must be brought back before
  // positions are checked.
  f.q.First();
  EXPECT_EQ(f.q.RecNo(), 1);
  EXPECT_EQ(f.q.FieldByName("name")->AsString(), "Eve");
  f.q.Next();
  EXPECT_EQ(f.q.RecNo(), 2);
  // Locate moves the cursor to the match: Bob, id 2, is the fourth record in descending order.
  EXPECT_TRUE(f.q.Locate("name", {TValue::FromString("Bob")}, 0));
  EXPECT_EQ(f.q.RecNo(), 4);
  EXPECT_EQ(f.q.FieldByName("id")->AsInteger(), 2);
  f.q.SetRecNo(5);
  EXPECT_EQ(f.q.FieldByName("id")->AsInteger(), 1);
  EXPECT_THROW(f.q.Edit(), Exception);
  EXPECT_THROW(f.q.Delete(), Exception);
}

// A run moves through the caller's own tables. It must give back their record position, pending
// edit, event handlers and enabled controls, whether it succeeds or throws.
TEST(Query, RegisteredDatasetsAreRestored) {
  TQueryFixture f;
  bool before = false, after = false;
  f.q.OnBeforeQuery = [&](TCustomSqlQuery&) { before = true; };
  f.q.OnAfterQuery = [&](TCustomSqlQuery&) { after = true; };
  int scrolls = 0;
  f.emp.AfterScroll = [&](TDataSet&) { ++scrolls; };
  // With this off, the datasets' own handlers stay silent during the run, which the scroll counter
  // checks.
  f.q.ActiveDataSetEvents = false;
  f.emp.SetRecNo(3);
  // Leaves an unposted edit open, the hardest state to restore: a run that posts or cancels it
  // would lose the user's input or store it too early.
  f.emp.Edit();
  f.emp.FieldByName("NAME")->SetAsString("Changed");
  // Moving to record 3 may already have fired AfterScroll, so counting starts afresh here.
  scrolls = 0;
  // The run reads the stored record, not the pending edit.
  EXPECT_EQ(f.Run("SELECT name FROM emp WHERE id = 3"), "Cid");
  EXPECT_TRUE(before && after);
  EXPECT_EQ(scrolls, 0);  // handlers were detached for the run
  // Position and state alone would not prove the edit survived; the pending text "Changed" two
  // lines below does.
  EXPECT_EQ(f.emp.State(), TDataSetState::dsEdit);
  EXPECT_EQ(f.emp.RecNo(), 3);
  EXPECT_EQ(f.emp.FieldByName("NAME")->AsString(), "Changed");
  // Controls disabled for the run must be enabled again, or bound controls would stop updating.
  EXPECT_FALSE(f.emp.ControlsDisabled());
  EXPECT_TRUE(static_cast<bool>(f.emp.AfterScroll));
  // Drops the pending edit, so the failing run below starts with emp in browse state.
  f.emp.Cancel();

  // Restored also when the run fails.
  f.dept.SetRecNo(2);
  // The unknown field stops the run with an exception, and dept must still be on record 2
  // afterwards.
  EXPECT_EQ(f.Error("SELECT zz FROM dept"), "Field zz was not found");
  EXPECT_EQ(f.dept.RecNo(), 2);
}

// Progress calls are framed by a start and an end status, and a cancelled run ends as a shortened
// result instead of an error.
TEST(Query, ProgressAndCancel) {
  TQueryFixture f;
  std::vector<TxProgressStatus> seen;
  f.q.OnProgress = [&](TCustomSqlQuery&, TxProgressStatus s, int, int, int) { seen.push_back(s); };
  f.Run("SELECT name FROM emp");
  // Fatal because front() and back() on an empty vector are undefined.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.front(), psXStart);
  EXPECT_EQ(seen.back(), psXEnd);
  int asked = 0;
  // Answers yes to the second question alone. The run stops with Ann and Bob, in table order; a
  // full sorted run would begin with Eve and Dan.
  f.q.OnCancelQuery = [&](TCustomSqlQuery&, bool& cancel) { cancel = ++asked == 2; };
  // A stopped run opens with the rows so far, not ordered.
  EXPECT_EQ(f.Run("SELECT name FROM emp ORDER BY name DESC"), "Ann;Bob");
}

// The program can supply functions in two steps: OnUDFCheck accepts a name and tells the result
// type while the statement is prepared, and OnUDFSolve computes the value for a row.
TEST(Query, ProgramFunctionsAndDisplayLabels) {
  TQueryFixture f;
  f.q.OnUDFCheck = [](const std::string& id, TParameterList& params, TExprType& type, int&,
                      TDateTimeType& kind, bool& accept) {
    // Other names or parameter counts return without setting accept, so this handler claims HIRED
    // with exactly one parameter and nothing else.
    if (id != "HIRED" || params.Count() != 1) return;
    // The value is a plain float day number; the date kind is what makes the column an ftDate
    // field and its text a date.
    type = ttFloat;
    kind = dttDate;
    accept = true;
  };
  f.q.OnUDFSolve = [](const std::string&, TParameterList& params, TExprValue& v) {
    // Id 4 gives 45004, which is 2023-03-19. Cid's 45003 is not greater than 45003, so the
    // condition leaves Dan and Eve.
    v = TExprValue::Float(45000 + params[0]->GetAsInteger());
  };
  f.Run("SELECT name, HIRED(id) AS h FROM emp WHERE HIRED(id) > 45003");
  EXPECT_EQ(TQueryFixture::Rows(f.q), "Dan|2023-03-19;Eve|2023-03-20");
  EXPECT_EQ(f.q.Fields(1)->DataType(), TFieldType::ftDate);

  // With UseDisplayLabel a column without alias shows its source field's label and format.
  f.emp.FieldByName("SALARY")->DisplayLabel = "Monthly salary";
  f.emp.FieldByName("SALARY")->DisplayFormat = "0.00";
  f.q.UseDisplayLabel = true;
  // The same field twice: without an alias it takes the label and format set on SALARY, while the
  // alias s wins over the display label.
  f.Run("SELECT salary, salary AS s FROM emp");
  EXPECT_EQ(f.q.Fields(0)->Label(), "Monthly salary");
  EXPECT_EQ(f.q.Fields(0)->DisplayFormat, "0.00");
  EXPECT_EQ(f.q.Fields(1)->Label(), "s");
}

// Parameters exist as soon as the statement is set, and INTO ... FOR APPEND writes the result's
// rows into a registered table as well as returning them.
TEST(Query, ParametersAndIntoForAppend) {
  TQueryFixture f;
  f.q.SetSQL("SELECT name FROM emp WHERE salary > :low");
  // SetSQL alone must have found :low; the query is not open yet. Fatal, since the next line sets
  // that parameter.
  ASSERT_NE(f.q.Params.Find("low"), nullptr);
  f.q.Params.SetValue("low", TExprValue::Float(1400));
  // Opened directly, because Run would set the statement again after the value was given.
  f.q.Open();
  EXPECT_EQ(TQueryFixture::Rows(f.q), "Bob;Eve");

  TMemTable archive;
  archive.FieldDefs.Add("NAME", TFieldType::ftString, 10);
  archive.FieldDefs.Add("SALARY", TFieldType::ftFloat);
  archive.CreateTable();
  f.q.AddDataSet(&archive, "archive");
  // archive has no field for id, so the result shows three columns while the table receives two.
  EXPECT_EQ(f.Run("SELECT name, salary, id FROM emp WHERE id > 3 INTO archive FOR APPEND"),
            "Dan|900|4;Eve|2000|5");
  EXPECT_EQ(TQueryFixture::Rows(archive), "Dan|900;Eve|2000");
}

// A row that cannot be written into the INTO table is cancelled, not left half-appended.
TEST(Query, IntoForAppendFailureCancelsTheRow) {
  TQueryFixture f;
  TMemTable archive;
  // NAME is an integer field here, so writing the text "Ann" into it fails after the new row has
  // been started.
  archive.FieldDefs.Add("NAME", TFieldType::ftInteger);
  archive.CreateTable();
  f.q.AddDataSet(&archive, "archive");
  f.q.SetSQL("SELECT name FROM emp INTO archive FOR APPEND");
  EXPECT_THROW(f.q.Open(), Exception);
  // Had the row been left open, the table would still be in an insert state; browse state with no
  // records shows that it was cancelled.
  EXPECT_EQ(archive.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(archive.RecordCount(), 0);
}

}  // namespace
