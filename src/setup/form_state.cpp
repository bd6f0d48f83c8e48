// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/form_state.h"

#include <stdexcept>
#include <utility>

#include "platform/datetime.h"

namespace harvane {
namespace {

using enum SettingKey;

template <std::size_t N>
std::vector<std::string> ItemsOf(const std::array<std::string_view, N>& items) {
  return std::vector<std::string>(items.begin(), items.end());
}

bool FormState::*SwitchMember(SettingKey key) {
  switch (key) {
    case kWantsPeriods:
      return &FormState::ckbWantsPeriods;
    case kWantsDefaultPeriods:
      return &FormState::ckbUseDefaultPeriods;
    case kAllowOverrun:
      return &FormState::ckbAllowTime;
    case kWantsConvertKHz:
      return &FormState::ckbConvertKHz;
    case kWantsMode:
      return &FormState::ckbIncludeMode;
    default:
      throw std::invalid_argument("not a check box setting: " +
                                  std::string(DefinitionOf(key).Name));
  }
}

Choice FormState::*ChoiceMember(SettingKey key) {
  switch (key) {
    case kOverrunMins:
      return &FormState::cbAllowTime;
    case kPeriod1StartTime:
      return &FormState::cbPeriod1StartTime;
    case kPeriod1EndTime:
      return &FormState::cbPeriod1EndTime;
    case kPeriod2StartTime:
      return &FormState::cbPeriod2StartTime;
    case kPeriod2EndTime:
      return &FormState::cbPeriod2EndTime;
    case kPeriod3StartTime:
      return &FormState::cbPeriod3StartTime;
    case kPeriod3EndTime:
      return &FormState::cbPeriod3EndTime;
    case kProcessPeriodIndex:
      return &FormState::rgProcessPeriods;
    case kHdrCol1:
      return &FormState::cbHeader1;
    case kHdrCol2:
      return &FormState::cbHeader2;
    case kHdrCol3:
      return &FormState::cbHeader3;
    case kHdrCol4:
      return &FormState::cbHeader4;
    case kHdrCol5:
      return &FormState::cbHeader5;
    case kColSepIndex:
      return &FormState::rgSeparator;
    default:
      throw std::invalid_argument("not a list setting: " + std::string(DefinitionOf(key).Name));
  }
}

std::string FormState::*TextMember(SettingKey key) {
  switch (key) {
    case kPeriod1StartDate:
      return &FormState::ebPeriod1StartDate;
    case kPeriod1EndDate:
      return &FormState::ebPeriod1EndDate;
    case kPeriod2StartDate:
      return &FormState::ebPeriod2StartDate;
    case kPeriod2EndDate:
      return &FormState::ebPeriod2EndDate;
    case kPeriod3StartDate:
      return &FormState::ebPeriod3StartDate;
    case kPeriod3EndDate:
      return &FormState::ebPeriod3EndDate;
    case kSourceDir:
      return &FormState::ebSourceDir;
    case kSourceFileExt:
      return &FormState::ebExt;
    case kDestinationDir:
      return &FormState::ebDestinationDir;
    case kHdrOutFile:
      return &FormState::ebHeaderWriteTo;
    case kSoapboxOutFile:
      return &FormState::ebSoapboxWriteTo;
    case kQsoOutFile:
      return &FormState::ebQsoWriteTo;
    case kQsoOutFile2:
      return &FormState::ebQsoWriteTo2;
    case kQsoOutFile3:
      return &FormState::ebQsoWriteTo3;
    default:
      throw std::invalid_argument("not an edit setting: " + std::string(DefinitionOf(key).Name));
  }
}

bool NamesItem(const Choice& choice, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < choice.Items.size();
}

}  // namespace

std::string Choice::SelectedText() const {
  return NamesItem(*this, Index) ? Items[static_cast<std::size_t>(Index)] : std::string();
}

void Choice::SelectText(std::string_view text) {
  Index = -1;
  for (std::size_t i = 0; i < Items.size(); ++i) {
    if (Items[i] == text) {
      Index = static_cast<int>(i);
      return;
    }
  }
}

DefaultPeriodsReaction ReactToUseDefaultPeriods(bool checked, int year) {
  DefaultPeriodsReaction reaction;
  if (checked) {
    reaction.Fill = DefaultPeriods(year);
    reaction.FieldsEnabled = false;
  }
  return reaction;
}

std::optional<std::array<bool, 3>> ReactToProcessPeriods(int processIndex) {
  switch (processIndex) {
    case 0:
      return std::array<bool, 3>{true, true, true};
    case 1:
      return std::array<bool, 3>{true, false, false};
    case 2:
      return std::array<bool, 3>{false, true, false};
    case 3:
      return std::array<bool, 3>{false, false, true};
    default:
      return std::nullopt;
  }
}

void UseDefaultPeriodsClicked(FormState& state, int year) {
  const DefaultPeriodsReaction reaction =
      ReactToUseDefaultPeriods(state.ckbUseDefaultPeriods, year);
  if (reaction.Fill) {
    for (std::size_t i = 0; i < kPeriodFieldCount; ++i) {
      (state.*kPeriodTimeLists[i]).SelectText(reaction.Fill->Times[i]);
      state.*kPeriodDateFields[i] = reaction.Fill->Dates[i];
    }
  }
  state.PeriodFieldsEnabled = reaction.FieldsEnabled;
}

void ProcessPeriodsClicked(FormState& state) {
  if (const auto rows = ReactToProcessPeriods(state.rgProcessPeriods.Index)) {
    state.QsoRowShown = *rows;
  }
}

FormState StartupFormState(int year) {
  FormState state;
  for (std::size_t i = 0; i < kPeriodFieldCount; ++i) {
    (state.*kPeriodTimeLists[i]).Items = (i % 2 == 0) ? StartTimeItems() : EndTimeItems();
  }
  state.ckbUseDefaultPeriods = true;
  UseDefaultPeriodsClicked(state, year);

  state.cbAllowTime.Items = ItemsOf(kOverrunMinuteItems);
  state.cbAllowTime.Index = 0;

  Choice* const headers[] = {&state.cbHeader1, &state.cbHeader2, &state.cbHeader3, &state.cbHeader4,
                             &state.cbHeader5};
  for (int i = 0; i < 5; ++i) {
    headers[i]->Items = ItemsOf(kHeaderColumnItems);
    headers[i]->Index = i;
  }

  state.rgSeparator.Items = ItemsOf(kSeparatorItems);
  state.rgSeparator.Index = 0;
  state.rgProcessPeriods.Items = ItemsOf(kProcessPeriodItems);
  state.rgProcessPeriods.Index = 0;
  ProcessPeriodsClicked(state);

  state.ebExt = "log";
  state.ckbWantsPeriods = true;
  state.ckbConvertKHz = true;
  state.ckbIncludeMode = false;
  state.ckbAllowTime = false;
  return state;
}

FormState CaptureFormState(const SettingsControls& controls) {
  FormState state;
  for (const SettingDefinition& definition : SettingDefinitions()) {
    const SettingKey key = definition.Key;
    switch (definition.Form) {
      case SettingForm::kSwitch:
        state.*SwitchMember(key) = controls.Checked(key);
        break;
      case SettingForm::kListText:
      case SettingForm::kIndex: {
        Choice& choice = state.*ChoiceMember(key);
        const int count = controls.ItemCount(key);
        for (int i = 0; i < count; ++i)
          choice.Items.push_back(controls.ItemText(key, i));
        choice.Index = controls.ItemIndex(key);
        break;
      }
      case SettingForm::kEditText:
        state.*TextMember(key) = controls.Text(key);
        break;
    }
  }
  return state;
}

FormStateControls::FormStateControls(FormState& state, ClockFunction clock)
    : state_(state), clock_(std::move(clock)) {}

bool FormStateControls::Checked(SettingKey key) const {
  return state_.*SwitchMember(key);
}

void FormStateControls::SetChecked(SettingKey key, bool checked) {
  bool& box = state_.*SwitchMember(key);
  if (box == checked) return;
  box = checked;
  if (key == kWantsDefaultPeriods) UseDefaultPeriodsClicked(state_, DecodeDate(clock_()).Year);
}

int FormStateControls::ItemCount(SettingKey key) const {
  return static_cast<int>((state_.*ChoiceMember(key)).Items.size());
}

std::string FormStateControls::ItemText(SettingKey key, int index) const {
  const Choice& choice = state_.*ChoiceMember(key);
  return NamesItem(choice, index) ? choice.Items[static_cast<std::size_t>(index)] : std::string();
}

int FormStateControls::ItemIndex(SettingKey key) const {
  return (state_.*ChoiceMember(key)).Index;
}

void FormStateControls::SetItemIndex(SettingKey key, int index) {
  Choice& choice = state_.*ChoiceMember(key);
  if (!NamesItem(choice, index)) index = -1;
  if (choice.Index == index) return;
  choice.Index = index;
  if (key == kProcessPeriodIndex) ProcessPeriodsClicked(state_);
}

std::string FormStateControls::Text(SettingKey key) const {
  return state_.*TextMember(key);
}

void FormStateControls::SetText(SettingKey key, std::string_view text) {
  state_.*TextMember(key) = std::string(text);
}

}  // namespace harvane
