// SPDX-License-Identifier: GPL-3.0-or-later
// The hour lists of the period fields, the weekend days of a month and the default contest periods.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace harvane {

// The six period fields in the order the window lists them: period 1 start, period 1 end,
// period 2 start, period 2 end, period 3 start, period 3 end.
inline constexpr std::size_t kPeriodFieldCount = 6;

// The 24 items of a start-time list: "0000", "0100" ... "2300".
const std::vector<std::string>& StartTimeItems();
// The 24 items of an end-time list: "0059", "0159" ... "2359".
const std::vector<std::string>& EndTimeItems();

// Every Saturday and Sunday of the month in date order, as "Sat dd-mmm-yyyy" or "Sun dd-mmm-yyyy".
// The month is an English three-letter abbreviation in any letter case; any other name, or a year
// outside 1..9999, gives an empty list.
std::vector<std::string> WeekendDays(std::string_view monthName, int year);

// Date and time texts of the six period fields, in field order.
struct PeriodTexts {
  std::array<std::string, kPeriodFieldCount> Dates;
  std::array<std::string, kPeriodFieldCount> Times;
};

// The default periods of a year: the third Saturday of August 1200-1559 and 2000-2359, and the
// Sunday after it 0400-0759, dates as dd-mmm-yyyy.
PeriodTexts DefaultPeriods(int year);

}  // namespace harvane
