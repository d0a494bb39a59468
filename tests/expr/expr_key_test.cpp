// Key strings of index expressions: exact widths and bytes per result kind, the order of
// number keys, keys from substituted values, and the field lists of an expression.
#include <algorithm>

#include "tests/expr/expr_support.h"

namespace {

class ExprKey : public ::testing::Test {
 protected:
  // Record 1: Smith; record 2: every field empty; record 3: negative numbers.
  TPeopleTable people{{Smith(),
                       {},
                       {Int(-5), Str("Sm"), Num(-1.25), Day(1899, 12, 30), Bool(false), TValue(),
                        Stamp(2000, 1, 1, 0, 0, 0)}}};
};

// length is what GetDataLen reports, which can exceed the size of key: TRIM(NAME) + '|' gives 6
// characters for Smith against a length of 11.
struct TKeyCase {
  std::string text;
  std::string key;
  int length;
};

// Each case gets its own parser, so no state passes from one expression to the next. Keys are
// built from the record the dataset stands on, so callers move it first.
void CheckKeys(TDataSet& ds, const std::vector<TKeyCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TDBFExprParser p(ds);
    p.SetExprParams1(c.text, 0);
    EXPECT_EQ(p.EvaluteKey(), c.key);
    EXPECT_EQ(p.GetDataLen(), c.length);
  }
}

// Computes the expected DESCEND bytes separately from the parser: c becomes 256 - c, so 'A' (65)
// becomes 191, and larger bytes come to sort lower. Zero is kept apart because 256 does not fit in
// a byte. Applying it twice gives the input back.
std::string Descended(const std::string& s) {
  std::string out = s;
  for (auto& c : out) c = static_cast<char>(c == 0 ? 0 : 256 - static_cast<unsigned char>(c));
  return out;
}

TEST_F(ExprKey, KeysOfAFilledRecord) {
  const auto born = static_cast<int64_t>(EncodeDate(1990, 5, 17));
  // Numbers are filled with zeros to the width of the result, and a value that does not fit turns
  // into zeros: 7 to the ninth is 40353607, too long for 5 places. DESCEND(ID) is -7, so its key
  // has the mapped form of a negative number. A date plus a number gives a 14-character date-time
  // key, while a date minus a number stays at 8.
  CheckKeys(*people, {
                         {"STR(ID)+NAME", "    7Smith     ", 15},
                         {"NAME", "Smith     ", 10},
                         {"UPPER(NAME)", "SMITH     ", 10},
                         {"SUBSTR(NAME,3,2)", "it", 2},
                         {"SUBSTR(NAME,20,2)", "  ", 2},
                         {"LEFT(NAME,3)+RIGHT(NAME,2)", "Smi  ", 5},
                         {"PADL(TRIM(NAME),7)", "  Smith", 7},
                         {"DTOS(BORN)+NAME", "19900517Smith     ", 18},
                         {"DTTOS(STAMP)", "20240229134506", 14},
                         {"STRZERO(ID,4)", "0007", 4},
                         {"ID", "00007", 5},
                         {"ID + 1", "00008", 5},
                         {"ID*ID*ID*ID*ID*ID*ID*ID*ID", "00000", 5},  // too long: all "0"
                         {"PRICE", "00012.50", 8},
                         {"PRICE * 1000000", "00000.00", 8},
                         {"BORN", "19900517", 8},
                         {"STAMP", "20240229134506", 14},
                         {"BORN + 1", "19900518000000", 14},
                         {"BORN - 17", "19900430", 8},
                         {"DATE(STAMP)", "20240229", 8},
                         {"TIME(STAMP)", "134506", 6},
                         {"FLAG", "T", 1},
                         {"ID > 5", "T", 1},
                         {"DESCEND(NAME)", Descended("Smith     "), 10},
                         {"DESCEND(ID)", ",,,,%", 5},
                         {"DESCEND(FLAG)", "F", 1},
                         {"DESCEND(BORN)", "0" + std::to_string(2816789 - born), 8},
                         {"IIF(FLAG, NAME, SPACE(10))", "Smith     ", 10},
                         {"TRIM(NAME) + '|'", "Smith|", 11},  // the value as it is
                     });
}

