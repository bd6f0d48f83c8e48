// SPDX-License-Identifier: GPL-3.0-or-later
// The tool's own temporary files: named ".NAME.harvane-tmp-XXXXXX" beside the file NAME they will
// replace, so that one left by a killed run tells what it is, and locked for as long as they are
// open, so that a run can tell a live run's file from a dead one's.
#pragma once

#include <string>
#include <string_view>

#include "platform/file.h"

namespace harvane {

// True for a name of the tool's temporary files: ".", a name, ".harvane-tmp-" and six letters or
// digits.
bool IsTemporaryName(std::string_view name);
// What the temporary files for a file of that name begin with (a long name is cut so that the
// whole name stays within the system's limit).
std::string TemporaryPrefix(std::string_view targetName);
// Makes a new temporary file in folder for the file targetName, open for reading and writing and
// locked (exclusive) until it is closed; path is set to its path, or cleared when none could be
// made.
File CreateTemporaryFile(const std::string& folder, std::string_view targetName, std::string& path);
// A file for reading and writing that no folder lists, so that nothing of it is left however the
// process ends: in folder where the file system allows (an empty folder: nowhere), else in the
// system's temporary folder; where neither has unnamed files, a temporary file for targetName
// whose name is removed at once.
File CreateUnnamedFile(const std::string& folder, std::string_view targetName);

}  // namespace harvane
