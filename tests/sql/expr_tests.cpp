// Expression language: operators, conversions, NULL, built-in functions, errors.
#include <gtest/gtest.h>

#include <cmath>

#include "sql/expr_parser.h"
#include "sql/sql_errors.h"
#include "test_tables.h"

namespace {

// Parses expression texts against a small two-row in-memory table and checks the type, the value
// as text, or the exact error that comes out. Most tests follow one path: a fixture supplies
// tables and parameters, a parser turns text into an owned tree, and reading the tree evaluates it
// against the table row currently selected. Tests that need bindings, user functions or parser
// facts such as the tables read build their own parser over the same tables. The last tests leave
// the parser aside and call the LIKE matcher and the number conversions directly.
struct Fixture {
  TMemTables tables;
  TQueryParams params;
  Fixture() {
    // Row 0 holds a value in each column and is the one read by default. Row 1 holds nulls here,
    // so a test switches from values to nulls by setting the row, with no second table.
    tables.AddField("t", "name", ttString, 10,
                    {TExprValue::String("Berlin"), TExprValue::Null(ttString)});
    tables.AddField("t", "amount", ttFloat, 8,
                    {TExprValue::Float(1000), TExprValue::Null(ttFloat)});
    tables.AddField("t", "qty", ttInteger, 4,
                    {TExprValue::Integer(7), TExprValue::Null(ttInteger)});
    // Row 1 of this column is an empty string and not a null, unlike the other three columns.
    tables.AddField("t", "memo", ttString, 4, {TExprValue::String("m"), TExprValue::String("")});
    // The quote inside the value would end a literal if the parameter were pasted into the text,
    // so reading it back intact shows that it travels as a value.
    params.SetValue("p", TExprValue::String("O'Brien"));
  }
  // The parser is local, so the tree has to be taken out of it before it is destroyed. Field nodes
  // still read the fixture's tables afterwards, which means the returned expression must not
  // outlive the fixture.
  TExprPtr Parse(const std::string& text) {
    TExprParser parser(&tables, nullptr);
    parser.SetParams(&params);
    parser.ParseExpression(text);
    return parser.TakeExpression();
  }
  // The temporary tree lives until the end of the full expression, long enough for the string to
  // be built and returned by value.
  std::string Eval(const std::string& text) { return Parse(text)->GetAsString(); }
};

// The type is compared in the first table test; the null-field test fills it in but checks the
// value alone.
struct Case {
  const char* text;
  const char* type;
  const char* value;  // read as string
};

TEST(ExprEval, TableOfCases) {
  // Several rows pin rules that differ from common expectation. TRUE OR FALSE AND FALSE groups as
  // (TRUE OR FALSE) AND FALSE, and 2 ^ 3 ^ 2 groups from the right as 2 ^ 9 = 512. Shifts work on
  // 32 unsigned bits with the count wrapped: -1 SHR 28 leaves four one bits, 15, and 1 SHL 33
  // shifts by 1. ROUND takes halves to the even neighbour (2.5 gives 2), ROUNDDEC away from zero
  // (2.25 gives 2.3). Day 1 is 12/31/1899, so 36527 is 1/2/2000. A CASE with no matching branch
  // yields its type's zero or FALSE.
  const Case cases[] = {
      // precedence of the expression language itself
      {"TRUE OR FALSE AND FALSE", "Boolean", "FALSE"},
      {"NOT FALSE = FALSE", "Boolean", "FALSE"},
      {"NOT (FALSE = FALSE)", "Boolean", "FALSE"},
      {"7 / 2", "Float", "3.5"},
      {"7 DIV 2", "Integer", "3"},
      {"-7 DIV 2", "Integer", "-3"},
      {"7 MOD 3", "Integer", "1"},
      {"2 ^ 3 ^ 2", "Float", "512"},
      {"- 2 ^ 2", "Float", "-4"},
      {"1 + 2 * 3", "Integer", "7"},
      {"(1 + 2) * 3", "Integer", "9"},
      {"10 - 2 - 3", "Integer", "5"},
      {"10-2", "Integer", "8"},
      {"1 SHL 4", "Integer", "16"},
      {"-1 SHR 28", "Integer", "15"},
      {"1 SHL 33", "Integer", "2"},
      {"6 AND 3", "Integer", "2"},
      {"6 OR 3", "Integer", "7"},
      {"6 XOR 3", "Integer", "5"},
      {"NOT 0", "Integer", "-1"},
      {"'abc' + 1", "String", "abc1"},
      {"'abc' + 1.5", "String", "abc1.5"},
      {"'10' < '9'", "Boolean", "TRUE"},
      {"'a' = 'a '", "Boolean", "FALSE"},
      {"'B' < 'a'", "Boolean", "TRUE"},
      {"1.5 + 1", "Float", "2.5"},
      {"TRUE = 1", "Boolean", "TRUE"},
      {"2147483648", "Float", "2147483648"},
      {"$FF", "Integer", "255"},
      {".5e+3", "Float", "500"},
      {"1.25", "Float", "1.25"},
      {"(2.) * 2", "Float", "4"},
      {"'O''Brien'", "String", "O'Brien"},  // a doubled quote is one quote
      {"\"dq\"", "String", "dq"},
      {"/* c */ 1", "Integer", "1"},
      {"#12/31/1899#", "Float", "1"},
      {"[t].[name]", "String", "Berlin"},
      {"t.amount * 1.1 > 1000 AND t.name = 'Berlin'", "Boolean", "TRUE"},
      {"t.qty + 1", "Integer", "8"},
      {":p", "String", "O'Brien"},
      // predicates
      {"3 BETWEEN 1 AND 3", "Boolean", "TRUE"},
      {"3 NOT BETWEEN 1 AND 2", "Boolean", "TRUE"},
      {"'b' BETWEEN 'a' AND 'c'", "Boolean", "TRUE"},
      {"2 IN (1, 2, 3)", "Boolean", "TRUE"},
      {"5 NOT IN (1, 2)", "Boolean", "TRUE"},
      {"'abcxxdef' LIKE 'abc%def'", "Boolean", "TRUE"},
      {"'xabcdef' LIKE 'abc%def'", "Boolean", "FALSE"},
      {"'abc' LIKE 'a_c'", "Boolean", "TRUE"},
      {"'abbc' LIKE 'a_c'", "Boolean", "FALSE"},
      {"'a%' LIKE 'a\\%' ESCAPE '\\'", "Boolean", "TRUE"},
      {"'ab' LIKE 'a\\%' ESCAPE '\\'", "Boolean", "FALSE"},
      {"'' LIKE ''", "Boolean", "TRUE"},
      {"'a' LIKE ''", "Boolean", "FALSE"},
      {"'abc' LIKE 'abc'", "Boolean", "TRUE"},
      {"'Abc' LIKE 'abc'", "Boolean", "FALSE"},
      {"'abc' LIKE '%%%'", "Boolean", "TRUE"},
      {"'aXbXc' LIKE '%b%c'", "Boolean", "TRUE"},
      {"'ab' LIKE 'a%b%'", "Boolean", "TRUE"},
      {"'aba' LIKE 'ab%ba'", "Boolean", "FALSE"},
      {"'abc' NOT LIKE 'a%'", "Boolean", "FALSE"},
      {"SQLLIKE('a_b', 'a!_b', '!')", "Boolean", "TRUE"},
      {"SQLNOTLIKE('axb', 'a!_b', '!')", "Boolean", "TRUE"},
      {"SQLLIKE('abc', 'a%', '')", "Boolean", "TRUE"},
      // CASE, IF, DECODE
      {"CASE WHEN FALSE THEN 1 END", "Integer", "0"},
      {"CASE WHEN FALSE THEN TRUE END", "Boolean", "FALSE"},
      {"CASE WHEN 1 = 2 THEN 'a' WHEN 1 = 1 THEN 'bb' ELSE 'c' END", "String", "bb"},
      {"CASE WHEN FALSE THEN 'a' ELSE 'c' END", "String", "c"},
      {"IF(1 < 2, 'yes', 'no')", "String", "yes"},
      {"IF(FALSE, 1, 2.5)", "Float", "2.5"},
      {"DECODE(2, 1, 'a', 'b')", "String", "b"},
      {"DECODE(1, 1, 'a', 'b')", "String", "a"},
      {"DECODE(3, 1, 'a', 3, 'c', 'z')", "String", "c"},
      // string functions
      {"UPPER('abC1')", "String", "ABC1"},
      {"LOWER('ABc')", "String", "abc"},
      {"COPY('abcdef', 2, 3)", "String", "bcd"},
      {"SUBSTRING('abcdef', 5, 10)", "String", "ef"},
      {"COPY('abc', 0, 2)", "String", "ab"},
      {"POS('cd', 'abcdcd')", "Integer", "3"},
      {"CHARINDEX('x', 'abc')", "Integer", "0"},
      {"LENGTH('abc')", "Integer", "3"},
      {"LTRIM('  a ')", "String", "a "},
      {"RTRIM('  a ')", "String", "  a"},
      {"TRIM(' a ')", "String", "a"},
      {"LEFT('abcdef', 2)", "String", "ab"},
      {"RIGHT('abcdef', 2)", "String", "ef"},
      {"RIGHT('ab', 5)", "String", "ab"},
      {"ASCII('A')", "Integer", "65"},
      {"ASCII('')", "Integer", "0"},
      {"SQLTRIM('x', 'xxaxx', 0)", "String", "axx"},
      {"SQLTRIM('x', 'xxaxx', 1)", "String", "xxa"},
      {"SQLTRIM('x', 'xxaxx', 2)", "String", "a"},
      // mathematics
      {"TRUNC(-2.7)", "Integer", "-2"},
      {"ROUND(2.5)", "Integer", "2"},
      {"ROUND(3.5)", "Integer", "4"},
      {"ROUND(-2.5)", "Integer", "-2"},
      {"ABS(-3)", "Float", "3"},
      {"INTEGER(ABS(-3))", "Integer", "3"},
      {"FRAC(2.25)", "Float", "0.25"},
      {"INT(-2.5)", "Float", "-2"},
      {"SQR(3)", "Float", "9"},
      {"SQRT(16)", "Float", "4"},
      {"POWER(2, 10)", "Float", "1024"},
      {"PI", "Float", "3.14159265358979"},
      {"EXP(0)", "Float", "1"},
      {"LN(1)", "Float", "0"},
      {"ARCTAN(1) * 4", "Float", "3.14159265358979"},
      {"COS(0)", "Float", "1"},
      {"SIN(0)", "Float", "0"},
      {"ABS(-2.5)", "Float", "2.5"},
      {"MINOF(3, 1.5, 2)", "Float", "1.5"},
      {"MAXOF(3, 1.5, 2)", "Float", "3"},
      {"ROUNDDEC(2.25, 1)", "Float", "2.3"},
      {"TRUNCDEC(2.25, 1)", "Float", "2.2"},
      {"ROUNDDEC(2.5, 0)", "Float", "3"},
      // casts
      {"STRING(12)", "String", "12"},
      {"FLOAT('1.5')", "Float", "1.5"},
      {"INTEGER(2.9)", "Integer", "2"},
      {"INTEGER(-2.9)", "Integer", "-2"},
      {"INTEGER('42')", "Integer", "42"},
      {"CAST(1 = 1 AS BOOLEAN)", "Boolean", "TRUE"},
      {"CAST(TRUE AS STRING)", "String", "TRUE"},
      {"FLOAT('1/2/2000')", "Float", "36527"},
      // dates
      {"YEAR(36527)", "Integer", "2000"},
      {"MONTH(36527)", "Integer", "1"},
      {"DAY(36527)", "Integer", "2"},
      {"HOUR(0.75)", "Integer", "18"},
      {"MIN(0.5 + 1 / 1440)", "Integer", "1"},
      {"SEC(2 / 86400)", "Integer", "2"},
      {"MSEC(0.125 / 86400)", "Integer", "125"},
      {"HOUR(-1.25)", "Integer", "6"},
      {"FORMATDATETIME('c', 36527.75)", "String", "1/2/2000 18:00:00"},
      {"FORMATDATETIME('h:nn am/pm', 36527.75)", "String", "6:00 pm"},
      {"FORMATDATETIME('yyyy-mm-dd hh:nn', 36527.5)", "String", "2000-01-02 12:00"},
      {"FORMATDATETIME('dddd d mmmm', 36527)", "String", "Sunday 2 January"},
      {"FORMATFLOAT('0.00', 3.14159)", "String", "3.14"},
      {"FORMATFLOAT('#,##0.##', 1234567.5)", "String", "1,234,567.5"},
      {"FORMATFLOAT('000', 7)", "String", "007"},
      {"FORMAT('%d-%s-%.2f', 5, 'x', 1.5)", "String", "5-x-1.50"},
      {"FORMAT('%5s|%-3d|', 'ab', 7)", "String", "   ab|7  |"},
      // NULL
      {"t.name = 'Berlin'", "Boolean", "TRUE"},
      {"ISNULL(t.name, TRUE)", "Boolean", "FALSE"},
      {"ISNULL(t.name, FALSE)", "Boolean", "TRUE"},
      {"NULL", "Boolean", "TRUE"},
      {"t.memo", "String", "m"},
  };
  Fixture f;
  for (const Case& c : cases) {
    // The trace adds the expression text to a failure, which would otherwise point at the same
    // line for each row of the table.
    SCOPED_TRACE(c.text);
    try {
      TExprPtr e = f.Parse(c.text);
      // The type is known from parsing alone, so it is checked before the value is read. A case
      // such as ABS(-3) gives the text 3 either way, and just this check tells Float from Integer.
      EXPECT_STREQ(ExprTypeName(e->GetExprType()), c.type);
      EXPECT_EQ(e->GetAsString(), c.value);
    } catch (const Exception& ex) {
      // Caught inside the loop, so a case that raises is reported with its message and the
      // remaining cases still run.
      ADD_FAILURE() << ex.what();
    }
  }
}

TEST(ExprEval, NullFieldsReadEmptyAndCompareFalse) {
  Fixture f;
  // Selects the row of nulls before the first case is parsed or read.
  f.tables.row = 1;
  // A null acts as zero or empty text in arithmetic and functions, yet a comparison with it is
  // FALSE in both directions. So t.qty + 1 gives 1 while t.qty = 0 is FALSE, and t.name <> 'x' is
  // as FALSE as t.name = 'x'. The second argument of ISNULL states which answer is asked for: TRUE
  // tests for null, FALSE for not null.
  const Case cases[] = {
      {"t.name = 'x'", "Boolean", "FALSE"},
      {"t.name <> 'x'", "Boolean", "FALSE"},
      {"t.qty = 0", "Boolean", "FALSE"},
      {"t.qty + 1", "Integer", "1"},
      {"t.amount * 2", "Float", "0"},
      {"t.name + 'a'", "String", "a"},
      {"LENGTH(t.name)", "Integer", "0"},
      {"ISNULL(t.name, TRUE)", "Boolean", "TRUE"},
      {"ISNULL(t.qty, FALSE)", "Boolean", "FALSE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(f.Eval(c.text), c.value);
  }
}

struct ErrorCase {
  const char* text;
  const char* message;
};

TEST(ExprErrors, TableOfMessages) {
  // Messages are compared whole, so their spelling is part of the contract. Aliases report under
  // one name: SUBSTRING as COPY, CHARINDEX as POS. A known function with arguments it does not
  // accept may fall through to Unknown Identifier, as ISNULL(1) does. The type decides and not the
  // value: LEFT('abc', SQRT(4)) fails although the count is 2. Integer results are checked against
  // 32 bits, so 65536 * 65536 = 4294967296 raises instead of wrapping to 0.
  const ErrorCase cases[] = {
      {"'abc' * 2", "Operator opMult incompatible with String"},
      {"1.5 DIV 2", "Operator opDiv incompatible with Float"},
      {"TRUE + TRUE", "Operator opPlus incompatible with Boolean"},
      {"-'a' + 'b'", "Operator opMinus incompatible with String"},
      {"TRUE < FALSE", "cannot apply opLT to boolean operands"},
      {"BOOLEAN('x')", "Cannot read String as boolean"},
      {"INTEGER('x')", "'x' is not a valid integer value"},
      {"FLOAT('x')", "'x' is not a valid date and time"},
      {"UPPER('a', 'b')", "Invalid parameter to UPPER"},
      {"SUBSTRING('a', 1.5, 1)", "Invalid parameter to COPY"},
      {"CHARINDEX('a')", "Invalid parameter to POS"},
      {"SIN('a')", "Invalid parameter to SIN"},
      {"POWER(2)", "Invalid parameter to POWER"},
      {"PI(1)", "Invalid parameter to PI"},
      {"IF(1, 2, 3)", "IF: Invalid parameters"},
      {"CAST(1 AS BOOLEAN)", "Cannot read Integer as boolean"},
      {"ASCII(1)", "ASCII: Incorrect argument"},
      {"CASE WHEN 1 THEN 1 END", "Expression in Case must be boolean"},
      {"CASE WHEN TRUE THEN 1 ELSE 'a' END",
       "Expressions in THEN section must be all of same type"},
      {"DECODE(1, 1, 'a')", "DECODE: Incorrect number of arguments"},
      {"MINOF()", "MINOF, MAXOF: Incorrect number of arguments"},
      {"SQLTRIM('xy', 'a', 0)", "Length of trimmed char in TRIM function must be 1"},
      {"ROUNDDEC('a', 1)", "Unknown Identifier ROUNDDEC"},
      {"ISNULL(1)", "Unknown Identifier ISNULL"},
      {"foo(1)", "Unknown Identifier FOO"},
      {"x.y", "DataSet x doesn't exists"},
      {"t.nothing", "Field Name nothing not found"},
      {":q", "Parameter q not found in the list of params"},
      {"{Aggregate 0}", "Unknown Identifier {Aggregate 0}"},
      // arithmetic faults raise instead of giving undefined results
      {"1 DIV 0", "Division by zero"},
      {"1 MOD 0", "Division by zero"},
      {"1 / 0", "Floating point division by zero"},
      {"1.5 / 0", "Floating point division by zero"},
      {"2147483647 + 1", "Integer overflow"},
      {"-2147483647 - 2", "Integer overflow"},
      {"65536 * 65536", "Integer overflow"},
      {"-(-2147483647 - 1)", "Integer overflow"},
      {"INTEGER(100000000000.0)", "Integer overflow"},
      {"TRUNC(3000000000.0)", "Integer overflow"},
      {"ROUND(-3000000000.0)", "Integer overflow"},
      {"LN(0)", "Invalid floating point operation"},
      {"LN(-1)", "Invalid floating point operation"},
      {"0 ^ 2", "Invalid floating point operation"},
      {"SQRT(-1)", "Invalid floating point operation"},
      {"LEFT('abc', SQRT(4))", "Cannot read Float as Integer"},
      {"LEFT('abc', 1.5)", "Cannot read Float as Integer"},
  };
  Fixture f;
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      // Some errors arise while parsing, others when the value is read, so both steps stand in the
      // same try block.
      TExprPtr e = f.Parse(c.text);
      e->GetAsString();
      ADD_FAILURE() << "no error";
    } catch (const EExpression& ex) {
      // The kind of exception counts as well as the text: another Exception carrying the same
      // message still fails the case below.
      EXPECT_EQ(ex.Message(), c.message);
    } catch (const Exception& ex) {
      ADD_FAILURE() << "other kind: " << ex.what();
    }
  }
}

