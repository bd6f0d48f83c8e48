// SPDX-License-Identifier: GPL-3.0-or-later
// The two totals lines that end a run's status before its closing lines.
#pragma once

#include <string>
#include <vector>

namespace harvane::testing {

// Logs read, not opened and skipped; then the QSO lines in processed periods, in other periods,
// not in any period, incomplete, out of band, with a bad date, and last those of a processed
// period that has no QSO file (the lines read are their sum).
inline std::vector<std::string> Totals(int read, int notOpened, int skipped, int processed,
                                       int other, int noPeriod, int incomplete, int outOfBand,
                                       int badDate, int notWritten = 0) {
  const auto n = [](int v) { return std::to_string(v); };
  const int errors = noPeriod + incomplete + outOfBand + badDate;
  return {"Logs: " + n(read) + " read, " + n(notOpened) + " could not be opened, " + n(skipped) +
              " skipped",
          "QSO lines: " + n(processed + notWritten + other + errors) + " read, " + n(processed) +
              " in processed periods, " +
              (notWritten > 0 ? n(notWritten) + " not written (no file), " : std::string()) +
              n(other) + " in other periods, " + n(errors) + " errors (" + n(noPeriod) +
              " not in any period, " + n(incomplete) + " incomplete, " + n(outOfBand) +
              " out of band, " + n(badDate) + " invalid date or time)"};
}

}  // namespace harvane::testing
