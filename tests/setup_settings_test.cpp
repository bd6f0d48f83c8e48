// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file: its keys, writing it, the rules for applying each value and the failures of
// a load.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "setup/form_state.h"
#include "setup/settings_file.h"
#include "support/temp_dir.h"

namespace harvane {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Returns a clock fixed on 1 March of the given year. The controls read this clock when they work
// out default period dates, so the year chooses which defaults appear: 2011 gives 20-Aug-2011 and
// 2015 gives 15-Aug-2015.
ClockFunction ClockInYear(int year) {
  return [year] { return EncodeDate(year, 3, 1); };
}

// Every saved value of a state, then the states the loader's reactions change.
std::vector<std::string> Snapshot(FormState state) {
  // The state is taken by value, so building controls over it cannot change the caller's state.
  // The key values come first, in definition order. The flag and row entries follow because
  // reactions change them and no key holds them. Comparing two snapshots therefore covers all 38
  // saved values plus the visible effects of the reactions.
  FormStateControls controls(state, ClockInYear(2011));
  std::vector<std::string> values;
  for (const SettingDefinition& d : SettingDefinitions()) {
    values.push_back(std::string(d.Name) + "=" + SettingValue(controls, d));
  }
  values.push_back(std::string("enabled=") + (state.PeriodFieldsEnabled ? "1" : "0"));
  for (const bool shown : state.QsoRowShown)
    values.push_back(shown ? "shown" : "hidden");
  return values;
}

// Saves through the real SaveSettings into a fresh temporary directory and returns the bytes on
// disk. A failed save is reported through EXPECT_TRUE but does not stop the caller.
std::string SavedText(FormState state) {
  TempDir dir;
  FormStateControls controls(state, ClockInYear(2011));
  EXPECT_TRUE(SaveSettings(dir / "s.rst", controls));
  return ReadFile(dir / "s.rst");
}

// The saved start-up state of 2011 with the line of key replaced (or removed when value is null).
std::string StartupTextWith(std::string_view key, const char* value) {
  // Starts from the exact text a save writes, so every other key keeps its place and form, and a
  // test can vary one value alone.
  const std::string text = SavedText(StartupFormState(2011));
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Splitting relies on each saved line ending with CR LF, which the start-up save text shows
    // for all 38 lines including the last.
    const std::size_t end = text.find("\r\n", pos) + 2;
    const std::string_view line(text.data() + pos, end - pos);
    // Matching on key plus "=" keeps a key from hitting a longer one. For example, QSO_OUT_FILE
    // does not match the QSO_OUT_FILE2= line.
    if (line.starts_with(std::string(key) + "=")) {
      // A null value drops the line, so the load sees the key as missing. An empty string keeps
      // the line with an empty value, which is a different case for the loader.
      if (value != nullptr) out += std::string(key) + "=" + value + "\r\n";
    } else {
      out += line;
    }
    pos = end;
  }
  return out;
}

// The text without the line of key.
std::string Without(const std::string& text, std::string_view key) {
  // A plain substring search, not anchored to a line start. The first place "key=" occurs is
  // removed up to and including the next CR LF.
  const std::size_t at = text.find(std::string(key) + "=");
  // An absent key leaves the text unchanged, so chained removals of keys already gone are
  // harmless.
  if (at == std::string::npos) return text;
  return text.substr(0, at) + text.substr(text.find("\r\n", at) + 2);
}

// The outcome of a load together with the state the controls changed, returned by value from a
// temporary directory.
struct Loaded {
  SettingsLoadResult Result;
  FormState State;
};

// The defaults give a start-up state of 2011, a clock in 2011 and the rule that missing keys are
// applied as empty values. Tests override these to find out which of them a result depends on.
Loaded LoadText(std::string_view text, FormState state = StartupFormState(2011), int year = 2011,
                MissingKeyRule missing = MissingKeyRule::kApplyEmpty) {
  TempDir dir;
  WriteFile(dir / "s.rst", text);
  // The controls wrap the local copy of the state. That copy, as the loader left it, is what gets
  // returned.
  FormStateControls controls(state, ClockInYear(year));
  SettingsLoadResult result = LoadSettings(dir / "s.rst", controls, missing);
  return {result, state};
}

// Fixes the order of the definitions, which is both the order of lines in the file and the order
// in which the loader applies values. It also fixes the form each key is read and written in.
TEST(SettingsKeysTest, TheThirtyEightKeysInFileOrderWithTheirForms) {
  using F = SettingForm;
  const std::vector<std::pair<std::string_view, SettingForm>> expected = {
      {"WANTS_PERIODS", F::kSwitch},        {"WANTS_DEFAULT_PERIODS", F::kSwitch},
      {"ALLOW_OVERRUN", F::kSwitch},        {"OVERRUN_MINS", F::kListText},
      {"PERIOD1_START_DATE", F::kEditText}, {"PERIOD1_START_TIME", F::kListText},
      {"PERIOD1_END_DATE", F::kEditText},   {"PERIOD1_END_TIME", F::kListText},
      {"PERIOD2_START_DATE", F::kEditText}, {"PERIOD2_START_TIME", F::kListText},
      {"PERIOD2_END_DATE", F::kEditText},   {"PERIOD2_END_TIME", F::kListText},
      {"PERIOD3_START_DATE", F::kEditText}, {"PERIOD3_START_TIME", F::kListText},
      {"PERIOD3_END_DATE", F::kEditText},   {"PERIOD3_END_TIME", F::kListText},
      {"PROCESS_PERIOD_INDEX", F::kIndex},  {"SOURCE_DIR", F::kEditText},
      {"SOURCE_FILE_EXT", F::kEditText},    {"DESTINATION_DIR", F::kEditText},
      {"HDR_COL1", F::kListText},           {"HDR_COL2", F::kListText},
      {"HDR_COL3", F::kListText},           {"HDR_COL4", F::kListText},
      {"HDR_COL5", F::kListText},           {"COL_SEP_INDEX", F::kIndex},
      {"HDR_OUT_FILE", F::kEditText},       {"SOAPBOX_OUT_FILE", F::kEditText},
      {"QSO_OUT_FILE", F::kEditText},       {"QSO_OUT_FILE2", F::kEditText},
      {"QSO_OUT_FILE3", F::kEditText},      {"WANTS_CONVERT_KHZ", F::kSwitch},
      {"WANTS_MODE", F::kSwitch},           {"XCHECK", F::kSwitch},
      {"XCHECK_MINUTES", F::kEditText},     {"XCHECK_MATCH_MODE", F::kSwitch},
      {"XCHECK_OUT_FILE", F::kEditText},    {"QSO_BAND_DESIGNATORS", F::kSwitch}};
  // Exactly 38 definitions. A key added or removed changes both the file layout and every
  // index-based test below.
  ASSERT_EQ(SettingDefinitions().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(SettingDefinitions()[i].Name, expected[i].first);
    EXPECT_EQ(SettingDefinitions()[i].Form, expected[i].second) << expected[i].first;
    // Address equality shows that DefinitionOf returns the table entry itself, not a copy.
    EXPECT_EQ(&DefinitionOf(SettingDefinitions()[i].Key), &SettingDefinitions()[i]);
    // Only the five keys after the first 33 have defaults of their own.
    EXPECT_EQ(SettingDefinitions()[i].Added, i >= 33) << expected[i].first;
  }
}

