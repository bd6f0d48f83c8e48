// SPDX-License-Identifier: GPL-3.0-or-later
// Places where a test may stop, kill or disturb the process, to show what a crash or a race at
// that point leaves behind.
#pragma once

#include <string_view>

namespace harvane {

// Does nothing in the programs as built; a test program links its own version in its place.
void FaultPoint(std::string_view where);

}  // namespace harvane
