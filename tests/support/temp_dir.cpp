// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/temp_dir.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace harvane::testing {

TempDir::TempDir() {
  // mkdtemp replaces XXXXXX in place with a unique name and creates the directory, which is why it
  // needs the writable buffer from data(); on failure it throws, so no test runs without its
  // folder.
  std::string pattern = (std::filesystem::temp_directory_path() / "harvane-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // Errors from removal go into ec and are dropped, so the destructor never throws.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::operator/(std::string_view relative) const {
  return (path_ / relative).string();
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  // A bare file name has no parent part and skips the creation of directories.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::filesystem::path& path) {
  // A file that cannot be opened yields an empty string, because reading the failed stream stops
  // at once.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace harvane::testing
