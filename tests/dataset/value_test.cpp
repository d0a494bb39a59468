// TValue conversions between the value kinds, as tables of cases, errors included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "dataset/date_time.h"
#include "dataset/value.h"
#include "platform/exception.h"

namespace {

TValue S(const char* s) {
  return TValue::FromString(s);
}
TValue F(double v) {
  return TValue::FromFloat(v);
}
TValue I(int64_t v) {
  return TValue::FromInteger(v);
}
// The argument is the amount times 10000, so C(123456) stands for 12.3456 and C(1) for 0.0001.
TValue C(int64_t scaled) {
  return TValue::FromCurrencyScaled(scaled);
}

// An expected result; nullopt means the conversion throws Exception.
template <typename T>
using Want = std::optional<T>;
// One constant serves all the tables, since nullopt converts to a Want of any type.
constexpr auto kThrows = std::nullopt;

struct IntCase {
  TValue value;
  Want<int64_t> want;
};

// Halves round away from zero: 2.5 gives 3, -2.5 gives -3, and C(-15000), which is -1.5, gives -2.
// Floats beyond the int64_t range, such as 9.3e18 against a limit near 9.22e18, throw instead of
// wrapping, as do NaN and infinity. Blank text counts as 0, but a lone sign or trailing letters
// throw.
TEST(Value, AsInteger) {
  const IntCase cases[] = {
      {TValue::Null(), 0},
      {TValue::FromBoolean(true), 1},
      {I(-5), -5},
      {F(2.4), 2},
      {F(2.5), 3},
      {F(-2.5), -3},
      {F(-9.2e18), static_cast<int64_t>(-9.2e18)},
      {F(9.3e18), kThrows},
      {F(-1e19), kThrows},
      {F(std::nan("")), kThrows},
      {F(std::numeric_limits<double>::infinity()), kThrows},
      {C(123456), 12},
      {C(-123456), -12},
      {C(19999), 2},  // rounds like a float of the same value
      {C(-15000), -2},
      {TValue::FromDate(1.75), 2},
      {S(" 42 "), 42},
      {S("+7"), 7},
      {S("-0"), 0},
      {S("1e3"), 1000},
      {S("2.5"), 3},
      {S(""), 0},
      {S("   "), 0},
      {S("12abc"), kThrows},
      {S("abc"), kThrows},
      {S("+"), kThrows},
      {S("+-5"), kThrows},
      {S("99999999999999999999"), kThrows},
      {S("9223372036854775807"), INT64_MAX},
  };
  for (const auto& c : cases) {
    // The trace names the failing case by its text. It runs before the conversion under test, so
    // AsString must work even for values whose conversion throws.
    SCOPED_TRACE(c.value.AsString());
    if (c.want)
      EXPECT_EQ(c.value.AsInteger(), *c.want);
    else
      EXPECT_THROW(c.value.AsInteger(), Exception);
  }
}

// Serves AsDateTime too, since date-times are doubles counted in days.
struct FloatCase {
  TValue value;
  Want<double> want;
};

// Text needs a point as the decimal separator, so "1,5" throws. Surrounding blanks, a leading plus
// and an exponent are accepted: " -1.5e2 " reads as -150.
TEST(Value, AsFloat) {
  const FloatCase cases[] = {
      {TValue::Null(), 0.0}, {TValue::FromBoolean(true), 1.0},
      {I(-3), -3.0},         {C(123456), 12.3456},
      {C(-5), -0.0005},      {TValue::FromDateTime(-1.25), -1.25},
      {S("1.5"), 1.5},       {S(" -1.5e2 "), -150.0},
      {S("+0.25"), 0.25},    {S(""), 0.0},
      {S("1,5"), kThrows},   {S("1.5.1"), kThrows},
      {S("abc"), kThrows},   {S("+-1"), kThrows},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.AsString());
    if (c.want)
      EXPECT_DOUBLE_EQ(c.value.AsFloat(), *c.want);
    else
      EXPECT_THROW(c.value.AsFloat(), Exception);
  }
}

struct BoolCase {
  TValue value;
  Want<bool> want;
};