TEST(ExprErrors, IntMinModMinusOneIsZero) {
  Fixture f;
  // The smallest integer is written as a subtraction because 2147483648 is too large for an
  // integer literal and would be read as a Float. Its remainder by -1 is exactly 0, but the plain
  // C++ operation is undefined there, so the case needs handling of its own.
  EXPECT_EQ(f.Eval("(-2147483647 - 1) MOD -1"), "0");
  // The quotient would be 2147483648, one more than the largest 32-bit integer, so division raises
  // where the remainder does not.
  EXPECT_THROW(f.Eval("(-2147483647 - 1) DIV -1"), EExpression);
}

TEST(ExprErrors, OperatorConstructionChecks) {
  // Makes a fresh operand per call, since each operator takes ownership of what it is given.
  auto one = [] { return std::make_unique<TIntegerLiteral>(1); };
  EXPECT_THROW(TUnaryOp(opMult, one()), EExpression);
  try {
    // The temporary is never evaluated, so the refusal has to come from the constructor. That
    // keeps a node with an operator of the wrong group from existing at all.
    TBinaryOp(opEq, one(), one());
    FAIL();
  } catch (const EExpression& e) {
    EXPECT_EQ(e.Message(), "opEq is not a simple binary operator");
  }
  try {
    TRelationalOp(opPlus, one(), one());
    FAIL();
  } catch (const EExpression& e) {
    EXPECT_EQ(e.Message(), "opPlus is not relational operator");
  }
  try {
    TUnaryOp(opDiv, one());
    FAIL();
  } catch (const EExpression& e) {
    EXPECT_EQ(e.Message(), "opDiv is not simple unary operator");
  }
}

