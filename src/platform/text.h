// SPDX-License-Identifier: GPL-3.0-or-later
// Small text helpers shared by every layer.
#pragma once

#include <string>
#include <string_view>

namespace harvane {

// Removes every leading and trailing character whose code is 32 or less.
std::string_view Trim(std::string_view text);
// Removes every trailing character whose code is 32 or less.
std::string_view RightTrim(std::string_view text);
// Letters a to z become A to Z; every other byte stays.
std::string UpperAscii(std::string_view text);
// Compares two texts with the ASCII letter case ignored.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
// A file name or path as shown in a status line or a record: every character whose code is below
// 32 becomes "?", so that a name cannot break a line or fake another.
std::string Shown(std::string_view text);

}  // namespace harvane
