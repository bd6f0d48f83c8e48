// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/files.h"

namespace harvane {
namespace {

bool Blank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

// The folder a new file at the path would be made in.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Empty when this process may do what mode asks of the path (the effective ids, as open uses),
// else the system's text.
std::string AccessProblem(const std::string& path, int mode) {
  if (::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0) return {};
  return SystemErrorText(errno);
}

std::string NewFileProblem(const std::string& path) {
  const std::string folder = FolderOf(path);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return SystemErrorText(errno);
  if (!S_ISDIR(st.st_mode)) return SystemErrorText(ENOTDIR);
  return AccessProblem(folder, W_OK | X_OK);
}

}  // namespace

std::string SystemErrorText(int error) {
  return std::generic_category().message(error);
}

std::string ReadProblem(const std::string& path) {
  if (!CanNameFile(path)) return SystemErrorText(EINVAL);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return SystemErrorText(errno);
  if (!S_ISREG(st.st_mode)) return "Not a regular file";
  return AccessProblem(path, R_OK);
}

bool IsWrittenThroughLink(const std::string& path) {
  struct stat st {};
  if (!CanNameFile(path) || ::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  if (::stat(path.c_str(), &st) != 0) return false;
  return S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode) ||
         S_ISSOCK(st.st_mode) || LeadsThroughSystemLink(path);
}

std::string WriteProblem(const std::string& path, WriteWay way) {
  if (Blank(path)) return {};
  if (!CanNameFile(path)) return SystemErrorText(EINVAL);
  if (path.ends_with('/')) return SystemErrorText(EISDIR);
  struct stat st {};
  // A replaced link is itself replaced, unless it is written through; an appended one is always
  // written through.
  const bool through = way == WriteWay::kAppend || IsWrittenThroughLink(path);
  // Standard output named as /dev/stdout is written where the process already writes it, whoever
  // may open the file behind it.
  if (way == WriteWay::kReplace && through && DuplicateOwnFile(path).Valid()) return {};
  const int found = through ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (found != 0) {
    if (errno != ENOENT) return SystemErrorText(errno);
    return NewFileProblem(path);
  }
  if (S_ISDIR(st.st_mode)) return SystemErrorText(EISDIR);
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
    return {};
  }
  if (through) return AccessProblem(path, W_OK);
  // A new file beside it takes its place; where the folder admits none, it is rewritten in place.
  const std::string beside = NewFileProblem(path);
  if (beside.empty() || S_ISLNK(st.st_mode)) return beside;
  return AccessProblem(path, W_OK).empty() ? std::string() : beside;
}

}  // namespace harvane