TEST(ExprErrors, FloatLiteralCannotReadAsInteger) {
  TFloatLiteral f(1.5);
  try {
    // A Float is not silently cut to an integer. The conversion has to be asked for, as in
    // INTEGER(2.9), which gives 2.
    f.GetAsInteger();
    FAIL();
  } catch (const EExpression& e) {
    EXPECT_EQ(e.Message(), "Cannot read Float as Integer");
  }
}

struct SyntaxCase {
  const char* text;
  const char* message;
};

TEST(ExprErrors, SyntaxErrorsCarryPosition) {
  const SyntaxCase cases[] = {
      {"1 +", " 1 +: syntax error at line : 1, Column: 3, token: "},
      {"(1", " (1: syntax error at line : 1, Column: 2, token: "},
      {"1 2", " 1 2: syntax error at line : 1, Column: 2, token: 2"},
      {"a ? b", " a ? b: syntax error at line : 1, Column: 2, token: ?"},
      {"1 +\n  * 2", " 1 +\n  * 2: syntax error at line : 2, Column: 2, token: *"},
      {"1.5e+3", " 1.5e+3: syntax error at line : 1, Column: 3, token: e"},
      {"'open", " 'open: syntax error at line : 1, Column: 0, token: 'open"},
  };
  Fixture f;
  for (const SyntaxCase& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      f.Parse(c.text);
      ADD_FAILURE() << "no error";
    } catch (const ESqlQueryError& ex) {
      // Syntax errors come as ESqlQueryError, while the faults of the previous tables come as
      // EExpression. Another type is not caught here and ends the test.
      EXPECT_EQ(ex.Message(), c.message);
    }
  }
}

