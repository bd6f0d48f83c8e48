// SPDX-License-Identifier: GPL-3.0-or-later
// What a run reports besides its status lines: one value per log, the progress, and the way a front
// asks a run to stop. The window's table and the batch command's CSV report show these values; no
// front decides a figure of its own.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace harvane {

// One row of the table of logs: a log the run listed and read, could not open, or skipped.
struct LogReport {
  enum class State { kRead, kCouldNotOpen, kSkipped };
  State What = State::kRead;
  // Why the log was not opened (the system's text) or skipped ("same name as an earlier log");
  // empty for a log that was read.
  std::string Reason;
  // The path the log was opened by, and its folder relative to the source folder ("" for the
  // source folder itself) and its file name as found.
  std::string Path;
  std::string Folder;
  std::string FileName;
  // The call sign as the header extractor takes it, trimmed; empty when the log has none.
  std::string Call;
  // Every QSO line handed to the QSO extractor, and where each went.
  std::size_t QsoLines = 0;
  std::size_t InPeriod[3] = {0, 0, 0};
  std::size_t NotInAnyPeriod = 0;
  std::size_t Incomplete = 0;
  std::size_t OutOfBand = 0;
  std::size_t InvalidDateTime = 0;
  // The warnings printed after the log's "Processing: " line, without their "Warning: " prefix.
  std::vector<std::string> Warnings;

  std::size_t Errors() const { return NotInAnyPeriod + Incomplete + OutOfBand + InvalidDateTime; }
};

// How a front follows a run and stops it. Called on the run's own thread.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // done of total logs read; called with 0 once the logs are listed, then after each log.
  virtual void Progress(std::size_t /*done*/, std::size_t /*total*/) {}
  // Asked between logs; true stops the run with every output file left as it was.
  virtual bool StopRequested() { return false; }
  // Once for each log when it has been read (or found unreadable), and once for each log the
  // search skipped, in the order of the status lines.
  virtual void LogReported(const LogReport& /*report*/) {}
};

}  // namespace harvane
