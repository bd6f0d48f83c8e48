// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/default_periods.h"

#include <cstdio>

#include "platform/datetime.h"

namespace harvane {
namespace {

// Weekday numbers as they are compared with the result of DayOfWeek.
constexpr int kSunday = 1;
constexpr int kSaturday = 7;

std::vector<std::string> HourItems(const char* minutes) {
  std::vector<std::string> items;
  items.reserve(24);
  for (int hour = 0; hour < 24; ++hour) {
    // Two digits and the two-character minutes make four characters plus the NUL, which fits in 8
    // bytes.
    char text[8];
    std::snprintf(text, sizeof text, "%02d%s", hour, minutes);
    items.emplace_back(text);
  }
  return items;
}

// The text after the first blank, at most 11 characters: the date of a weekend-day entry.
std::string EntryDate(std::string_view entry) {
  // An entry with no blank gives an empty date. Otherwise 11 characters are taken, the length of a
  // dd-mmm-yyyy date.
  const std::size_t blank = entry.find(' ');
  if (blank == std::string_view::npos) return {};
  return std::string(entry.substr(blank + 1, 11));
}

}  // namespace

const std::vector<std::string>& StartTimeItems() {
  // Built once, on the first call, and shared by every caller afterwards.
  static const std::vector<std::string> items = HourItems("00");
  return items;
}

const std::vector<std::string>& EndTimeItems() {
  static const std::vector<std::string> items = HourItems("59");
  return items;
}

std::vector<std::string> WeekendDays(std::string_view monthName, int year) {
  std::vector<std::string> days;
  const int month = MonthOfShortName(monthName);
  // MonthOfShortName gives 0 for a name it does not know, and IsValidDate rejects a year out of
  // range; either gives an empty list.
  if (month == 0 || !IsValidDate(year, month, 1)) return days;
  const TDateTime first = EncodeDate(year, month, 1);
  for (int day = 1; day <= DaysInMonth(year, month); ++day) {
    // Each day is reached as an offset of whole days from the first of the month.
    const TDateTime date = first + TDateTime(day - 1);
    const int weekday = DayOfWeek(date);
    if (weekday == kSunday) {
      days.push_back("Sun " + FormatDayMonthYear(date));
    } else if (weekday == kSaturday) {
      days.push_back("Sat " + FormatDayMonthYear(date));
    }
  }
  return days;
}

PeriodTexts DefaultPeriods(int year) {
  PeriodTexts periods;
  // Start and end times alternate: period 1 runs 1200-1559, period 2 2000-2359 and period 3
  // 0400-0759. Even fields match StartTimeItems and odd fields match EndTimeItems.
  periods.Times = {"1200", "1559", "2000", "2359", "0400", "0759"};

  std::string saturday;
  std::string sunday;
  // When August starts on a Thursday, its Saturdays are the 3rd, 10th and 17th, so the 17th and
  // the 18th are taken. An invalid year leaves the list empty, and both dates stay empty.
  const std::vector<std::string> days = WeekendDays("Aug", year);
  int saturdays = 0;
  for (std::size_t i = 0; i < days.size(); ++i) {
    // Only Saturday entries begin with "Sat", and the date part of an entry never holds that text.
    if (days[i].find("Sat") == std::string::npos) continue;
    if (++saturdays == 3) {
      saturday = EntryDate(days[i]);
      // Entries alternate Saturday and Sunday in date order, so the next one is the Sunday after.
      // The third Saturday falls on the 15th to the 21st, and in a 31-day month that Sunday always
      // exists.
      if (i + 1 < days.size()) sunday = EntryDate(days[i + 1]);
      break;
    }
  }
  // Periods 1 and 2 both fall on the Saturday, so their start and end dates are the same; period 3
  // falls on the Sunday.
  periods.Dates = {saturday, saturday, saturday, saturday, sunday, sunday};
  return periods;
}

}  // namespace harvane
