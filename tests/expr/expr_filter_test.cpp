// The filter of a table dataset by expression (navigation skips what it refuses, a bad
// filter keeps the previous state) and varnel-cli dump --filter.
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "tests/expr/expr_support.h"
#include "tests/support/cli_runner.h"

namespace {

// IDs 1..10, names Name1..Name10, FLAG on even IDs.
std::vector<TPerson> TenPeople() {
  std::vector<TPerson> rows;
  // PRICE is i * 1.5, so record 7 holds 10.5 and only record 10 holds 15; BORN is day i of January
  // 2000. ID i sits in record i, which lets the tests below compare IDs with record numbers.
  for (int i = 1; i <= 10; ++i)
    rows.push_back({Int(i), Str("Name" + std::to_string(i)), Num(i * 1.5), Day(2000, 1, i),
                    Bool(i % 2 == 0), TValue(), TValue()});
  return rows;
}

// Moves the dataset's own cursor and leaves it at the end, so a check that depends on the position
// has to move it again first.
std::vector<int> ForwardIds(TDataSet& ds) {
  std::vector<int> ids;
  for (ds.First(); !ds.Eof(); ds.Next()) ids.push_back(ds.FieldByName("ID")->AsInteger());
  return ids;
}

// Gives the reverse of ForwardIds only if Prior and Last apply the filter just as Next and First
// do.
std::vector<int> BackwardIds(TDataSet& ds) {
  std::vector<int> ids;
  for (ds.Last(); !ds.Bof(); ds.Prior()) ids.push_back(ds.FieldByName("ID")->AsInteger());
  return ids;
}

using Ids = std::vector<int>;

class DatasetFilter : public ::testing::Test {
 protected:
  TPeopleTable t{TenPeople()};

