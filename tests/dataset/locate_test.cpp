// Locate and Lookup of the dataset base: exact, case-insensitive and partial keys,
// several key fields, NULLs, typed keys, the filter, and the cursor afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dataset/data_source.h"
#include "dataset/date_time.h"
#include "dataset/mem_table.h"
#include "dataset_test_support.h"

namespace {

// Searches a small table with Locate, which moves the cursor to the first match, and with Lookup,
// which hands back values and leaves the cursor alone. The fixture fills six rows whose ID equals
// their row number and parks the cursor on ID 2, so a search that fails and stays put differs from
// one stranded at either end. Later tests add a filter, a pending edit and a data link to check
// what a search does besides finding the row.
class People : public ::testing::Test {
 protected:
  void SetUp() override {
    DefineIdName(t);
    t.FieldDefs.Add("BORN", TFieldType::ftDate);
    t.CreateTable();
    // The null entry leaves the NAME of ID 5 unset, for the search by a null key. Jones occurs
    // twice, as ID 3 and ID 6, to tell the first match from a later one.
    const char* names[] = {"Smith", "smithers", "Jones", "SMYTHE", nullptr, "Jones"};
    for (int i = 0; i < 6; ++i) {
      t.Append();
      t.FieldByName("ID")->SetAsInteger(i + 1);
      if (names[i]) t.FieldByName("NAME")->SetAsString(names[i]);
      t.FieldByName("BORN")->SetAsDateTime(EncodeDate(1990 + i, 1, 1));
      t.Post();
    }
    t.First();
    t.Next();  // start on ID 2
  }
  bool Locate(const std::string& fields, std::vector<TValue> values, TLocateOptions o = 0) {
    return t.Locate(fields, values, o);
  }
  static TValue S(const char* s) { return TValue::FromString(s); }
  TMemTable t;
};

TEST_F(People, LocateMatchesCaseAndPrefixAsAsked) {
  struct Case {
    const char* key;
    TLocateOptions options;
    int found_id;  // 0: not found
  };
  // A partial key must be the beginning of the field value and not the reverse, so "Smithersons"
  // does not find "smithers". Case still counts unless switched off: "smi" passes over Smith and
  // finds ID 2. An empty partial key matches the first row.
  const Case cases[] = {
      {"Smith", 0, 1},
      {"smith", 0, 0},
      {"smith", loCaseInsensitive, 1},
      {"SMITHERS", loCaseInsensitive, 2},
      {"smi", loPartialKey, 2},
      {"Smi", loPartialKey, 1},
      {"SMI", loCaseInsensitive | loPartialKey, 1},
      {"smy", loCaseInsensitive | loPartialKey, 4},
      {"Smithersons", loPartialKey, 0},
      {"Jones", 0, 3},  // the first match
      {"Jon", 0, 0},
      {"", loPartialKey, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " options " + std::to_string(c.options));
    // Each case starts from row 2 again. That "Smith" is found in row 1 shows that the search
    // covers the whole table and not just the rows after the cursor.
    t.SetRecNo(2);
    EXPECT_EQ(Locate("NAME", {S(c.key)}, c.options), c.found_id != 0);
    EXPECT_EQ(CurrentId(t), c.found_id ? c.found_id : 2);  // not found: stays
    EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
  }
}

TEST_F(People, LocateOnSeveralFieldsAndTypedKeys) {
  // Values pair with field names by position and must match together, so the Jones with ID 3 is
  // passed over.
  EXPECT_TRUE(Locate("NAME;ID", {S("Jones"), TValue::FromInteger(6)}));
  EXPECT_EQ(CurrentId(t), 6);
  // Blanks around the names and their case are ignored, and the text "3" is compared as a number
  // because ID is an integer field.
  EXPECT_TRUE(Locate(" id ; name ", {TValue::FromString("3"), S("Jones")}));
  EXPECT_EQ(CurrentId(t), 3);
  EXPECT_FALSE(Locate("NAME;ID", {S("Jones"), TValue::FromInteger(4)}));
  EXPECT_EQ(CurrentId(t), 3);
  EXPECT_TRUE(Locate("NAME", {TValue::Null()}));
  EXPECT_EQ(CurrentId(t), 5);
  EXPECT_TRUE(Locate("BORN", {TValue::FromDate(EncodeDate(1993, 1, 1))}));
  EXPECT_EQ(CurrentId(t), 4);
  EXPECT_TRUE(Locate("BORN", {S("1991-01-01")}));
  EXPECT_EQ(CurrentId(t), 2);
}

TEST_F(People, LocateRefusesBadArguments) {
  // Two fields with one value are refused, as the lists must have the same length.
  EXPECT_THROW(Locate("NAME;ID", {S("Jones")}), EDatabaseError);
  try {
    Locate("NOPE", {S("x")});
    FAIL() << "no exception";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Field 'NOPE' not found");
  }
  EXPECT_EQ(CurrentId(t), 2);
  // A text that is no number, searched in a number field, fails during the scan and
  // leaves the cursor where the search started.
  EXPECT_THROW(Locate("ID", {S("abc")}), Exception);
  EXPECT_EQ(CurrentId(t), 2);
}

TEST_F(People, LocateSkipsFilteredRecordsAndPostsPendingEdits) {
  t.OnFilterRecord = [](TDataSet& ds, bool& accept) { accept = CurrentId(ds) > 3; };
  t.SetFiltered(true);
  EXPECT_TRUE(Locate("NAME", {S("Jones")}));
  // The Jones with ID 3 is hidden by the filter, so the one with ID 6 becomes the first match.
  EXPECT_EQ(CurrentId(t), 6);
  EXPECT_FALSE(Locate("NAME", {S("Smith")}));
  EXPECT_EQ(CurrentId(t), 6);

  t.SetFiltered(false);
  t.Last();
  t.Edit();
  t.FieldByName("NAME")->SetAsString("Brown");
  // The new name is still pending when the search begins. Locate posts it first, which is why the
  // scan can find it and the state is dsBrowse afterwards.
  EXPECT_TRUE(Locate("NAME", {S("Brown")}));
  EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(CurrentId(t), 6);
}

TEST_F(People, LocateGivesLinksOneChangeOnly) {
  TDataSource source(&t);
  // Declared after the source, so the link is destroyed before the source it is attached to.
  struct Link : TDataLink {
    int changes = 0, scrolls = 0;
    void DataSetChanged() override { ++changes; }
    void DataSetScrolled() override { ++scrolls; }
  } link;
  link.SetDataSource(&source);
  EXPECT_TRUE(Locate("NAME", {S("SMYTHE")}));
  // The match is in row 4, but the rows passed on the way are not reported to the link. It hears
  // one change at the end, and the controls are enabled again.
  EXPECT_EQ(link.changes, 1);
  EXPECT_EQ(link.scrolls, 0);
  EXPECT_FALSE(t.ControlsDisabled());
}

TEST_F(People, LookupReturnsValuesWithoutMoving) {
  auto got = t.Lookup("NAME", {S("SMYTHE")}, "ID;BORN");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].AsInteger(), 4);
  EXPECT_EQ(got[1].AsDateTime(), EncodeDate(1993, 1, 1));
  EXPECT_EQ(CurrentId(t), 2);
  // Lookup is case-sensitive and takes whole keys.
  EXPECT_TRUE(t.Lookup("NAME", {S("smythe")}, "ID").empty());
  EXPECT_TRUE(t.Lookup("NAME", {S("SMY")}, "ID").empty());
  EXPECT_EQ(CurrentId(t), 2);
  got = t.Lookup("ID", {TValue::FromInteger(5)}, "NAME");
  ASSERT_EQ(got.size(), 1u);
  // A match whose value is null gives one null element, whereas no match gives an empty vector.
  // Callers must check the size before they read a value.
  EXPECT_TRUE(got[0].IsNull());
  EXPECT_THROW(t.Lookup("ID", {TValue::FromInteger(1)}, "NOPE"), EDatabaseError);
  EXPECT_EQ(CurrentId(t), 2);
  // Holds even after the lookup that threw, so an error must not leave the controls disabled.
  EXPECT_FALSE(t.ControlsDisabled());
}

}  // namespace
