/*
 * Computes a fixed set of named functions inside SQL expressions through two callbacks built in
 * the constructor. Check decides by name, argument count and argument types whether a call is
 * accepted and declares its result type; Solve computes the value, branching on the same names, so
 * a new function needs a branch in both. The date helpers split a serial into a day number and
 * milliseconds, work on those and join them again. AttachProgramFunctions copies both callbacks
 * into a query, while the INC() counter, the random generator and the clock stay in the one
 * TProgramFunctions object that Solve points back to.
 */
#include "sql/program_functions.h"

#include <chrono>
#include <cmath>

#include "dataset/date_time.h"
#include "platform/case_map.h"
#include "platform/codepage.h"
#include "sql/query.h"
#include "sql/round_text.h"
#include "sql/sql_convert.h"
#include "sql/sql_errors.h"

namespace {

// Serials of 0001-01-01 and 9999-12-31 23:59:59.999: the calendar's range.
constexpr double kFirstSerial = -693593.0;
// One millisecond short of serial 2958466, the midnight that would open year 10000.
constexpr double kLastSerial = 2958466.0 - 1.0 / kMsPerDay;

bool IsNumeric(TExpression* e) {
  const TExprType t = e->GetExprType();
  return t == ttInteger || t == ttFloat;
}
bool IsString(TExpression* e) {
  return e->GetExprType() == ttString;
}
bool IsInteger(TExpression* e) {
  return e->GetExprType() == ttInteger;
}

// Cuts control characters as well as blanks at both ends. The unsigned cast keeps bytes from 128
// up, negative as plain char, from counting as blanks. An all-blank text gives an empty string.
std::string Trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
  return s.substr(a, b - a);
}

// NaN fails both comparisons and so counts as off the calendar.
bool InCalendar(double serial) {
  return serial >= kFirstSerial && serial <= kLastSerial;
}

// Unit letters as written: "M" is a month, "m" a minute.
enum class TUnit { None, Year, Month, Week, Day, Hour, Minute, Second, Ms };
// The whole string must match, so "Y" or " d" gives None, which the callers turn into a null
// result.
TUnit UnitOf(const std::string& u) {
  if (u == "y") return TUnit::Year;
  if (u == "M") return TUnit::Month;
  if (u == "w") return TUnit::Week;
  if (u == "d") return TUnit::Day;
  if (u == "h") return TUnit::Hour;
  if (u == "m") return TUnit::Minute;
  if (u == "s") return TUnit::Second;
  if (u == "ms") return TUnit::Ms;
  return TUnit::None;
}

// Monday 1 ... Sunday 7 (day number 1, 0001-01-01, was a Monday).
int IsoDayOfWeek(int64_t day_number) {
  // Needs a day number of 1 or more, since % keeps the sign of a negative operand. Day 7 gives 6 %
  // 7 + 1 = 7 and day 8 gives 1 again.
  return static_cast<int>((day_number - 1) % 7) + 1;
}

// The week of the year or month a day belongs to: the one holding the Thursday of its
// Monday-to-Sunday week (ISO 8601), counted from 1.
int WeekOf(int64_t day_number, bool of_year) {
  // The Thursday may lie in the neighbouring year or month, and the count then runs from the start
  // of that one. Friday 2021-01-01 has weekday 5, so its Thursday is 2020-12-31, 365 days after
  // 2020-01-01: 365 / 7 + 1 = week 53.
  const int64_t thursday = day_number - IsoDayOfWeek(day_number) + 4;
  int y, m, d;
  DayNumberToDate(thursday, y, m, d);
  const int64_t first = of_year ? DayNumber(y, 1, 1) : DayNumber(y, m, 1);
  return static_cast<int>((thursday - first) / 7) + 1;
}

