// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/settings_file.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"

namespace harvane {
namespace {

using enum SettingKey;
using enum SettingForm;

// One row per SettingKey, in enum order. The Form decides which control calls load and save the
// key. Rows marked Added carry their own default and are never reported missing. This row order is
// also the line order SettingsFileText writes.
constexpr std::array<SettingDefinition, kSettingCount> kDefinitions = {{
    {kWantsPeriods, "WANTS_PERIODS", kSwitch},
    {kWantsDefaultPeriods, "WANTS_DEFAULT_PERIODS", kSwitch},
    {kAllowOverrun, "ALLOW_OVERRUN", kSwitch},
    {kOverrunMins, "OVERRUN_MINS", kListText},
    {kPeriod1StartDate, "PERIOD1_START_DATE", kEditText},
    {kPeriod1StartTime, "PERIOD1_START_TIME", kListText},
    {kPeriod1EndDate, "PERIOD1_END_DATE", kEditText},
    {kPeriod1EndTime, "PERIOD1_END_TIME", kListText},
    {kPeriod2StartDate, "PERIOD2_START_DATE", kEditText},
    {kPeriod2StartTime, "PERIOD2_START_TIME", kListText},
    {kPeriod2EndDate, "PERIOD2_END_DATE", kEditText},
    {kPeriod2EndTime, "PERIOD2_END_TIME", kListText},
    {kPeriod3StartDate, "PERIOD3_START_DATE", kEditText},
    {kPeriod3StartTime, "PERIOD3_START_TIME", kListText},
    {kPeriod3EndDate, "PERIOD3_END_DATE", kEditText},
    {kPeriod3EndTime, "PERIOD3_END_TIME", kListText},
    {kProcessPeriodIndex, "PROCESS_PERIOD_INDEX", kIndex},
    {kSourceDir, "SOURCE_DIR", kEditText},
    {kSourceFileExt, "SOURCE_FILE_EXT", kEditText},
    {kDestinationDir, "DESTINATION_DIR", kEditText},
    {kHdrCol1, "HDR_COL1", kListText},
    {kHdrCol2, "HDR_COL2", kListText},
    {kHdrCol3, "HDR_COL3", kListText},
    {kHdrCol4, "HDR_COL4", kListText},
    {kHdrCol5, "HDR_COL5", kListText},
    {kColSepIndex, "COL_SEP_INDEX", kIndex},
    {kHdrOutFile, "HDR_OUT_FILE", kEditText},
    {kSoapboxOutFile, "SOAPBOX_OUT_FILE", kEditText},
    {kQsoOutFile, "QSO_OUT_FILE", kEditText},
    {kQsoOutFile2, "QSO_OUT_FILE2", kEditText},
    {kQsoOutFile3, "QSO_OUT_FILE3", kEditText},
    {kWantsConvertKHz, "WANTS_CONVERT_KHZ", kSwitch},
    {kWantsMode, "WANTS_MODE", kSwitch},
    {kXcheck, "XCHECK", kSwitch, true, "NO"},
    {kXcheckMinutes, "XCHECK_MINUTES", kEditText, true, "5"},
    {kXcheckMatchMode, "XCHECK_MATCH_MODE", kSwitch, true, "YES"},
    {kXcheckOutFile, "XCHECK_OUT_FILE", kEditText, true, ""},
    {kQsoBandDesignators, "QSO_BAND_DESIGNATORS", kSwitch, true, "NO"},
}};

// DefinitionOf and ScannedFile::Values are indexed by the key's number, so row i must hold key i.
constexpr bool DefinitionsFollowKeyOrder() {
  for (std::size_t i = 0; i < kDefinitions.size(); ++i) {
    if (static_cast<std::size_t>(kDefinitions[i].Key) != i) return false;
  }
  return true;
}
static_assert(DefinitionsFollowKeyOrder(), "the table must list the keys in enum order");

// The scanner keeps up to kUnknownKeyShown characters of a name. Every known key is therefore kept
// whole and can still be matched.
constexpr bool KeysFitTheShownLength() {
  for (const SettingDefinition& d : kDefinitions) {
    if (d.Name.size() >= kUnknownKeyShown) return false;
  }
  return true;
}
static_assert(KeysFitTheShownLength(), "a key must be recognised before it is cut for showing");

// What a read of the file found: the first value of each key and the lines of unknown keys.
struct ScannedFile {
  // Values[i] holds the value of the first line of key i. An empty optional means the key never
  // appeared, while "KEY=" gives an engaged but empty string.
  std::array<std::optional<std::string>, kSettingCount> Values;
  std::vector<UnknownKeyLine> UnknownKeyLines;
  // Counts every unknown-key line; at most kUnknownKeyLinesKept of them are kept in
  // UnknownKeyLines.
  std::size_t UnknownKeyLineCount = 0;
};

// Finds the first line of each key while the file streams past, keeping nothing of the other
// lines but a short piece of an unknown key, so that long lines and large files cost no more
// memory than their values.
class KeyValueScanner {
 public:
  void Feed(std::string_view chunk) {
    std::size_t pos = 0;
    while (pos < chunk.size()) {
      const char c = chunk[pos];
      if (c == '\r' || c == '\n') {
        if (!(c == '\n' && lastWasCR_)) EndLine();
        lastWasCR_ = (c == '\r');
        ++pos;
        continue;
      }
      lastWasCR_ = false;
      // Name characters are kept as they stand, spaces included, so " XCHECK" matches no key.
      if (state_ == State::kName) {
        if (c == '=') {
          StartValue();
        } else if (name_.size() < kUnknownKeyShown) {
          name_.push_back(c);
        } else {
          // The character that overflows the name is dropped. A line without any "=" is ignored at
          // any length and reported nowhere.
          state_ = State::kLongName;
        }
        ++pos;
        continue;
      }
      if (state_ == State::kLongName) {
        // Longer than any key: only its "=" matters, to report it as an unknown key.
        const std::size_t end = chunk.find_first_of("=\r\n", pos);
        if (end == std::string_view::npos) {
          pos = chunk.size();
        } else if (chunk[end] == '=') {
          // Marked as cut, so the reported name ends in "...".
          AddUnknownKey(true);
          state_ = State::kSkip;
          pos = end + 1;
        } else {
          pos = end;
        }
        continue;
      }
      // Value text or a skipped line: take everything up to the next line end at once.
      std::size_t end = chunk.find_first_of("\r\n", pos);
      if (end == std::string_view::npos) end = chunk.size();
      if (state_ == State::kValue) file_.Values[target_]->append(chunk.substr(pos, end - pos));
      pos = end;
    }
  }

