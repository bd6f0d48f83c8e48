// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/assembly.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "engine/cab_header.h"
#include "engine/cab_qso.h"
#include "engine/cab_soapbox.h"
#include "engine/log_reader.h"
#include "engine/output_files.h"
#include "engine/strfcns.h"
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
    struct stat st {};
    const int found =
        mode == OutputFiles::Mode::kAppend ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (found == 0 && S_ISREG(st.st_mode)) identities.push_back({st.st_dev, st.st_ino});
  }
  return identities;
}

// What one log's reading counted, for its warnings.
struct LogCounts {
  std::size_t QsoLines = 0;
  std::size_t InPeriod = 0;
};

void CountQso(int result, int processIndex, LogCounts& log, RunTotals& totals) {
  ++log.QsoLines;
  ++totals.QsoLines;
  switch (result) {
    case kQsoNoPeriod:
      ++totals.NotInAnyPeriod;
      return;
    case kQsoIncomplete:
      ++totals.Incomplete;
      return;
    case kQsoOutOfBand:
      ++totals.OutOfBand;
      return;
    case kQsoInvalidDateTime:
      ++totals.InvalidDateTime;
      return;
    default:
      break;
  }
  ++log.InPeriod;
  if (processIndex == 0 || processIndex == result) {
    ++totals.InProcessedPeriods;
  } else {
    ++totals.InOtherPeriods;
  }
}

std::string Number(std::size_t n) {
  return std::to_string(n);
}

void AddTotals(const RunTotals& t, StatusLines& status) {
  status.Add("Logs: " + Number(t.LogsRead) + " read, " + Number(t.LogsNotOpened) +
             " could not be opened, " + Number(t.LogsSkipped) + " skipped");
  status.Add("QSO lines: " + Number(t.QsoLines) + " read, " + Number(t.InProcessedPeriods) +
             " in processed periods, " + Number(t.InOtherPeriods) + " in other periods, " +
             Number(t.Errors()) + " errors (" + Number(t.NotInAnyPeriod) + " not in any period, " +
             Number(t.Incomplete) + " incomplete, " + Number(t.OutOfBand) + " out of band, " +
             Number(t.InvalidDateTime) + " invalid date or time)");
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

}  // namespace