TEST(ExprParse, DeepNestingFailsCleanly) {
  Fixture f;
  // Each parenthesis is a further nesting level, so the parser must give up with an ordinary error
  // before recursion exhausts the stack.
  std::string deep(5000, '(');
  deep += "1" + std::string(5000, ')');
  EXPECT_THROW(f.Parse(deep), ESqlQueryError);
  std::string chain = "1";
  // Nothing is nested in the text, but each plus takes the whole sum so far as its left operand,
  // so the tree grows as deep as the chain is long. The sum, 5001, would fit easily, so it is the
  // depth that is refused.
  for (int i = 0; i < 5000; ++i) chain += " + 1";
  EXPECT_THROW(f.Parse(chain), ESqlQueryError);
  std::string nots;
  // Prefix operators are the third way to gain depth without parentheses.
  for (int i = 0; i < 5000; ++i) nots += "NOT ";
  EXPECT_THROW(f.Parse(nots + "TRUE"), ESqlQueryError);
}

TEST(ExprParse, RecordsTablesAndVolatileFunctions) {
  Fixture f;
  TExprParser parser(&f.tables, nullptr);
  parser.ParseExpression("t.qty + t.qty > 1 AND t.name = 'a'");
  // Counts field references per table and not distinct fields: qty twice and name once make 3. The
  // key is in upper case although the text says t.
  EXPECT_EQ(parser.TablesRead().at("T"), 3);
  EXPECT_FALSE(parser.HasVolatileFunction());
  // Of the two fields read, the one met first in the text is reported.
  EXPECT_EQ(parser.BaseTableField(), f.tables.FindField("t", "qty"));
  parser.ParseExpression("NOW > 1");
  EXPECT_TRUE(parser.HasVolatileFunction());
  parser.ParseExpression("ISNULL(t.qty, TRUE)");
  EXPECT_TRUE(parser.HasVolatileFunction());
}