  ScannedFile& Result() { return file_; }

 private:
  enum class State { kName, kLongName, kValue, kSkip };

  // Names match case-insensitively. A repeat of a known key has its line skipped without being
  // reported as unknown, so the first value stands.
  void StartValue() {
    state_ = State::kSkip;
    for (std::size_t i = 0; i < kDefinitions.size(); ++i) {
      if (EqualsIgnoreCase(name_, kDefinitions[i].Name)) {
        if (!file_.Values[i]) {
          file_.Values[i].emplace();
          target_ = i;
          state_ = State::kValue;
        }
        return;
      }
    }
    AddUnknownKey(false);
  }

  // line_ is 1-based and counts empty lines too, so the reported number is the line number in the
  // file.
  void AddUnknownKey(bool cut) {
    ++file_.UnknownKeyLineCount;
    if (file_.UnknownKeyLines.size() == kUnknownKeyLinesKept) return;
    file_.UnknownKeyLines.push_back({line_, cut ? name_ + "..." : name_});
  }

  void EndLine() {
    state_ = State::kName;
    name_.clear();
    ++line_;
  }

  ScannedFile file_;
  State state_ = State::kName;
  std::string name_;
  std::size_t target_ = 0;
  std::size_t line_ = 1;
  bool lastWasCR_ = false;
};

// What the file holds, or nothing when it is not a regular file, is longer than the limit, or
// cannot be opened or read to its end. The open does not block, so that a FIFO without a writer
// is refused instead of waited on.
std::optional<ScannedFile> ReadKeyValues(const std::string& path) {
  if (!CanNameFile(path)) return std::nullopt;
  // The status is taken from the opened file itself, so the file whose kind and size are checked
  // is the one that is read.
  File file = OpenFile(path, OpenMode{.Read = true});
  const std::optional<FileStatus> status = file.Status();
  if (!status || status->Kind != FileKind::kRegular || status->Size > kSettingsFileLimit) {
    return std::nullopt;
  }
  KeyValueScanner scanner;
  std::vector<char> buffer(64 * 1024);
  std::size_t total = 0;
  for (;;) {
    const std::int64_t n = file.Read(buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) return std::nullopt;
    // The file may grow while it is read.
    total += static_cast<std::size_t>(n);
    if (total > kSettingsFileLimit) return std::nullopt;
    scanner.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
  return std::move(scanner.Result());
}

// Returns -1 for any character that is not a hex digit. ParseSettingsInteger also rejects digits
// at or above the base, so "a" fails in decimal.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

const std::array<SettingDefinition, kSettingCount>& SettingDefinitions() {
  return kDefinitions;
}

const SettingDefinition& DefinitionOf(SettingKey key) {
  return kDefinitions[static_cast<std::size_t>(key)];
}

// Any sign or other non-digit gives 5. Leading zeros are dropped, and more than two remaining
// digits give 60 without parsing. For example, "45" gives 45, "120" gives 60, and "000" strips to
// empty, gives 0 and is clamped to 1.
int CrossCheckMinutes(std::string_view text) {
  text = Trim(text);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return 5;
  text.remove_prefix(std::min(text.find_first_not_of('0'), text.size()));
  if (text.size() > 2) return 60;
  int minutes = 0;
  for (const char c : text)
    minutes = minutes * 10 + (c - '0');
  return std::clamp(minutes, 1, 60);
}

// Accepts leading spaces only (no tabs), one sign, and a "$" or "0x" hex prefix, then one or more
// digits with nothing after them. For example, "+0x1F" gives 31, "-$80000000" gives the lowest
// int, and "0x", "-" and "12 " give nothing.
std::optional<int> ParseSettingsInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ')
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i == text.size()) return std::nullopt;

