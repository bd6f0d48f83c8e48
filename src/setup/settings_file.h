// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file: its 38 keys, how it is written and how it is applied to the controls.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harvane {

// How a key's value is written and applied.
enum class SettingForm {
  kSwitch,    // "YES" or "NO" for a check box
  kListText,  // the selected item's text of a drop-down list, empty when none
  kEditText,  // an edit box's text
  kIndex,     // a radio group's selected index as a decimal number, -1 when none
};

// The keys, in the order of the file.
enum class SettingKey {
  kWantsPeriods,
  kWantsDefaultPeriods,
  kAllowOverrun,
  kOverrunMins,
  kPeriod1StartDate,
  kPeriod1StartTime,
  kPeriod1EndDate,
  kPeriod1EndTime,
  kPeriod2StartDate,
  kPeriod2StartTime,
  kPeriod2EndDate,
  kPeriod2EndTime,
  kPeriod3StartDate,
  kPeriod3StartTime,
  kPeriod3EndDate,
  kPeriod3EndTime,
  kProcessPeriodIndex,
  kSourceDir,
  kSourceFileExt,
  kDestinationDir,
  kHdrCol1,
  kHdrCol2,
  kHdrCol3,
  kHdrCol4,
  kHdrCol5,
  kColSepIndex,
  kHdrOutFile,
  kSoapboxOutFile,
  kQsoOutFile,
  kQsoOutFile2,
  kQsoOutFile3,
  kWantsConvertKHz,
  kWantsMode,
  // Added after the first 33: a file without them, as every older one is, means their defaults.
  kXcheck,
  kXcheckMinutes,
  kXcheckMatchMode,
  kXcheckOutFile,
  kQsoBandDesignators,
};

inline constexpr std::size_t kSettingCount = 38;

// One line of the file: the key, its text in the file and its value form. A key added later has
// a default: a file without its line means that value, and the load does not count it missing.
struct SettingDefinition {
  SettingKey Key;
  std::string_view Name;
  SettingForm Form;
  bool Added = false;
  std::string_view Default = {};
};

// The cross-check's time window from the XCHECK_MINUTES text: a whole number of minutes (blanks
// around it ignored) held within 1 to 60; 5 for any other text.
int CrossCheckMinutes(std::string_view text);

// The 38 keys in file order.
const std::array<SettingDefinition, kSettingCount>& SettingDefinitions();
const SettingDefinition& DefinitionOf(SettingKey key);

// The controls the settings are read from and applied to, reached by key. The window implements
// it over its widgets, the batch command over a FormState. Setting a check box or a selection runs
// that control's reaction exactly when the value changes, as a user's click would; the loader
// relies on this.
class SettingsControls {
 public:
  virtual ~SettingsControls() = default;

  // Switch keys.
  virtual bool Checked(SettingKey key) const = 0;
  virtual void SetChecked(SettingKey key, bool checked) = 0;

  // List-text and index keys: the items of the list or radio group and the selected index,
  // -1 when nothing is selected.
  virtual int ItemCount(SettingKey key) const = 0;
  virtual std::string ItemText(SettingKey key, int index) const = 0;
  virtual int ItemIndex(SettingKey key) const = 0;
  virtual void SetItemIndex(SettingKey key, int index) = 0;

  // Edit-text keys.
  virtual std::string Text(SettingKey key) const = 0;
  virtual void SetText(SettingKey key, std::string_view text) = 0;
};

// A line whose text before its first "=" is none of the keys; the loader ignores it.
struct UnknownKeyLine {
  std::size_t Number = 0;  // counted from 1
  std::string Key;         // cut to kUnknownKeyShown characters, then "..."

  bool operator==(const UnknownKeyLine&) const = default;
};

// An unknown key is kept up to this many characters.
inline constexpr std::size_t kUnknownKeyShown = 40;
// Only the first lines with an unknown key are kept; the rest are counted.
inline constexpr std::size_t kUnknownKeyLinesKept = 10;

// How a load ended. A failure is returned, never thrown, so that the window can show its message
// once and still finish its creation; the keys applied before the failure stay applied.
struct SettingsLoadResult {
  enum class Status {
    kNoFile,   // nothing exists at the path; every control kept its state
    kApplied,  // all 38 keys were applied
    kFailed,   // Message says why: "Cannot open file <path>" before any key was applied, or
               // "'<value>' is not a valid integer value" for the index key the load stopped at
  };
  Status Outcome = Status::kNoFile;
  std::string Message;
  // The index key the load stopped at; nothing when the file could not be read.
  std::optional<SettingKey> FailedKey;
  // The keys without a line, in file order, as far as the load got; keys added later (which mean
  // their defaults) are not among them.
  std::vector<SettingKey> MissingKeys;
  // The first lines whose key is none of the 38, and how many there are in all (as far as the file
  // was read).
  std::vector<UnknownKeyLine> UnknownKeyLines;
  std::size_t UnknownKeyLineCount = 0;
  // False when the file was read and holds no line of any key.
  bool AnyKeyFound = false;

  bool Failed() const { return Outcome == Status::kFailed; }
};

// What a key without a line does to its control.
enum class MissingKeyRule {
  kApplyEmpty,   // the empty value is applied, as the window has always done
  kKeepControl,  // the control keeps its state
};

// The settings file is read only up to this size; a longer one cannot be opened.
inline constexpr std::size_t kSettingsFileLimit = 16 * 1024 * 1024;

// Applies the settings file at path to the controls, key by key in file order. The first line
// whose text before its first "=" equals a key (letter case ignored, nothing stripped) gives that
// key's value, the untrimmed rest of the line; a key without a line is handled by the rule. Lines
// end at CR, LF or CR LF; every other byte, NUL included, is an ordinary character. Only a regular
// file (or a link to one) of at most kSettingsFileLimit bytes is read; FIFOs and devices are never
// waited on.
SettingsLoadResult LoadSettings(const std::string& path, SettingsControls& controls,
                                MissingKeyRule missing = MissingKeyRule::kApplyEmpty);

// The failure as the user sees it, naming the file and the key where there is one:
// "<path>: PROCESS_PERIOD_INDEX: '' is not a valid integer value" or "Cannot open file <path>".
std::string LoadFailureText(std::string_view path, const SettingsLoadResult& result);

// "<path>: no KEY line, the default is used".
std::string MissingKeyText(std::string_view path, SettingKey key);

// "<path>: none of the 33 keys, the defaults are used", for a file that has no line of any key.
std::string NoKeysText(std::string_view path);

// "<path>: line N: unknown key KEY, ignored", control characters of the key shown as "?".
std::string UnknownKeyText(std::string_view path, const UnknownKeyLine& line);

// "<path>: N more lines with unknown keys, ignored", for the lines beyond those kept.
std::string MoreUnknownKeysText(std::string_view path, std::size_t count);

// The whole file as SaveSettings writes it: the 38 lines KEY=VALUE in file order, each ended by
// CR LF.
std::string SettingsFileText(const SettingsControls& controls);

// Writes the 38 lines KEY=VALUE, each ended by CR LF, in file order. False when the file could not
// be written; the window ignores it, as a failed save is not reported.
bool SaveSettings(const std::string& path, const SettingsControls& controls);

// The text of a key's value as the file holds it, from the controls' current state.
std::string SettingValue(const SettingsControls& controls, const SettingDefinition& definition);

// An index value: blanks, an optional sign, then decimal digits or "$", "0x" or "0X" and
// hexadecimal digits, nothing after them, within a signed 32-bit integer; nothing otherwise.
std::optional<int> ParseSettingsInteger(std::string_view text);

}  // namespace harvane
