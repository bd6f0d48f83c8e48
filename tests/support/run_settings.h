// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file of a test run: the 33 keys in file order, with values that process
// FOLDER/logs into FOLDER/out over the periods of 20 and 21 August 2011.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace harvane::testing {

class RunSettings {
 public:
  // Fixed periods, all periods in separate files qso1.txt to qso3.txt, the five header columns
  // CALLSIGN, CAT-POWER, CAT-ASSISTED, NAME, EMAIL separated by commas, header.txt and soapbox.txt,
  // kHz converted to bands, no mode.
  explicit RunSettings(const std::string& folder);

  // Replaces the value of a key the file has.
  void Set(std::string_view key, std::string value);
  // The KEY=VALUE lines, each ended by CR LF.
  std::string Text() const;

  std::vector<std::pair<std::string, std::string>> Values;
};

// The same run with the header columns CALLSIGN and NAME only and QSO files p1.txt to p3.txt.
RunSettings CallAndNameSettings(const std::string& folder);

}  // namespace harvane::testing
