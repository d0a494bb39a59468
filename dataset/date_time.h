// Calendar arithmetic on TDateTime serials (days since 1899-12-30, time as fraction) and on
// day numbers counted from 0001-01-01 = 1, with the proleptic Gregorian calendar.
#pragma once

#include <cstdint>
#include <string>

constexpr int64_t kMsPerDay = 86'400'000;
// Day number (0001-01-01 = 1) of the TDateTime origin 1899-12-30.
constexpr int64_t kDateDelta = 693'594;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
bool IsValidDate(int year, int month, int day);
// Day number with 0001-01-01 = 1; the date must be valid.
int64_t DayNumber(int year, int month, int day);
void DayNumberToDate(int64_t day_number, int& year, int& month, int& day);

double EncodeDate(int year, int month, int day);  // serial of midnight
double EncodeTime(int hour, int minute, int second, int ms);
void DecodeDate(double serial, int& year, int& month, int& day);
void DecodeTime(double serial, int& hour, int& minute, int& second, int& ms);

// Exact conversion between a serial and (day number from 0001-01-01 = 1, ms of the day),
// rounding to the nearest millisecond.
void SerialToDayAndMs(double serial, int64_t& day_number, int64_t& ms);
double DayAndMsToSerial(int64_t day_number, int64_t ms);

std::string FormatIsoDate(double serial);      // YYYY-MM-DD
std::string FormatIsoDateTime(double serial);  // YYYY-MM-DDTHH:MM:SS.mmm
std::string FormatTime(double serial);         // HH:MM:SS
double Today();
double Now();