// The exact bytes of a start-up save. Switches are written as YES or NO, lists as their selected
// item text, radio groups as numbers and empty edit boxes as an empty value. Each of the 38 lines
// ends in CR LF, the last one too.
TEST(SaveSettingsTest, StartupStateWritesThirtyEightCrLfLines) {
  EXPECT_EQ(SavedText(StartupFormState(2011)),
            "WANTS_PERIODS=YES\r\n"
            "WANTS_DEFAULT_PERIODS=YES\r\n"
            "ALLOW_OVERRUN=NO\r\n"
            "OVERRUN_MINS=0\r\n"
            "PERIOD1_START_DATE=20-Aug-2011\r\n"
            "PERIOD1_START_TIME=1200\r\n"
            "PERIOD1_END_DATE=20-Aug-2011\r\n"
            "PERIOD1_END_TIME=1559\r\n"
            "PERIOD2_START_DATE=20-Aug-2011\r\n"
            "PERIOD2_START_TIME=2000\r\n"
            "PERIOD2_END_DATE=20-Aug-2011\r\n"
            "PERIOD2_END_TIME=2359\r\n"
            "PERIOD3_START_DATE=21-Aug-2011\r\n"
            "PERIOD3_START_TIME=0400\r\n"
            "PERIOD3_END_DATE=21-Aug-2011\r\n"
            "PERIOD3_END_TIME=0759\r\n"
            "PROCESS_PERIOD_INDEX=0\r\n"
            "SOURCE_DIR=\r\n"
            "SOURCE_FILE_EXT=log\r\n"
            "DESTINATION_DIR=\r\n"
            "HDR_COL1=CALLSIGN\r\n"
            "HDR_COL2=CAT-POWER\r\n"
            "HDR_COL3=CAT-ASSISTED\r\n"
            "HDR_COL4=NAME\r\n"
            "HDR_COL5=EMAIL\r\n"
            "COL_SEP_INDEX=0\r\n"
            "HDR_OUT_FILE=\r\n"
            "SOAPBOX_OUT_FILE=\r\n"
            "QSO_OUT_FILE=\r\n"
            "QSO_OUT_FILE2=\r\n"
            "QSO_OUT_FILE3=\r\n"
            "WANTS_CONVERT_KHZ=YES\r\n"
            "WANTS_MODE=NO\r\n"
            "XCHECK=NO\r\n"
            "XCHECK_MINUTES=5\r\n"
            "XCHECK_MATCH_MODE=YES\r\n"
            "XCHECK_OUT_FILE=\r\n"
            "QSO_BAND_DESIGNATORS=NO\r\n");
}

// Values are written verbatim. Blanks around a path and an "=" inside it survive. A list with no
// selection writes an empty value, while a radio group with no selection writes -1. The ends_with
// check also pins the order and the final CR LF of the added keys.
TEST(SaveSettingsTest, ValuesAreWrittenAsTheControlsHoldThem) {
  FormState s = StartupFormState(2011);
  s.ebSourceDir = " /logs/a=b ";
  s.cbPeriod2EndTime.Index = -1;
  s.rgProcessPeriods.Index = -1;
  s.rgSeparator.Index = 2;
  s.ckbIncludeMode = true;
  s.ckbCrossCheck = true;
  s.ebXcheckMinutes = "12";
  s.ckbXcheckMatchMode = false;
  s.ebXcheckWriteTo = "/out/x check.csv";
  s.ckbBandDesignators = true;
  const std::string text = SavedText(s);
  EXPECT_NE(text.find("\r\nSOURCE_DIR= /logs/a=b \r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nPERIOD2_END_TIME=\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nPROCESS_PERIOD_INDEX=-1\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nCOL_SEP_INDEX=2\r\n"), std::string::npos);
  EXPECT_TRUE(
      text.ends_with("\r\nWANTS_MODE=YES\r\nXCHECK=YES\r\nXCHECK_MINUTES=12\r\n"
                     "XCHECK_MATCH_MODE=NO\r\nXCHECK_OUT_FILE=/out/x check.csv\r\n"
                     "QSO_BAND_DESIGNATORS=YES\r\n"));
}

// Two ways a save fails: the path names a directory, or its parent directory does not exist. Each
// is reported as false.
TEST(SaveSettingsTest, UnwritablePathReportsFalseAndWritesNothing) {
  TempDir dir;
  FormState s = StartupFormState(2011);
  FormStateControls controls(s, ClockInYear(2011));
  EXPECT_FALSE(SaveSettings(dir.Path().string(), controls));
  EXPECT_FALSE(SaveSettings(dir / "missing/s.rst", controls));
}

// A 5000-byte file is replaced by a much shorter save. Equality with a fresh save proves no
// trailing bytes of the old file are left.
TEST(SaveSettingsTest, SaveTruncatesAnOlderLongerFile) {
  TempDir dir;
  WriteFile(dir / "s.rst", std::string(5000, 'x'));
  FormState s = StartupFormState(2011);
  FormStateControls controls(s, ClockInYear(2011));
  ASSERT_TRUE(SaveSettings(dir / "s.rst", controls));
  EXPECT_EQ(ReadFile(dir / "s.rst"), SavedText(s));
}

// Nearly every key is changed away from its start-up value. The list at index -1, the header at -1
// and the invalid date show that load does not check or correct these values.
TEST(LoadSettingsTest, SavedFileLoadsBackKeyForKey) {
  FormState changed = StartupFormState(2011);
  changed.ckbWantsPeriods = false;
  changed.ckbUseDefaultPeriods = false;
  changed.PeriodFieldsEnabled = true;
  changed.ckbAllowTime = true;
  changed.cbAllowTime.Index = 2;
  changed.ebPeriod1StartDate = "01-Sep-2012";
  changed.cbPeriod1StartTime.SelectText("0000");
  changed.ebPeriod3EndDate = "not a date";
  changed.cbPeriod3EndTime.Index = -1;
  changed.rgProcessPeriods.Index = 2;
  changed.QsoRowShown = {false, true, false};
  changed.ebSourceDir = "/data/logs";
  changed.ebExt = "cbr";
  changed.ebDestinationDir = "/data/out";
  changed.cbHeader1.Index = 5;
  changed.cbHeader5.Index = -1;
  changed.rgSeparator.Index = 1;
  changed.ebHeaderWriteTo = "/out/hdr.txt";
  changed.ebSoapboxWriteTo = "/out/soap=box.txt";
  changed.ebQsoWriteTo = "/out/q1.txt";
  changed.ebQsoWriteTo2 = "/out/q2.txt";
  changed.ebQsoWriteTo3 = "/out/q3.txt";
  changed.ckbConvertKHz = false;
  changed.ckbIncludeMode = true;
  changed.ckbBandDesignators = true;
  changed.ckbCrossCheck = true;
  changed.ebXcheckMinutes = "60";
  changed.ckbXcheckMatchMode = false;
  changed.ebXcheckWriteTo = "/out/cross,check.csv";

  // Saving with 38 CR LF line ends gives exactly 38 newlines.
  const std::string saved = SavedText(changed);
  EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 38);
  // Loading into a 2015 state with a 2015 clock makes any leftover default visible. For example,
  // turning default periods off must enable the fields and then take the 2012 and 2011 dates from
  // the file, not 2015's.
  const Loaded loaded = LoadText(saved, StartupFormState(2015), 2015);
  EXPECT_EQ(loaded.Result.Outcome, SettingsLoadResult::Status::kApplied);
  EXPECT_EQ(loaded.Result.Message, "");
  // The rows {false, true, false} come back through the row reaction that process index 2
  // triggers, not from any key.
  EXPECT_EQ(Snapshot(loaded.State), Snapshot(changed));
}

