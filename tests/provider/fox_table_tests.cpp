// The table cursor: every record in file order, writes that reach the file at once, the
// record filter text and the in-memory sort.
#include <gtest/gtest.h>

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