TEST(ExprParse, FilterModeReadsBareFieldNames) {
  Fixture f;
  // The same tables object is passed as the second argument here and the first is null, which is
  // what lets a bare name resolve. QTY finds the field qty, so case does not matter, and row 0
  // gives 7 * 2 = 14.
  TExprParser parser(nullptr, &f.tables);
  parser.ParseExpression("QTY * 2");
  EXPECT_EQ(parser.Expression()->GetAsInteger(), 14);
  // With an analyser a bare name is no field.
  TExprParser analysed(&f.tables, nullptr);
  EXPECT_THROW(analysed.ParseExpression("QTY"), EExpression);
}

TEST(ExprParse, MaxStrings) {
  Fixture f;
  // The result is a sample of the widest text the expression can give, taken from the declared
  // width of 10 and not from the six letters of Berlin. Concatenation adds up, giving 12
  // characters in the next line.
  EXPECT_EQ(f.Parse("t.name")->GetMaxString(), std::string(10, 'X'));
  EXPECT_EQ(f.Parse("t.name + 'ab'")->GetMaxString(), std::string(10, 'X') + "ab");
  EXPECT_EQ(f.Parse("LEFT(t.name, 3)")->GetMaxString(), "XXX");
  // FALSE is the longer of the two Boolean texts.
  EXPECT_EQ(f.Parse("t.name = 'a'")->GetMaxString(), "FALSE");
  // The longest branch wins even though the condition is constant and picks 'a': the width must
  // hold for whichever branch is taken.
  EXPECT_EQ(f.Parse("IF(TRUE, 'a', 'bcd')")->GetMaxString(), "bcd");
  EXPECT_EQ(f.Parse("DECODE(1, 1, 'a', 'xyz')")->GetMaxString(), "xyz");
  EXPECT_EQ(f.Parse("CASE WHEN TRUE THEN 'a' ELSE 'abcd' END")->GetMaxString(), "abcd");
  EXPECT_EQ(f.Parse("t.name")->GetMaxLen(), 10);
}

