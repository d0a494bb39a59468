// Number and date text conversions (see sql_convert.h).
#include "sql/sql_convert.h"

#include <sys/time.h>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "sql/sql_errors.h"

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // January and February count as the last months of the previous year, so a leap day falls at the
  // end of the shifted year and needs no special case.
  y -= m <= 2;
  // C++ division truncates toward zero, so a negative year is shifted by 399 first to round the
  // era down.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Days before a month when March is month 0: April gives (153 * 1 + 2) / 5 = 31, the length of
  // March.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days; subtracting 719468 moves day 0 from 0000-03-01 to
  // 1970-01-01.
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil: it splits the day count into era, year of era and day of a year
// starting in March, then maps that back to a January year.
void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

constexpr int64_t kUnixToSerial = 25569;  // 1970-01-01 as a serial
// Serials beyond this many days are no calendar dates (year 9999 is about 2.9 million).
constexpr double kMaxSerialDays = 1e8;

// The whole days of a serial, cut toward zero, so -1.25 gives -1. The range check comes before the
// cast because converting a NaN or a huge double to an integer is undefined.
int64_t SerialDays(double serial) {
  if (!std::isfinite(serial) || std::fabs(serial) > kMaxSerialDays)
    throw EExpression("Invalid floating point operation");
  return static_cast<int64_t>(std::trunc(serial));
}

}  // namespace

// Prints fifteen significant digits in scientific form, then places the decimal point itself.
// 1234.5 prints as "1.23450000000000e+03", which leaves digits "12345" and exponent 3, so four
// digits go before the point.
std::string SqlFloatToStr(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", value);  // d.dddddddddddddde[+-]xx
  std::string s = buf;
  bool negative = s[0] == '-';
  if (negative) s.erase(0, 1);
  size_t epos = s.find('e');
  // The exponent is taken from the rounded text, so a value that rounds up to the next power of
  // ten is laid out by its new size.
  int exponent = std::atoi(s.c_str() + epos + 1);
  std::string digits = s.substr(0, 1) + s.substr(2, epos - 2);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = negative ? "-" : "";
  if (exponent >= 15 || exponent < -4) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'E';
    out += std::to_string(exponent);
  } else if (exponent < 0) {
    out += "0.";
    // 0.00025 has exponent -4 and digits "25": three zeros are written after the point, then the
    // digits.
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out += digits;
  } else {
    size_t int_len = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= int_len) {
      out += digits;
      // Puts back the zeros stripped above that belong to the integer part: 1200 has digits "12"
      // and an integer length of 4.
      out.append(int_len - digits.size(), '0');
    } else {
      out.append(digits, 0, int_len);
      out += '.';
      out.append(digits, int_len);
    }
  }
  return out;
}

// Accepts only a complete number between optional blanks and leaves `value` untouched on failure.
// The sign is removed here because from_chars takes no leading plus.
bool SqlTryStrToFloat(std::string_view text, double& value) {
  std::string_view s = Trim(text);
  if (s.empty()) return false;
  bool negative = false;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  // Shape check: digits [. digits] [E [sign] digits], at least one digit before E.
  size_t i = 0, mantissa_digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++mantissa_digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++mantissa_digits;
  }
  // "1." and ".5" pass while "." fails. This also keeps out words such as "inf" and "nan", which
  // from_chars would read.
  if (mantissa_digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exp_digits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  if (i != s.size()) return false;
  double v = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  if (res.ec == std::errc::result_out_of_range) {
    // Overflow gives infinity, underflow zero, as the hardware would. The decimal
    // exponent of the first significant digit tells which of the two happened.
    long long exp10 = 0;
    size_t e = s.find_first_of("eE");
    if (e != std::string_view::npos) {
      bool neg = s[e + 1] == '-';
      size_t k = e + 1 + ((s[e + 1] == '+' || s[e + 1] == '-') ? 1 : 0);
      // The cap keeps a very long exponent from overflowing the sum; a million is already far
      // outside the range of a double.
      for (; k < s.size(); ++k) exp10 = std::min(exp10 * 10 + (s[k] - '0'), 1000000LL);
      if (neg) exp10 = -exp10;
    }
    std::string_view mantissa = s.substr(0, e);
    size_t dot = mantissa.find('.');
    std::string_view int_digits = mantissa.substr(0, dot);
    size_t first = int_digits.find_first_not_of('0');
    if (first != std::string_view::npos) {
      // "1e400" reaches 400 + 1 = 401 and becomes infinity. Leading zeros are skipped so that they
      // do not count as magnitude.
      exp10 += static_cast<long long>(int_digits.size() - first);
    } else if (dot != std::string_view::npos) {
      std::string_view frac = mantissa.substr(dot + 1);
      size_t nz = frac.find_first_not_of('0');
      // Zeros right after the point lower the exponent: "0.001e-400" gives -400 - 2 = -402, so the
      // result is zero.
      exp10 -= static_cast<long long>(nz == std::string_view::npos ? frac.size() : nz);
    }
    v = exp10 > 0 ? HUGE_VAL : 0.0;
  } else if (res.ec != std::errc() || res.ptr != s.data() + s.size()) {
    return false;
  }
  value = negative ? -v : v;
  return true;
}

