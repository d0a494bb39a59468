// Expressions over the fields of registered datasets: type mapping, current-record
// reading, NULL, disabled tables and filter mode.
#include <gtest/gtest.h>

#include "dataset/mem_table.h"
#include "sql/dataset_field_source.h"
#include "sql/expr_parser.h"
#include "sql/sql_errors.h"
#include "sql/sql_parser.h"

namespace {

// Checks that compiled expressions read the live fields of an in-memory table through two
// resolvers: one takes table-qualified names over registered datasets, the other bare names of a
// single dataset. The shared table holds a filled record followed by one whose fields are all
// null. Evaluation reads whichever record the table stands on, so moving the table changes the
// result without parsing again. The last test carries SQL text through the analyser, marker
// replacement and the parser to a result per record.
void MakeTable(TMemTable& t) {
  t.FieldDefs.Clear();
  t.FieldDefs.Add("NAME", TFieldType::ftString, 10);
  t.FieldDefs.Add("AMOUNT", TFieldType::ftFloat);
  t.FieldDefs.Add("QTY", TFieldType::ftInteger);
  t.FieldDefs.Add("BORN", TFieldType::ftDate);
  t.FieldDefs.Add("OK", TFieldType::ftBoolean);
  t.FieldDefs.Add("NOTE", TFieldType::ftMemo);
  t.CreateTable();
  t.Append();
  t.FieldByName("NAME")->SetAsString("Berlin");
  t.FieldByName("AMOUNT")->SetAsFloat(1000);
  t.FieldByName("QTY")->SetAsInteger(7);
  // Days are counted from 1899-12-30: 36527 is 2 January 2000, which YEAR reads as 2000.
  t.FieldByName("BORN")->SetAsDateTime(36527);
  t.FieldByName("OK")->SetAsBoolean(true);
  t.Post();
  t.Append();  // all fields null
  t.Post();
}

TEST(SqlDataSetSource, TypesValuesAndNull) {
  TMemTable t;
  MakeTable(t);
  TDataSetFieldResolver resolver;
  resolver.AddDataSet(&t, "cities");
  resolver.SetBaseTable("cities");
  // Aliases are compared without regard to case, so this one collides with the name already
  // registered.
  EXPECT_THROW(resolver.AddDataSet(&t, "CITIES"), ESqlQueryError);

  TExprParser parser(&resolver, nullptr);
  auto eval = [&](const std::string& text) {
    parser.ParseExpression(text);
    return parser.Expression()->GetAsString();
  };
  t.First();
  EXPECT_EQ(eval("cities.amount * 1.1 > 1000 AND [cities].name = 'Berlin'"), "TRUE");
  EXPECT_EQ(eval("cities.qty DIV 2"), "3");
  EXPECT_EQ(eval("YEAR(cities.born)"), "2000");
  EXPECT_EQ(eval("cities.ok"), "TRUE");
  parser.ParseExpression("cities.name");
  EXPECT_EQ(parser.Expression()->GetMaxString(), std::string(10, 'X'));
  parser.ParseExpression("cities.note");
  EXPECT_EQ(parser.Expression()->GetExprType(), ttString);
  // The memo was defined without a size, yet it reports a sample of ten characters like the C(10)
  // text.
  EXPECT_EQ(parser.Expression()->GetMaxString(), std::string(10, 'X'));
  EXPECT_EQ(parser.BaseTableField(), resolver.FindField("cities", "note"));
  EXPECT_THROW(eval("cities.nothing"), EExpression);
  EXPECT_THROW(eval("towns.name"), EExpression);

  // The same compiled tree reads the next record.
  parser.ParseExpression("cities.name = 'Berlin' OR cities.qty = 0");
  // Taking the tree out keeps it usable while the eval calls below parse other texts with the same
  // parser.
  TExprPtr tree = parser.TakeExpression();
  EXPECT_TRUE(tree->GetAsBoolean());
  t.Next();
  EXPECT_FALSE(tree->GetAsBoolean());  // comparisons with null fields are false
  EXPECT_EQ(eval("ISNULL(cities.name, TRUE)"), "TRUE");
  // A null number counts as 0 in arithmetic, giving 0 + 1 = 1, whereas comparing the null field
  // itself with 0 was false above.
  EXPECT_EQ(eval("cities.qty + 1"), "1");
  EXPECT_EQ(eval("cities.qty + 1 = 1"), "TRUE");  // no operator passes null on

  // A disabled table (outer join) reads as null.
  t.First();
  // The table still stands on the Berlin record; the flag alone makes its fields read as null, and
  // clearing it brings 1000 back without a move.
  resolver.SetDisabled("cities", true);
  EXPECT_EQ(eval("ISNULL(cities.name, TRUE)"), "TRUE");
  EXPECT_EQ(eval("cities.amount"), "0");
  resolver.SetDisabled("cities", false);
  EXPECT_EQ(eval("cities.amount"), "1000");
}

TEST(SqlDataSetSource, FilterModeUsesBareNames) {
  TMemTable t;
  MakeTable(t);
  t.First();
  TDataSetFilterResolver filter(&t);
  TExprParser parser(nullptr, &filter);
  parser.ParseExpression("QTY * 2 = 14 AND name = 'Berlin'");
  EXPECT_TRUE(parser.Expression()->GetAsBoolean());
  // An unknown name already fails while parsing, before any record is read.
  EXPECT_THROW(parser.ParseExpression("missing = 1"), EExpression);
}

TEST(SqlDataSetSource, FieldTypeMapping) {
  EXPECT_EQ(FieldTypeToExprType(TFieldType::ftFixedChar), ttString);
  EXPECT_EQ(FieldTypeToExprType(TFieldType::ftGuid), ttString);
  EXPECT_EQ(FieldTypeToExprType(TFieldType::ftWord), ttInteger);
  EXPECT_EQ(FieldTypeToExprType(TFieldType::ftAutoInc), ttInteger);
  EXPECT_EQ(FieldTypeToExprType(TFieldType::ftLargeint), ttFloat);
  EXPECT_EQ(FieldTypeToExprType(TFieldType::ftCurrency), ttFloat);
  EXPECT_EQ(FieldTypeToExprType(TFieldType::ftTimeStamp), ttFloat);
  EXPECT_EQ(FieldTypeToExprType(TFieldType::ftBlob), ttInteger);
}

}  // namespace

