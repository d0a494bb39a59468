// Decimal rounding done on the digits of a number's text, so that 0.055 rounds to 0.06
// although its double is a little below: the rounding of the column commands and ROUNDEX.
#pragma once

#include <string>

// `x` rounded half up to `decimals` (0..8; others count as 8) digits: "0.06" for 0.055,
// "1.00" for 0.999, "3" for 2.5 with 0 decimals; "" when x has more than 16 integer digits.
std::string RoundToString(int decimals, double x);
