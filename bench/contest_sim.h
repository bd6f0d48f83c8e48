// SPDX-License-Identifier: GPL-3.0-or-later
// A simulated contest for the cross-check: stations work each other over the three periods and
// both sides log each QSO; faults are injected at known rates, and the report a correct
// cross-check writes is written beside the logs. Standard library only, and nothing of the
// program itself, so that it stays an independent judge of it.
#pragma once

#include <cstdint>
#include <string>

namespace harvane::bench {

struct ContestPlan {
  int Logs = 8000;
  // QSO lines of all logs together, aimed at (the result is within a few per mille).
  std::uint64_t QsoLines = 5000000;
  // Stations on the air that send no log, per log sent.
  double NonLoggers = 0.25;
  std::uint32_t Seed = 1;
  // The cross-check's time window the faults are kept apart for.
  int WindowMinutes = 5;
  // Per QSO between two logs: one side leaves it out, one side busts the other's call, one side
  // miscopies the serial number, the two work each other again (a dupe on both sides).
  double Missing = 0.004;
  double Busted = 0.004;
  double Exchange = 0.004;
  double Dupe = 0.002;
  // Per QSO line: a QSO with a station heard once and nowhere else.
  double Unique = 0.002;
  // Per log: its clock a few minutes off (within the window).
  double ClockOff = 0.01;
};

// What was written: the logs, the injected faults, and the totals of the report.
struct ContestCounts {
  std::uint64_t Logs = 0;
  std::uint64_t QsoLines = 0;
  std::uint64_t LogBytes = 0;
  // Injected.
  std::uint64_t Missing = 0, Busted = 0, Exchange = 0, Dupes = 0, Uniques = 0, ClockOffLogs = 0;
  // What the cross-check must count.
  std::uint64_t Checked = 0, Confirmed = 0, ExchangeClass = 0, NotInLog = 0, BustedCall = 0,
                Unique = 0, Unverified = 0, DupeFlags = 0, ReportRows = 0;
};

// The periods the logs lie in, as the settings file gives them.
inline constexpr const char* kPeriodDates[3] = {"20-Aug-2011", "20-Aug-2011", "21-Aug-2011"};
inline constexpr const char* kPeriodStarts[3] = {"1200", "2000", "0400"};
inline constexpr const char* kPeriodEnds[3] = {"1559", "2359", "0759"};

// Writes the logs into logDir (created; about one in twenty in its folder "late") and the rows of
// the cross-check report they must give to truthPath: the report's header row, then one row per
// QSO that is not confirmed or is a dupe, in the order of the logs' paths (bytes) and lines. The
// same plan always gives the same bytes. Throws std::runtime_error when a file cannot be written.
ContestCounts WriteContest(const ContestPlan& plan, const std::string& logDir,
                           const std::string& truthPath);

}  // namespace harvane::bench