namespace {

// The whole front end: SQL text, the analyser's WHERE text, markers qualified with the
// table, parameters and a bound aggregate read as typed values, evaluated per record.
TEST(SqlDataSetSource, WhereTextFromSqlOverRecords) {
  TMemTable t;
  MakeTable(t);
  t.Append();
  t.FieldByName("NAME")->SetAsString("it's");
  t.FieldByName("AMOUNT")->SetAsFloat(5);
  t.FieldByName("QTY")->SetAsInteger(1);
  t.Post();
  TDataSetFieldResolver resolver;
  resolver.AddDataSet(&t, "cities");
  TQueryParams params;
  params.SetValue("who", TExprValue::String("it's"));
  TExprBindings bindings;
  bindings.BindValue("Aggregate 0", TExprValue::Float(1e20));

  TSqlAnalizer b;
  ParseSqlStatement("SELECT name FROM cities WHERE name = :who OR qty = 7 AND amount > 999", b);
  // WhereStr holds field markers instead of plain names; each becomes a name with its table, the
  // form this resolver looks up.
  std::string where =
      ReplaceFieldMarkers(b.WhereStr, [](const std::string& name) { return "cities." + name; });
  TExprParser parser(&resolver, nullptr);
  parser.SetParams(&params);
  parser.SetBindings(&bindings);
  parser.ParseExpression(where);
  std::vector<std::string> hits;
  for (t.First(); !t.Eof(); t.Next())
    if (parser.Expression()->GetAsBoolean()) hits.push_back(t.FieldByName("NAME")->AsString());
  // AND binds tighter than OR: "it's" matches by name alone although its amount is 5, Berlin by
  // qty 7 and 1000 > 999, and the null record fails both sides.
  EXPECT_EQ(hits, (std::vector<std::string>{"Berlin", "it's"}));

  // The braces name the bound value, so this compares 1000 with 1e20.
  parser.ParseExpression("cities.amount < {Aggregate 0}");
  t.First();
  EXPECT_TRUE(parser.Expression()->GetAsBoolean());
}

}  // namespace
