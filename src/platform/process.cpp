// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/process.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace harvane {

// std::getenv gives a null pointer for an unset variable, which is turned into nothing here; any
// other value, even an empty one, is copied into an owned string.
std::optional<std::string> EnvironmentVariable(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

std::string AccountHome() {
  // The entry is looked up by the real user id, not by any name. A missing entry or a null pw_dir
  // gives an empty string rather than a failure.
  const passwd* entry = ::getpwuid(::getuid());
  return entry && entry->pw_dir ? std::string(entry->pw_dir) : std::string();
}

std::string TemporaryFolder() {
  std::error_code error;
  // The error_code overload reports failure instead of throwing, and any path it returned
  // alongside an error is thrown away.
  const std::string folder = std::filesystem::temp_directory_path(error).string();
  return error ? std::string() : folder;
}

std::uint64_t ProcessId() {
  return static_cast<std::uint64_t>(::getpid());
}

}  // namespace harvane
