// FORMATDATETIME, FORMATFLOAT and FORMAT texts, after the run-time library's formatting
// routines with English names, "/" as date separator, ":" as time separator and "." as
// decimal separator (the separators a query runs with).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "sql/expr_functions.h"
#include "sql/sql_convert.h"
#include "sql/sql_errors.h"

namespace {

// Turns values into text under the control of a picture or format string, with no state kept
// between calls. The date path walks its picture once, and shorthand letters re-enter the same
// walker with a longer picture. The float path splits the picture into sections, picks one by the
// sign of the value, and scans it for digit counts before it emits anything. The argument path
// reads percent specifiers from left to right with a running argument index, and throws
// EExpression on a bad one.
const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};
const char* const kShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

std::string Pad2(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

bool StartsWithNoCase(const std::string& s, size_t i, const char* word) {
  for (size_t k = 0; word[k]; ++k)
    if (i + k >= s.size() || Upper(s[i + k]) != Upper(word[k])) return false;
  return true;
}

void AppendDateTime(std::string& out, const std::string& f, double serial, int depth);

}  // namespace

namespace {

// Works on runs of one repeated letter, and the run length picks the form: for day 5, "d" gives 5
// and "dd" gives 05. At depth 0 the letters t and c and the long d runs call this method again
// with depth 1, where they add nothing, so the recursion ends after one level.
void AppendDateTime(std::string& out, const std::string& f, double serial, int depth) {
  int year, month, day, hour, minute, second, ms;
  SqlDecodeDate(serial, year, month, day);
  SqlDecodeTime(serial, hour, minute, second, ms);
  // Lets "m" mean minutes after an hour: "hh:mm" gives the minute, "yyyy-mm" the month. Blanks,
  // colons and quoted text leave the flag as it is.
  bool last_was_hour = false;
  // Whether an am/pm marker follows: hours are then shown on a 12-hour clock.
  bool twelve = false;
  for (size_t i = 0; i < f.size(); ++i)
    if (StartsWithNoCase(f, i, "am/pm") || StartsWithNoCase(f, i, "a/p") ||
        StartsWithNoCase(f, i, "ampm"))
      twelve = true;
  size_t i = 0;
  while (i < f.size()) {
    char c = f[i];
    char u = Upper(c);
    size_t run = 1;
    while (i + run < f.size() && Upper(f[i + run]) == u) ++run;
    if (c == '"' || c == '\'') {
      size_t end = f.find(c, i + 1);
      // An unclosed quote takes the rest of the picture as literal text; i then lands past the end
      // and the loop stops.
      if (end == std::string::npos) end = f.size();
      out += f.substr(i + 1, end - i - 1);
      i = end + 1;
      continue;
    }
    switch (u) {
      case 'Y':
        out += run <= 2 ? Pad2(year % 100) : std::to_string(year);
        break;
      case 'M':
        if (last_was_hour && run <= 2) {
          out += run == 1 ? std::to_string(minute) : Pad2(minute);
        } else if (run == 1) {
          out += std::to_string(month);
        } else if (run == 2) {
          out += Pad2(month);
        } else if (run == 3) {
          out += kShortMonths[month - 1];
        } else {
          out += kLongMonths[month - 1];
        }
        break;
      case 'D':
        if (run == 1)
          out += std::to_string(day);
        else if (run == 2)
          out += Pad2(day);
        else if (run == 3)
          out += kShortDays[SqlDayOfWeek(serial) - 1];
        else if (run == 4)
          out += kLongDays[SqlDayOfWeek(serial) - 1];
        else if (depth == 0 && run == 5)
          AppendDateTime(out, "m/d/yyyy", serial, 1);
        else if (depth == 0)
          AppendDateTime(out, "mmmm d, yyyy", serial, 1);
        break;
      case 'H': {
        // On the 12-hour clock 0 becomes 12, 12 stays 12 and 13 becomes 1.
        int h = twelve ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
        out += run == 1 ? std::to_string(h) : Pad2(h);
        break;
      }
      case 'N':
        out += run == 1 ? std::to_string(minute) : Pad2(minute);
        break;
      case 'S':
        out += run == 1 ? std::to_string(second) : Pad2(second);
        break;
      case 'Z': {
        char b[16];
        std::snprintf(b, sizeof b, run >= 3 ? "%03d" : "%d", ms);
        out += b;
        break;
      }
      case 'T':
        if (depth == 0) AppendDateTime(out, run == 1 ? "h:nn" : "h:nn:ss", serial, 1);
        break;
      case 'C':
        if (depth == 0) {
          AppendDateTime(out, "m/d/yyyy", serial, 1);
          if (serial - std::trunc(serial) != 0) {
            out += ' ';
            AppendDateTime(out, "h:nn:ss", serial, 1);
          }
        }
        break;
      case 'A':
        if (StartsWithNoCase(f, i, "am/pm")) {
          // Copied from the picture to keep its letter case: "am" starts at i, "pm" after the
          // slash at i + 3. The marker's own length is then skipped, since run counts equal
          // letters.
          out += hour < 12 ? f.substr(i, 2) : f.substr(i + 3, 2);
          i += 5;
          continue;
        }
        if (StartsWithNoCase(f, i, "a/p")) {
          out += hour < 12 ? f.substr(i, 1) : f.substr(i + 2, 1);
          i += 3;
          continue;
        }
        if (StartsWithNoCase(f, i, "ampm")) {
          out += hour < 12 ? "AM" : "PM";
          i += 4;
          continue;
        }
        out.append(run, c);
        break;
      default:
        out.append(run, c);
        break;
    }
    if (u == 'H')
      last_was_hour = true;
    else if (u != ' ' && u != ':')
      last_was_hour = false;
    i += run;
  }
}

// Digits of |value| rounded to `decimals` places, as an integer part and a fraction part.
void SplitFixed(double value, int decimals, std::string& int_part, std::string& frac_part) {
  // The largest double has 309 integer digits; with the point and at most 18 decimals from the
  // caller, that makes 328 characters.
  std::vector<char> buf(400);
  std::snprintf(buf.data(), buf.size(), "%.*f", decimals, std::fabs(value));
  std::string s = buf.data();
  size_t dot = s.find('.');
  int_part = dot == std::string::npos ? s : s.substr(0, dot);
  frac_part = dot == std::string::npos ? "" : s.substr(dot + 1);
  // A lone zero is dropped so that "#.##" shows 0.5 as .5; a "0" placeholder brings it back
  // through the padding in FormatFloatSection.
  if (int_part == "0") int_part.clear();
}

// Makes three passes: count the placeholders, turn the value into digit strings, then copy the
// literals and put the whole number in at the first placeholder. The sign of the value is lost
// here, so FormatFloatText has to handle it.
std::string FormatFloatSection(const std::string& f, double value) {
  // Scan the picture: placeholders before and after the point, thousands, exponent.
  int int_zeros = 0, frac_digits = 0;
  bool point = false, thousands = false, in_quote = false;
  char quote = 0;
  size_t exp_pos = std::string::npos;
  int exp_digits = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    char c = f[i];
    if (in_quote) {
      if (c == quote) in_quote = false;
      continue;
    }
    if (c == '"' || c == '\'') {
      in_quote = true;
      quote = c;
    } else if ((c == 'E' || c == 'e') && i + 1 < f.size() && (f[i + 1] == '+' || f[i + 1] == '-') &&
               exp_pos == std::string::npos) {
      exp_pos = i;
      size_t k = i + 2;
      while (k < f.size() && f[k] == '0') ++exp_digits, ++k;
    } else if (exp_pos == std::string::npos) {
      if (c == '.')
        point = true;
      else if (c == ',')
        thousands = true;
      else if (c == '0' && !point)
        ++int_zeros;
      else if ((c == '0' || c == '#') && point)
        ++frac_digits;
    }
  }
  int decimals = std::min(frac_digits, 18);
  std::string int_part, frac_part;
  int exponent = 0;
  if (exp_pos != std::string::npos && value != 0 && std::isfinite(value)) {
    int int_digits = 0;
    for (size_t i = 0; i < exp_pos; ++i)
      if (f[i] == '.')
        break;
      else if (f[i] == '0' || f[i] == '#')
        ++int_digits;
    if (int_digits == 0) int_digits = 1;
    // Leaves as many digits before the point as there are integer placeholders. For 12345 and
    // "0.00E+00" the floor of log10 is 4, so the exponent is 4 and the mantissa 1.23; with
    // "00.0E+0" they are 3 and 12.3.
    exponent = static_cast<int>(std::floor(std::log10(std::fabs(value)))) - (int_digits - 1);
    SplitFixed(value / std::pow(10.0, exponent), decimals, int_part, frac_part);
  } else {
    SplitFixed(value, decimals, int_part, frac_part);
  }
  // Drop optional trailing fraction digits ("#") that are zero.
  int min_frac = 0;
  {
    bool after = false;
    int count = 0;
    for (size_t i = 0; i < f.size() && i < exp_pos; ++i) {
      if (f[i] == '.')
        after = true;
      else if (after && (f[i] == '0' || f[i] == '#')) {
        ++count;
        if (f[i] == '0') min_frac = count;
      }
    }
  }
  while (static_cast<int>(frac_part.size()) > min_frac && !frac_part.empty() &&
         frac_part.back() == '0')
    frac_part.pop_back();
  if (static_cast<int>(int_part.size()) < int_zeros) {
    std::string padded(static_cast<size_t>(int_zeros) - int_part.size(), '0');
    padded += int_part;
    int_part.swap(padded);
  }
  // Grouping comes after the padding, so that filled-in zeros are grouped too: 12 with "0,000"
  // becomes 0012 and then 0,012.
  if (thousands && int_part.size() > 3) {
    std::string g;
    size_t n = int_part.size();
    for (size_t i = 0; i < n; ++i) {
      g += int_part[i];
      if ((n - i - 1) % 3 == 0 && i + 1 < n) g += ',';
    }
    int_part = g;
  }
  // Emit: literal text of the picture around the number.
  std::string out;
  bool number_done = false;
  in_quote = false;
  for (size_t i = 0; i < f.size(); ++i) {
    char c = f[i];
    if (in_quote) {
      if (c == quote)
        in_quote = false;
      else
        out += c;
      continue;
    }
    if (c == '"' || c == '\'') {
      in_quote = true;
      quote = c;
      continue;
    }
    if (i == exp_pos) {
      out += c;
      bool negative_exp = exponent < 0;
      // "E+" shows either sign, "E-" only a minus. f[i + 1] exists because the scan accepted the E
      // only with a sign after it.
      if (f[i + 1] == '+' || negative_exp) out += negative_exp ? '-' : '+';
      char b[32];
      std::snprintf(b, sizeof b, "%0*d", std::clamp(exp_digits, 1, 4), std::abs(exponent) % 100000);
      out += b;
      i += 1 + static_cast<size_t>(exp_digits);
      continue;
    }
    if (c == '0' || c == '#' || c == '.' || c == ',') {
      if (!number_done) {
        out += int_part;
        if (!frac_part.empty()) out += "." + frac_part;
        number_done = true;
      }
      continue;
    }
    out += c;
  }
  if (!number_done && f.empty()) out = SqlFloatToStr(value);
  return out;
}

}  // namespace

