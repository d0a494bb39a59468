// Tokens, grammar and static types of the table expression language: what compiles to what,
// and every compilation error with its exact text.
#include <cmath>

#include "tests/expr/expr_support.h"

namespace {

// Compiles short expression texts against a small people table and compares the value, the static
// type and size, or the exact error message with what is expected. The fixture builds a new table
// for each test and leaves it on the first record, and no test here moves it, so bare field names
// read ID 7, NAME padded to ten characters and so on. Most tests go through EvalText or
// CompileError, which make a new parser for each call. Tests that look at the parser itself keep
// one and call SetExprParams1 or SetExprParams before Execute.
class ExprSyntax : public ::testing::Test {
 protected:
  // Smith() has to stay first: the table constructor ends with First(), and expected values such
  // as "7" and "Smith     " come from that row.
  TPeopleTable people{
      {Smith(),
       {Int(-3), Str("Smyth"), Num(-1.25), Day(2001, 1, 2), Bool(false), Str(""), TValue()}}};
};

// The result is the text of the value ("True", "False", "NULL") in evaluation tests and the whole
// error message in ErrorTexts.
struct TCase {
  const char* text;
  const char* result;
};

TEST_F(ExprSyntax, TokensEvaluateOnTheFirstRecord) {
  // Control characters such as \x01 and \x1f count as blanks. The literal holding \x1f is split
  // because a C++ hex escape takes every hex digit after it and would swallow the 7. In the SUBSTR
  // case the blank before +3 ends the number -1, so the length is -1 + 3 = 2 and the result is
  // "mi".
  const TCase cases[] = {
      // comments, blanks and quotes
      {"/* lead */ ID = 7", "True"},
      {"ID /* a */ = /* b */ 7", "True"},
      {"\t\r\n ID\x01=\x1f"
       "7",
       "True"},
      {"'it''s'", "it's"},
      {"\"say \"\"hi\"\"\"", "say \"hi\""},
      {"'a\"b' + \"c'd\"", "a\"bc'd"},
      {"''", ""},
      {"[NAME] = 'Smith     '", "True"},
      {"[name]", "Smith     "},
      // numbers after operators and after operands
      {"ID-2", "5"},
      {"ID - -2", "9"},
      {"ID>-8", "True"},
      {"ID*-1", "-7"},
      {"(-ID)", "-7"},
      {"-(ID+1)", "-8"},
      {"- ID", "-7"},
      {"-2.5e1", "-25"},
      {"1.5E+2", "150"},
      {".5 + 1", "1.5"},
      {"3/2", "1.5"},
      {"(2)-1", "1"},
      {"-ID IN (-7, 1)", "True"},
      {"FLAG AND -1 < 0", "True"},  // "-" after a word is the operator, then a number
      {"SUBSTR(NAME,2,-1 +3)", "mi"},
      // xBase words and "!"
      {".T.", "True"},
      {".f.", "False"},
      {".T. .AND. .NOT. .F.", "True"},
      {".t. .and. .f. .or. .T.", "True"},
      {".T. AND .F.", "False"},
      {"TRUE .AND. true", "True"},
      {"!FLAG", "False"},
      {"! (ID = 8)", "True"},
      {"NOT FLAG", "False"},
      // IS NULL / IS NOT NULL, IN, LIKE as words in any case
      {"STAMP is null", "False"},
      {"STAMP IS NOT NULL", "True"},
      {"NULL IS NULL", "True"},
      {"ID in (1, 7)", "True"},
      {"NAME like 'Sm%'", "True"},
      {"id = 7 And name = 'Smith*'", "True"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EvalText(*people, c.text), c.result);
  }
}

TEST_F(ExprSyntax, StringLiteralsKeepAtMost256Characters) {
  const std::string long_text(300, 'x');
  TDBFExprParser p(*people);
  // A literal of 300 characters still compiles; the surplus is cut off without an error, and
  // GetDataLen below reports the cut length.
  p.SetExprParams1("'" + long_text + "'", 0);
  EXPECT_EQ(p.Execute().AsString(), std::string(256, 'x'));
  EXPECT_EQ(p.GetDataLen(), 256);
  // The limit applies to the text after quotes are undoubled: 255 letters and one quote make
  // exactly 256 characters. If the raw text were counted, the final quote would be lost.
  p.SetExprParams1("'" + std::string(255, 'y') + "'''", 0);  // the doubled quote counts once
  EXPECT_EQ(p.Execute().AsString(), std::string(255, 'y') + "'");
}

TEST_F(ExprSyntax, NumbersStartOnlyWhereNoOperandPrecedes) {
  // A number runs over "+", "-", ".", digits and E: "2-1" is one (bad) token.
  EXPECT_EQ(CompileError(*people, "ID = 2-1"), "'2-1' is not a valid floating point value");
  // The blank ends the number 8, so the minus becomes an operator and the test reads ID = (8 - 1),
  // which holds for ID 7.
  EXPECT_EQ(EvalText(*people, "ID = 8 -1"), "True");
  // After a literal, a name, a word or ")" a digit starts nothing; keywords are words too.
  EXPECT_EQ(CompileError(*people, "ID IN (1 2)"), "Invalid filter expression character: '2'");
  EXPECT_EQ(CompileError(*people, "ID IS 5"), "Invalid filter expression character: '5'");
  // The same text with "-1" in place of the first 1 compiles, since the minus is taken as an
  // operator and a number may follow an operator.
  EXPECT_EQ(CompileError(*people, "FLAG AND 1 = 1"), "Invalid filter expression character: '1'");
  EXPECT_EQ(CompileError(*people, "(ID) 5"), "Invalid filter expression character: '5'");
  // An opening parenthesis is no operand, so a number may start right after it; this is the way to
  // put a number first after AND.
  EXPECT_EQ(EvalText(*people, "FLAG AND (1 = 1)"), "True");
}

// Nesting is bounded (a text of thousands of "(" once overflowed the stack of the parser);
// long flat chains, which build no deep descent, stay unbounded.
TEST_F(ExprSyntax, DeepNestingIsRefusedAndLongChainsAreNot) {
  // Repeats open, then core, then close: nested(2, "-(", ")") gives "-(-(ID))".
  auto nested = [](int depth, const std::string& open, const std::string& close,
                   const std::string& core = "ID") {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    s += core;
    for (int i = 0; i < depth; ++i) s += close;
    return s;
  };
  EXPECT_EQ(EvalText(*people, nested(150, "(", ")")), "7");
  // An even number of minus signs cancels out, so 90 levels give 7 and not -7.
  EXPECT_EQ(EvalText(*people, nested(90, "-(", ")")), "7");
  EXPECT_EQ(EvalText(*people, nested(60, "TRIM(", ")", "NAME")), "Smith");
  // The last text has no operand and no closing parenthesis, yet the depth error must come first:
  // the limit has to act on the way down, before the parser can find out what is missing.
  for (const std::string& text : {nested(5000, "(", ")"), nested(5000, "-(", ")"),
                                  nested(5000, "TRIM(", ")", "NAME"), std::string(5000, '(')}) {
    // Only the first eight characters go into the failure message, enough to tell the cases apart
    // without printing thousands.
    EXPECT_EQ(CompileError(*people, text), "Expression nested too deeply") << text.substr(0, 8);
  }
  // Both chains have 3000 added terms. The sum is 7 + 3000 = 3007, and the OR chain becomes true
  // at its term ID = 7.
  std::string sum = "ID", ors = "ID = 0";
  for (int i = 0; i < 3000; ++i) {
    sum += " + 1";
    ors += " OR ID = " + std::to_string(i + 1);
  }
  EXPECT_EQ(EvalText(*people, sum), "3007");
  EXPECT_EQ(EvalText(*people, ors), "True");
}

TEST_F(ExprSyntax, BracketedNamesMayHoldAnyCharacter) {
  // Field definitions must be in place before CreateTable. After Post the added record stays
  // current, and the expressions below read it.
  TMemTable t;
  t.FieldDefs.Add("MY FIELD", TFieldType::ftInteger);
  t.FieldDefs.Add("A-B", TFieldType::ftInteger);
  t.FieldDefs.Add("\xC8\xCC\xDF", TFieldType::ftString, 10);  // a Cyrillic name in cp1251
  t.FieldDefs.Add("_X.1", TFieldType::ftInteger);
  t.CreateTable();
  t.Append();
  t.FieldByName("MY FIELD")->SetAsInteger(4);
  t.FieldByName("A-B")->SetAsInteger(6);
  t.FieldByName("\xC8\xCC\xDF")->SetAsString("Ivan");
  t.FieldByName("_X.1")->SetAsInteger(1);
  t.Post();
  EXPECT_EQ(EvalText(t, "[MY FIELD] + [A-B]"), "10");
  EXPECT_EQ(CompileError(t, "A-B"), "Field 'A' not found");  // a subtraction without brackets
  EXPECT_EQ(EvalText(t, "[\xC8\xCC\xDF] = 'Ivan'"), "True");
  // An underscore, a dot and digits may all be part of a name without brackets, so this is the
  // field _X.1 plus 1 and not a field _X followed by the number .1.
  EXPECT_EQ(EvalText(t, "_X.1 + 1"), "2");
  // An unbracketed name ends after its first national letter.
  EXPECT_EQ(CompileError(t, "\xC8\xCC\xDF = 'Ivan'"), "Field '\xC8' not found");
  EXPECT_EQ(CompileError(t, "[MY FIELD"), "Unterminated field name");
}

TEST_F(ExprSyntax, ErrorTexts) {
  // Some messages depend on the order of the checks. SUBSTR() without arguments is a type
  // mismatch, while SUBSTR(NAME) reaches the argument count. SUBSTRING is reported under the name
  // SUBSTR. UPPER without parentheses is looked up as a field. XOR is no operator, so the
  // expression ends before it and the rest is left over, just as comparisons do not chain in 1 < 2
  // < 3.
  const TCase cases[] = {
      {"ID = 'abc", "Unterminated string constant"},
      {"\"abc", "Unterminated string constant"},
      {"[ID", "Unterminated field name"},
      {"/* no end ID = 1", "Unterminated comment"},
      {"ID @ 1", "Invalid filter expression character: '@'"},
      {"ID = 1 ; ID = 2", "Invalid filter expression character: ';'"},
      {"\x80", "Invalid filter expression character: '\x80'"},
      {"ID = \xFF", "Invalid filter expression character: '\xFF'"},
      {"ID IS 'x'", "Invalid use of keyword"},
      {"ID IS NOT FLAG", "Invalid use of keyword"},
      {"ID IS", "Invalid use of keyword"},
      {"ID IN 5", "'(' expected but '5' found"},
      {"ID IN", "'(' expected but nothing found"},
      {"ID IN ()", "IN predicate list may not be empty"},
      {"ID IN (1 ID)", "')' or ',' expected but 'ID' found"},
      {"ID IN (1, 2", "')' or ',' expected but nothing found"},
      {"ID IN (1,)", "Expression expected but ')' found"},
      {"(ID = 1", "')' expected but nothing found"},
      {"(ID = 1 ID", "')' expected but 'ID' found"},
      {"SUBSTR(NAME, 1 NAME)", "')' or ',' expected but 'NAME' found"},
      {"ID =", "Expression expected but nothing found"},
      {"", "Expression expected but nothing found"},
      {"ID = )", "Expression expected but ')' found"},
      {"ID = AND", "Expression expected but 'AND' found"},
      {"NOT NOT FLAG", "Expression expected but 'NOT' found"},
      {"ID > 5)", "Filter expression incorrectly terminated"},
      {"ID ID", "Filter expression incorrectly terminated"},
      {"1 < 2 < 3", "Filter expression incorrectly terminated"},
      {"FLAG XOR FLAG", "Filter expression incorrectly terminated"},
      {".T. .XOR. .F.", "Filter expression incorrectly terminated"},
      {"NOSUCH = 1", "Field 'NOSUCH' not found"},
      {"[nosuch]", "Field 'nosuch' not found"},
      {"UPPER = 1", "Field 'UPPER' not found"},
      {"SUM(ID) > 1", "Aggregate expressions not allowed in filters"},
      {"COUNT(*) > 1", "Aggregate expressions not allowed in filters"},
      {"UPPER()", "Type mismatch in expression"},
      {"SUBSTR()", "Type mismatch in expression"},
      {"SUBSTR(NAME)", "TDBFExprParser.Execute: Incorrect number of arguments in SUBSTR call."},
      {"SUBSTRING(NAME,1,2,3)",
       "TDBFExprParser.Execute: Incorrect number of arguments in SUBSTR call."},
      {"STUFF(NAME, 1)", "TDBFExprParser.Execute: Incorrect number of arguments in STUFF call."},
      {"STUFF(NAME,1,1,'a','b')",
       "TDBFExprParser.Execute: Incorrect number of arguments in STUFF call."},
      {"STRTRAN(NAME)", "TDBFExprParser.Execute: Incorrect number of arguments in STRTRAN call."},
      {"STRTRAN(NAME,'a','b',1,1,1)",
       "TDBFExprParser.Execute: Incorrect number of arguments in STRTRAN call."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // CompileError gives "" for a text that compiles, so a case that becomes valid fails here too.
    EXPECT_EQ(CompileError(*people, c.text), c.result);
  }
}

TEST_F(ExprSyntax, Precedence) {
  // The values tell the groupings apart: 10 - 4 - 3 would be 9 and 24 / 4 / 2 would be 12 if
  // grouped from the right. NOT .F. AND .F. would be True if NOT covered the AND, and NOT ID = 8
  // would not compile if NOT took only ID, which is an integer.
  const TCase cases[] = {
      {"1 + 2 * 3", "7"},
      {"(1 + 2) * 3", "9"},
      {"10 - 4 - 3", "3"},  // left-associative
      {"24 / 4 / 2", "3"},
      {"2 * 3 - 8 / 4", "4"},
      {"ID - 1 * 2 = 5", "True"},      // arithmetic binds tighter than comparison
      {".T. OR .F. AND .F.", "True"},  // AND above OR
      {"(.T. OR .F.) AND .F.", "False"},
      {"NOT ID = 8", "True"},        // NOT covers the comparison
      {"NOT .F. AND .F.", "False"},  // ... but not the AND
      {"NOT .T. OR .T.", "True"},
      {".F. AND .F. OR .T.", "True"},
      {"ID = 7 AND NOT NAME = 'x*' OR .F.", "True"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EvalText(*people, c.text), c.result);
  }
}

TEST_F(ExprSyntax, ShortCircuitSkipsTheOtherSide) {
  // The right sides would fail if they were evaluated (division by zero).
  EXPECT_EQ(EvalText(*people, ".F. AND ID/0 > 1"), "False");
  EXPECT_EQ(EvalText(*people, ".T. OR ID/0 > 1"), "True");
  // Shows that the division does raise an error when it is reached; without this the two checks
  // above would prove nothing about skipping.
  EXPECT_EQ(EvalError(*people, ".T. AND ID/0 > 1"), "Floating point division by zero");
}

TEST_F(ExprSyntax, TypeRules) {
  // Adding two dates is refused although subtracting them gives days. A wrong number of arguments
  // to IIF, STR, LEFT or PADR also ends as a type mismatch, unlike SUBSTR, STUFF and STRTRAN,
  // which have their own message.
  const char* const mismatches[] = {
      "NAME - 1",    "NAME * 2",       "ID * NAME",     "BORN * 2",      "FLAG + 1",
      "'a' - 'b'",   "BORN + BORN",    "ID AND FLAG",   "FLAG OR NAME",  "NOT ID",
      "-NAME",       "-'5'",           "NOTES = 'x'",   "'x' = NOTES",   "NOTES <> NOTES",
      "NOTES > 'a'", "NOTES IN ('x')", "ID IN (NOTES)", "IIF(ID, 1, 2)", "IIF(FLAG, 1)",
      "STR(NAME)",   "STR(ID,1,2,3)",  "LEFT(NAME)",    "PADR(NAME)",    "BORN - NAME",
      "STAMP * 1",   "NOTES + 1",
  };
  for (const char* text : mismatches) {
    SCOPED_TRACE(text);
    EXPECT_EQ(CompileError(*people, text), "Type mismatch in expression");
  }
  // Memo text may be tested with IS NULL / IS NOT NULL and LIKE, and concatenated.
  EXPECT_EQ(EvalText(*people, "NOTES LIKE '%tea'"), "True");
  EXPECT_EQ(EvalText(*people, "NOTES IS NOT NULL"), "True");
  EXPECT_EQ(EvalText(*people, "NAME + NOTES"), "Smith     likes tea");
  // UPPER turns the memo into a value that can be compared, whereas NOTES = 'x' is refused above.
  EXPECT_EQ(EvalText(*people, "UPPER(NOTES) = 'LIKES TEA'"), "True");
}

TEST_F(ExprSyntax, BlobsOnlyTakeNullTests) {
  TMemTable t;
  t.FieldDefs.Add("DATA", TFieldType::ftBlob);
  t.CreateTable();
  t.Append();
  t.FieldByName("DATA")->SetValue(TValue::FromBlob("ab"));
  t.Post();
  // LIKE is refused here as well, which is where a blob differs from memo text.
  for (const char* text : {"DATA LIKE 'a%'", "DATA = 'ab'", "'ab' <> DATA", "DATA IN ('ab')"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(CompileError(t, text), "Type mismatch in expression");
  }
  EXPECT_EQ(EvalText(t, "DATA IS NOT NULL"), "True");
}

TEST_F(ExprSyntax, DateArithmetic) {
  struct TTyped {
    const char* text;
    TExprData type;
    int size;
    const char* result;
  };
  // Date + number is typed as date and time, but date - number stays a date. String sizes add up:
  // 10 + 1 = 11 and 10 + 10 + 2 = 22. STAMP - BORN is 12341 whole days plus 13:45:06 as a fraction
  // of a day, about 0.573.
  const TTyped cases[] = {
      {"BORN + 1", TExprData::edDateTime, 14, "1990-05-18 00:00:00"},
      {"2 + BORN", TExprData::edDateTime, 14, "1990-05-19 00:00:00"},
      {"BORN - 17", TExprData::edDate, 8, "1990-04-30"},
      {"BORN - BORN", TExprData::edFloat, 10, "0"},
      {"STAMP - BORN", TExprData::edFloat, 10, "12341.5729861111"},
      {"'20240101' + 1", TExprData::edDateTime, 14, "2024-01-02 00:00:00"},
      {"'2024-03-01' - 1", TExprData::edDateTime, 14, "2024-02-29 00:00:00"},
      {"'1990-05-27' - BORN", TExprData::edFloat, 10, "10"},
      {"NAME + 'x'", TExprData::edString, 11, "Smith     x"},
      {"NAME + NAME + 'ab'", TExprData::edString, 22, "Smith     Smith     ab"},
      {"ID + 1", TExprData::edInteger, 5, "8"},
      {"ID + PRICE", TExprData::edFloat, 8, "19.5"},
      {"ID / 2", TExprData::edFloat, 5, "3.5"},
      {"NULL + 1", TExprData::edInteger, 1, "NULL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TDBFExprParser p(*people);
    p.SetExprParams1(c.text, 0);
    // Type and size are read before Execute: they are known from compilation alone, even for NULL
    // + 1, whose value is null.
    EXPECT_EQ(p.ResultType(), c.type);
    EXPECT_EQ(p.GetDataLen(), c.size);
    const TValue v = p.Execute();
    std::string text = Show(v);
    // Rounds to ten decimals so that binary noise in the fraction of a day cannot change the text;
    // a null has no number to round and keeps "NULL".
    if (c.type == TExprData::edFloat && !v.IsNull())
      text = FloatToText(std::round(v.AsFloat() * 1e10) / 1e10);
    EXPECT_EQ(text, c.result);
  }
  // A text that is no date fails when evaluated, as a conversion error.
  EXPECT_EQ(EvalError(*people, "'abc' + 1"), "'abc' is not a valid date");
}

TEST_F(ExprSyntax, FiltersMustBeBoolean) {
  TDBFExprParser p(*people);
  for (const char* text : {"ID + 5", "NAME", "NULL", "BORN"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ErrorOf([&] { p.SetExprParams(text, 0); }), "Incorrectly formed filter expression");
    // A refused filter must leave the parser without a compiled expression.
    EXPECT_FALSE(p.Compiled());
  }
  // The same parser accepts a valid filter after the failures above, so a failed compilation does
  // no lasting harm.
  EXPECT_NO_THROW(p.SetExprParams("ID > 5", 0));
  EXPECT_TRUE(p.ExecuteBoolean());
  // The check evaluation runs on the current record and reports its failure.
  EXPECT_EQ(ErrorOf([&] { p.SetExprParams("ID / 0 > 1", 0); }), "Floating point division by zero");
  // The failed check also drops ID > 5, which was compiled before; the parser does not fall back
  // to the earlier filter.
  EXPECT_FALSE(p.Compiled());
  // Index keys take any kind.
  EXPECT_NO_THROW(p.SetExprParams1("ID + 5", 0));
  EXPECT_EQ(p.Execute().AsInteger(), 12);
}

}  // namespace