TEST(ExprBindings, BoundValuesAreTypedConstants) {
  Fixture f;
  TExprBindings b;
  b.BindValue("Aggregate 0", TExprValue::Float(1e20));
  // The text holds both kinds of quote and something that reads like a condition. It must come
  // back as one string, which fails if the value is pasted into the expression and parsed again.
  b.BindValue("Aggregate 1", TExprValue::String("it's \"quoted\" ' OR 1=1"));
  b.BindValue("Subquery 0", TExprValue::Null(ttInteger));
  // Unlike the bound values, this is text to be parsed, and it has to stay one operand. With qty 7
  // the later product is 8 * 2 = 16; without the grouping it would be 7 + 1 * 2 = 9.
  b.BindText("Alias", "t.qty + 1");
  TExprParser parser(&f.tables, nullptr);
  // The parser is given an address, so the bindings are declared before it and outlive it.
  parser.SetBindings(&b);
  parser.ParseExpression("{Aggregate 0} / 2");
  EXPECT_DOUBLE_EQ(parser.Expression()->GetAsFloat(), 5e19);
  parser.ParseExpression("{Aggregate 1}");
  EXPECT_EQ(parser.Expression()->GetAsString(), "it's \"quoted\" ' OR 1=1");
  parser.ParseExpression("{Subquery 0} = 0");
  EXPECT_FALSE(parser.Expression()->GetAsBoolean());  // null compares false
  parser.ParseExpression("{Alias} * 2");
  EXPECT_EQ(parser.Expression()->GetAsInteger(), 16);  // (t.qty + 1) * 2
}

