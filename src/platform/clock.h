// SPDX-License-Identifier: GPL-3.0-or-later
// The local wall clock, replaceable so that tests can fix "today".
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/datetime.h"

namespace harvane {

using ClockFunction = std::function<TDateTime()>;

// The current local date and time.
TDateTime SystemNow();

// A moment on the local calendar, its parts as the system gives them.
struct LocalTime {
  long long Year = 1970;
  int Month = 1;   // 1 to 12
  int Day = 1;     // 1 to 31
  int Hour = 0;    // 0 to 23
  int Minute = 0;  // 0 to 59
  int Second = 0;  // 0 to 60, a leap second included
};

// A moment given in seconds since 1970-01-01 00:00 UTC on the local calendar; nothing when the
// system cannot express it.
std::optional<LocalTime> LocalTimeOf(std::int64_t seconds);

}  // namespace harvane