TEST_F(ExprKey, KeysOfEmptyFields) {
  people.Go(2);
  // An empty field still fills its whole key width: numbers and STR as 0, a logical as F, texts
  // and dates as blanks. Even TRIM(NAME), whose value is empty, yields 10 blanks.
  CheckKeys(*people, {
                         {"NAME", std::string(10, ' '), 10},
                         {"STR(ID)+NAME", "    0" + std::string(10, ' '), 15},
                         {"ID", "00000", 5},
                         {"PRICE", "00000.00", 8},
                         {"FLAG", "F", 1},
                         {"TRIM(NAME)", std::string(10, ' '), 10},
                         {"SUBSTR(NAME,1,3)", "   ", 3},
                         {"DTOS(BORN)", "        ", 8},
                         {"DTTOS(STAMP)", std::string(14, ' '), 14},
                     });
}

TEST_F(ExprKey, DescendOfAnEmptyDate) {
  // An empty date stays empty, so an index on DESCEND(date) can hold such a record.
  people.Go(2);
  // The expected empty string means that no error was raised; the bytes of the key are not checked
  // here.
  EXPECT_EQ(ErrorOf([&] { KeyOf(*people, "DESCEND(BORN)"); }), "");
}

TEST_F(ExprKey, NegativeNumbersMapEachCharacter) {
  people.Go(3);
  // 92 - c: "0" -> ",", "1" -> "+", "2" -> "*", "5" -> "'", "." stays.
  CheckKeys(*people, {
                         {"ID", ",,,,'", 5},
                         {"PRICE", ",,,,+.*'", 8},
                         {"STR(ID)+NAME", "   -5Sm        ", 15},
                         {"ID*ID*ID*ID*ID*ID*ID*ID*ID", "00000", 5},
                         {"BORN", "18991230", 8},
                     });
}