// A missing file is its own outcome and does not count as a failure. The controls keep every
// value, including a source directory the file never held.
TEST(LoadSettingsTest, NoFileKeepsEveryControl) {
  TempDir dir;
  FormState s = StartupFormState(2011);
  s.ebSourceDir = "kept";
  const std::vector<std::string> before = Snapshot(s);
  FormStateControls controls(s, ClockInYear(2011));
  const SettingsLoadResult result = LoadSettings(dir / "absent.rst", controls);
  EXPECT_EQ(result.Outcome, SettingsLoadResult::Status::kNoFile);
  EXPECT_FALSE(result.Failed());
  EXPECT_EQ(Snapshot(s), before);
}

// Only the three letters YES, in any mix of case, check a switch. Blanks on either side,
// abbreviations, numbers and other truthy spellings all uncheck it.
TEST(LoadSettingsTest, SwitchIsCheckedOnlyByYesInAnyCase) {
  struct Case {
    const char* Value;
    bool Checked;
  };
  const Case cases[] = {{"YES", true},   {"yes", true},   {"yEs", true},  {"YES ", false},
                        {" YES", false}, {"NO", false},   {"", false},    {"Y", false},
                        {"1", false},    {"TRUE", false}, {"YESS", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(LoadText(StartupTextWith("WANTS_MODE", c.Value)).State.ckbIncludeMode, c.Checked)
        << '"' << c.Value << '"';
    EXPECT_EQ(LoadText(StartupTextWith("WANTS_PERIODS", c.Value)).State.ckbWantsPeriods, c.Checked)
        << '"' << c.Value << '"';
  }
}

TEST(LoadSettingsTest, ListSelectsTheItemEqualIgnoringCaseElseNone) {
  struct Case {
    const char* Key;
    const char* Value;
    // A pointer to a member, so one table can test several lists of FormState.
    Choice FormState::*List;
    int Index;
  };
  // Items are matched whole and without regard to case, with no trimming. "NAME " with its
  // trailing blank therefore selects nothing. A start time that is not in the start-time list,
  // such as "1230" or the end time "0759", also gives -1. A value with no match is still applied,
  // as no selection.
  const Case cases[] = {
      {"OVERRUN_MINS", "5", &FormState::cbAllowTime, 2},
      {"OVERRUN_MINS", "2", &FormState::cbAllowTime, -1},
      {"HDR_COL1", "blank", &FormState::cbHeader1, 5},
      {"HDR_COL2", "Cat-Assisted", &FormState::cbHeader2, 2},
      {"HDR_COL3", "NAME ", &FormState::cbHeader3, -1},
      {"HDR_COL4", "", &FormState::cbHeader4, -1},
      {"PERIOD1_START_TIME", "0700", &FormState::cbPeriod1StartTime, 7},
      {"PERIOD1_START_TIME", "1230", &FormState::cbPeriod1StartTime, -1},
      {"PERIOD1_START_TIME", "0759", &FormState::cbPeriod1StartTime, -1},
      {"PERIOD3_END_TIME", "2359", &FormState::cbPeriod3EndTime, 23},
  };
  for (const Case& c : cases) {
    const Loaded loaded = LoadText(StartupTextWith(c.Key, c.Value));
    EXPECT_EQ(loaded.Result.Outcome, SettingsLoadResult::Status::kApplied);
    EXPECT_EQ((loaded.State.*c.List).Index, c.Index) << c.Key << "=" << c.Value;
  }
}

// An edit box gets everything after the first "=" up to the line end. Further "=", outer blanks
// and tabs are kept, and an empty value empties the box.
TEST(LoadSettingsTest, EditTextIsTakenWholeAndUntrimmed) {
  for (const char* value : {"/logs/a=b=c", "  /logs  ", "", "=", "x\tY"}) {
    EXPECT_EQ(LoadText(StartupTextWith("SOURCE_DIR", value)).State.ebSourceDir, value);
  }
}

TEST(LoadSettingsTest, MissingKeysTakeTheEmptyValueNotTheWindowDefault) {
  // The three lines are removed in a different order from the one the missing list reports. The
  // list follows definition order, not the order of removal.
  const std::string text =
      Without(Without(StartupTextWith("SOURCE_FILE_EXT", nullptr), "WANTS_PERIODS"), "HDR_COL3");
  const Loaded loaded = LoadText(text);
  // With the default rule, a missing key is applied as an empty value. This gives an empty
  // extension, an unchecked switch and no header selection, instead of the start-up values the
  // state had.
  EXPECT_EQ(loaded.Result.Outcome, SettingsLoadResult::Status::kApplied);
  EXPECT_EQ(loaded.State.ebExt, "");
  EXPECT_FALSE(loaded.State.ckbWantsPeriods);
  EXPECT_EQ(loaded.State.cbHeader3.Index, -1);
  EXPECT_EQ(loaded.Result.MissingKeys,
            (std::vector<SettingKey>{SettingKey::kWantsPeriods, SettingKey::kSourceFileExt,
                                     SettingKey::kHdrCol3}));
}

TEST(LoadSettingsTest, MissingKeysCanKeepTheirControls) {
  FormState before = StartupFormState(2011);
  before.ebSourceDir = "/before";
  std::string text = Without(StartupTextWith("SOURCE_FILE_EXT", nullptr), "WANTS_PERIODS");
  // Three of the removed keys are radio-group indexes or edit text. This shows that keeping
  // controls covers every form, not only switches and lists.
  text = Without(Without(Without(text, "COL_SEP_INDEX"), "PROCESS_PERIOD_INDEX"), "SOURCE_DIR");
  text = Without(text, "HDR_COL3");
  const Loaded loaded = LoadText(text, before, 2011, MissingKeyRule::kKeepControl);
  EXPECT_EQ(loaded.Result.Outcome, SettingsLoadResult::Status::kApplied);
  EXPECT_EQ(loaded.State.ebExt, "log");
  EXPECT_TRUE(loaded.State.ckbWantsPeriods);
  EXPECT_EQ(loaded.State.cbHeader3.SelectedText(), "CAT-ASSISTED");
  EXPECT_EQ(loaded.State.ebSourceDir, "/before");
  // Index keys without a line are no conversion failure.
  EXPECT_EQ(loaded.State.rgSeparator.Index, 0);
  EXPECT_EQ(loaded.State.rgProcessPeriods.Index, 0);
  EXPECT_EQ(loaded.Result.MissingKeys,
            (std::vector<SettingKey>{SettingKey::kWantsPeriods, SettingKey::kProcessPeriodIndex,
                                     SettingKey::kSourceDir, SettingKey::kSourceFileExt,
                                     SettingKey::kHdrCol3, SettingKey::kColSepIndex}));

  // An empty file lacks every key and changes nothing; only the first 33 count as missing.
  const Loaded empty = LoadText("", before, 2011, MissingKeyRule::kKeepControl);
  EXPECT_EQ(empty.Result.Outcome, SettingsLoadResult::Status::kApplied);
  EXPECT_EQ(empty.Result.MissingKeys.size(), 33u);
  EXPECT_EQ(Snapshot(empty.State), Snapshot(before));
}

// Every settings file written before the five keys were added: it means the cross-check off with
// a 5-minute window and modes matched, no report, band designators off, and says nothing of them.
TEST(LoadSettingsTest, AnOldFileOfThirtyThreeLinesMeansTheDefaultsOfTheAddedKeys) {
  // Builds a file from before the last five keys existed by deleting those lines from a full
  // start-up save.
  std::string old = SavedText(StartupFormState(2011));
  for (const char* key : {"XCHECK", "XCHECK_MINUTES", "XCHECK_MATCH_MODE", "XCHECK_OUT_FILE",
                          "QSO_BAND_DESIGNATORS"}) {
    old = Without(old, key);
  }
  ASSERT_EQ(std::count(old.begin(), old.end(), '\n'), 33);
  // The state starts with every added value away from its default. Only the loader can bring them
  // back.
  FormState changed = StartupFormState(2011);
  changed.ckbCrossCheck = true;
  changed.ebXcheckMinutes = "17";
  changed.ckbXcheckMatchMode = false;
  changed.ebXcheckWriteTo = "/x.csv";
  changed.ckbBandDesignators = true;
  // Both missing-key rules give the same result for the added keys. They are not reported missing,
  // and their defaults replace the controls even under the keep rule.
  for (const MissingKeyRule rule : {MissingKeyRule::kApplyEmpty, MissingKeyRule::kKeepControl}) {
    const Loaded loaded = LoadText(old, changed, 2011, rule);
    EXPECT_EQ(loaded.Result.Outcome, SettingsLoadResult::Status::kApplied);
    EXPECT_TRUE(loaded.Result.MissingKeys.empty());
    EXPECT_FALSE(loaded.State.ckbCrossCheck);
    EXPECT_EQ(loaded.State.ebXcheckMinutes, "5");
    EXPECT_TRUE(loaded.State.ckbXcheckMatchMode);
    EXPECT_EQ(loaded.State.ebXcheckWriteTo, "");
    EXPECT_FALSE(loaded.State.ckbBandDesignators);
    // Saved again, it has all 38 lines.
    EXPECT_EQ(SavedText(loaded.State), SavedText(StartupFormState(2011)));
  }
  // A line of its own still decides, as for every key.
  const Loaded one = LoadText(old + "XCHECK_MATCH_MODE=no\r\nXCHECK=yes\r\n", changed);
  EXPECT_TRUE(one.State.ckbCrossCheck);
  EXPECT_FALSE(one.State.ckbXcheckMatchMode);
}

// Minutes are plain decimal digits, with blanks around them allowed. Leading zeros are accepted. A
// value of 0 is raised to 1, and anything above 60 is cut to 60, including a number too long for
// any integer type. Signs, decimals, words, units and hex prefixes fall back to 5. Index parsing
// is different: it takes signs and hex but rejects outer blanks.
TEST(CrossCheckMinutesTest, AWholeNumberHeldWithinOneToSixtyElseFive) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"5", 5},
      {"1", 1},
      {"60", 60},
      {" 12 ", 12},
      {"007", 7},
      {"0", 1},
      {"00", 1},
      {"61", 60},
      {"100", 60},
      {"0060", 60},
      {"99999999999999999999", 60},
      {"", 5},
      {" ", 5},
      {"-3", 5},
      {"+3", 5},
      {"3.5", 5},
      {"five", 5},
      {"5m", 5},
      {"0x10", 5},
  };
  for (const auto& [text, minutes] : cases)
    EXPECT_EQ(CrossCheckMinutes(text), minutes) << "'" << text << "'";
}

