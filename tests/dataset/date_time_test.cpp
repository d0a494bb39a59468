// Calendar arithmetic and TDateTime serials: day numbers, leap years, the split of a
// serial into (day, ms) with negative serials and rounding, ISO text.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "dataset/date_time.h"

namespace {

// Checks the conversions between calendar dates, day numbers and TDateTime serials. Day number 1
// is 0001-01-01 and serial 0 is 1899-12-30, so a whole serial is the day number minus kDateDelta.
// The tests start from fixed dates, walk the whole range from year 1 to 9999, then cover the time
// part and the text built from it. They share no state and can run in any order.
TEST(DateTime, DayNumbersOfFixedDates) {
  EXPECT_EQ(DayNumber(1, 1, 1), 1);
  EXPECT_EQ(DayNumber(1899, 12, 30), 693594);
  EXPECT_EQ(DayNumber(1899, 12, 30), kDateDelta);
  EXPECT_EQ(DayNumber(2000, 1, 1), 730120);
  EXPECT_EQ(DayNumber(9999, 12, 31), 3652059);
  // Counting from 1899-12-30 as 0, the first of January 1900 is 2. Adding 31 days for January and
  // 28 for February gives 61 for the first of March.
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
  EXPECT_EQ(EncodeDate(1900, 3, 1), 61.0);  // 1900 is no leap year
  EXPECT_EQ(EncodeDate(2000, 1, 1), 36526.0);
  EXPECT_EQ(EncodeDate(1, 1, 1), -693593.0);
}

TEST(DateTime, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2100));
  EXPECT_FALSE(IsLeapYear(2023));
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(1900, 2), 28);
  EXPECT_EQ(DaysInMonth(2023, 4), 30);
  EXPECT_EQ(DaysInMonth(2023, 12), 31);
  // A month outside 1 to 12 gives 0 days instead of an error.
  EXPECT_EQ(DaysInMonth(2023, 13), 0);
  EXPECT_TRUE(IsValidDate(2000, 2, 29));
  EXPECT_FALSE(IsValidDate(1900, 2, 29));
  EXPECT_FALSE(IsValidDate(2023, 4, 31));
  EXPECT_FALSE(IsValidDate(0, 1, 1));
  EXPECT_FALSE(IsValidDate(10000, 1, 1));
  EXPECT_FALSE(IsValidDate(2023, 0, 1));
  EXPECT_FALSE(IsValidDate(2023, 1, 0));
}

// Every day number maps to a valid date, consecutive numbers to consecutive dates, and back.
TEST(DateTime, DayNumbersRoundTripOverTheWholeRange) {
  // The walk starts on a made-up day 0 of January of year 1, so that day number 1 already counts
  // as its successor.
  int py = 1, pm = 1, pd = 0;
  for (int64_t n = 1; n <= DayNumber(9999, 12, 31); ++n) {
    int y, m, d;
    DayNumberToDate(n, y, m, d);
    ASSERT_TRUE(IsValidDate(y, m, d)) << n;
    const bool next_day = y == py && m == pm && d == pd + 1;
    // Leaving a month is accepted only from its last day, so a skipped 29 February would be caught
    // here.
    const bool next_month = y == py && m == pm + 1 && d == 1 && pd == DaysInMonth(py, pm);
    const bool next_year = y == py + 1 && m == 1 && d == 1 && pm == 12 && pd == 31;
    ASSERT_TRUE(next_day || next_month || next_year || n == 1) << n;
    ASSERT_EQ(DayNumber(y, m, d), n);
    py = y, pm = m, pd = d;
  }
  EXPECT_EQ(py, 9999);
}

struct SerialCase {
  double serial;
  int64_t day;
  int64_t ms;
};

TEST(DateTime, SerialSplitsIntoDayAndMs) {
  const int64_t h6 = 6 * 3'600'000;
  // Take -1.25: the whole part -1 selects the day before the base date and the fraction 0.25 is
  // added as 06:00. It does not mean a quarter of a day before that date. By the same rule -0.5
  // and 0.5 are the same moment.
  const SerialCase cases[] = {
      {0.0, kDateDelta, 0},
      {0.5, kDateDelta, 12 * 3'600'000},
      {1.25, kDateDelta + 1, h6},
      // Negative serials keep the time as a positive fraction of their day.
      {-1.0, kDateDelta - 1, 0},
      {-1.25, kDateDelta - 1, h6},
      {-0.5, kDateDelta, 12 * 3'600'000},
      {-693593.0, 1, 0},
      // Less than half a millisecond before midnight rounds to the next day.
      {1.0 + (kMsPerDay - 0.3) / kMsPerDay, kDateDelta + 2, 0},
      {-1.0 - (kMsPerDay - 0.3) / kMsPerDay, kDateDelta, 0},
      {2.0 - 1.0 / kMsPerDay, kDateDelta + 1, kMsPerDay - 1},
  };
  for (const auto& c : cases) {
    // Neither output is expected to be -1, so a value that was not set shows up as a mismatch.
    int64_t day = -1, ms = -1;
    SerialToDayAndMs(c.serial, day, ms);
    EXPECT_EQ(day, c.day) << c.serial;
    EXPECT_EQ(ms, c.ms) << c.serial;
  }
}