// `value` is written only on success. The sign comes before the "$", and an empty digit string
// fails.
bool SqlTryStrToInt(std::string_view text, int32_t& value) {
  std::string_view s = Trim(text);
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (!s.empty() && s[0] == '$') {
    base = 16;
    s.remove_prefix(1);
  }
  if (s.empty()) return false;
  int64_t v = 0;
  for (char c : s) {
    int d;
    if (IsDigit(c))
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    v = v * base + d;
    // Leaving the loop here keeps the 64-bit accumulator from overflowing however long the text
    // is; the exact 32-bit limits are checked after the sign is applied.
    if (v > (int64_t{1} << 32)) return false;
  }
  if (negative) v = -v;
  if (base == 16 && v > INT32_MAX && v <= UINT32_MAX) v -= (int64_t{1} << 32);  // $FFFFFFFF = -1
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int32_t>(v);
  return true;
}

// The number form is tried first, so "12" is twelve, while "1/2/2000" stops the number check at
// the slash and is read as a date. When both fail, the message speaks of a date and time.
double SqlStrToFloat(std::string_view text) {
  double v;
  if (SqlTryStrToFloat(text, v)) return v;
  if (SqlTryStrToDateTime(text, v)) return v;
  throw EExpression("'" + std::string(text) + "' is not a valid date and time");
}

int32_t SqlStrToInt(std::string_view text) {
  int32_t v;
  if (SqlTryStrToInt(text, v)) return v;
  throw EExpression("'" + std::string(text) + "' is not a valid integer value");
}

int32_t SqlTruncToInt(double value) {
  if (std::isnan(value)) throw EExpression("Invalid floating point operation");
  // The fraction is dropped before the range check, so 2147483647.9 still fits.
  double t = std::trunc(value);
  if (t < -2147483648.0 || t > 2147483647.0) throw EExpression("Integer overflow");
  return static_cast<int32_t>(t);
}

int32_t SqlRoundToInt(double value) {
  if (std::isnan(value)) throw EExpression("Invalid floating point operation");
  double r = std::nearbyint(value);  // default rounding mode: halves to even
  if (r < -2147483648.0 || r > 2147483647.0) throw EExpression("Integer overflow");
  return static_cast<int32_t>(r);
}

bool SqlTryEncodeDate(int year, int month, int day, double& serial) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 1900 is no leap year, being divisible by 100 but not by 400; 2000 is one.
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int dim = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  if (day > dim) return false;
  serial = static_cast<double>(DaysFromCivil(year, month, day) + kUnixToSerial);
  return true;
}

void SqlDecodeDate(double serial, int& year, int& month, int& day) {
  CivilFromDays(SerialDays(serial) - kUnixToSerial, year, month, day);
}

void SqlDecodeTime(double serial, int& hour, int& minute, int& second, int& ms) {
  int64_t days = SerialDays(serial);
  // The fraction counts forward in the day even for negative serials: -1.25 is 6:00 on 1899-12-29,
  // not 18:00 on the day before.
  double frac = std::fabs(serial - static_cast<double>(days));
  int64_t total = std::llround(frac * 86400000.0);
  // Rounding to milliseconds can reach a full day; that is held at 23:59:59.999, since the date
  // part has already been decided without it.
  if (total >= 86400000) total = 86399999;
  hour = static_cast<int>(total / 3600000);
  minute = static_cast<int>(total / 60000 % 60);
  second = static_cast<int>(total / 1000 % 60);
  ms = static_cast<int>(total % 1000);
}

