// The program's own SQL functions through a query's hooks: each function's values, the
// argument checks that refuse a name ("Unknown Identifier"), the INC counter per run and
// the date units.
#include <gtest/gtest.h>

#include "sql/program_functions.h"
#include "sql/sql_errors.h"
#include "tests/sql/query_fixture.h"

namespace {

// Puts a TProgramFunctions on the base fixture's query, so an SQL text run through q can call
// them. The object stays reachable as a member because tests set its clock and its random seed.
struct TFunctionsFixture : TQueryFixture {
  TProgramFunctions functions;
  TFunctionsFixture() {
    AttachProgramFunctions(q, functions);
    // A fixed clock keeps TODAY() constant. The fraction .75 is 18:00, and TODAY() must drop it
    // for the DTSPAN case against #12/15/2026# to give 0.
    functions.Now = [] { return 46371.75; };  // 2026-12-15 18:00
  }
  // The value of `expr` over the first employee.
  std::string Value(const std::string& expr) {
    // One row keeps the result to a single value. This employee's boss is null and the salary is
    // 1000, which the cases below rely on.
    return Run("SELECT " + expr + " FROM emp WHERE id = 1");
  }
};

TEST(ProgramFunctions, Values) {
  // DTBETWEEN counts whole units and DTSPAN keeps the fraction: 3 days in weeks are 3 / 7 =
  // 0.428571. Neither cares which date comes first. Unit letters are case-sensitive: 'M' is a
  // month, 'm' a minute, and an unknown unit gives 0. Adding a month to January 31, 2024 stops at
  // February 29, hence 29 days.
  const struct {
    const char* expr;
    // Results are compared as text. ROUNDEX takes halves away from zero, so -1.005 gives -1.01
    // although the nearest double lies slightly closer to zero than that half.
    const char* value;
  } cases[] = {
      {"ASNUM('  12.5 ')", "12.5"},
      {"asnum('7')", "7"},
      {"ASNUM('no number')", "0"},
      {"ASNUM(boss)", "0"},  // null
      {"ASNUM(salary) + 1", "1001"},
      {"ASNUM('1/2/1900')", "3"},  // a date text gives its serial
      {"ASSTR(boss)", ""},
      {"ASSTR(12) + 'x'", "12x"},
      {"ASBOOL(' ')", "False"},
      {"ASBOOL('0')", "True"},
      {"ASBOOL(0)", "False"},
      {"ASBOOL(boss)", "False"},
      {"ROUNDEX(2.5, 0)", "3"},
      {"ROUNDEX(0.055, 2)", "0.06"},
      {"ROUNDEX(-1.005, 2)", "-1.01"},
      {"REPLACE('aXbxc', 'x', '-', TRUE)", "a-b-c"},
      {"REPLACE('aXbxc', 'x', '-', FALSE)", "aXb-c"},
      {"REPLACE('abc', '', '-', FALSE)", "abc"},
      {"DTBETWEEN(#01/01/2023#, #01/01/2023# + 364, 'y')", "0"},
      {"DTBETWEEN(#01/01/2023#, #01/01/2023# + 366, 'y')", "1"},
      {"DTBETWEEN(#01/02/2023#, #01/01/2023#, 'h')", "24"},
      {"DTSPAN(#01/01/2023#, #01/01/2023# + 3, 'w')", "0.42857142857142855"},
      {"DTBETWEEN(#01/01/2023#, #01/02/2023#, 'D')", "0"},  // no value reads as 0
      {"DTSPAN(#01/31/2024#, INCDATETIME(#01/31/2024#, 1, 'M'), 'd')", "29"},
      {"ROUNDEX(DTSPAN(#01/31/2024#, INCDATETIME(#01/31/2024#, 1, 'm'), 's'), 3)", "60"},
      {"DTSPAN(#02/29/2024#, INCDATETIME(#02/29/2024#, 1, 'y'), 'd')", "365"},
      {"ROUNDEX(DTSPAN(#01/01/2024#, INCDATETIME(#01/01/2024#, -90, 'ms'), 'ms'), 0)", "90"},
      {"INCDATETIME(#01/01/2024#, 1, 'q')", "1899-12-30 00:00:00"},
      {"DAYOF(#03/01/2024#, 'y')", "61"},
      {"DAYOF(#12/15/2026#, 'M')", "15"},
      {"DAYOF(#12/15/2026#, 'w')", "2"},  // a Tuesday
      {"DAYOF(#12/15/2026#, 'x')", "0"},
      {"WEEKOF(#01/01/2021#, 'y')", "53"},  // a Friday: the last week of 2020
      {"WEEKOF(#12/31/2024#, 'y')", "1"},   // a Tuesday: the first week of 2025
      {"WEEKOF(#12/15/2026#, 'M')", "3"},
      {"DAYSIN(#02/10/2024#, 'M')", "29"},
      {"DAYSIN(#02/10/2023#, 'y')", "365"},
      {"DTSPAN(TODAY(), #12/15/2026#, 'd')", "0"},
  };
  TFunctionsFixture f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expr);
    try {
      EXPECT_EQ(f.Value(c.expr), c.value);
    } catch (const Exception& e) {
      // An exception is recorded against its expression and the loop goes on, so one bad case
      // doesn't hide the rest.
      ADD_FAILURE() << e.what();
    }
  }
}