TEST(LoadSettingsTest, MessagesNameTheFileAndTheKey) {
  // A value that is not a number in an index key stops the load. The failed key is recorded so the
  // message can name it after the file.
  const Loaded atSeparator = LoadText(StartupTextWith("COL_SEP_INDEX", "x"));
  EXPECT_EQ(atSeparator.Result.FailedKey, SettingKey::kColSepIndex);
  EXPECT_EQ(LoadFailureText("settings.rst", atSeparator.Result),
            "settings.rst: COL_SEP_INDEX: 'x' is not a valid integer value");
  // Missing in the window's rule: the empty value, named with its key.
  const Loaded missing =
      LoadText(Without(SavedText(StartupFormState(2011)), "PROCESS_PERIOD_INDEX"));
  EXPECT_EQ(LoadFailureText("/a/b.rst", missing.Result),
            "/a/b.rst: PROCESS_PERIOD_INDEX: '' is not a valid integer value");
  EXPECT_EQ(missing.Result.MissingKeys, (std::vector<SettingKey>{SettingKey::kProcessPeriodIndex}));

  // A failure without a failed key is printed as its message alone, with no file prefix added.
  SettingsLoadResult cannotOpen;
  cannotOpen.Outcome = SettingsLoadResult::Status::kFailed;
  cannotOpen.Message = "Cannot open file x.rst";
  EXPECT_EQ(LoadFailureText("x.rst", cannotOpen), "Cannot open file x.rst");
  EXPECT_EQ(MissingKeyText("settings.rst", SettingKey::kWantsMode),
            "settings.rst: no WANTS_MODE line, the default is used");
}

TEST(LoadSettingsTest, LinesOfUnknownKeysAreCountedAndKeptWithTheirNumbers) {
  const std::string keys = SavedText(StartupFormState(2011));  // lines 1 to 38
  struct Case {
    const char* Name;
    std::string Text;
    std::vector<UnknownKeyLine> Expected;
    std::size_t Count;
  };
  // Twelve extra keys end in a bare LF. Line numbers count each line end, not just CR LF.
  std::string many = keys;
  for (int i = 0; i < 12; ++i)
    many += "K" + std::to_string(i) + "=\n";
  std::vector<UnknownKeyLine> firstTen;
  for (int i = 0; i < 10; ++i)
    firstTen.push_back({static_cast<std::size_t>(39 + i), "K" + std::to_string(i)});
  const Case cases[] = {
      {"none", keys, {}, 0},
      {"a misspelt key", "HDR_OUTFILE=x\r\n" + keys, {{1, "HDR_OUTFILE"}}, 1},
      {"a key in other letter case is a key", "hdr_out_file=x\r\n" + keys, {}, 0},
      {"a second line of a key is no unknown key", keys + "WANTS_MODE=YES\r\n", {}, 0},
      {"lines without '=' and empty lines are not keys", "note\r\n\r\n" + keys + "x\r\n", {}, 0},
      {"a blank before '=' is part of the key",
       keys + "WANTS_MODE =YES\r\n",
       {{39, "WANTS_MODE "}},
       1},
      {"an empty key", keys + "=YES\r\n", {{39, ""}}, 1},
      {"lines end at CR, LF or both",
       "A=1\rB=2\nC=3\r\nD=4",
       {{1, "A"}, {2, "B"}, {3, "C"}, {4, "D"}},
       4},
      {"only the first '=' ends the key", keys + "X=Y=Z\r\n", {{39, "X"}}, 1},
      {"a key longer than the shown length is cut",
       keys + std::string(kUnknownKeyShown + 1, 'L') + "=1\r\n",
       {{39, std::string(kUnknownKeyShown, 'L') + "..."}},
       1},
      {"a key of exactly the shown length is whole",
       keys + std::string(kUnknownKeyShown, 'L') + "=1\r\n",
       {{39, std::string(kUnknownKeyShown, 'L')}},
       1},
      {"ten are kept, all are counted", many, firstTen, 12},
  };
  for (const Case& c : cases) {
    const Loaded loaded = LoadText(c.Text);
    EXPECT_EQ(loaded.Result.UnknownKeyLines, c.Expected) << c.Name;
    EXPECT_EQ(loaded.Result.UnknownKeyLineCount, c.Count) << c.Name;
  }
  // An unknown key changes nothing the window shows.
  EXPECT_EQ(Snapshot(LoadText("HDR_OUTFILE=x\r\n" + keys).State), Snapshot(LoadText(keys).State));
}

