// SPDX-License-Identifier: GPL-3.0-or-later
// The checks before a run: period conversion and order, the refusals of an incomplete set-up, and
// the confirmations the user is asked for; then the run's inputs taken from the controls.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assembly.h"
#include "engine/period.h"
#include "setup/form_state.h"

namespace harvane {

// How the checks talk to the user. The window shows message boxes; the batch command and the
// tests answer by script.
class RunPrompts {
 public:
  virtual ~RunPrompts() = default;
  // A refusal, shown with an OK button. The path names the folder or file it is about (empty when
  // none): the window shows it as the message's second line, the batch command after the text.
  virtual void ShowMessage(std::string_view text, std::string_view path) = 0;
  // A refusal of a value the run cannot use (a date, an output path), shown as an error.
  virtual void ShowError(std::string_view text, std::string_view path) { ShowMessage(text, path); }
  // The same about no folder or file.
  void ShowMessage(std::string_view text) { ShowMessage(text, {}); }
  void ShowError(std::string_view text) { ShowError(text, {}); }
  // A question with Yes and No buttons; true for Yes.
  virtual bool AskYesNo(std::string_view text, std::string_view caption) = 0;
};

// Messages are composed within this many characters.
inline constexpr std::size_t kMessageLimit = 100;

// The advisory of the QSO output plan ending in " -- Ok?", cut to limit characters.
std::string DescribeQsoOutput(bool wantsPeriods, int processIndex,
                              std::size_t limit = kMessageLimit);

// The files of a run that are not chosen in the controls.
struct RunFiles {
  std::string SettingsPath;
  std::string ErrorsPath;  // blank: no errors file
  // When set, receives the search the output check makes, for a run that starts at once.
  LogSearch* Search = nullptr;
  // The run report's CSV file (the batch command's --report); blank: none.
  std::string ReportPath = {};
};

// Decides whether a run may start. Converts the six period fields in field order, storing each
// limit as soon as it is converted; a field that does not convert is refused with its name and
// text, the limits converted before it staying in place. Then refuses periods that end before they
// start or do not follow each other, a missing source directory, a missing separator or processing
// mode, an output that would overwrite an input (CheckOutputPaths) and an output that cannot be
// written (CheckOutputsWritable); then asks about a missing header or soapbox output, about
// each processed period without a QSO file and, when the cross-check is on, about a missing
// cross-check report, and confirms the QSO output plan. A refusal or a No returns false.
bool ValidateRun(const FormState& state, const RunFiles& files, PeriodLimits& limits,
                 RunPrompts& prompts);

// A refusal of the run checks: its text, and the folder or file it is about (empty when none).
struct Refusal {
  std::string Text;
  std::string Path;

  bool operator==(const Refusal&) const = default;
};

// The refusal of an output path that names a file the run reads or keeps: one of the logs below
// the source directory (links to them included), the settings file, or (for every output but the
// errors file itself) the errors file; its path is the output's. Existing files are compared by
// device and inode, paths that do not exist yet by their absolute, normalised form; blank paths
// write nothing and pass. Nothing when every output may be written. The source directory must
// exist.
std::optional<Refusal> CheckOutputPaths(const FormState& state, const RunFiles& files);

// The refusal of the first output, in the order header, soapbox, QSO files, errors file, report,
// that the system would not let the run write (see WriteProblem): "ERROR: Cannot write the header
// file: REASON", its path the output's. Nothing when every output can be written; blank paths
// pass.
std::optional<Refusal> CheckOutputsWritable(const FormState& state, const RunFiles& files);

// The questions about processed periods that have no QSO file, one per period in period order:
// "There is no QSO file for Period 2: its QSOs will not be written -- Ok?".
std::vector<std::string> MissingQsoFileQuestions(const FormState& state);

// The inputs of a run from the controls, the limits ValidateRun computed and the errors path.
RunInputs MakeRunInputs(const FormState& state, const PeriodLimits& limits,
                        const std::string& errorsPath);

}  // namespace harvane
