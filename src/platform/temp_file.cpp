// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/temp_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <initializer_list>
#include <optional>
#include <random>

#include "platform/files.h"
#include "platform/process.h"

namespace harvane {
namespace {

// A temporary name is ".", at most room bytes of the target's name, this mark and
// kTempSuffixLength characters drawn from kLetters.
constexpr std::string_view kTempMark = ".harvane-tmp-";
constexpr std::size_t kTempSuffixLength = 6;
// The longest single name the system takes. TemporaryPrefix keeps 1 + 13 + 6 = 20 of these bytes
// for the dot, the mark and the suffix.
constexpr std::size_t kNameMax = 255;
// Only name clashes and interruptions use up attempts; any other open failure ends the loop at
// once.
constexpr int kTempAttempts = 100;
constexpr std::string_view kLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::minstd_rand& Random() {
  // Each thread seeds its own engine once, from the steady clock mixed with the process id, so
  // that runs started together draw different names. A clash is still caught by the exclusive
  // create below.
  thread_local std::minstd_rand random([] {
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return static_cast<std::minstd_rand::result_type>(now ^ (ProcessId() << 16));
  }());
  return random;
}

std::string JoinName(const std::string& folder, std::string_view name) {
  std::string path = folder;
  // A folder that already ends in "/" gets no second one; an empty folder gives "/name", a name in
  // the root.
  if (!path.ends_with('/')) path.push_back('/');
  path.append(name);
  return path;
}

}  // namespace

bool IsTemporaryName(std::string_view name) {
  // The shortest accepted name is 20 bytes, as in "..harvane-tmp-Ab12Cd" for an empty target name.
  // The first byte must be the dot that TemporaryPrefix puts there.
  if (name.size() < 1 + kTempMark.size() + kTempSuffixLength || name.front() != '.') return false;
  const std::string_view suffix = name.substr(name.size() - kTempSuffixLength);
  if (suffix.find_first_not_of(kLetters) != std::string_view::npos) return false;
  // The mark must sit directly before the six-character suffix. Any text between the leading dot
  // and the mark counts as the target name.
  return name.substr(name.size() - kTempSuffixLength - kTempMark.size(), kTempMark.size()) ==
         kTempMark;
}

std::string TemporaryPrefix(std::string_view targetName) {
  // room = 255 - 1 - 13 - 6 = 235. A target name longer than that is cut, so the full name is
  // never longer than 255 bytes.
  const std::size_t room = kNameMax - 1 - kTempMark.size() - kTempSuffixLength;
  std::string prefix = ".";
  prefix.append(targetName.substr(0, room)).append(kTempMark);
  return prefix;
}

File CreateTemporaryFile(const std::string& folder, std::string_view targetName,
                         std::string& path) {
  const std::string prefix = TemporaryPrefix(targetName);
  for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
    std::string name = prefix;
    for (std::size_t i = 0; i < kTempSuffixLength; ++i)
      name.push_back(kLetters[Random()() % kLetters.size()]);
    path = JoinName(folder, name);
    SystemError error;
    // A new file is asked for and links are not followed, so an existing entry of that name is
    // never opened and a clash shows up as kExists.
    File file = OpenFile(
        path,
        OpenMode{
            .Read = true, .Write = true, .Create = true, .Exclusive = true, .FollowLinks = false},
        &error);
    if (!file.Valid()) {
      // Only a clash (kExists) or an interrupted call (EINTR) tries a new name. A failure such as
      // a missing folder or no permission stops at once, and path is then cleared.
      if (error.What != SystemError::Kind::kExists && error.Code != EINTR) break;
      continue;
    }
    // Another run that cleans up takes the lock before it removes a file: a file whose lock is
    // taken, or that is gone once it is locked, is given up for another name.
    const File::LockResult lock = file.TryLock(File::LockKind::kExclusive);
    // Comparing the open handle's identity with what the path names now, without following links,
    // shows whether the name was removed or replaced between the open and the lock.
    const std::optional<FileStatus> made = file.Status();
    const std::optional<FileStatus> named = StatusOf(path, false);
    const bool ours = made && named && made->Identity == named->Identity;
    // Any lock result other than kHeldElsewhere keeps the file, provided the path still names it.
    if (lock != File::LockResult::kHeldElsewhere && ours) return file;
    // The name is removed only while it still leads to this file, so a file that another run put
    // there is never deleted.
    if (ours) RemoveFile(path);
  }
  // Clearing path is how the caller tells that every attempt failed.
  path.clear();
  return File();
}

File CreateUnnamedFile(const std::string& folder, std::string_view targetName) {
  if (!folder.empty()) {
    // O_TMPFILE makes a file with no name in the folder's file system, with mode 0600. O_CLOEXEC
    // keeps the handle from programs this process starts.
    File file(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (file.Valid()) return file;
  }
  // This is reached when folder is empty or its file system refused an unnamed file.
  const std::string tempFolder = TemporaryFolder();
  if (!tempFolder.empty()) {
    File file(::open(tempFolder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (file.Valid()) return file;
  }
  // File systems without unnamed files: a named one, its name removed at once.
  for (const std::string& at : {folder, tempFolder}) {
    if (at.empty()) continue;
    std::string path;
    // "records" stands in for an empty target name, so that the prefix is not a bare ".".
    File file = CreateTemporaryFile(at, targetName.empty() ? "records" : targetName, path);
    if (!file.Valid()) continue;
    ::unlink(path.c_str());
    return file;
  }
  // Neither folder gave an unnamed file or a named temporary one.
  return File();
}

}  // namespace harvane
