// SPDX-License-Identifier: GPL-3.0-or-later
// The cross-check as a step of the run: the QSO lines it takes, its report file, its status line
// and per-log figures, a stop during it, and a simulated contest whose faults are known.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "contest_sim.h"
#include "engine/assembly.h"
#include "engine/date_conversion.h"
#include "support/contest.h"
#include "support/csv_reader.h"
#include "support/temp_dir.h"

namespace harvane {
namespace {

namespace fs = std::filesystem;
using testing::CsvRecord;
using testing::ReadCsv;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;
using Lines = std::vector<std::string>;

// The header every cross-check report starts with: thirteen columns ending in CR LF like the data
// rows, so a whole report compares as one string.
const std::string kHeaderRow =
    "log,station,line,date,time,band,mode,worked,class,dupe,detail,other_log,other_line\r\n";

// Follows the run: the figures of each log as reported, and a stop asked for once the step began.
class Observer : public RunObserver {
 public:
  void LogReported(const LogReport& report) override { reported.push_back(report); }
  void CrossChecking() override { checking = true; }
  void LogCrossChecked(std::size_t index, const XcCounts& counts) override {
    checked.emplace_back(index, counts);
  }
  // True only after CrossChecking has been called and only when a test set stopInStep, so a stop
  // can land inside the step and never in the phases before it.
  bool StopRequested() override { return stopInStep && checking; }

  // One entry per LogReported call, in the order the run reports its logs; it persists across Run
  // calls on the same fixture.
  std::vector<LogReport> reported;
  // The index of the log and its figures, one per LogCrossChecked call; it stays empty when the
  // step is off or was stopped, and like reported it accumulates across runs.
  std::vector<std::pair<std::size_t, XcCounts>> checked;
  // Set once the run announces the step; StopRequested depends on it.
  bool checking = false;
  bool stopInStep = false;
};

class CrossCheckRunTest : public ::testing::Test {
 protected:
  // Builds the inputs every test starts from: logs under src, every output file under out, the
  // errors file beside them in the temporary directory, and the step switched on with its report
  // in out.
  CrossCheckRunTest() {
    fs::create_directories(src);
    fs::create_directories(out);
    in.SourceDir = src;
    in.HeaderColumns[0] = "CALLSIGN";
    in.HeaderOutFile = out + "/header.txt";
    in.QsoOutFile1 = out + "/p1.txt";
    in.QsoOutFile2 = out + "/p2.txt";
    in.QsoOutFile3 = out + "/p3.txt";
    // The periods come from the shared contest support, so which QSO times fall inside a processed
    // period is fixed there.
    in.Periods = testing::ContestPeriods();
    in.ErrorsPath = dir / "errors.txt";
    in.CrossCheck = true;
    in.CrossCheckPath = out + "/xcheck.csv";
  }

  // Runs the whole assembly once. The status list and log list are new on each call, while
  // observer and outcome stay on the fixture, so a test can run twice and still see the first
  // run's observer entries.
  Lines Run() {
    StatusLineList status;
    TLogList logFiles;
    outcome = AssembleLogs(in, nullptr, logFiles, status, observer);
    return status.Lines();
  }

  // The status line of the step, or "" when there is none.
  static std::string CrossCheckLineOf(const Lines& lines) {
    // Takes the first line with the prefix.
    for (const std::string& line : lines)
      if (line.starts_with("Cross-check: ")) return line;
    return {};
  }

  std::string Report() const { return ReadFile(in.CrossCheckPath); }

