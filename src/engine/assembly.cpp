// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/assembly.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "engine/cab_header.h"
#include "engine/cab_qso.h"
#include "engine/cab_soapbox.h"
#include "engine/cross_check.h"
#include "engine/cross_check_report.h"
#include "engine/line_tests.h"
#include "engine/log_reader.h"
#include "engine/output_files.h"
#include "platform/file_access.h"
#include "platform/files.h"
#include "platform/text.h"

namespace harvane {
namespace {

// The run's own copy of the log's call sign, taken from a line that holds "CALLSIGN:".
void CaptureCall(std::string_view line, std::string& call) {
  std::string_view value;
  if (ColonToken(line, 1, value)) CopyText(call, Trim(value), kCallLimit);
}

// The files at the run's output paths as they stand before the search, so that none of them is
// read as a log. A replaced output that is a link is itself replaced, so only a regular file counts
// there; the errors file is appended to through a link.
std::vector<FileIdentity> ExistingOutputs(const OutputFiles& outputs) {
  std::vector<FileIdentity> identities;
  for (const auto& [path, mode] : outputs.Paths()) {
    if (!CanNameFile(path)) continue;
    const std::optional<FileStatus> status = StatusOf(path, mode == OutputFiles::Mode::kAppend);
    if (status && status->Kind == FileKind::kRegular) identities.push_back(status->Identity);
  }
  return identities;
}

// Takes over a search made moments before. The checks refuse outputs that are logs, so no listed
// log should be an output of this run; should one have become one meanwhile, it is noted, not read.
void TakeListed(LogSearch& listed, const std::vector<FileIdentity>& runOutputs, TLogList& logFiles,
                std::vector<SearchNote>& notes) {
  notes = std::move(listed.Notes);
  std::vector<LogEntry> kept;
  for (std::size_t i = 0; i < listed.Logs.Count(); ++i) {
    const LogEntry& log = listed.Logs[i];
    if (std::find(runOutputs.begin(), runOutputs.end(), log.Identity) != runOutputs.end()) {
      notes.push_back(SearchNote{SearchNote::Kind::kRunOutput, log.Path, log.Identity});
    } else {
      kept.push_back(log);
    }
  }
  logFiles.Assign(std::move(kept));
  listed = LogSearch();
}

// The three extractors of a run, over the run's outputs.
struct Extractors {
  Extractors(OutputFiles& outputs, const RunInputs& inputs)
      : Header(outputs, inputs.HeaderOutFile, inputs.SeparatorName),
        Soapbox(outputs, inputs.SoapboxOutFile),
        Qso(outputs, inputs.QsoOutFile1, inputs.QsoOutFile2, inputs.QsoOutFile3,
            inputs.ProcessIndex, inputs.IncludeMode, inputs.SeparateFiles, inputs.ConvertKHz) {
    for (const std::string& column : inputs.HeaderColumns)
      Header.AddColumn(column);
    Qso.SetErrorsPath(inputs.ErrorsPath);
    Qso.SetPeriods(inputs.Periods);
    Qso.SetOverrunMinutes(inputs.OverrunMinutes);
    Qso.SetBandDesignators(inputs.BandDesignators);
  }
  TCabHeader Header;
  TCabSoapbox Soapbox;
  TCabQso Qso;
};

// Where each period's QSO lines go, as the QSO extractor sends them.
PeriodOutputs PeriodsOf(const RunInputs& inputs) {
  PeriodOutputs periods;
  const std::string* files[3] = {&inputs.QsoOutFile1, &inputs.QsoOutFile2, &inputs.QsoOutFile3};
  for (int k = 0; k < 3; ++k) {
    periods.Processed[k] = inputs.ProcessIndex == 0 || inputs.ProcessIndex == k + 1;
    const int file = inputs.ProcessIndex != 0 ? inputs.ProcessIndex - 1
                     : inputs.SeparateFiles   ? k
                                              : 0;
    periods.HasFile[k] = !Trim(*files[file]).empty();
  }
  return periods;
}

// What the cross-check takes of the QSO line the extractor has just placed in a processed period.
void Gather(CrossCheck& check, const TCabQso& qso, std::uint64_t lineNumber, int period) {
  constexpr std::int64_t kMsPerMinute = 60000;
  const std::int64_t ms = qso.Milliseconds();
  XcQsoLine line;
  line.Line = lineNumber;
  line.Band = qso.Band();
  line.Period = period;
  line.Minute = ms >= 0 ? ms / kMsPerMinute : -((-ms + kMsPerMinute - 1) / kMsPerMinute);
  line.Mode = qso.FieldText(2);
  line.Date = qso.FieldText(3);
  line.Time = qso.FieldText(4);
  line.Sent[0] = qso.FieldText(6);
  line.Sent[1] = qso.FieldText(7);
  line.Worked = qso.FieldText(8);
  line.Received[0] = qso.FieldText(9);
  line.Received[1] = qso.FieldText(10);
  check.AddQso(line);
}

// Where a run's QSO lines go besides the extractor: the cross-check, when it is on, takes those of
// the processed periods.
struct QsoTaker {
  CrossCheck* Check = nullptr;
  PeriodOutputs Periods;
};

// Reads one log into the extractors, counting its QSO lines in the report, and writes its header
// record and soapbox block. A log that cannot be opened yields no lines; one given up part way
// (out of memory) keeps what it wrote so far and gets no records.
LogFindings ReadLog(const LogEntry& log, LogReader& reader, Extractors& x, RunReport& report,
                    const QsoTaker& taker) {
  LogFindings findings;
  x.Header.ClearLines();
  // Each log's comments go under its own call sign, never under the previous log's.
  std::string call;
  x.Qso.SetLogName(log.Path);
  if (!reader.Open(log.Path)) {
    x.Header.WriteRecord();
    x.Header.ClearLines();
    x.Soapbox.SetCall(call);
    x.Soapbox.WriteRecord();
    x.Soapbox.Reset();
    findings.Read = LogFindings::Reading::kNotOpened;
    findings.Reason = ReadProblem(log.Path);
    if (findings.Reason.empty()) findings.Reason = "Cannot be opened";
    return findings;
  }
  std::string_view line;
  // The number of the line a piece belongs to: a long line comes in several pieces.
  std::uint64_t nextLine = 1;
  const auto process = [&](std::uint64_t lineNumber) {
    x.Qso.SetLine(line);
    const int result = x.Qso.Process();
    report.CountQso(result);
    if (taker.Check && result >= 1 && result <= 3 && taker.Periods.Processed[result - 1]) {
      Gather(*taker.Check, x.Qso, lineNumber, result);
    }
  };
  try {
    while (reader.NextPiece(line)) {
      const std::uint64_t lineNumber = nextLine;
      if (!line.empty() && line.back() == '\n') ++nextLine;
      // A contact line that begins at its first byte, as nearly all do, needs no other test.
      if (line.size() >= 4 && std::memcmp(line.data(), "QSO:", 4) == 0) {
        process(lineNumber);
        continue;
      }
      if (std::memchr(line.data(), ':', line.size()) == nullptr) continue;
      switch (KindOfLine(line)) {
        case LineKind::kHeader:
          if (x.Header.AddLine(line) && line.find("CALLSIGN:") != std::string_view::npos) {
            CaptureCall(line, call);
          }
          break;
        case LineKind::kSoapbox:
          x.Soapbox.AddLine(line);
          break;
        case LineKind::kQso:
          process(lineNumber);
          break;
        case LineKind::kOther:
          break;
      }
    }
    reader.Close();
    findings.Header = x.Header.WriteRecord();
    // The extractor keeps the last call sign it saw until another log gives one.
    if (findings.Header != HeaderRecord::kNoCallsignLine) findings.HeaderCall = x.Header.Call();
    findings.HeaderLinesDropped = x.Header.LinesDropped();
    x.Header.ClearLines();
    x.Soapbox.SetCall(call);
    findings.Soapbox = x.Soapbox.WriteRecord();
    findings.SoapboxLinesDropped = x.Soapbox.LinesDropped();
    x.Soapbox.Reset();
  } catch (const std::bad_alloc&) {
    reader.Close();
    x.Header.ClearLines();
    x.Soapbox.Reset();
    findings = LogFindings();
    findings.Read = LogFindings::Reading::kNotRead;
  }
  return findings;
}

// Ends a run before its commit: nothing is replaced but what was written straight to its path.
RunOutcome StopBeforeCommit(OutputFiles& outputs, RunReport& report, RunOutcome::StopReason why) {
  outputs.Abandon();
  return report.ReportStop(why, outputs.WrittenInPlace());
}

// The run, its outputs given; committed is set once the commit has begun.
RunOutcome RunInto(const RunInputs& inputs, LogSearch* listed, TLogList& logFiles,
                   StatusLines& status, RunObserver& observer, OutputFiles& outputs,
                   bool& committed) {
  Extractors extractors(outputs, inputs);
  const OutputFiles::OutputId reportFile =
      outputs.Register(inputs.ReportPath, OutputFiles::Mode::kReplace);

  std::vector<SearchNote> notes;
  const std::string pattern = LogNamePattern(inputs.Extension);
  const std::vector<FileIdentity> runOutputs = ExistingOutputs(outputs);
  if (listed && listed->Done) {
    TakeListed(*listed, runOutputs, logFiles, notes);
  } else {
    FindLogs(inputs.SourceDir + "/", pattern, runOutputs, logFiles, notes);
  }
  RunReport report(inputs.SourceDir, PeriodsOf(inputs), status, observer);
  if (!Trim(inputs.ReportPath).empty()) report.KeepRows();
  report.SetNotes(std::move(notes));

  // The cross-check's records are gathered while the logs are read, each log's path beside them.
  std::unique_ptr<CrossCheck> check;
  std::vector<std::string> checkedPaths;
  OutputFiles::OutputId checkFile = 0;
  QsoTaker taker;
  if (inputs.CrossCheck) {
    check = std::make_unique<CrossCheck>();
    taker.Check = check.get();
    taker.Periods = PeriodsOf(inputs);
    checkFile = outputs.Register(inputs.CrossCheckPath, OutputFiles::Mode::kReplace);
  }

  LogReader reader;
  observer.Progress(0, logFiles.Count());
  for (std::size_t i = 0;; ++i) {
    // Asked before each log and once after the last, so that even a run without logs can stop.
    if (observer.StopRequested()) {
      return StopBeforeCommit(outputs, report, RunOutcome::StopReason::kRequested);
    }
    if (i == logFiles.Count()) break;
    // The run's three steps for each log: read it, report it; and once all are done, report the
    // run.
    const LogEntry& log = logFiles[i];
    report.BeginLog(log);
    const LogFindings findings = ReadLog(log, reader, extractors, report, taker);
    if (check) {
      const LogReport& current = report.Current();
      checkedPaths.push_back(current.Folder.empty() ? current.FileName
                                                    : current.Folder + "/" + current.FileName);
      check->FinishLog(Trim(findings.HeaderCall));
    }
    report.ReportLog(findings);
    observer.Progress(i + 1, logFiles.Count());
  }

  // A run that found no log keeps the outputs of the last run that did: a wrong extension or
  // folder must not wipe them.
  if (logFiles.Count() == 0) {
    outputs.Abandon();
    return report.ReportNoLogs(pattern);
  }
  if (check) {
    CrossCheckOptions options;
    options.WindowMinutes = inputs.CrossCheckMinutes;
    options.MatchMode = inputs.CrossCheckMatchMode;
    observer.CrossChecking();
    if (!check->Run(options, [&observer]() { return observer.StopRequested(); })) {
      return StopBeforeCommit(outputs, report, RunOutcome::StopReason::kRequested);
    }
    report.ReportCrossCheck(*check);
    if (!Trim(inputs.CrossCheckPath).empty()) {
      outputs.Append(checkFile, CrossCheckReportCsv(*check, checkedPaths));
    }
  }
  if (!Trim(inputs.ReportPath).empty()) outputs.Append(reportFile, RunReportCsv(report.Rows()));
  const OutputFiles::Readiness ready = outputs.Prepare(OutputFiles::LockWait{
      inputs.WaitForErrorsFile,
      [&status] { status.Add("Waiting for another run to finish with the errors file"); },
      [&observer] { return observer.StopRequested(); }});
  if (ready != OutputFiles::Readiness::kReady) {
    return StopBeforeCommit(outputs, report,
                            ready == OutputFiles::Readiness::kBusy
                                ? RunOutcome::StopReason::kErrorsFileInUse
                                : RunOutcome::StopReason::kRequested);
  }
  for (const OutputFiles::Repair& repair : outputs.Repairs()) {
    status.Add("Repaired: the errors file held an incomplete run, cut back to " +
               std::to_string(repair.Size) + " bytes");
  }
  committed = true;
  outputs.Apply();
  return report.ReportRun(outputs.RemovedTemporaries(), outputs.Failures(), inputs.ErrorsPath);
}

}  // namespace

RunOutcome AssembleLogs(const RunInputs& inputs, LogSearch* listed, TLogList& logFiles,
                        StatusLines& status, RunObserver& observer) {
  if (inputs.ProcessIndex < 0 || inputs.ProcessIndex > 3) {
    throw std::out_of_range("List index out of bounds (" + std::to_string(inputs.ProcessIndex - 1) +
                            ")");
  }
  status.Clear();
  logFiles.Clear();

  // Nothing at an output path changes before the run completes: see OutputFiles.
  OutputFiles outputs;
  bool committed = false;
  try {
    return RunInto(inputs, listed, logFiles, status, observer, outputs, committed);
  } catch (const std::bad_alloc&) {
    // Up to the commit, memory that cannot be had ends the run as a stop does. The commit itself
    // takes none, so that it never stops half way: only the report after it is cut short. The
    // lines are said without taking memory where it may be lacking.
    RunOutcome outcome;
    if (committed) {
      status.Add("Out of memory after the outputs were written: these status lines are incomplete");
      outcome.End = RunEnd::kFailed;
      return outcome;
    }
    outputs.Abandon();
    outcome.End = RunEnd::kStopped;
    outcome.Why = RunOutcome::StopReason::kOutOfMemory;
    try {
      outcome.IncompleteOutputs = outputs.WrittenInPlace();
      status.Add(StopLine(outcome.Why, outcome.IncompleteOutputs));
    } catch (const std::bad_alloc&) {
      status.Add(outputs.AnyWrittenInPlace()
                     ? "Stopped: out of memory, outputs written in place are incomplete"
                     : "Stopped: out of memory, no output file was replaced");
    }
    return outcome;
  }
}

}  // namespace harvane
