// Evaluation of table expressions: operators, functions and key strings.
#include "engine/expr_parser.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dataset/date_time.h"
#include "engine/dbf_table.h"
#include "engine/expr_internal.h"
#include "platform/case_map.h"
#include "platform/codepage.h"

using namespace expr_detail;

// ---- evaluation ------------------------------------------------------------------

namespace {

// Walks an expression tree and turns it into a value, a yes/no answer or an index key string.
// Execute and EvaluteKey start Eval at root_; Eval recurses through the operators and hands
// function nodes to EvalFunction, which calls Eval again for its arguments. For keys, KeyOf then
// lays the result out in the form the root's type asks for. The members key_mode_ and substitutes_
// change how field nodes are read, so they are set for one evaluation and cleared again even when
// it throws. The tree must exist first: running without a root throws.
bool IsStr(const TValue& v) {
  return v.Kind() == TValueKind::String || v.Kind() == TValueKind::Blob;
}

// A text is tried as a number first and as a date only when that fails, so "12" gives 12; a text
// that is neither makes the conversion throw.
double NumberOf(const TValue& v) {
  if (v.Kind() == TValueKind::String) {
    double d;
    if (TextToFloat(v.Bytes(), d)) return d;
    const double dt = v.AsDateTime();  // a date text
    return dt;
  }
  return v.AsFloat();
}

double DateOfText(const TValue& v) {
  double serial = 0;
  if (TryParseDateText(v.Bytes(), serial)) return serial;
  return v.AsDateTime();  // ISO with a time of day, or the conversion error
}

// Variant comparison: NULL equals only NULL and is below every value.
int CompareValues(const TValue& a, const TValue& b) {
  if (a.IsNull() || b.IsNull()) return a.IsNull() == b.IsNull() ? 0 : (a.IsNull() ? -1 : 1);
  if (IsStr(a) && IsStr(b)) {
    // Texts compare byte by byte with no regard to language, so "Z" (90) comes before "a" (97).
    const int c = a.Bytes().compare(b.Bytes());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  if (a.Kind() == TValueKind::Boolean && b.Kind() == TValueKind::Boolean)
    return static_cast<int>(a.AsBoolean()) - static_cast<int>(b.AsBoolean());
  // A text compared with a date is a date ('1970-01-01', '01.01.1970', '19700101', or an
  // ISO date and time), never a number.
  if (IsStr(a) != IsStr(b) && (a.IsDateLike() || b.IsDateLike())) {
    // This has to come before the number branch, which would read '19700101' as the number
    // 19,700,101 instead of a day.
    const double x = IsStr(a) ? DateOfText(a) : a.AsFloat();
    const double y = IsStr(b) ? DateOfText(b) : b.AsFloat();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  // Two texts and text with a date have returned by now, so a text left here is accepted only
  // against a number.
  if ((IsStr(a) && !b.IsDateLike() && !b.IsNumeric()) ||
      (IsStr(b) && !a.IsDateLike() && !a.IsNumeric()))
    throw Exception("Could not convert variant of type (String) into type (Double)");
  double x, y;
  // Whatever conversion fails inside, the caller sees the same type mismatch message.
  try {
    x = NumberOf(a);
    y = NumberOf(b);
  } catch (const Exception&) {
    throw Exception("Could not convert variant of type (String) into type (Double)");
  }
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Strips spaces only, not tabs or other blanks. The right scan stops at b, so a text made of
// spaces gives an empty string.
std::string Trim(const std::string& s, bool left, bool right) {
  size_t b = 0, e = s.size();
  if (left)
    while (b < e && s[b] == ' ') ++b;
  if (right)
    while (e > b && s[e - 1] == ' ') --e;
  return s.substr(b, e - b);
}

// Fixed notation with halves rounded away from zero (printf rounds an exact half to even)
// and no sign on a value that rounds to zero.
std::string FixedText(double v, int decimals) {
  // Whole numbers without decimals (STR of an integer field) skip the formatter.
  if (decimals <= 0 && std::fabs(v) < 1e15 && v == std::trunc(v))
    return std::to_string(static_cast<int64_t>(v));
  // Limits the decimals to 0..30, which also bounds the length of the text written below.
  const int dec = std::clamp(decimals, 0, 30);
  const double scale = std::pow(10.0, dec);
  const double scaled = std::fabs(v) * scale;
  // With 0 decimals, 2.5 has the fraction 0.5 and becomes 3, where printf alone would write 2.
  // With 2 decimals, 0.125 scales to 12.5 and becomes 13 / 100 = 0.13.
  if (scaled < 1e15 && scaled - std::floor(scaled) == 0.5)
    v = std::copysign((std::floor(scaled) + 1) / scale, v);
  // The largest double has 309 digits before the point; with a sign, the point and 30 decimals
  // that makes 341 characters, so the buffer holds it.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", dec, v);
  std::string s = buf;
  // For example, -0.001 with 2 decimals prints as "-0.00" and leaves here as "0.00".
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

// A value's text the way PADx writes it.
std::string PadText(const TValue& v, const TDBFExprNode& arg) {
  switch (v.Kind()) {
    case TValueKind::Null:
      return std::string();
    case TValueKind::Integer:
      return std::to_string(v.AsInteger());
    case TValueKind::Float:
    case TValueKind::Currency:
      // The decimals come from the argument's node, since the double itself does not know how many
      // the field or constant has.
      return Trim(FixedText(v.AsFloat(), arg.Decimals), true, true);
    case TValueKind::Date:
      return FormatIsoDate(v.AsFloat());
    case TValueKind::DateTime: {
      std::string s = FormatIsoDateTime(v.AsFloat());
      // Position 10 follows the ten characters of YYYY-MM-DD, and the first 19 characters run
      // through the seconds, so fractions of a second are cut.
      s[10] = ' ';
      return s.substr(0, 19);
    }
    case TValueKind::Boolean:
      return v.AsBoolean() ? "T" : "F";
    default:
      return v.AsString();
  }
}

// Zero-padded parts from the year down make the text sort in time order; 5 March 2024 gives
// "20240305". Milliseconds are dropped. DTOS, DTTOS and KeyOf share this form.
std::string DigitsOfDate(double serial, bool with_time) {
  int y, mo, d, h, mi, s, ms;
  DecodeDate(serial, y, mo, d);
  char buf[32];
  if (!with_time) {
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, mo, d);
  } else {
    DecodeTime(serial, h, mi, s, ms);
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", y, mo, d, h, mi, s);
  }
  return buf;
}

// Stricter than DateOfText: there is no second conversion to fall back on, so a text with a time
// of day throws.
double ParseDateText(const std::string& text) {
  double serial = 0;
  if (!TryParseDateText(text, serial)) throw Exception("'" + text + "' is not a valid date");
  return serial;
}

}  // namespace

// Dates written as YYYYMMDD, YYYY-MM-DD, DD.MM.YYYY (the short date form of the
// interface) or MM/DD/YYYY.
bool expr_detail::TryParseDateText(const std::string& text, double& serial) {
  const std::string t = Trim(text, true, true);
  int a = 0, b = 0, c = 0;
  char s1 = 0, s2 = 0;
  const auto digit = [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)) != 0; };
  int used = 0;
  // Eight digits can only mean YYYYMMDD; if they form no valid date the answer is false at once,
  // without trying the separated forms.
  if (t.size() == 8 && std::all_of(t.begin(), t.end(), digit)) {
    a = std::stoi(t.substr(0, 4));
    b = std::stoi(t.substr(4, 2));
    c = std::stoi(t.substr(6, 2));
    if (!IsValidDate(a, b, c)) return false;
    serial = EncodeDate(a, b, c);
    return true;
  }
  // The count of 5 leaves out %n, which stores how many characters were read. Comparing that with
  // the length turns down trailing text such as "01.01.1970x", and both separators must be the
  // same.
  if (std::sscanf(t.c_str(), "%4d%c%2d%c%4d%n", &a, &s1, &b, &s2, &c, &used) == 5 && s1 == s2 &&
      static_cast<size_t>(used) == t.size()) {
    // Bounded widths keep the numbers in range; the whole text must be the date.
    int y = 0, m = 0, d = 0;
    if (s1 == '-')
      y = a, m = b, d = c;  // YYYY-MM-DD
    else if (s1 == '.')
      y = c, m = b, d = a;  // DD.MM.YYYY
    else if (s1 == '/')
      y = c, m = a, d = b;  // MM/DD/YYYY
    // Years below 100 are refused, so "01.02.99" is no date. An unknown separator leaves y at 0
    // and fails here too.
    if (y >= 100 && IsValidDate(y, m, d)) {
      serial = EncodeDate(y, m, d);
      return true;
    }
  }
  return false;
}

// "%" stands for any run of characters, also an empty one, and "_" for exactly one; the pattern
// must cover the whole text.
bool LikeMatch(const std::string& text, const std::string& pattern, bool ci) {
  auto eq = [ci](char a, char b) {
    if (!ci) return a == b;
    return std::toupper(static_cast<unsigned char>(a)) ==
           std::toupper(static_cast<unsigned char>(b));
  };
  // Greedy matching with one remembered "%": each text position is revisited at most
  // once per "%" segment, so the work is bounded by text * pattern.
  size_t t = 0, p = 0, star = std::string::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '%') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && (pattern[p] == '_' || eq(pattern[p], text[t]))) {
      ++p;
      ++t;
    } else if (star != std::string::npos) {
      // On a mismatch the last "%" swallows one more character and matching resumes after it. With
      // "abcb" and "%b", the first "b" matches but text remains, so mark moves on until the final
      // "b" ends both.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '%') ++p;
  return p == pattern.size();
}

