/*
 * Gives the SQL engine the FoxPro functions through two callbacks set in the constructor: Check
 * accepts a name, checks its argument count and announces the result type, and Solve computes the
 * value. A new function needs a branch in both, with the same type. Dates travel as float serials
 * whose whole part is the day. RECNO and DELETED read the table in Base, which has to be set
 * before they are solved. The wildcard matcher and the number and date formatters hold no link to
 * the engine and can be used alone.
 */
#include "provider/fox_functions.h"

#include <cmath>
#include <cstdio>

#include "engine/dbf_table.h"
#include "provider/fox_errors.h"
#include "sql/sql_convert.h"

// A pattern with n stars gives n + 1 parts, some perhaps empty: "A*B?" gives "A" and "B?", and "*"
// gives two empty parts. Matches() relies on there being at least one part.
TFoxWildcard::TFoxWildcard(std::string_view pattern) {
  parts_.emplace_back();
  for (char c : pattern) {
    if (c == '*')
      parts_.emplace_back();
    else
      parts_.back() += c;
  }
}

namespace {

bool SegmentAt(const std::string& seg, std::string_view text, size_t pos) {
  // Checked first, so the loop never reads past the end of the text.
  if (pos + seg.size() > text.size()) return false;
  for (size_t k = 0; k < seg.size(); ++k)
    if (seg[k] != '?' && seg[k] != text[pos + k]) return false;
  return true;
}

size_t FindSegment(const std::string& seg, std::string_view text, size_t from) {
  // Without a "?" a plain search will do; otherwise each position that leaves room for the whole
  // part is tried.
  if (seg.find('?') == std::string::npos) return text.find(seg, from);
  for (size_t p = from; p + seg.size() <= text.size(); ++p)
    if (SegmentAt(seg, text, p)) return p;
  return std::string_view::npos;
}

}  // namespace

bool TFoxWildcard::Matches(std::string_view text) const {
  // With no star the lengths must be equal.
  if (parts_.size() == 1) return parts_[0].size() == text.size() && SegmentAt(parts_[0], text, 0);
  const std::string& head = parts_.front();
  const std::string& tail = parts_.back();
  // Head and tail may not share characters: "AB*BA" must not match "ABA", though both ends fit,
  // since 2 + 2 > 3.
  if (head.size() + tail.size() > text.size()) return false;
  if (!SegmentAt(head, text, 0) || !SegmentAt(tail, text, text.size() - tail.size())) return false;
  // Between them each part goes to its leftmost place: a later place never helps the rest.
  const std::string_view middle = text.substr(0, text.size() - tail.size());
  // The search starts behind the head, and `middle` ends before the tail, so inner parts can't
  // reuse either. For "A*B*C" on "AXBXC", middle is "AXBX", B is found at 2 and pos becomes 3.
  size_t pos = head.size();
  for (size_t i = 1; i + 1 < parts_.size(); ++i) {
    // Two stars in a row leave an empty part, which asks for nothing.
    if (parts_[i].empty()) continue;
    const size_t at = FindSegment(parts_[i], middle, pos);
    if (at == std::string_view::npos) return false;
    pos = at + parts_[i].size();
  }
  return true;
}

std::string FoxStr(double value, int width, int decimals) {
  if (width < 1) width = 1;
  if (width > 255) width = 255;
  if (decimals < 0) decimals = 0;
  if (std::isnan(value) || std::isinf(value)) return std::string(static_cast<size_t>(width), '*');
  // Gives up one decimal at a time until the text fits: 123.456 in width 5 with 2 decimals is
  // "123.46", too long, then "123.5", which fits. 1234 in width 3 fits at no count and ends as
  // "***".
  for (int d = std::min(decimals, 18); d >= 0; --d) {
    // Large enough for any double: up to 309 digits, a sign, a point and 18 decimals.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", d, value);
    std::string s = buf;
    // -0.4 with no decimals prints as "-0"; the sign is dropped.
    if (s == "-0") s = "0";
    if (static_cast<int>(s.size()) <= width)
      return std::string(static_cast<size_t>(width) - s.size(), ' ') + s;
  }
  return std::string(static_cast<size_t>(width), '*');
}

