// DISTINCT aggregates over DBF tables: which values count as one (numbers stored in
// different texts, 0 and -0, texts by their bytes, dates, logical values in their letters,
// NULLs left out), per group and over an empty table; and the value set behind them with
// many values, long texts, the one image its hash table keeps aside, and counts of more values
// than its small table takes.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "engine/ntx_table.h"
#include "sql/distinct_set.h"
#include "sql/expression.h"
#include "sql/query.h"
#include "tests/engine/engine_test_support.h"
#include "tests/sql/query_fixture.h"

namespace {

class DistinctCountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // d: group K, text T, number N, date D, logical L; blank D and L are NULL, "?" too.
    TDbfBuilder d(xClipper);
    d.Field("K", 'C', 1)
        .Field("T", 'C', 5)
        .Field("N", 'N', 7, 2)
        .Field("D", 'D', 8)
        .Field("L", 'L', 1);
    d.Values({"a", "ab", "1.5", "20240101", "T"});
    d.Values({"a", "ab", "1.50", "20240101", "T"});
    d.Values({"a", "AB", "", "", " "});
    d.Values({"b", " ab", "01.50", "20240102", "F"});
    d.Values({"b", "ab", "-0.00", "20240101", "F"});
    d.Values({"b", "", "0", "", "?"});
    d.Values({"b", "AB", "2", "20231231", "F"});
    d.Values({"b", "AB", "2.00", "20231231", "F"}, true);  // deleted: not read
    tables.push_back(OpenTable(d.WriteTo(dir.File("d.dbf"))));
    // v: a varchar keeps its trailing blanks; an integer; doubles 0, -0 and 2.5; a nullable
    // number ("" for NULL).
    TDbfBuilder v(xVisualFoxPro);
    v.Version(dbf::kVfpVarVersion);
    v.Field("V", 'V', 5)
        .Field("I", 'I', 4)
        .Field("B", 'B', 8)
        .Field("M", 'N', 5, 1, dbf::kFlagCanStoreNull);
    auto row = [&](const std::string& text, int32_t i, double b, const std::string& m) {
      std::string field(5, '\0');
      std::memcpy(field.data(), text.data(), text.size());
      uint8_t flags = 0;
      if (text.size() < 5) {
        field[4] = static_cast<char>(text.size());
        flags = 1;
      }
      if (m.empty()) flags |= 2;
      v.Raw(field + LE32(static_cast<uint32_t>(i)) + LE64(std::bit_cast<uint64_t>(b)) +
            std::string(5 - m.size(), ' ') + m + static_cast<char>(flags));
    };
    row("a", 1, 0.0, "1.0");
    row("a ", 1, -0.0, "");
    row("a  ", 2, 2.5, "  1");
    row("a", -1, 2.5, "");
    row("b", 2, 0.0, "-0.0");
    tables.push_back(OpenTable(v.WriteTo(dir.File("v.dbf"))));
    TDbfBuilder e(xClipper);
    e.Field("K", 'C', 1).Field("N", 'N', 5);
    tables.push_back(OpenTable(e.WriteTo(dir.File("e.dbf"))));
    tables[0]->SetSetDeleted(true);
    q.AddDataSet(tables[0].get(), "d");
    q.AddDataSet(tables[1].get(), "v");
    q.AddDataSet(tables[2].get(), "e");
  }
  std::string Run(const std::string& sql) {
    q.Close();
    q.SetSQL(sql);
    q.Open();
    return TQueryFixture::Rows(q);
  }

  TTempDir dir;
  std::vector<std::unique_ptr<TNtxTable>> tables;
  TSqlQuery q;
};