  // The options come first because SetFilterText compiles the text at once when the dataset is
  // already filtered. Leaving out fo resets the options of an earlier call to 0.
  void Filter(const std::string& text, TFilterOptions fo = 0) {
    t->FilterOptions = fo;
    t->SetFilterText(text);
    t->SetFiltered(true);
  }
};

TEST_F(DatasetFilter, NavigationSkipsRefusedRecords) {
  Filter("ID > 5");
  EXPECT_EQ(ForwardIds(*t), (Ids{6, 7, 8, 9, 10}));
  EXPECT_EQ(BackwardIds(*t), (Ids{10, 9, 8, 7, 6}));
  // The count covers the whole table, refused records included.
  EXPECT_EQ(t->RecordCount(), 10);
  t->SetRecNo(8);
  t->SetRecNo(3);  // refused: the cursor stays
  EXPECT_EQ(t->RecNo(), 8);
  // .NOT. takes the whole comparison and .AND. binds tighter than .OR.: the even IDs without 4 are
  // 2, 6, 8 and 10, and ID 1 joins through the last term. If .OR. were the tighter one, record 1
  // would drop out, since its FLAG is false.
  Filter("FLAG .AND. .NOT. ID = 4 .OR. ID = 1");
  EXPECT_EQ(ForwardIds(*t), (Ids{1, 2, 6, 8, 10}));
  Filter("!FLAG AND NAME = 'Name1*'");
  EXPECT_EQ(ForwardIds(*t), (Ids{1}));
  // The blank after _ has to meet a padding blank of the field, so Name1 to Name9 match while
  // Name10 has a 0 in that place. The date then drops IDs 1 and 2.
  Filter("NAME LIKE 'Name_ %' AND BORN >= GETDATE('2000-01-03')");
  EXPECT_EQ(ForwardIds(*t), (Ids{3, 4, 5, 6, 7, 8, 9}));
  Filter("ID IN (2, 4, 11) OR PRICE = 15");
  EXPECT_EQ(ForwardIds(*t), (Ids{2, 4, 10}));
  Filter("ID > 50");
  t->First();
  EXPECT_TRUE(t->Eof() && t->Bof());
  t->SetFiltered(false);
  EXPECT_EQ(ForwardIds(*t).size(), 10u);
}

TEST_F(DatasetFilter, TextsKeepTheirBlanksAndCaseOption) {
  t.Go(1);
  t->Edit();
  t->FieldByName("NAME")->SetAsString("Smith");
  t->Post();
  t->TrimCType = true;  // filters see C fields untrimmed all the same
  Filter("NAME = 'Smith'");
  EXPECT_EQ(ForwardIds(*t), Ids{});
  Filter("NAME = 'Smith     '");
  EXPECT_EQ(ForwardIds(*t), (Ids{1}));
  Filter("NAME LIKE 'S_ith%'");
  EXPECT_EQ(ForwardIds(*t), (Ids{1}));
  Filter("NAME = 'NAME1*'");
  EXPECT_EQ(ForwardIds(*t), Ids{});
  // Without regard to case the prefix fits Name1 and Name10, but record 1 was renamed to Smith
  // above, so only 10 is left.
  Filter("NAME = 'NAME1*'", foCaseInsensitive);
  EXPECT_EQ(ForwardIds(*t), (Ids{10}));
}

TEST_F(DatasetFilter, ABadFilterKeepsThePreviousState) {
  Filter("ID > 5");
  // ID + 5 parses but yields a number instead of a truth value. The setter throws because the
  // filter is on, and both the kept text and the filter in force must remain those of ID > 5.
  EXPECT_EQ(ErrorOf([&] { t->SetFilterText("ID + 5"); }), "Incorrectly formed filter expression");
  EXPECT_EQ(t->Filter, "ID > 5");
  EXPECT_TRUE(t->Filtered());
  EXPECT_EQ(ForwardIds(*t), (Ids{6, 7, 8, 9, 10}));
  EXPECT_EQ(ErrorOf([&] { t->SetFilterText("ID >"); }), "Expression expected but nothing found");
  EXPECT_EQ(ErrorOf([&] { t->SetFilterText("NOSUCH = 1"); }), "Field 'NOSUCH' not found");
  EXPECT_EQ(t->Filter, "ID > 5");
  EXPECT_EQ(ForwardIds(*t), (Ids{6, 7, 8, 9, 10}));
  // Unfiltered, the text is only kept; switching the filter on compiles it.
  t->SetFiltered(false);
  t->SetFilterText("ID + 5");
  EXPECT_EQ(ErrorOf([&] { t->SetFiltered(true); }), "Incorrectly formed filter expression");
  EXPECT_FALSE(t->Filtered());
  EXPECT_EQ(ForwardIds(*t).size(), 10u);
}

TEST_F(DatasetFilter, AFilterFailingOnTheCurrentRecordIsRefused) {
  Filter("ID > 5");
  // ID / 0 > 1 compiles and fails only when evaluated on a record. That refusal has to leave the
  // earlier filter working just as a compile error does.
  EXPECT_EQ(ErrorOf([&] { t->SetFilterText("ID / 0 > 1"); }), "Floating point division by zero");
  EXPECT_EQ(t->Filter, "ID > 5");
  EXPECT_EQ(ForwardIds(*t), (Ids{6, 7, 8, 9, 10}));
}

TEST_F(DatasetFilter, FilterSetBeforeOpening) {
  t->Close();
  // While the dataset is closed, the text and the switch are only stored; Open compiles them, so a
  // bad text is reported there, as the second half checks.
  t->Filter = "ID >= 9 .OR. ID < 2";
  t->SetFiltered(true);
  t->Open();
  EXPECT_EQ(ForwardIds(*t), (Ids{1, 9, 10}));
  t->Close();
  t->Filter = "ID + 1";
  EXPECT_EQ(ErrorOf([&] { t->Open(); }), "Incorrectly formed filter expression");
}

TEST_F(DatasetFilter, WorksWithDeletedRecordsEditsAndTheFilterEvent) {
  Filter("ID <= 6");
  t.Go(2);
  // Deleting only marks the record. SetSetDeleted(true) is what takes it out of navigation.
  t->DeleteRecord();
  t->SetSetDeleted(true);
  EXPECT_EQ(ForwardIds(*t), (Ids{1, 3, 4, 5, 6}));
  t->OnFilterRecord = [](TDataSet& ds, bool& accept) {
    accept = ds.FieldByName("ID")->AsInteger() != 4;
  };
  t->SetFiltered(false);
  t->SetFiltered(true);
  // Three conditions act together: 2 is hidden as deleted, 4 is refused by the event, and 7 to 10
  // by the expression.
  EXPECT_EQ(ForwardIds(*t), (Ids{1, 3, 5, 6}));
  // A record edited out of the filter is left for the next visible one.
  t.Go(3);
  t->Edit();
  t->FieldByName("ID")->SetAsInteger(30);
  t->Post();
  // ID 30 fails ID <= 6, and the following record, 4, is refused by the event, so the cursor comes
  // to rest on 5.
  EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 5);
  EXPECT_EQ(ForwardIds(*t), (Ids{1, 5, 6}));
}

