// A field value: null, Boolean, integer, float, currency, date, time, date-time, a string
// of bytes (text in the table's 8-bit code page) or a blob.
//
// Dates and times are TDateTime serials: days since 1899-12-30 with the time of day as the
// fraction (a negative serial keeps its time as a positive fraction, as the file formats
// and the SQL engine expect). Currency is a 64-bit integer scaled by 10 000.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

enum class TValueKind : uint8_t {
  Null,
  Boolean,
  Integer,
  Float,
  Currency,
  Date,
  Time,
  DateTime,
  String,
  Blob
};

class TValue {
 public:
  TValue() = default;
  static TValue Null() { return TValue(); }
  static TValue FromBoolean(bool v);
  static TValue FromInteger(int64_t v);
  static TValue FromFloat(double v);
  static TValue FromCurrencyScaled(int64_t scaled);  // value * 10000
  static TValue FromDate(double serial);
  static TValue FromTime(double serial);
  static TValue FromDateTime(double serial);
  static TValue FromString(std::string bytes);
  static TValue FromBlob(std::string bytes);

  TValueKind Kind() const { return kind_; }
  bool IsNull() const { return kind_ == TValueKind::Null; }
  bool IsNumeric() const;
  bool IsDateLike() const;

  // Conversions. Null reads as false / 0 / "" (callers test IsNull first where it matters).
  // Impossible conversions (a text that is not a number, ...) throw Exception.
  bool AsBoolean() const;
  int64_t AsInteger() const;
  double AsFloat() const;
  int64_t AsCurrencyScaled() const;
  double AsDateTime() const;
  // Text form: numbers in shortest round-trip form with "." decimals, dates as
  // YYYY-MM-DD, times HH:MM:SS, date-times YYYY-MM-DD HH:MM:SS (with .mmm when not
  // whole seconds), Booleans "True"/"False", strings and blobs as their bytes.
  std::string AsString() const;
  const std::string& Bytes() const { return str_; }  // String and Blob only

  bool operator==(const TValue& other) const;

 private:
  TValueKind kind_ = TValueKind::Null;
  union {
    bool b_;
    int64_t i_;
    double f_ = 0;
  };
  std::string str_;
};

// Shortest text that reads back as the same double ("12.5", "1E20" -> "1e+20").
std::string FloatToText(double v);
// Parses a whole text as a number; false when it is not one (blanks around are allowed).
bool TextToFloat(const std::string& text, double& out);
bool TextToInteger(const std::string& text, int64_t& out);
