// The table cursor: every record in file order, writes that reach the file at once, the
// record filter text and the in-memory sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>

#include "provider/fox_errors.h"
#include "provider/fox_table.h"
#include "tests/provider/provider_test_support.h"

namespace {

class FoxTableTest : public FoxTest {
 protected:
  void SetUp() override {
    Run("CREATE TABLE t (NAME C(10), QTY N(5,0), PRICE N(8,2), DAY D, OK L, NOTE M)");
    const char* rows[] = {
        "('bob', 3, 1.5, {^2024-02-01}, .T., 'x')", "('Ann', 10, 20, NULL, .F., NULL)",
        "('cid', 3, 0.25, {^2023-12-31}, .T., 'y')", "(NULL, 7, 2, {^2024-02-01}, .F., 'z')",
        "('Ann', 1, 9, {^2024-01-15}, .T., NULL)"};
    for (const char* r : rows) Run(std::string("INSERT INTO t VALUES ") + r);
    Run("DELETE FROM t WHERE QTY = 7");
    table.DBFFileName = Path("t.dbf");
    table.Open();
  }
  // Record numbers in the cursor's order.
  std::vector<int> Order() {
    std::vector<int> out;
    for (table.First(); !table.Eof(); table.Next()) out.push_back(table.RecNo());
    return out;
  }
  TFoxTable table;
};

TEST_F(FoxTableTest, PresentsEveryRecordInFileOrder) {
  EXPECT_EQ(Order(), (std::vector<int>{1, 2, 3, 4, 5}));
  table.SetRecNo(4);
  EXPECT_TRUE(table.GetDeleted());
  EXPECT_EQ(table.FieldByName("PRICE")->DataType(), TFieldType::ftFloat);
  table.SetRecNo(2);
  EXPECT_TRUE(table.FieldByName("DAY")->IsNull()) << "an empty date is told apart";
  // Deleting marks the record in place; appending adds at the end; both reach the file.
  table.SetRecNo(1);
  table.DeleteRecord();
  table.Append();
  table.FieldByName("NAME")->SetAsString("new");
  table.Post();
  EXPECT_EQ(table.RecNo(), 6);
  EXPECT_EQ(Records("t.dbf").size(), 6u);
  EXPECT_EQ(Records("t.dbf")[0][0], '*');
  // A change through another connection shows on refresh.
  Run("UPDATE t SET QTY = 99 WHERE NAME = 'cid'");
  table.Refresh();
  table.SetRecNo(3);
  EXPECT_EQ(table.FieldByName("QTY")->AsInteger(), 99);
}

TEST_F(FoxTableTest, SortsInMemory) {
  struct Case {
    const char* sort;
    std::vector<int> order;
  } cases[] = {
      {"NAME", {4, 2, 5, 1, 3}},  // NULL first, then bytes: upper case before lower
      {"NAME DESC", {3, 1, 2, 5, 4}},
      {"QTY, NAME DESC", {5, 3, 1, 4, 2}},
      {"DAY DESC, PRICE", {1, 4, 5, 3, 2}},
      {"OK, [QTY] ASC", {4, 2, 5, 1, 3}},
      {"", {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sort);
    table.SetSort(c.sort);
    EXPECT_EQ(Order(), c.order);
  }
  table.SetSort("PRICE DESC");
  table.Last();
  EXPECT_EQ(table.RecNo(), 3);
  table.Prior();
  EXPECT_EQ(table.RecNo(), 1);
  // A record appended after the sort follows the sorted ones.
  table.Append();
  table.FieldByName("PRICE")->SetAsFloat(100);
  table.Post();
  EXPECT_EQ(Order(), (std::vector<int>{2, 5, 4, 1, 3, 6}));
  EXPECT_NE(ErrorOf([&] { table.SetSort("NOSUCH"); }).find("unknown field \"NOSUCH\""),
            std::string::npos);
  EXPECT_NE(ErrorOf([&] { table.SetSort("NOTE"); }).find("cannot be sorted"), std::string::npos);
  EXPECT_EQ(table.Sort(), "PRICE DESC") << "a refused sort keeps the order in force";
  // Closing and opening again keeps the sort, which now takes in the appended record.
  table.Close();
  table.Open();
  EXPECT_EQ(Order(), (std::vector<int>{6, 2, 5, 4, 1, 3}));
}

// The sort against a plain reference order over many records whose texts tie in long
// prefixes (the sort settles ties by reading further key bytes), with NULLs, equal keys,
// deleted records and a record appended after the sort.
class FoxSortTest : public FoxTest {
 protected:
  struct TRow {
    bool name_null, qty_null, day_null;
    std::string name, code;  // padded to the field width
    double qty;
    int day;
    bool ok;
  };
  void SetUp() override {
    Run("CREATE TABLE s (NAME C(30) NULL, CODE C(14), QTY N(8,2) NULL, DAY D NULL, OK L)");
    std::mt19937 rng(7);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const std::string prefixes[] = {"", "Customer nr ", "Customer number 0000000001 "};
    for (int i = 0; i < 400; ++i) {
      TRow r{};
      r.name_null = pick(15) == 0;
      r.name = prefixes[pick(3)];
      for (int n = pick(5); n > 0; --n) r.name += "aAb ~"[pick(5)];
      r.name.resize(30, ' ');
      r.code = std::string(1 + pick(2), "XY"[pick(2)]);
      r.code.resize(14, ' ');
      r.qty_null = pick(10) == 0;
      r.qty = (pick(21) - 10) * 0.5;
      r.day_null = pick(8) == 0;
      r.day = 1 + pick(5);
      r.ok = pick(2) == 1;
      char qty[16], day[32];
      std::snprintf(qty, sizeof qty, "%.2f", r.qty);
      std::snprintf(day, sizeof day, "{^2024-03-%02d}", r.day);
      Run("INSERT INTO s VALUES (" + (r.name_null ? "NULL" : "'" + r.name + "'") + ", '" + r.code +
          "', " + (r.qty_null ? "NULL" : qty) + ", " + (r.day_null ? "NULL" : day) + ", " +
          (r.ok ? ".T." : ".F.") + ")");
      rows.push_back(r);
    }
    Run("DELETE FROM s WHERE QTY > 2");
    table.DBFFileName = Path("s.dbf");
    table.Open();
  }
  // The records in the order of `fields` (name, descending), by comparing the rows plainly.
  std::vector<int> Reference(const std::vector<std::pair<std::string, bool>>& fields) const {
    auto key = [&](const TRow& r, const std::string& f) {
      // (not null, value): NULL first; texts by their bytes
      const auto null = std::make_tuple(false, std::string(), 0.0);
      if (f == "NAME") return r.name_null ? null : std::make_tuple(true, r.name, 0.0);
      if (f == "CODE") return std::make_tuple(true, r.code, 0.0);
      if (f == "QTY") return r.qty_null ? null : std::make_tuple(true, std::string(), r.qty);
      if (f == "DAY") return r.day_null ? null : std::make_tuple(true, std::string(), 1.0 * r.day);
      return std::make_tuple(true, std::string(), r.ok ? 1.0 : 0.0);
    };
    std::vector<int> order(rows.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i) + 1;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      for (const auto& [f, desc] : fields) {
        auto ka = key(rows[static_cast<size_t>(a - 1)], f);
        auto kb = key(rows[static_cast<size_t>(b - 1)], f);
        if (ka != kb) return desc ? kb < ka : ka < kb;
      }
      return false;
    });
    return order;
  }
  std::vector<int> Order() {
    std::vector<int> out;
    for (table.First(); !table.Eof(); table.Next()) out.push_back(table.RecNo());
    return out;
  }
  std::vector<TRow> rows;
  TFoxTable table;
};