TEST(LoadSettingsTest, AFileWithoutAnyKeySaysSoOnce) {
  // AnyKeyFound is false for an empty file and for one with only unrelated lines. One known key in
  // any letter case makes it true.
  EXPECT_FALSE(LoadText("").Result.AnyKeyFound);
  EXPECT_FALSE(LoadText("just text\r\nA=1\r\n").Result.AnyKeyFound);
  EXPECT_TRUE(LoadText("wants_mode=YES\r\n").Result.AnyKeyFound);
  EXPECT_EQ(NoKeysText("s.rst"), "s.rst: none of the 38 keys, the defaults are used");
  EXPECT_EQ(UnknownKeyText("s.rst", {27, "HDR_OUTFILE"}),
            "s.rst: line 27: unknown key HDR_OUTFILE, ignored");
  // Control characters in a key are shown as "?". Both the escape byte and the tab here become
  // "?".
  EXPECT_EQ(UnknownKeyText("s.rst", {3, "A\x1b[2J\tB"}),
            "s.rst: line 3: unknown key A?[2J?B, ignored");
  // The count picks the singular "line" for 1 and the plural for other counts.
  EXPECT_EQ(MoreUnknownKeysText("s.rst", 1), "s.rst: 1 more line with unknown keys, ignored");
  EXPECT_EQ(MoreUnknownKeysText("s.rst", 5), "s.rst: 5 more lines with unknown keys, ignored");
}

TEST(SaveSettingsTest, TheFileTextIsWhatASaveWrites) {
  FormState state = StartupFormState(2011);
  state.ebSourceDir = "/logs";
  const FormStateControls controls(state, ClockInYear(2011));
  // The text builder and a real save produce the same bytes, so the file text can be taken without
  // touching disk.
  EXPECT_EQ(SettingsFileText(controls), SavedText(state));
}

TEST(LoadSettingsTest, KeysIgnoreCaseFirstLineWinsAndNothingIsStripped) {
  // The base has no SOURCE_DIR line. Any case that does not match SOURCE_DIR leaves the key
  // missing, and under the default rule the box becomes empty.
  const std::string base = StartupTextWith("SOURCE_DIR", nullptr);
  struct Case {
    const char* Lines;
    const char* Expected;
  };
  // A lower-case key matches, and of two matching lines the first wins. A blank before the "=" or
  // in front of the key makes a different key. A line without "=" is skipped. A longer or shorter
  // name does not match.
  const Case cases[] = {
      {"source_dir=/lower\r\n", "/lower"},
      {"SOURCE_DIR=/first\r\nSOURCE_DIR=/second\r\n", "/first"},
      {"SOURCE_DIR =/blank-before\r\n", ""},
      {" SOURCE_DIR=/blank-in-front\r\n", ""},
      {"SOURCE_DIR\r\nSOURCE_DIR=/after-a-line-without-equals\r\n", "/after-a-line-without-equals"},
      {"SOURCE_DIRX=/longer\r\nSOURCE_DI=/shorter\r\n", ""},
  };
  for (const Case& c : cases) {
    // Each case is tried before and after the 37 base lines. A win by the first line therefore
    // holds against the base's other keys wherever the extra lines sit.
    EXPECT_EQ(LoadText(c.Lines + base).State.ebSourceDir, c.Expected) << c.Lines;
    EXPECT_EQ(LoadText(base + c.Lines).State.ebSourceDir, c.Expected) << c.Lines;
  }
}

// The loaded CR LF file is the reference. Every variant of line ends must give exactly the same
// snapshot.
TEST(LoadSettingsTest, LinesEndAtCrLfOrBoth) {
  const std::string crlf = StartupTextWith("SOURCE_DIR", "/logs");
  const std::vector<std::string> expected = Snapshot(LoadText(crlf).State);
  auto replaced = [&](std::string_view by) {
    std::string out;
    for (std::size_t pos = 0; pos < crlf.size();) {
      const std::size_t end = crlf.find("\r\n", pos);
      out += crlf.substr(pos, end - pos);
      out += by;
      pos = end + 2;
    }
    return out;
  };
  // Lone LF, lone CR, LF CR, doubled CR LF and doubled LF all end lines. The extra empty lines
  // they create have no "=" and are ignored.
  for (const char* end : {"\n", "\r", "\n\r", "\r\n\r\n", "\n\n"}) {
    const Loaded loaded = LoadText(replaced(end));
    EXPECT_EQ(loaded.Result.Outcome, SettingsLoadResult::Status::kApplied);
    EXPECT_EQ(Snapshot(loaded.State), expected) << "line end of " << std::strlen(end);
  }
  // Without the final CR LF, the last line is still read and every earlier value is unchanged.
  std::string noFinalEnd = crlf.substr(0, crlf.size() - 2);
  EXPECT_EQ(LoadText(noFinalEnd).State.ckbIncludeMode, false);
  EXPECT_EQ(Snapshot(LoadText(noFinalEnd).State), expected);
  const std::string lastYes = StartupTextWith("WANTS_MODE", "YES");
  EXPECT_TRUE(LoadText(lastYes.substr(0, lastYes.size() - 2)).State.ckbIncludeMode);
  // A value ends at a lone carriage return; what follows is a line of its own.
  EXPECT_EQ(LoadText(StartupTextWith("SOURCE_DIR", "/a\rSOURCE_DIR=/b")).State.ebSourceDir, "/a");
}

// Index values allow leading blanks, a sign, and a "$" or "0x"/"0X" hex prefix after the sign. The
// result is then held within -1 to 3 for the process-period group. For example, "$0a" is 10 and
// becomes 3, and "-4" becomes -1. Any value in the 32-bit range, with any number of leading zeros,
// converts before that clamp.
TEST(LoadSettingsTest, IndexValuesConvertAndClamp) {
  struct Case {
    const char* Value;
    int Index;
  };
  const Case cases[] = {
      {"0", 0},
      {"2", 2},
      {"3", 3},
      {"7", 3},
      {"  1", 1},
      {"+2", 2},
      {"-0", 0},
      {"-1", -1},
      {"-4", -1},
      {"$2", 2},
      {"0x3", 3},
      {"0X1", 1},
      {"$0a", 3},
      {"-$1", -1},
      {"0002", 2},
      {"2147483647", 3},
      {"-2147483648", -1},
      {"$7FFFFFFF", 3},
      {"-0x80000000", -1},
      {"00000000000000000001", 1},
  };
  for (const Case& c : cases) {
    const Loaded loaded = LoadText(StartupTextWith("PROCESS_PERIOD_INDEX", c.Value));
    EXPECT_EQ(loaded.Result.Outcome, SettingsLoadResult::Status::kApplied) << c.Value;
    EXPECT_EQ(loaded.State.rgProcessPeriods.Index, c.Index) << '"' << c.Value << '"';
  }
}

// Each of these stops the load with the value quoted in the message. The cases are: empty or blank
// text, trailing blanks, a leading tab, a lone sign or prefix, doubled or misplaced signs,
// decimals and exponents, and digits that are not ASCII. Numbers outside the signed 32-bit range
// also fail, including hex such as $80000000 that would only fit if it wrapped to a negative.
TEST(LoadSettingsTest, IndexValuesThatAreNotWholeNumbersStopTheLoad) {
  for (const char* value : {"",
                            " ",
                            "abc",
                            "1 ",
                            "1.0",
                            "1a",
                            "+",
                            "-",
                            "$",
                            "0x",
                            "x1",
                            "0x-1",
                            "--1",
                            "+-1",
                            "\t1",
                            "2147483648",
                            "-2147483649",
                            "$80000000",
                            "0xFFFFFFFF",
                            "99999999999999999999",
                            "1e2",
                            "٣"}) {
    const Loaded loaded = LoadText(StartupTextWith("PROCESS_PERIOD_INDEX", value));
    EXPECT_EQ(loaded.Result.Outcome, SettingsLoadResult::Status::kFailed) << '"' << value << '"';
    EXPECT_EQ(loaded.Result.Message,
              std::string(1, '\'').append(value).append("' is not a valid integer value"));
  }
}

