// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the logs below the source directory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/datetime.h"
#include "platform/file_identity.h"

namespace harvane {

// One log found: its upper-cased name, shown and sorted on, the path it is opened by (the
// directory as walked followed by the name as found) and the file it named when it was listed.
struct LogEntry {
  std::string Name;
  std::string Path;
  FileIdentity Identity;
};

// Something the search met and did not list, in the order found; Path as for LogEntry.
struct SearchNote {
  enum class Kind {
    kSameName,        // "Skipped (same name as an earlier log): "
    kRunOutput,       // "Skipped (an output of this run): "
    kDirectoryLink,   // "Skipped (directory link): "
    kCouldNotSearch,  // "Could not search: "
    kCouldNotOpen,    // "Could not open: "
    kTemporaryFile,   // "Skipped (temporary file of an interrupted run): "
    kLiveTemporary,   // "Skipped (temporary file of a run in progress): "
  };
  Kind What = Kind::kSameName;
  std::string Path;
  // The file met, for kSameName and kRunOutput.
  FileIdentity Identity;
};

// The status line of a note: its text followed by the path.
std::string NoteLine(const SearchNote& note);

// Logs of a run in byte order of their upper-cased names; a second log of the same name is ignored.
class TLogList {
 public:
  void Clear() { entries_.clear(); }
  // False when a log of that name is already listed.
  bool Add(std::string name, std::string path, FileIdentity identity = {});
  // Replaces the list with these entries, sorted once; of equal names the earliest one stays.
  void Assign(std::vector<LogEntry> entries);
  std::size_t Count() const { return entries_.size(); }
  const LogEntry& operator[](std::size_t index) const { return entries_[index]; }

 private:
  std::vector<LogEntry> entries_;
};

// What one search found, kept so that a run started at once need not search again.
struct LogSearch {
  bool Done = false;
  TLogList Logs;
  std::vector<SearchNote> Notes;
};

// The name pattern for the "File Extension" field: "." and the trimmed, upper-cased extension
// (one leading "." dropped); "LOG" when that is empty.
std::string LogNamePattern(std::string_view extension);

// Adds to logFiles the logs of a directory path that ends with "/" and of every directory below
// it: the regular files (or links to them) whose upper-cased name contains the pattern and that
// can be opened for reading. A directory's own files come before the directories below it, depth
// first, entries in byte order of their names; of equal upper-cased names the first found stays.
// Links to directories are not followed. What is met and not listed is noted in the order found:
// a later log of a listed name, a candidate that is one of runOutputs, a temporary file of this
// program's (see platform/temp_file.h), a directory link, a directory that cannot be listed or
// entered (the given one included) and a log that cannot be opened.
// FIFOs, sockets and devices are passed over without a note and never opened. Paths of any length
// are searched; directory notes carry no trailing "/".
void FindLogs(const std::string& directory, std::string_view pattern,
              const std::vector<FileIdentity>& runOutputs, TLogList& logFiles,
              std::vector<SearchNote>& notes);

// Last-write date and time of a readable regular file in local time with even seconds, held within
// 1980-01-01 .. 2107-12-31 23:59:58; 0 when the file cannot be opened or is not a regular file.
TDateTime FileDateTime(std::string_view path);

}  // namespace harvane
