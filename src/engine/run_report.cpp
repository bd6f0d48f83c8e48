// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/run_report.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/file_access.h"
#include "platform/text.h"

namespace harvane {
namespace {

std::string Number(std::size_t n) {
  return std::to_string(n);
}

// The words of the status line a note's row takes its reason from.
std::string SkipReason(SearchNote::Kind kind) {
  // Only the skipped kinds have words here; kCouldNotOpen and kCouldNotSearch fall to the empty
  // default, and SetNotes never asks for either of them.
  switch (kind) {
    case SearchNote::Kind::kSameName:
      return "same name as an earlier log";
    case SearchNote::Kind::kRunOutput:
      return "an output of this run";
    case SearchNote::Kind::kDirectoryLink:
      return "directory link";
    case SearchNote::Kind::kTemporaryFile:
      return "temporary file of an interrupted run";
    case SearchNote::Kind::kLiveTemporary:
      return "temporary file of a run in progress";
    default:
      return {};
  }
}

// The text as valid UTF-8: each byte that does not belong to a well-formed sequence becomes
// U+FFFD, so that a name in another encoding cannot make the whole file unreadable.
std::string ValidUtf8(std::string_view text) {
  std::string out;
  // Valid input comes out the same size, and each replaced byte grows by two, so the input size is
  // the least the result needs.
  out.reserve(text.size());
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // The bounds check makes a sequence cut off at the end of the text invalid rather than read past
  // it.
  const auto trailing = [&](std::size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    // Leads 0x80–0xC1 (continuation bytes and the overlong two-byte leads C0 and C1) and 0xF5–0xFF
    // take no branch and keep length 0.
    if (lead < 0x80) {
      length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = trailing(i + 1) ? 2 : 0;
    } else if (lead >= 0xE0 && lead <= 0xEF && trailing(i + 1) && trailing(i + 2)) {
      const unsigned char second = byte(i + 1);
      // E0 followed by 80–9F would encode a code point below U+0800; ED followed by A0–BF would
      // encode a UTF-16 surrogate (U+D800–U+DFFF).
      const bool overlong = lead == 0xE0 && second < 0xA0;
      const bool surrogate = lead == 0xED && second >= 0xA0;
      length = overlong || surrogate ? 0 : 3;
    } else if (lead >= 0xF0 && lead <= 0xF4 && trailing(i + 1) && trailing(i + 2) &&
               trailing(i + 3)) {
      const unsigned char second = byte(i + 1);
      // F0 followed by 80–8F would encode a code point below U+10000; F4 followed by 90 or more
      // would go beyond U+10FFFF.
      const bool overlong = lead == 0xF0 && second < 0x90;
      const bool beyond = lead == 0xF4 && second >= 0x90;
      length = overlong || beyond ? 0 : 4;
    }
    // Only the bad lead byte is replaced and the scan goes on at the next byte: a text ending in
    // E2 82 gives one U+FFFD for E2 (its third byte is missing) and another for the lone 82.
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

}  // namespace

// A cell a spreadsheet would take for a formula gets a leading "'", so that no formula an entrant
// wrote ever runs; a cell with a separator, a quote or a line end is quoted.
void AppendTextCell(std::string& csv, std::string_view text) {
  // Most cells (calls, numbers, dates) are plain ASCII that needs neither: taken as they are.
  bool plain =
      text.empty() || std::string_view("=+-@\t\r").find(text.front()) == std::string_view::npos;
  // The fast path needs every byte to be printable ASCII other than comma and quote; tab, CR and
  // LF are below 0x20 and fail it. "DL1ABC" is taken as it is, while "-5" fails already on its
  // first byte.
  for (std::size_t i = 0; plain && i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    plain = c >= 0x20 && c < 0x80 && c != ',' && c != '"';
  }
  if (plain) {
    csv.append(text);
    return;
  }
  std::string cell = ValidUtf8(text);
  // The characters tested are ASCII, so they keep their place after the conversion: "=SUM(A1)"
  // becomes "'=SUM(A1)" and "-5" becomes "'-5".
  if (!cell.empty() && std::string_view("=+-@\t\r").find(cell.front()) != std::string_view::npos) {
    cell.insert(cell.begin(), '\'');
  }
  // A leading tab is only prefixed, not quoted; quoting needs a comma, a quote, CR or LF somewhere
  // in the cell.
  if (cell.find_first_of(",\"\r\n") == std::string::npos) {
    csv += cell;
    return;
  }
  csv += '"';
  for (const char c : cell) {
    // Each quote inside is doubled, so a"b is written as "a""b".
    if (c == '"') csv += '"';
    csv += c;
  }
  csv += '"';
}

namespace {

std::string_view StateWord(LogReport::State state) {
  switch (state) {
    case LogReport::State::kRead:
      return "read";
    case LogReport::State::kCouldNotOpen:
      return "unopened";
    case LogReport::State::kSkipped:
      return "skipped";
    case LogReport::State::kCouldNotRead:
      return "unfinished";
  }
  // Reached only for a value outside the four named states.
  return {};
}

}  // namespace

std::string RunReportCsv(const std::vector<LogReport>& reports) {
  // One row with figures adds the nine cross-check columns to the header and to every row, so the
  // columns of all rows line up.
  const bool crossChecked = std::any_of(
      reports.begin(), reports.end(), [](const LogReport& r) { return r.CrossCheck.has_value(); });
  std::string csv =
      "Folder,File,Call sign,QSO lines,Period 1,Period 2,Period 3,Not in any period,Incomplete,"
      "Out of band,Invalid date or time,Warnings,State,Reason";
  if (crossChecked) {
    csv += ",Checked,Confirmed,Exchange,Not in log,Busted call,Unique,Unverified,Dupes,Not checked";
  }
  csv += "\r\n";
  for (const LogReport& r : reports) {
    AppendTextCell(csv, r.Folder);
    csv += ',';
    AppendTextCell(csv, r.FileName);
    csv += ',';
    AppendTextCell(csv, r.Call);
    // The figures follow the header's order: QSO lines, the three periods, then the four error
    // counts.
    for (const std::size_t n : {r.QsoLines, r.InPeriod[0], r.InPeriod[1], r.InPeriod[2],
                                r.NotInAnyPeriod, r.Incomplete, r.OutOfBand, r.InvalidDateTime}) {
      csv += ',';
      csv += Number(n);
    }
    // All of a log's warnings share one cell, joined by "; ".
    std::string warnings;
    for (const std::string& warning : r.Warnings) {
      if (!warnings.empty()) warnings += "; ";
      warnings += warning;
    }
    csv += ',';
    AppendTextCell(csv, warnings);
    csv += ',';
    // The state words are fixed ASCII, so they need no quoting or prefix.
    csv += StateWord(r.What);
    csv += ',';
    AppendTextCell(csv, r.Reason);
    if (crossChecked) {
      // A row without cross-check figures, such as a log that was not read, gets nine zeros.
      const XcCounts c = r.CrossCheck.value_or(XcCounts());
      for (const std::size_t n : {c.Checked, c.Confirmed, c.Exchange, c.NotInLog, c.BustedCall,
                                  c.Unique, c.Unverified, c.Dupes, c.NotChecked}) {
        csv += ',';
        csv += Number(n);
      }
    }
    csv += "\r\n";
  }
  return csv;
}

std::string CrossCheckLine(const XcCounts& t) {
  return "Cross-check: " + Number(t.Checked) + " QSOs checked, " + Number(t.Confirmed) +
         " confirmed, " + Number(t.Exchange) + " exchange, " + Number(t.NotInLog) +
         " not in log, " + Number(t.BustedCall) + " busted call, " + Number(t.Unique) +
         " unique, " + Number(t.Unverified) + " unverified, " + Number(t.Dupes) + " dupes, " +
         Number(t.NotChecked) + " not checked";
}

void RunReport::ReportCrossCheck(const CrossCheck& check) {
  for (std::size_t i = 0; i < check.LogCount(); ++i) {
    // The index matches rows_ only when rows are kept; without KeepRows rows_ is empty and only
    // the observer gets the figures.
    if (i < rows_.size()) rows_[i].CrossCheck = check.LogCounts(i);
    observer_.LogCrossChecked(i, check.LogCounts(i));
  }
  for (std::optional<LogReport>& row : noteRows_) {
    // Rows of notes not yet reported get all-zero figures, like the rows of logs the cross-check
    // counted nothing in.
    if (row) row->CrossCheck = XcCounts();
  }
  // Once set, these totals add the "Cross-check: " line to ReportRun's closing lines.
  crossCheck_ = check.Totals();
}

RunReport::RunReport(std::string sourceDir, const PeriodOutputs& periods, StatusLines& status,
                     RunObserver& observer)
    : sourceDir_(std::move(sourceDir)), periods_(periods), status_(status), observer_(observer) {}

void RunReport::Add(std::string line) {
  status_.Add(line);
}

void RunReport::Fail(std::string line) {
  status_.Add(line);
  // Any failure recorded here makes Finish choose kFailed.
  outcome_.Failures.push_back(std::move(line));
}

void RunReport::Warn(std::string shown, std::string text) {
  // The status line gets the short text; the log being read keeps the full one, so a warning
  // belongs to the log last begun.
  status_.Add("Warning: " + shown);
  ++outcome_.Warnings;
  current_.Warnings.push_back(std::move(text));
}

void RunReport::Place(LogReport& report, const std::string& path) const {
  report.Path = path;
  std::string_view relative = path;
  const std::string base = sourceDir_ + "/";
  // With source folder "/logs", "/logs/east/a.log" gives Folder "east" and FileName "a.log", and
  // "/logs/a.log" gives an empty Folder; a path outside the folder keeps its whole directory part
  // as Folder.
  if (relative.starts_with(base)) relative.remove_prefix(base.size());
  const std::size_t slash = relative.rfind('/');
  if (slash == std::string_view::npos) {
    report.FileName = std::string(relative);
  } else {
    report.Folder = std::string(relative.substr(0, slash));
    report.FileName = std::string(relative.substr(slash + 1));
  }
}

void RunReport::Report(LogReport& report) {
  // The observer sees the report before it is moved into rows_.
  observer_.LogReported(report);
  if (keepRows_) rows_.push_back(std::move(report));
}

void RunReport::CountRead(const LogReport& log) {
  RunTotals& t = outcome_.Totals;
  ++t.LogsRead;
  t.QsoLines += log.QsoLines;
  // Each period's lines go to one total: not processed to InOtherPeriods, processed with a file to
  // InProcessedPeriods, processed with a blank file to NotWritten.
  for (int k = 0; k < 3; ++k) {
    if (!periods_.Processed[k]) {
      t.InOtherPeriods += log.InPeriod[k];
    } else if (periods_.HasFile[k]) {
      t.InProcessedPeriods += log.InPeriod[k];
    } else {
      t.NotWritten += log.InPeriod[k];
    }
  }
  t.NotInAnyPeriod += log.NotInAnyPeriod;
  t.Incomplete += log.Incomplete;
  t.OutOfBand += log.OutOfBand;
  t.InvalidDateTime += log.InvalidDateTime;
}

void RunReport::BeginLog(const LogEntry& log) {
  Add("Processing: " + Shown(log.Name));
  // Resetting keeps the previous log's figures and warnings out of this one's row.
  current_ = LogReport();
  Place(current_, log.Path);
}

void RunReport::ReportLog(const LogFindings& findings) {
  switch (findings.Read) {
    case LogFindings::Reading::kRead:
      ReportReadLog(findings);
      return;
    case LogFindings::Reading::kNotOpened:
      Fail("Could not open: " + Shown(current_.Path));
      // A log that could not be opened adds nothing to the QSO totals, only to LogsNotOpened.
      ++outcome_.Totals.LogsNotOpened;
      current_.What = LogReport::State::kCouldNotOpen;
      current_.Reason = findings.Reason;
      Report(current_);
      return;
    case LogFindings::Reading::kNotRead:
      // What was read before the log was given up went to the outputs and counts.
      CountRead(current_);
      Fail("Could not read: " + Shown(current_.Path));
      current_.What = LogReport::State::kCouldNotRead;
      // kNotRead is given the system's out-of-memory text as its reason, since running out of
      // memory is the one cause LogFindings gives for giving up part way.
      current_.Reason = SystemErrorText(ENOMEM);
      Report(current_);
      return;
  }
}

void RunReport::ReportReadLog(const LogFindings& findings) {
  LogReport& log = current_;
  log.Call = std::string(Trim(findings.HeaderCall));
  CountRead(log);

  switch (findings.Header) {
    case HeaderRecord::kWritten:
      // emplace leaves the first log in place when the call sign is already a key, so a later
      // repeat names the log that had it first, case aside.
      callsWritten_.emplace(UpperAscii(log.Call),
                            log.Folder.empty() ? log.FileName : log.Folder + "/" + log.FileName);
      break;
    case HeaderRecord::kNoCallsignLine:
      Warn("no CALLSIGN: line, so no header record", "no CALLSIGN: line, so no header record");
      break;
    case HeaderRecord::kEmptyCall:
      Warn("empty call sign, so no header record", "empty call sign, so no header record");
      break;
    case HeaderRecord::kCallAlreadyWritten: {
      const std::string text =
          "call sign " + Shown(log.Call) + " already has a header record from an earlier log";
      const auto first = callsWritten_.find(UpperAscii(log.Call));
      // The status line gets the short text; the row's warning also names the earlier log when it
      // is found.
      Warn(text, first == callsWritten_.end() ? text : text + " (" + Shown(first->second) + ")");
      break;
    }
  }
  if (findings.Soapbox == SoapboxBlock::kNoCall) {
    Warn("soapbox comments not written, the log has no call sign",
         "soapbox comments not written, the log has no call sign");
  }
  std::size_t inPeriods = log.InPeriod[0] + log.InPeriod[1] + log.InPeriod[2];
  // The three periods are counted whatever is processed: a log whose 12 QSO lines are all outside
  // them warns "none of its 12 QSO lines is in a contest period".
  if (log.QsoLines > 0 && inPeriods == 0) {
    const std::string text =
        "none of its " + Number(log.QsoLines) + " QSO lines is in a contest period";
    Warn(text, text);
  }
  if (findings.HeaderLinesDropped) {
    Warn("header lines beyond 1 MiB ignored", "header lines beyond 1 MiB ignored");
  }
  if (findings.SoapboxLinesDropped) {
    Warn("soapbox lines beyond 1 MiB ignored", "soapbox lines beyond 1 MiB ignored");
  }
  Report(log);
}

void RunReport::SetNotes(std::vector<SearchNote> notes) {
  notes_ = std::move(notes);
  noteRows_.clear();
  for (const SearchNote& note : notes_) {
    // An empty entry keeps noteRows_ parallel to notes_ by index, which ReportNotes relies on.
    if (note.What == SearchNote::Kind::kCouldNotSearch) {
      noteRows_.emplace_back();
      continue;
    }
    LogReport row;
    Place(row, note.Path);
    if (note.What == SearchNote::Kind::kCouldNotOpen) {
      row.What = LogReport::State::kCouldNotOpen;
      row.Reason = ReadProblem(note.Path);
      // Used when ReadProblem gives no text.
      if (row.Reason.empty()) row.Reason = "Cannot be opened";
    } else {
      row.What = LogReport::State::kSkipped;
      row.Reason = SkipReason(note.What);
    }
    noteRows_.push_back(std::move(row));
  }
}

std::vector<LogReport> RunReport::Rows() const {
  std::vector<LogReport> rows = rows_;
  for (const std::optional<LogReport>& row : noteRows_) {
    // Note rows are added only until ReportNotes reports them; it then clears them, so no row
    // shows twice.
    if (row) rows.push_back(*row);
  }
  return rows;
}

void RunReport::ReportNotes() {
  RunTotals& t = outcome_.Totals;
  for (std::size_t i = 0; i < notes_.size(); ++i) {
    const SearchNote& note = notes_[i];
    const std::string line = Shown(NoteLine(note));
    // Skipped kinds count as skipped logs, kCouldNotOpen as a log not opened, and kCouldNotSearch
    // fails without counting a log.
    switch (note.What) {
      case SearchNote::Kind::kSameName:
      case SearchNote::Kind::kRunOutput:
      case SearchNote::Kind::kDirectoryLink:
      case SearchNote::Kind::kTemporaryFile:
      case SearchNote::Kind::kLiveTemporary:
        Add(line);
        ++t.LogsSkipped;
        break;
      case SearchNote::Kind::kCouldNotOpen:
        Fail(line);
        ++t.LogsNotOpened;
        break;
      case SearchNote::Kind::kCouldNotSearch:
        Fail(line);
        break;
    }
    // Each row goes to the observer after its status line, as RunObserver promises.
    if (noteRows_[i]) Report(*noteRows_[i]);
  }
  // Clearing makes a later call report no note twice.
  notes_.clear();
  noteRows_.clear();
}

RunOutcome RunReport::Finish() {
  // Failures come before warnings: a run with both ends kFailed.
  if (!outcome_.Failures.empty()) {
    outcome_.End = RunEnd::kFailed;
  } else if (outcome_.Warnings > 0) {
    outcome_.End = RunEnd::kDoneWithWarnings;
  } else {
    outcome_.End = RunEnd::kDone;
  }
  return outcome_;
}

RunOutcome RunReport::ReportStop(RunOutcome::StopReason why, std::vector<std::string> incomplete) {
  Add(StopLine(why, incomplete));
  // The outcome is copied, so outcome_ itself keeps its End unchanged.
  RunOutcome outcome = outcome_;
  outcome.End = RunEnd::kStopped;
  outcome.Why = why;
  outcome.IncompleteOutputs = std::move(incomplete);
  return outcome;
}

RunOutcome RunReport::ReportNoLogs(std::string_view pattern) {
  ReportNotes();
  // This failure always makes the outcome kFailed.
  Fail("No logs found under " + Shown(sourceDir_) + " (names containing " + Shown(pattern) + ")");
  Add("No output file was replaced");
  return Finish();
}

RunOutcome RunReport::ReportRun(const std::vector<std::string>& removedTemporaries,
                                const std::vector<OutputFiles::Failure>& unwritten,
                                std::string_view errorsPath) {
  ReportNotes();
  for (const std::string& path : removedTemporaries)
    Add("Removed a temporary file of an interrupted run: " + Shown(path));
  for (const OutputFiles::Failure& failure : unwritten) {
    const std::string reason =
        failure.Error != 0 ? SystemErrorText(failure.Error) : "not all records were written";
    Fail("Could not write: " + Shown(failure.Path) + ": " + reason);
  }
  const RunTotals& t = outcome_.Totals;
  // The warning counts as a warning and also as a failure, so the run ends kFailed; it is built
  // here rather than through Warn, so no log's row gets it.
  if (t.QsoLines > 0 && t.InProcessedPeriods + t.NotWritten == 0) {
    const std::string line =
        "Warning: none of the " + Number(t.QsoLines) + " QSO lines read is in a processed period";
    ++outcome_.Warnings;
    Fail(line);
  }
  for (std::string& line : TotalsLines(t))
    Add(std::move(line));
  if (crossCheck_) Add(CrossCheckLine(*crossCheck_));
  // Two lines holding one blank each separate the totals from the errors-file lines.
  Add(" ");
  Add(" ");
  Add("QSO Errors are written to the following file");
  Add(Shown(errorsPath));
  return Finish();
}

std::string StopLine(RunOutcome::StopReason why, const std::vector<std::string>& incomplete) {
  std::string line = "Stopped: ";
  switch (why) {
    case RunOutcome::StopReason::kRequested:
      break;
    case RunOutcome::StopReason::kOutOfMemory:
      line += "out of memory, ";
      break;
    case RunOutcome::StopReason::kErrorsFileInUse:
      line += "another run is using the errors file, ";
      break;
  }
  // A requested stop adds no reason: "Stopped: no output file was replaced"; out of memory with
  // two incomplete outputs gives "Stopped: out of memory, these outputs were written in place and
  // are incomplete: " and both paths as Shown gives them, joined by ", ".
  if (incomplete.empty()) return line + "no output file was replaced";
  line += "these outputs were written in place and are incomplete: ";
  for (std::size_t i = 0; i < incomplete.size(); ++i) {
    if (i > 0) line += ", ";
    line += Shown(incomplete[i]);
  }
  return line;
}

std::vector<std::string> TotalsLines(const RunTotals& t) {
  std::string qso = "QSO lines: " + Number(t.QsoLines) + " read, " + Number(t.InProcessedPeriods) +
                    " in processed periods, ";
  // The "not written" part shows only when some period's file is blank and got lines.
  if (t.NotWritten > 0) qso += Number(t.NotWritten) + " not written (no file), ";
  qso += Number(t.InOtherPeriods) + " in other periods, " + Number(t.Errors()) + " errors (" +
         Number(t.NotInAnyPeriod) + " not in any period, " + Number(t.Incomplete) +
         " incomplete, " + Number(t.OutOfBand) + " out of band, " + Number(t.InvalidDateTime) +
         " invalid date or time)";
  return {"Logs: " + Number(t.LogsRead) + " read, " + Number(t.LogsNotOpened) +
              " could not be opened, " + Number(t.LogsSkipped) + " skipped",
          std::move(qso)};
}

}  // namespace harvane