TEST(LoadSettingsTest, ParseSettingsIntegerAlone) {
  // Written as -2147483647 - 1 because the literal 2147483648 does not fit in an int.
  EXPECT_EQ(ParseSettingsInteger("-2147483648"), -2147483647 - 1);
  EXPECT_EQ(ParseSettingsInteger("2147483647"), 2147483647);
  EXPECT_EQ(ParseSettingsInteger("$ff"), 255);
  EXPECT_EQ(ParseSettingsInteger("   -0x10"), -16);
  EXPECT_EQ(ParseSettingsInteger("0"), 0);
  EXPECT_FALSE(ParseSettingsInteger("$g").has_value());
  // The string_view keeps the NUL as a character, so "1" followed by NUL is rejected instead of
  // being read as 1.
  EXPECT_FALSE(ParseSettingsInteger(std::string_view("1\0", 2)).has_value());
}

TEST(LoadSettingsTest, ProcessIndexRunsTheRowReactionOnlyForAnItem) {
  // 7 is clamped to 3, and the row reaction for item 3 shows only the third row.
  const Loaded seven = LoadText(StartupTextWith("PROCESS_PERIOD_INDEX", "7"));
  EXPECT_EQ(seven.State.rgProcessPeriods.Index, 3);
  EXPECT_EQ(seven.State.QsoRowShown, (std::array<bool, 3>{false, false, true}));

  // -4 becomes -1, which selects no item. The rows stay as the start-up state had them, all shown.
  const Loaded minus = LoadText(StartupTextWith("PROCESS_PERIOD_INDEX", "-4"));
  EXPECT_EQ(minus.State.rgProcessPeriods.Index, -1);
  EXPECT_EQ(minus.State.QsoRowShown, (std::array<bool, 3>{true, true, true}));
}

// The state is given rows and an enabled flag that disagree with its own selections. Only a
// reaction that ran could bring them back into agreement.
TEST(LoadSettingsTest, ReactionsRunOnlyWhenTheValueChanges) {
  // Deliberately inconsistent states show whether a reaction ran.
  FormState s = StartupFormState(2011);
  s.QsoRowShown = {false, true, false};
  s.PeriodFieldsEnabled = true;
  // Every keyed value in the file except SOURCE_DIR matches the state. So no reaction runs, and
  // the inconsistent rows and flag survive.
  const Loaded same = LoadText(StartupTextWith("SOURCE_DIR", "/x"), s);
  EXPECT_EQ(same.State.QsoRowShown, (std::array<bool, 3>{false, true, false}));
  EXPECT_TRUE(same.State.PeriodFieldsEnabled);

  // Changing the process index from 0 to 1 runs the row reaction, which replaces the rows.
  const Loaded changed = LoadText(StartupTextWith("PROCESS_PERIOD_INDEX", "1"), s);
  EXPECT_EQ(changed.State.QsoRowShown, (std::array<bool, 3>{true, false, false}));
}

TEST(LoadSettingsTest, DefaultPeriodsOffEnablesTheFieldsThenTheFileFillsThem) {
  std::string text = StartupTextWith("WANTS_DEFAULT_PERIODS", "NO");
  // 30 is the length of "PERIOD1_START_DATE=20-Aug-2011" (19 characters of key and "=", plus 11 of
  // date). WANTS_DEFAULT_PERIODS comes before the period keys in definition order, so the reaction
  // enables the fields first and the file's date then fills them.
  const Loaded loaded = LoadText(text.replace(text.find("PERIOD1_START_DATE=20-Aug-2011"), 30,
                                              "PERIOD1_START_DATE=05-Jul-2010"));
  EXPECT_FALSE(loaded.State.ckbUseDefaultPeriods);
  EXPECT_TRUE(loaded.State.PeriodFieldsEnabled);
  EXPECT_EQ(loaded.State.ebPeriod1StartDate, "05-Jul-2010");
}

TEST(LoadSettingsTest, SavedPeriodsReplaceTheDefaultsEvenWhenTheBoxIsTurnedOn) {
  FormState s = StartupFormState(2011);
  // Turning the box off directly runs the reaction, which enables the fields before the load
  // starts.
  FormStateControls(s, ClockInYear(2011)).SetChecked(SettingKey::kWantsDefaultPeriods, false);
  ASSERT_TRUE(s.PeriodFieldsEnabled);
  // The file was saved in 2011; the box turned on again computes 2015's defaults first.
  const Loaded loaded = LoadText(StartupTextWith("PERIOD2_END_TIME", "1559"), s, 2015);
  EXPECT_TRUE(loaded.State.ckbUseDefaultPeriods);
  EXPECT_FALSE(loaded.State.PeriodFieldsEnabled);
  EXPECT_EQ(loaded.State.ebPeriod1StartDate, "20-Aug-2011");
  EXPECT_EQ(loaded.State.cbPeriod2EndTime.SelectedText(), "1559");
}

// Records the order in which the loader sets the controls.
class RecordingControls : public FormStateControls {
 public:
  RecordingControls(FormState& state, std::vector<std::string>& log)
      : FormStateControls(state, ClockInYear(2011)), state_(state), log_(log) {}
  // The index each SetItemIndex call received, in call order, for checking the value after
  // clamping.
  std::vector<std::pair<SettingKey, int>> IndexesSet;
  void SetChecked(SettingKey key, bool checked) override {
    FormStateControls::SetChecked(key, checked);
    Record(key);
  }
  void SetItemIndex(SettingKey key, int index) override {
    FormStateControls::SetItemIndex(key, index);
    Record(key);
    IndexesSet.emplace_back(key, index);
  }
  void SetText(SettingKey key, std::string_view text) override {
    FormStateControls::SetText(key, text);
    Record(key);
  }

 private:
  void Record(SettingKey key) {
    log_.push_back(std::string(DefinitionOf(key).Name) +
                   (state_.PeriodFieldsEnabled ? " enabled" : " disabled"));
  }
  FormState& state_;
  std::vector<std::string>& log_;
};

// The file's lines are reversed. The log must still hold one entry per key, in definition order.
// This shows the loader reads the whole file first and then applies in its own order.
TEST(LoadSettingsTest, KeysAreAppliedOnceEachInFileOrder) {
  TempDir dir;
  // Written in reverse order: the file's own order must not matter.
  std::string text = StartupTextWith("WANTS_DEFAULT_PERIODS", "NO");
  std::vector<std::string> lines;
  // Each line is inserted at the front, so the last saved line ends up first.
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t end = text.find("\r\n", pos) + 2;
    lines.insert(lines.begin(), text.substr(pos, end - pos));
    pos = end;
  }
  std::string reversed;
  for (const std::string& line : lines)
    reversed += line;
  WriteFile(dir / "s.rst", reversed);

  FormState s = StartupFormState(2011);
  std::vector<std::string> log;
  RecordingControls controls(s, log);
  ASSERT_EQ(LoadSettings(dir / "s.rst", controls).Outcome, SettingsLoadResult::Status::kApplied);
  // One entry per key means each key's setter was called exactly once.
  ASSERT_EQ(log.size(), kSettingCount);
  for (std::size_t i = 0; i < kSettingCount; ++i) {
    const std::string name(SettingDefinitions()[i].Name);
    // Only WANTS_PERIODS is logged before the fields change. The WANTS_DEFAULT_PERIODS=NO entry is
    // already "enabled" because its reaction ran inside the setter, before Record.
    EXPECT_EQ(log[i], name + (i == 0 ? " disabled" : " enabled"));
  }
}

