// SPDX-License-Identifier: GPL-3.0-or-later
// What a run reports besides its status lines: one value per log, the progress, the way a front
// asks a run to stop, and how the run ended. The window's table and the batch command's CSV report
// show these values; no front decides a figure of its own.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cab_header.h"
#include "engine/cab_qso.h"
#include "engine/cab_soapbox.h"
#include "engine/cross_check.h"
#include "engine/log_discovery.h"

namespace harvane {

// One row of the table of logs: a log the run listed and read, could not open, or skipped.
struct LogReport {
  enum class State {
    kRead,
    kCouldNotOpen,
    kSkipped,
    // Opened, but given up part way ("Could not read: "): its figures count what was read.
    kCouldNotRead,
  };
  State What = State::kRead;
  // Why the log was not opened or read (the system's text, "Permission denied") or skipped
  // ("same name as an earlier log"); empty for a log that was read.
  std::string Reason;
  // The path the log was opened by, and its folder relative to the source folder ("" for the
  // source folder itself) and its file name as found.
  std::string Path;
  std::string Folder;
  std::string FileName;
  // The call sign as the header extractor takes it, trimmed; empty when the log has none.
  std::string Call;
  // Every QSO line handed to the QSO extractor, and where each went. InPeriod counts the lines of
  // each period whatever the processing mode; the other four are the lines of the errors file.
  std::size_t QsoLines = 0;
  std::size_t InPeriod[3] = {0, 0, 0};
  std::size_t NotInAnyPeriod = 0;
  std::size_t Incomplete = 0;
  std::size_t OutOfBand = 0;
  std::size_t InvalidDateTime = 0;
  // The log's warnings, without their "Warning: " prefix. They say what the status lines say;
  // the repeated-call-sign warning also names the log that had the call sign first.
  std::vector<std::string> Warnings;
  // What the cross-check found in the log, once the step is done; nothing when it is off. A log
  // that was not read counts nothing.
  std::optional<XcCounts> CrossCheck;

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
  // search skipped or could not open, in the order of the status lines, each after its lines.
  virtual void LogReported(const LogReport& /*report*/) {}
  // The cross-check has begun, after the last log was read; StopRequested is asked now and then
  // during it.
  virtual void CrossChecking() {}
  // Once for each listed log when the cross-check is done: index counts the LogReported calls
  // from 0, and counts is what the log's report now holds in CrossCheck.
  virtual void LogCrossChecked(std::size_t /*index*/, const XcCounts& /*counts*/) {}
};

// Logs' cross-check figures, each with its index among the reported logs.
using LogCrossChecks = std::vector<std::pair<std::size_t, XcCounts>>;

// What a run counted, as its two totals lines show it.
struct RunTotals {
  std::size_t LogsRead = 0;       // listed logs that were opened
  std::size_t LogsNotOpened = 0;  // "Could not open: " lines
  std::size_t LogsSkipped = 0;    // "Skipped (...): " lines
  std::size_t QsoLines = 0;       // every QSO line handed to the QSO extractor
  // Lines of a processed period that went to its QSO file, and those whose QSO file is blank.
  std::size_t InProcessedPeriods = 0;
  std::size_t NotWritten = 0;
  std::size_t InOtherPeriods = 0;
  std::size_t NotInAnyPeriod = 0;
  std::size_t Incomplete = 0;
  std::size_t OutOfBand = 0;
  std::size_t InvalidDateTime = 0;
  std::size_t Errors() const { return NotInAnyPeriod + Incomplete + OutOfBand + InvalidDateTime; }
};

// How a run ended: kFailed when a "Could not ..." line was printed, no log was found, or QSO lines
// were read of which none is in a processed period; kDoneWithWarnings when a "Warning: " line was
// printed; kStopped before the commit, with no output file replaced and no error record kept,
// except in the outputs written straight to their path, which are incomplete.
enum class RunEnd { kDone, kDoneWithWarnings, kFailed, kStopped };

struct RunOutcome {
  RunEnd End = RunEnd::kDone;
  // Why a stopped run stopped.
  enum class StopReason {
    kRequested,
    kOutOfMemory,
    kErrorsFileInUse,  // another run appended to the errors file, and the run was not to wait
  };
  StopReason Why = StopReason::kRequested;
  // The outputs a stopped run had written straight to their path.
  std::vector<std::string> IncompleteOutputs;
  // "Warning: " lines printed.
  std::size_t Warnings = 0;
  // One status line per failure, as printed: "Could not write: PATH: REASON", "Could not open:
  // PATH", "No logs found under ...", "Warning: none of the N QSO lines read is in a processed
  // period" and the like.
  std::vector<std::string> Failures;
  // Counted up to the end of the run, or up to the stop.
  RunTotals Totals;
};

// The run's progress output: an ordered list of lines that the run empties and appends to.
class StatusLines {
 public:
  virtual ~StatusLines() = default;
  virtual void Clear() = 0;
  virtual void Add(std::string_view line) = 0;
};

// What reading one log found beside its figures: whether it was read, and the facts its warnings
// are made of.
struct LogFindings {
  enum class Reading {
    kRead,
    kNotOpened,  // Reason says why
    kNotRead,    // given up part way: out of memory
  };
  Reading Read = Reading::kRead;
  std::string Reason;
  HeaderRecord Header = HeaderRecord::kWritten;
  // The call sign the header extractor took, untrimmed.
  std::string HeaderCall;
  SoapboxBlock Soapbox = SoapboxBlock::kWritten;
  bool HeaderLinesDropped = false;
  bool SoapboxLinesDropped = false;
};

// Where the QSO lines of each period go in a run: to a QSO file, to none (the period is processed
// but its file is blank) or nowhere (another period is processed).
struct PeriodOutputs {
  bool Processed[3] = {true, true, true};
  bool HasFile[3] = {true, true, true};
};

// The run's reporting, in the order of its status lines: each log's "Processing: " line, its
// warnings and figures, the search's notes, and the closing lines and outcome of the run. The
// figures of a log are counted here while it is read.
class RunReport {
 public:
  RunReport(std::string sourceDir, const PeriodOutputs& periods, StatusLines& status,
            RunObserver& observer);

