// SPDX-License-Identifier: GPL-3.0-or-later
// The local wall clock, replaceable so that tests can fix "today".
#pragma once

#include <functional>

#include "platform/datetime.h"

namespace harvane {

using ClockFunction = std::function<TDateTime()>;

// The current local date and time.
TDateTime SystemNow();

}  // namespace harvane
