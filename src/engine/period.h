// SPDX-License-Identifier: GPL-3.0-or-later
// A contest period as one value, and the contest's three of them.
#pragma once

#include <array>
#include <cstddef>

#include "platform/datetime.h"

namespace harvane {

// The window in which a period's QSOs count; both limits belong to it.
struct Period {
  TDateTime Start;
  TDateTime End;
};

inline constexpr std::size_t kPeriodCount = 3;

// Periods 1, 2 and 3, in that order.
using PeriodLimits = std::array<Period, kPeriodCount>;

}  // namespace harvane
