// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>

namespace harvane {

bool CanNameFile(const std::string& path) {
  return path.find('\0') == std::string::npos;
}

bool PathExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && CanNameFile(path) && ::stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return !path.empty() && CanNameFile(path) && ::stat(path.c_str(), &st) == 0 &&
         S_ISDIR(st.st_mode);
}

bool DeleteOutputFile(const std::string& path) {
  struct stat st {};
  if (path.empty() || !CanNameFile(path) || ::lstat(path.c_str(), &st) != 0) return true;
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return false;
  return ::unlink(path.c_str()) == 0;
}

std::string ExecutablePath() {
  std::array<char, 4096> buf{};
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  return std::string(buf.data(), static_cast<std::size_t>(n));
}

std::optional<std::time_t> RegularFileWriteTime(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return st.st_mtime;
}

}  // namespace harvane