RunOutcome AssembleLogs(const RunInputs& inputs, TLogList& logFiles, StatusLines& status) {
  if (inputs.ProcessIndex < 0 || inputs.ProcessIndex > 3) {
    throw std::out_of_range("List index out of bounds (" + std::to_string(inputs.ProcessIndex - 1) +
                            ")");
  }
  status.Clear();
  logFiles.Clear();

  // Nothing at an output path changes before the run completes: see OutputFiles.
  OutputFiles outputs;
  TCabHeader header(outputs, inputs.HeaderOutFile, inputs.SeparatorName);
  for (const std::string& column : inputs.HeaderColumns)
    header.AddColumn(column);
  TCabSoapbox soapbox(outputs, inputs.SoapboxOutFile);
  TCabQso qso(outputs, inputs.QsoOutFile1, inputs.QsoOutFile2, inputs.QsoOutFile3,
              inputs.ProcessIndex, inputs.IncludeMode, inputs.SeparateFiles, inputs.ConvertKHz);
  qso.SetErrorsPath(inputs.ErrorsPath);
  qso.SetPeriod1(inputs.Period1Start, inputs.Period1End);
  qso.SetPeriod2(inputs.Period2Start, inputs.Period2End);
  qso.SetPeriod3(inputs.Period3Start, inputs.Period3End);
  qso.SetOverrunMinutes(inputs.OverrunMinutes);

  std::vector<SearchNote> notes;
  const std::string pattern = LogNamePattern(inputs.Extension);
  const std::vector<FileIdentity> runOutputs = ExistingOutputs(outputs);
  if (inputs.Listed && inputs.Listed->Done) {
    TakeListed(*inputs.Listed, runOutputs, logFiles, notes);
  } else {
    FindLogs(inputs.SourceDir + "/", pattern, runOutputs, logFiles, notes);
  }
  RunOutcome outcome;
  RunTotals& totals = outcome.Totals;

  LogReader reader;
  std::string_view line;
  std::string call;
  status.Progress(0, logFiles.Count());
  for (std::size_t i = 0; i <= logFiles.Count(); ++i) {
    // Asked before each log and once after the last, so that even a run without logs can stop.
    if (status.StopRequested()) {
      outcome.Stopped = true;
      break;
    }
    if (i == logFiles.Count()) break;
    const LogEntry& log = logFiles[i];
    status.Add("Processing: " + Shown(log.Name));
    header.ClearLines();
    // Each log's comments go under its own call sign, never under the previous log's.
    call.clear();
    qso.SetLogName(log.Path);
    if (!reader.Open(log.Path)) {
      status.Add("Could not open: " + Shown(log.Path));
      ++totals.LogsNotOpened;
      outcome.HadTrouble = true;
      header.WriteRecord();
      header.ClearLines();
      soapbox.SetCall(call);
      soapbox.WriteRecord();
      soapbox.Reset();
      status.Progress(i + 1, logFiles.Count());
      continue;
    }
    ++totals.LogsRead;
    LogCounts counts;
    try {
      while (reader.NextPiece(line)) {
        // A contact line that begins at its first byte, as nearly all do, needs no other test.
        if (line.size() >= 4 && std::memcmp(line.data(), "QSO:", 4) == 0) {
          qso.SetLine(line);
          CountQso(qso.Process(), inputs.ProcessIndex, counts, totals);
          continue;
        }
        if (std::memchr(line.data(), ':', line.size()) == nullptr) continue;
        switch (KindOfLine(line)) {
          case LineKind::kHeader:
            if (header.AddLine(line) && line.find("CALLSIGN:") != std::string_view::npos) {
              CaptureCall(line, call);
            }
            break;
          case LineKind::kSoapbox:
            soapbox.AddLine(line);
            break;
          case LineKind::kQso:
            qso.SetLine(line);
            CountQso(qso.Process(), inputs.ProcessIndex, counts, totals);
            break;
          case LineKind::kOther:
            break;
        }
      }
      reader.Close();
      const HeaderRecord record = header.WriteRecord();
      const bool headerDropped = header.LinesDropped();
      header.ClearLines();
      soapbox.SetCall(call);
      const SoapboxBlock block = soapbox.WriteRecord();
      const bool soapboxDropped = soapbox.LinesDropped();
      soapbox.Reset();

      switch (record) {
        case HeaderRecord::kWritten:
          break;
        case HeaderRecord::kNoCallsignLine:
          status.Add("Warning: no CALLSIGN: line, so no header record");
          break;
        case HeaderRecord::kEmptyCall:
          status.Add("Warning: empty call sign, so no header record");
          break;
        case HeaderRecord::kCallAlreadyWritten:
          status.Add("Warning: call sign " + Shown(Trim(header.Call())) +
                     " already has a header record from an earlier log");
          break;
      }
      if (block == SoapboxBlock::kNoCall) {
        status.Add("Warning: soapbox comments not written, the log has no call sign");
      }
      if (counts.QsoLines > 0 && counts.InPeriod == 0) {
        status.Add("Warning: none of its " + Number(counts.QsoLines) +
                   " QSO lines is in a contest period");
      }
      if (headerDropped) status.Add("Warning: header lines beyond 1 MiB ignored");
      if (soapboxDropped) status.Add("Warning: soapbox lines beyond 1 MiB ignored");
    } catch (const std::bad_alloc&) {
      // The log is given up, not the run: what it wrote so far stays, its records are not made.
      reader.Close();
      header.ClearLines();
      soapbox.Reset();
      status.Add("Could not read: " + Shown(log.Path));
      outcome.HadTrouble = true;
    }
    status.Progress(i + 1, logFiles.Count());
  }
  if (outcome.Stopped) {
    outputs.Abandon();
    status.Add("Stopped: no output file was replaced");
    return outcome;
  }

  outputs.Commit();
  for (const SearchNote& note : notes) {
    status.Add(Shown(NoteLine(note)));
    switch (note.What) {
      case SearchNote::Kind::kSameName:
      case SearchNote::Kind::kRunOutput:
      case SearchNote::Kind::kDirectoryLink:
        ++totals.LogsSkipped;
        break;
      case SearchNote::Kind::kCouldNotOpen:
        ++totals.LogsNotOpened;
        outcome.HadTrouble = true;
        break;
      case SearchNote::Kind::kCouldNotSearch:
        outcome.HadTrouble = true;
        break;
    }
  }
  if (logFiles.Count() == 0) {
    status.Add("No logs found under " + Shown(inputs.SourceDir) + " (names containing " +
               Shown(pattern) + ")");
    outcome.HadTrouble = true;
  }
  for (const std::string& path : outputs.FailedPaths()) {
    status.Add("Could not write: " + Shown(path));
    outcome.HadTrouble = true;
  }
  AddTotals(totals, status);
  status.Add(" ");
  status.Add(" ");
  status.Add("QSO Errors are written to the following file");
  status.Add(Shown(inputs.ErrorsPath));
  return outcome;
}

}  // namespace harvane
