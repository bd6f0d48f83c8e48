// SPDX-License-Identifier: GPL-3.0-or-later
// The header extractor: one summary record per call sign with the chosen header columns.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/output_files.h"

namespace harvane {

// What TCabHeader::WriteRecord did with a log.
enum class HeaderRecord {
  kWritten,
  kNoCallsignLine,      // none of the log's header lines held "CALLSIGN:"
  kEmptyCall,           // the call sign is empty after trimming
  kCallAlreadyWritten,  // an earlier log had the same call sign
};

class TCabHeader {
 public:
  TCabHeader(OutputFiles& outputs, const std::string& outPath, std::string_view separatorName);

  // BLANK adds nothing; CAT-POWER and CAT-ASSISTED become the full tag names.
  void AddColumn(std::string_view name);
  // Keeps the line unless the log's kept header lines would pass kKeptLinesLimit with it; false
  // for a line not kept, which then counts for nothing, and for every header line after it.
  bool AddLine(std::string_view line);
  void ClearLines();
  HeaderRecord WriteRecord();
  // True when a header line of the log was not kept since the last ClearLines.
  bool LinesDropped() const { return dropped_; }

  const std::vector<std::string>& Columns() const { return columns_; }
  const std::string& Call() const { return call_; }
  char Separator() const { return separator_; }

 private:
  OutputFiles& outputs_;
  OutputFiles::OutputId outId_;
  std::vector<std::string> lines_;
  std::vector<std::string> columns_;
  std::unordered_set<std::string> writtenCalls_;
  std::string call_;
  std::size_t keptSize_ = 0;
  bool dropped_ = false;
  bool sawCallsign_ = false;
  char separator_ = ',';
  std::string record_;
};

}  // namespace harvane