std::string FoxDtoc(double serial, bool empty) {
  // Ten characters, like a filled date, so the column width stays the same; `serial` is not read.
  if (empty) return "  /  /    ";
  int y, m, d;
  SqlDecodeDate(serial, y, m, d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", m, d, y);
  return buf;
}

namespace {

// An argument that was not given counts as not null; callers look at Count() for that.
bool ArgNull(TParameterList& p, int i) {
  return i < p.Count() && p[i]->GetIsNull();
}

// yyyymmdd, whose order as text is the order of the dates. DTOS and DTOC(d, 1) share it.
std::string DateKey(double serial) {
  int y, m, d;
  SqlDecodeDate(serial, y, m, d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  return buf;
}

// VAL(): the number the text starts with (blanks first), 0 when none.
double FoxVal(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  // Takes the longest run of sign, digits, point and digits: "12.5abc" gives 12.5, and "1E3" gives
  // 1 because no exponent is read.
  size_t k = i;
  if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
  while (k < text.size() && std::isdigit(static_cast<unsigned char>(text[k]))) ++k;
  if (k < text.size() && text[k] == '.') {
    ++k;
    while (k < text.size() && std::isdigit(static_cast<unsigned char>(text[k]))) ++k;
  }
  double v = 0;
  if (!SqlTryStrToFloat(text.substr(i, k - i), v)) return 0;
  return v;
}

// The name is passed apart from the id so that FOXLIKE can be reported as LIKE, the form the user
// wrote.
void Need(bool ok, const std::string& name, const char* shape) {
  if (!ok) throw EFoxError("Function " + name + " takes " + shape);
}

}  // namespace

TFoxFunctions::TFoxFunctions() {
  Check = [](const std::string& id, TParameterList& p, TExprType& type, int& max_len,
             TDateTimeType& dt, bool& accept) {
    const int n = p.Count();
    accept = true;
    if (id == "RECNO") {
      Need(n <= 1, id, "no argument or an alias");
      type = ttInteger;
    } else if (id == "DELETED") {
      Need(n <= 1, id, "no argument or an alias");
      type = ttBoolean;
    } else if (id == "STR") {
      Need(n >= 1 && n <= 3, id, "a number and an optional width and decimals");
      type = ttString;
      // The width is evaluated already here, with the same 1 to 255 clamp and default of 10 as in
      // the result, so that the announced length agrees with what FoxStr() returns.
      max_len = n >= 2 ? std::max(1, std::min(255, p[1]->GetAsInteger())) : 10;
    } else if (id == "DTOC") {
      Need(n == 1 || n == 2, id, "a date and an optional 1");
      type = ttString;
      max_len = 10;
    } else if (id == "DTOS") {
      Need(n == 1, id, "a date");
      type = ttString;
      max_len = 8;
    } else if (id == "CTOD") {
      Need(n == 1, id, "a text");
      // A date is a float to the engine; dt is what marks it as a date.
      type = ttFloat;
      dt = dttDate;
    } else if (id == "DATE") {
      Need(n == 0, id, "no argument");
      type = ttFloat;
      dt = dttDate;
    } else if (id == "VAL") {
      Need(n == 1, id, "a text");
      type = ttFloat;
    } else if (id == "EMPTY") {
      Need(n == 1, id, "one value");
      type = ttBoolean;
    } else if (id == "FOXLIKE") {
      Need(n == 2, "LIKE", "a pattern and a text");
      type = ttBoolean;
    } else {
      accept = false;
    }
  };
  // The callback holds this object's address, so a copy of the object would still read Base and
  // the pattern cache of the first one.
  Solve = [this](const std::string& id, TParameterList& p, TExprValue& v) {
    // The first letter is enough because Check let only known names through. A new function that
    // starts with R, S, C, V or E needs a name test in its case, as D has.
    switch (id[0]) {
      case 'R':  // RECNO
        v = TExprValue::Integer(Base ? Base->RecNo() : 0);
        return;
      case 'D':
        if (id == "DELETED") {
          // Yields null for a missing Base and for a dataset that is no TDbfTable; the answer is
          // then false.
          auto* t = dynamic_cast<TDbfTable*>(Base);
          v = TExprValue::Boolean(t && t->GetDeleted());
        } else if (id == "DTOC") {
          const bool empty = ArgNull(p, 0);
          const double serial = empty ? 0 : p[0]->GetAsFloat();
          // An empty date falls to the other branch even with the 1, and so gives blanks with
          // slashes.
          if (p.Count() == 2 && !empty && p[1]->GetAsInteger() == 1)
            v = TExprValue::String(DateKey(serial));
          else
            v = TExprValue::String(FoxDtoc(serial, empty));
        } else if (id == "DTOS") {
          v = TExprValue::String(ArgNull(p, 0) ? "        " : DateKey(p[0]->GetAsFloat()));
        } else {  // DATE
          v = TExprValue::Float(std::floor(SqlNowSerial()));
        }
        return;
      case 'S': {  // STR
        if (ArgNull(p, 0)) {
          v = TExprValue::Null(ttString);
          return;
        }
        const int width = p.Count() >= 2 ? p[1]->GetAsInteger() : 10;
        const int decimals = p.Count() >= 3 ? p[2]->GetAsInteger() : 0;
        v = TExprValue::String(FoxStr(p[0]->GetAsFloat(), width, decimals));
        return;
      }
      case 'C': {  // CTOD
        double serial = 0;
        // A null or unreadable text gives a null date rather than an error; floor() drops a time
        // of day.
        if (!ArgNull(p, 0) && SqlTryStrToDateTime(p[0]->GetAsString(), serial))
          v = TExprValue::Float(std::floor(serial));
        else
          v = TExprValue::Null(ttFloat);
        return;
      }
      case 'V':  // VAL
        v = TExprValue::Float(ArgNull(p, 0) ? 0 : FoxVal(p[0]->GetAsString()));
        return;
      case 'E': {  // EMPTY
        // Null counts as empty whatever the type, and is settled first so that no null value is
        // read below.
        bool empty = ArgNull(p, 0);
        if (!empty) {
          TExpression* e = p[0];
          switch (e->GetExprType()) {
            case ttString:
              empty = e->GetAsString().find_first_not_of(" \t\r\n") == std::string::npos;
              break;
            case ttFloat:
              empty = e->GetAsFloat() == 0;
              break;
            case ttInteger:
              empty = e->GetAsInteger() == 0;
              break;
            case ttBoolean:
              empty = !e->GetAsBoolean();
              break;
          }
        }
        v = TExprValue::Boolean(empty);
        return;
      }
      default: {  // FOXLIKE
        if (ArgNull(p, 0) || ArgNull(p, 1)) {
          v = TExprValue::Boolean(false);
          return;
        }
        std::string pattern = p[0]->GetAsString();
        // The split pattern is kept between calls, so a constant pattern is split once and not for
        // every record. like_ and like_pattern_ must change together. Letter case counts here,
        // since neither side is folded.
        if (pattern != like_pattern_) {
          like_ = TFoxWildcard(pattern);
          like_pattern_ = std::move(pattern);
        }
        v = TExprValue::Boolean(like_.Matches(p[1]->GetAsString()));
        return;
      }
    }
  };
}
