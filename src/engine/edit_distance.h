// SPDX-License-Identifier: GPL-3.0-or-later
// How far apart two call signs are, as counted for a busted call.
#pragma once

#include <string_view>

namespace harvane {

// The Damerau-Levenshtein distance between two byte texts (inserted, deleted and changed
// characters and swaps of neighbours, in any sequence, each counting one), when it is at most
// 2; 3 for anything farther.
int EditDistanceWithin2(std::string_view a, std::string_view b);

}  // namespace harvane