TEST(ExprUDF, HooksAcceptAndSolve) {
  Fixture f;
  int solved = 0;
  // Runs while parsing, to accept a name and give its type before any value exists. Names arrive
  // in upper case, so twice is matched as TWICE.
  TUDFCheckEvent check = [](const std::string& id, TParameterList& params, TExprType& type,
                            int& max_len, TDateTimeType& dt, bool& accept) {
    // The argument count is part of the match: twice(1, 2) is left unaccepted and raises later in
    // the test.
    if (id == "TWICE" && params.Count() == 1) {
      type = ttInteger;
      accept = true;
    }
    if (id == "GREETING") {
      type = ttString;
      max_len = 5;
      dt = dttNotDateTime;
      accept = true;
    }
    if (id == "NOTHING") {
      type = ttFloat;
      accept = true;
    }
  };
  // Runs when a value is read. NOTHING is accepted by the check but gets no value here, so its
  // result stays null.
  TUDFSolveEvent solve = [&](const std::string& id, TParameterList& params, TExprValue& v) {
    ++solved;
    if (id == "TWICE") v = TExprValue::Integer(params[0]->GetAsInteger() * 2);
    if (id == "GREETING") v = TExprValue::String("hello");
  };
  TExprParser parser(&f.tables, nullptr);
  parser.SetUDFHooks(&check, &solve);
  parser.ParseExpression("twice(t.qty) + 1");
  EXPECT_EQ(parser.Expression()->GetAsInteger(), 15);
  // A user function may give a different result on each call, so it is reported as volatile even
  // though this one depends on its argument alone.
  EXPECT_TRUE(parser.HasVolatileFunction());
  parser.ParseExpression("Greeting()");
  // The width comes from the max_len of 5 set by the check, so asking for it does not run the
  // solver.
  EXPECT_EQ(parser.Expression()->GetMaxString(), "xxxxx");
  EXPECT_EQ(parser.Expression()->GetAsString(), "hello");
  parser.ParseExpression("NOTHING");
  EXPECT_EQ(parser.Expression()->GetAsFloat(), 0);  // null result reads as 0
  EXPECT_THROW(parser.ParseExpression("twice(1, 2)"), EExpression);
  // One call for each of the three values read. Parsing, the width query and the rejected twice(1,
  // 2) add none.
  EXPECT_EQ(solved, 3);
}