TEST(DateTime, DayAndMsRoundTripThroughSerials) {
  EXPECT_EQ(DayAndMsToSerial(kDateDelta - 1, 6 * 3'600'000), -1.25);
  EXPECT_EQ(DayAndMsToSerial(kDateDelta + 1, 6 * 3'600'000), 1.25);
  // The days cover both ends of the range and the neighbourhood of kDateDelta, where serials
  // change sign.
  const int64_t days[] = {
      1, 2, kDateDelta - 2, kDateDelta - 1, kDateDelta, kDateDelta + 1, 730120, 3652059};
  // Times next to midnight are the ones that a rounding error in the double would push into the
  // wrong day.
  const int64_t times[] = {0, 1, 999, 43'200'000, kMsPerDay - 1};
  for (int64_t d : days)
    for (int64_t t : times) {
      int64_t d2 = -1, t2 = -1;
      SerialToDayAndMs(DayAndMsToSerial(d, t), d2, t2);
      EXPECT_EQ(d2, d) << d << " " << t;
      EXPECT_EQ(t2, t) << d << " " << t;
    }
}

TEST(DateTime, DecodesDatesAndTimes) {
  int y, m, d, h, mi, s, ms;
  DecodeDate(EncodeDate(2024, 2, 29) + 0.99, y, m, d);
  // Packs the date into one number, 2024 * 10000 + 2 * 100 + 29 = 20240229. The added 0.99 of a
  // day must not move the date on.
  EXPECT_EQ(y * 10000 + m * 100 + d, 20240229);
  DecodeTime(EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 7, 250), h, mi, s, ms);
  EXPECT_EQ(h, 13);
  EXPECT_EQ(mi, 45);
  EXPECT_EQ(s, 7);
  EXPECT_EQ(ms, 250);
  DecodeTime(-1.75, h, mi, s, ms);  // 1899-12-29 18:00
  EXPECT_EQ(h, 18);
  EXPECT_EQ(mi, 0);
}

TEST(DateTime, FormatsIsoText) {
  EXPECT_EQ(FormatIsoDate(0), "1899-12-30");
  EXPECT_EQ(FormatIsoDate(-693593), "0001-01-01");
  EXPECT_EQ(FormatIsoDate(EncodeDate(9999, 12, 31)), "9999-12-31");
  EXPECT_EQ(FormatIsoDate(EncodeDate(2024, 2, 29)), "2024-02-29");
  EXPECT_EQ(FormatIsoDateTime(-1.25), "1899-12-29T06:00:00.000");
  EXPECT_EQ(FormatIsoDateTime(EncodeDate(2000, 1, 1) + EncodeTime(9, 5, 3, 7)),
            "2000-01-01T09:05:03.007");
  // Rounded up across midnight, into a leap day.
  EXPECT_EQ(FormatIsoDateTime(EncodeDate(2024, 2, 28) + (kMsPerDay - 0.3) / kMsPerDay),
            "2024-02-29T00:00:00.000");
  EXPECT_EQ(FormatTime(0.75), "18:00:00");
  // The milliseconds are cut off, since rounding them would give midnight.
  EXPECT_EQ(FormatTime(EncodeTime(23, 59, 59, 999)), "23:59:59");
}

TEST(DateTime, NowAndTodayAreOnTheSameDay) {
  const double now = Now();
  const double today = Today();
  // This also makes sure that the serial is positive, so the casts below, which cut toward zero,
  // yield the start of its day.
  EXPECT_GT(now, EncodeDate(2020, 1, 1));
  // Allows for a midnight between the two calls.
  EXPECT_TRUE(today == static_cast<double>(static_cast<int64_t>(now)) ||
              today == static_cast<double>(static_cast<int64_t>(now)) + 1);
}

}  // namespace
