// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/run_settings.h"

namespace harvane::testing {

// Values are kept in the order Text writes them, and every path is under folder, so logs written
// to folder/logs yield outputs in folder/out.
RunSettings::RunSettings(const std::string& folder)
    : Values{
          {"WANTS_PERIODS", "YES"},
          {"WANTS_DEFAULT_PERIODS", "NO"},
          {"ALLOW_OVERRUN", "NO"},
          {"OVERRUN_MINS", "0"},
          {"PERIOD1_START_DATE", "20-Aug-2011"},
          {"PERIOD1_START_TIME", "1200"},
          {"PERIOD1_END_DATE", "20-Aug-2011"},
          {"PERIOD1_END_TIME", "1559"},
          {"PERIOD2_START_DATE", "20-Aug-2011"},
          {"PERIOD2_START_TIME", "2000"},
          {"PERIOD2_END_DATE", "20-Aug-2011"},
          {"PERIOD2_END_TIME", "2359"},
          {"PERIOD3_START_DATE", "21-Aug-2011"},
          {"PERIOD3_START_TIME", "0400"},
          {"PERIOD3_END_DATE", "21-Aug-2011"},
          {"PERIOD3_END_TIME", "0759"},
          {"PROCESS_PERIOD_INDEX", "0"},
          {"SOURCE_DIR", folder + "/logs"},
          {"SOURCE_FILE_EXT", "log"},
          {"DESTINATION_DIR", folder + "/out"},
          {"HDR_COL1", "CALLSIGN"},
          {"HDR_COL2", "CAT-POWER"},
          {"HDR_COL3", "CAT-ASSISTED"},
          {"HDR_COL4", "NAME"},
          {"HDR_COL5", "EMAIL"},
          {"COL_SEP_INDEX", "0"},
          {"HDR_OUT_FILE", folder + "/out/header.txt"},
          {"SOAPBOX_OUT_FILE", folder + "/out/soapbox.txt"},
          {"QSO_OUT_FILE", folder + "/out/qso1.txt"},
          {"QSO_OUT_FILE2", folder + "/out/qso2.txt"},
          {"QSO_OUT_FILE3", folder + "/out/qso3.txt"},
          {"WANTS_CONVERT_KHZ", "YES"},
          {"WANTS_MODE", "NO"},
      } {}

// A linear scan that replaces every entry with this key; a key not in the list is ignored rather
// than added, so a misspelled key leaves the text unchanged.
void RunSettings::Set(std::string_view key, std::string value) {
  for (auto& entry : Values) {
    if (entry.first == key) entry.second = value;
  }
}

// Each pair becomes one line with no escaping. Example: ("OVERRUN_MINS", "0") gives
// "OVERRUN_MINS=0\r\n", and the 33 pairs give 33 lines.
std::string RunSettings::Text() const {
  std::string text;
  for (const auto& [key, value] : Values)
    text += key + "=" + value + "\r\n";
  return text;
}

RunSettings CallAndNameSettings(const std::string& folder) {
  RunSettings settings(folder);
  // Column 2 becomes NAME and columns 3 to 5 BLANK, so the header keeps five columns with only
  // CALLSIGN and NAME filled.
  settings.Set("HDR_COL2", "NAME");
  for (const char* key : {"HDR_COL3", "HDR_COL4", "HDR_COL5"})
    settings.Set(key, "BLANK");
  // The three QSO files get other names than those of RunSettings, so tests can tell which
  // settings produced them.
  settings.Set("QSO_OUT_FILE", folder + "/out/p1.txt");
  settings.Set("QSO_OUT_FILE2", folder + "/out/p2.txt");
  settings.Set("QSO_OUT_FILE3", folder + "/out/p3.txt");
  return settings;
}

}  // namespace harvane::testing