TEST_F(DistinctCountTest, CountsEachValueOnce) {
  struct Case {
    const char* sql;
    const char* rows;
  } cases[] = {
      // T: "ab", "AB", " ab" and the blank text; a C field's padding is alike in every value.
      {"SELECT COUNT(DISTINCT T), COUNT(T), COUNT(*) FROM d", "4|7|7"},
      // N: 1.5 in three spellings; -0, 0 and the blank one (0 in this dialect); 2.
      {"SELECT COUNT(DISTINCT N), SUM(DISTINCT N), COUNT(N) FROM d", "3|3.5|7"},
      // D and L: the blank ones are NULL.
      {"SELECT COUNT(DISTINCT D), COUNT(DISTINCT L) FROM d", "3|2"},
      {"SELECT COUNT(*) FROM d WHERE D IS NULL", "2"},
      {"SELECT COUNT(*) FROM d WHERE L IS NULL", "2"},
      {"SELECT K, COUNT(DISTINCT T), COUNT(DISTINCT N), COUNT(DISTINCT D), COUNT(DISTINCT L) "
       "FROM d GROUP BY K",
       "a|2|1|1|1;b|4|3|3|1"},
      {"SELECT COUNT(DISTINCT N * 0) FROM d", "1"},
      {"SELECT COUNT(DISTINCT T) FROM d WHERE N IS NULL", "1"},
      // A varchar's trailing blanks are its own bytes: "a", "a " and "a  " differ.
      {"SELECT COUNT(DISTINCT V), COUNT(DISTINCT I), COUNT(DISTINCT B) FROM v", "4|3|2"},
      // M: 1 twice, 0 once, two NULLs.
      {"SELECT COUNT(DISTINCT M), SUM(DISTINCT M), COUNT(*) FROM v WHERE M IS NULL", "0|NULL|2"},
      {"SELECT COUNT(DISTINCT M), SUM(DISTINCT M), AVG(DISTINCT M) FROM v", "2|1|0.5"},
      {"SELECT I, COUNT(DISTINCT M) FROM v GROUP BY I", "-1|0;1|1;2|2"},
      {"SELECT COUNT(DISTINCT RTRIM(V)) FROM v", "2"},
      {"SELECT I, COUNT(DISTINCT V) FROM v GROUP BY I", "-1|1;1|2;2|2"},
      {"SELECT COUNT(DISTINCT K), COUNT(DISTINCT N), COUNT(*) FROM e", "0|0|0"},
      {"SELECT K, COUNT(DISTINCT N) FROM e GROUP BY K", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(Run(c.sql), c.rows);
  }
}

TEST(DistinctSetTest, ManyValuesLongTextsAndTheKeptAsideImage) {
  TDistinctSet numbers;
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 100000; ++i)
      EXPECT_EQ(numbers.Insert(TExprValue::Float(i % 70000 * 0.5)), round == 0 && i < 70000) << i;
  EXPECT_EQ(numbers.Count(), 70000u);
  // The hash table marks free slots with one NaN image; that value is still a value.
  const double marker = std::bit_cast<double>(uint64_t{0x7ff8dead0000beef});
  EXPECT_TRUE(numbers.Insert(TExprValue::Float(marker)));
  EXPECT_FALSE(numbers.Insert(TExprValue::Float(marker)));
  EXPECT_TRUE(numbers.Insert(TExprValue::Float(-1)));
  EXPECT_FALSE(numbers.Insert(TExprValue::Float(-0.0))) << "-0 is 0";
  EXPECT_EQ(numbers.Count(), 70002u);

  TDistinctSet texts;
  const std::string long_text(3 << 20, 'x');  // longer than an arena block
  const std::string values[] = {"",
                                " ",
                                "a",
                                "a ",
                                std::string("a\0b", 3),
                                std::string("a\0c", 3),
                                long_text,
                                long_text + "y"};
  for (const std::string& s : values) EXPECT_TRUE(texts.Insert(TExprValue::String(s))) << s.size();
  for (const std::string& s : values) EXPECT_FALSE(texts.Insert(TExprValue::String(s)));
  for (int i = 0; i < 50000; ++i) texts.Insert(TExprValue::String("t" + std::to_string(i % 20000)));
  EXPECT_EQ(texts.Count(), std::size(values) + 20000);

  // A count alone collects the images past a small table and counts them by sorting.
  TDistinctSet counted;
  auto add = [&](TExprValue v) {
    TBoundConstant c(std::move(v));
    counted.Add(c);
  };
  add(TExprValue::Float(marker));
  for (int i = 0; i < 1300000; ++i) add(TExprValue::Float(i / 2 % 600000 * 0.25));
  add(TExprValue::Float(-0.0));
  add(TExprValue::Float(marker));
  EXPECT_EQ(counted.Count(), 600001u);
  add(TExprValue::Float(-1));
  EXPECT_EQ(counted.Count(), 600002u) << "a count may go on after it is read";

  TDistinctSet integers, logicals;
  for (int32_t i : {0, -1, 1, INT32_MIN, INT32_MAX, -1}) integers.Insert(TExprValue::Integer(i));
  EXPECT_EQ(integers.Count(), 5u);
  for (bool b : {true, false, true}) logicals.Insert(TExprValue::Boolean(b));
  EXPECT_EQ(logicals.Count(), 2u);
}

}  // namespace
