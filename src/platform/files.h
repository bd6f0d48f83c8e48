// SPDX-License-Identifier: GPL-3.0-or-later
// File services the engine and the set-up need from the operating system.
#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace harvane {

// False for a text that no file can be named by: one with a NUL byte, which the system would cut
// short and take for the name of another file.
bool CanNameFile(const std::string& path);
// True when something (file, directory, device) exists at the path, links followed.
bool PathExists(const std::string& path);
// True when the path names an existing directory, links followed.
bool IsDirectory(const std::string& path);
// Removes a regular file or a link at the path; never a directory, device or other special file.
// Returns true when nothing of that kind is left at the path.
bool DeleteOutputFile(const std::string& path);
// Full path of the running executable, or empty when it cannot be found.
std::string ExecutablePath();
// The last-write time of an open regular file; nothing for other kinds of file.
std::optional<std::time_t> RegularFileWriteTime(int fd);

}  // namespace harvane