// A number is true when it is not zero, however small: C(1) is 0.0001 and still true. Text follows
// a fixed vocabulary instead, without regard to case or outer blanks, so "2" throws although the
// number -1 is true.
TEST(Value, AsBoolean) {
  const BoolCase cases[] = {
      {TValue::Null(), false}, {I(0), false},     {I(-1), true},     {F(0.1), true},
      {F(0.0), false},         {C(1), true},      {S("True"), true}, {S(" t "), true},
      {S("yes"), true},        {S("Y"), true},    {S("1"), true},    {S("false"), false},
      {S("F"), false},         {S("no"), false},  {S("0"), false},   {S(""), false},
      {S("maybe"), kThrows},   {S("2"), kThrows},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.AsString());
    if (c.want)
      EXPECT_EQ(c.value.AsBoolean(), *c.want);
    else
      EXPECT_THROW(c.value.AsBoolean(), Exception);
  }
}

// The wanted text is a plain string with no nullopt, because none of these conversions may throw.
struct TextCase {
  TValue value;
  std::string want;
};

// INT64_MIN as currency needs care, since its magnitude does not fit in int64_t and a plain
// negation would overflow. In a negative date-time the fraction still counts forward from
// midnight: -1.25 is day -1, 1899-12-29, at a quarter of a day, 06:00. The blob is built with an
// explicit length, or its text would end at the zero byte.
TEST(Value, AsString) {
  const TextCase cases[] = {
      {TValue::Null(), ""},
      {TValue::FromBoolean(true), "True"},
      {TValue::FromBoolean(false), "False"},
      {I(-7), "-7"},
      {I(INT64_MIN), "-9223372036854775808"},
      {F(12.5), "12.5"},
      {F(0.1), "0.1"},
      {F(1e20), "1e+20"},
      {F(-0.000125), "-0.000125"},
      {F(std::nan("")), "NAN"},
      {F(-std::numeric_limits<double>::infinity()), "-INF"},
      // Currency: four decimals at most, trailing zeros dropped.
      {C(123456), "12.3456"},
      {C(120000), "12"},
      {C(125000), "12.5"},
      {C(10001), "1.0001"},
      {C(-5), "-0.0005"},
      {C(-120000), "-12"},
      {C(0), "0"},
      {C(INT64_MIN), "-922337203685477.5808"},
      {C(INT64_MAX), "922337203685477.5807"},
      {TValue::FromDate(0), "1899-12-30"},
      {TValue::FromDate(EncodeDate(2024, 2, 29)), "2024-02-29"},
      {TValue::FromTime(0.75), "18:00:00"},
      {TValue::FromDateTime(EncodeDate(2000, 1, 1) + 0.5), "2000-01-01 12:00:00"},
      {TValue::FromDateTime(EncodeDate(2000, 1, 1) + EncodeTime(12, 0, 0, 250)),
       "2000-01-01 12:00:00.250"},
      {TValue::FromDateTime(-1.25), "1899-12-29 06:00:00"},
      {S("  as is "), "  as is "},
      {TValue::FromBlob(std::string("a\0b", 3)), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.AsString(), c.want);
}

// The shortest readable text is not enough if it loses bits, so the samples include 1/3, which has
// no finite decimal form, and the largest double.
TEST(Value, FloatTextReadsBackAsTheSameNumber) {
  const double samples[] = {0.1, 1.0 / 3, 123456.789, -2.5e-300, 1.7976931348623157e308};
  for (double v : samples) {
    double back = 0;
    // A failed parse ends the test here, before the comparison uses a number that was not read.
    ASSERT_TRUE(TextToFloat(FloatToText(v), back)) << v;
    // Exact equality is intended: EXPECT_DOUBLE_EQ would accept a neighbouring double and hide a
    // lost last digit.
    EXPECT_EQ(back, v);
  }
}

struct CurrencyCase {
  TValue value;
  Want<int64_t> want;
};

// Integers are multiplied by 10000, so INT64_MAX overflows and INT64_MIN / 10000 - 1 is the first
// value too low to fit. Floats round to the fourth decimal: 1.23456 scales to 12345.6 and gives
// 12346. Text such as "1.0005" must give exactly 10005, not one less through a truncated binary
// fraction.
TEST(Value, AsCurrencyScaled) {
  const CurrencyCase cases[] = {
      {C(42), 42},
      {I(5), 50000},
      {I(-5), -50000},
      {I(INT64_MAX), kThrows},
      {I(INT64_MIN / 10000 - 1), kThrows},
      {F(1.23456), 12346},
      {F(-1.23456), -12346},
      {F(1e300), kThrows},
      {S("12.3456"), 123456},
      {S("1.0005"), 10005},
      {S("-0.0001"), -1},
      {S("123456789.1234"), 1234567891234},
      {S("12.34.5"), kThrows},
      {TValue::FromBoolean(true), 10000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.AsString());
    if (c.want)
      EXPECT_EQ(c.value.AsCurrencyScaled(), *c.want);
    else
      EXPECT_THROW(c.value.AsCurrencyScaled(), Exception);
  }
}

// Day 0 is 1899-12-30 and the fraction is the time of day, so noon on 2000-01-01 is d2000 + 0.5.
// Decimals of a second are a fraction, not a count of milliseconds: "00:00:01.5" means 1 s 500 ms.
// Calendar rules apply too: 1900 was not a leap year, so its 29 February throws, and so does hour
// 24.
TEST(Value, AsDateTimeParsesIsoText) {
  const double d2000 = EncodeDate(2000, 1, 1);
  const FloatCase cases[] = {
      {S("2000-01-01"), d2000},
      {S(" 2000-01-01 "), d2000},
      {S("20000101"), d2000},
      {S("2000-01-01 12:00"), d2000 + 0.5},
      {S("2000-01-01T06:00:00"), d2000 + 0.25},
      {S("2000-01-01 00:00:00.250"), d2000 + EncodeTime(0, 0, 0, 250)},
      {S("2000-01-01 00:00:01.5"), d2000 + EncodeTime(0, 0, 1, 500)},
      {S("1899-12-29 06:00:00"), -1.25},
      {S("0001-01-01"), -693593.0},
      {S("13:30:00"), EncodeTime(13, 30, 0, 0)},  // a time alone is a time of day 0
      {S("13:30"), EncodeTime(13, 30, 0, 0)},
      {S(""), 0.0},
      {TValue::FromDate(12.0), 12.0},
      {I(3), 3.0},
      {S("2000-02-30"), kThrows},
      {S("1900-02-29"), kThrows},
      {S("2000-01-01 24:00"), kThrows},
      {S("2000-01-01 10:60"), kThrows},
      {S("2000-01-01 10:00:61"), kThrows},
      {S("2000-01-01abc"), kThrows},
      {S("2000-01-01 10:00 pm"), kThrows},
      {S("25:00"), kThrows},
      {S("01/02/2000"), kThrows},
      {S("yesterday"), kThrows},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.AsString());
    if (c.want)
      EXPECT_DOUBLE_EQ(c.value.AsDateTime(), *c.want);
    else
      EXPECT_THROW(c.value.AsDateTime(), Exception);
  }
}

// Equality looks at the kind before the content, so an integer 1 differs from a float 1.0, and
// text "a" from a blob of the same byte. Code that compares values across kinds has to convert
// them first.
TEST(Value, KindsAndEquality) {
  EXPECT_TRUE(TValue().IsNull());
  EXPECT_TRUE(C(1).IsNumeric());
  EXPECT_FALSE(S("1").IsNumeric());
  EXPECT_TRUE(TValue::FromTime(0.5).IsDateLike());
  EXPECT_EQ(I(1), I(1));
  EXPECT_NE(I(1), F(1.0));  // different kinds are different values
  EXPECT_NE(TValue::FromDate(1), TValue::FromDateTime(1));
  EXPECT_NE(S("a"), TValue::FromBlob("a"));
  EXPECT_EQ(TValue::Null(), TValue());
  // A copied value keeps its bytes.
  TValue a = S("text");
  // The copy is taken before a changes kind, so b must not depend on storage that a gives up on
  // the next line.
  TValue b = a;
  a = I(3);
  EXPECT_EQ(b.AsString(), "text");
}

}  // namespace