TEST(ExprLike, LinearOnHostilePatterns) {
  // A pattern of many "%a" against a long run of "a" without the final "b" would take
  // exponential time with a backtracking matcher.
  std::string pattern;
  for (int i = 0; i < 200; ++i) pattern += "%a";
  pattern += "%b";
  TLikeMatcher m(pattern, -1);
  // The text has far more than the 200 letters the pattern needs, so the missing b alone decides
  // the result. There is no time limit in the test: a matcher that backtracks would show up as a
  // hang.
  EXPECT_FALSE(m.Matches(std::string(100000, 'a')));
  EXPECT_TRUE(m.Matches(std::string(1000, 'a') + "b"));
}

TEST(ExprConvert, FloatTexts) {
  EXPECT_EQ(SqlFloatToStr(1e20), "1E20");
  EXPECT_EQ(SqlFloatToStr(0.0001), "0.0001");
  EXPECT_EQ(SqlFloatToStr(0.00001), "1E-5");
  EXPECT_EQ(SqlFloatToStr(-1.5), "-1.5");
  EXPECT_EQ(SqlFloatToStr(123456789012345.0), "123456789012345");
  // Texts carry at most 15 significant digits. The line above has exactly 15 and stays plain; this
  // number has 16, so it is rounded and switches to exponent form. The same rounding turns 0.1 +
  // 0.2 into 0.3.
  EXPECT_EQ(SqlFloatToStr(1234567890123456.0), "1.23456789012346E15");
  EXPECT_EQ(SqlFloatToStr(0.1 + 0.2), "0.3");
  // Starts away from 0 so that the 0 expected after the first conversion shows that the function
  // wrote it.
  double v = 1;
  // Values too small or too large for a double still count as valid numbers: they become 0 or
  // infinity and the call succeeds. Malformed text makes it return false.
  EXPECT_TRUE(SqlTryStrToFloat("0." + std::string(400, '0') + "1", v));
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(SqlTryStrToFloat("1" + std::string(400, '0'), v));
  EXPECT_TRUE(std::isinf(v));
  EXPECT_TRUE(SqlTryStrToFloat("1e-400", v));
  EXPECT_EQ(v, 0);
  EXPECT_FALSE(SqlTryStrToFloat("1e", v));
  // The dollar prefix for hexadecimal is accepted by the integer conversion but not by this one.
  EXPECT_FALSE(SqlTryStrToFloat("$10", v));
  int32_t i = 0;
  // Hexadecimal digits fill all 32 bits, so this is -1, whereas the decimal 2147483648 is out of
  // range and refused.
  EXPECT_TRUE(SqlTryStrToInt("$FFFFFFFF", i));
  EXPECT_EQ(i, -1);
  EXPECT_FALSE(SqlTryStrToInt("2147483648", i));
  EXPECT_TRUE(SqlTryStrToInt(" -2147483648 ", i));
  EXPECT_EQ(i, INT32_MIN);
}

}  // namespace
