// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/clock.h"

#include <ctime>

namespace harvane {

// Seconds and nanoseconds come from the realtime clock and are turned into local calendar parts;
// the nanoseconds are cut to whole milliseconds.
TDateTime SystemNow() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  std::tm local{};
  ::localtime_r(&ts.tv_sec, &local);
  // A leap second shows as tm_sec 60 and is held at 59 here, so the time stays inside its minute.
  return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         EncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
                    static_cast<int>(ts.tv_nsec / 1000000));
}

std::optional<LocalTime> LocalTimeOf(std::int64_t seconds) {
  const std::time_t moment = static_cast<std::time_t>(seconds);
  std::tm local{};
  // localtime_r gives null when the moment cannot be put on the local calendar, which becomes
  // nullopt. Unlike SystemNow, a leap second is passed on as 60.
  if (::localtime_r(&moment, &local) == nullptr) return std::nullopt;
  return LocalTime{static_cast<long long>(local.tm_year) + 1900,
                   local.tm_mon + 1,
                   local.tm_mday,
                   local.tm_hour,
                   local.tm_min,
                   local.tm_sec};
}

}  // namespace harvane
