// SPDX-License-Identifier: GPL-3.0-or-later
// Test helpers: a temporary directory removed at the end of the test, and small file helpers.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace harvane::testing {

// A fresh directory under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Path() / relative, as a string.
  std::string operator/(std::string_view relative) const;

 private:
  std::filesystem::path path_;
};

// Writes bytes to a file, creating its directories.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);
// The whole file as bytes; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

}  // namespace harvane::testing
