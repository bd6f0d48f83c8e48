// SPDX-License-Identifier: GPL-3.0-or-later
// The --version text of both programs, in the form GNU programs print it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace harvane {

// "PROGRAM (Harvane Log Pre-Processor) VERSION", the git revision of the build, whether the fast
// text scan is on, the given lines (the window's Qt version), then the copyright and licence.
std::string VersionText(std::string_view program, const std::vector<std::string>& moreLines);

}  // namespace harvane
