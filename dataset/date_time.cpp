// Proleptic Gregorian calendar arithmetic (civil-from-days after H. Hinnant's public
// algorithms) and TDateTime serial conversions.
#include "dataset/date_time.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

// Days since 1970-01-01 of a civil date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Counting years from 1 March puts the leap day last, so January and February belong to the year
  // before.
  y -= m <= 2;
  // Rounds down for negative years too: year -1 gives (-1 - 399) / 400 = -1, where plain division
  // would give 0 and make yoe negative.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the March-based year, from 0: 1 March gives 2 / 5 + 0 = 0, and 1 January, as month 10,
  // gives 1532 / 5 + 0 = 306. The -3 wraps as unsigned and the sum wraps back.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // A 400-year era has 146097 days; 719468 is the distance from 0000-03-01 to 1970-01-01.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil, working on the same March-based eras.
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing. Day 1460, the leap day ending the fourth year, gives
  // 1459 / 365 = 3; plain division would give 4, a year too many.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // January and February go back to the following calendar year.
  y += m <= 2;
}

const int64_t kDay1 = DaysFromCivil(1, 1, 1);

}  // namespace

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInMonth(year, month);
}

int64_t DayNumber(int year, int month, int day) {
  // The + 1 makes 0001-01-01 day 1 instead of day 0.
  return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kDay1 + 1;
}

void DayNumberToDate(int64_t day_number, int& year, int& month, int& day) {
  int64_t y;
  unsigned m, d;
  CivilFromDays(day_number - 1 + kDay1, y, m, d);
  year = static_cast<int>(y);
  month = static_cast<int>(m);
  day = static_cast<int>(d);
}

double EncodeDate(int year, int month, int day) {
  return static_cast<double>(DayNumber(year, month, day) - kDateDelta);
}

// Ranges are not checked: hour 24 gives 1.0, a whole day.
double EncodeTime(int hour, int minute, int second, int ms) {
  return static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + ms) /
         static_cast<double>(kMsPerDay);
}

void SerialToDayAndMs(double serial, int64_t& day_number, int64_t& ms) {
  // NaN, infinities and huge values become midnight of 1899-12-30, which keeps the integer cast
  // below within range.
  if (!std::isfinite(serial) || std::fabs(serial) > 1e8) {
    day_number = kDateDelta;
    ms = 0;
    return;
  }
  const double whole = std::trunc(serial);
  // The fraction counts forward from midnight even for negative serials: -1.25 is day -1 at 06:00,
  // not 18:00.
  const double frac = std::fabs(serial - whole);
  day_number = static_cast<int64_t>(whole) + kDateDelta;
  ms = std::llround(frac * static_cast<double>(kMsPerDay));
  // Rounding can reach a full day, as with 23:59:59.9997; this carries it into the next day so
  // that ms stays below kMsPerDay.
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    day_number += 1;
  }
}

double DayAndMsToSerial(int64_t day_number, int64_t ms) {
  const double day = static_cast<double>(day_number - kDateDelta);
  const double frac = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
  // Before the origin the time is subtracted, mirroring SerialToDayAndMs: day -1 at 06:00 becomes
  // -1.25.
  return day >= 0 ? day + frac : day - frac;
}

void DecodeDate(double serial, int& year, int& month, int& day) {
  int64_t dn, ms;
  SerialToDayAndMs(serial, dn, ms);
  DayNumberToDate(dn, year, month, day);
}

void DecodeTime(double serial, int& hour, int& minute, int& second, int& ms) {
  int64_t dn, t;
  SerialToDayAndMs(serial, dn, t);
  hour = static_cast<int>(t / 3'600'000);
  minute = static_cast<int>(t / 60'000 % 60);
  second = static_cast<int>(t / 1000 % 60);
  ms = static_cast<int>(t % 1000);
}

std::string FormatIsoDate(double serial) {
  int y, m, d;
  DecodeDate(serial, y, m, d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

std::string FormatIsoDateTime(double serial) {
  int y, mo, d, h, mi, s, ms;
  DecodeDate(serial, y, mo, d);
  DecodeTime(serial, h, mi, s, ms);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", y, mo, d, h, mi, s, ms);
  return buf;
}

std::string FormatTime(double serial) {
  int h, mi, s, ms;
  DecodeTime(serial, h, mi, s, ms);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, mi, s);
  return buf;
}

double Now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const int ms = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count() % 1000);
  // tm_year counts from 1900 and tm_mon from 0. Adding the time works for dates from the origin
  // on; earlier ones need DayAndMsToSerial.
  return EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) +
         EncodeTime(tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
}

double Today() {
  return std::trunc(Now());
}
