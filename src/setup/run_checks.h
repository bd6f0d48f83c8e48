// The checks before a run: period conversion and order, the refusals of an incomplete set-up, and
// the confirmations the user is asked for; then the run's inputs taken from the controls.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/assembly.h"
#include "platform/datetime.h"
#include "setup/form_state.h"

namespace harvane {

// How the checks talk to the user. The window shows message boxes; the batch command and the
// tests answer by script.
class RunPrompts {
 public:
  virtual ~RunPrompts() = default;
  // A refusal, shown with an OK button.
  virtual void ShowMessage(std::string_view text) = 0;
  // A question with Yes and No buttons; true for Yes.
  virtual bool AskYesNo(std::string_view text, std::string_view caption) = 0;
};

// The six period limits of a run.
struct PeriodLimits {
  TDateTime Period1Start, Period1End, Period2Start, Period2End, Period3Start, Period3End;
};

// Messages are composed within this many characters.
inline constexpr std::size_t kMessageLimit = 100;

// The advisory of the QSO output plan ending in " -- Ok?", cut to limit characters.
std::string DescribeQsoOutput(bool wantsPeriods, int processIndex,
                              std::size_t limit = kMessageLimit);

// Decides whether a run may start. Converts the six period fields in field order, storing each
// limit as soon as it is converted; refuses periods that end before they start or do not follow
// each other, a missing source directory, and a missing separator or processing mode; then asks
// about a missing header or soapbox output and confirms the QSO output plan. A refusal or a No
// returns false. A period field that does not convert throws EConvertError, leaving the limits
// converted before it in place.
bool ValidateRun(const FormState& state, PeriodLimits& limits, RunPrompts& prompts);

// The inputs of a run from the controls, the limits ValidateRun computed and the errors path.
RunInputs MakeRunInputs(const FormState& state, const PeriodLimits& limits,
                        const std::string& errorsPath);

}  // namespace harvane
