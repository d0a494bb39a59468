// TResultSet's column store against a plain model of the same cells: strings kept in one
// block per column with null bits, through writes in any row order, overwrites, reorders,
// truncation, columns added after rows and retyping.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sql/result_set.h"

namespace {

using TCell = std::optional<std::string>;

// The model: one column of optional texts and one of optional numbers.
struct TModel {
  std::vector<TCell> text;
  std::vector<std::optional<double>> num;
  std::vector<int> source;
};

TResultSet TwoColumns(int cast_len = 0) {
  TResultSet rs;
  TSqlField s;
  s.Caption = "S";
  s.DataType = ttString;
  s.MaxLen = 6;
  if (cast_len > 0) {
    s.CastType = tkChar;
    s.CastLen = cast_len;
  }
  rs.AddField(s);
  TSqlField n;
  n.Caption = "N";
  n.DataType = ttFloat;
  rs.AddField(n);
  return rs;
}

void ExpectSame(const TResultSet& rs, const TModel& m) {
  ASSERT_EQ(rs.RowCount(), static_cast<int>(m.text.size()));
  for (int r = 0; r < rs.RowCount(); ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    const TCell& t = m.text[static_cast<size_t>(r)];
    EXPECT_EQ(rs.IsNull(0, r), !t.has_value());
    EXPECT_EQ(std::string(rs.String(0, r)), t.value_or(""));
    const TExprValue v = rs.Value(0, r);
    EXPECT_EQ(v.IsNull, !t.has_value());
    EXPECT_EQ(v.AsString, t.value_or(""));
    const auto& n = m.num[static_cast<size_t>(r)];
    EXPECT_EQ(rs.IsNull(1, r), !n.has_value());
    EXPECT_EQ(rs.Number(1, r), n.value_or(0));
    EXPECT_EQ(rs.SourceRecNo(r), m.source[static_cast<size_t>(r)]);
  }
}

// Texts of varied lengths (empty, long, with zero bytes) and nulls, over more rows than
// one word of null bits holds.
TCell TextOf(int r) {
  if (r % 7 == 3) return std::nullopt;
  if (r % 11 == 5) return std::string();
  std::string s = "v" + std::to_string(r);
  if (r % 13 == 0) s += std::string(40, static_cast<char>('a' + r % 26));
  if (r % 17 == 1) s += std::string(1, '\0') + "z";
  return s;
}

std::optional<double> NumberOf(int r) {
  if (r % 5 == 2) return std::nullopt;
  return r * 1.5 - 20;
}

void Fill(TResultSet& rs, TModel& m, int rows) {
  for (int i = 0; i < rows; ++i) {
    const int r = rs.AddRow(1000 + i);
    m.source.push_back(1000 + i);
    const TCell t = TextOf(i);
    if (t) rs.SetString(0, r, *t);
    m.text.push_back(t);
    const auto n = NumberOf(i);
    if (n) rs.SetNumber(1, r, *n);
    m.num.push_back(n);
  }
}

TEST(ResultSetStore, CellsReadBackAsWrittenAcrossNullWords) {
  for (int rows : {0, 1, 63, 64, 65, 130, 1000}) {
    SCOPED_TRACE("rows " + std::to_string(rows));
    TResultSet rs = TwoColumns();
    TModel m;
    rs.Reserve(rows);
    Fill(rs, m, rows);
    ExpectSame(rs, m);
  }
}

TEST(ResultSetStore, LargeReservationFilledInPart) {
  // Blocks this large are advised as huge pages; the cells written must read back alike.
  TResultSet rs = TwoColumns();
  TModel m;
  rs.Reserve(1 << 20);
  Fill(rs, m, 5000);
  ExpectSame(rs, m);
}

TEST(ResultSetStore, OverwritesNullsAndLongestString) {
  TResultSet rs = TwoColumns();
  TModel m;
  Fill(rs, m, 200);
  // Rows written again out of order: set, nulled, set to empty, set after null.
  const std::vector<std::pair<int, TCell>> writes = {{150, std::string("rewritten")},
                                                     {3, std::string("was null")},
                                                     {10, std::nullopt},
                                                     {11, std::string()},
                                                     {150, std::string("again")},
                                                     {199, std::nullopt},
                                                     {64, std::string(70, 'x')},
                                                     {63, std::string("y")}};
  for (const auto& [row, cell] : writes) {
    if (cell)
      rs.SetString(0, row, *cell);
    else
      rs.SetNull(0, row);
    m.text[static_cast<size_t>(row)] = cell;
    rs.SetNull(1, row);
    m.num[static_cast<size_t>(row)] = std::nullopt;
  }
  ExpectSame(rs, m);
  EXPECT_EQ(rs.LongestString(0), 70);
}

TEST(ResultSetStore, ReorderTruncateAndGrowAgain) {
  TResultSet rs = TwoColumns();
  TModel m;
  Fill(rs, m, 300);
  rs.SetString(0, 7, "overwritten before the reorder");
  m.text[7] = "overwritten before the reorder";
  std::vector<int> order;
  for (int r = 299; r >= 0; r -= 3) order.push_back(r);
  order.push_back(7);
  rs.Reorder(order);
  TModel re;
  for (int r : order) {
    re.text.push_back(m.text[static_cast<size_t>(r)]);
    re.num.push_back(m.num[static_cast<size_t>(r)]);
    re.source.push_back(m.source[static_cast<size_t>(r)]);
  }
  ExpectSame(rs, re);
  // Cut inside a word of null bits, then rows added after the cut start null.
  for (int cut : {70, 64, 0}) {
    SCOPED_TRACE("cut " + std::to_string(cut));
    rs.Truncate(cut);
    re.text.resize(static_cast<size_t>(cut));
    re.num.resize(static_cast<size_t>(cut));
    re.source.resize(static_cast<size_t>(cut));
    ExpectSame(rs, re);
    for (int i = 0; i < 5; ++i) {
      rs.AddRow(-i);
      re.text.push_back(std::nullopt);
      re.num.push_back(std::nullopt);
      re.source.push_back(-i);
    }
    ExpectSame(rs, re);
    rs.Truncate(cut);
    re.text.resize(static_cast<size_t>(cut));
    re.num.resize(static_cast<size_t>(cut));
    re.source.resize(static_cast<size_t>(cut));
  }
}

TEST(ResultSetStore, ColumnAddedAfterRowsAndRetyped) {
  TResultSet rs = TwoColumns();
  TModel m;
  Fill(rs, m, 100);
  TSqlField late;
  late.Caption = "L";
  late.DataType = ttString;
  const int col = rs.AddField(late);
  for (int r = 0; r < rs.RowCount(); ++r) {
    EXPECT_TRUE(rs.IsNull(col, r));
    EXPECT_EQ(rs.String(col, r), "");
  }
  rs.SetString(col, 99, "last");
  rs.SetString(col, 0, "first");
  EXPECT_EQ(rs.String(col, 99), "last");
  EXPECT_EQ(rs.String(col, 0), "first");
  EXPECT_TRUE(rs.IsNull(col, 50));

  // The number column as text, and back.
  TSqlField as_text;
  as_text.Caption = "N";
  as_text.DataType = ttString;
  rs.Retype(1, as_text);
  for (int r = 0; r < rs.RowCount(); ++r) {
    const auto& n = m.num[static_cast<size_t>(r)];
    EXPECT_EQ(rs.IsNull(1, r), !n.has_value());
    if (n)
      EXPECT_EQ(std::string(rs.String(1, r)),
                ConvertValue(TExprValue::Float(*n), ttString).AsString);
  }
  TSqlField as_number;
  as_number.Caption = "N";
  as_number.DataType = ttFloat;
  rs.Retype(1, as_number);
  ExpectSame(rs, m);
}

TEST(ResultSetStore, CharCastCutsStoredTexts) {
  TResultSet rs = TwoColumns(3);
  rs.AddRow(1);
  rs.AddRow(2);
  rs.SetString(0, 0, "abcdef");
  rs.SetValue(0, 1, TExprValue::Integer(123456));
  EXPECT_EQ(rs.String(0, 0), "abc");
  EXPECT_EQ(rs.String(0, 1), "123");
  EXPECT_EQ(rs.LongestString(0), 3);
}

}  // namespace
