// The text routines of the column commands: field tags, the arithmetic of "replace
// values" with its precedence and 8-decimal steps, and RoundToString's half-up digits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "varnel/column_text.h"

namespace {

TEST(ColumnText, SubstituteFieldTagsIgnoresCaseAndKeepsOtherText) {
  const std::vector<TFieldText> fields = {{"PRICE", "10"}, {"QTY", "3"}, {"NAME", "Ann [QTY]"}};
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"[PRICE]*[QTY]+1", "10*3+1"},
      {"[price]/[Qty]", "10/3"},
      {"[PRICE][PRICE]", "1010"},
      {"[NAME]", "Ann [QTY]"},  // fields in order: a tag a value brings in later stays
      {"[NOPE] [PRICE", "[NOPE] [PRICE"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SubstituteFieldTags(c.text, fields), c.expected) << c.text;
}

TEST(ColumnText, EvaluateArithmetic) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"10*3+1", "31"},
      {"10/3", "3.33333333"},
      {"100", "100"},
      {"100.50", "100.5"},
      {"2^3", "8"},
      {"2*-3", "-6"},
      {"-3*2", "-6"},
      {"5--2", "7"},
      {"5+-2", "3"},
      {"8/4/2", "4"},      // the rightmost "/" first
      {"2^3^2", "512"},    // the rightmost "^" first
      {"2*3/4/5", "7.5"},  // "/" before "*"
      {"10-2-3", "5"},     // "+" and "-" from the left
      {"-2^2", "-4"},      // a leading sign covers the term
      {"(-2)^2", "4"},     // parentheses are a value
      {" ( 1 + 2 ) * 3 ", "9"},
      {"1,5*2", "3"},  // either decimal separator
      {"2^-1", "0.5"},
      {"1/3*3", "0.99999999"},  // each step rounded to 8 decimals
      {"0.1+0.2", "0.3"},
      {"abc", "abc"},  // no operator: given back
      {"-5", "-5"},
      {"abc+1", ""},
      {"1/0", ""},
      {"(1+2", ""},
      {"1+2)", ""},
      {"1++", ""},
      {"*2", ""},
      {"1e308*10", ""},
      {"10^400", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(EvaluateArithmetic(c.text), c.expected) << c.text;
}

TEST(ColumnText, RoundToString) {
  const struct {
    int decimals;
    double x;
    const char* expected;
  } cases[] = {
      {2, 0.055, "0.06"},
      {2, 0.999, "1.00"},
      {0, 2.5, "3"},
      {0, -0.4, "0"},
      {0, 0.5, "1"},
      {8, 2.0 + 1.0 / 3.0, "2.33333333"},
      {8, 0.1 + 0.2, "0.30000000"},
      {8, 100.0 / 3.0, "33.33333333"},
      {3, -1.2345, "-1.235"},
      {2, 99.995, "100.00"},
      {9, 1.5, "1.50000000"},  // outside 0..8 counts as 8
      {-1, 1.5, "1.50000000"},
      {2, 123456789012.345, "123456789012.35"},
      {2, 1e15, "1000000000000000.00"},
      {2, 1e16, ""},  // more than 16 integer digits
      {2, 1e-20, "0.00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RoundToString(c.decimals, c.x), c.expected) << c.decimals << " " << c.x;
}

}  // namespace
