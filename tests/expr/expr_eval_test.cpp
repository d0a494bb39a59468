// Evaluation of table expressions: comparisons with prefix matching and the case options,
// LIKE, IN, NULL ordering and the function table.
#include <fstream>
#include <string>

#include "platform/case_map.h"
#include "tests/expr/expr_support.h"

namespace {

struct TCase {
  std::string text;
  std::string result;
};

class ExprEval : public ::testing::Test {
 protected:
  TPeopleTable people{{Smith(),
                       {Int(-3), Str("Smyth"), Num(-1.25), Day(2001, 1, 2), Bool(false),
                        Str(std::string(20000, 'a')), TValue()}}};

  void Check(const std::vector<TCase>& cases, TFilterOptions fo = 0) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.text);
      EXPECT_EQ(EvalText(*people, c.text, fo), c.result);
    }
  }
};

// A table of nullable values: N integer, S string.
class NullTable : public ::testing::Test {
 protected:
  void SetUp() override {
    t.FieldDefs.Add("N", TFieldType::ftInteger);
    t.FieldDefs.Add("S", TFieldType::ftString, 10);
    t.CreateTable();
    t.Append();
    t.FieldByName("N")->SetAsInteger(5);
    t.FieldByName("S")->SetAsString("b");
    t.Post();
    t.Append();
    t.Post();
    t.First();
  }
  TMemTable t;
};

TEST_F(ExprEval, EqualsWithPrefixMatch) {
  Check({
      {"NAME = 'Sm*'", "True"},
      {"'Sm*' = NAME", "True"},
      {"NAME = 'Smi*'", "True"},
      {"NAME = 'Smith'", "False"},  // the blanks of the field are part of the value
      {"NAME = 'Smith     '", "True"},
      {"NAME <> 'Sm*'", "False"},
      {"NAME <> 'Smith'", "True"},
      {"NAME = '*'", "True"},
      {"NAME = 'Smithsonian*'", "False"},  // compared over the shorter side: 'Smith     '
      {"'Smi*' = 'Smith*'", "True"},
      {"'ab*' = 'a'", "True"},  // the shorter side decides
      {"NAME = 'smi*'", "False"},
      {"NAME > 'Sm*'", "True"},  // no prefix rule outside = and <>
      {"NAME < 'Smith     x'", "True"},
  });
  people.Go(2);
  Check({{"NAME = 'Sm*'", "True"}, {"NAME = 'Smi*'", "False"}});
}

TEST_F(ExprEval, CaseInsensitiveOption) {
  Check(
      {
          {"NAME = 'smi*'", "True"},
          {"NAME = 'SMITH     '", "True"},
          {"NAME <> 'sMiTh     '", "False"},
          {"NAME LIKE 'S_ITH%'", "True"},
          {"NAME < 'smith'", "True"},  // ordering stays byte-wise
          {"NAME IN ('SMITH     ')", "False"},
      },
      foCaseInsensitive);
  // With no partial compare the sides are not upper-cased for = and <>.
  Check({{"NAME = 'SMITH     '", "False"}, {"NAME LIKE 'smith%'", "True"}},
        foCaseInsensitive | foNoPartialCompare);
}

TEST_F(ExprEval, CaseInsensitiveFollowsTheLocaleCodePage) {
  // 0xFF/0xDF: Cyrillic ya in cp1251; y-diaeresis and sharp s in cp1252.
  {
    TLocaleScope ru("ru_RU.CP1251");
    EXPECT_EQ(EvalText(*people, "'\xFF\xE0' = '\xDF\xC0'", foCaseInsensitive), "True");
    EXPECT_EQ(EvalText(*people, "'\xFF\xE0' LIKE '\xDF_'", foCaseInsensitive), "True");
    EXPECT_EQ(EvalText(*people, "ANSIUPPER('\xFF\xE0z')"), "\xDF\xC0Z");
    EXPECT_EQ(EvalText(*people, "ANSILOWER('\xDF\xC0Z')"), "\xFF\xE0z");
    EXPECT_EQ(EvalText(*people, "UPPER('\xFF\xE0z')"), "\xFF\xE0Z");  // ASCII only
  }
  {
    TLocaleScope en("en_US.UTF-8");
    EXPECT_EQ(EvalText(*people, "'\xFF\xE0' = '\xDF\xC0'", foCaseInsensitive), "False");
    EXPECT_EQ(EvalText(*people, "ANSIUPPER('\xFF\xE0')"), "\x9F\xC0");
  }
}