TValue TDBFExprParser::Execute() {
  if (!root_) throw EDatabaseError("Expression expected but nothing found");
  return Eval(*root_);
}

// A null result counts as false, so a filter over an empty field rejects the record instead of
// failing.
bool TDBFExprParser::ExecuteBoolean() {
  const TValue v = Execute();
  return !v.IsNull() && v.AsBoolean();
}

TValue TDBFExprParser::Eval(const TDBFExprNode& n) {
  switch (n.Kind) {
    case TExprNodeKind::enConst:
      return n.Data;
    case TExprNodeKind::enField: {
      // A substitute is returned as it stands, skipping the padding and null handling below, so
      // whoever fills the list must have padded the strings already.
      if (substitutes_) {
        for (const auto& [field, value] : *substitutes_)
          if (field == n.Field) return value;
      }
      TValue v = n.Field->Value();
      if (key_mode_ && n.DataType == TExprData::edString) {
        std::string s = v.IsNull() ? std::string() : v.AsString();
        // Fixed width keeps each part of a joined key at the same offset: "AB" in a field of 5
        // followed by "X" gives "AB   X". A longer text is left whole.
        if (static_cast<int>(s.size()) < n.DataSize)
          s.append(static_cast<size_t>(n.DataSize) - s.size(), ' ');
        return TValue::FromString(std::move(s));
      }
      // Arithmetic with null yields null, so one empty number would wipe out the whole key; 0
      // keeps the rest. Null dates stay null and KeyOf writes them as blanks.
      if (key_mode_ && v.IsNull()) {
        if (n.DataType == TExprData::edInteger || n.DataType == TExprData::edFloat)
          return TValue::FromInteger(0);
        if (n.DataType == TExprData::edBoolean) return TValue::FromBoolean(false);
      }
      if (v.Kind() == TValueKind::Currency) return TValue::FromFloat(v.AsFloat());
      return v;
    }
    case TExprNodeKind::enFunc:
      return EvalFunction(n);
    case TExprNodeKind::enOperator:
      break;
  }
  switch (n.Operator) {
    // Null counts as false, and the right side is not evaluated once the left has settled the
    // result, so an error there does not show.
    case TExprOperator::toAND: {
      const TValue l = Eval(*n.Left);
      if (l.IsNull() || !l.AsBoolean()) return TValue::FromBoolean(false);
      const TValue r = Eval(*n.Right);
      return TValue::FromBoolean(!r.IsNull() && r.AsBoolean());
    }
    case TExprOperator::toOR: {
      const TValue l = Eval(*n.Left);
      if (!l.IsNull() && l.AsBoolean()) return TValue::FromBoolean(true);
      const TValue r = Eval(*n.Right);
      return TValue::FromBoolean(!r.IsNull() && r.AsBoolean());
    }
    // Logic here has two values, not three: NOT of null is true.
    case TExprOperator::toNOT: {
      const TValue v = Eval(*n.Left);
      return TValue::FromBoolean(!(!v.IsNull() && v.AsBoolean()));
    }
    // Only null is blank; a string value that is empty but not null does not count.
    case TExprOperator::toISBLANK:
    case TExprOperator::toNOTBLANK: {
      const bool null = Eval(*n.Left).IsNull();
      return TValue::FromBoolean(n.Operator == TExprOperator::toISBLANK ? null : !null);
    }
    case TExprOperator::toLIKE: {
      const TValue l = Eval(*n.Left), r = Eval(*n.Right);
      if (l.IsNull() || r.IsNull()) return TValue::FromBoolean(false);
      std::string text = l.AsString(), pattern = r.AsString();
      // An empty value matches "%" alone (not "" nor "%%").
      if (text.empty()) return TValue::FromBoolean(pattern == "%");
      // Both sides are folded here by code page, so LikeMatch is called without its own case
      // folding, which would go through the C locale.
      if (filter_options_ & foCaseInsensitive) {
        AnsiUpperInPlace(text, codepage_);
        AnsiUpperInPlace(pattern, codepage_);
      }
      return TValue::FromBoolean(LikeMatch(text, pattern, false));
    }
    // Items are evaluated in order up to the first match. Null matches nothing, not even another
    // null, and texts must agree byte for byte, without the case folding or "*" that "=" offers.
    case TExprOperator::toIN: {
      const TValue l = Eval(*n.Left);
      for (const auto& item : n.Args) {
        const TValue v = Eval(*item);
        if (!l.IsNull() && !v.IsNull() && CompareValues(l, v) == 0)
          return TValue::FromBoolean(true);
      }
      return TValue::FromBoolean(false);
    }
    case TExprOperator::toEQ:
    case TExprOperator::toNE:
    case TExprOperator::toGT:
    case TExprOperator::toLT:
    case TExprOperator::toGE:
    case TExprOperator::toLE: {
      const TValue l = Eval(*n.Left), r = Eval(*n.Right);
      int c;
      // Only "=" and "<>" on two texts get case folding and the trailing "*"; the ordering
      // operators compare raw bytes through CompareValues.
      if ((n.Operator == TExprOperator::toEQ || n.Operator == TExprOperator::toNE) && IsStr(l) &&
          IsStr(r)) {
        std::string a = l.Bytes(), b = r.Bytes();
        const bool ci =
            (filter_options_ & foCaseInsensitive) && !(filter_options_ & foNoPartialCompare);
        if (ci) {
          AnsiUpperInPlace(a, codepage_);
          AnsiUpperInPlace(b, codepage_);
        }
        // A "*" at the end of either side asks for a match on the common length: "Smith" = "Smi*"
        // drops the star and compares 3 characters.
        bool partial = false;
        if (!a.empty() && a.back() == '*') {
          a.pop_back();
          partial = true;
        }
        if (!b.empty() && b.back() == '*') {
          b.pop_back();
          partial = true;
        }
        if (partial) {
          const size_t k = std::min(a.size(), b.size());
          // Here c says only equal (0) or different (1), with no order, which is enough because
          // just "=" and "<>" come this way.
          c = a.compare(0, k, b, 0, k) == 0 ? 0 : 1;
        } else {
          c = a == b ? 0 : 1;
        }
      } else {
        c = CompareValues(l, r);
      }
      bool res = false;
      switch (n.Operator) {
        case TExprOperator::toEQ:
          res = c == 0;
          break;
        case TExprOperator::toNE:
          res = c != 0;
          break;
        case TExprOperator::toGT:
          res = c > 0;
          break;
        case TExprOperator::toLT:
          res = c < 0;
          break;
        case TExprOperator::toGE:
          res = c >= 0;
          break;
        default:
          res = c <= 0;
          break;
      }
      return TValue::FromBoolean(res);
    }
    case TExprOperator::toNEG: {
      const TValue v = Eval(*n.Left);
      if (v.IsNull()) return v;
      if (v.Kind() == TValueKind::Integer) {
        // The smallest 64-bit integer has no positive counterpart, and negating it would be
        // undefined behaviour.
        if (v.AsInteger() == INT64_MIN) throw Exception("Integer overflow");
        return TValue::FromInteger(-v.AsInteger());
      }
      return TValue::FromFloat(-v.AsFloat());
    }
    case TExprOperator::toADD:
    case TExprOperator::toSUB:
    case TExprOperator::toMUL:
    case TExprOperator::toDIV: {
      const TValue l = Eval(*n.Left), r = Eval(*n.Right);
      // A null operand makes the whole result null, for joined texts as well as numbers.
      if (l.IsNull() || r.IsNull()) return TValue::Null();
      const TExprOperator op = n.Operator;
      // Decided by the actual values and before the date branch, so two texts are joined whatever
      // type the node carries.
      if (op == TExprOperator::toADD && IsStr(l) && IsStr(r))
        return TValue::FromString(l.Bytes() + r.Bytes());
      // Dates count in days, so adding 1 moves to the next day. A date result loses its fraction,
      // while a date and time keeps it: adding 1.5 to a date moves it one day, to a date and time
      // one and a half.
      if (n.DataType == TExprData::edDate || n.DataType == TExprData::edDateTime) {
        const double a = IsStr(l) ? ParseDateText(l.Bytes()) : l.AsFloat();
        const double b = IsStr(r) ? ParseDateText(r.Bytes()) : r.AsFloat();
        const double v = op == TExprOperator::toADD ? a + b : a - b;
        return n.DataType == TExprData::edDate ? TValue::FromDate(std::trunc(v))
                                               : TValue::FromDateTime(v);
      }
      // Both the node and the values must be integers, because a node typed integer can still meet
      // another kind at run time; those fall through to doubles.
      if (n.DataType == TExprData::edInteger && l.Kind() == TValueKind::Integer &&
          r.Kind() == TValueKind::Integer) {
        const int64_t a = l.AsInteger(), b = r.AsInteger();
        int64_t out;
        bool overflow = false;
        // The builtins report overflow instead of wrapping or running into undefined behaviour, so
        // a wrong sum is not returned.
        if (op == TExprOperator::toADD)
          overflow = __builtin_add_overflow(a, b, &out);
        else if (op == TExprOperator::toSUB)
          overflow = __builtin_sub_overflow(a, b, &out);
        else
          overflow = __builtin_mul_overflow(a, b, &out);
        if (overflow) throw Exception("Integer overflow");
        return TValue::FromInteger(out);
      }
      // A text operand must be a date text here, never a number in quotes. A date minus
      // '01.01.2024' gives the distance in days as a float.
      const double a = IsStr(l) ? ParseDateText(l.Bytes()) : l.AsFloat();
      const double b = IsStr(r) ? ParseDateText(r.Bytes()) : r.AsFloat();
      switch (op) {
        case TExprOperator::toADD:
          return TValue::FromFloat(a + b);
        case TExprOperator::toSUB:
          return TValue::FromFloat(a - b);
        case TExprOperator::toMUL:
          return TValue::FromFloat(a * b);
        default:
          // Floating point division by zero would quietly yield infinity or NaN, so it is turned
          // into an error.
          if (b == 0) throw Exception("Floating point division by zero");
          return TValue::FromFloat(a / b);
      }
    }
    default:
      return TValue::Null();
  }
}