// `serial` moved by `n` units; no value for another unit or a result off the calendar.
TExprValue IncDateTime(double serial, int32_t n, TUnit unit) {
  if (!InCalendar(serial)) return TExprValue::Null(ttFloat);
  int64_t day, ms;
  SerialToDayAndMs(serial, day, ms);
  // Widened to 64 bits before multiplying: an int32_t count of hours times 3,600,000 would
  // overflow 32 bits.
  const int64_t k = n;
  switch (unit) {
    case TUnit::Year:
    case TUnit::Month: {
      int y, m, d;
      DayNumberToDate(day, y, m, d);
      // Months are counted from year 0, so one division carries over year ends in both directions.
      // 2023-01-31 plus one month is 2023 * 12 + 0 + 1 = 24277, which splits into year 2023 and
      // remainder 1, February.
      const int64_t months =
          static_cast<int64_t>(y) * 12 + (m - 1) + (unit == TUnit::Year ? k * 12 : k);
      const int64_t ny = months / 12;
      // Fewer than 12 months means year 0 or earlier, negative totals included. Testing here keeps
      // such years out of DaysInMonth and DayNumber.
      if (months < 12 || ny > 9999) return TExprValue::Null(ttFloat);
      const int nm = static_cast<int>(months % 12) + 1;
      // A day the target month lacks becomes its last day: 31 January 2023 plus a month is 28
      // February. The time of day in ms is untouched.
      const int nd = std::min(d, DaysInMonth(static_cast<int>(ny), nm));
      day = DayNumber(static_cast<int>(ny), nm, nd);
      break;
    }
    case TUnit::Week:
      day += k * 7;
      break;
    case TUnit::Day:
      day += k;
      break;
    case TUnit::Hour:
      ms += k * 3'600'000;
      break;
    case TUnit::Minute:
      ms += k * 60'000;
      break;
    case TUnit::Second:
      ms += k * 1000;
      break;
    case TUnit::Ms:
      ms += k;
      break;
    case TUnit::None:
      return TExprValue::Null(ttFloat);
  }
  // Whole days move from ms into day. Division truncates toward zero, so a negative remainder
  // borrows one more day: midnight minus an hour leaves -3,600,000 ms, which becomes 82,800,000 ms
  // (23:00) of the day before.
  day += ms / kMsPerDay;
  ms %= kMsPerDay;
  if (ms < 0) {
    ms += kMsPerDay;
    --day;
  }
  const double out = DayAndMsToSerial(day, ms);
  // Moves by weeks, days and smaller units have no range test before this one.
  if (!InCalendar(out)) return TExprValue::Null(ttFloat);
  return TExprValue::Float(out);
}

// DTSPAN's quotient or product of the days between two moments; false for another unit.
bool Span(double d1, double d2, TUnit unit, double& out) {
  // The absolute difference makes the order of the two moments irrelevant.
  const double days = std::fabs(d2 - d1);
  switch (unit) {
    case TUnit::Year:
      // Years and months are average lengths, not calendar steps: 365 days give about 0.9993
      // years, and 30.4375 is 365.25 / 12.
      out = days / 365.25;
      return true;
    case TUnit::Month:
      out = days / 30.4375;
      return true;
    case TUnit::Week:
      out = days / 7;
      return true;
    case TUnit::Day:
      out = days;
      return true;
    case TUnit::Hour:
      out = days * 24;
      return true;
    case TUnit::Minute:
      out = days * 1440;
      return true;
    case TUnit::Second:
      out = days * 86400;
      return true;
    case TUnit::Ms:
      out = days * 86400000.0;
      return true;
    case TUnit::None:
      return false;
  }
  return false;
}

std::string ReplaceAll(const std::string& s, const std::string& old, const std::string& with,
                       bool ignore_case) {
  // An empty needle is found at every position without moving `from` on, so the loop below would
  // never end.
  if (old.empty()) return s;
  std::string hay = s, needle = old;
  if (ignore_case) {
    // The code page is looked up once, on the first case-insensitive call, and kept.
    static const int codepage = SystemCodePagePair().ansi;
    AnsiUpperInPlace(hay, codepage);
    AnsiUpperInPlace(needle, codepage);
  }
  std::string out;
  size_t from = 0;
  for (size_t at; (at = hay.find(needle, from)) != std::string::npos; from = at + old.size()) {
    // Matches are found in the possibly uppercased copy but the text is taken from `s` at the same
    // offsets, so unmatched parts keep their case. This relies on uppercasing leaving the byte
    // count unchanged. Inserted text is not searched again, so replacing "a" with "aa" ends.
    out.append(s, from, at - from);
    out += with;
  }
  out.append(s, from, std::string::npos);
  return out;
}

// A string read as a date (ASDATE) or a date-time; the conversion error otherwise.
double ReadDate(const std::string& text, bool date_only) {
  // With date_only a text carrying a time of day is refused, as its serial has a fraction.
  // Unreadable text raises an error here, where ASNUM falls back to 0.
  const std::string t = Trimmed(text);
  double serial = 0;
  if (SqlTryStrToDateTime(t, serial) && (!date_only || serial == std::floor(serial))) return serial;
  throw EExpression("'" + t +
                    (date_only ? "' is not a valid date" : "' is not a valid date and time"));
}

}  // namespace