// A table whose code page byte names a page compares case-insensitively by that page's rules
// whatever the locale: Cyrillic ya in 1251, and in 932 the kanji E0 40 is not the half-width
// katakana C0 and '@' that 1252's rules would make of it.
TEST_F(ExprEval, CaseInsensitiveFollowsTheTablesOwnCodePage) {
  TLocaleScope en("en_US.UTF-8");
  const auto with_byte = [&](uint8_t driver) {
    people->Close();
    std::fstream f(people.Path(), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(29);
    f.put(static_cast<char>(driver));
    f.close();
    people->Open();
  };
  with_byte(0xC9);
  EXPECT_EQ(EvalText(*people, "'\xFF\xE0' = '\xDF\xC0'", foCaseInsensitive), "True");
  EXPECT_EQ(EvalText(*people, "ANSIUPPER('\xFF\xE0z')"), "\xDF\xC0Z");
  with_byte(0x7B);
  EXPECT_EQ(EvalText(*people, "'\xE0\x40' = '\xC0\x40'", foCaseInsensitive), "False");
  EXPECT_EQ(EvalText(*people, "ANSIUPPER('\x83\x61x')"), "\x83\x61X");
}

TEST(CaseMap, TablesPerCodePage) {
  struct TMap {
    int codepage;
    std::string lower, upper;
  };
  const TMap maps[] = {
      // ASCII, a-ya, yo, Ukrainian i and ji, Belarusian u, Serbian letters
      {1251, "az\xE0\xFF\xB8\xB3\xBF\xA2\xBC\x83\x90\x9A",
       "AZ\xC0\xDF\xA8\xB2\xAF\xA1\xA3\x81\x80\x8A"},
      {1252, "az\xE0\xFE\x9A\x9C\xFF", "AZ\xC0\xDE\x8A\x8C\x9F"},
      {866, "\xA0\xAF\xE0\xEF\xF1", "\x80\x8F\x90\x9F\xF0"},
  };
  for (const auto& m : maps) {
    SCOPED_TRACE(m.codepage);
    std::string s = m.lower;
    AnsiUpperInPlace(s, m.codepage);
    EXPECT_EQ(s, m.upper);
    AnsiLowerInPlace(s, m.codepage);
    EXPECT_EQ(s, m.lower);
  }
  // Letters without a partner in the code page keep their case; other bytes never change.
  std::string keep = "\xB5\xDF\xF7\xD7 1!";  // micro, sharp s, division, multiplication
  AnsiUpperInPlace(keep, 1252);
  EXPECT_EQ(keep, "\xB5\xDF\xF7\xD7 1!");
  std::string all(256, '\0');
  for (int i = 0; i < 256; ++i) all[static_cast<size_t>(i)] = static_cast<char>(i);
  // (Greek final sigma and micro sign, Turkish dotted and dotless i map one way only.)
  for (int cp : {1250, 1251, 1252, 1257, 437, 852, 866}) {
    SCOPED_TRACE(cp);
    std::string up = all, down = all;
    AnsiUpperInPlace(up, cp);
    AnsiLowerInPlace(down, cp);
    for (int i = 0; i < 256; ++i) {
      const auto u = static_cast<unsigned char>(up[static_cast<size_t>(i)]);
      const auto d = static_cast<unsigned char>(down[static_cast<size_t>(i)]);
      // A byte that changes maps back to itself the other way.
      if (u != i) {
        EXPECT_EQ(static_cast<unsigned char>(down[u]), i) << "upper of " << i;
      }
      if (d != i) {
        EXPECT_EQ(static_cast<unsigned char>(up[d]), i) << "lower of " << i;
      }
    }
  }
}

TEST_F(ExprEval, Like) {
  Check({
      {"NAME LIKE 'S_ith%'", "True"},
      {"NAME LIKE 'Smith'", "False"},
      {"TRIM(NAME) LIKE 'Smith'", "True"},
      {"NAME LIKE '%mith%'", "True"},
      {"NAME LIKE 'smith%'", "False"},
      {"NAME LIKE 'S%h'", "False"},
      {"'abcbc' LIKE 'a%bc'", "True"},
      {"'aXbXc' LIKE 'a%b%c'", "True"},
      {"'ab' LIKE 'a_b'", "False"},
      {"'abc' LIKE 'a%%c'", "True"},
      {"'abc' LIKE '___'", "True"},
      {"'abc' LIKE '__'", "False"},
      {"'a%b' LIKE 'a%b'", "True"},
      {"'' LIKE '%'", "True"},
      {"'' LIKE '_'", "False"},
      {"'' LIKE ''", "False"},  // an empty value matches only "%"
      {"'' LIKE '%%'", "False"},
      {"NULL LIKE '%'", "False"},
      {"NAME LIKE NULL", "False"},
      {"ID LIKE '7'", "True"},
      {"NOTES LIKE 'likes%'", "True"},
  });
}

TEST_F(ExprEval, LikeNeedsNoBacktrackingOverLongTexts) {
  // 120 "%a" segments and a final "b" that never matches: naive backtracking would never
  // end on a 20000-character memo.
  std::string pattern;
  for (int i = 0; i < 120; ++i) pattern += "%a";
  people.Go(2);
  EXPECT_EQ(EvalText(*people, "NOTES LIKE '" + pattern + "%b'"), "False");
  EXPECT_EQ(EvalText(*people, "NOTES LIKE '" + pattern + "%'"), "True");
  EXPECT_EQ(EvalText(*people, "NOTES LIKE '" + pattern + "'"), "True");
  const std::string text(5000, 'a');
  std::string many;
  for (int i = 0; i < 1000; ++i) many += "%a";
  EXPECT_FALSE(LikeMatch(text, many + "%b", false));
  EXPECT_TRUE(LikeMatch(text + "b", many + "%b", false));
  EXPECT_TRUE(LikeMatch(text, many, true));
}

TEST_F(ExprEval, InList) {
  Check({
      {"ID IN (1, 7)", "True"},
      {"ID IN (1, 2)", "False"},
      {"ID IN (7)", "True"},
      {"ID IN (3 + 4)", "True"},
      {"ID IN (NULL, 7)", "True"},
      {"NULL IN (NULL)", "False"},
      {"NAME IN ('Smith')", "False"},
      {"NAME IN ('x', 'Smith     ')", "True"},
      {"NAME IN ('Sm*')", "False"},  // equality, not the prefix rule
      {"TRIM(NAME) IN ('x', 'Smith')", "True"},
      {"PRICE IN (12.5)", "True"},
      {"BORN IN (BORN)", "True"},
      {"NOT ID IN (7)", "False"},
  });
}

TEST_F(NullTable, NullEqualsOnlyNullAndSortsBelowEverything) {
  const TCase with_value[] = {
      {"N > NULL", "True"},     {"NULL < N", "True"},         {"N = NULL", "False"},
      {"NULL <> N", "True"},    {"NULL = NULL", "True"},      {"NULL >= NULL", "True"},
      {"NULL < NULL", "False"}, {"S > NULL", "True"},         {"N IS NULL", "False"},
      {"N + NULL", "NULL"},     {"N * NULL IS NULL", "True"},
  };
  for (const auto& c : with_value) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EvalText(t, c.text), c.result);
  }
  t.Next();
  const TCase without[] = {
      {"N = NULL", "True"},  {"N < -1000000", "True"}, {"N <= 0", "True"},
      {"N > 0", "False"},    {"S < ''", "True"},       {"S = 'x'", "False"},
      {"S <> 'x'", "True"},  {"N IS NULL", "True"},    {"S IS NOT NULL", "False"},
      {"N + 1", "NULL"},     {"-N", "NULL"},           {"N IN (NULL)", "False"},
      {"NOT N = 1", "True"}, {"TRIM(S)", ""},          {"UPPER(S) + 'x'", "x"},
  };
  for (const auto& c : without) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EvalText(t, c.text), c.result);
  }
  // A filter treats a NULL result as false.
  TDBFExprParser p(t);
  p.SetExprParams1("N > 1 AND N < 9", 0);
  EXPECT_FALSE(p.ExecuteBoolean());
}

