// TSqlQuery over real DBF tables: a fixed case, and randomized SELECTs (joins, WHERE, GROUP
// BY, ORDER BY, DISTINCT) whose rows must equal SQLite's over the same data.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "engine/ntx_table.h"
#include "sql/query.h"
#include "tests/engine/engine_test_support.h"

namespace {

// Rows as text: numbers printed the same way on both sides, NULL for null.
std::string NumberText(double d) {
  // Whole numbers print without a fraction, so 3 from an integer column equals 3.0 from a float
  // one. The 1e15 limit keeps the cast within long long and sends infinity to the other branch.
  if (d == std::floor(d) && std::fabs(d) < 1e15) return std::to_string(static_cast<long long>(d));
  char buf[40];
  // Nine significant digits hide last-bit differences between two engines' sums and averages.
  std::snprintf(buf, sizeof buf, "%.9g", d);
  return buf;
}

// Reads from First() to the end, which moves the dataset's cursor, and keeps the row order so that
// ORDER BY can be checked.
std::vector<std::string> QueryRows(TDataSet& ds) {
  std::vector<std::string> rows;
  for (ds.First(); !ds.Eof(); ds.Next()) {
    std::string row;
    for (int i = 0; i < ds.FieldCount(); ++i) {
      TField* f = ds.Fields(i);
      if (i) row += "|";
      // Null is tested first, since otherwise it could pass for an empty text or a 0.
      if (f->IsNull())
        row += "NULL";
      else if (IsStringType(f->DataType()))
        row += f->AsString();
      else
        row += NumberText(f->AsFloat());
    }
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> SqliteRows(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  // On an error SQLite leaves the statement null, so there is nothing to finalize on this path.
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
    return {};
  }
  std::vector<std::string> rows;
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(st); ++i) {
      if (i) row += "|";
      // SQLite types each value, not the column, so in a UNION the same column can take different
      // branches from row to row.
      switch (sqlite3_column_type(st, i)) {
        case SQLITE_NULL:
          row += "NULL";
          break;
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
          row += NumberText(sqlite3_column_double(st, i));
          break;
        default:
          row += reinterpret_cast<const char*>(sqlite3_column_text(st, i));
          break;
      }
    }
    rows.push_back(row);
  }
  // Statements must be finalized before ~TTables runs, because sqlite3_close refuses a connection
  // that still has open ones.
  sqlite3_finalize(st);
  return rows;
}

// Members are destroyed in reverse order, so the tables go before the directory that holds their
// files.
struct TTables {
  TTempDir dir;
  std::unique_ptr<TNtxTable> t1, t2;
  sqlite3* db = nullptr;

  // t1 (K, A, N) and t2 (K, B, M) with the same rows in DBF files and in SQLite.
  explicit TTables(unsigned seed) {
    // The data depends on the seed alone. The standard fixes mt19937's output, and the plain
    // remainder in pick avoids library distributions, whose results may differ between platforms.
    std::mt19937 rng(seed);
    // Both b and B are present so that comparing, sorting and grouping have to respect case. Two
    // letters fill the two-character fields, so no padding blanks make the DBF text differ from
    // SQLite's.
    const char* letters[] = {"a", "b", "B", "c"};
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db,
                 "CREATE TABLE t1 (K INTEGER, A TEXT, N REAL); "
                 "CREATE TABLE t2 (K INTEGER, B TEXT, M INTEGER); "
                 "PRAGMA case_sensitive_like = ON;",
                 nullptr, nullptr, nullptr);
    TDbfBuilder b1(xClipper), b2(xClipper);
    b1.Field("K", 'N', 4).Field("A", 'C', 2).Field("N", 'N', 8, 2);
    b2.Field("K", 'N', 4).Field("B", 'C', 2).Field("M", 'N', 5);
    for (int i = 0; i < 40; ++i) {
      // Forty rows over 15 possible keys must repeat some, so joins and groups meet duplicates.
      const int k = pick(15);
      const std::string a = std::string(letters[pick(4)]) + letters[pick(4)];
      // Quarters from -100 to 399.75 are exact both in two decimals and in binary, so sums don't
      // depend on the order of adding.
      const double n = pick(2000) / 4.0 - 100;
      char num[32];
      std::snprintf(num, sizeof num, "%.2f", n);
      b1.Values({std::to_string(k), a, num});
      sqlite3_exec(
          db,
          ("INSERT INTO t1 VALUES (" + std::to_string(k) + ", '" + a + "', " + num + ")").c_str(),
          nullptr, nullptr, nullptr);
    }
    for (int i = 0; i < 25; ++i) {
      const int k = pick(15);
      const std::string bb = std::string(letters[pick(4)]) + letters[pick(4)];
      const int m = pick(50);
      b2.Values({std::to_string(k), bb, std::to_string(m)});
      sqlite3_exec(db,
                   ("INSERT INTO t2 VALUES (" + std::to_string(k) + ", '" + bb + "', " +
                    std::to_string(m) + ")")
                       .c_str(),
                   nullptr, nullptr, nullptr);
    }
    // The tables are opened only after all rows are collected and written to the files.
    t1 = OpenTable(b1.WriteTo(dir.File("t1.dbf")));
    t2 = OpenTable(b2.WriteTo(dir.File("t2.dbf")));
  }
  ~TTables() { sqlite3_close(db); }
};

