// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file reader over arbitrary files: LoadSettings into the window's start-up state.
// Each applied value is checked against an independent reading of the file, a failure against its
// message, and the state reached must survive a save and a fresh load unchanged.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_scratch.h"
#include "platform/datetime.h"
#include "platform/text.h"
#include "setup/form_state.h"
#include "setup/settings_file.h"

namespace harvane::fuzz {
namespace {

TDateTime FixedNow() {
  return EncodeDate(2011, 8, 1) + EncodeTime(9, 30, 0, 0);
}

// Lines end at CR, LF or CR LF.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The value of the first line whose text before its first "=" is the key, letter case ignored.
std::optional<std::string_view> FindValue(const std::vector<std::string_view>& lines,
                                          std::string_view key) {
  for (const std::string_view line : lines) {
    const std::size_t eq = line.find('=');
    if (eq != std::string_view::npos && EqualsIgnoreCase(line.substr(0, eq), key)) {
      return line.substr(eq + 1);
    }
  }
  return std::nullopt;
}

// The value a key is loaded with: its line's, else empty for one of the first keys and the
// default for a key added later (files written before it lack it).
std::string_view ValueOf(const std::vector<std::string_view>& lines,
                         const SettingDefinition& definition) {
  const std::optional<std::string_view> found = FindValue(lines, definition.Name);
  if (found) return *found;
  return definition.Added ? definition.Default : std::string_view();
}

// A whole number as the index keys take it, or nothing.
std::optional<long long> ReadInteger(std::string_view value) {
  static const std::regex kForm(R"(^ *([+-]?)(?:([0-9]+)|(?:\$|0[xX])([0-9A-Fa-f]+))$)");
  const std::string text(value);
  std::smatch m;
  if (!std::regex_match(text, m, kForm)) return std::nullopt;
  const bool hex = m[3].matched;
  const std::string digits = hex ? m[3].str() : m[2].str();
  long long magnitude = 0;
  for (const char c : digits) {
    const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    magnitude = magnitude * (hex ? 16 : 10) + digit;
    if (magnitude > 2147483648LL) return std::nullopt;
  }
  const long long number = m[1].str() == "-" ? -magnitude : magnitude;
  if (number > 2147483647LL) return std::nullopt;
  return number;
}

// Everything the settings file carries, plus the two control states its reactions decide.
struct Snapshot {
  std::array<std::string, kSettingCount> Values;
  bool PeriodFieldsEnabled = true;
  std::array<bool, 3> QsoRowShown = {};

  bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const FormState& state, const SettingsControls& controls) {
  Snapshot snapshot;
  for (const SettingDefinition& definition : SettingDefinitions()) {
    snapshot.Values[static_cast<std::size_t>(definition.Key)] = SettingValue(controls, definition);
  }
  snapshot.PeriodFieldsEnabled = state.PeriodFieldsEnabled;
  snapshot.QsoRowShown = state.QsoRowShown;
  return snapshot;
}

// Checks each key up to the one the load stopped at (all of them when none).
void CheckApplied(const SettingsControls& controls, const std::vector<std::string_view>& lines,
                  std::size_t appliedKeys) {
  for (std::size_t i = 0; i < appliedKeys; ++i) {
    const SettingDefinition& definition = SettingDefinitions()[i];
    const std::string_view value = ValueOf(lines, definition);
    switch (definition.Form) {
      case SettingForm::kSwitch:
        HARVANE_FUZZ_CHECK(controls.Checked(definition.Key) == EqualsIgnoreCase(value, "YES"));
        break;
      case SettingForm::kListText: {
        int expected = -1;
        for (int item = controls.ItemCount(definition.Key) - 1; item >= 0; --item) {
          if (EqualsIgnoreCase(controls.ItemText(definition.Key, item), value)) expected = item;
        }
        HARVANE_FUZZ_CHECK(controls.ItemIndex(definition.Key) == expected);
        break;
      }
      case SettingForm::kEditText:
        HARVANE_FUZZ_CHECK(controls.Text(definition.Key) == value);
        break;
      case SettingForm::kIndex: {
        const std::optional<long long> number = ReadInteger(value);
        HARVANE_FUZZ_CHECK(number.has_value());
        const long long last = controls.ItemCount(definition.Key) - 1;
        const long long expected = *number < -1 ? -1 : (*number > last ? last : *number);
        HARVANE_FUZZ_CHECK(controls.ItemIndex(definition.Key) == expected);
        break;
      }
    }
  }
}

}  // namespace
}  // namespace harvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace harvane;
  using namespace harvane::fuzz;
  static const ScratchDir scratch;
  static const std::string loadPath = scratch / "OstrelLogProcess.rst";
  static const std::string savePath = scratch / "saved.rst";
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  WriteWhole(loadPath, bytes);

  FormState state = StartupFormState(2011);
  FormStateControls controls(state, FixedNow);
  const SettingsLoadResult result = LoadSettings(loadPath, controls);
  HARVANE_FUZZ_CHECK(result.Outcome != SettingsLoadResult::Status::kNoFile);

  const std::vector<std::string_view> lines = SplitLines(bytes);
  std::size_t appliedKeys = kSettingCount;
  if (result.Failed()) {
    // Only an index key can stop the load of a readable file, and it names the value.
    std::optional<std::size_t> stop;
    for (const SettingDefinition& definition : SettingDefinitions()) {
      if (definition.Form != SettingForm::kIndex) continue;
      if (!ReadInteger(ValueOf(lines, definition))) {
        stop = static_cast<std::size_t>(definition.Key);
        break;
      }
    }
    HARVANE_FUZZ_CHECK(stop.has_value());
    const std::string_view value = ValueOf(lines, SettingDefinitions()[*stop]);
    HARVANE_FUZZ_CHECK(result.Message ==
                       "'" + std::string(value) + "' is not a valid integer value");
    appliedKeys = *stop;
    // The key it stopped at and every later key keep their start-up state.
    FormState startup = StartupFormState(2011);
    FormStateControls startupControls(startup, FixedNow);
    for (std::size_t i = *stop; i < kSettingCount; ++i) {
      const SettingDefinition& definition = SettingDefinitions()[i];
      HARVANE_FUZZ_CHECK(SettingValue(controls, definition) ==
                         SettingValue(startupControls, definition));
    }
  } else {
    HARVANE_FUZZ_CHECK(result.Outcome == SettingsLoadResult::Status::kApplied);
    HARVANE_FUZZ_CHECK(result.Message.empty());
  }
  CheckApplied(controls, lines, appliedKeys);

  // What was loaded is saved whole and loads back cleanly into the same state.
  const Snapshot loaded = Take(state, controls);
  HARVANE_FUZZ_CHECK(SaveSettings(savePath, controls));
  FormState again = StartupFormState(2011);
  FormStateControls againControls(again, FixedNow);
  const SettingsLoadResult reload = LoadSettings(savePath, againControls);
  HARVANE_FUZZ_CHECK(reload.Outcome == SettingsLoadResult::Status::kApplied);
  HARVANE_FUZZ_CHECK(Take(again, againControls) == loaded);
  return 0;
}