std::string FormatDateTimeText(const std::string& format, double serial) {
  std::string out;
  AppendDateTime(out, format.empty() ? "c" : format, serial, 0);
  return out;
}

// Picks the section and settles the sign. With "0.00;(0.00)", -5 gives (5.00), because the
// negative section gets the value without its sign and marks it in its own way. If the matching
// section is absent or empty, the first one is used.
std::string FormatFloatText(const std::string& format, double value) {
  if (!std::isfinite(value)) return SqlFloatToStr(value);
  if (format.empty()) return SqlFloatToStr(value);
  // Sections: positive;negative;zero.
  std::vector<std::string> sections(1);
  char quote = 0;
  for (char c : format) {
    // A semicolon inside quotes is text. The quote marks stay in the section, because
    // FormatFloatSection strips them itself.
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      sections.emplace_back();
      continue;
    }
    sections.back() += c;
  }
  if (value == 0 && sections.size() >= 3 && !sections[2].empty())
    return FormatFloatSection(sections[2], 0);
  if (value < 0 && sections.size() >= 2 && !sections[1].empty())
    return FormatFloatSection(sections[1], -value);
  std::string s = FormatFloatSection(sections[0], std::fabs(value));
  // A value that rounds away gets no minus: -0.001 with "0.00" gives 0.00.
  bool shows_nonzero = s.find_first_of("123456789") != std::string::npos;
  return value < 0 && shows_nonzero ? "-" + s : s;
}

