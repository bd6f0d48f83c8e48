// SPDX-License-Identifier: GPL-3.0-or-later
// The run's report beside its status lines: one value per log, the outcome, and the CSV of the
// table of logs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/assembly.h"
#include "engine/run_report.h"
#include "support/contest.h"
#include "support/csv_reader.h"
#include "support/temp_dir.h"
#include "support/totals_lines.h"

namespace harvane {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::ReadCsv;
using testing::ReadFile;
using testing::TempDir;
using testing::Totals;
using testing::WriteFile;
using Lines = std::vector<std::string>;

// Every CSV starts with this row of fourteen columns, ended by CR LF like every data row. It
// matches the 14-cell records checked below.
constexpr const char* kHeaderRow =
    "Folder,File,Call sign,QSO lines,Period 1,Period 2,Period 3,Not in any period,Incomplete,"
    "Out of band,Invalid date or time,Warnings,State,Reason\r\n";

// Only the folder, file and call sign are set. The first test shows the other fields default to
// zero counts, no warnings, no reason and the state written as "read".
LogReport Row(std::string folder, std::string file, std::string call) {
  LogReport report;
  report.Folder = std::move(folder);
  report.FileName = std::move(file);
  report.Call = std::move(call);
  return report;
}

// The one data row of a report of one log, read back.
testing::CsvRecord ReadBack(const LogReport& report) {
  // The report of one log must parse into exactly two records, the header and one row. Anything
  // else returns a one-cell marker, so the later check for 14 cells fails.
  const std::optional<std::vector<testing::CsvRecord>> records = ReadCsv(RunReportCsv({report}));
  if (!records || records->size() != 2) return {"<not two records>"};
  return (*records)[1];
}

TEST(RunReportCsvTest, AHeaderRowThenOneRowPerLog) {
  LogReport read = Row("", "g4abc.log", "G4ABC");
  read.QsoLines = 12;
  read.InPeriod[0] = 5;
  read.InPeriod[1] = 3;
  read.InPeriod[2] = 1;
  read.NotInAnyPeriod = 1;
  read.Incomplete = 1;
  read.OutOfBand = 1;
  read.Warnings = {"no CALLSIGN: line, so no header record", "header lines beyond 1 MiB ignored"};
  LogReport unopened = Row("late", "k1aa.log", "");
  unopened.What = LogReport::State::kCouldNotOpen;
  unopened.Reason = "Permission denied";
  LogReport skipped = Row("sub", "G4ABC.LOG", "");
  skipped.What = LogReport::State::kSkipped;
  skipped.Reason = "same name as an earlier log";
  LogReport unfinished = Row("", "big.log", "");
  unfinished.What = LogReport::State::kCouldNotRead;
  unfinished.Reason = "Cannot allocate memory";
  // The two warnings are joined with "; " into one cell, which is quoted because it holds a comma.
  // Every count left unset is written as 0, and an empty folder gives an empty first cell.
  EXPECT_EQ(RunReportCsv({read, unopened, skipped, unfinished}),
            std::string(kHeaderRow) +
                ",g4abc.log,G4ABC,12,5,3,1,1,1,1,0,\"no CALLSIGN: line, so no header record; "
                "header lines beyond 1 MiB ignored\",read,\r\n"
                "late,k1aa.log,,0,0,0,0,0,0,0,0,,unopened,Permission denied\r\n"
                "sub,G4ABC.LOG,,0,0,0,0,0,0,0,0,,skipped,same name as an earlier log\r\n"
                ",big.log,,0,0,0,0,0,0,0,0,,unfinished,Cannot allocate memory\r\n");
  // With no logs, the CSV is the header row alone.
  EXPECT_EQ(RunReportCsv({}), kHeaderRow);
}

TEST(RunReportCsvTest, TextsSurviveARoundTripThroughACsvReader) {
  const std::string texts[] = {
      "plain", "comma, inside", "say \"73\"", "line\nfeed", "cr\r\nlf", "\"",
      "",      " blanks ",      "\xC3\x96st", ";semi;colon"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    LogReport report = Row(text, text + ".log", text);
    report.Reason = text;
    report.Warnings = {text};
    const testing::CsvRecord back = ReadBack(report);
    // By the header, cells 0, 1, 2, 11 and 13 are the folder, file, call sign, warnings and
    // reason.
    ASSERT_EQ(back.size(), 14u);
    EXPECT_EQ(back[0], text);
    EXPECT_EQ(back[1], text + ".log");
    EXPECT_EQ(back[2], text);
    EXPECT_EQ(back[11], text);
    EXPECT_EQ(back[13], text);
  }
}

TEST(RunReportCsvTest, CellsASpreadsheetWouldTakeForAFormulaGetALeadingQuote) {
  struct Case {
    std::string Text, Cell;
  };
  // A text starting with =, +, -, @, a tab or a carriage return gets a leading apostrophe. The
  // same characters later in the text, a text already starting with an apostrophe, and the empty
  // string are left as they are.
  const Case cases[] = {
      {"=HYPERLINK(\"http://x\")", "'=HYPERLINK(\"http://x\")"},
      {"+44 20", "'+44 20"},
      {"-1+2", "'-1+2"},
      {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
      {"\tlead", "'\tlead"},
      {"\r=1", "'\r=1"},
      {"a=b", "a=b"},
      {"G4-ABC", "G4-ABC"},
      {"'quoted", "'quoted"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    LogReport report = Row(c.Text, c.Text, c.Text);
    report.Reason = c.Text;
    report.Warnings = {c.Text};
    const testing::CsvRecord back = ReadBack(report);
    ASSERT_EQ(back.size(), 14u);
    // Every text column gets the same treatment, not just the first one.
    for (const std::size_t column : {0u, 1u, 2u, 11u, 13u})
      EXPECT_EQ(back[column], c.Cell) << column;
  }
}

TEST(RunReportCsvTest, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  const std::string replacement = "\xEF\xBF\xBD";
  struct Case {
    std::string Text, Cell;
  };
  // Well-formed two-, three- and four-byte sequences pass unchanged. In each rejected sequence
  // shown, every byte becomes one replacement character, so the overlong pair gives two and the
  // four-byte sequence beyond the range gives four.
  const Case cases[] = {
      {"caf\xE9.log", "caf" + replacement + ".log"},
      {"caf\xC3\xA9.log", "caf\xC3\xA9.log"},
      {"\xE2\x82\xAC and \xF0\x9F\x93\xBB", "\xE2\x82\xAC and \xF0\x9F\x93\xBB"},
      {"overlong \xC0\xAF", "overlong " + replacement + replacement},
      {"surrogate \xED\xA0\x80", "surrogate " + replacement + replacement + replacement},
      {"cut \xE2\x82", "cut " + replacement + replacement},
      {"beyond \xF4\x90\x80\x80",
       "beyond " + replacement + replacement + replacement + replacement},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    const testing::CsvRecord back = ReadBack(Row("", c.Text, ""));
    ASSERT_EQ(back.size(), 14u);
    EXPECT_EQ(back[1], c.Cell);
  }
}

// The status lines and the reported logs of a run, in the order they came.
class Recorder : public StatusLines, public RunObserver {
 public:
  void Clear() override { Events.clear(); }
  void Add(std::string_view line) override { Events.push_back(std::string(line)); }
  void LogReported(const LogReport& report) override {
    Events.push_back("report " + report.Folder + "|" + report.FileName);
    Reports.push_back(report);
  }
  bool StopRequested() override { return Stop; }
  Lines Events;
  std::vector<LogReport> Reports;
  bool Stop = false;
};

class RunReportTest : public ::testing::Test {
 protected:
  RunReportTest() {
    fs::create_directories(src);
    fs::create_directories(out);
    in.HeaderColumns = {"CALLSIGN", "BLANK", "BLANK", "BLANK", "BLANK"};
  }

  RunOutcome Run() {
    // The recorder is replaced before each run, so Events and Reports hold only that run. The same
    // object serves as both status lines and observer.
    recorder = Recorder();
    return AssembleLogs(in, nullptr, logFiles, recorder, recorder);
  }

  // Logs of every kind the table shows: QSO lines of each class, a repeated call sign, a log the
  // search cannot open, a later log of a listed name and a folder link.
  void WriteMixedLogs() {
    // The eight QSO lines are expected to split as two, one and one across the three periods, plus
    // one each not in any period, incomplete, out of band and with an invalid date.
    WriteFile(src + "/a.log",
              "CALLSIGN: G4AAA\n"
              "QSO: 7025 CW 2011-08-20 1201 G4AAA 599 001 G3XYZ 599 017\n"
              "QSO: 7025 CW 2011-08-20 1202 G4AAA 599 002 G3XYZ 599 018\n"
              "QSO: 3550 CW 2011-08-20 2015 G4AAA 599 003 G3XYZ 599 019\n"
              "QSO: 14025 CW 2011-08-21 0430 G4AAA 599 004 G3XYZ 599 020\n"
              "QSO: 7025 CW 2011-08-22 1201 G4AAA 599 005 G3XYZ 599 021\n"
              "QSO: 7025 CW\n"
              "QSO: 5000 CW 2011-08-20 1205 G4AAA 599 006 G3XYZ 599 022\n"
              "QSO: 7025 CW 2011-02-30 1205 G4AAA 599 007 G3XYZ 599 023\n");
    // b.log repeats a.log's call sign in lower case with a trailing blank. It keeps its own
    // spelling and is warned about as a repeat.
    WriteFile(src + "/sub/b.log", "CALLSIGN: g4aaa \nNAME: Again\n");
    // A.LOG differs from a.log only in case, so it is skipped as a listed name.
    WriteFile(src + "/sub/A.LOG", "CALLSIGN: SHADOW\n");
    // The dangling link cannot be opened, and the directory link is skipped rather than followed.
    fs::create_symlink(src + "/nowhere", src + "/dangling.log");
    fs::create_directory_symlink(out, src + "/outlink");
  }

  // Members are initialised in declaration order, so dir must come before src, out and in, which
  // are built from it.
  TempDir dir;
  const std::string src = dir / "src";
  const std::string out = dir / "out";
  RunInputs in = testing::ContestRunInputs(src, out, dir / "errors.txt");
  TLogList logFiles;
  Recorder recorder;
};

TEST_F(RunReportTest, EachLogIsReportedOnceAfterItsLinesInStatusLineOrder) {
  WriteMixedLogs();
  const RunOutcome outcome = Run();
  const Lines expected = {
      "Processing: A.LOG",
      "report |a.log",
      "Processing: B.LOG",
      "Warning: call sign g4aaa already has a header record from an earlier log",
      "report sub|b.log",
      // The search's notes in the order found: a folder's files before what lies below it.
      "Could not open: " + src + "/dangling.log",
      "report |dangling.log",
      "Skipped (directory link): " + src + "/outlink",
      "report |outlink",
      "Skipped (same name as an earlier log): " + src + "/sub/A.LOG",
      "report sub|A.LOG",
  };
  // Only the leading events are compared, because the run adds further lines after the last
  // report, among them the totals.
  ASSERT_GE(recorder.Events.size(), expected.size());
  EXPECT_EQ(Lines(recorder.Events.begin(), recorder.Events.begin() + expected.size()), expected);
  // The dangling link that cannot be opened makes the run end as failed, as the outcome test below
  // also shows.
  EXPECT_EQ(outcome.End, RunEnd::kFailed);

  // Five reports arrive in event order: a.log, sub/b.log, the dangling link, the folder link and
  // sub/A.LOG.
  ASSERT_EQ(recorder.Reports.size(), 5u);
  const LogReport& a = recorder.Reports[0];
  EXPECT_EQ(a.What, LogReport::State::kRead);
  EXPECT_EQ(a.Path, src + "/a.log");
  EXPECT_EQ(a.Call, "G4AAA");
  EXPECT_EQ(a.QsoLines, 8u);
  EXPECT_EQ(a.InPeriod[0], 2u);
  EXPECT_EQ(a.InPeriod[1], 1u);
  EXPECT_EQ(a.InPeriod[2], 1u);
  EXPECT_EQ(a.NotInAnyPeriod, 1u);
  EXPECT_EQ(a.Incomplete, 1u);
  EXPECT_EQ(a.OutOfBand, 1u);
  EXPECT_EQ(a.InvalidDateTime, 1u);
  EXPECT_EQ(a.Warnings, Lines{});
  const LogReport& b = recorder.Reports[1];
  EXPECT_EQ(b.Call, "g4aaa");
  // The table names the log that has the call sign's record.
  EXPECT_EQ(b.Warnings,
            Lines{"call sign g4aaa already has a header record from an earlier log (a.log)"});
  EXPECT_EQ(recorder.Reports[2].What, LogReport::State::kCouldNotOpen);
  EXPECT_EQ(recorder.Reports[2].Reason, "No such file or directory");
  EXPECT_EQ(recorder.Reports[3].What, LogReport::State::kSkipped);
  EXPECT_EQ(recorder.Reports[3].Reason, "directory link");
  EXPECT_EQ(recorder.Reports[4].What, LogReport::State::kSkipped);
  EXPECT_EQ(recorder.Reports[4].Reason, "same name as an earlier log");
}

TEST_F(RunReportTest, TheCallSignIsTheLogsOwn) {
  // The call sign is the CALLSIGN: value with its blanks trimmed. A log without that line, or with
  // an empty value, has an empty call sign.
  WriteFile(src + "/a.log", "CALLSIGN:  G4AAA \n");
  WriteFile(src + "/b.log", "NAME: No call sign line\n");
  WriteFile(src + "/c.log", "CALLSIGN:\n");
  WriteFile(src + "/d.log", "CALLSIGN: G4DDD/P\nNAME: x\n");
  Run();
  ASSERT_EQ(recorder.Reports.size(), 4u);
  EXPECT_EQ(recorder.Reports[0].Call, "G4AAA");
  EXPECT_EQ(recorder.Reports[1].Call, "");
  EXPECT_EQ(recorder.Reports[2].Call, "");
  EXPECT_EQ(recorder.Reports[3].Call, "G4DDD/P");
}

// The totals a table's rows add up to, for the periods the run processed and wrote.
RunTotals SumOfRows(const std::vector<LogReport>& rows, const PeriodOutputs& periods) {
  RunTotals t;
  for (const LogReport& r : rows) {
    // Each comparison adds 1 when true and 0 when false.
    t.LogsRead += r.What == LogReport::State::kRead || r.What == LogReport::State::kCouldNotRead;
    t.LogsNotOpened += r.What == LogReport::State::kCouldNotOpen;
    t.LogsSkipped += r.What == LogReport::State::kSkipped;
    t.QsoLines += r.QsoLines;
    for (int k = 0; k < 3; ++k) {
      (!periods.Processed[k] ? t.InOtherPeriods
       : periods.HasFile[k]  ? t.InProcessedPeriods
                             : t.NotWritten) += r.InPeriod[k];
    }
    t.NotInAnyPeriod += r.NotInAnyPeriod;
    t.Incomplete += r.Incomplete;
    t.OutOfBand += r.OutOfBand;
    t.InvalidDateTime += r.InvalidDateTime;
  }
  return t;
}

TEST_F(RunReportTest, TheRowsAddUpToTheTotalsLines) {
  WriteMixedLogs();
  WriteFile(src + "/c.log",
            "CALLSIGN: G4CCC\n"
            "QSO: 3550 CW 2011-08-20 2016 G4CCC 599 001 G3XYZ 599 017\n"
            "QSO: 3550 CW 2011-08-20 2017 G4CCC 599 002 G3XYZ 599 018\n");
  struct Case {
    const char* Name;
    int Mode;
    bool Separate;
    const char* BlankFile;  // the QSO file left blank, if any
    PeriodOutputs Periods;
  };
  // Each PeriodOutputs lists first which periods were processed, then which have a QSO file.
  const Case cases[] = {
      {"every period in its file", 0, true, nullptr, {{true, true, true}, {true, true, true}}},
      {"period 2 only", 2, true, nullptr, {{false, true, false}, {true, true, true}}},
      {"period 2 without its file", 0, true, "2", {{true, true, true}, {true, false, true}}},
      {"one file for all", 0, false, nullptr, {{true, true, true}, {true, true, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    in.ProcessIndex = c.Mode;
    in.SeparateFiles = c.Separate;
    // A blank second QSO file name leaves period 2 without a file.
    in.QsoOutFile2 = c.BlankFile ? "" : out + "/p2.txt";
    const RunOutcome outcome = Run();
    const RunTotals sum = SumOfRows(recorder.Reports, c.Periods);
    const RunTotals& t = outcome.Totals;
    using Counts = std::vector<std::size_t>;
    EXPECT_EQ(Counts({sum.LogsRead, sum.LogsNotOpened, sum.LogsSkipped, sum.QsoLines,
                      sum.InProcessedPeriods, sum.NotWritten, sum.InOtherPeriods, sum.Errors()}),
              Counts({t.LogsRead, t.LogsNotOpened, t.LogsSkipped, t.QsoLines, t.InProcessedPeriods,
                      t.NotWritten, t.InOtherPeriods, t.Errors()}));
    // The sums are written as the run's totals lines, and the run must have printed exactly these.
    const Lines totals = Totals(int(sum.LogsRead), int(sum.LogsNotOpened), int(sum.LogsSkipped),
                                int(sum.InProcessedPeriods), int(sum.InOtherPeriods),
                                int(sum.NotInAnyPeriod), int(sum.Incomplete), int(sum.OutOfBand),
                                int(sum.InvalidDateTime), int(sum.NotWritten));
    const Lines& events = recorder.Events;
    // The two totals lines are expected as the sixth- and fifth-last events. Four further lines
    // follow them.
    ASSERT_GE(events.size(), 6u);
    EXPECT_EQ(Lines(events.end() - 6, events.end() - 4), totals);
  }
}

TEST_F(RunReportTest, TheOutcomeSaysHowTheRunEnded) {
  const std::string good =
      "CALLSIGN: G4AAA\nQSO: 7025 CW 2011-08-20 1201 G4AAA 599 001 G3XYZ 599 017\n";
  struct Case {
    const char* Name;
    std::function<void()> Arrange;
    RunEnd End;
    std::size_t Warnings;
    Lines Failures;
  };
  // A missing call sign gives two warnings but no failure. A skipped log gives neither. A failed
  // open, an unwritable output, no log found and no QSO line in a processed period each end the
  // run as failed, with the listed failure lines.
  const Case cases[] = {
      {"a clean run", [] {}, RunEnd::kDone, 0, {}},
      {"a skipped log is no warning",
       [&] { WriteFile(src + "/sub/A.LOG", good); },
       RunEnd::kDone,
       0,
       {}},
      {"a log without a call sign",
       [&] { WriteFile(src + "/b.log", "NAME: Nobody\nSOAPBOX: hello\n"); },
       RunEnd::kDoneWithWarnings,
       2,
       {}},
      {"a log that cannot be opened",
       [&] { fs::create_symlink(src + "/nowhere", src + "/b.log"); },
       RunEnd::kFailed,
       0,
       {"Could not open: " + src + "/b.log"}},
      {"an output that cannot be written",
       [&] { in.QsoOutFile1 = "/dev/full"; },
       RunEnd::kFailed,
       0,
       {"Could not write: /dev/full: No space left on device"}},
      {"no log found",
       [&] { fs::remove(src + "/a.log"); },
       RunEnd::kFailed,
       0,
       {"No logs found under " + src + " (names containing .LOG)"}},
      {"no QSO line in a processed period",
       [&] { in.ProcessIndex = 3; },
       RunEnd::kFailed,
       1,
       {"Warning: none of the 1 QSO lines read is in a processed period"}},
      {"stopped", [&] { recorder.Stop = true; }, RunEnd::kStopped, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The fixture's inputs and source folder are shared by all cases, so each case starts again
    // from a folder holding only a.log and the settings other cases change.
    fs::remove_all(src);
    WriteFile(src + "/a.log", good);
    in.QsoOutFile1 = out + "/p1.txt";
    in.ProcessIndex = 0;
    recorder = Recorder();
    c.Arrange();
    // AssembleLogs is called directly, because Run would replace the recorder and lose a Stop set
    // by Arrange.
    const RunOutcome outcome = AssembleLogs(in, nullptr, logFiles, recorder, recorder);
    EXPECT_EQ(outcome.End, c.End);
    EXPECT_EQ(outcome.Warnings, c.Warnings);
    EXPECT_EQ(outcome.Failures, c.Failures);
  }
}

TEST_F(RunReportTest, TheReportFileHoldsTheTableAndIsReplacedWithTheOtherOutputs) {
  WriteMixedLogs();
  in.ReportPath = out + "/report.csv";
  // The old content must be replaced by the table, not added to.
  WriteFile(in.ReportPath, "old report\r\n");
  Run();
  EXPECT_EQ(ReadFile(in.ReportPath), RunReportCsv(recorder.Reports));
  const std::optional<std::vector<testing::CsvRecord>> table = ReadCsv(ReadFile(in.ReportPath));
  ASSERT_TRUE(table);
  EXPECT_EQ(table->size(), 1 + recorder.Reports.size());

  // Neither a stopped run nor one that finds no log replaces it.
  for (const bool stop : {true, false}) {
    SCOPED_TRACE(stop ? "stopped" : "no log");
    WriteFile(in.ReportPath, "old report\r\n");
    // With this extension, no file name matches, so the run finds no log.
    if (!stop) in.Extension = "none";
    recorder = Recorder();
    recorder.Stop = stop;
    AssembleLogs(in, nullptr, logFiles, recorder, recorder);
    EXPECT_EQ(ReadFile(in.ReportPath), "old report\r\n");
  }
}

TEST_F(RunReportTest, AReportNamedLikeALogIsNeverReadAsOne) {
  WriteMixedLogs();
  // The report path ends in .log inside the source folder, so the search finds it. It must be
  // skipped as an output of this run and then overwritten with the table.
  in.ReportPath = src + "/report.log";
  WriteFile(in.ReportPath, "CALLSIGN: REPORT\n");
  Run();
  EXPECT_NE(std::find(recorder.Events.begin(), recorder.Events.end(),
                      "Skipped (an output of this run): " + in.ReportPath),
            recorder.Events.end());
  EXPECT_EQ(ReadFile(in.ReportPath), RunReportCsv(recorder.Reports));
}

}  // namespace
}  // namespace harvane