  // Keeps every row reported, for Rows().
  void KeepRows() { keepRows_ = true; }

  // Opens the report of a listed log: its "Processing: " line.
  void BeginLog(const LogEntry& log);
  // One QSO line of the log being read, with the QSO extractor's result.
  void CountQso(int result) {
    ++current_.QsoLines;
    switch (result) {
      case kQsoNoPeriod:
        ++current_.NotInAnyPeriod;
        break;
      case kQsoIncomplete:
        ++current_.Incomplete;
        break;
      case kQsoOutOfBand:
        ++current_.OutOfBand;
        break;
      case kQsoInvalidDateTime:
        ++current_.InvalidDateTime;
        break;
      default:
        ++current_.InPeriod[result - 1];
        break;
    }
  }
  // Closes the report of the log begun last: its warnings, its part of the totals and its figures
  // for the observer.
  void ReportLog(const LogFindings& findings);

  // The search's notes, reported after the logs; the reasons of the logs it could not open are
  // asked of the system here.
  void SetNotes(std::vector<SearchNote> notes);

  // The run was stopped before its commit: "Stopped: no output file was replaced", or the outputs
  // it wrote straight to their path, which are incomplete now; after the reason, when it is not a
  // request.
  RunOutcome ReportStop(RunOutcome::StopReason why, std::vector<std::string> incomplete);
  // The run listed no log: the notes, "No logs found under ..." and "No output file was replaced".
  RunOutcome ReportNoLogs(std::string_view pattern);
  // The cross-check is done: each listed log's figures, in the order the logs were begun, go to
  // its report and the observer; the totals make a status line of ReportRun.
  void ReportCrossCheck(const CrossCheck& check);
  // The listed log begun last, as far as it is reported.
  const LogReport& Current() const { return current_; }
  // The run completed: the notes, the temporary files of killed runs that it removed, the outputs
  // that could not be written, the totals and the closing lines.
  RunOutcome ReportRun(const std::vector<std::string>& removedTemporaries,
                       const std::vector<OutputFiles::Failure>& unwritten,
                       std::string_view errorsPath);

  // The rows reported so far (kept after KeepRows), then those of the notes not yet reported.
  std::vector<LogReport> Rows() const;
  const RunTotals& Totals() const { return outcome_.Totals; }

 private:
  void Add(std::string line);
  void Fail(std::string line);
  void Warn(std::string shown, std::string text);
  void Report(LogReport& report);
  void CountRead(const LogReport& log);
  void ReportReadLog(const LogFindings& findings);
  void ReportNotes();
  void Place(LogReport& report, const std::string& path) const;
  RunOutcome Finish();

  std::string sourceDir_;
  PeriodOutputs periods_;
  StatusLines& status_;
  RunObserver& observer_;
  bool keepRows_ = false;
  LogReport current_;
  RunOutcome outcome_;
  // Each call sign with a header record, upper-cased, and the log that gave it.
  std::map<std::string, std::string, std::less<>> callsWritten_;
  std::vector<LogReport> rows_;
  std::vector<SearchNote> notes_;
  // One per note; a note that names no log (a folder that could not be searched) has none.
  std::vector<std::optional<LogReport>> noteRows_;
  std::optional<XcCounts> crossCheck_;
};

// The status line of a cross-check: "Cross-check: N QSOs checked, C confirmed, ...".
std::string CrossCheckLine(const XcCounts& totals);

// One CSV text cell as the run report writes it: valid UTF-8, a leading "'" before a cell a
// spreadsheet would take for a formula, quoted when it holds a separator, a quote or a line end.
void AppendTextCell(std::string& csv, std::string_view text);

// The totals lines of a run.
std::vector<std::string> TotalsLines(const RunTotals& totals);

// The last line of a run stopped before its commit: why, when it was not asked to, and the
// outputs written straight to their path, or that none was replaced.
std::string StopLine(RunOutcome::StopReason why, const std::vector<std::string>& incomplete);

// The report of a run as CSV (RFC 4180, UTF-8, a header row, one row per report, lines ended by
// CR LF): the bytes the batch command's --report file and the window's "Save report..." hold.
// When the rows hold cross-check figures, nine columns follow the others.
std::string RunReportCsv(const std::vector<LogReport>& reports);

}  // namespace harvane