// Argument types must match the letter without conversion: d, u and x need an integer, e, f, g, n
// and m a float, s a string, so a boolean fits none. A mismatch, a missing argument or a cut-off
// specifier throws; surplus arguments are ignored.
std::string FormatText(const std::string& format, const std::vector<TExprValue>& args) {
  auto invalid = [&]() -> std::string {
    throw EExpression("Format '" + format + "' invalid or incompatible with argument");
  };
  std::string out;
  size_t next_arg = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    ++i;
    if (i >= format.size()) return invalid();
    if (format[i] == '%') {
      out += '%';
      continue;
    }
    // %[index:][-][width][.prec]type
    auto read_num = [&](int& v) {
      bool any = false;
      v = 0;
      while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
        // Saturates at 10000, which prevents overflow and bounds the padding that a width or
        // precision can ask for.
        v = std::min(v * 10 + (format[i] - '0'), 10000);
        ++i;
        any = true;
      }
      return any;
    };
    int n = 0;
    // The number may be an index or a width, and only a colon tells which. Without one the
    // position is restored, so the 5 in "%5d" is read again as the width.
    size_t save = i;
    if (read_num(n) && i < format.size() && format[i] == ':') {
      // Indexes count from 0 and move the running index: after "%1:s" a plain "%s" takes argument
      // 2.
      next_arg = static_cast<size_t>(n);
      ++i;
    } else {
      i = save;
    }
    bool left = false;
    if (i < format.size() && format[i] == '-') left = true, ++i;
    int width = 0, prec = -1;
    read_num(width);
    if (i < format.size() && format[i] == '.') {
      ++i;
      read_num(prec);
    }
    if (i >= format.size() || next_arg >= args.size()) return invalid();
    char t = Upper(format[i]);
    const TExprValue& a = args[next_arg++];
    std::string piece;
    char b[512];
    switch (t) {
      case 'D':
      case 'U':
      case 'X':
        if (a.Type != ttInteger) return invalid();
        if (t == 'X')
          std::snprintf(b, sizeof b, "%X", static_cast<unsigned>(a.AsInteger));
        else if (t == 'U')
          std::snprintf(b, sizeof b, "%u", static_cast<unsigned>(a.AsInteger));
        else
          std::snprintf(b, sizeof b, "%d", a.AsInteger);
        piece = b;
        if (prec > 0 && static_cast<int>(piece.size()) < prec) {
          // The sign is set aside so that the zeros go behind it: -42 with precision 5 becomes
          // -00042.
          bool neg = piece[0] == '-';
          std::string digits = neg ? piece.substr(1) : piece;
          digits.insert(0, static_cast<size_t>(prec) - digits.size() + (neg ? 0 : 0), '0');
          piece = (neg ? "-" : "") + digits;
        }
        break;
      case 'E':
      case 'F':
      case 'G':
      case 'N':
      case 'M': {
        if (a.Type != ttFloat) return invalid();
        double v = a.AsFloat;
        // The cap of 60 decimals keeps the longest text, 309 integer digits with sign and point,
        // at 371 characters, within b.
        int p = std::min(prec < 0 ? (t == 'E' ? 15 : t == 'G' ? 15 : 2) : prec, 60);
        if (t == 'E') {
          // Precision counts the digit before the point as well: 3 gives 1.23E+03 for 1234.
          std::snprintf(b, sizeof b, "%.*E", std::max(p - 1, 0), v);
        } else if (t == 'G') {
          piece = SqlFloatToStr(v);
          break;
        } else {
          std::snprintf(b, sizeof b, "%.*f", p, v);
        }
        piece = b;
        if (t == 'N' || t == 'M') {
          size_t dot = piece.find('.');
          size_t end = dot == std::string::npos ? piece.size() : dot;
          // The minus is left out of the grouping; otherwise -123 would become "-,123".
          size_t start = piece[0] == '-' ? 1 : 0;
          std::string grouped(piece, 0, start);
          for (size_t k = start; k < end; ++k) {
            grouped += piece[k];
            if (k + 1 < end && (end - k - 1) % 3 == 0) grouped += ',';
          }
          grouped.append(piece, end);
          piece.swap(grouped);
          if (t == 'M') {
            bool negative = piece[0] == '-';
            std::string money = negative ? "-$" : "$";
            money.append(piece, negative ? 1 : 0);
            piece.swap(money);
          }
        }
        break;
      }
      case 'S':
        if (a.Type != ttString) return invalid();
        piece = a.AsString;
        if (prec >= 0 && static_cast<size_t>(prec) < piece.size())
          piece.resize(static_cast<size_t>(prec));
        break;
      default:
        return invalid();
    }
    // Width is a minimum, so longer text is kept whole.
    if (static_cast<int>(piece.size()) < width)
      piece = left ? piece + std::string(static_cast<size_t>(width) - piece.size(), ' ')
                   : std::string(static_cast<size_t>(width) - piece.size(), ' ') + piece;
    out += piece;
  }
  return out;
}
