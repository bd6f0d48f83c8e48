// SPDX-License-Identifier: GPL-3.0-or-later
// File services the engine and the set-up need from the operating system, by path.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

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

// What is at the path: the link itself, or with followLinks the file it leads to. Nothing when
// nothing is there or it cannot be looked at; error tells which.
std::optional<FileStatus> StatusOf(const std::string& path, bool followLinks,
                                   SystemError* error = nullptr);
// Opens the file at the path as the mode says.
File OpenFile(const std::string& path, const OpenMode& mode, SystemError* error = nullptr);
// Opens a folder for listing, whatever the length of its path.
File OpenFolder(std::string_view path);
// Opens a regular file (or a link to one) for reading, whatever the length of its path; nothing
// for anything else, without opening a FIFO or device: opening some of them has effects or blocks.
File OpenRegularFile(std::string_view path);
// Removes the name of a file (not of a folder).
bool RemoveFile(const std::string& path);
// Moves the file at from to the path to, in place of what was there.
bool RenameFile(const std::string& from, const std::string& to);
// Puts each of two files at the other's path in one step; false, with nothing changed, where the
// system cannot.
bool ExchangeFiles(const std::string& a, const std::string& b);
// Makes a folder that only its owner may enter; true when it was made or something is there.
bool MakeFolder(const std::string& path);
// Returns when the folder's entries (files made, renamed or removed in it) are on the disk.
bool SyncFolder(const std::string& path);
// The path with every link resolved, absolute; nothing when a step is missing.
std::optional<std::string> ResolvedPath(const std::string& path);
// True when the path leads through a link that the system itself keeps for an open file (a
// process's "/proc/self/fd" entry, as "/dev/stdout" is): replacing the file it leads to would
// replace what another program gave the process.
bool LeadsThroughSystemLink(const std::string& path);

// When the path leads, through links the system keeps, to one of this process's own open files
// (as /dev/stdout leads to standard output), a second handle on that open file that shares its
// position, so that what is written through it lands where the process writes; nothing otherwise.
File DuplicateOwnFile(const std::string& path);

// Adds the whole contents of source behind the end of target, through buffer. On failure a
// regular target is cut back to its former size, so that a failed append adds nothing. The fault
// point "append-write" comes before each write.
bool AppendContents(File& target, File& source, std::vector<char>& buffer);

}  // namespace harvane
