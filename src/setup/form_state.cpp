// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/form_state.h"

#include <stdexcept>
#include <utility>
#include <variant>

#include "platform/datetime.h"

namespace harvane {
namespace {

using enum SettingKey;

// Copies the fixed item texts into owned strings for a Choice.
template <std::size_t N>
std::vector<std::string> ItemsOf(const std::array<std::string_view, N>& items) {
  return std::vector<std::string>(items.begin(), items.end());
}

// The member of FormState that holds each key's control, in file order: a check box's state, a
// list's or radio group's items and selection, or an edit box's text.
using ControlMember =
    std::variant<bool FormState::*, Choice FormState::*, std::string FormState::*>;
// One entry of the table below. Its position must equal the key's value, because lookups index the
// table by key.
struct KeyMember {
  SettingKey Key;
  ControlMember Member;
};
// The entries must follow SettingKey exactly; the static_assert below checks this. A missing last
// entry would be given key 0 and fail that check, and the type of each member decides which
// accessor accepts the key.
constexpr std::array<KeyMember, kSettingCount> kKeyMembers = {{
    {kWantsPeriods, &FormState::ckbWantsPeriods},
    {kWantsDefaultPeriods, &FormState::ckbUseDefaultPeriods},
    {kAllowOverrun, &FormState::ckbAllowTime},
    {kOverrunMins, &FormState::cbAllowTime},
    {kPeriod1StartDate, &FormState::ebPeriod1StartDate},
    {kPeriod1StartTime, &FormState::cbPeriod1StartTime},
    {kPeriod1EndDate, &FormState::ebPeriod1EndDate},
    {kPeriod1EndTime, &FormState::cbPeriod1EndTime},
    {kPeriod2StartDate, &FormState::ebPeriod2StartDate},
    {kPeriod2StartTime, &FormState::cbPeriod2StartTime},
    {kPeriod2EndDate, &FormState::ebPeriod2EndDate},
    {kPeriod2EndTime, &FormState::cbPeriod2EndTime},
    {kPeriod3StartDate, &FormState::ebPeriod3StartDate},
    {kPeriod3StartTime, &FormState::cbPeriod3StartTime},
    {kPeriod3EndDate, &FormState::ebPeriod3EndDate},
    {kPeriod3EndTime, &FormState::cbPeriod3EndTime},
    {kProcessPeriodIndex, &FormState::rgProcessPeriods},
    {kSourceDir, &FormState::ebSourceDir},
    {kSourceFileExt, &FormState::ebExt},
    {kDestinationDir, &FormState::ebDestinationDir},
    {kHdrCol1, &FormState::cbHeader1},
    {kHdrCol2, &FormState::cbHeader2},
    {kHdrCol3, &FormState::cbHeader3},
    {kHdrCol4, &FormState::cbHeader4},
    {kHdrCol5, &FormState::cbHeader5},
    {kColSepIndex, &FormState::rgSeparator},
    {kHdrOutFile, &FormState::ebHeaderWriteTo},
    {kSoapboxOutFile, &FormState::ebSoapboxWriteTo},
    {kQsoOutFile, &FormState::ebQsoWriteTo},
    {kQsoOutFile2, &FormState::ebQsoWriteTo2},
    {kQsoOutFile3, &FormState::ebQsoWriteTo3},
    {kWantsConvertKHz, &FormState::ckbConvertKHz},
    {kWantsMode, &FormState::ckbIncludeMode},
    {kXcheck, &FormState::ckbCrossCheck},
    {kXcheckMinutes, &FormState::ebXcheckMinutes},
    {kXcheckMatchMode, &FormState::ckbXcheckMatchMode},
    {kXcheckOutFile, &FormState::ebXcheckWriteTo},
    {kQsoBandDesignators, &FormState::ckbBandDesignators},
}};

// Runs at compile time, so a table out of order stops the build.
constexpr bool InKeyOrder() {
  for (std::size_t i = 0; i < kKeyMembers.size(); ++i) {
    if (static_cast<std::size_t>(kKeyMembers[i].Key) != i) return false;
  }
  return true;
}
static_assert(InKeyOrder(), "one entry per key, in the order of SettingKey");

// The key's member of type T; a key of another kind of control is refused with what.
template <typename T>
T FormState::*MemberOf(SettingKey key, const char* what) {
  // Indexing by the key's value is valid only because of the order check above.
  const ControlMember& member = kKeyMembers[static_cast<std::size_t>(key)].Member;
  // get_if succeeds only when the entry holds a member of type T. SwitchMember(kSourceDir), for
  // instance, throws invalid_argument with "not a check box setting: " followed by the key's name.
  if (const auto* found = std::get_if<T FormState::*>(&member)) return *found;
  throw std::invalid_argument(std::string(what) + std::string(DefinitionOf(key).Name));
}

bool FormState::*SwitchMember(SettingKey key) {
  return MemberOf<bool>(key, "not a check box setting: ");
}

Choice FormState::*ChoiceMember(SettingKey key) {
  return MemberOf<Choice>(key, "not a list setting: ");
}

std::string FormState::*TextMember(SettingKey key) {
  return MemberOf<std::string>(key, "not an edit setting: ");
}

// A negative index, or one at or past the end, names no item; -1 is how no selection is written.
bool NamesItem(const Choice& choice, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < choice.Items.size();
}

}  // namespace

// With no item selected, the selected text is empty.
std::string Choice::SelectedText() const {
  return NamesItem(*this, Index) ? Items[static_cast<std::size_t>(Index)] : std::string();
}

void Choice::SelectText(std::string_view text) {
  // The index is reset first, so a text that is not among the items leaves nothing selected. If
  // items repeat, the first match wins.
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
  // When the box is unchecked, the reaction keeps its defaults and carries no fill.
  if (checked) {
    reaction.Fill = DefaultPeriods(year);
    reaction.FieldsEnabled = false;
  }
  return reaction;
}

std::optional<std::array<bool, 3>> ReactToProcessPeriods(int processIndex) {
  // Index 0 shows all three rows and 1 to 3 show only that period's row. Any other index, -1
  // included, gives nothing, so the rows stay as they were.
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
  // Each time is selected by its text, so a time that is not in its list leaves that list with no
  // selection. Dates are written as plain text.
  if (reaction.Fill) {
    for (std::size_t i = 0; i < kPeriodFieldCount; ++i) {
      (state.*kPeriodTimeLists[i]).SelectText(reaction.Fill->Times[i]);
      state.*kPeriodDateFields[i] = reaction.Fill->Dates[i];
    }
  }
  // The enabled state is applied whether the box is checked or not.
  state.PeriodFieldsEnabled = reaction.FieldsEnabled;
}

void ProcessPeriodsClicked(FormState& state) {
  // An unknown selection leaves QsoRowShown as it was.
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
  // The box is set before the reaction runs, so the default dates and times are filled in and the
  // fields are disabled.
  UseDefaultPeriodsClicked(state, year);

  state.cbAllowTime.Items = ItemsOf(kOverrunMinuteItems);
  state.cbAllowTime.Index = 0;

  for (std::size_t i = 0; i < kHeaderColumnLists.size(); ++i) {
    Choice& column = state.*kHeaderColumnLists[i];
    column.Items = ItemsOf(kHeaderColumnItems);
    // Header column i starts with item i selected.
    column.Index = static_cast<int>(i);
  }

  state.rgSeparator.Items = ItemsOf(kSeparatorItems);
  state.rgSeparator.Index = 0;
  state.rgProcessPeriods.Items = ItemsOf(kProcessPeriodItems);
  state.rgProcessPeriods.Index = 0;
  // Runs after the items and the index are set, so that QsoRowShown matches index 0 (all rows
  // shown).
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
  // Each definition's Form chooses which kind of member is filled. A Form that disagrees with the
  // table's member type throws invalid_argument.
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
        // Items are appended to the new, empty Choice. The index the control reports is then
        // stored without any range check.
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

// Only a reference to state is kept, so the state must outlive this object. The clock is read only
// when the default-periods box changes.
FormStateControls::FormStateControls(FormState& state, ClockFunction clock)
    : state_(state), clock_(std::move(clock)) {}

bool FormStateControls::Checked(SettingKey key) const {
  return state_.*SwitchMember(key);
}

void FormStateControls::SetChecked(SettingKey key, bool checked) {
  bool& box = state_.*SwitchMember(key);
  // Setting a box to the value it already has does nothing, so the period fields are not filled in
  // again.
  if (box == checked) return;
  box = checked;
  // The year comes from the clock at the moment of the click.
  if (key == kWantsDefaultPeriods) UseDefaultPeriodsClicked(state_, DecodeDate(clock_()).Year);
}

int FormStateControls::ItemCount(SettingKey key) const {
  return static_cast<int>((state_.*ChoiceMember(key)).Items.size());
}

std::string FormStateControls::ItemText(SettingKey key, int index) const {
  const Choice& choice = state_.*ChoiceMember(key);
  // An index out of range gives empty text rather than failing.
  return NamesItem(choice, index) ? choice.Items[static_cast<std::size_t>(index)] : std::string();
}

int FormStateControls::ItemIndex(SettingKey key) const {
  return (state_.*ChoiceMember(key)).Index;
}

void FormStateControls::SetItemIndex(SettingKey key, int index) {
  Choice& choice = state_.*ChoiceMember(key);
  // Any out-of-range index becomes -1, so such an index given to a list that has no selection
  // changes nothing.
  if (!NamesItem(choice, index)) index = -1;
  if (choice.Index == index) return;
  choice.Index = index;
  // Only the process-periods group reacts to a new selection; the other lists just store it.
  if (key == kProcessPeriodIndex) ProcessPeriodsClicked(state_);
}

std::string FormStateControls::Text(SettingKey key) const {
  return state_.*TextMember(key);
}

void FormStateControls::SetText(SettingKey key, std::string_view text) {
  // Text fields have no reaction; the text is stored as given.
  state_.*TextMember(key) = std::string(text);
}

}  // namespace harvane
