// The text routines behind the column commands: field tags replaced by values, the
// arithmetic of "replace values", and the decimal rounding of the results shown.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sql/round_text.h"  // RoundToString

// `s` with its ASCII letters in upper case (field names and tags are compared so).
std::string UpperAscii(std::string s);

// Every "[NAME]" (any letter case) of `text` becomes that field's value as text, field by
// field in the order given; other text stays as it is.
struct TFieldText {
  std::string name;
  std::string value;
};
std::string SubstituteFieldTags(const std::string& text, const std::vector<TFieldText>& fields);

// Numbers with + - * / ^ and parentheses, blanks ignored. "^" binds tightest, then "/",
// then "*", then "+" and "-"; within "^", "/" and "*" the rightmost operator goes first
// (8/4/2 = 4, 2^3^2 = 512, 2*3/4/5 = 7.5), "+" and "-" from the left (10-2-3 = 5). A sign
// after an operator belongs to the number after it; a leading sign covers the whole term
// (-2^2 = -4). Every step is rounded to 8 decimals. The result has no trailing zeros; a
// text with no operator is given back as it is (without blanks). Any failure (a part that
// is no number, division by zero, overflow, unbalanced parentheses) gives "".
std::string EvaluateArithmetic(const std::string& text);