TEST_F(FoxSortTest, MatchesAPlainReferenceOrder) {
  struct Case {
    const char* sort;
    std::vector<std::pair<std::string, bool>> fields;
  } cases[] = {
      {"NAME", {{"NAME", false}}},
      {"NAME DESC", {{"NAME", true}}},
      {"CODE", {{"CODE", false}}},
      {"CODE DESC, NAME", {{"CODE", true}, {"NAME", false}}},
      {"QTY", {{"QTY", false}}},
      {"DAY DESC, QTY DESC", {{"DAY", true}, {"QTY", true}}},
      {"OK, CODE, DAY, NAME DESC",
       {{"OK", false}, {"CODE", false}, {"DAY", false}, {"NAME", true}}},
      {"NAME, CODE DESC, QTY", {{"NAME", false}, {"CODE", true}, {"QTY", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sort);
    table.SetSort(c.sort);
    EXPECT_EQ(Order(), Reference(c.fields));
    EXPECT_EQ(Order().size(), rows.size()) << "deleted records take their places too";
  }
  // A refused sort keeps the order in force.
  EXPECT_THROW(table.SetSort("NAME, NOSUCH"), EFoxError);
  EXPECT_EQ(Order(), Reference(cases[std::size(cases) - 1].fields));
  // A record appended after the sort follows the sorted ones.
  table.Append();
  table.FieldByName("CODE")->SetAsString("A");
  table.Post();
  std::vector<int> expected = Reference(cases[std::size(cases) - 1].fields);
  expected.push_back(static_cast<int>(rows.size()) + 1);
  EXPECT_EQ(Order(), expected);
}

TEST_F(FoxTableTest, FiltersByText) {
  struct Case {
    const char* filter;
    std::vector<int> shown;
  } cases[] = {
      {"NAME = 'ann'", {2, 5}},
      {"NAME <> 'Ann'", {1, 3}},
      {"NAME LIKE 'b*'", {1}},
      {"NAME LIKE '%I%'", {3}},
      {"QTY >= 3 AND PRICE < 10", {1, 3, 4}},
      {"QTY = 1 OR (QTY = 3 AND NAME = \"cid\")", {3, 5}},
      {"DAY = #2024-02-01#", {1, 4}},
      {"DAY > '01/01/2024'", {1, 4, 5}},
      {"DAY = NULL", {2}},
      {"OK = TRUE AND NAME <> NULL", {1, 3, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    table.SetFiltered(false);
    table.Filter = c.filter;
    table.SetFiltered(true);
    EXPECT_EQ(Order(), c.shown);
  }
  // The record filter event applies as well.
  table.OnFilterRecord = [](TDataSet& ds, bool& accept) {
    accept = ds.FieldByName("NAME")->AsString().rfind("cid", 0) != 0;
  };
  table.SetFiltered(false);
  table.SetFiltered(true);
  EXPECT_EQ(Order(), (std::vector<int>{1, 5}));
}

TEST_F(FoxTableTest, RefusesFiltersItCannotRead) {
  table.OnFilterRecord = nullptr;
  struct Case {
    const char* filter;
    const char* message;
  } cases[] = {
      {"NOSUCH = 1", "unknown field \"NOSUCH\""},
      {"QTY = 'many'", "is not a number"},
      {"QTY ~ 3", "a comparison"},
      {"NAME = 'x' AND", "a condition is missing"},
      {"NAME = 'open", "quote is not closed"},
      {"(QTY = 1", "\")\" is missing"},
      {"DAY = #2024-13-01#", "is not a date"},
      {"QTY = 1 QTY = 2", "unexpected"},
      {"NAME > NULL", "NULL takes = or <> only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    table.SetFiltered(false);
    table.Filter = c.filter;
    const std::string error = ErrorOf([&] { table.SetFiltered(true); });
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

}  // namespace
