// SPDX-License-Identifier: GPL-3.0-or-later
// The window's table of logs added up: the totals lines its rows, as shown, make.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QLocale>
#include <QString>
#include <string>
#include <vector>

#include "support/totals_lines.h"
#include "ui/log_table.h"
#include "ui/qt_text.h"

namespace harvane::testing {

// The two totals lines of a run whose every row the table shows (no search, no filter), taking
// the counts as the table displays them. processIndex is that of "Process Periods".
inline std::vector<std::string> TableTotals(const QAbstractItemModel& table, int processIndex) {
  const QLocale locale = NumberLocale();
  const auto count = [&](int row, int column) {
    bool ok = false;
    const qulonglong n = locale.toULongLong(table.index(row, column).data().toString(), &ok);
    EXPECT_TRUE(ok) << "row " << row << " column " << column;
    return static_cast<int>(n);
  };
  int read = 0, notOpened = 0, skipped = 0, processed = 0, other = 0, noPeriod = 0, incomplete = 0,
      outOfBand = 0, badDate = 0;
  for (int row = 0; row < table.rowCount(); ++row) {
    const QString state = table.index(row, LogTableModel::kState).data().toString();
    if (state.startsWith("could not open")) {
      ++notOpened;
    } else if (state.startsWith("skipped")) {
      ++skipped;
    } else {
      ++read;
    }
    for (int period = 1; period <= 3; ++period) {
      const int lines = count(row, LogTableModel::kPeriod1 + period - 1);
      (processIndex == 0 || processIndex == period ? processed : other) += lines;
    }
    noPeriod += count(row, LogTableModel::kNotInAnyPeriod);
    incomplete += count(row, LogTableModel::kIncomplete);
    outOfBand += count(row, LogTableModel::kOutOfBand);
    badDate += count(row, LogTableModel::kInvalidDateTime);
    EXPECT_EQ(count(row, LogTableModel::kQsoLines),
              count(row, LogTableModel::kPeriod1) + count(row, LogTableModel::kPeriod2) +
                  count(row, LogTableModel::kPeriod3) + count(row, LogTableModel::kNotInAnyPeriod) +
                  count(row, LogTableModel::kIncomplete) + count(row, LogTableModel::kOutOfBand) +
                  count(row, LogTableModel::kInvalidDateTime))
        << "row " << row;
  }
  return Totals(read, notOpened, skipped, processed, other, noPeriod, incomplete, outOfBand,
                badDate);
}

// The totals lines among a run's status lines.
inline std::vector<std::string> StatusTotals(const QString& status) {
  std::vector<std::string> lines;
  for (const QString& line : status.split('\n')) {
    if (line.startsWith("Logs: ") || line.startsWith("QSO lines: ")) lines.push_back(S(line));
  }
  return lines;
}

}  // namespace harvane::testing