TProgramFunctions::TProgramFunctions()
    : random_(static_cast<uint32_t>(
          std::chrono::high_resolution_clock::now().time_since_epoch().count())) {
  Check = [](const std::string& id, TParameterList& p, TExprType& type, int& max_len,
             TDateTimeType& dt, bool& accept) {
    const int n = p.Count();
    // Refusal is the default: an unlisted name falls through every branch and stays unaccepted.
    // The float type is preset too, so only branches with another result type set it.
    accept = false;
    type = ttFloat;
    if (id == "ASNUM") {
      accept = n == 1;
    } else if (id == "ASSTR") {
      accept = n == 1;
      type = ttString;
      max_len = 254;
    } else if (id == "ASBOOL") {
      accept = n == 1;
      type = ttBoolean;
    } else if (id == "ASDATE" || id == "ASTIME" || id == "ASDATETIME") {
      accept = n == 1;
      // Dates and times are float serials; only dt tells them from plain numbers.
      dt = id == "ASDATE" ? dttDate : id == "ASTIME" ? dttTime : dttDateTime;
    } else if (id == "RANDOM") {
      // The bound is read once here, when the statement is parsed.
      accept = n == 1 && IsInteger(p[0]) && p[0]->GetAsInteger() > 0;
      type = ttInteger;
    } else if (id == "INC") {
      accept = n == 0;
      type = ttInteger;
    } else if (id == "ROUNDEX") {
      accept = n == 2 && IsNumeric(p[0]) && IsInteger(p[1]) && p[1]->GetAsInteger() >= 0 &&
               p[1]->GetAsInteger() <= 8;
    } else if (id == "REPLACE") {
      // The count is tested first, so that no parameter is indexed that the call does not have.
      accept = n == 4 && IsString(p[0]) && IsString(p[1]) && IsString(p[2]) &&
               p[3]->GetExprType() == ttBoolean;
      type = ttString;
      max_len = 254;
    } else if (id == "TODAY") {
      accept = n == 0;
      dt = dttDate;
    } else if (id == "INCDATETIME") {
      accept = n == 3 && IsNumeric(p[0]) && IsInteger(p[1]) && IsString(p[2]);
      dt = dttDateTime;
    } else if (id == "DAYOF" || id == "WEEKOF" || id == "DAYSIN") {
      accept = n == 2 && IsNumeric(p[0]) && IsString(p[1]);
      type = ttInteger;
    } else if (id == "DTBETWEEN" || id == "DTSPAN") {
      accept = n == 3 && IsNumeric(p[0]) && IsNumeric(p[1]) && IsString(p[2]);
      type = id == "DTBETWEEN" ? ttInteger : ttFloat;
    }
  };

  // Captures this, so the copies held by queries keep using this object's counter, generator and
  // clock; the object's copying is disabled in the class.
  Solve = [this](const std::string& id, TParameterList& p, TExprValue& v) {
    // Null handling differs by function: ASNUM gives 0, ASBOOL false, ASSTR and REPLACE an empty
    // string for a null first argument, while the others that take arguments give null.
    auto null_arg = [&](int i) { return p[i]->GetIsNull(); };
    if (id == "ASNUM") {
      double d = 0;
      if (null_arg(0)) {
      } else if (p[0]->GetExprType() == ttString) {
        const std::string t = Trimmed(p[0]->GetAsString());
        // The date reading is tried first, so a text that both readers take counts as a date. The
        // reset to 0 discards whatever a failed conversion left in d.
        if (!SqlTryStrToDateTime(t, d) && !SqlTryStrToFloat(t, d)) d = 0;
      } else if (p[0]->GetExprType() == ttBoolean) {
        d = p[0]->GetAsBoolean() ? 1 : 0;
      } else {
        d = p[0]->GetAsFloat();
      }
      v = TExprValue::Float(d);
    } else if (id == "ASSTR") {
      v = TExprValue::String(null_arg(0) ? std::string() : p[0]->GetAsString());
    } else if (id == "ASBOOL") {
      bool b = false;
      if (null_arg(0)) {
      } else if (p[0]->GetExprType() == ttString) {
        // Any text that is not blank is true, "0" and "false" included.
        b = !Trimmed(p[0]->GetAsString()).empty();
      } else if (p[0]->GetExprType() == ttBoolean) {
        b = p[0]->GetAsBoolean();
      } else {
        b = p[0]->GetAsFloat() != 0;
      }
      v = TExprValue::Boolean(b);
    } else if (id == "ASDATE" || id == "ASTIME" || id == "ASDATETIME") {
      if (null_arg(0))
        v = TExprValue::Null(ttFloat);
      else if (p[0]->GetExprType() == ttString)
        v = TExprValue::Float(ReadDate(p[0]->GetAsString(), id == "ASDATE"));
      else
        v = TExprValue::Float(p[0]->GetAsFloat());
    } else if (id == "RANDOM") {
      // uniform_int_distribution needs its lower bound not above the upper one, so a null or a
      // bound below 1 yields null instead of a draw.
      const int32_t bound = null_arg(0) ? 0 : p[0]->GetAsInteger();
      if (bound < 1)
        v = TExprValue::Null(ttInteger);
      else
        v = TExprValue::Integer(std::uniform_int_distribution<int32_t>(1, bound)(random_));
    } else if (id == "INC") {
      // All INC() calls of all queries attached to this object draw from one counter, and a run of
      // any of these queries restarts it for the others.
      v = TExprValue::Integer(static_cast<int32_t>(counter_++));
    } else if (id == "ROUNDEX") {
      if (null_arg(0) || null_arg(1)) {
        v = TExprValue::Null(ttFloat);
        return;
      }
      const double x = p[0]->GetAsFloat();
      // Rounding goes through decimal text that is read back as a double; an empty text leaves x
      // as it was.
      const std::string text = RoundToString(p[1]->GetAsInteger(), x);
      double r = x;  // past 16 integer digits a double keeps no decimals to round
      if (!text.empty()) SqlTryStrToFloat(text, r);
      v = TExprValue::Float(r);
    } else if (id == "REPLACE") {
      if (null_arg(0)) {
        v = TExprValue::String(std::string());
        return;
      }
      v = TExprValue::String(ReplaceAll(p[0]->GetAsString(), p[1]->GetAsString(),
                                        p[2]->GetAsString(), p[3]->GetAsBoolean()));
    } else if (id == "TODAY") {
      // Now is looked up at each call, so a clock set after attaching still takes effect. floor
      // drops the time of day.
      v = TExprValue::Float(std::floor(Now ? Now() : SqlNowSerial()));
    } else if (id == "INCDATETIME") {
      if (null_arg(0) || null_arg(1) || null_arg(2))
        v = TExprValue::Null(ttFloat);
      else
        v = IncDateTime(p[0]->GetAsFloat(), p[1]->GetAsInteger(), UnitOf(p[2]->GetAsString()));
    } else if (id == "DAYOF" || id == "WEEKOF" || id == "DAYSIN") {
      // Null is set first, so each early return, and a unit the function has no answer for (DAYOF
      // with "h", DAYSIN with "w"), leaves null.
      v = TExprValue::Null(ttInteger);
      if (null_arg(0) || null_arg(1)) return;
      const double serial = p[0]->GetAsFloat();
      if (!InCalendar(serial)) return;
      int64_t day, ms;
      SerialToDayAndMs(serial, day, ms);
      int y, m, d;
      DayNumberToDate(day, y, m, d);
      const TUnit unit = UnitOf(p[1]->GetAsString());
      if (id == "DAYOF") {
        // The first day of the year counts as 1: for 1 February the difference is 31 and the
        // result 32.
        if (unit == TUnit::Year)
          v = TExprValue::Integer(static_cast<int32_t>(day - DayNumber(y, 1, 1) + 1));
        else if (unit == TUnit::Month)
          v = TExprValue::Integer(d);
        else if (unit == TUnit::Week)
          v = TExprValue::Integer(IsoDayOfWeek(day));
      } else if (id == "WEEKOF") {
        if (unit == TUnit::Year || unit == TUnit::Month)
          v = TExprValue::Integer(WeekOf(day, unit == TUnit::Year));
      } else {
        if (unit == TUnit::Year)
          v = TExprValue::Integer(IsLeapYear(y) ? 366 : 365);
        else if (unit == TUnit::Month)
          v = TExprValue::Integer(DaysInMonth(y, m));
      }
    } else if (id == "DTBETWEEN" || id == "DTSPAN") {
      // Both names share Span and differ in the result: 36 hours in "d" are 1.5 for DTSPAN and 1
      // for DTBETWEEN.
      const bool whole = id == "DTBETWEEN";
      v = TExprValue::Null(whole ? ttInteger : ttFloat);
      if (null_arg(0) || null_arg(1) || null_arg(2)) return;
      double span = 0;
      if (!Span(p[0]->GetAsFloat(), p[1]->GetAsFloat(), UnitOf(p[2]->GetAsString()), span)) return;
      v = whole ? TExprValue::Integer(SqlTruncToInt(span)) : TExprValue::Float(span);
    }
  };
}

// Replaces any function hooks the query had. They are copies, so assigning functions.Check or
// functions.Solve later does not reach the query.
void AttachProgramFunctions(TCustomSqlQuery& query, TProgramFunctions& functions) {
  query.OnUDFCheck = functions.Check;
  query.OnUDFSolve = functions.Solve;
  // The earlier handler is copied out before OnBeforeQuery is overwritten, and the new handler
  // calls that copy.
  auto before = query.OnBeforeQuery;
  query.OnBeforeQuery = [before, &functions](TCustomSqlQuery& q) {
    if (before) before(q);
    functions.ResetCounter();
  };
}
