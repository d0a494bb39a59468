// TValue conversions between the value kinds.
#include "dataset/value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "dataset/date_time.h"
#include "platform/exception.h"

namespace {

// Strips only blanks and tabs. Any other white space, such as a line feed, stays in the text and
// makes the number parsers below reject it. An empty or all-blank text gives an empty string,
// because both loops stop where b meets e.
std::string Trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

// Splits the scaled integer into whole part and fraction with integer arithmetic, so no digit is
// lost to a double: 125000 gives "12.5", 30000 gives "3" and -5 gives "-0.0005".
std::string CurrencyText(int64_t scaled) {
  const bool neg = scaled < 0;
  // The negation is done in unsigned arithmetic because -INT64_MIN does not fit in int64_t; this
  // way its magnitude comes out as 2^63.
  const uint64_t mag = neg ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
  std::string out = std::to_string(mag / 10000);
  uint64_t frac = mag % 10000;
  if (frac != 0) {
    char buf[8];
    // The zero padding keeps the place value of the fraction: 10500 leaves frac 500, which becomes
    // "0500" and, once the trailing zero is dropped, "1.05" rather than "1.5".
    std::snprintf(buf, sizeof buf, "%04u", static_cast<unsigned>(frac));
    std::string f(buf);
    while (!f.empty() && f.back() == '0') f.pop_back();
    out += "." + f;
  }
  return neg ? "-" + out : out;
}

// Kinds without a wording of their own get the floating point one. The original text goes into the
// exception untrimmed, both as a field and inside the message.
[[noreturn]] void BadConversion(const std::string& text, EConvertError::TKind kind) {
  const char* to = kind == EConvertError::ckDate      ? "date"
                   : kind == EConvertError::ckBoolean ? "Boolean value"
                   : kind == EConvertError::ckInteger ? "integer value"
                                                      : "floating point value";
  throw EConvertError(kind, text, std::string(), 0, "'" + text + "' is not a valid " + to);
}

// HH:MM[:SS[.fff]] up to the end of the text; ms of the day. Fraction digits past the
// third are dropped.
bool ReadTimeOfDay(const char* p, int& ms) {
  int h = 0, mi = 0, s = 0, frac = 0, used = 0;
  // sscanf does not count %n in its result, so 2 means that both numbers were read; used then
  // tells where the minutes ended.
  if (std::sscanf(p, "%2d:%2d%n", &h, &mi, &used) != 2) return false;
  p += used;
  if (*p == ':') {
    used = 0;
    if (std::sscanf(p + 1, "%2d%n", &s, &used) != 1) return false;
    p += 1 + used;
    if (*p == '.') {
      int digits = 0;
      // Digits past the third are still consumed, so that the end-of-text test below succeeds:
      // ".1239" gives 123.
      for (++p; *p >= '0' && *p <= '9'; ++p, ++digits)
        if (digits < 3) frac = frac * 10 + (*p - '0');
      // A point with no digit after it is refused, so "10:00:05." is not a time.
      if (digits == 0) return false;
      // Scales a short fraction up to milliseconds: ".5" becomes 500 and ".05" becomes 50.
      for (; digits < 3; ++digits) frac *= 10;
    }
  }
  // %2d also accepts a sign, hence the tests for negative parts. Leftover text fails here too, and
  // ms is written only after every test has passed.
  if (*p != '\0' || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return false;
  ms = ((h * 60 + mi) * 60 + s) * 1000 + frac;
  return true;
}

}  // namespace

// NaN and the infinities get fixed spellings; everything else uses to_chars, which does not depend
// on the locale. to_chars writes no terminator, so the string is built from the end pointer it
// returns.
std::string FloatToText(double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

bool TextToFloat(const std::string& text, double& out) {
  std::string t = Trimmed(text);
  if (t.empty()) return false;
  const char* b = t.data();
  const char* e = b + t.size();
  // from_chars does not take a leading plus, so it is skipped here. The minus test is needed
  // because "+-5" would otherwise be read as -5.
  if (*b == '+' && ++b != e && *b == '-') return false;  // no "+-5"
  if (b == e) return false;
  auto r = std::from_chars(b, e, out);
  // Both tests matter: ec catches text that is no number or is out of range, and ptr catches a
  // numeric start with a tail, such as "12abc".
  return r.ec == std::errc() && r.ptr == e;
}

// Accepts whole integers only: "12.0" and values beyond 64 bits return false. AsInteger relies on
// that to fall back to TextToFloat.
bool TextToInteger(const std::string& text, int64_t& out) {
  std::string t = Trimmed(text);
  if (t.empty()) return false;
  const char* b = t.data();
  const char* e = b + t.size();
  if (*b == '+' && ++b != e && *b == '-') return false;  // no "+-5"
  if (b == e) return false;
  auto r = std::from_chars(b, e, out);
  return r.ec == std::errc() && r.ptr == e;
}

// Each factory sets the kind together with the one member that kind is read from. Integer and
// Currency share i_, Float and the date kinds share f_, and String and Blob share str_; reading
// the union through another kind's member would be wrong.
TValue TValue::FromBoolean(bool v) {
  TValue r;
  r.kind_ = TValueKind::Boolean;
  r.b_ = v;
  return r;
}
TValue TValue::FromInteger(int64_t v) {
  TValue r;
  r.kind_ = TValueKind::Integer;
  r.i_ = v;
  return r;
}
TValue TValue::FromFloat(double v) {
  TValue r;
  r.kind_ = TValueKind::Float;
  r.f_ = v;
  return r;
}
// Takes the amount already multiplied: 12.5 is passed as 125000. Use AsCurrencyScaled to get this
// form from another kind.
TValue TValue::FromCurrencyScaled(int64_t scaled) {
  TValue r;
  r.kind_ = TValueKind::Currency;
  r.i_ = scaled;
  return r;
}
TValue TValue::FromDate(double serial) {
  TValue r;
  r.kind_ = TValueKind::Date;
  r.f_ = serial;
  return r;
}
TValue TValue::FromTime(double serial) {
  TValue r;
  r.kind_ = TValueKind::Time;
  r.f_ = serial;
  return r;
}
TValue TValue::FromDateTime(double serial) {
  TValue r;
  r.kind_ = TValueKind::DateTime;
  r.f_ = serial;
  return r;
}
TValue TValue::FromString(std::string bytes) {
  TValue r;
  r.kind_ = TValueKind::String;
  r.str_ = std::move(bytes);
  return r;
}
TValue TValue::FromBlob(std::string bytes) {
  TValue r;
  r.kind_ = TValueKind::Blob;
  r.str_ = std::move(bytes);
  return r;
}

bool TValue::IsNumeric() const {
  return kind_ == TValueKind::Integer || kind_ == TValueKind::Float ||
         kind_ == TValueKind::Currency;
}

bool TValue::IsDateLike() const {
  return kind_ == TValueKind::Date || kind_ == TValueKind::Time || kind_ == TValueKind::DateTime;
}

bool TValue::AsBoolean() const {
  switch (kind_) {
    case TValueKind::Null:
      return false;
    case TValueKind::Boolean:
      return b_;
    case TValueKind::Integer:
    case TValueKind::Currency:
      return i_ != 0;
    case TValueKind::Float:
    case TValueKind::Date:
    case TValueKind::Time:
    case TValueKind::DateTime:
      return f_ != 0;
    case TValueKind::String:
    case TValueKind::Blob: {
      std::string t = Trimmed(str_);
      // The cast to unsigned char is required: toupper is undefined for negative values, which
      // bytes above 127 can be where char is signed.
      for (auto& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (t == "TRUE" || t == "T" || t == "Y" || t == "YES" || t == "1") return true;
      // Blank text counts as false, like null. Text outside the two lists throws, even a number
      // such as "2", although an Integer 2 reads as true.
      if (t.empty() || t == "FALSE" || t == "F" || t == "N" || t == "NO" || t == "0") return false;
      BadConversion(str_, EConvertError::ckBoolean);
    }
  }
  return false;
}

int64_t TValue::AsInteger() const {
  switch (kind_) {
    case TValueKind::Null:
      return 0;
    case TValueKind::Boolean:
      return b_ ? 1 : 0;
    case TValueKind::Integer:
      return i_;
    case TValueKind::Currency: {
      // Rounded half away from zero, as a float of the same value is.
      const int64_t whole = i_ / 10000, rest = i_ % 10000;
      // The remainder has the sign of the dividend, so each direction has its own test: 25000
      // gives 3, -25000 gives -3 and 24999 gives 2.
      return rest >= 5000 ? whole + 1 : rest <= -5000 ? whole - 1 : whole;
    }
    case TValueKind::Float:
    case TValueKind::Date:
    case TValueKind::Time:
    case TValueKind::DateTime: {
      const double r = std::round(f_);
      // The limits are -2^63, which fits, and 2^63, which does not. The condition is written
      // negated so that NaN, which fails both comparisons, throws as well instead of reaching the
      // undefined cast.
      if (!(r >= -9.2233720368547758e18 && r < 9.2233720368547758e18))
        throw Exception(FloatToText(f_) + " is out of the integer range");
      return static_cast<int64_t>(r);
    }
    case TValueKind::String:
    case TValueKind::Blob: {
      int64_t v;
      // The integer parse comes first so that long numbers stay exact: "9007199254740993" would
      // lose its last digit as a double. Text such as "12.5" takes the float path and rounds to
      // 13.
      if (TextToInteger(str_, v)) return v;
      double d;
      if (TextToFloat(str_, d)) return FromFloat(d).AsInteger();
      if (Trimmed(str_).empty()) return 0;
      BadConversion(str_, EConvertError::ckInteger);
    }
  }
  return 0;
}

double TValue::AsFloat() const {
  switch (kind_) {
    case TValueKind::Null:
      return 0;
    case TValueKind::Boolean:
      return b_ ? 1 : 0;
    case TValueKind::Integer:
      return static_cast<double>(i_);
    case TValueKind::Currency:
      return static_cast<double>(i_) / 10000.0;
    case TValueKind::Float:
    case TValueKind::Date:
    case TValueKind::Time:
    case TValueKind::DateTime:
      return f_;
    case TValueKind::String:
    case TValueKind::Blob: {
      double d;
      if (TextToFloat(str_, d)) return d;
      if (Trimmed(str_).empty()) return 0;
      BadConversion(str_, EConvertError::ckFloat);
    }
  }
  return 0;
}

int64_t TValue::AsCurrencyScaled() const {
  if (kind_ == TValueKind::Currency) return i_;
  if (kind_ == TValueKind::Integer) {
    // Tested before multiplying, since signed overflow is undefined. Integers are scaled without a
    // double, which keeps large values exact.
    if (i_ > INT64_MAX / 10000 || i_ < INT64_MIN / 10000)
      throw Exception(std::to_string(i_) + " is out of the currency range");
    return i_ * 10000;
  }
  // Other kinds go through AsFloat, so text is parsed and may throw there. Rounding absorbs the
  // binary error of the product and drops digits past the fourth decimal.
  const double v = std::round(AsFloat() * 10000.0);
  if (!(v >= -9.2233720368547758e18 && v < 9.2233720368547758e18))
    throw Exception(FloatToText(AsFloat()) + " is out of the currency range");
  return static_cast<int64_t>(v);
}

double TValue::AsDateTime() const {
  switch (kind_) {
    case TValueKind::String:
    case TValueKind::Blob: {
      // ISO forms: YYYY-MM-DD[( |T)HH:MM[:SS[.fff]]], YYYYMMDD, or a time of day alone.
      std::string t = Trimmed(str_);
      if (t.empty()) return 0;
      int y = 0, mo = 0, d = 0, ms = 0, used = 0;
      const char* p = t.c_str();
      bool ok;
      if (std::sscanf(p, "%4d-%2d-%2d%n", &y, &mo, &d, &used) == 3) {
        p += used;
        // After the date the text must end or go on with a separator and a complete time; ms stays
        // 0 for a date alone.
        ok = *p == '\0' || ((*p == ' ' || *p == 'T') && ReadTimeOfDay(p + 1, ms));
      } else if (t.size() == 8 && t.find_first_not_of("0123456789") == std::string::npos) {
        ok = std::sscanf(p, "%4d%2d%2d", &y, &mo, &d) == 3;
      } else {
        // 1899-12-30 is day zero of the serials, so a time alone yields just the day fraction:
        // "06:00" gives 0.25.
        y = 1899, mo = 12, d = 30;  // the failed date scan may have set some of them
        ok = ReadTimeOfDay(p, ms);
      }
      if (!ok || !IsValidDate(y, mo, d)) BadConversion(str_, EConvertError::ckDate);
      return DayAndMsToSerial(DayNumber(y, mo, d), ms);
    }
    // Numbers are taken as serials unchanged, and null gives 0.
    default:
      return AsFloat();
  }
}

std::string TValue::AsString() const {
  switch (kind_) {
    case TValueKind::Null:
      return std::string();
    case TValueKind::Boolean:
      return b_ ? "True" : "False";
    case TValueKind::Integer:
      return std::to_string(i_);
    case TValueKind::Currency:
      return CurrencyText(i_);
    case TValueKind::Float:
      return FloatToText(f_);
    case TValueKind::Date:
      return FormatIsoDate(f_);
    case TValueKind::Time:
      return FormatTime(f_);
    case TValueKind::DateTime: {
      std::string s = FormatIsoDateTime(f_);
      // These positions rely on a fixed layout: ten characters of date, the separator at index 10,
      // and the fraction starting at index 19. Whole seconds lose their ".000".
      s[10] = ' ';
      if (s.compare(19, 4, ".000") == 0) s.resize(19);
      return s;
    }
    case TValueKind::String:
    case TValueKind::Blob:
      return str_;
  }
  return std::string();
}

// No conversion takes place: Integer 1 and Currency 1 are unequal, and so are a String and a Blob
// with the same bytes. Two nulls are equal, and a Float NaN is not equal to itself.
bool TValue::operator==(const TValue& o) const {
  if (kind_ != o.kind_) return false;
  switch (kind_) {
    case TValueKind::Null:
      return true;
    case TValueKind::Boolean:
      return b_ == o.b_;
    case TValueKind::Integer:
    case TValueKind::Currency:
      return i_ == o.i_;
    case TValueKind::String:
    case TValueKind::Blob:
      return str_ == o.str_;
    default:
      return f_ == o.f_;
  }
}