std::string RandomCondition(std::mt19937& rng, bool joined) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const char* letters[] = {"a", "b", "B", "c"};
  // Every candidate is built on each call, even though at most two are used, so adding one shifts
  // the random numbers and changes all later statements for a seed. BETWEEN may get an empty
  // range, such as 7 AND 5.
  std::vector<std::string> atoms = {
      "t1.N > " + std::to_string(pick(300) - 100),
      "t1.K <= " + std::to_string(pick(15)),
      "t1.A = '" + std::string(letters[pick(4)]) + letters[pick(4)] + "'",
      "t1.A < '" + std::string(letters[pick(4)]) + "'",
      "t1.K BETWEEN " + std::to_string(pick(8)) + " AND " + std::to_string(5 + pick(10)),
      "t1.K IN (" + std::to_string(pick(15)) + ", " + std::to_string(pick(15)) + ")",
      "t1.A LIKE '" + std::string(letters[pick(4)]) + "%'",
      "t1.N * 2 + t1.K >= " + std::to_string(pick(200)),
  };
  // Conditions that name t2 directly are valid only when the statement has t2 in its FROM.
  if (joined) {
    atoms.push_back("t2.M < " + std::to_string(pick(50)));
    atoms.push_back("t2.B <> t1.A");
  } else {
    // Subquery predicates, decided where they stand under AND, OR and NOT (the subqueries'
    // values are never null, so two-valued and three-valued logic agree).
    const std::string sub_where =
        "t2.M " + std::string(pick(2) ? "<" : ">") + " " + std::to_string(pick(60) - 5);
    // The limit runs from -5 to 54 while M lies in 0 to 49, so the subquery can also return no
    // rows or all of t2. For example, M < -5 finds none, and NOT IN then holds for every row.
    atoms.push_back("t1.K IN (SELECT t2.K FROM t2 WHERE " + sub_where + ")");
    atoms.push_back("t1.K NOT IN (SELECT t2.K FROM t2 WHERE " + sub_where + ")");
    atoms.push_back("t1.N < (SELECT COUNT(*) FROM t2 WHERE " + sub_where + ")");
  }
  std::string c = atoms[static_cast<size_t>(pick(static_cast<int>(atoms.size())))];
  // Shape 0 leaves the single condition as it is. The others join or negate with parentheses, so
  // the grouping doesn't rest on operator precedence.
  const int shape = pick(4);
  if (shape == 1)
    c = "(" + c + ") AND (" + atoms[static_cast<size_t>(pick(static_cast<int>(atoms.size())))] +
        ")";
  if (shape == 2)
    c = "(" + c + ") OR (" + atoms[static_cast<size_t>(pick(static_cast<int>(atoms.size())))] + ")";
  if (shape == 3) c = "NOT (" + c + ")";
  // Half of the negated conditions also get an OR, which puts a NOT below another operator.
  if (shape == 3 && pick(2))
    c = "(" + c + ") OR (" + atoms[static_cast<size_t>(pick(static_cast<int>(atoms.size())))] + ")";
  return c;
}