TValue TDBFExprParser::EvalFunction(const TDBFExprNode& n) {
  // Evaluates the argument anew on each call, and only when called; IIF depends on that. A missing
  // argument reads as null.
  auto arg = [&](size_t i) { return i < n.Args.size() ? Eval(*n.Args[i]) : TValue::Null(); };
  // The fallback stands in for a missing argument and for a null one alike.
  auto int_arg = [&](size_t i, int64_t fallback) {
    if (i >= n.Args.size()) return fallback;
    const TValue v = Eval(*n.Args[i]);
    return v.IsNull() ? fallback : v.AsInteger();
  };
  auto str = [](const TValue& v) { return v.IsNull() ? std::string() : v.AsString(); };
  const int cp = codepage_;
  switch (n.Function) {
    case fUPPER:
    case fLOWER: {
      std::string s = str(arg(0));
      for (auto& c : s) {
        // Changes only the 26 ASCII letters; the ANSI variants below use the parser's code page
        // for accented ones.
        if (n.Function == fUPPER && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (n.Function == fLOWER && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      }
      return TValue::FromString(s);
    }
    case fANSIUPPER: {
      std::string s = str(arg(0));
      AnsiUpperInPlace(s, cp);
      return TValue::FromString(s);
    }
    case fANSILOWER: {
      std::string s = str(arg(0));
      AnsiLowerInPlace(s, cp);
      return TValue::FromString(s);
    }
    case fSUBSTR:
    case fSUBSTRING: {
      const std::string s = str(arg(0));
      const int64_t start = int_arg(1, 1);
      // Without a length the rest of the text is taken, as substr stops at the end by itself; a
      // length given as null counts as 0 and yields "".
      const int64_t len = n.Args.size() > 2 ? int_arg(2, 0) : static_cast<int64_t>(s.size());
      // Positions count from 1: SUBSTR("ABCDEF", 3, 2) starts at offset 2 and gives "CD". A start
      // outside the text gives "" and keeps substr from throwing.
      if (start < 1 || start > static_cast<int64_t>(s.size()) || len <= 0)
        return TValue::FromString("");
      return TValue::FromString(s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(len)));
    }
    case fLEFT: {
      const std::string s = str(arg(0));
      // Clamping makes a negative count give "" and one beyond the end give the whole text.
      const int64_t k = std::clamp<int64_t>(int_arg(1, 0), 0, static_cast<int64_t>(s.size()));
      return TValue::FromString(s.substr(0, static_cast<size_t>(k)));
    }
    case fRIGHT: {
      const std::string s = str(arg(0));
      const int64_t k = std::clamp<int64_t>(int_arg(1, 0), 0, static_cast<int64_t>(s.size()));
      return TValue::FromString(s.substr(s.size() - static_cast<size_t>(k)));
    }
    case fSTUFF: {
      std::string s = str(arg(0));
      // A start one past the end is allowed and appends. The deletion is cut to what remains:
      // STUFF("ABCDE", 2, 3, "xy") removes "BCD" and gives "AxyE".
      const int64_t start =
          std::clamp<int64_t>(int_arg(1, 1), 1, static_cast<int64_t>(s.size()) + 1);
      const int64_t del =
          std::clamp<int64_t>(int_arg(2, 0), 0, static_cast<int64_t>(s.size()) - start + 1);
      const std::string ins = n.Args.size() > 3 ? str(arg(3)) : std::string();
      s.replace(static_cast<size_t>(start - 1), static_cast<size_t>(del), ins);
      return TValue::FromString(s);
    }
    case fSTRTRAN: {
      const std::string s = str(arg(0)), find = str(arg(1));
      const std::string repl = n.Args.size() > 2 ? str(arg(2)) : std::string();
      const int64_t from = n.Args.size() > 3 ? int_arg(3, 1) : 1;
      const int64_t count = n.Args.size() > 4 ? int_arg(4, -1) : -1;
      // An empty search text would be found at the same place for ever, so the loop must not start
      // with one.
      if (find.empty()) return TValue::FromString(s);
      std::string out;
      size_t pos = 0;
      int64_t seen = 0, done = 0;
      for (;;) {
        const size_t hit = s.find(find, pos);
        if (hit == std::string::npos) break;
        ++seen;
        out.append(s, pos, hit - pos);
        // Counts occurrences from 1, and a negative count means no limit. STRTRAN("aXaXa", "a",
        // "b", 2, 1) keeps the first "a", replaces the second and, with done at 1, keeps the
        // third: "aXbXa".
        if (seen >= from && (count < 0 || done < count)) {
          out += repl;
          ++done;
        } else {
          out += find;
        }
        pos = hit + find.size();
      }
      out.append(s, pos, std::string::npos);
      return TValue::FromString(out);
    }
    case fALLTRIM:
      return TValue::FromString(Trim(str(arg(0)), true, true));
    case fLTRIM:
    case fTRIMLEFT:
      return TValue::FromString(Trim(str(arg(0)), true, false));
    case fRTRIM:
    case fTRIM:
    case fTRIMRIGHT:
      return TValue::FromString(Trim(str(arg(0)), false, true));
    case fPADR:
    case fPADL:
    case fPADC: {
      // The first argument has to exist, since its node is used directly for the decimals.
      std::string s = PadText(arg(0), *n.Args[0]);
      const int64_t width = std::clamp<int64_t>(int_arg(1, 0), 0, 65535);
      const std::string fill = n.Args.size() > 2 ? str(arg(2)) : std::string(" ");
      const char c = fill.empty() ? ' ' : fill[0];
      const size_t w = static_cast<size_t>(width);
      // A text that is too long keeps its leftmost characters in all three functions, PADL
      // included.
      if (s.size() >= w) return TValue::FromString(s.substr(0, w));
      const size_t pad = w - s.size();
      if (n.Function == fPADR) return TValue::FromString(s + std::string(pad, c));
      if (n.Function == fPADL) return TValue::FromString(std::string(pad, c) + s);
      // An odd remainder goes to the right: "abc" in width 6 has 3 to fill, 1 before and 2 after.
      return TValue::FromString(std::string(pad / 2, c) + s + std::string(pad - pad / 2, c));
    }
    case fSPACE:
      return TValue::FromString(
          std::string(static_cast<size_t>(std::clamp<int64_t>(int_arg(0, 0), 0, 65535)), ' '));
    case fSTR: {
      const TValue v = arg(0);
      const int len = n.DataSize;
      std::string s = FixedText(v.IsNull() ? 0.0 : v.AsFloat(), n.Decimals);
      // A number that does not fit becomes asterisks instead of losing digits: 12345 in width 3
      // gives "***". The width comes from the node, not from evaluating an argument.
      if (static_cast<int>(s.size()) > len)
        return TValue::FromString(std::string(static_cast<size_t>(len), '*'));
      return TValue::FromString(std::string(static_cast<size_t>(len) - s.size(), ' ') + s);
    }
    case fSTRZERO: {
      const TValue v = arg(0);
      const double d = v.IsNull() ? 0.0 : v.AsFloat();
      // Without decimals the value is truncated, not rounded, so 2.7 gives "2"; with decimals
      // FixedText rounds it.
      std::string digits = n.Decimals > 0 ? FixedText(std::fabs(d), n.Decimals)
                                          : FixedText(std::trunc(std::fabs(d)), 0);
      // The sign is dropped when truncation leaves zero, so -0.4 without decimals is not written
      // as negative.
      const bool neg = d < 0 && (n.Decimals > 0 ? d != 0 : std::trunc(d) != 0);
      const size_t len = static_cast<size_t>(n.DataSize);
      // The sign takes one place of the width: -5 in width 4 is filled to "005" and becomes
      // "-005". Digits beyond the width are kept, unlike in STR.
      const size_t body = neg ? (len > 0 ? len - 1 : 0) : len;
      if (digits.size() < body) digits.insert(0, body - digits.size(), '0');
      return TValue::FromString((neg ? "-" : "") + digits);
    }
    case fVAL: {
      const std::string s = Trim(str(arg(0)), true, true);
      size_t k = 0;
      if (k < s.size() && (s[k] == '-' || s[k] == '+')) ++k;
      // Reads the longest leading number, so "12.5abc" gives 12.5. Exponents are not understood:
      // "1e3" gives 1.
      for (bool dot = false; k < s.size(); ++k) {  // the number ends at a second "."
        const bool digit = std::isdigit(static_cast<unsigned char>(s[k])) != 0;
        if (!digit && (s[k] != '.' || dot)) break;
        dot = dot || s[k] == '.';
      }
      double d = 0;
      if (!TextToFloat(s.substr(0, k), d)) d = 0;
      return TValue::FromFloat(d);
    }
    case fDTOS:
    case fDTTOS: {
      const TValue v = arg(0);
      const bool with_time = n.Function == fDTTOS;
      // Blanks of the same width keep later parts of a joined key in place. A date held as text
      // also ends up here, as it is not date-like.
      if (v.IsNull() || !v.IsDateLike())
        return TValue::FromString(std::string(with_time ? 14 : 8, ' '));
      return TValue::FromString(DigitsOfDate(v.AsFloat(), with_time));
    }
    case fYEAR:
    case fMONTH:
    case fDAY:
    case fHOUR:
    case fMINUTE:
    case fSECOND: {
      const TValue v = arg(0);
      if (v.IsNull()) return TValue::Null();
      const double serial = IsStr(v) ? ParseDateText(v.Bytes()) : v.AsFloat();
      int y, mo, d, h, mi, s, ms;
      DecodeDate(serial, y, mo, d);
      DecodeTime(serial, h, mi, s, ms);
      const int parts[] = {y, mo, d, h, mi, s};
      // Relies on fYEAR to fSECOND being consecutive and in the order of parts: fHOUR - fYEAR is
      // 3, which picks h.
      return TValue::FromInteger(parts[n.Function - fYEAR]);
    }
    case fDATE: {
      const TValue v = arg(0);
      if (v.IsNull()) return v;
      return TValue::FromDate(std::trunc(IsStr(v) ? ParseDateText(v.Bytes()) : v.AsFloat()));
    }
    case fTIME: {
      const TValue v = arg(0);
      if (v.IsNull()) return v;
      const double serial = v.AsFloat();
      // The time is the size of the fraction; for days before the zero date the serial is
      // negative, so -1.25 still means 0.25, six in the morning.
      return TValue::FromTime(std::fabs(serial - std::trunc(serial)));
    }
    case fGETDATE:
      if (n.Args.empty()) return TValue::FromDateTime(Now());
      return TValue::FromDate(ParseDateText(str(arg(0))));
    case fIIF:
    case fIF: {
      const TValue c = arg(0);
      // Only the chosen branch is evaluated, so a division by zero in the other does no harm. A
      // null condition takes the third argument.
      return (!c.IsNull() && c.AsBoolean()) ? arg(1) : arg(2);
    }
    case fDESCEND: {
      const TValue v = arg(0);
      switch (v.Kind()) {
        case TValueKind::Null:
          return v;  // an empty value stays empty
        case TValueKind::String: {
          std::string s = v.Bytes();
          for (auto& c : s) {
            const unsigned b = static_cast<unsigned char>(c);
            // Reverses the byte order: "A" (65) becomes 191 and "B" (66) becomes 190, so "B" now
            // sorts first. A zero byte stays zero.
            c = static_cast<char>(b == 0 ? 0 : 256 - b);
          }
          return TValue::FromString(s);
        }
        case TValueKind::Integer:
          return TValue::FromInteger(-v.AsInteger());
        case TValueKind::Float:
        case TValueKind::Currency:
          return TValue::FromFloat(-v.AsFloat());
        case TValueKind::Boolean:
          return TValue::FromBoolean(!v.AsBoolean());
        case TValueKind::Date:
        case TValueKind::DateTime:
          // Later days give smaller numbers: serial 45000 becomes 2771789. The time of day is
          // lost, so moments of the same day get the same key.
          return TValue::FromInteger(2'816'789 - static_cast<int64_t>(std::trunc(v.AsFloat())));
        default:
          throw Exception("Non supported argument type in DESCEND() function!");
      }
    }
    // The deletion mark and number of the record the fields are read from (a table that
    // is no DBF table has neither).
    case fDELETED: {
      const auto* table = dynamic_cast<const TDbfTable*>(&dataset_);
      return TValue::FromBoolean(table && table->GetDeleted());
    }
    case fRECNO: {
      const auto* table = dynamic_cast<const TDbfTable*>(&dataset_);
      // For other datasets a negative record number is raised to 0.
      return TValue::FromInteger(table ? table->CurrentRecNo() : std::max(dataset_.RecNo(), 0));
    }
    // Aggregates over the record at hand (the engine never aggregates over a set).
    case fSUM:
    case fMIN:
    case fMAX:
    case fAVG:
      return arg(0);
    case fCOUNT:
      return TValue::FromInteger(1);
    default:
      return TValue::Null();
  }
}

// ---- keys ------------------------------------------------------------------------

std::string TDBFExprParser::KeyOf(const TValue& v, const TDBFExprNode& root) const {
  const int len = std::max(root.DataSize, 1);
  // Mirrors the digits of a negative number so that keys sort as text: "0" (48) becomes "," (44),
  // "9" becomes "#" (35) and "." stays. All mirrored digits lie below "0", so negatives precede
  // positives, and "005" sorts before "003" once mirrored, as -5 comes before -3.
  auto negative_map = [](std::string s) {
    for (auto& c : s) c = static_cast<char>(92 - static_cast<unsigned char>(c));
    return s;
  };
  // The root's type picks the layout, not the value's kind, so keys of one expression stay
  // comparable from record to record.
  switch (root.DataType) {
    case TExprData::edString:
    case TExprData::edMemo: {
      std::string s = v.IsNull() ? std::string() : v.AsString();
      // An empty text becomes blanks of the full key width; any other text keeps its own length.
      if (s.empty()) return std::string(static_cast<size_t>(len), ' ');
      return s;
    }
    case TExprData::edBoolean:
      return (!v.IsNull() && v.AsBoolean()) ? "T" : "F";
    case TExprData::edDate:
      return v.IsNull() ? std::string(8, ' ') : DigitsOfDate(v.AsFloat(), false);
    case TExprData::edDateTime:
      return v.IsNull() ? std::string(14, ' ') : DigitsOfDate(v.AsFloat(), true);
    case TExprData::edTime: {
      if (v.IsNull()) return std::string(6, ' ');
      int h, mi, s, ms;
      DecodeTime(v.AsFloat(), h, mi, s, ms);
      char buf[16];
      std::snprintf(buf, sizeof buf, "%02d%02d%02d", h, mi, s);
      return buf;
    }
    case TExprData::edInteger:
    case TExprData::edFloat: {
      if (v.Kind() == TValueKind::String) return v.Bytes();  // DESCEND of text, IIF mixes
      // Integers are formatted without passing through double, which holds whole numbers exactly
      // only up to 2^53.
      const bool integer = root.DataType == TExprData::edInteger && v.Kind() == TValueKind::Integer;
      const double d = v.IsNull() ? 0.0 : v.AsFloat();
      const bool neg = integer ? v.AsInteger() < 0 : d < 0;
      std::string s;
      if (integer) {
        const int64_t i = v.AsInteger();
        // Negating as unsigned gives the right magnitude even for the smallest 64-bit integer.
        const uint64_t mag = i < 0 ? 0 - static_cast<uint64_t>(i) : static_cast<uint64_t>(i);
        s = std::to_string(mag);
        if (static_cast<int>(s.size()) > len) return std::string(static_cast<size_t>(len), '0');
        s.insert(0, static_cast<size_t>(len) - s.size(), '0');
      } else {
        const int dec = std::clamp(root.Decimals, 0, 30);
        s = FixedText(std::fabs(d), dec);
        if (static_cast<int>(s.size()) > len) {
          std::string z(static_cast<size_t>(len), '0');
          // A number too wide for the key becomes a zero in the same layout: width 8 with 2
          // decimals puts the point at index 5, "00000.00".
          if (dec > 0 && len - dec - 1 >= 0) z[static_cast<size_t>(len - dec - 1)] = '.';
          return z;
        }
        s.insert(0, static_cast<size_t>(len) - s.size(), '0');
      }
      return neg ? negative_map(s) : s;
    }
    default:
      return v.IsNull() ? std::string(static_cast<size_t>(len), ' ') : v.AsString();
  }
}

std::string TDBFExprParser::EvaluteKey() {
  if (!root_) throw EDatabaseError("Expression expected but nothing found");
  // The flag must not outlast this call: a later Execute on the same parser would otherwise see
  // padded texts and zeros in place of nulls.
  key_mode_ = true;
  try {
    const TValue v = Eval(*root_);
    key_mode_ = false;
    return KeyOf(v, *root_);
  } catch (...) {
    key_mode_ = false;
    throw;
  }
}

// Builds a key from given values instead of the current record, pairing names and values by
// position. Fields of the expression that are not in the list are still read from the record.
std::string TDBFExprParser::EvaluteKey(const std::string& field_names,
                                       const std::vector<TValue>& values, char pad) {
  std::vector<std::pair<TField*, TValue>> subs;
  const auto names = TDataSet::SplitFieldList(field_names);
  for (size_t i = 0; i < names.size() && i < values.size(); ++i) {
    TField* f = dataset_.FindField(names[i]);
    // Names the dataset does not know are skipped, and surplus names or values are ignored.
    if (!f) continue;
    TValue v = values[i];
    if (IsStringType(f->DataType())) {
      std::string s = v.IsNull() ? std::string() : v.AsString();
      // Done here because Eval hands substitutes back untouched: "AB" for a field of 5 gets three
      // pad characters.
      if (static_cast<int>(s.size()) < f->Size())
        s.append(static_cast<size_t>(f->Size()) - s.size(), pad);
      v = TValue::FromString(std::move(s));
    }
    subs.emplace_back(f, std::move(v));
  }
  // Points to a local list, so it has to be cleared on both ways out or Eval would later read
  // freed memory.
  substitutes_ = &subs;
  try {
    std::string key = EvaluteKey();
    substitutes_ = nullptr;
    return key;
  } catch (...) {
    substitutes_ = nullptr;
    throw;
  }
}

namespace {
// Lists each field once, in the order of first use from left to right; SuiteFieldList depends on
// this order.
void CollectFields(const TDBFExprNode& n, std::vector<std::string>& out) {
  if (n.Kind == TExprNodeKind::enField && n.Field) {
    if (std::find(out.begin(), out.end(), n.Field->FieldName()) == out.end())
      out.push_back(n.Field->FieldName());
  }
  if (n.Left) CollectFields(*n.Left, out);
  if (n.Right) CollectFields(*n.Right, out);
  for (const auto& a : n.Args) CollectFields(*a, out);
}
}  // namespace

std::vector<std::string> TDBFExprParser::GetFieldList() const {
  std::vector<std::string> out;
  if (root_) CollectFields(*root_, out);
  return out;
}

// Counts how many leading names agree, in order and ignoring ASCII case, with the fields of the
// expression. If it uses A, B, C, the names A, C give 1, since the second already differs. The
// result never exceeds a non-negative count.
int TDBFExprParser::SuiteFieldList(const std::string& field_names, int count) const {
  const auto used = GetFieldList();
  const auto names = TDataSet::SplitFieldList(field_names);
  int k = 0;
  for (; k < count && k < static_cast<int>(names.size()) && k < static_cast<int>(used.size()); ++k)
    if (Upper(names[static_cast<size_t>(k)]) != Upper(used[static_cast<size_t>(k)])) break;
  return k;
}