  TempDir dir;
  const std::string src = dir / "logs";
  const std::string out = dir / "out";
  RunInputs in;
  Observer observer;
  RunOutcome outcome;
};

std::string Log(const std::string& call, const Lines& qsos) {
  std::string text = "START-OF-LOG: 3.0\r\n";
  if (!call.empty()) text += "CALLSIGN: " + call + "\r\n";
  for (const std::string& qso : qsos)
    text += "QSO: " + qso + "\r\n";
  return text + "END-OF-LOG:\r\n";
}

// a.log receives 031 where sub/b.log sent 013, so its first QSO is exchange. ZZ9ZZ has no log and
// is named once, so a.log's second QSO is unique. b.log's QSO is confirmed. That makes 3 checked,
// and only the two faulty rows reach the report, each with its log path relative to the source
// folder.
TEST_F(CrossCheckRunTest, TheReportTheStatusLineAndEachLogsFigures) {
  WriteFile(src + "/a.log", Log("K1AA", {"7025 CW 2011-08-20 1200 K1AA 599 1 K1BB 599 031",
                                         "7025 CW 2011-08-20 1300 K1AA 599 2 ZZ9ZZ 599 7"}));
  WriteFile(src + "/sub/b.log", Log("K1BB", {"7025 CW 2011-08-20 1201 K1BB 599 013 K1AA 599 1"}));
  const Lines lines = Run();
  EXPECT_EQ(outcome.End, RunEnd::kDone);
  // After the totals, before the closing lines.
  const auto at = std::find(lines.begin(), lines.end(),
                            "Cross-check: 3 QSOs checked, 1 confirmed, 1 exchange, 0 not in log, 0 "
                            "busted call, 1 unique, 0 unverified, 0 dupes, 0 not checked");
  ASSERT_NE(at, lines.end());
  // The status line sits directly after the totals line and before the blank closing line.
  EXPECT_TRUE((at - 1)->starts_with("QSO lines: "));
  EXPECT_EQ(*(at + 1), " ");
  // The detail holds a comma, so the report writes it in quotes; the unique row leaves the three
  // pairing columns empty.
  EXPECT_EQ(Report(), kHeaderRow +
                          "a.log,K1AA,3,2011-08-20,1200,40,CW,K1BB,exchange,no,"
                          "\"received 599 031, sent 599 013\",sub/b.log,3\r\n"
                          "a.log,K1AA,4,2011-08-20,1300,40,CW,ZZ9ZZ,unique,no,,,\r\n");
  // One entry per log, a.log first at index 0, since the run orders a.log before sub/b.log.
  ASSERT_EQ(observer.checked.size(), 2u);
  EXPECT_EQ(observer.checked[0].first, 0u);
  EXPECT_EQ(observer.checked[0].second.Checked, 2u);
  EXPECT_EQ(observer.checked[0].second.Exchange, 1u);
  EXPECT_EQ(observer.checked[1].second.Confirmed, 1u);
  EXPECT_EQ(observer.reported[1].Call, "K1BB");
}

// b.log has no CALLSIGN line, so its QSO is not checked, and K1BB, having no log under its call,
// leaves a.log's QSO unique. The report thus shows 1 checked and 1 unique for a.log and only 1 not
// checked for b.log; the 23 columns are the 14 of a run without the step plus these nine.
TEST_F(CrossCheckRunTest, TheRunReportGainsNineColumnsOnlyWithTheStep) {
  WriteFile(src + "/a.log", Log("K1AA", {"7025 CW 2011-08-20 1200 K1AA 599 1 K1BB 599 7"}));
  WriteFile(src + "/b.log", Log("", {"7025 CW 2011-08-20 1201 K1BB 599 7 K1AA 599 1"}));
  in.ReportPath = out + "/report.csv";
  Run();
  const auto on = ReadCsv(ReadFile(in.ReportPath));
  ASSERT_TRUE(on);
  ASSERT_EQ(on->size(), 3u);
  EXPECT_EQ((*on)[0].size(), 23u);
  EXPECT_EQ(CsvRecord((*on)[0].end() - 9, (*on)[0].end()),
            (CsvRecord{"Checked", "Confirmed", "Exchange", "Not in log", "Busted call", "Unique",
                       "Unverified", "Dupes", "Not checked"}));
  EXPECT_EQ(CsvRecord((*on)[1].end() - 9, (*on)[1].end()),
            (CsvRecord{"1", "0", "0", "0", "0", "1", "0", "0", "0"}));
  EXPECT_EQ(CsvRecord((*on)[2].end() - 9, (*on)[2].end()),
            (CsvRecord{"0", "0", "0", "0", "0", "0", "0", "0", "1"}));

  // Reruns the same files with the step off: the report is rewritten with only its 14 columns, and
  // no status line for the step appears.
  in.CrossCheck = false;
  const Lines lines = Run();
  EXPECT_EQ(CrossCheckLineOf(lines), "");
  const auto off = ReadCsv(ReadFile(in.ReportPath));
  ASSERT_TRUE(off);
  EXPECT_EQ((*off)[0].size(), 14u);
  // Only the first run told the observer of the step.
  EXPECT_EQ(observer.checked.size(), 2u);
}

TEST_F(CrossCheckRunTest, LineNumbersCountLineEndsWhateverTheLinesLength) {
  // The soapbox line of 400 characters comes in three pieces, still one line.
  WriteFile(src + "/a.log", "START-OF-LOG: 3.0\nCALLSIGN: K1AA\nSOAPBOX: " + std::string(400, 'x') +
                                "\n\nQSO: 7025 CW 2011-08-20 1200 K1AA 599 1 K1BB 599 7\n" +
                                "QSO: 7025 CW 2011-08-20 1210 K1AA 599 2 K1CC 599 7 " +
                                std::string(200, 'y') + "\n" +
                                "QSO: 7025 CW 2011-08-20 1220 K1AA 599 3 K1DD 599 7");
  Run();
  const auto rows = ReadCsv(Report());
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 4u);
  EXPECT_EQ((*rows)[1][2], "5");
  EXPECT_EQ((*rows)[2][2], "6");
  EXPECT_EQ((*rows)[3][2], "7");
}

// Of a.log's five lines only the one at 2100 takes part, paired with b.log's line at 2101, which
// sends 8 and receives 2. The lines at 1200 and 1700, the one on 7000 and the one without a
// received exchange are left out, hence 2 checked and 2 confirmed.
TEST_F(CrossCheckRunTest, OnlyLinesTheRunPlacesInAProcessedPeriodTakePart) {
  WriteFile(src + "/a.log", Log("K1AA", {"7025 CW 2011-08-20 1200 K1AA 599 1 K1BB 599 7",
                                         "7025 CW 2011-08-20 2100 K1AA 599 2 K1BB 599 8",
                                         "7025 CW 2011-08-20 1700 K1AA 599 3 K1BB 599 9",
                                         "7000 CW 2011-08-20 2110 K1AA 599 4 K1BB 599 10",
                                         "7025 CW 2011-08-20 2120 K1AA 599 5 K1BB"}));
  WriteFile(src + "/b.log", Log("K1BB", {"7025 CW 2011-08-20 2101 K1BB 599 8 K1AA 599 2"}));
  in.ProcessIndex = 2;
  // With no report path the step still runs and writes its status line.
  in.CrossCheckPath.clear();
  EXPECT_EQ(CrossCheckLineOf(Run()),
            "Cross-check: 2 QSOs checked, 2 confirmed, 0 exchange, 0 not in log, 0 busted call, "
            "0 unique, 0 unverified, 0 dupes, 0 not checked");
  // A processed period without a QSO file still is one.
  in.QsoOutFile2.clear();
  EXPECT_EQ(CrossCheckLineOf(Run()),
            "Cross-check: 2 QSOs checked, 2 confirmed, 0 exchange, 0 not in log, 0 busted call, "
            "0 unique, 0 unverified, 0 dupes, 0 not checked");
}

// Without band designators 7000 is out of band, so a.log's line is rejected with an error and
// b.log's lone QSO finds no partner: 1 checked, not in log.
TEST_F(CrossCheckRunTest, BandDesignatorsMakeTheirQsosTakePart) {
  WriteFile(src + "/a.log", Log("K1AA", {"7000 CW 2011-08-20 1200 K1AA 599 1 K1BB 599 7"}));
  WriteFile(src + "/b.log", Log("K1BB", {"7012 CW 2011-08-20 1200 K1BB 599 7 K1AA 599 1"}));
  EXPECT_EQ(CrossCheckLineOf(Run()),
            "Cross-check: 1 QSOs checked, 0 confirmed, 0 exchange, 1 not in log, 0 busted call, "
            "0 unique, 0 unverified, 0 dupes, 0 not checked");
  EXPECT_NE(ReadFile(in.ErrorsPath).find("ERROR: frequency out of band"), std::string::npos);
  in.BandDesignators = true;
  // Removed so that what the next check reads comes from the second run alone.
  fs::remove(in.ErrorsPath);
  EXPECT_EQ(CrossCheckLineOf(Run()),
            "Cross-check: 2 QSOs checked, 2 confirmed, 0 exchange, 0 not in log, 0 busted call, "
            "0 unique, 0 unverified, 0 dupes, 0 not checked");
  EXPECT_EQ(ReadFile(in.ErrorsPath).find("out of band"), std::string::npos);
  // With the option on, both lines reach the first period's file as band 40, a.log's before
  // b.log's.
  EXPECT_EQ(
      ReadFile(out + "/p1.txt"),
      "40 2011-08-20 1200 K1AA 599 1 K1BB 599 7\r\n40 2011-08-20 1200 K1BB 599 7 K1AA 599 1\r\n");
}

// Every output file already exists with old text. This shows that a stop after the step began
// leaves each file as it was, creates no p2.txt, keeps an earlier run's errors file and reports no
// per-log figures.
TEST_F(CrossCheckRunTest, AStopDuringTheStepReplacesNothing) {
  WriteFile(src + "/a.log", Log("K1AA", {"7025 CW 2011-08-20 1200 K1AA 599 1 K1BB 599 7"}));
  WriteFile(src + "/b.log", Log("K1BB", {"7025 CW 2011-08-20 1200 K1BB 599 7 K1AA 599 1"}));
  for (const char* name : {"header.txt", "p1.txt", "xcheck.csv"})
    WriteFile(out + "/" + name, std::string("OLD ") + name);
  WriteFile(in.ErrorsPath, "EARLIER RUN\r\n");
  observer.stopInStep = true;
  const Lines lines = Run();
  EXPECT_EQ(outcome.End, RunEnd::kStopped);
  // The step did begin, so the stop came from inside it.
  EXPECT_TRUE(observer.checking);
  EXPECT_EQ(lines.back(), "Stopped: no output file was replaced");
  EXPECT_EQ(CrossCheckLineOf(lines), "");
  for (const char* name : {"header.txt", "p1.txt", "xcheck.csv"})
    EXPECT_EQ(ReadFile(out + "/" + name), std::string("OLD ") + name);
  EXPECT_FALSE(fs::exists(out + "/p2.txt"));
  EXPECT_EQ(ReadFile(in.ErrorsPath), "EARLIER RUN\r\n");
  EXPECT_TRUE(observer.checked.empty());
}

// Runs the step over a simulated contest and holds its report against the one the simulation
// wrote: exactly the injected faults, each with its class, and no confirmed QSO.
void CheckSimulatedContest(const bench::ContestPlan& plan) {
  TempDir dir;
  const std::string logs = dir / "contest";
  // Writes the plan's logs and a truth file of the rows the report should hold, and returns the
  // counts of what was injected.
  const bench::ContestCounts counts = bench::WriteContest(plan, logs, dir / "truth.csv");
  ASSERT_GT(counts.QsoLines, 1000u);
  RunInputs in;
  in.SourceDir = logs;
  in.HeaderColumns[0] = "CALLSIGN";
  in.QsoOutFile1 = dir / "qso.txt";
  // All periods go to the single QSO file.
  in.SeparateFiles = false;
  in.ErrorsPath = dir / "errors.txt";
  // The periods are taken from the simulation's tables, so the run and the simulation agree on
  // them.
  for (std::size_t p = 0; p < kPeriodCount; ++p) {
    in.Periods[p] = {PeriodDateTime(bench::kPeriodDates[p], bench::kPeriodStarts[p]),
                     PeriodDateTime(bench::kPeriodDates[p], bench::kPeriodEnds[p])};
  }
  in.CrossCheck = true;
  in.CrossCheckMinutes = plan.WindowMinutes;
  in.CrossCheckPath = dir / "xcheck.csv";
  StatusLineList status;
  RunObserver observer;
  TLogList logFiles;
  ASSERT_EQ(AssembleLogs(in, nullptr, logFiles, status, observer).End, RunEnd::kDone);

  const auto report = ReadCsv(ReadFile(in.CrossCheckPath));
  const auto truth = ReadCsv(ReadFile(dir / "truth.csv"));
  ASSERT_TRUE(report);
  ASSERT_TRUE(truth);
  // Both files without their header rows, which are compared on their own.
  std::vector<CsvRecord> got(report->begin() + 1, report->end());
  std::vector<CsvRecord> want(truth->begin() + 1, truth->end());
  EXPECT_EQ(report->front(), truth->front());
  EXPECT_EQ(got.size(), counts.ReportRows);
  // Counts rows by column: index 8 holds the class and index 9 the dupe flag.
  std::size_t byClass[4] = {};
  for (const CsvRecord& row : got) {
    ASSERT_EQ(row.size(), 13u);
    // A confirmed QSO may appear in the report only as a dupe.
    EXPECT_FALSE(row[8] == "confirmed" && row[9] == "no");
    byClass[0] += row[8] == "exchange";
    byClass[1] += row[8] == "busted call";
    byClass[2] += row[8] == "not in log";
    // Flagged rows are expected at twice the number of injected dupes.
    byClass[3] += row[9] == "yes";
  }
  EXPECT_EQ(byClass[0], counts.Exchange);
  EXPECT_EQ(byClass[1], counts.Busted);
  EXPECT_EQ(byClass[2], counts.Missing);
  EXPECT_EQ(byClass[3], 2 * counts.Dupes);
  // The rows in the order of the run's logs, then of their lines.
  std::vector<std::string> order;
  // Each log's path relative to the contest folder, as the report's first column writes it, in the
  // run's order.
  for (std::size_t i = 0; i < logFiles.Count(); ++i)
    order.push_back(fs::relative(logFiles[i].Path, logs).string());
  const auto rank = [&order](const CsvRecord& row) {
    return std::make_pair(std::find(order.begin(), order.end(), row[0]) - order.begin(),
                          std::stoull(row[2]));
  };
  EXPECT_TRUE(std::is_sorted(got.begin(), got.end(), [&](const CsvRecord& a, const CsvRecord& b) {
    return rank(a) < rank(b);
  }));
  // Once the order is checked, both sides are sorted, so the rows compare as collections whatever
  // order the truth file was written in.
  std::sort(got.begin(), got.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);

  // The status line expected from the simulation's counts, formatted by CrossCheckLine.
  XcCounts expected;
  expected.Checked = counts.Checked;
  expected.Confirmed = counts.Confirmed;
  expected.Exchange = counts.ExchangeClass;
  expected.NotInLog = counts.NotInLog;
  expected.BustedCall = counts.BustedCall;
  expected.Unique = counts.Unique;
  expected.Unverified = counts.Unverified;
  expected.Dupes = counts.DupeFlags;
  EXPECT_NE(std::find(status.Lines().begin(), status.Lines().end(), CrossCheckLine(expected)),
            status.Lines().end());
}

TEST(SimulatedContestTest, TheReportHoldsExactlyTheInjectedFaults) {
  bench::ContestPlan plan;
  plan.Logs = 60;
  plan.QsoLines = 12000;
  // Faults far more often than in a real contest, so that each kind comes up many times.
  plan.Missing = plan.Busted = plan.Exchange = 0.02;
  plan.Dupe = 0.01;
  plan.Unique = 0.01;
  plan.ClockOff = 0.1;
  // Two seeds with the default window, then the second seed again with a ten-minute window, since
  // plan.Seed keeps its last value.
  for (const std::uint32_t seed : {1u, 2u}) {
    SCOPED_TRACE(seed);
    plan.Seed = seed;
    CheckSimulatedContest(plan);
  }
  plan.WindowMinutes = 10;
  CheckSimulatedContest(plan);
}

}  // namespace
}  // namespace harvane