TEST_F(ExprEval, StringFunctions) {
  Check({
      {"UPPER(NAME)", "SMITH     "},
      {"LOWER('AbC1')", "abc1"},
      {"SUBSTR(NAME,3,2)", "it"},
      {"SUBSTR(NAME,3)", "ith     "},
      {"SUBSTRING(NAME,1,1)", "S"},
      {"SUBSTR(NAME,9,5)", "  "},
      {"SUBSTR(NAME,10,1)", " "},
      {"SUBSTR(NAME,11)", ""},
      {"SUBSTR(NAME,20,2)", ""},
      {"SUBSTR(NAME,0,2)", ""},
      {"SUBSTR(NAME,2,0)", ""},
      {"SUBSTR('',1,1)", ""},
      {"LEFT(NAME,2)", "Sm"},
      {"LEFT(NAME,20)", "Smith     "},
      {"LEFT(NAME,0)", ""},
      {"RIGHT(TRIM(NAME),3)", "ith"},
      {"RIGHT('ab',5)", "ab"},
      {"STUFF('abcdef',2,3,'XY')", "aXYef"},
      {"STUFF('abc',2,1)", "ac"},
      {"STUFF('abc',1,0,'Z')", "Zabc"},
      {"STUFF('abc',4,0,'Z')", "abcZ"},
      {"STUFF('abc',10,1,'Z')", "abcZ"},
      {"STUFF('abc',2,10,'Z')", "aZ"},
      {"STRTRAN('banana','a','aa')", "baanaanaa"},
      {"STRTRAN('banana','a')", "bnn"},
      {"STRTRAN('banana','a','o',2)", "banono"},
      {"STRTRAN('banana','a','o',2,1)", "banona"},
      {"STRTRAN('banana','a','o',1,2)", "bonona"},
      {"STRTRAN('banana','a','o',5)", "banana"},
      {"STRTRAN('banana','an','AN')", "bANANa"},
      {"STRTRAN('aaa','aa','b')", "ba"},
      {"STRTRAN('abc','','x')", "abc"},
      {"STRTRAN(NAME,'S','SS')", "SSmith     "},
      {"ALLTRIM('  a b  ')", "a b"},
      {"LTRIM('  a b  ')", "a b  "},
      {"TRIMLEFT('  a b  ')", "a b  "},
      {"RTRIM('  a b  ')", "  a b"},
      {"TRIM('  a b  ')", "  a b"},
      {"TRIMRIGHT('  a b  ')", "  a b"},
      {"ALLTRIM('   ')", ""},
      {"SPACE(3) + '|'", "   |"},
      {"SPACE(0) + '|'", "|"},
  });
}

