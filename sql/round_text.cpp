// Decimal rounding on the digits of the number's text (see round_text.h).
#include "sql/round_text.h"

#include <cmath>
#include <cstdio>

namespace {

// Adds one to a string of decimal digits; true when it grew a digit ("99" -> "100").
bool Increment(std::string& digits) {
  // Walks from the last digit to the left, turning each 9 into 0 until one digit can take the
  // carry; an empty string becomes "1".
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
  return true;
}

}  // namespace

std::string RoundToString(int decimals, double x) {
  // Eight is the limit because `fraction` below is padded to at least ten digits, so the deciding
  // digit `fraction[decimals]` exists for each allowed count.
  if (decimals < 0 || decimals > 8) decimals = 8;
  if (!std::isfinite(x)) return std::string();
  const bool negative = x < 0;
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.15g", std::fabs(x));
  std::string s = buf;
  if (s.find_first_of("eE") != std::string::npos) {
    std::snprintf(buf, sizeof buf, "%.12f", std::fabs(x));
    s = buf;
  }
  size_t dot = s.find('.');
  if (dot == std::string::npos) {
    dot = s.size();
    s += '.';
  }
  while (s.size() - dot - 1 < 12) s += '0';
  const size_t integer_digits = dot;
  if (dot + 1 > 17) return std::string();
  // At least twelve decimals are present here, so the cut never reaches the point; longer integer
  // parts lose more decimals.
  const size_t cut = integer_digits <= 7 ? 3 : integer_digits <= 15 ? integer_digits - 4 : 12;
  s.resize(s.size() - cut);
  while (s.size() - dot - 1 < 10) s += '0';
  std::string whole = s.substr(0, dot);
  const std::string fraction = s.substr(dot + 1);
  std::string out;
  if (decimals > 0) {
    std::string f = fraction.substr(0, static_cast<size_t>(decimals));
    // A carry out of the fraction moves to `whole`: "99" grows to "100", loses its leading 1 and
    // leaves "00", and "0" becomes "1".
    if (fraction[static_cast<size_t>(decimals)] >= '5' && Increment(f)) {
      f.erase(f.begin());
      Increment(whole);
    }
    out = whole + "." + f;
  } else {
    if (fraction[0] > '4') Increment(whole);
    out = whole;
  }
  if (negative) out = "-" + out;
  return out == "-0" ? "0" : out;
}
