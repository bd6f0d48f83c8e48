// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/datetime.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace harvane {
namespace {

constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// A TDateTime counts days from kEpoch, with the time as the fraction of a day: 1900-01-01 00:00 is
// 2.0.
constexpr double kMsPerDay = 86400000.0;

constexpr std::chrono::sys_days kEpoch =
    std::chrono::year{1899} / std::chrono::December / std::chrono::day{30};

char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

// The Gregorian rule: 1900 is not a leap year, but 2000 is.
bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A month outside 1 to 12 has 0 days, so IsValidDate rejects every day in it.
  if (month < 1 || month > 12) return 0;
  return (month == 2 && IsLeapYear(year)) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

bool IsValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInMonth(year, month);
}

// Expects a date that IsValidDate accepts. 2000-01-01 is 36526 days after kEpoch.
TDateTime EncodeDate(int year, int month, int day) {
  const std::chrono::sys_days date = std::chrono::year{year} /
                                     std::chrono::month{static_cast<unsigned>(month)} /
                                     std::chrono::day{static_cast<unsigned>(day)};
  return TDateTime(static_cast<double>((date - kEpoch).count()));
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
  // For example, 12:00:00.000 is 43200000 ms, which gives 0.5.
  const long ms = ((static_cast<long>(hour) * 60 + minute) * 60 + second) * 1000L + millisecond;
  return TDateTime(static_cast<double>(ms) / kMsPerDay);
}

DateParts DecodeDate(TDateTime value) {
  // floor keeps a negative value with a time part on the earlier day: -0.25 is 1899-12-29.
  const auto days = static_cast<long>(std::floor(value.Value));
  const std::chrono::year_month_day ymd{kEpoch + std::chrono::days{days}};
  return DateParts{static_cast<int>(ymd.year()),
                   static_cast<int>(static_cast<unsigned>(ymd.month())),
                   static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

TimeParts DecodeTime(TDateTime value) {
  const std::int64_t total = ToMilliseconds(value);
  const std::int64_t dayMs = 86400000;
  // The remainder is forced into [0, 86400000), matching the floor in DecodeDate: -0.25 gives
  // -21600000 ms, which becomes 64800000, so 18:00.
  std::int64_t ms = ((total % dayMs) + dayMs) % dayMs;
  TimeParts t;
  t.Hour = static_cast<int>(ms / 3600000);
  ms %= 3600000;
  t.Minute = static_cast<int>(ms / 60000);
  ms %= 60000;
  t.Second = static_cast<int>(ms / 1000);
  t.Millisecond = static_cast<int>(ms % 1000);
  return t;
}

int DayOfWeek(TDateTime value) {
  // 1899-12-30 was a Saturday (7).
  const auto days = static_cast<long>(std::floor(value.Value));
  // The result runs 1 (Sunday) to 7 (Saturday). Day 36526 (2000-01-01) leaves 0, which gives 7.
  const long r = ((days % 7) + 7) % 7;
  return static_cast<int>((r + 6) % 7) + 1;
}

std::int64_t ToMilliseconds(TDateTime value) {
  // Rounding to the nearest millisecond keeps a fraction like 0.5 from landing one millisecond
  // short.
  return static_cast<std::int64_t>(std::llround(value.Value * kMsPerDay));
}

std::string_view ShortMonthName(int month) {
  // The names are string literals, so data() gives text that %s can print.
  if (month < 1 || month > 12) return {};
  return kMonths[static_cast<std::size_t>(month - 1)];
}

int MonthOfShortName(std::string_view name) {
  if (name.size() != 3) return 0;
  for (std::size_t i = 0; i < kMonths.size(); ++i) {
    const std::string_view m = kMonths[i];
    // The match ignores ASCII case, so "jan" and "JAN" both give 1.
    if (AsciiLower(name[0]) == AsciiLower(m[0]) && AsciiLower(name[1]) == AsciiLower(m[1]) &&
        AsciiLower(name[2]) == AsciiLower(m[2])) {
      return static_cast<int>(i) + 1;
    }
  }
  return 0;
}

std::string FormatDayMonthYear(TDateTime value) {
  const DateParts d = DecodeDate(value);
  char buf[32];
  // For example, 36526 gives "01-Jan-2000".
  std::snprintf(buf, sizeof buf, "%02d-%s-%04d", d.Day, ShortMonthName(d.Month).data(), d.Year);
  return buf;
}

std::string FormatShortStamp(TDateTime value) {
  const DateParts d = DecodeDate(value);
  const TimeParts t = DecodeTime(value);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d-%s-%02d %02d:%02d", d.Day, ShortMonthName(d.Month).data(),
                ((d.Year % 100) + 100) % 100, t.Hour, t.Minute);
  return buf;
}

}  // namespace harvane
