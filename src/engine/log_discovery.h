// Finding the logs below the source directory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/datetime.h"

namespace harvane {

// One log found: its upper-cased name, shown and sorted on, and the path it is opened by.
struct LogEntry {
  std::string Name;
  std::string Path;
};

// Logs of a run in byte order of their upper-cased names; a second log of the same name is ignored.
class TLogList {
 public:
  void Clear() { entries_.clear(); }
  // False when a log of that name is already listed.
  bool Add(std::string name, std::string path);
  std::size_t Count() const { return entries_.size(); }
  const LogEntry& operator[](std::size_t index) const { return entries_[index]; }

 private:
  std::vector<LogEntry> entries_;
};

// The name pattern for the "File Extension" field: "." and the trimmed, upper-cased extension
// (one leading "." dropped); "LOG" when that is empty.
std::string LogNamePattern(std::string_view extension);

// Lists the logs of a directory path that ends with "/" and of every directory below it: the
// regular files whose upper-cased name contains the pattern and that can be opened for reading.
void FindLogs(const std::string& directory, std::string_view pattern, TLogList& logFiles);

// Last-write date and time of a readable regular file in local time with even seconds, held within
// 1980-01-01 .. 2107-12-31 23:59:58; 0 when the file cannot be opened or is not a regular file.
TDateTime FileDateTime(std::string_view path);

}  // namespace harvane
