#include "setup/run_checks.h"

#include <charconv>

#include "engine/date_conversion.h"
#include "platform/files.h"
#include "platform/text.h"

namespace harvane {
namespace {

bool NamesItem(const Choice& choice) {
  return choice.Index >= 0 && static_cast<std::size_t>(choice.Index) < choice.Items.size();
}

int ItemNumber(const Choice& choice) {
  const std::string text = choice.SelectedText();
  int number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

}  // namespace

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

bool ValidateRun(const FormState& state, PeriodLimits& limits, RunPrompts& prompts) {
  constexpr TDateTime PeriodLimits::*kLimits[kPeriodFieldCount] = {
      &PeriodLimits::Period1Start, &PeriodLimits::Period1End,   &PeriodLimits::Period2Start,
      &PeriodLimits::Period2End,   &PeriodLimits::Period3Start, &PeriodLimits::Period3End};
  for (std::size_t i = 0; i < kPeriodFieldCount; ++i) {
    limits.*kLimits[i] =
        PeriodDateTime(state.*kPeriodDateFields[i], (state.*kPeriodTimeLists[i]).SelectedText());
  }

  if (!(limits.Period1End > limits.Period1Start) || !(limits.Period2End > limits.Period2Start) ||
      !(limits.Period3End > limits.Period3Start)) {
    prompts.ShowMessage("ERROR: Period end time must be after its start time");
    return false;
  }
  if (!(limits.Period2Start > limits.Period1End) || !(limits.Period3Start > limits.Period2End)) {
    prompts.ShowMessage("ERROR: Period 3 must follow Period 2 must follow Period 1");
    return false;
  }

  // An empty source directory would search the whole file system, and a missing selection would
  // fail only after the old outputs were deleted.
  if (Trim(state.ebSourceDir).empty()) {
    prompts.ShowMessage("ERROR: Please specify the source directory");
    return false;
  }
  // No path holds a NUL byte; the file system would see only the text before it.
  if (state.ebSourceDir.find('\0') != std::string::npos || !IsDirectory(state.ebSourceDir)) {
    prompts.ShowMessage("ERROR: Source directory does not exist");
    return false;
  }
  if (!NamesItem(state.rgSeparator)) {
    prompts.ShowMessage("ERROR: Please select a column separator");
    return false;
  }
  if (!NamesItem(state.rgProcessPeriods)) {
    prompts.ShowMessage("ERROR: Please select the periods to process");
    return false;
  }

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
  return prompts.AskYesNo(DescribeQsoOutput(state.ckbWantsPeriods, state.rgProcessPeriods.Index),
                          "Processing advisory.");
}

RunInputs MakeRunInputs(const FormState& state, const PeriodLimits& limits,
                        const std::string& errorsPath) {
  RunInputs inputs;
  inputs.SourceDir = state.ebSourceDir;
  inputs.Extension = state.ebExt;
  inputs.HeaderColumns[0] = state.cbHeader1.SelectedText();
  inputs.HeaderColumns[1] = state.cbHeader2.SelectedText();
  inputs.HeaderColumns[2] = state.cbHeader3.SelectedText();
  inputs.HeaderColumns[3] = state.cbHeader4.SelectedText();
  inputs.HeaderColumns[4] = state.cbHeader5.SelectedText();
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
  inputs.Period1Start = limits.Period1Start;
  inputs.Period1End = limits.Period1End;
  inputs.Period2Start = limits.Period2Start;
  inputs.Period2End = limits.Period2End;
  inputs.Period3Start = limits.Period3Start;
  inputs.Period3End = limits.Period3End;
  inputs.OverrunMinutes = state.ckbAllowTime ? ItemNumber(state.cbAllowTime) : 0;
  inputs.ErrorsPath = errorsPath;
  return inputs;
}

}  // namespace harvane