TEST(ProgramFunctions, ArgumentsThatDoNotFitRefuseTheName) {
  // Each row breaks one rule: a bound that isn't a positive whole number, too many digits, the
  // wrong number of arguments, or text and numbers swapped.
  const struct {
    const char* expr;
    const char* name;
  } cases[] = {
      {"RANDOM(0)", "RANDOM"},
      {"RANDOM(-1)", "RANDOM"},
      {"RANDOM(2.5)", "RANDOM"},
      {"ROUNDEX(1.5, 9)", "ROUNDEX"},
      {"ROUNDEX('1', 2)", "ROUNDEX"},
      {"ASNUM(1, 2)", "ASNUM"},
      {"INC(1)", "INC"},
      {"REPLACE('a', 'b', 'c')", "REPLACE"},
      {"DAYOF('x', 'y')", "DAYOF"},
      {"DTBETWEEN(1, 2, 3)", "DTBETWEEN"},
  };
  TFunctionsFixture f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expr);
    EXPECT_EQ(f.Error("SELECT " + std::string(c.expr) + " FROM emp"),
              std::string("Unknown Identifier ") + c.name);
  }
  // A field's value at parse time decides RANDOM's bound.
  EXPECT_EQ(f.Error("SELECT RANDOM(id - 1) FROM emp WHERE id = 1"), "Unknown Identifier RANDOM");
}

TEST(ProgramFunctions, CounterRandomAndConversionErrors) {
  TFunctionsFixture f;
  EXPECT_EQ(f.Run("SELECT INC() FROM emp"), "1;2;3;4;5");
  // INC counts only rows that pass WHERE, so ids 4 and 5 get 1 and 2.
  EXPECT_EQ(f.Run("SELECT INC() FROM emp WHERE id > 3"), "1;2");  // again from 1
  f.functions.Seed(7);
  const std::string rows = f.Run("SELECT RANDOM(3) FROM emp");
  // Only the range is checked, not the sequence for the seed. Looking at single characters works
  // because the bound has one digit.
  for (char c : rows) EXPECT_TRUE(c == ';' || (c >= '1' && c <= '3')) << rows;
  // Unlike ASNUM, which turns unreadable text into 0, the date conversions raise an error.
  EXPECT_EQ(f.Error("SELECT ASDATE('not a date') FROM emp"), "'not a date' is not a valid date");
  EXPECT_EQ(f.Error("SELECT ASDATE('1/2/2024 10:00') FROM emp"),
            "'1/2/2024 10:00' is not a valid date");
  EXPECT_EQ(f.Error("SELECT ASDATETIME('13/45/2024') FROM emp"),
            "'13/45/2024' is not a valid date and time");
  EXPECT_EQ(f.Value("ASDATE(boss)"), "1899-12-30");  // no value reads as 0
}

}  // namespace