  constexpr std::uint64_t kLargestMagnitude = 2147483648u;  // of a negative 32-bit integer
  std::uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const int digit = HexDigit(text[i]);
    if (digit < 0 || digit >= base) return std::nullopt;
    magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    // Tested after every digit, so the magnitude never grows past 2147483648 * 16 + 15 and always
    // fits in 64 bits.
    if (magnitude > kLargestMagnitude) return std::nullopt;
  }
  // Negated in 64 bits, so 2147483648 becomes the lowest 32-bit int. The positive value 2147483648
  // is refused on the next line.
  if (negative) return static_cast<int>(-static_cast<std::int64_t>(magnitude));
  if (magnitude == kLargestMagnitude) return std::nullopt;
  return static_cast<int>(magnitude);
}

// A path that does not exist returns the default result and touches no control. Keys are applied
// in table order, either from the file or from the definition's default. Under kKeepControl, a
// missing key that is not Added keeps its control as it is.
SettingsLoadResult LoadSettings(const std::string& path, SettingsControls& controls,
                                MissingKeyRule missing) {
  SettingsLoadResult result;
  if (!PathExists(path)) return result;

  std::optional<ScannedFile> file = ReadKeyValues(path);
  if (!file) {
    result.Outcome = SettingsLoadResult::Status::kFailed;
    result.Message = "Cannot open file " + path;
    return result;
  }
  result.UnknownKeyLines = std::move(file->UnknownKeyLines);
  result.UnknownKeyLineCount = file->UnknownKeyLineCount;
  for (const std::optional<std::string>& value : file->Values)
    result.AnyKeyFound = result.AnyKeyFound || value.has_value();

  for (const SettingDefinition& definition : kDefinitions) {
    const std::optional<std::string>& found =
        file->Values[static_cast<std::size_t>(definition.Key)];
    if (!found && !definition.Added) {
      result.MissingKeys.push_back(definition.Key);
      if (missing == MissingKeyRule::kKeepControl) continue;
    }
    const std::string_view value = found ? std::string_view(*found) : definition.Default;
    switch (definition.Form) {
      case kSwitch:
        // Only "YES", in any case, checks the box; any other text, blank included, clears it.
        controls.SetChecked(definition.Key, EqualsIgnoreCase(value, "YES"));
        break;
      // The item must equal the value case-insensitively; with no match nothing is selected (-1).
      case kListText: {
        int selected = -1;
        const int count = controls.ItemCount(definition.Key);
        for (int i = 0; i < count; ++i) {
          if (EqualsIgnoreCase(controls.ItemText(definition.Key, i), value)) {
            selected = i;
            break;
          }
        }
        controls.SetItemIndex(definition.Key, selected);
        break;
      }
      case kEditText:
        controls.SetText(definition.Key, value);
        break;
      // The index is clamped to the range -1 to last. With 4 items, "7" selects 3 and "-5" selects
      // nothing; with no items, last is -1.
      case kIndex: {
        const std::optional<int> number = ParseSettingsInteger(value);
        // Stops here, so every key earlier in the table has already been applied to its control.
        if (!number) {
          result.Outcome = SettingsLoadResult::Status::kFailed;
          result.FailedKey = definition.Key;
          result.Message.assign(1, '\'');
          result.Message.append(value).append("' is not a valid integer value");
          return result;
        }
        const int last = controls.ItemCount(definition.Key) - 1;
        int index = *number < -1 ? -1 : *number;
        if (index > last) index = last;
        controls.SetItemIndex(definition.Key, index);
        break;
      }
    }
  }
  result.Outcome = SettingsLoadResult::Status::kApplied;
  return result;
}

