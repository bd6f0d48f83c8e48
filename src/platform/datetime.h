// SPDX-License-Identifier: GPL-3.0-or-later
// Timestamps as the engine counts them: days since 1899-12-30 00:00, the time of day in the
// fraction.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace harvane {

// A moment as a double count of days since 1899-12-30 00:00.
struct TDateTime {
  double Value = 0.0;

  constexpr TDateTime() = default;
  constexpr explicit TDateTime(double value) : Value(value) {}

  friend constexpr TDateTime operator+(TDateTime a, TDateTime b) {
    return TDateTime(a.Value + b.Value);
  }
  friend constexpr bool operator==(TDateTime a, TDateTime b) { return a.Value == b.Value; }
  friend constexpr bool operator<(TDateTime a, TDateTime b) { return a.Value < b.Value; }
  friend constexpr bool operator>(TDateTime a, TDateTime b) { return a.Value > b.Value; }
  friend constexpr bool operator<=(TDateTime a, TDateTime b) { return a.Value <= b.Value; }
  friend constexpr bool operator>=(TDateTime a, TDateTime b) { return a.Value >= b.Value; }
};

// A calendar date broken into its parts.
struct DateParts {
  int Year = 1899;
  int Month = 12;
  int Day = 30;
};

// A time of day broken into its parts.
struct TimeParts {
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int Millisecond = 0;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
bool IsValidDate(int year, int month, int day);

// Whole days of a valid date; the caller checks validity first.
TDateTime EncodeDate(int year, int month, int day);
// Fraction of a day for a valid time of day.
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);

DateParts DecodeDate(TDateTime value);
TimeParts DecodeTime(TDateTime value);

// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime value);

// The moment rounded to whole milliseconds; exact for every moment the engine composes.
std::int64_t ToMilliseconds(TDateTime value);

// "Jan" ... "Dec" for 1 ... 12.
std::string_view ShortMonthName(int month);
// 1 ... 12 for a whole English abbreviation in any letter case, 0 for anything else.
int MonthOfShortName(std::string_view name);

// dd-mmm-yyyy with English month abbreviations, whatever the locale.
std::string FormatDayMonthYear(TDateTime value);
// dd-mmm-yy hh:nn
std::string FormatShortStamp(TDateTime value);

}  // namespace harvane
