// SPDX-License-Identifier: GPL-3.0-or-later
// The sample log of the batch tests: one entrant's log with a QSO in each period, one just after
// period 1 and one outside the contest bands; and what a run with RunSettings makes of it.
#pragma once

#include <string>

namespace harvane::testing {

inline constexpr const char* kSampleLog =
    "START-OF-LOG: 3.0\r\n"
    "CALLSIGN: G4ABC\r\n"
    "CATEGORY-POWER: LOW\r\n"
    "CATEGORY-ASSISTED: NON-ASSISTED\r\n"
    "NAME: Alan Brown\r\n"
    "EMAIL: alan@example.org\r\n"
    "SOAPBOX: Great fun on 40\r\n"
    "QSO: 7025 CW 2011-08-20 1201 G4ABC 599 001 G3XYZ 599 017\r\n"
    "QSO: 3550 CW 2011-08-20 2015 G4ABC 599 002 G3XYZ 599 018\r\n"
    "QSO: 3550 CW 2011-08-21 0430 G4ABC 599 003 G3XYZ 599 019\r\n"
    "QSO: 7025 CW 2011-08-20 1603 G4ABC 599 004 G3XYZ 599 020\r\n"
    "QSO: 5000 CW 2011-08-20 1205 G4ABC 599 005 G3XYZ 599 021\r\n"
    "END-OF-LOG:\r\n";

// Its header record under the five columns of RunSettings.
inline const std::string kSampleHeader = "G4ABC,LOW,NON-ASSISTED,Alan Brown,alan@example.org\r\n";
// Its QSOs of periods 1, 2 and 3 as written, and the one four minutes after period 1.
inline const std::string kSampleQso1 = "40 2011-08-20 1201 G4ABC 599 001 G3XYZ 599 017\r\n";
inline const std::string kSampleQso2 = "80 2011-08-20 2015 G4ABC 599 002 G3XYZ 599 018\r\n";
inline const std::string kSampleQso3 = "80 2011-08-21 0430 G4ABC 599 003 G3XYZ 599 019\r\n";
inline const std::string kSampleLateQso = "40 2011-08-20 1603 G4ABC 599 004 G3XYZ 599 020\r\n";
// The QSO totals line of a run over the sample log alone, all periods processed.
inline const std::string kSampleQsoTotals =
    "QSO lines: 5 read, 3 in processed periods, 0 in other periods, 2 errors (1 not in any "
    "period, 0 incomplete, 1 out of band, 0 invalid date or time)";

// The sample log under another call sign, and in another year when one is given.
inline std::string SampleLogOf(const std::string& call, const std::string& year = "2011") {
  std::string text = kSampleLog;
  for (std::size_t at = 0; (at = text.find("G4ABC", at)) != std::string::npos; at += call.size())
    text.replace(at, 5, call);
  for (std::size_t at = 0; (at = text.find("2011-08-", at)) != std::string::npos; at += 4)
    text.replace(at, 4, year);
  return text;
}

}  // namespace harvane::testing