// A UNION of two selects whose columns differ in type: whole numbers beside fractions, and
// numbers beside text. Our UNION keeps duplicates (SQLite's UNION ALL) and orders only the
// first select, so the caller compares the rows as sorted lists.
std::string RandomUnion(std::mt19937& rng, std::string& sqlite_sql) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // Paired with the second list, these put K beside M, N beside K, or text beside numbers.
  static const char* const kFirst[] = {"t1.K, t1.N", "t1.N, t1.A", "t1.A, t1.K"};
  static const char* const kSecond[] = {"t2.M, t2.K", "t2.K, t2.B", "t2.B, t2.M", "t2.M, t2.B"};
  // The first select reads only t1, hence false: its condition may reach t2 only through a
  // subquery.
  const std::string first =
      "SELECT " + std::string(kFirst[pick(3)]) + " FROM t1 WHERE " + RandomCondition(rng, false);
  const std::string second = " SELECT " + std::string(kSecond[pick(4)]) + " FROM t2 WHERE t2.M < " +
                             std::to_string(pick(50));
  // Both statements are made from the same two halves, so they carry the same random numbers and
  // differ only in the keyword.
  sqlite_sql = first + " UNION ALL" + second;
  return first + " UNION" + second;
}

std::string RandomSelect(std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // Each statement sorts by all its columns or by its group key. Rows that tie are therefore
  // identical, and the two results can be compared in order. The value 10 falls to the default.
  switch (pick(11)) {
    case 0:
      return "SELECT t1.K, t1.A, t1.N FROM t1 WHERE " + RandomCondition(rng, false) +
             " ORDER BY 1, 2, 3";
    case 1:
      return "SELECT t1.K, t1.A, t2.B, t2.M FROM t1 JOIN t2 ON t1.K = t2.K WHERE " +
             RandomCondition(rng, true) + " ORDER BY 1, 2, 3, 4";
    case 2:
      // The parentheses are needed because the condition may be an OR. Without them AND would bind
      // first, and rows with unequal keys could get through.
      return "SELECT t1.K, t1.A, t2.M FROM t1, t2 WHERE t1.K = t2.K AND (" +
             RandomCondition(rng, true) + ") ORDER BY 1, 2, 3";
    case 3:
      // The second test belongs to ON: a t1 row without a match stays, with a null B. In WHERE it
      // would be dropped.
      return "SELECT t1.A, t1.K, t2.B FROM t1 LEFT JOIN t2 ON t1.K = t2.K AND t2.B < t1.A "
             "ORDER BY 1, 2, 3";
    case 4:
      return "SELECT t1.A, COUNT(*), SUM(t1.N), MIN(t1.K), MAX(t1.N), AVG(t1.K) FROM t1 WHERE " +
             RandomCondition(rng, false) + " GROUP BY t1.A ORDER BY 1";
    case 5:
      return "SELECT DISTINCT t2.B, t1.K FROM t1 JOIN t2 ON t2.K = t1.K WHERE " +
             RandomCondition(rng, true) + " ORDER BY 1 DESC, 2";
    case 6:
      return "SELECT t1.K, t1.A, t2.B, t2.M FROM t1 RIGHT JOIN t2 ON t1.K = t2.K AND t1.A < t2.B "
             "ORDER BY 1, 2, 3, 4";
    case 7:
      // WHERE runs after the outer join. A t1 row without a partner has a null M, so it stays only
      // if its N passes the second test.
      return "SELECT t1.K, t1.N, t2.K, t2.M FROM t1 FULL OUTER JOIN t2 ON t1.K = t2.K WHERE t2.M "
             "< " +
             std::to_string(pick(50)) + " OR t1.N > " + std::to_string(pick(300)) +
             " ORDER BY 1, 2, 3, 4";
    case 8:
      return "SELECT t1.K, t1.A FROM t1 WHERE t1.K " + std::string(pick(2) ? "NOT " : "") +
             "IN (SELECT t2.K FROM t2 WHERE t2.M < " + std::to_string(pick(50)) + ") ORDER BY 1, 2";
    case 9:
      // The HAVING limit is 0, 1 or 2, and 0 keeps every group.
      return "SELECT t1.K, COUNT(*), SUM(t1.N) FROM t1 WHERE " + RandomCondition(rng, false) +
             " GROUP BY t1.K HAVING COUNT(*) > " + std::to_string(pick(3)) + " ORDER BY 1";
    default:
      // The table is joined to itself under two aliases. The strict a.N < b.N stops a row from
      // pairing with itself and takes each pair in one direction only.
      return "SELECT a.K, a.A, b.A FROM t1 a JOIN t1 b ON a.K = b.K AND a.N < b.N WHERE b.K < " +
             std::to_string(pick(15)) + " ORDER BY 1, 2, 3";
  }
}