TEST_F(ExprEval, PadFunctions) {
  Check({
      {"PADR('ab',5)", "ab   "},
      {"PADL('ab',5,'*')", "***ab"},
      {"PADC('ab',5,'-')", "-ab--"},  // the left half rounded down
      {"PADC('ab',6,'-')", "--ab--"},
      {"PADR('ab',4,'xyz')", "abxx"},
      {"PADR('abcdef',3)", "abc"},
      {"PADL('abcdef',3)", "abc"},
      {"PADC('abcdef',3)", "abc"},
      {"PADR(ID,4)", "7   "},
      {"PADL(PRICE,8,'0')", "00012.50"},
      {"PADL(ID*-1,4)", "  -7"},
      {"PADR(BORN,12,'.')", "1990-05-17.."},
      {"PADR(FLAG,2)", "T "},
      {"PADR(NAME,3)", "Smi"},
      {"PADR(NAME,12,'_')", "Smith     __"},
  });
}

TEST_F(ExprEval, NumberTexts) {
  Check({
      {"STR(ID)", "    7"},
      {"STR(ID,3)", "  7"},
      {"STR(ID,1)", "7"},
      {"STR(ID*-1,2)", "-7"},
      {"STR(ID*-1,1)", "*"},
      {"STR(ID*1000,3)", "***"},
      {"STR(PRICE)", "   12.50"},  // the field's length and decimals
      {"STR(PRICE,6)", " 12.50"},  // decimals of the operand also with a length
      {"STR(PRICE,6,1)", "  12.5"},
      {"STR(PRICE,6,3)", "12.500"},
      {"STR(PRICE,4)", "****"},
      {"STR(PRICE,4,0)", "  13"},  // halves round away from zero
      {"STR(2.25,4,1)", " 2.3"},
      {"STR(-2.5,3,0)", " -3"},
      {"STR(-0.4,3,0)", "  0"},     // no sign on a zero
      {"STR(1.005,5,2)", " 1.00"},  // 1.005 is stored a little below the half
      {"STR(ID/2,5,1)", "  3.5"},
      {"STRZERO(ID)", "0000000007"},
      {"STRZERO(ID,3)", "007"},
      {"STRZERO(ID*-1,4)", "-007"},
      {"STRZERO(PRICE,6)", "000012"},
      {"STRZERO(PRICE,8,2)", "00012.50"},
      {"STRZERO(PRICE*-1,8,1)", "-00012.5"},
      {"STRZERO(0,2)", "00"},
      {"VAL('12abc')", "12"},
      {"VAL('  -3.5x')", "-3.5"},
      {"VAL('+4')", "4"},
      {"VAL('abc')", "0"},
      {"VAL('')", "0"},
      {"VAL('-')", "0"},
      {"VAL('1.2.3')", "1.2"},
      {"VAL(NAME)", "0"},
      {"VAL(STR(PRICE))", "12.5"},
  });
}

