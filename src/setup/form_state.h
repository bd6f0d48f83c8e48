// SPDX-License-Identifier: GPL-3.0-or-later
// Every control the settings and the run read, as plain values, with the window's start-up state
// and the two reactions of the period controls.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "setup/default_periods.h"
#include "setup/settings_file.h"

namespace harvane {

// A drop-down list or a radio group: its items and the selected index, -1 when none.
struct Choice {
  std::vector<std::string> Items;
  int Index = -1;

  // The selected item's text; empty when nothing is selected.
  std::string SelectedText() const;
  // Selects the item whose text is exactly text; nothing selected when there is none.
  void SelectText(std::string_view text);
};

// The state of the main window's controls, named after them.
struct FormState {
  // Step 1: periods and processing.
  bool ckbUseDefaultPeriods = false;
  bool ckbAllowTime = false;
  Choice cbAllowTime;
  std::string ebPeriod1StartDate, ebPeriod1EndDate, ebPeriod2StartDate, ebPeriod2EndDate,
      ebPeriod3StartDate, ebPeriod3EndDate;
  Choice cbPeriod1StartTime, cbPeriod1EndTime, cbPeriod2StartTime, cbPeriod2EndTime,
      cbPeriod3StartTime, cbPeriod3EndTime;
  // Whether the six date fields and six time lists accept input.
  bool PeriodFieldsEnabled = true;
  Choice rgProcessPeriods;

  // Step 2: directories.
  std::string ebSourceDir, ebExt, ebDestinationDir;

  // Step 3: header output.
  Choice cbHeader1, cbHeader2, cbHeader3, cbHeader4, cbHeader5;
  Choice rgSeparator;
  std::string ebHeaderWriteTo;

  // Step 4: soapbox output.
  std::string ebSoapboxWriteTo;

  // Step 5: QSO output.
  bool ckbWantsPeriods = false, ckbConvertKHz = false, ckbIncludeMode = false;
  std::string ebQsoWriteTo, ebQsoWriteTo2, ebQsoWriteTo3;
  // Rows 1 to 3 of the QSO output (label, path, Browse): a shown row is visible and enabled, a
  // hidden one invisible and disabled.
  std::array<bool, 3> QsoRowShown = {true, true, true};
  // Lower band edges (7000, 14000, ...) counted in their band.
  bool ckbBandDesignators = false;

  // Step 6: cross-check (optional).
  bool ckbCrossCheck = false;
  std::string ebXcheckMinutes = "5";
  bool ckbXcheckMatchMode = true;
  std::string ebXcheckWriteTo;
};

// The period fields in field order (period 1 start, period 1 end, ... period 3 end).
inline constexpr std::array<std::string FormState::*, kPeriodFieldCount> kPeriodDateFields = {
    &FormState::ebPeriod1StartDate, &FormState::ebPeriod1EndDate,   &FormState::ebPeriod2StartDate,
    &FormState::ebPeriod2EndDate,   &FormState::ebPeriod3StartDate, &FormState::ebPeriod3EndDate};
inline constexpr std::array<Choice FormState::*, kPeriodFieldCount> kPeriodTimeLists = {
    &FormState::cbPeriod1StartTime, &FormState::cbPeriod1EndTime,   &FormState::cbPeriod2StartTime,
    &FormState::cbPeriod2EndTime,   &FormState::cbPeriod3StartTime, &FormState::cbPeriod3EndTime};
// The header column lists in column order.
inline constexpr std::array<Choice FormState::*, 5> kHeaderColumnLists = {
    &FormState::cbHeader1, &FormState::cbHeader2, &FormState::cbHeader3, &FormState::cbHeader4,
    &FormState::cbHeader5};

// Items of the fixed lists and radio groups.
inline constexpr std::array<std::string_view, 3> kOverrunMinuteItems = {"0", "1", "5"};
inline constexpr std::array<std::string_view, 4> kProcessPeriodItems = {
    "All Periods", "Period 1 Only", "Period 2 Only", "Period 3 Only"};
inline constexpr std::array<std::string_view, 6> kHeaderColumnItems = {
    "CALLSIGN", "CAT-POWER", "CAT-ASSISTED", "NAME", "EMAIL", "BLANK"};
inline constexpr std::array<std::string_view, 3> kSeparatorItems = {"Comma", "Colon", "Space"};

// The controls as the window's creation leaves them before the settings are loaded: hour lists
// filled, default periods of the year filled in and locked, "0" minutes, header columns CALLSIGN,
// CAT-POWER, CAT-ASSISTED, NAME, EMAIL, "Comma", "All Periods" with all QSO rows shown, extension
// "log", separate QSO files and kHz conversion on, mode off, every path empty; band designators
// off; the cross-check off, with a 5-minute window and modes matched.
FormState StartupFormState(int year);

// Reaction to the default-periods check box changing, decided apart from any widget: when checked
// the fields receive the defaults of the year and are locked; when cleared they are unlocked and
// keep their texts.
struct DefaultPeriodsReaction {
  std::optional<PeriodTexts> Fill;
  bool FieldsEnabled = true;
};
DefaultPeriodsReaction ReactToUseDefaultPeriods(bool checked, int year);

// Reaction to the process-periods selection changing: which QSO rows are shown for that index;
// nothing for an index that names no item, which changes no row.
std::optional<std::array<bool, 3>> ReactToProcessPeriods(int processIndex);

// The two reactions applied to a FormState (the window's ckbUseDefaultPeriodsClick and
// rgProcessPeriodsClick).
void UseDefaultPeriodsClicked(FormState& state, int year);
void ProcessPeriodsClicked(FormState& state);

// A FormState holding what the controls hold for every settings key (the values a run reads), so
// that the window can check and start a run with the same code as the batch command. Enabled and
// shown states keep their defaults.
FormState CaptureFormState(const SettingsControls& controls);

// The settings controls over a FormState. Like the widgets, it runs the two reactions when the
// default-periods box or the process-periods selection changes value; the defaults are those of
// the clock's year at that moment.
class FormStateControls : public SettingsControls {
 public:
  FormStateControls(FormState& state, ClockFunction clock);

  bool Checked(SettingKey key) const override;
  void SetChecked(SettingKey key, bool checked) override;
  int ItemCount(SettingKey key) const override;
  std::string ItemText(SettingKey key, int index) const override;
  int ItemIndex(SettingKey key) const override;
  void SetItemIndex(SettingKey key, int index) override;
  std::string Text(SettingKey key) const override;
  void SetText(SettingKey key, std::string_view text) override;

 private:
  FormState& state_;
  ClockFunction clock_;
};

}  // namespace harvane
