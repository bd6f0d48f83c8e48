// SPDX-License-Identifier: GPL-3.0-or-later
// What the running process knows of its surroundings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace harvane {

// The value of an environment variable; nothing when it is not set.
std::optional<std::string> EnvironmentVariable(const char* name);
// The home folder of the user running the process, from the system's account database; empty
// when it has none.
std::string AccountHome();
// The system's folder for temporary files; empty when there is none.
std::string TemporaryFolder();
// A number that tells this process from the others running now.
std::uint64_t ProcessId();

}  // namespace harvane