int SqlDayOfWeek(double serial) {
  int64_t days = SerialDays(serial);
  int64_t w = (days - 1) % 7;  // 1899-12-30 was a Saturday
  // The remainder of a negative number is negative in C++: serial 0 gives -1, which becomes 6 and
  // returns 7, Saturday.
  if (w < 0) w += 7;
  return static_cast<int>(w) + 1;
}

// Reads an optional date, then an optional time, with `i` as the shared position; at least one
// must be present and nothing may be left over. `serial` is set only on success.
bool SqlTryStrToDateTime(std::string_view text, double& serial) {
  std::string_view s = Trim(text);
  size_t i = 0;
  // Reads at most `max_digits` digits from `i` and advances it; false when there is no digit at
  // all.
  auto number = [&](int& out, int max_digits) {
    size_t start = i;
    int v = 0;
    while (i < s.size() && IsDigit(s[i]) && i - start < static_cast<size_t>(max_digits))
      v = v * 10 + (s[i++] - '0');
    out = v;
    return i > start;
  };
  double date = 0, time = 0;
  bool have_date = false, have_time = false;
  // Date part: m/d[/y]
  size_t save = i;
  int m, d, y;
  if (number(m, 2) && i < s.size() && s[i] == '/') {
    ++i;
    if (!number(d, 2)) return false;
    size_t year_start = i;
    if (i < s.size() && s[i] == '/') {
      ++i;
      year_start = i;
      if (!number(y, 4)) return false;
      // The digits typed decide, not the value: "49" is 2049 and "50" is 1950, but "0050" stays
      // year 50.
      if (i - year_start <= 2) y += y < 50 ? 2000 : 1900;
    } else {
      // Without a year, the current year in local time is used.
      std::time_t now = std::time(nullptr);
      std::tm tm{};
      localtime_r(&now, &tm);
      y = tm.tm_year + 1900;
    }
    if (!SqlTryEncodeDate(y, m, d, date)) return false;
    have_date = true;
    while (i < s.size() && IsBlank(s[i])) ++i;
  } else {
    // The digits just read were no month, so the position goes back and the time part reads them
    // as the hour.
    i = save;
  }
  // Time part: h:n[:s[.z]] [AM|PM]
  if (i < s.size()) {
    int h, n, sec = 0, ms = 0;
    if (!number(h, 2) || i >= s.size() || s[i] != ':') return false;
    ++i;
    if (!number(n, 2)) return false;
    if (i < s.size() && s[i] == ':') {
      ++i;
      if (!number(sec, 2)) return false;
      if (i < s.size() && s[i] == '.') {
        ++i;
        if (!number(ms, 3)) return false;
      }
    }
    while (i < s.size() && IsBlank(s[i])) ++i;
    if (i < s.size()) {
      std::string rest(s.substr(i));
      for (char& c : rest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (rest != "AM" && rest != "PM") return false;
      if (h < 1 || h > 12) return false;
      // 12 PM stays 12 and 12 AM becomes 0; the other PM hours move up by 12.
      if (rest == "PM" && h != 12) h += 12;
      if (rest == "AM" && h == 12) h = 0;
      i = s.size();
    }
    if (h > 23 || n > 59 || sec > 59) return false;
    time = (h * 3600000.0 + n * 60000.0 + sec * 1000.0 + ms) / 86400000.0;
    have_time = true;
  }
  if (!have_date && !have_time) return false;
  // For days before the epoch the time is subtracted, the form SqlDecodeTime expects: day -1 at
  // 6:00 is -1.25.
  serial = date < 0 ? date - time : date + time;
  return true;
}

double SqlNowSerial() {
  // Date and time come from a single clock reading, so midnight cannot fall between them;
  // microseconds are cut to milliseconds.
  timeval tv{};
  gettimeofday(&tv, nullptr);
  std::tm tm{};
  time_t secs = tv.tv_sec;
  localtime_r(&secs, &tm);
  double date = 0;
  SqlTryEncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, date);
  return date + (tm.tm_hour * 3600000.0 + tm.tm_min * 60000.0 + tm.tm_sec * 1000.0 +
                 static_cast<double>(tv.tv_usec / 1000)) /
                    86400000.0;
}
