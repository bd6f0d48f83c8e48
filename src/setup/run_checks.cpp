// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/run_checks.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>
#include <tuple>
#include <vector>

#include "engine/date_conversion.h"
#include "engine/log_discovery.h"
#include "platform/errors.h"
#include "platform/file_access.h"
#include "platform/files.h"
#include "platform/text.h"

namespace harvane {
namespace {

// True only when Index points at an existing item, so both -1 (nothing selected) and an index past
// the end of Items count as no selection.
bool NamesItem(const Choice& choice) {
  return choice.Index >= 0 && static_cast<std::size_t>(choice.Index) < choice.Items.size();
}

// Parses the selected text as a decimal number with std::from_chars. When nothing is selected the
// text is empty and the number stays 0, because from_chars leaves it untouched on failure. For
// example, "5" gives 5.
int ItemNumber(const Choice& choice) {
  const std::string text = choice.SelectedText();
  int number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

// Which file a path names, for comparing two paths before anything is written.
struct FileKey {
  bool Usable = false;  // false for a text no file can be named by
  bool Exists = false;
  // Filled in only when Exists is true; otherwise it keeps its default and SameFile never compares
  // it.
  FileIdentity Identity;
  std::string Normal;  // absolute, with links of the existing part resolved and ".." folded
};

// A path CanNameFile rejects gives a key that is not Usable and matches nothing. The same
// error_code goes to both filesystem calls, so the lexical fallback is used whenever
// weakly_canonical reports a failure.
FileKey KeyOf(const std::string& path) {
  FileKey key;
  if (!CanNameFile(path)) return key;
  key.Usable = true;
  if (const std::optional<FileStatus> status = StatusOf(path, true)) {
    key.Exists = true;
    key.Identity = status->Identity;
  }
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  std::filesystem::path normal = std::filesystem::weakly_canonical(absolute, error);
  if (error) normal = absolute.lexically_normal();
  key.Normal = normal.string();
  return key;
}

// Two existing files are compared by identity, so a hard link or a path through a symbolic link
// still matches. When either file is absent, the normalised texts decide: "out/../x.txt" and
// "x.txt" in the same directory match. An unusable key matches nothing, not even itself.
bool SameFile(const FileKey& a, const FileKey& b) {
  if (!a.Usable || !b.Usable) return false;
  if (a.Exists && b.Exists) return a.Identity == b.Identity;
  return a.Normal == b.Normal;
}

// Every file the run would read as a log, the later ones of equal names and the unreadable ones
// included: writing over any of them loses an entrant's log.
std::vector<FileIdentity> LogIdentities(const FormState& state, LogSearch* keep) {
  LogSearch search;
  FindLogs(state.ebSourceDir + "/", LogNamePattern(state.ebExt), {}, search.Logs, search.Notes);
  search.Done = true;
  const TLogList& logs = search.Logs;
  const std::vector<SearchNote>& notes = search.Notes;
  std::vector<FileIdentity> identities;
  // One identity per log, plus at most one per note.
  identities.reserve(logs.Count() + notes.size());
  for (std::size_t i = 0; i < logs.Count(); ++i)
    identities.push_back(logs[i].Identity);
  for (const SearchNote& note : notes) {
    // Same-name and run-output notes carry the identity already. A could-not-open note carries
    // only its path, so the file is looked up again and counted only if it exists. Any other kind
    // of note adds nothing.
    switch (note.What) {
      case SearchNote::Kind::kSameName:
      case SearchNote::Kind::kRunOutput:
        identities.push_back(note.Identity);
        break;
      case SearchNote::Kind::kCouldNotOpen: {
        const FileKey key = KeyOf(note.Path);
        if (key.Exists) identities.push_back(key.Identity);
        break;
      }
      default:
        break;
    }
  }
  // Done only after the loop, because logs and notes are references into search.
  if (keep) *keep = std::move(search);
  return identities;
}

// The QSO files the processing mode writes, as the QSO extractor picks them, each with the
// period whose QSOs it holds (0 for the single file of every period).
std::vector<std::pair<int, const std::string*>> NamedQsoOutputs(const FormState& state) {
  // The pointers refer into state and stay valid only while it does. Index 0 gives three files
  // tagged 1 to 3 when periods are wanted, otherwise one file tagged 0. Indexes 1 to 3 give that
  // period's field alone. Any other index, such as -1, gives no files.
  switch (state.rgProcessPeriods.Index) {
    case 0:
      if (state.ckbWantsPeriods)
        return {{1, &state.ebQsoWriteTo}, {2, &state.ebQsoWriteTo2}, {3, &state.ebQsoWriteTo3}};
      return {{0, &state.ebQsoWriteTo}};
    case 1:
      return {{1, &state.ebQsoWriteTo}};
    case 2:
      return {{2, &state.ebQsoWriteTo2}};
    case 3:
      return {{3, &state.ebQsoWriteTo3}};
    default:
      return {};
  }
}

// 0 gives "the QSO file" and 2 gives "the Period 2 QSO file".
std::string QsoFileName(int period) {
  return period == 0 ? "the QSO file" : "the Period " + std::to_string(period) + " QSO file";
}

// Listed in the same order as kPeriodDateFields, so index i names the field ValidateRun is
// converting.
constexpr const char* kPeriodFieldNames[kPeriodFieldCount] = {"Period 1 start", "Period 1 end",
                                                              "Period 2 start", "Period 2 end",
                                                              "Period 3 start", "Period 3 end"};

}  // namespace

// Outputs are listed in this order: header, soapbox, the QSO files of the mode, report, then the
// cross-check report (only when it is on) and the errors file (only when its path is not blank).
// Blank outputs are dropped. Each remaining output is tested against the logs, the errors file and
// then the settings file, and the first clash found is returned.
std::optional<Refusal> CheckOutputPaths(const FormState& state, const RunFiles& files) {
  std::vector<const std::string*> outputs = {&state.ebHeaderWriteTo, &state.ebSoapboxWriteTo};
  for (const auto& [period, qso] : NamedQsoOutputs(state))
    outputs.push_back(qso);
  outputs.push_back(&files.ReportPath);
  if (state.ckbCrossCheck) outputs.push_back(&state.ebXcheckWriteTo);
  const bool writesErrors = !Trim(files.ErrorsPath).empty();
  if (writesErrors) outputs.push_back(&files.ErrorsPath);

  std::vector<std::pair<const std::string*, FileKey>> keyed;
  for (const std::string* path : outputs) {
    if (!Trim(*path).empty()) keyed.emplace_back(path, KeyOf(*path));
  }
  // Returning here skips the log search, so files.Search is left untouched when no output is
  // named.
  if (keyed.empty()) return std::nullopt;

  const FileKey settings = KeyOf(files.SettingsPath);
  // With no errors file the key is a default one that is not Usable, so SameFile is false for
  // every output.
  const FileKey errors = writesErrors ? KeyOf(files.ErrorsPath) : FileKey{};
  const std::vector<FileIdentity> logs = LogIdentities(state, files.Search);
  for (const auto& [path, key] : keyed) {
    // Only an output that already exists can be one of the logs.
    if (key.Exists) {
      for (const FileIdentity& log : logs) {
        if (key.Identity == log) return Refusal{"ERROR: An output file is one of the logs", *path};
      }
    }
    // The errors file's own entry is recognised by its address, not its text. Another output whose
    // text equals the errors path is therefore still refused.
    if (path != &files.ErrorsPath && SameFile(key, errors)) {
      return Refusal{"ERROR: An output file is the errors file", *path};
    }
    if (!Trim(files.SettingsPath).empty() && SameFile(key, settings)) {
      return Refusal{"ERROR: An output file is the settings file", *path};
    }
  }
  return std::nullopt;
}

// The errors file is always listed and is checked for appending; every other output is checked for
// replacing. The cross-check report is listed only when the cross-check is on. The first output
// WriteProblem objects to is returned.
std::optional<Refusal> CheckOutputsWritable(const FormState& state, const RunFiles& files) {
  std::vector<std::tuple<std::string, const std::string*, WriteWay>> outputs = {
      {"the header file", &state.ebHeaderWriteTo, WriteWay::kReplace},
      {"the soapbox file", &state.ebSoapboxWriteTo, WriteWay::kReplace}};
  for (const auto& [period, path] : NamedQsoOutputs(state))
    outputs.emplace_back(QsoFileName(period), path, WriteWay::kReplace);
  outputs.emplace_back("the errors file", &files.ErrorsPath, WriteWay::kAppend);
  outputs.emplace_back("the report file", &files.ReportPath, WriteWay::kReplace);
  if (state.ckbCrossCheck) {
    outputs.emplace_back("the cross-check report", &state.ebXcheckWriteTo, WriteWay::kReplace);
  }
  for (const auto& [name, path, way] : outputs) {
    if (const std::string problem = WriteProblem(*path, way); !problem.empty()) {
      return Refusal{"ERROR: Cannot write " + name + ": " + problem, *path};
    }
  }
  return std::nullopt;
}

// Asks one question per QSO output of the mode whose trimmed path is blank. The order of
// NamedQsoOutputs is period order, and the single file of every period uses the wording for period
// 0.
std::vector<std::string> MissingQsoFileQuestions(const FormState& state) {
  std::vector<std::string> questions;
  for (const auto& [period, path] : NamedQsoOutputs(state)) {
    if (!Trim(*path).empty()) continue;
    questions.push_back(period == 0 ? "There is no QSO file: no QSO will be written -- Ok?"
                                    : "There is no QSO file for Period " + std::to_string(period) +
                                          ": its QSOs will not be written -- Ok?");
  }
  return questions;
}

// An index outside 0 to 3 leaves only " -- Ok?". The cut counts bytes, so any text within the
// limit is returned whole.
std::string DescribeQsoOutput(bool wantsPeriods, int processIndex, std::size_t limit) {
  std::string text;
  switch (processIndex) {
    case 0:
      text = wantsPeriods ? "Each period's QSOs will be written to a separate file"
                          : "QSOs from all periods will be written to a single file";
      break;
    case 1:
    case 2:
    case 3:
      text = "Period " + std::to_string(processIndex) +
             " QSOs will be written to a file, others will be discarded";
      break;
    default:
      break;
  }
  text += " -- Ok?";
  if (text.size() > limit) text.resize(limit);
  return text;
}

bool ValidateRun(const FormState& state, const RunFiles& files, PeriodLimits& limits,
                 RunPrompts& prompts) {
  static_assert(kPeriodFieldCount == 2 * kPeriodCount, "a start and an end field per period");
  // Field i belongs to period i / 2: an even i is its start and an odd i its end. For example, i =
  // 3 sets limits[1].End, the end of period 2.
  for (std::size_t i = 0; i < kPeriodFieldCount; ++i) {
    const std::string& date = state.*kPeriodDateFields[i];
    Period& period = limits[i / 2];
    TDateTime& limit = i % 2 == 0 ? period.Start : period.End;
    // The limit is assigned only when PeriodDateTime returns. A thrown EConvertError leaves this
    // limit unchanged and keeps every limit converted before it.
    try {
      limit = PeriodDateTime(date, (state.*kPeriodTimeLists[i]).SelectedText());
    } catch (const EConvertError&) {
      prompts.ShowError(std::string("ERROR: ") + kPeriodFieldNames[i] + " date '" + date +
                        "' is not a date like 20-Aug-2011");
      return false;
    }
  }

  // The comparison is strict, so a period whose end equals its start is refused.
  if (!std::all_of(limits.begin(), limits.end(),
                   [](const Period& period) { return period.End > period.Start; })) {
    prompts.ShowMessage("ERROR: Period end time must be after its start time");
    return false;
  }
  for (std::size_t k = 1; k < kPeriodCount; ++k) {
    // Also strict, so a period that starts exactly when the previous one ends is refused.
    if (!(limits[k].Start > limits[k - 1].End)) {
      prompts.ShowMessage("ERROR: Period 3 must follow Period 2 must follow Period 1");
      return false;
    }
  }

  // An empty source directory would search the whole file system, and a missing selection would
  // fail only after the old outputs were deleted.
  if (Trim(state.ebSourceDir).empty()) {
    prompts.ShowMessage("ERROR: Please specify the source directory");
    return false;
  }
  // No path holds a NUL byte; the file system would see only the text before it.
  if (state.ebSourceDir.find('\0') != std::string::npos || !IsDirectory(state.ebSourceDir)) {
    prompts.ShowMessage("ERROR: Source directory does not exist", state.ebSourceDir);
    return false;
  }
  // A loaded index that was clamped to -1 counts as no selection here.
  if (!NamesItem(state.rgSeparator)) {
    prompts.ShowMessage("ERROR: Please select a column separator");
    return false;
  }
  if (!NamesItem(state.rgProcessPeriods)) {
    prompts.ShowMessage("ERROR: Please select the periods to process");
    return false;
  }
  // Clashes between outputs and the files the run reads are refused before the system is asked
  // whether the outputs can be written.
  if (const std::optional<Refusal> refusal = CheckOutputPaths(state, files)) {
    prompts.ShowError(refusal->Text, refusal->Path);
    return false;
  }
  // Asked of the system before anything is read or written, so that a run that cannot write its
  // outputs does not read every log only to say so at the end.
  if (const std::optional<Refusal> refusal = CheckOutputsWritable(state, files)) {
    prompts.ShowError(refusal->Text, refusal->Path);
    return false;
  }

  // Each missing output is confirmed separately, and the first No ends the check with false.
  if (Trim(state.ebHeaderWriteTo).empty() &&
      !prompts.AskYesNo("NOTE:Header information will not be captured -- Ok?",
                        "Header not captured.")) {
    return false;
  }
  if (Trim(state.ebSoapboxWriteTo).empty() &&
      !prompts.AskYesNo("NOTE:Soapbox information will not be captured -- Ok?",
                        "Soapbox not captured.")) {
    return false;
  }
  for (const std::string& question : MissingQsoFileQuestions(state)) {
    if (!prompts.AskYesNo(question, "QSOs not written.")) return false;
  }
  if (state.ckbCrossCheck && Trim(state.ebXcheckWriteTo).empty() &&
      !prompts.AskYesNo("NOTE:The cross-check report will not be written -- Ok?",
                        "Cross-check report not written.")) {
    return false;
  }
  // The answer to this last confirmation is the result of the whole check.
  return prompts.AskYesNo(DescribeQsoOutput(state.ckbWantsPeriods, state.rgProcessPeriods.Index),
                          "Processing advisory.");
}

// All three QSO paths are copied whatever the mode. The cross-check path is copied only when the
// cross-check is on.
RunInputs MakeRunInputs(const FormState& state, const PeriodLimits& limits,
                        const std::string& errorsPath) {
  RunInputs inputs;
  inputs.SourceDir = state.ebSourceDir;
  inputs.Extension = state.ebExt;
  static_assert(kHeaderColumnLists.size() == kHeaderColumnCount);
  for (std::size_t i = 0; i < kHeaderColumnCount; ++i)
    inputs.HeaderColumns[i] = (state.*kHeaderColumnLists[i]).SelectedText();
  inputs.SeparatorName = state.rgSeparator.SelectedText();
  inputs.HeaderOutFile = state.ebHeaderWriteTo;
  inputs.SoapboxOutFile = state.ebSoapboxWriteTo;
  inputs.QsoOutFile1 = state.ebQsoWriteTo;
  inputs.QsoOutFile2 = state.ebQsoWriteTo2;
  inputs.QsoOutFile3 = state.ebQsoWriteTo3;
  inputs.ProcessIndex = state.rgProcessPeriods.Index;
  inputs.IncludeMode = state.ckbIncludeMode;
  inputs.SeparateFiles = state.ckbWantsPeriods;
  inputs.ConvertKHz = state.ckbConvertKHz;
  inputs.Periods = limits;
  // With the check box set and "5" selected this gives 5. With it set and nothing selected it
  // gives 0.
  inputs.OverrunMinutes = state.ckbAllowTime ? ItemNumber(state.cbAllowTime) : 0;
  inputs.ErrorsPath = errorsPath;
  inputs.BandDesignators = state.ckbBandDesignators;
  inputs.CrossCheck = state.ckbCrossCheck;
  // The text is normalised to a number of minutes from 1 to 60: "007" gives 7, "90" gives 60 and
  // "" gives 5.
  inputs.CrossCheckMinutes = CrossCheckMinutes(state.ebXcheckMinutes);
  inputs.CrossCheckMatchMode = state.ckbXcheckMatchMode;
  inputs.CrossCheckPath = state.ckbCrossCheck ? state.ebXcheckWriteTo : std::string();
  return inputs;
}

}  // namespace harvane