// Without a FailedKey the message is already complete. With one, the path and key name come first:
// "s.ini: COL_SEP_INDEX: 'abc' is not a valid integer value".
std::string LoadFailureText(std::string_view path, const SettingsLoadResult& result) {
  if (!result.FailedKey) return result.Message;
  std::string text(path);
  text.append(": ").append(DefinitionOf(*result.FailedKey).Name).append(": ");
  return text.append(result.Message);
}

std::string MissingKeyText(std::string_view path, SettingKey key) {
  std::string text(path);
  return text.append(": no ").append(DefinitionOf(key).Name).append(" line, the default is used");
}

std::string NoKeysText(std::string_view path) {
  std::string text(path);
  return text.append(": none of the ")
      .append(std::to_string(kSettingCount))
      .append(" keys, the defaults are used");
}

std::string UnknownKeyText(std::string_view path, const UnknownKeyLine& line) {
  std::string text(path);
  return text.append(": line ")
      .append(std::to_string(line.Number))
      .append(": unknown key ")
      .append(Shown(line.Key))
      .append(", ignored");
}

// A count of 1 uses the singular "line".
std::string MoreUnknownKeysText(std::string_view path, std::size_t count) {
  std::string text(path);
  return text.append(": ")
      .append(std::to_string(count))
      .append(count == 1 ? " more line" : " more lines")
      .append(" with unknown keys, ignored");
}

// The reverse of LoadSettings's forms. A list with no selection or an out-of-range index gives "".
// An index is written as a number, -1 included.
std::string SettingValue(const SettingsControls& controls, const SettingDefinition& definition) {
  switch (definition.Form) {
    case kSwitch:
      return controls.Checked(definition.Key) ? "YES" : "NO";
    case kListText: {
      const int index = controls.ItemIndex(definition.Key);
      if (index < 0 || index >= controls.ItemCount(definition.Key)) return {};
      return controls.ItemText(definition.Key, index);
    }
    case kEditText:
      return controls.Text(definition.Key);
    case kIndex:
      return std::to_string(controls.ItemIndex(definition.Key));
  }
  return {};
}

// Writes every key in table order, Added keys included, each on its own line ending in CRLF.
std::string SettingsFileText(const SettingsControls& controls) {
  std::string text;
  for (const SettingDefinition& definition : kDefinitions) {
    text.append(definition.Name);
    text.push_back('=');
    text.append(SettingValue(controls, definition));
    text.append("\r\n");
  }
  return text;
}

bool SaveSettings(const std::string& path, const SettingsControls& controls) {
  const std::string text = SettingsFileText(controls);
  // The text is built before the path is checked or opened.
  if (!CanNameFile(path)) return false;
  // Non-blocking, and only into a regular file: a FIFO or a device in its place is left alone
  // rather than waited on or written to.
  File file = OpenFile(path, OpenMode{.Write = true, .Create = true});
  const std::optional<FileStatus> status = file.Status();
  if (!status || status->Kind != FileKind::kRegular) return false;
  // The file is emptied only after it is found to be a regular file; the result is false if either
  // the truncation or the write fails.
  return file.Truncate(0) && file.WriteAll(text);
}

}  // namespace harvane