// The control receives the clamped index, not the parsed one. For example, "7" reaches
// SetItemIndex as 3 and "-4" as -1.
TEST(LoadSettingsTest, IndexReachesTheControlAlreadyHeldWithinRange) {
  struct Case {
    const char* Value;
    int Passed;
  };
  for (const Case& c : {Case{"-4", -1}, Case{"-1", -1}, Case{"7", 3}, Case{"3", 3}}) {
    TempDir dir;
    WriteFile(dir / "s.rst", StartupTextWith("PROCESS_PERIOD_INDEX", c.Value));
    FormState s = StartupFormState(2011);
    std::vector<std::string> log;
    RecordingControls controls(s, log);
    LoadSettings(dir / "s.rst", controls);
    const auto& set = controls.IndexesSet;
    const auto it = std::find_if(set.begin(), set.end(), [](const auto& entry) {
      return entry.first == SettingKey::kProcessPeriodIndex;
    });
    ASSERT_NE(it, set.end());
    EXPECT_EQ(it->second, c.Passed) << c.Value;
  }
}

TEST(LoadSettingsTest, ConversionFailureKeepsEarlierKeysAndLeavesLaterOnes) {
  FormState before = StartupFormState(2011);
  before.ebSourceDir = "/before";
  before.ebHeaderWriteTo = "/before/hdr";

  std::string text = StartupTextWith("PROCESS_PERIOD_INDEX", "two");
  // The lengths are those of the replaced texts: "WANTS_MODE=NO" is 13 characters,
  // "PERIOD3_END_TIME=0759" is 21 and "SOURCE_DIR=" is 11. Marking keys on both sides of the
  // failing key shows where applying stopped.
  text = text.replace(text.find("WANTS_MODE=NO"), 13, "WANTS_MODE=YES");
  text = text.replace(text.find("PERIOD3_END_TIME=0759"), 21, "PERIOD3_END_TIME=2359");
  text = text.replace(text.find("SOURCE_DIR="), 11, "SOURCE_DIR=/after");
  const Loaded at17 = LoadText(text, before);
  EXPECT_TRUE(at17.Result.Failed());
  // The stored message holds no file or key. LoadFailureText adds those from FailedKey.
  EXPECT_EQ(at17.Result.Message, "'two' is not a valid integer value");
  EXPECT_EQ(at17.State.cbPeriod3EndTime.SelectedText(), "2359");  // key 16: applied
  EXPECT_EQ(at17.State.rgProcessPeriods.Index, 0);                // key 17: unchanged
  EXPECT_EQ(at17.State.ebSourceDir, "/before");                   // later keys unchanged
  EXPECT_FALSE(at17.State.ckbIncludeMode);

  // COL_SEP_INDEX, key 26, is set to empty and fails. Keys 1 to 25 are applied, including the
  // process index with its row reaction, the header and the file's empty source directory.
  // HDR_OUT_FILE and later keys keep the state's values.
  std::string sep = StartupTextWith("COL_SEP_INDEX", "");
  sep = sep.replace(sep.find("PROCESS_PERIOD_INDEX=0"), 22, "PROCESS_PERIOD_INDEX=2");
  sep = sep.replace(sep.find("HDR_COL5=EMAIL"), 14, "HDR_COL5=BLANK");
  const Loaded at26 = LoadText(sep, before);
  EXPECT_EQ(at26.Result.Message, "'' is not a valid integer value");
  EXPECT_EQ(at26.State.rgProcessPeriods.Index, 2);
  EXPECT_EQ(at26.State.QsoRowShown, (std::array<bool, 3>{false, true, false}));
  EXPECT_EQ(at26.State.cbHeader5.SelectedText(), "BLANK");
  EXPECT_EQ(at26.State.ebSourceDir, "");  // key 18 applied: the file's empty value
  EXPECT_EQ(at26.State.rgSeparator.Index, 0);
  EXPECT_EQ(at26.State.ebHeaderWriteTo, "/before/hdr");
}

TEST(LoadSettingsTest, FileThatCannotBeReadFailsBeforeAnyKey) {
  TempDir dir;
  // A directory at the settings path cannot be read as a file. The load fails with the open
  // message and applies no key.
  std::filesystem::create_directory(dir / "s.rst");
  FormState s = StartupFormState(2011);
  const std::vector<std::string> before = Snapshot(s);
  FormStateControls controls(s, ClockInYear(2011));
  const SettingsLoadResult result = LoadSettings(dir / "s.rst", controls);
  EXPECT_EQ(result.Outcome, SettingsLoadResult::Status::kFailed);
  EXPECT_EQ(result.Message, "Cannot open file " + (dir / "s.rst"));
  EXPECT_EQ(Snapshot(s), before);
}

TEST(LoadSettingsTest, FileWithoutReadPermissionFailsBeforeAnyKey) {
  // Permission bits do not stop root, so the test cannot produce the failure under root and is
  // skipped.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TempDir dir;
  WriteFile(dir / "s.rst", StartupTextWith("SOURCE_DIR", "/x"));
  ::chmod((dir / "s.rst").c_str(), 0);
  FormState s = StartupFormState(2011);
  FormStateControls controls(s, ClockInYear(2011));
  EXPECT_EQ(LoadSettings(dir / "s.rst", controls).Message, "Cannot open file " + (dir / "s.rst"));
  // The file's "/x" never arrives. The start-up empty value stays, which shows nothing was applied
  // before the failure.
  EXPECT_EQ(s.ebSourceDir, "");
}

TEST(LoadSettingsTest, HugeLinesAndNulBytesAreOrdinaryText) {
  // Three 5 MiB runs plus the short lines total a little over 15 MiB, which stays under the 16 MiB
  // limit tested below.
  const std::string huge(5 * 1024 * 1024, 'x');
  const std::string nul("a\0b", 3);
  // The explicit lengths keep the embedded NULs: 5 bytes for three NULs and CR LF, and 17 for
  // "WANTS_MODE", a NUL, "=YES" and CR LF. A line of only NULs and a huge line without "=" are
  // ignored. A huge line after a bare "=" is an unknown empty key. The key with a NUL in it is not
  // WANTS_MODE, so the base's NO applies.
  std::string text = std::string("\0\0\0\r\n", 5) + huge + "\r\n" + "=" + huge + "\r\n" +
                     std::string("WANTS_MODE\0=YES\r\n", 17) +
                     StartupTextWith("SOURCE_DIR", nullptr) + "SOURCE_DIR=" + nul + huge + "\r\n" +
                     "DESTINATION_DIR=late\r\n";
  const Loaded loaded = LoadText(text);
  EXPECT_EQ(loaded.Result.Outcome, SettingsLoadResult::Status::kApplied);
  EXPECT_EQ(loaded.State.ebSourceDir, nul + huge);
  EXPECT_FALSE(loaded.State.ckbIncludeMode);
  // DESTINATION_DIR=late comes after the base's own DESTINATION_DIR line, so the earlier empty
  // value wins.
  EXPECT_EQ(loaded.State.ebDestinationDir, "");
  EXPECT_EQ(loaded.State.cbHeader1.SelectedText(), "CALLSIGN");

  const Loaded nulIndex = LoadText(StartupTextWith("COL_SEP_INDEX", nullptr) +
                                   std::string("COL_SEP_INDEX=1\0\r\n", 18));
  EXPECT_EQ(nulIndex.Result.Message, std::string("'1\0' is not a valid integer value", 33));
}

