// SPDX-License-Identifier: GPL-3.0-or-later
// One assembly run: every log below the source directory into the header, soapbox and QSO files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log_discovery.h"
#include "platform/datetime.h"

namespace harvane {

// Everything one run takes from the window; texts as the controls hold them, untrimmed.
struct RunInputs {
  std::string SourceDir;
  std::string Extension = "log";
  std::string HeaderColumns[5];
  std::string SeparatorName = "Comma";
  std::string HeaderOutFile;
  std::string SoapboxOutFile;
  std::string QsoOutFile1;
  std::string QsoOutFile2;
  std::string QsoOutFile3;
  int ProcessIndex = 0;
  bool IncludeMode = false;
  bool SeparateFiles = true;
  bool ConvertKHz = true;
  TDateTime Period1Start, Period1End, Period2Start, Period2End, Period3Start, Period3End;
  // Minutes after each period's end that still count in it; 0 when no overrun is allowed.
  int OverrunMinutes = 0;
  std::string ErrorsPath;
  // The search the run checks made just before, taken over instead of searching again; empty
  // (not Done) to search.
  LogSearch* Listed = nullptr;
};

// The run's progress output, and the way a front asks a run to stop.
class StatusLines {
 public:
  virtual ~StatusLines() = default;
  virtual void Clear() = 0;
  virtual void Add(std::string_view line) = 0;
  // done of total logs read; called with 0 once the logs are listed, then after each log.
  virtual void Progress(std::size_t /*done*/, std::size_t /*total*/) {}
  // Asked between logs; true stops the run with every output file left as it was.
  virtual bool StopRequested() { return false; }
};

// What a run counted, as its two totals lines show it.
struct RunTotals {
  std::size_t LogsRead = 0;       // listed logs that were opened
  std::size_t LogsNotOpened = 0;  // "Could not open: " lines
  std::size_t LogsSkipped = 0;    // "Skipped (...): " lines
  std::size_t QsoLines = 0;       // every QSO line handed to the QSO extractor
  std::size_t InProcessedPeriods = 0;
  std::size_t InOtherPeriods = 0;
  std::size_t NotInAnyPeriod = 0;
  std::size_t Incomplete = 0;
  std::size_t OutOfBand = 0;
  std::size_t InvalidDateTime = 0;
  std::size_t Errors() const { return NotInAnyPeriod + Incomplete + OutOfBand + InvalidDateTime; }
};

// How a run ended.
struct RunOutcome {
  // Stopped on request: no output file was replaced and no error record was kept.
  bool Stopped = false;
  // A "Could not ..." line was printed, or no log was found.
  bool HadTrouble = false;
  // Counted up to the end of the run, or up to the stop.
  RunTotals Totals;
};

// Status lines kept in memory.
class StatusLineList : public StatusLines {
 public:
  void Clear() override { lines_.clear(); }
  void Add(std::string_view line) override { lines_.emplace_back(line); }
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

RunOutcome AssembleLogs(const RunInputs& inputs, TLogList& logFiles, StatusLines& status);

}  // namespace harvane