TEST_F(ExprEval, DateFunctions) {
  Check({
      {"DTOS(BORN)", "19900517"},
      {"DTOS(STAMP)", "20240229"},
      {"DTOS(NAME)", "        "},
      {"DTOS(ID)", "        "},
      {"DTOS(NULL)", "        "},
      {"DTTOS(STAMP)", "20240229134506"},
      {"DTTOS(BORN)", "19900517000000"},
      {"DTTOS(NAME)", std::string(14, ' ')},
      {"YEAR(BORN)", "1990"},
      {"MONTH(BORN)", "5"},
      {"DAY(BORN)", "17"},
      {"HOUR(STAMP)", "13"},
      {"MINUTE(STAMP)", "45"},
      {"SECOND(STAMP)", "6"},
      {"HOUR(BORN)", "0"},
      {"YEAR('2020-02-03')", "2020"},
      {"YEAR(NULL)", "NULL"},
      {"DATE(STAMP)", "2024-02-29"},
      {"TIME(STAMP)", "13:45:06"},
      {"GETDATE('20240105')", "2024-01-05"},
      {"GETDATE('2024-01-05')", "2024-01-05"},
      {"GETDATE('05.01.2024')", "2024-01-05"},
      {"GETDATE('01/05/2024')", "2024-01-05"},
      {"GETDATE(' 20240229 ')", "2024-02-29"},
      {"BORN < GETDATE('1990-05-18')", "True"},
      {"BORN = GETDATE('17.05.1990')", "True"},
  });
  for (const char* bad :
       {"GETDATE('2023-02-29')", "GETDATE('20231301')", "GETDATE('x')", "GETDATE('')",
        "GETDATE('31/12/2024')", "GETDATE('2024-01-05x')", "GETDATE('2024-01.05')",
        "GETDATE('99999999999-01-01')", "GETDATE('2024-01-05 10:00')",
        "GETDATE('\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9')"}) {
    SCOPED_TRACE(bad);
    EXPECT_NE(EvalError(*people, bad).find("is not a valid date"), std::string::npos);
  }
  // Without an argument: the current date and time.
  const double before = Now();
  const TValue now = Eval(*people, "GETDATE()");
  const double after = Now();
  EXPECT_EQ(now.Kind(), TValueKind::DateTime);
  EXPECT_GE(now.AsFloat(), before - 1e-6);
  EXPECT_LE(now.AsFloat(), after + 1e-6);
}