TEST_F(ExprKey, NumberKeysSortLikeTheirValues) {
  TPeopleTable t({});
  const double prices[] = {-999.99, -12.5, -1.25, -1.2, -0.01, 0, 0.01, 0.5, 3, 12.5, 99999.99};
  // One entry is needed for each price, since both arrays share an index. The two zeros at the end
  // are fillers and make ID values repeat.
  const int ids[] = {-9999, -10, -5, -1, 0, 1, 5, 10, 99999, 0, 0};
  for (size_t i = 0; i < std::size(prices); ++i) {
    t->Append();
    t->FieldByName("ID")->SetAsInteger(ids[i]);
    t->FieldByName("PRICE")->SetValue(Num(prices[i]));
    t->Post();
  }
  for (const char* text : {"ID", "PRICE"}) {
    SCOPED_TRACE(text);
    TDBFExprParser p(*t);
    p.SetExprParams1(text, 0);
    std::vector<std::pair<double, std::string>> keys;
    // One compiled parser serves all records, as EvaluteKey reads whichever record the table
    // stands on.
    for (t->First(); !t->Eof(); t->Next())
      keys.emplace_back(t->FieldByName(text)->Value().AsFloat(), p.EvaluteKey());
    // Both sorts must be stable: the repeated zero IDs have equal keys and keep record order in
    // both copies. As an example, -10 gives ",,,+," and -5 gives ",,,,'", and "+" sorts before
    // ",", so -10 comes first.
    auto by_value = keys, by_key = keys;
    std::stable_sort(by_value.begin(), by_value.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::stable_sort(by_key.begin(), by_key.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    for (size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(by_key[i].first, by_value[i].first) << "place " << i;
      EXPECT_EQ(by_key[i].second.size(), std::string(text) == "ID" ? 5u : 8u);
    }
  }
}

TEST_F(ExprKey, KeysFromValues) {
  TDBFExprParser p(*people);
  p.SetExprParams1("STR(ID)+NAME", 0);
  // Names and values pair up by position, names match without regard to case, and a short text is
  // filled to the 10 places of NAME.
  EXPECT_EQ(p.EvaluteKey("ID;NAME", {Int(5), Str("Sm")}), "    5Sm        ");
  EXPECT_EQ(p.EvaluteKey("id;name", {Int(-12), Str("Jones")}), "  -12Jones     ");
  // Fields without a value come from the record; a pad character fills short texts.
  EXPECT_EQ(p.EvaluteKey("NAME", {Str("Sm")}, '\xFF'), "    7Sm" + std::string(8, '\xFF'));
  EXPECT_EQ(p.EvaluteKey("NAME", {Str("")}, '\xFF'), "    7" + std::string(10, '\xFF'));
  // An unknown name is skipped together with its value: the 1 is dropped and A still goes to NAME.
  EXPECT_EQ(p.EvaluteKey("NOSUCH;NAME", {Int(1), Str("A")}), "    7A         ");
  // The record is used again afterwards, also after a failure.
  EXPECT_EQ(p.EvaluteKey(), "    7Smith     ");
  p.SetExprParams1("ID / 0", 0);
  // The evaluation throws while a substituted ID is in place. The next key must be 00007 from the
  // record, not 00001, so the substitution has to end on failure too.
  EXPECT_EQ(ErrorOf([&] { p.EvaluteKey("ID", {Int(1)}); }), "Floating point division by zero");
  p.SetExprParams1("ID", 0);
  EXPECT_EQ(p.EvaluteKey(), "00007");
  EXPECT_EQ(p.EvaluteKey("ID", {Int(-5)}), ",,,,'");
  // A null value gives the same key as an empty field.
  EXPECT_EQ(p.EvaluteKey("ID", {TValue()}), "00000");
}

TEST_F(ExprKey, FieldListsAndSizes) {
  TDBFExprParser p(*people);
  p.SetExprParams1("STR(ID)+NAME", 0);
  EXPECT_EQ(p.GetFieldList(), (std::vector<std::string>{"ID", "NAME"}));
  const std::pair<const char*, int> suits[] = {
      {"ID;NAME", 2},  {"id;name", 2},      {"ID", 1}, {"NAME;ID", 0},
      {"ID;PRICE", 1}, {"ID;NAME;BORN", 2}, {"", 0},
  };
  // The result is the number of leading names that agree with the expression's own field order:
  // ID;PRICE stops after 1, and NAME;ID gives 0 although both fields are used. The second argument
  // caps the count.
  for (const auto& [names, count] : suits) {
    SCOPED_TRACE(names);
    EXPECT_EQ(p.SuiteFieldList(names, 3), count);
  }
  EXPECT_EQ(p.SuiteFieldList("ID;NAME", 1), 1);
  p.SetExprParams1("NAME + STR(ID) + NAME", 0);
  // Fields are listed in order of first use and without repeats.
  EXPECT_EQ(p.GetFieldList(), (std::vector<std::string>{"NAME", "ID"}));
  EXPECT_EQ(p.SuiteFieldList("NAME;ID", 2), 2);
  p.SetExprParams1("PRICE", 0);
  EXPECT_EQ(p.GetDataLen(), 8);
  EXPECT_EQ(p.GetDataPrec(), 2);
  p.SetExprParams1("STR(PRICE,8,1)", 0);
  // The decimals follow the expression's result, not the field: PRICE has 2, but STR with a third
  // argument of 1 reports 1.
  EXPECT_EQ(p.GetDataPrec(), 1);
  EXPECT_EQ(p.EvaluteKey(), "    12.5");
  p.SetExprParams1("1 + 1", 0);
  EXPECT_TRUE(p.GetFieldList().empty());
}

}  // namespace
