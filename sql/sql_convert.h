// Text and number conversions of the SQL engine: float text with "." as decimal separator
// and up to 15 significant digits, strict number parsing, and date-time serials (days
// since 1899-12-30, time of day as the fraction).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// General float text: 15 significant digits, no trailing zeros, "1E20" / "1E-5" beyond.
std::string SqlFloatToStr(double value);
bool SqlTryStrToFloat(std::string_view text, double& value);
bool SqlTryStrToInt(std::string_view text, int32_t& value);  // decimal or "$" hex, 32-bit
// Both raise EExpression with the run-time library's texts on failure.
double SqlStrToFloat(std::string_view text);  // float, else a date-time
int32_t SqlStrToInt(std::string_view text);

// Float to 32-bit integer; out of range or not a number raises EExpression.
int32_t SqlTruncToInt(double value);
int32_t SqlRoundToInt(double value);  // halves to the even neighbour

// Dates. Day serials count from 1899-12-30 = 0.
bool SqlTryEncodeDate(int year, int month, int day, double& serial);
void SqlDecodeDate(double serial, int& year, int& month, int& day);
void SqlDecodeTime(double serial, int& hour, int& minute, int& second, int& ms);
int SqlDayOfWeek(double serial);  // 1 = Sunday ... 7 = Saturday
// Reads "m/d/yyyy", "m/d/yyyy h:n[:s[.z]] [AM|PM]" or a time alone.
bool SqlTryStrToDateTime(std::string_view text, double& serial);
double SqlNowSerial();