// DELETED() and RECNO() read the record being tested, also while the cursor stands elsewhere
// (the grid lays out a filter from the record bytes).
TEST_F(DatasetFilter, DeletedAndRecnoReadTheTestedRecord) {
  for (int recno : {2, 5}) {
    t.Go(recno);
    t->DeleteRecord();
  }
  // Record 9 is neither deleted nor record 10, so a function that read the cursor's record instead
  // of the tested one would give wrong lists below.
  t.Go(9);
  const std::pair<const char*, Ids> cases[] = {
      {"!DELETED()", Ids{1, 3, 4, 6, 7, 8, 9, 10}},
      {"DELETED() .OR. RECNO() = 10", Ids{2, 5, 10}},
      {"RECNO() > 3 .AND. .NOT. deleted()", Ids{4, 6, 7, 8, 9, 10}},
      {"STR(RECNO(), 3) = '  7'", Ids{7}},
  };
  for (const auto& [text, ids] : cases) {
    SCOPED_TRACE(text);
    Filter(text);
    EXPECT_EQ(ForwardIds(*t), ids);
    // This walk reports record numbers, not IDs; they can be held against the same list because ID
    // i is in record i.
    Ids shown;
    t->ForEachVisibleRecord([&](uint32_t recno) {
      shown.push_back(static_cast<int>(recno));
      return true;
    });
    EXPECT_EQ(shown, ids);
  }
  // Neither function takes an argument, so each text is refused while the filter is being set.
  for (const char* bad : {"DELETED(1)", "RECNO(ID) > 1"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(Filter(bad), EDatabaseError);
  }
}

// ---- varnel-cli dump --filter ------------------------------------------------------

// The record numbers at the start of each line of a tab-separated dump (after its title
// line).
Ids DumpedRecords(const std::string& out) {
  Ids ids;
  // rfind from position 0 can match only at the start, so this checks that the dump begins with
  // the title line.
  EXPECT_EQ(out.rfind("RECNO\tDEL\tID\tNAME\t", 0), 0u) << out;
  size_t at = out.find('\n') + 1;
  while (at < out.size()) {
    const size_t end = out.find('\n', at);
    // The record number is the text before the line's first tab: "7\t\t7\tName7" gives 7. A final
    // line without a newline ends the loop through the break below.
    ids.push_back(std::stoi(out.substr(at, out.find('\t', at) - at)));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return ids;
}

TEST(CliDumpFilter, PrintsTheAcceptedRecords) {
  TPeopleTable t(TenPeople());
  t.Go(8);
  t->DeleteRecord();
  t->Close();
  const TTempDir& dir = t.Dir();
  TRun r = Cli(dir, {"dump", t.Path(), "--filter", "ID > 5 .AND. !FLAG"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(DumpedRecords(r.out), (Ids{7, 9}));
  // The empty column between the two 7s is DEL, which holds * for a deleted record, as in the
  // check on record 8 below.
  EXPECT_NE(r.out.find("\n7\t\t7\tName7     \t10.5\t2000-01-07\tfalse\t"), std::string::npos)
      << r.out;
  r = Cli(dir, {"dump", t.Path(), "--filter", "FLAG AND ID >= 6"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(DumpedRecords(r.out), (Ids{6, 8, 10}));
  EXPECT_NE(r.out.find("8\t*\t8\t"), std::string::npos) << "deleted records are listed";
  // The command compares case-sensitively, so name1* finds nothing; that is still a success, with
  // the title line printed.
  r = Cli(dir, {"dump", t.Path(), "--filter", "NAME = 'name1*'"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(DumpedRecords(r.out), Ids{});
  r = Cli(dir, {"dump", t.Path(), "--json", "--filter", "ID = 3"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"Name3     \""), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Name4"), std::string::npos) << r.out;
}

// The filter is typed in UTF-8, as the dump is written, and compared in the table's code
// page; bytes that are not UTF-8 are taken as typed.
TEST(CliDumpFilter, FilterTextIsConvertedToTheTablesCodePage) {
  TPeopleTable t(
      {{Int(1), Str("\xAC\xA8\xE0"), Num(1), Day(2000, 1, 1), Bool(true), TValue(), TValue()},
       {Int(2), Str("peace"), Num(2), Day(2000, 1, 2), Bool(true), TValue(), TValue()}});
  t->Close();
  {
    std::fstream f(t.Path(), std::ios::in | std::ios::out | std::ios::binary);
    // Byte 29 of a DBF header names the code page. It is patched while the table is closed, so the
    // command finds it when it opens the file.
    f.seekp(29);
    f.put(static_cast<char>(0x65));  // 866 Russian MS-DOS
  }
  const TTempDir& dir = t.Dir();
  // The same word twice, in UTF-8 and in raw 866 bytes. 0xAC cannot start a UTF-8 sequence, so the
  // second form is passed on unconverted; both must find record 1, and the output is UTF-8 either
  // way.
  for (const char* filter : {"NAME = 'мир*'", "NAME = '\xAC\xA8\xE0*'"}) {
    const TRun r = Cli(dir, {"dump", t.Path(), "--filter", filter});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(DumpedRecords(r.out), Ids{1}) << filter;
    EXPECT_NE(r.out.find("\tмир"), std::string::npos) << r.out;
  }
  const TRun r = Cli(dir, {"dump", t.Path(), "--filter", "NAME = '日*'"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "varnel-cli: The filter has characters that code page 866 cannot hold\n");
  EXPECT_EQ(r.out, "");
}

TEST(CliDumpFilter, RefusesBadFilters) {
  TPeopleTable t(TenPeople());
  t->Close();
  const TTempDir& dir = t.Dir();
  const std::pair<const char*, const char*> bad[] = {
      {"ID + 5", "varnel-cli: Incorrectly formed filter expression\n"},
      {"ID = 'x", "varnel-cli: Unterminated string constant\n"},
      {"NOSUCH > 1", "varnel-cli: Field 'NOSUCH' not found\n"},
  };
  for (const auto& [filter, message] : bad) {
    SCOPED_TRACE(filter);
    const TRun r = Cli(dir, {"dump", t.Path(), "--filter", filter});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, message);
    EXPECT_EQ(r.out, "");
  }
  // A missing argument is a usage error with status 2, while a filter that cannot be used gives
  // status 1.
  const TRun r = Cli(dir, {"dump", t.Path(), "--filter"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--filter needs an expression"), std::string::npos) << r.err;
}

}  // namespace