// A date written without quotes (17.05.1990, 1990-05-17) is a date literal, and a quoted
// text compared with a date is read as a date in any of the accepted forms.
TEST_F(ExprEval, DateLiteralsAndDateTextsInComparisons) {
  Check({
      {"BORN = 17.05.1990", "True"},
      {"BORN < 18.05.1990", "True"},
      {"BORN > 01.01.2010", "False"},
      {"BORN = 1990-05-17", "True"},
      {"BORN < '1990-05-18'", "True"},
      {"BORN = '17.05.1990'", "True"},
      {"BORN = '19900517'", "True"},
      {"BORN > '19900518'", "False"},
      {"BORN < '05/18/1990'", "True"},
      {"'1990-05-18' > BORN", "True"},
      {"STAMP > '2024-02-29 13:00'", "True"},
      {"BORN IN (01.01.2000, 17.05.1990)", "True"},
      {"ID = 1.5", "False"},  // a number stays a number
  });
  EXPECT_NE(CompileError(*people, "BORN < 32.01.1990").find("is not a valid floating point value"),
            std::string::npos);
  EXPECT_NE(EvalError(*people, "BORN < 'tomorrow'").find("is not a valid date"), std::string::npos);
}

TEST_F(ExprEval, IifEvaluatesOnlyTheChosenBranch) {
  Check({
      {"IIF(FLAG,'y','n')", "y"},
      {"IF(ID > 8, 1, 2)", "2"},
      {"IIF(.T., 1, ID/0)", "1"},
      {"IIF(.F., ID/0, 2)", "2"},
      {"IIF(NULL, 1, 2)", "2"},
      {"IIF(ID = 7, NAME, 'x') = 'Smith     '", "True"},
  });
  EXPECT_EQ(EvalError(*people, "IIF(.T., ID/0, 2)"), "Floating point division by zero");
}

TEST_F(ExprEval, Descend) {
  const int64_t born = static_cast<int64_t>(EncodeDate(1990, 5, 17));
  const int64_t stamp_day = static_cast<int64_t>(EncodeDate(2024, 2, 29));
  Check({
      {"DESCEND('AB')", "\xBF\xBE"},
      {"DESCEND('\x01\xFF')", "\xFF\x01"},
      {"DESCEND(ID)", "-7"},
      {"DESCEND(ID*-1)", "7"},
      {"DESCEND(PRICE)", "-12.5"},
      {"DESCEND(FLAG)", "False"},
      {"DESCEND(.F.)", "True"},
      {"DESCEND(BORN)", std::to_string(2816789 - born)},
      {"DESCEND(STAMP)", std::to_string(2816789 - stamp_day)},
      {"DESCEND(DESCEND(NAME)) = NAME", "True"},
  });
  // A zero byte stays zero.
  EXPECT_EQ(EvalText(*people, std::string("DESCEND('a\0b')", 15)), std::string("\x9F\0\x9E", 3));
  EXPECT_EQ(EvalError(*people, "DESCEND(TIME(STAMP))"),
            "Non supported argument type in DESCEND() function!");
  // An empty value stays empty rather than failing (an index key over an empty date).
  EXPECT_EQ(EvalError(*people, "DESCEND(NULL)"), "");
}

TEST_F(ExprEval, AggregatesOverTheRecordAtHand) {
  const TCase cases[] = {
      {"SUM(ID)", "7"},
      {"AVG(PRICE)", "12.5"},
      {"MIN(NAME)", "Smith     "},
      {"MAX(ID)", "7"},
      {"COUNT(*)", "1"},
      {"COUNT(ID)", "1"},
      {"SUM(ID) + COUNT(*) > 7", "True"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Show(Eval(*people, c.text, 0, poExtSyntax | poAggregate)), c.result);
  }
}

}  // namespace