TEST(FormStateControlsTest, DefaultPeriodsReactionUsesTheClockYearWhenItRuns) {
  FormState s = StartupFormState(2011);
  int year = 2011;
  // The clock captures year by reference, so a change to year between calls shows whether dates
  // are computed when the reaction runs.
  FormStateControls controls(s, [&year] { return EncodeDate(year, 12, 31); });
  controls.SetChecked(SettingKey::kWantsDefaultPeriods, false);
  // Turning defaults off only enables the fields. The 2011 dates from the start-up state remain.
  EXPECT_TRUE(s.PeriodFieldsEnabled);
  EXPECT_EQ(s.ebPeriod1StartDate, "20-Aug-2011");
  s.ebPeriod1StartDate = "edited";
  year = 2015;
  controls.SetChecked(SettingKey::kWantsDefaultPeriods, true);
  EXPECT_FALSE(s.PeriodFieldsEnabled);
  // Turning defaults back on with the year now 2015 overwrites the edited date with 2015's
  // default.
  EXPECT_EQ(s.ebPeriod1StartDate, "15-Aug-2015");
  s.ebPeriod1StartDate = "edited again";
  // Setting the value the switch already holds runs no reaction, so the edit survives.
  controls.SetChecked(SettingKey::kWantsDefaultPeriods, true);  // no change: no reaction
  EXPECT_EQ(s.ebPeriod1StartDate, "edited again");
}

TEST(FormStateControlsTest, SelectionsOutsideTheItemsMeanNone) {
  FormState s = StartupFormState(2011);
  FormStateControls controls(s, ClockInYear(2011));
  // 6 is past the header items. The selection becomes -1 and reading item 6 gives empty text.
  controls.SetItemIndex(SettingKey::kHdrCol1, 6);
  EXPECT_EQ(controls.ItemIndex(SettingKey::kHdrCol1), -1);
  EXPECT_EQ(controls.ItemText(SettingKey::kHdrCol1, 6), "");
  EXPECT_EQ(controls.ItemCount(SettingKey::kColSepIndex), 3);
  EXPECT_EQ(controls.ItemText(SettingKey::kColSepIndex, 2), "Space");
  // Text is asked of a switch key, which has no text form, so the call throws.
  EXPECT_THROW(controls.Text(SettingKey::kWantsMode), std::invalid_argument);
}

TEST(FormStateControlsTest, CaptureTakesEveryKeyedValueOfTheControls) {
  FormState s = StartupFormState(2011);
  s.ckbWantsPeriods = false;
  s.ckbAllowTime = true;
  s.cbAllowTime.Index = 1;
  s.ebPeriod2StartDate = "02-Feb-2012";
  s.cbPeriod3StartTime.Index = -1;
  s.rgProcessPeriods.Index = 1;
  s.ebSourceDir = "/src";
  s.ebExt = "txt";
  s.cbHeader3.SelectText("BLANK");
  s.rgSeparator.Index = 1;
  s.ebQsoWriteTo3 = "/q3";
  s.ckbIncludeMode = true;
  s.ckbCrossCheck = true;
  s.ebXcheckMinutes = "9";
  s.ebXcheckWriteTo = "/x";
  s.ckbBandDesignators = true;
  // The capture reads from a copy, so s stays as the reference for the expected snapshot.
  FormState copy = s;
  const FormState captured = CaptureFormState(FormStateControls(copy, ClockInYear(2011)));
  std::vector<std::string> expected = Snapshot(s);
  std::vector<std::string> actual = Snapshot(captured);
  // Only the 38 key values are compared. The enabled flag and row entries at the end of a snapshot
  // are dropped.
  expected.resize(kSettingCount);
  actual.resize(kSettingCount);
  EXPECT_EQ(actual, expected);
  // The item lists are captured as well as the selections, so a later load can match item text
  // against them.
  EXPECT_EQ(captured.cbPeriod1EndTime.Items, EndTimeItems());
  EXPECT_EQ(captured.rgSeparator.Items, s.rgSeparator.Items);
}

// Only a regular file, or a link to one, of at most 16 MiB is read; nothing else is waited on.
TEST(LoadSettingsTest, OnlyARegularFileWithinTheLimitIsRead) {
  TempDir dir;
  const std::string fits = StartupTextWith("SOURCE_DIR", "/fits");
  WriteFile(dir / "regular.rst", fits);
  std::filesystem::create_symlink(dir / "regular.rst", dir / "link.rst");
  ASSERT_EQ(::mkfifo((dir / "fifo.rst").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir / "fifo.rst", dir / "fifo-link.rst");
  std::filesystem::create_directory(dir / "folder.rst");
  // Exactly at the limit, and one byte over it (a line without "=" pads the file).
  const std::string atLimit = fits + std::string(kSettingsFileLimit - fits.size(), 'p');
  WriteFile(dir / "at-limit.rst", atLimit);
  WriteFile(dir / "over-limit.rst", atLimit + "p");

  struct Case {
    std::string Path;
    bool Read;
  };
  // Regular files and links to them within the limit are read. A file over the limit, a FIFO, a
  // link to a FIFO, a directory and the device files all fail. Opening a FIFO or reading /dev/zero
  // could otherwise wait or never end.
  const Case cases[] = {
      {dir / "regular.rst", true},  {dir / "link.rst", true},
      {dir / "at-limit.rst", true}, {dir / "over-limit.rst", false},
      {dir / "fifo.rst", false},    {dir / "fifo-link.rst", false},
      {dir / "folder.rst", false},  {"/dev/zero", false},
      {"/dev/urandom", false},      {"/dev/null", false},
  };
  for (const Case& c : cases) {
    FormState s = StartupFormState(2011);
    const std::vector<std::string> before = Snapshot(s);
    FormStateControls controls(s, ClockInYear(2011));
    const SettingsLoadResult result = LoadSettings(c.Path, controls);
    if (c.Read) {
      EXPECT_EQ(result.Outcome, SettingsLoadResult::Status::kApplied) << c.Path;
      EXPECT_EQ(s.ebSourceDir, "/fits") << c.Path;
    } else {
      EXPECT_EQ(result.Outcome, SettingsLoadResult::Status::kFailed) << c.Path;
      EXPECT_EQ(result.Message, "Cannot open file " + c.Path);
      // A failure to open is not tied to any key, so FailedKey stays empty.
      EXPECT_FALSE(result.FailedKey.has_value());
      EXPECT_EQ(Snapshot(s), before) << c.Path;
    }
  }
}

TEST(SaveSettingsTest, NeverWaitsOnOrWritesIntoASpecialFile) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo.rst").c_str(), 0600), 0);
  FormState s = StartupFormState(2011);
  FormStateControls controls(s, ClockInYear(2011));
  // A FIFO and a device are refused, not opened for writing, so the save returns false instead of
  // blocking.
  EXPECT_FALSE(SaveSettings(dir / "fifo.rst", controls));
  EXPECT_FALSE(SaveSettings("/dev/null", controls));
  // A link to a regular file writes that file.
  WriteFile(dir / "target.rst", "old");
  std::filesystem::create_symlink(dir / "target.rst", dir / "link.rst");
  // The link is followed, and the target's old content is fully replaced by the save.
  EXPECT_TRUE(SaveSettings(dir / "link.rst", controls));
  EXPECT_EQ(ReadFile(dir / "target.rst"), SavedText(s));
}

}  // namespace
}  // namespace harvane
