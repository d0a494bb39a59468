// Field objects: typed access and text input per field type, NULLs, display text,
// calculated fields.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "dataset/date_time.h"
#include "dataset/mem_table.h"
#include "dataset_test_support.h"

namespace {

// One record of every common field type, in edit state.
class AllTypes : public ::testing::Test {
 protected:
  // The appended record is left unposted, so the tests can write fields at once. A test that posts
  // must call Edit before it writes again.
  void SetUp() override {
    t.FieldDefs.Add("NAME", TFieldType::ftString, 10);
    t.FieldDefs.Add("QTY", TFieldType::ftInteger);
    t.FieldDefs.Add("BIG", TFieldType::ftLargeint);
    // Add returns the new definition by reference, which lets the precision be set in the same
    // statement.
    t.FieldDefs.Add("PRICE", TFieldType::ftFloat).Precision = 2;
    t.FieldDefs.Add("COST", TFieldType::ftCurrency);
    t.FieldDefs.Add("FLAG", TFieldType::ftBoolean);
    t.FieldDefs.Add("DAY", TFieldType::ftDate);
    t.FieldDefs.Add("AT", TFieldType::ftDateTime);
    t.FieldDefs.Add("TM", TFieldType::ftTime);
    t.FieldDefs.Add("NOTE", TFieldType::ftMemo);
    t.FieldDefs.Add("RAW", TFieldType::ftBlob);
    t.CreateTable();
    t.Append();
  }
  TField* F(const char* name) { return t.FieldByName(name); }
  TMemTable t;
};

TEST_F(AllTypes, FieldObjectsMirrorTheDefinitions) {
  ASSERT_EQ(t.FieldCount(), 11);
  EXPECT_EQ(t.Fields(1)->FieldName(), "QTY");
  // FieldNo counts the definitions from 1, while Index is the position among the field objects and
  // counts from 0.
  EXPECT_EQ(t.Fields(1)->FieldNo(), 2);
  EXPECT_EQ(t.Fields(1)->Index(), 1);
  EXPECT_EQ(t.FindField("price"), t.Fields(3));  // names without regard to case
  EXPECT_EQ(F("PRICE")->Precision(), 2);
  EXPECT_TRUE(F("COST")->Currency());
  EXPECT_TRUE(F("NOTE")->IsBlob());
  EXPECT_FALSE(F("NAME")->IsBlob());
  // FindField reports an unknown name with a null pointer, FieldByName with an exception, so only
  // the former needs a check of its result.
  EXPECT_EQ(t.FindField("MISSING"), nullptr);
  EXPECT_THROW(
      {
        try {
          t.FieldByName("MISSING");
        } catch (const EDatabaseError& e) {
          EXPECT_STREQ(e.what(), "Field 'MISSING' not found");
          // Rethrown so that the surrounding EXPECT_THROW can check the type after the message was
          // checked here.
          throw;
        }
      },
      EDatabaseError);
}

TEST_F(AllTypes, NewRecordFieldsAreNull) {
  for (int i = 0; i < t.FieldCount(); ++i) {
    EXPECT_TRUE(t.Fields(i)->IsNull()) << t.Fields(i)->FieldName();
    EXPECT_EQ(t.Fields(i)->AsString(), "");
    EXPECT_EQ(t.Fields(i)->DisplayText(), "");
  }
  // Typed reads of a null field give zero, so only IsNull tells it from a stored 0.
  EXPECT_EQ(F("QTY")->AsInteger(), 0);
}

// One text to enter with the results expected from it. For a refused text the display member is
// not looked at.
struct TextInput {
  const char* field;
  const char* text;
  std::optional<std::string> as_string;  // nullopt: SetAsString throws
  std::string display;
};

TEST_F(AllTypes, SetAsStringConvertsPerFieldType) {
  // The stored value and the shown text can differ. COST rounds 1.23456 to four decimals, 1.2346,
  // and shows 1.23; PRICE keeps -0.126 and shows -0.13 by its precision of 2. A date field drops
  // the time, and a date-time field given just a date gets midnight.
  const TextInput cases[] = {
      {"NAME", "  Bob ", "  Bob ", "  Bob "},
      {"NAME", "   ", "   ", "   "},  // blanks are a value for strings
      {"QTY", " 42 ", "42", "42"},
      {"QTY", "-7", "-7", "-7"},
      {"QTY", "4.5", std::nullopt, ""},
      {"QTY", "x", std::nullopt, ""},
      {"QTY", "   ", "", ""},  // blanks clear a non-string field
      {"BIG", "9000000000", "9000000000", "9000000000"},
      {"PRICE", "12.5", "12.5", "12.50"},
      {"PRICE", "-0.126", "-0.126", "-0.13"},
      {"PRICE", "1e2", "100", "100.00"},
      {"PRICE", "12,5", std::nullopt, ""},
      {"COST", "1.23456", "1.2346", "1.23"},
      {"COST", "-3", "-3", "-3.00"},
      {"FLAG", "T", "True", "T"},
      {"FLAG", "no", "False", "F"},
      {"FLAG", "x", std::nullopt, ""},
      {"DAY", "2024-02-29", "2024-02-29", "2024-02-29"},
      {"DAY", "2024-02-29 13:00", "2024-02-29", "2024-02-29"},
      {"DAY", "2023-02-29", std::nullopt, ""},
      {"AT", "2024-02-29 13:00", "2024-02-29 13:00:00", "2024-02-29 13:00:00"},
      {"AT", "2024-02-29", "2024-02-29 00:00:00", "2024-02-29 00:00:00"},
      {"TM", "13:30:15", "13:30:15", "13:30:15"},
      {"NOTE", "line1\r\nline2", "line1\r\nline2", "line1\r\nline2"},
      {"RAW", "\x01\x02", "\x01\x02", "\x01\x02"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " <- '" + c.text + "'");
    TField* f = F(c.field);
    // Starting from null keeps the value of the previous case out, so that a refused text can be
    // recognised by the field still being null.
    f->Clear();
    if (c.as_string) {
      f->SetAsString(c.text);
      EXPECT_EQ(f->AsString(), *c.as_string);
      EXPECT_EQ(f->DisplayText(), c.display);
      // An empty result is expected only where blanks clear the field, as for QTY. Blanks in NAME
      // stay as text, so that field is not null.
      EXPECT_EQ(f->IsNull(), c.as_string->empty());
    } else {
      EXPECT_THROW(f->SetAsString(c.text), Exception);
      EXPECT_TRUE(f->IsNull());  // a refused text leaves the field as it was
    }
  }
}

TEST_F(AllTypes, SetAsStringErrorsNameTheField) {
  try {
    F("QTY")->SetAsString("4.5");
    // FAIL returns from the test at once, so the second half is not run if the first text is
    // accepted.
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'4.5' is not a valid integer value for field 'QTY'");
    EXPECT_EQ(e.Kind, EConvertError::ckInteger);
    EXPECT_EQ(e.Text, "4.5");
    EXPECT_EQ(e.Field, "QTY");
  }
  try {
    F("PRICE")->SetAsString("abc");
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'abc' is not a valid floating point value for field 'PRICE'");
    EXPECT_EQ(e.Kind, EConvertError::ckFloat);
    EXPECT_EQ(e.Field, "PRICE");
  }
}

TEST_F(AllTypes, TypedSettersStoreInTheFieldsOwnKind) {
  // An integer field rounds a float: 2.5 becomes 3, neither cut to 2 nor rounded to the even
  // neighbour.
  F("QTY")->SetAsFloat(2.5);
  EXPECT_EQ(F("QTY")->Value().Kind(), TValueKind::Integer);
  EXPECT_EQ(F("QTY")->AsInteger(), 3);
  F("COST")->SetAsFloat(1.23456);
  // Currency is held as a whole number of ten-thousandths, so 1.23456 is stored as 12346.
  EXPECT_EQ(F("COST")->Value(), TValue::FromCurrencyScaled(12346));
  F("PRICE")->SetAsInteger(3);
  EXPECT_EQ(F("PRICE")->Value(), TValue::FromFloat(3.0));
  F("FLAG")->SetAsInteger(1);
  EXPECT_TRUE(F("FLAG")->AsBoolean());
  F("NAME")->SetAsFloat(0.5);
  EXPECT_EQ(F("NAME")->AsString(), "0.5");
  EXPECT_EQ(F("NAME")->AsFloat(), 0.5);

  // Three quarters of a day is 18:00 and exact in binary, so the values can be compared for
  // equality.
  const double when = EncodeDate(2024, 2, 29) + 0.75;
  F("AT")->SetAsDateTime(when);
  EXPECT_EQ(F("AT")->AsDateTime(), when);
  // A date field keeps the day only, whichever way the value arrives.
  F("DAY")->SetAsDateTime(when);
  EXPECT_EQ(F("DAY")->AsDateTime(), EncodeDate(2024, 2, 29));
  F("DAY")->SetValue(TValue::FromDateTime(-1.25));
  // Serial -1.25 is 06:00 on 1899-12-29, whose day is -1. Rounding down to -2 would give the day
  // before.
  EXPECT_EQ(F("DAY")->AsDateTime(), -1.0);
  EXPECT_EQ(F("DAY")->AsString(), "1899-12-29");

  EXPECT_THROW(F("QTY")->SetAsString("1e99"), Exception);
  EXPECT_THROW(F("QTY")->SetValue(TValue::FromString("abc")), Exception);
}

TEST_F(AllTypes, AsIntegerRefusesValuesBeyond32Bits) {
  // The shift needs a 64-bit operand, as 40 exceeds the width of a 32-bit int. AsInteger must
  // throw here instead of returning a truncated number; INT32_MIN below is the lowest value that
  // still fits.
  F("BIG")->SetAsInteger(int64_t{1} << 40);
  EXPECT_EQ(F("BIG")->AsLargeInt(), int64_t{1} << 40);
  EXPECT_THROW(F("BIG")->AsInteger(), EDatabaseError);
  F("BIG")->SetAsInteger(INT32_MIN);
  EXPECT_EQ(F("BIG")->AsInteger(), INT32_MIN);
}

TEST_F(AllTypes, ValuesSurvivePostAndClearMakesNull) {
  F("NAME")->SetAsString("x");
  F("PRICE")->SetAsFloat(1.5);
  F("DAY")->SetAsString("2000-01-01");
  t.Post();
  EXPECT_EQ(F("NAME")->AsString(), "x");
  EXPECT_EQ(F("PRICE")->AsFloat(), 1.5);
  EXPECT_EQ(F("DAY")->AsDateTime(), EncodeDate(2000, 1, 1));
  // Post has returned the dataset to browse state, where Clear would be refused.
  t.Edit();
  F("PRICE")->Clear();
  t.Post();
  EXPECT_TRUE(F("PRICE")->IsNull());
  EXPECT_EQ(F("PRICE")->AsFloat(), 0.0);
  EXPECT_FALSE(F("NAME")->IsNull());
}

TEST(Field, LabelFallsBackToTheName) {
  TFieldDef def;
  def.Name = "QTY";
  def.DataType = TFieldType::ftInteger;
  // A field can be built without a dataset; its label comes from the definition until DisplayLabel
  // is set.
  TField f(nullptr, def);
  EXPECT_EQ(f.Label(), "QTY");
  f.DisplayLabel = "Quantity";
  EXPECT_EQ(f.Label(), "Quantity");
  EXPECT_STREQ(FieldTypeName(TFieldType::ftLargeint), "Largeint");
  EXPECT_STREQ(FieldTypeName(TFieldType::ftFMTBcd), "FMTBcd");
}

// A calculated field computed by OnCalcFields from the data fields.
class CalcField : public ::testing::Test {
 protected:
  // The calculated field has to be added before CreateTable, because AddCalcField throws on an
  // open dataset. The handler is also in place by then, so it already covers the appended rows.
  void SetUp() override {
    DefineIdName(t);
    t.AddCalcField("TWICE", TFieldType::ftInteger);
    t.OnCalcFields = [this](TDataSet& ds) {
      ++calls;
      states.push_back(ds.State());
      TField* id = ds.FieldByName("ID");
      // Without this check a new record would show 0, since a null ID reads as 0. With it TWICE
      // stays null until an ID is typed.
      if (!id->IsNull()) ds.FieldByName("TWICE")->SetAsInteger(id->AsInteger() * 2);
    };
    t.CreateTable();
    for (int i = 1; i <= 3; ++i) AppendRow(t, i, "n");
    t.First();
  }
  TMemTable t;
  int calls = 0;
  std::vector<TDataSetState> states;
};

TEST_F(CalcField, IsComputedForEveryRecordShown) {
  TField* twice = t.FieldByName("TWICE");
  EXPECT_TRUE(twice->Calculated());
  // The field has no definition behind it, so its number is 0, yet it takes its place after ID and
  // NAME at index 2.
  EXPECT_EQ(twice->FieldNo(), 0);
  EXPECT_EQ(twice->Index(), 2);
  for (t.First(); !t.Eof(); t.Next()) EXPECT_EQ(twice->AsInteger(), CurrentId(t) * 2);
  // The handler runs in a state of its own, in which it may write the calculated field without an
  // edit in progress.
  for (auto s : states) EXPECT_EQ(s, TDataSetState::dsCalcFields);
  EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
  // Kept across close and open.
  t.Close();
  t.Open();
  // Looked up again because closing drops the field objects, so the earlier pointer must not be
  // used.
  EXPECT_EQ(t.FieldByName("TWICE")->AsInteger(), 2);
  EXPECT_THROW(t.AddCalcField("MORE", TFieldType::ftInteger), EDatabaseError);
}

TEST_F(CalcField, FollowsEditsAndPosts) {
  // The value follows ID at each step: 10 gives 20, the new record starts null, 7 gives 14, and
  // cancelling returns to the posted record with 20.
  TField* twice = t.FieldByName("TWICE");
  t.Edit();
  t.FieldByName("ID")->SetAsInteger(10);
  EXPECT_EQ(twice->AsInteger(), 20);  // recalculated while editing
  t.Post();
  EXPECT_EQ(twice->AsInteger(), 20);
  t.Insert();
  EXPECT_TRUE(twice->IsNull());
  t.FieldByName("ID")->SetAsInteger(7);
  EXPECT_EQ(twice->AsInteger(), 14);
  t.Cancel();
  EXPECT_EQ(twice->AsInteger(), 20);
}

TEST_F(CalcField, CannotBeWrittenInBrowseState) {
  EXPECT_THROW(t.FieldByName("TWICE")->SetAsInteger(1), EDatabaseError);
  EXPECT_EQ(t.FieldByName("TWICE")->AsInteger(), 2);
}

}  // namespace