TEST(QueryDbf, JoinGroupOrderOverTables) {
  TTempDir dir;
  TDbfBuilder cities(xBaseIII), sales(xBaseIII);
  cities.Field("ID", 'N', 3).Field("CITY", 'C', 10);
  cities.Values({"1", "Berlin"}).Values({"2", "Paris"}).Values({"3", "Rome"});
  sales.Field("CITY_ID", 'N', 3).Field("AMOUNT", 'N', 8, 2).Field("DAY", 'D', 8);
  sales.Values({"1", "10.50", "20240105"}).Values({"2", "3.25", "20240106"});
  // City 9 doesn't exist, so the inner join drops this sale. Rome, which has no sales, is missing
  // from the result too.
  sales.Values({"1", "4.00", "20240107"}).Values({"9", "1.00", "20240108"});
  auto c = OpenTable(cities.WriteTo(dir.File("cities.dbf")));
  auto s = OpenTable(sales.WriteTo(dir.File("sales.dbf")));
  // The query is declared after the tables whose raw pointers it is given, so it is destroyed
  // before them.
  TSqlQuery q;
  q.AddDataSet(c.get(), "cities");
  q.AddDataSet(s.get(), "sales");
  q.SetSQL(
      "SELECT city, COUNT(*), SUM(amount) FROM sales JOIN cities ON sales.city_id = cities.id "
      "GROUP BY city ORDER BY 3 DESC");
  q.Open();
  // Berlin's total is 10.50 + 4.00 = 14.5, and ORDER BY 3 means the third column. The city keeps
  // the blanks of its ten-character field.
  EXPECT_EQ(QueryRows(q), (std::vector<std::string>{"Berlin    |2|14.5", "Paris     |1|3.25"}));
  // A column that is one table field keeps the field's type.
  q.Close();
  // The literal is read month first, as January 7. Read as July 1, it would match no rows.
  q.SetSQL("SELECT [day], amount FROM sales WHERE [day] >= #01/07/2024# ORDER BY [day] DESC");
  q.Open();
  EXPECT_EQ(q.Fields(0)->DataType(), TFieldType::ftDate);
  EXPECT_EQ(q.RecordCount(), 2);
  EXPECT_EQ(q.Fields(0)->AsString(), "2024-01-08");
}

TEST(QueryDbf, RandomSelectsAgreeWithSqlite) {
  int compared = 0;
  for (unsigned seed = 1; seed <= 4; ++seed) {
    TTables t(seed);
    TSqlQuery q;
    q.AddDataSet(t.t1.get(), "t1");
    q.AddDataSet(t.t2.get(), "t2");
    // The statements have their own generator, so a change in how the rows are drawn leaves the
    // SQL texts of a seed as they were.
    std::mt19937 rng(seed * 7919);
    for (int i = 0; i < 80; ++i) {
      std::string sqlite_sql;
      // Every fourth statement is a union: 20 of the 80 per seed.
      const bool is_union = i % 4 == 3;
      const std::string sql = is_union ? RandomUnion(rng, sqlite_sql) : RandomSelect(rng);
      if (!is_union) sqlite_sql = sql;
      SCOPED_TRACE(sql);
      q.Close();
      q.SetSQL(sql);
      try {
        q.Open();
      } catch (const Exception& e) {
        ADD_FAILURE() << e.what();
        // A statement that fails to open is reported and skipped, so the remaining ones still run.
        continue;
      }
      std::vector<std::string> expected = SqliteRows(t.db, sqlite_sql);
      std::vector<std::string> rows = QueryRows(q);
      if (is_union) {
        // Only unions are sorted here. Sorting the other results as well would hide a wrong ORDER
        // BY.
        std::sort(rows.begin(), rows.end());
        std::sort(expected.begin(), expected.end());
      }
      EXPECT_EQ(rows, expected);
      compared += expected.empty() ? 0 : 1;
    }
  }
  // Two empty results agree without proving much, so more than 150 of the 320 statements must
  // return rows in SQLite.
  EXPECT_GT(compared, 150);  // most statements have rows to compare
}

}  // namespace
