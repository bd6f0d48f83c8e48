// SPDX-License-Identifier: GPL-3.0-or-later
// Whole assembly runs over small log trees: status lines and every output byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/assembly.h"
#include "engine/line_tests.h"
#include "platform/text.h"
#include "support/contest.h"
#include "support/temp_dir.h"
#include "support/totals_lines.h"

namespace harvane {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::ReadFile;
using testing::TempDir;
using testing::Totals;
using testing::WriteFile;
using Lines = std::vector<std::string>;

// Status lines that can act when a given line is added, to change the disk in the middle of a run.
class HookedStatus : public StatusLines {
 public:
  // Clearing drops every recorded line, the same as the run's own clearing of its status list, so
  // lines recorded before the run do not remain.
  void Clear() override { lines.clear(); }
  // Runs inside AssembleLogs while it reports progress, so the action changes the disk at a known
  // point in the middle of a run. The line is stored before the action, so it appears in the list
  // even when the action fails.
  void Add(std::string_view line) override {
    lines.emplace_back(line);
    // Both a match and a non-empty action are needed, so a HookedStatus with no action set only
    // records lines.
    if (line == trigger && action) action();
  }
  // Every line the run added since its last Clear, in the order it added them.
  Lines lines;
  // The exact status line that fires the action; it is compared whole, not as a prefix.
  std::string trigger;
  std::function<void()> action;
};

// Each test gets a fresh temporary tree: a source folder, an output folder, and an app folder that
// holds the errors file.
class AssembleLogsTest : public ::testing::Test {
 protected:
  // The errors path set below lies under dir/app, so that folder has to exist before a run;
  // otherwise the run would report that it could not write its errors file.
  AssembleLogsTest() {
    fs::create_directories(src);
    fs::create_directories(out);
    fs::create_directories(dir / "app");
    // The expected header records show that BLANK columns add no field. These five columns
    // therefore give three fields per record, and a missing value shows as N/A, for example
    // "CALLB,N/A,Bob".
    in.HeaderColumns = {"CALLSIGN", "CAT-POWER", "NAME", "BLANK", "BLANK"};
    // With the mode included, a QSO output line keeps its mode, as in "40 CW 2011-08-20 …". The
    // test that turns this off gets "14025 2011-08-20 …" instead.
    in.IncludeMode = true;
  }

  // The list is seeded with a line that no expected result contains, so every exact comparison
  // also checks that the run clears old status lines first. logFiles and listed persist between
  // calls, so a second Run sees what the first left there.
  Lines Run() {
    StatusLineList status;
    status.Add("a line of an earlier run");
    RunObserver observer;
    // The outcome is kept for tests that check how the run ended. listed stays null unless a test
    // hands over an earlier search.
    outcome = AssembleLogs(in, listed, logFiles, status, observer);
    return status.Lines();
  }

  // in.ErrorsPath is read at call time, so a test that changes the errors path before calling this
  // gets that path in the last line.
  Lines Closing() const {
    return {" ", " ", "QSO Errors are written to the following file", in.ErrorsPath};
  }

  // What every run over WriteContestLogs ends with, from the search's note to the last line.
  Lines ContestEnd(const Lines& couldNotWrite = {},
                   const Lines& totals = Totals(3, 0, 1, 4, 0, 1, 0, 1, 0)) const {
    // The order these tests expect is the shadowed log's note first, then any "Could not write"
    // lines, then the totals, then the closing lines. The default totals are those of a full run
    // over WriteContestLogs with every output writable.
    return Join(Join(Join({"Skipped (same name as an earlier log): " + src + "/sub/CallA.Log"},
                          couldNotWrite),
                     totals),
                Closing());
  }

  // Names are shown in upper case and in the order the run reads them. The shadowed sub/CallA.Log
  // and notes.txt never get a Processing line.
  Lines ContestProcessing() const {
    return {"Processing: CALLA.LOG", "Processing: CALLB.LOG", "Processing: CALLC.LOG"};
  }

  // The names in the output folder that are not the run's outputs.
  std::vector<std::string> Strays() const {
    // Only names containing "harvane-tmp" are collected, so an empty result means no such
    // temporary file was left in the output folder.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(out)) {
      const std::string name = entry.path().filename().string();
      if (name.find("harvane-tmp") != std::string::npos) names.push_back(name);
    }
    return names;
  }

  // first is taken by value, so callers can pass a temporary or a braced list and get a new vector
  // back.
  static Lines Join(Lines first, const Lines& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
  }

  // Reads one of the default outputs by its file name in the output folder.
  std::string Out(const char* name) const { return ReadFile(out + "/" + name); }

  // A device node of our own in the temporary directory, so that no fault can remove one of the
  // system's devices. False when device nodes cannot be made here.
  bool MakeDevice(const std::string& path, unsigned major, unsigned minor) {
    // Making a character device usually needs privileges. The callers skip their test when this
    // returns false rather than fail. The node lives under the temporary directory, so removing
    // that directory removes it.
    return ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(major, minor)) == 0;
  }

  // Every path below is built from dir, so each test works in its own tree.
  TempDir dir;
  std::string src = dir / "src";
  const std::string out = dir / "out";
  // The outputs the tests read by default are header.txt, soapbox.txt and p1.txt to p3.txt in out.
  // The errors file lies in dir/app.
  RunInputs in = testing::ContestRunInputs(src, out, dir / "app/OstrelLogProcErrors.txt");
  // Null asks AssembleLogs to search the source folder itself. A test sets it to hand over a
  // search it made earlier.
  LogSearch* listed = nullptr;
  // Filled by each run with the logs it read. The tests show that each run replaces its contents
  // rather than adding to them.
  TLogList logFiles;
  // Holds the outcome of the last Run call only.
  RunOutcome outcome;
};

// Three logs (one of them below the source directory), a shadowed log and a file that is no log.
void WriteContestLogs(const std::string& src) {
  // CRLF endings and an END-OF-LOG line. Three of its QSOs go to periods 1 and 2, and its 7000 kHz
  // QSO becomes an error record with "frequency out of band".
  WriteFile(src + "/calla.log",
            "START-OF-LOG: 3.0\r\n"
            "CALLSIGN: CALLA\r\n"
            "CATEGORY-POWER: LOW\r\n"
            "NAME: Alice\r\n"
            "SOAPBOX: Nice contest\r\n"
            "SOAPBOX: 73\r\n"
            "QSO: 7025 CW 2011-08-20 1201 CALLA 5 ALPHA CALLB 17 BRAVO\r\n"
            "QSO: 14025 CW 2011-08-20 2101 CALLA 6 ALPHA CALLC 18 CHARLIE\r\n"
            "QSO: 7000 CW 2011-08-20 1300 CALLA 7 ALPHA CALLD 19 DELTA\r\n"
            "END-OF-LOG:\r\n");
  // LF endings and no CATEGORY-POWER line, so its header record gets N/A there. Its second QSO on
  // 2011-08-22 falls in no period and becomes an error record.
  WriteFile(src + "/CALLB.LOG",
            "CALLSIGN: CALLB\n"
            "NAME: Bob\n"
            "QSO: 21025 CW 2011-08-21 0500 CALLB 17 BRAVO CALLA 5 ALPHA\n"
            "QSO: 21025 CW 2011-08-22 0500 CALLB 18 BRAVO CALLA 6 ALPHA\n");
  // Below the source folder, with no final newline and with the soapbox line before the call sign.
  // Its last line is still read, and the soapbox block still goes under CALLC.
  WriteFile(src + "/sub/callc.log",
            "SOAPBOX: Soapbox before the call sign\n"
            "CALLSIGN: CALLC\n"
            "CATEGORY-POWER: HIGH\n"
            "QSO: 3550 CW 2011-08-20 1559 CALLC 1 X CALLA 2 Y");
  // Its name matches calla.log when case is ignored, and it is found after it. It is reported as
  // skipped, and SHADOW appears in no output.
  WriteFile(src + "/sub/CallA.Log", "CALLSIGN: SHADOW\nQSO: 7025 CW 2011-08-20 1300 S 1 X Y 2 Z\n");
  // Its name does not contain .LOG, so it is never listed, reported or read, even though it holds
  // a call sign and a QSO.
  WriteFile(src + "/notes.txt", "CALLSIGN: NOTES\nQSO: 7025 CW 2011-08-20 1300 N 1 X Y 2 Z\n");
}

// One record per log in the order read, with N/A for a missing field. CALLB has no power line and
// CALLC no name.
constexpr const char* kContestHeader = "CALLA,LOW,Alice\r\nCALLB,N/A,Bob\r\nCALLC,HIGH,N/A\r\n";
// A block is the call sign with "--", each comment on its own line after one space, then two empty
// lines. CALLB had no SOAPBOX line and gets no block.
constexpr const char* kContestSoapbox =
    "CALLA--\r\n Nice contest\r\n 73\r\n\r\n\r\n"
    "CALLC--\r\n Soapbox before the call sign\r\n\r\n\r\n";
// The "QSO: " prefix is dropped and the frequency becomes a band when kilohertz are converted:
// 7025 gives 40 here, and 3550 gives 80 below.
constexpr const char* kContestP1First = "40 CW 2011-08-20 1201 CALLA 5 ALPHA CALLB 17 BRAVO\r\n";
constexpr const char* kContestP1Second = "80 CW 2011-08-20 1559 CALLC 1 X CALLA 2 Y\r\n";
// Period 1 lines are kept in log order, CALLA's before CALLC's, even though CALLC's QSO is at 1559
// and CALLA's at 1201.
const std::string kContestP1 = std::string(kContestP1First) + kContestP1Second;
constexpr const char* kContestP2 = "20 CW 2011-08-20 2101 CALLA 6 ALPHA CALLC 18 CHARLIE\r\n";
constexpr const char* kContestP3 = "15 CW 2011-08-21 0500 CALLB 17 BRAVO CALLA 5 ALPHA\r\n";

// Each error record is the log's path, the QSO line as read, the ERROR line and an empty line. All
// end in CRLF, including CALLB's, whose log uses LF.
std::string ContestErrors(const std::string& src) {
  return src + "/calla.log\r\nQSO: 7000 CW 2011-08-20 1300 CALLA 7 ALPHA CALLD 19 DELTA\r\n" +
         "ERROR: frequency out of band\r\n\r\n" + src +
         "/CALLB.LOG\r\nQSO: 21025 CW 2011-08-22 0500 CALLB 18 BRAVO CALLA 6 ALPHA\r\n" +
         "ERROR: time is not in any period\r\n\r\n";
}

// Checks every output byte for byte, and the list of logs read, against one full run.
TEST_F(AssembleLogsTest, ProcessesEveryLogIntoEveryOutput) {
  WriteContestLogs(src);
  // Existing content in the errors file must survive. The run appends its records after it.
  WriteFile(in.ErrorsPath, "EARLIER RUN\r\n");
  EXPECT_EQ(Run(), Join(ContestProcessing(), ContestEnd()));
  EXPECT_EQ(Out("header.txt"), kContestHeader);
  EXPECT_EQ(Out("soapbox.txt"), kContestSoapbox);
  EXPECT_EQ(Out("p1.txt"), kContestP1);
  EXPECT_EQ(Out("p2.txt"), kContestP2);
  EXPECT_EQ(Out("p3.txt"), kContestP3);
  EXPECT_EQ(ReadFile(in.ErrorsPath), "EARLIER RUN\r\n" + ContestErrors(src));
  // The shadowed log is not in the list. Each entry keeps its path as found on disk and its name
  // in upper case.
  ASSERT_EQ(logFiles.Count(), 3u);
  EXPECT_EQ(logFiles[0].Name, "CALLA.LOG");
  EXPECT_EQ(logFiles[0].Path, src + "/calla.log");
  EXPECT_EQ(logFiles[1].Path, src + "/CALLB.LOG");
  EXPECT_EQ(logFiles[2].Name, "CALLC.LOG");
  EXPECT_EQ(logFiles[2].Path, src + "/sub/callc.log");
}

// A finished search handed in through listed stands in for the run's own search: files written
// afterwards are not seen.
TEST_F(AssembleLogsTest, ASearchMadeJustBeforeIsTakenOverNotRepeated) {
  WriteContestLogs(src);
  LogSearch search;
  // The folder is given with a trailing slash, yet the paths reported later have a single slash
  // before each name.
  FindLogs(src + "/", ".LOG", {}, search.Logs, search.Notes);
  search.Done = true;
  // Neither a log that arrives after that search is read, nor a listed log that has become an
  // output of the run meanwhile: that one is noted after the search's own notes.
  WriteFile(src + "/late.log", "CALLSIGN: LATE\r\n");
  // CALLB.LOG was listed as a log by the search but is now the header output. The run notes it
  // after the search's own note and does not read it.
  in.HeaderOutFile = src + "/CALLB.LOG";
  listed = &search;
  const Lines status = Run();
  EXPECT_EQ(status, Join(Join({"Processing: CALLA.LOG", "Processing: CALLC.LOG",
                               "Skipped (same name as an earlier log): " + src + "/sub/CallA.Log",
                               "Skipped (an output of this run): " + src + "/CALLB.LOG"},
                              Totals(2, 0, 2, 3, 0, 0, 0, 1, 0)),
                         Closing()));
  // The run clears Done, so passing the same search to a later run would not reuse it.
  EXPECT_FALSE(search.Done) << "a search is taken over once";
}

// The outputs depend only on the logs, so repeating a run gives the same bytes. Only the errors
// file grows.
TEST_F(AssembleLogsTest, ASecondRunGivesTheSameFilesAndAppendsItsErrors) {
  WriteContestLogs(src);
  const Lines first = Run();
  const std::string header = Out("header.txt"), soapbox = Out("soapbox.txt"), p1 = Out("p1.txt"),
                    p2 = Out("p2.txt"), p3 = Out("p3.txt");
  EXPECT_EQ(Run(), first);
  EXPECT_EQ(Out("header.txt"), header);
  EXPECT_EQ(Out("soapbox.txt"), soapbox);
  EXPECT_EQ(Out("p1.txt"), p1);
  EXPECT_EQ(Out("p2.txt"), p2);
  EXPECT_EQ(Out("p3.txt"), p3);
  // Each run appends one full set of error records, two per run here.
  EXPECT_EQ(ReadFile(in.ErrorsPath), ContestErrors(src) + ContestErrors(src));
  // Still three after two runs: the list is rebuilt, not extended.
  EXPECT_EQ(logFiles.Count(), 3u);
}

// A run with no matching log must leave earlier outputs and the errors file exactly as they were.
TEST_F(AssembleLogsTest, ARunThatFindsNoLogReplacesNoOutput) {
  // The outputs of an earlier run, one of them with bytes a careless copy would change.
  const std::string old = "OLD\r\n\0\xff tail"s;
  for (const char* name : {"header.txt", "soapbox.txt", "p1.txt", "p2.txt", "p3.txt"})
    WriteFile(out + "/" + name, old);
  WriteFile(in.ErrorsPath, "EARLIER RUN\r\n");
  // .txt does not contain .LOG, so the only file below src is not a log and the search finds
  // nothing.
  WriteFile(src + "/sub/calla.txt", "CALLSIGN: CALLA\n");
  // A stale entry checks that even a failed run empties the list of logs read.
  logFiles.Add("STALE.LOG", "/stale.log");
  EXPECT_EQ(Run(), (Lines{"No logs found under " + src + " (names containing .LOG)",
                          "No output file was replaced"}));
  // The status reports the failure, and outcome.Failures carries the same reason line.
  EXPECT_EQ(outcome.End, RunEnd::kFailed);
  EXPECT_EQ(outcome.Failures, Lines{"No logs found under " + src + " (names containing .LOG)"});
  EXPECT_EQ(logFiles.Count(), 0u);
  for (const char* name : {"header.txt", "soapbox.txt", "p1.txt", "p2.txt", "p3.txt"})
    EXPECT_EQ(Out(name), old) << name;
  EXPECT_EQ(ReadFile(in.ErrorsPath), "EARLIER RUN\r\n");
  // No temporary file may be left behind when nothing is replaced.
  EXPECT_EQ(Strays(), std::vector<std::string>{});
}

// Setting ProcessIndex to one period writes only that period's file, while the errors file still
// gets the records of every period.
TEST_F(AssembleLogsTest, OnlyTheFilesOfTheChosenModeAreReplaced) {
  WriteContestLogs(src);
  for (const char* name : {"p1.txt", "p2.txt", "p3.txt"})
    WriteFile(out + "/" + name, "OLD\r\n");
  // Valid indexes are 0 for every period and 1 to 3 for a single one; the test below shows that -1
  // and 4 throw.
  in.ProcessIndex = 2;
  in.IncludeMode = false;
  in.ConvertKHz = false;
  Run();
  EXPECT_EQ(Out("p1.txt"), "OLD\r\n");
  // Without mode or kilohertz conversion the line keeps 14025 and drops CW.
  EXPECT_EQ(Out("p2.txt"), "14025 2011-08-20 2101 CALLA 6 ALPHA CALLC 18 CHARLIE\r\n");
  EXPECT_EQ(Out("p3.txt"), "OLD\r\n");
  EXPECT_EQ(ReadFile(in.ErrorsPath), ContestErrors(src));

  // With SeparateFiles off and every period processed, all QSOs go to p1.
  in.ProcessIndex = 0;
  in.SeparateFiles = false;
  in.IncludeMode = true;
  in.ConvertKHz = true;
  Run();
  // The joined file follows log order, not period order: CALLA's two QSOs, then CALLB's, then
  // CALLC's.
  EXPECT_EQ(Out("p1.txt"),
            std::string(kContestP1First) + kContestP2 + kContestP3 + kContestP1Second);
  // p2 is left as the first half of this test wrote it, because this run wrote only p1.
  EXPECT_EQ(Out("p2.txt"), "14025 2011-08-20 2101 CALLA 6 ALPHA CALLC 18 CHARLIE\r\n");
  EXPECT_EQ(Out("p3.txt"), "OLD\r\n");
}

// A bad index has to be rejected before the status list, the list of logs, the outputs or the
// errors file are changed.
TEST_F(AssembleLogsTest, AProcessIndexOutOfRangeFailsBeforeTouchingAnything) {
  WriteContestLogs(src);
  for (const char* name : {"header.txt", "soapbox.txt", "p1.txt", "p2.txt", "p3.txt"})
    WriteFile(out + "/" + name, "OLD\r\n");
  for (const int index : {-1, 4}) {
    in.ProcessIndex = index;
    // Reset on each pass, so each index starts from one stale entry, which must still be there
    // after the throw.
    logFiles.Clear();
    logFiles.Add("STALE.LOG", "/stale.log");
    StatusLineList status;
    status.Add("previous run");
    bool thrown = false;
    try {
      RunObserver observer;
      AssembleLogs(in, nullptr, logFiles, status, observer);
    } catch (const std::exception&) {
      thrown = true;
    }
    EXPECT_TRUE(thrown) << index;
    // The earlier run's line is still there, so the check threw before the status list was
    // cleared.
    EXPECT_EQ(status.Lines(), Lines{"previous run"});
    EXPECT_EQ(logFiles.Count(), 1u);
    for (const char* name : {"header.txt", "soapbox.txt", "p1.txt", "p2.txt", "p3.txt"})
      EXPECT_EQ(Out(name), "OLD\r\n") << name << " " << index;
    // The errors file did not exist before and must not be created by a run that throws.
    EXPECT_FALSE(fs::exists(in.ErrorsPath));
  }
}

// A log that disappears after listing, with a FIFO in its place, is reported as not openable and
// the other logs are still processed.
TEST_F(AssembleLogsTest, ALogThatCannotBeOpenedIsReportedAndTheRunGoesOn) {
  WriteContestLogs(src);
  HookedStatus status;
  // The log vanishes after it was listed, and a FIFO takes its place.
  status.trigger = "Processing: CALLB.LOG";
  // Runs as soon as CALLB.LOG is announced and before the run reads it. ASSERT only leaves the
  // lambda, so a failed mkfifo would still let the run go on.
  status.action = [&] {
    fs::remove(src + "/CALLB.LOG");
    ASSERT_EQ(::mkfifo((src + "/CALLB.LOG").c_str(), 0600), 0);
  };
  RunObserver observer;
  AssembleLogs(in, nullptr, logFiles, status, observer);
  EXPECT_EQ(status.lines,
            Join(Join({"Processing: CALLA.LOG", "Processing: CALLB.LOG",
                       "Could not open: " + src + "/CALLB.LOG", "Processing: CALLC.LOG",
                       "Skipped (same name as an earlier log): " + src + "/sub/CallA.Log"},
                      Totals(2, 1, 1, 3, 0, 0, 0, 1, 0)),
                 Closing()));
  // CALLB's record is missing because its file was never read.
  EXPECT_EQ(Out("header.txt"), "CALLA,LOW,Alice\r\nCALLC,HIGH,N/A\r\n");
  EXPECT_EQ(Out("soapbox.txt"), kContestSoapbox);
  // Only CALLB had a period 3 QSO, so with the output folder starting empty no p3 file exists.
  EXPECT_FALSE(fs::exists(out + "/p3.txt"));
  EXPECT_EQ(ReadFile(in.ErrorsPath),
            src + "/calla.log\r\nQSO: 7000 CW 2011-08-20 1300 CALLA 7 ALPHA CALLD 19 DELTA\r\n" +
                "ERROR: frequency out of band\r\n\r\n");
}

// Each failing output gets its own "Could not write" line with the system's reason, in the order
// header, soapbox, p1, p2, errors. The run still finishes with its totals.
TEST_F(AssembleLogsTest, OutputsThatCouldNotBeWrittenAreNamedBeforeTheClosingLines) {
  WriteContestLogs(src);
  fs::create_directory(out + "/a-directory");
  in.HeaderOutFile = out + "/missing/header.txt";
  // An output path that is a directory must stay a directory.
  in.SoapboxOutFile = out + "/a-directory";
  const std::string full = out + "/full-device";
  // Writing to the full device fails with "No space left on device", which is the case this output
  // tests.
  if (!MakeDevice(full, 1, 7)) GTEST_SKIP() << "cannot create a device node here";
  in.QsoOutFile1 = full;
  in.QsoOutFile2 = out + "/missing/p2.txt";
  // An empty path is not tried, so p3 gets no "Could not write" line.
  in.QsoOutFile3 = "";
  // The errors file's folder does not exist, so its failure is the last one named.
  in.ErrorsPath = dir / "no-such-dir/OstrelLogProcErrors.txt";
  EXPECT_EQ(
      Run(),
      Join(ContestProcessing(),
           ContestEnd({"Could not write: " + out + "/missing/header.txt: No such file or directory",
                       "Could not write: " + out + "/a-directory: Is a directory",
                       "Could not write: " + full + ": No space left on device",
                       "Could not write: " + out + "/missing/p2.txt: No such file or directory",
                       "Could not write: " + in.ErrorsPath + ": No such file or directory"},
                      Totals(3, 0, 1, 3, 0, 1, 0, 1, 0, 1))));
  EXPECT_TRUE(fs::is_directory(out + "/a-directory"));
  EXPECT_TRUE(fs::is_character_file(full));
}

// Header and soapbox share one failing path and get one line each. Outputs of periods that were
// not processed are never opened.
TEST_F(AssembleLogsTest, OnlyOutputsTheRunTriedToWriteAreReported) {
  WriteContestLogs(src);
  const std::string failing = out + "/missing/shared.txt";
  in.HeaderOutFile = failing;
  in.SoapboxOutFile = failing;
  // Only period 1 is processed, so the missing p2 path and the full device at p3 are never opened
  // and get no line.
  in.ProcessIndex = 1;
  in.QsoOutFile2 = out + "/missing/p2.txt";  // not processed, so never tried
  const std::string full = out + "/full-device";
  if (!MakeDevice(full, 1, 7)) GTEST_SKIP() << "cannot create a device node here";
  in.QsoOutFile3 = full;  // likewise
  EXPECT_EQ(Run(), Join(Join(ContestProcessing(),
                             {"Skipped (same name as an earlier log): " + src + "/sub/CallA.Log",
                              "Could not write: " + failing + ": No such file or directory",
                              "Could not write: " + failing + ": No such file or directory"}),
                        Join(Totals(3, 0, 1, 2, 2, 1, 0, 1, 0), Closing())));
  EXPECT_EQ(Out("p1.txt"), kContestP1);
}

// Outputs that resolve to one file share it, even when spelled differently, as out/./header.txt is
// here.
TEST_F(AssembleLogsTest, OutputsNamingOneFileShareItInRunOrder) {
  WriteContestLogs(src);
  in.SoapboxOutFile = in.HeaderOutFile;
  // Only CALLA has a period 2 QSO, so this output adds just one line to the shared file.
  in.QsoOutFile2 = out + "/./header.txt";
  EXPECT_EQ(Run(), Join(ContestProcessing(), ContestEnd()));
  // A log's QSOs are written while it is read, its header record and soapbox block after it.
  EXPECT_EQ(Out("header.txt"), std::string(kContestP2) +
                                   "CALLA,LOW,Alice\r\n"
                                   "CALLA--\r\n Nice contest\r\n 73\r\n\r\n\r\n"
                                   "CALLB,N/A,Bob\r\n"
                                   "CALLC,HIGH,N/A\r\n"
                                   "CALLC--\r\n Soapbox before the call sign\r\n\r\n\r\n");
  // The soapbox output was pointed at header.txt, so no separate soapbox file appears.
  EXPECT_FALSE(fs::exists(out + "/soapbox.txt"));
}

// Paths longer than 260 characters must be written in full.
TEST_F(AssembleLogsTest, NoPathIsCut) {
  // Outputs below a folder of more than 260 characters.
  WriteContestLogs(src);
  // 200 plus 1 plus 100 characters below dir. With the 104 character file name set below, the
  // errors path is well over 260.
  const std::string longDir = dir / (std::string(200, 'e') + "/" + std::string(100, 'f'));
  fs::create_directories(longDir);
  in.ErrorsPath = longDir + "/" + std::string(100, 'x') + ".txt";
  in.HeaderOutFile = longDir + "/header.txt";
  in.SoapboxOutFile = longDir + "/soapbox.txt";
  in.QsoOutFile1 = longDir + "/p1.txt";
  EXPECT_EQ(Run(), Join(ContestProcessing(), ContestEnd()));
  EXPECT_EQ(ReadFile(in.ErrorsPath), ContestErrors(src));
  EXPECT_EQ(ReadFile(in.HeaderOutFile), kContestHeader);
  EXPECT_EQ(ReadFile(in.SoapboxOutFile), kContestSoapbox);
  EXPECT_EQ(ReadFile(in.QsoOutFile1), kContestP1);
}

// A block takes the log's call sign from wherever the CALLSIGN line is. Logs without a call sign
// get no block and no header record.
TEST_F(AssembleLogsTest, SoapboxBlocksGoUnderTheLogsOwnCallSign) {
  WriteFile(src + "/a.log", "CALLSIGN: CALLA\nSOAPBOX: from A\n");
  // b.log has no call sign, so its soapbox line and name appear in neither output.
  WriteFile(src + "/b.log", "SOAPBOX: from B, which has no call sign\nNAME: Bob\n");
  WriteFile(src + "/c.log", "SOAPBOX: from C\nCALLSIGN: CALLC\n");
  // d, e and f set the handling of an empty second CALLSIGN line, with and without a final
  // newline, and of a NAME value that starts with "CALLSIGN:". Their exact results are in the
  // expected outputs below.
  WriteFile(src + "/d.log", "CALLSIGN: CALLD\nSOAPBOX: from D\nCALLSIGN:\n");
  WriteFile(src + "/e.log", "CALLSIGN: CALLE\nSOAPBOX: from E\nCALLSIGN:");
  WriteFile(src + "/f.log", "NAME: CALLSIGN: JOE\nSOAPBOX: from F\n");
  // The header keeps all 25 letters with spaces trimmed, while the soapbox block heading cuts them
  // to the first 20.
  WriteFile(src + "/g.log", "CALLSIGN:   ABCDEFGHIJKLMNOPQRSTUVWXY  \nSOAPBOX: from G\n");
  // calla repeats CALLA in another case. It gets its own soapbox block but no second header
  // record.
  WriteFile(src + "/h.log", "CALLSIGN: calla\nSOAPBOX: again A\n");
  // With the power column blank, records have two fields, for example "CALLA,N/A".
  in.HeaderColumns[1] = "BLANK";
  Run();
  EXPECT_EQ(Out("soapbox.txt"),
            "CALLA--\r\n from A\r\n\r\n\r\n"
            "CALLC--\r\n from C\r\n\r\n\r\n"
            "CALLE--\r\n from E\r\n\r\n\r\n"
            "CALLSIGN--\r\n from F\r\n\r\n\r\n"
            "ABCDEFGHIJKLMNOPQRST--\r\n from G\r\n\r\n\r\n"
            "calla--\r\n again A\r\n\r\n\r\n");
  EXPECT_EQ(Out("header.txt"),
            "CALLA,N/A\r\n"
            "CALLC,N/A\r\n"
            "CALLD,N/A,N/A\r\n"
            "N/A,CALLSIGN\r\n"
            "ABCDEFGHIJKLMNOPQRSTUVWXY,N/A\r\n");
}

// Lines are taken as they are in the file, with no case folding of keywords and no change to
// unusual bytes.
TEST_F(AssembleLogsTest, LinesAreHandledAsRead) {
  // The NUL inside the call sign is kept in both outputs. The lowercase "callsign:" and "Qso:"
  // lines are not treated as keywords.
  WriteFile(src + "/lines.log",
            "CALLSIGN: CA\0LL\r\n"s
            "callsign: lower\r\n"
            "Qso: 7025 CW 2011-08-20 1300 LOWER 5 ALPHA CALLB 17 BRAVO\r\n"
            "   QSO:  7025  CW 2011-08-20 1301 CALLA 5 ALPHA CALLB 17 BRAVO  \r\n"
            "SOAPBOX: " +
                std::string(139, 'x') +
                "QSO: 14025 CW 2011-08-20 2100 CONT 5 ALPHA CALLB 17 BRAVO\r\n"
                "QSO 7025 CW 2011-08-20 1302 NOCOLON 5 ALPHA CALLB 17 BRAVO\r\n"
                "QSO: 7025 CW 2011-08-20 1303 CALLA 5\tALPHA CALLB 17 BRAVO\r\n"
                "\x1a"
                "QSO: 7025 CW 2011-08-20 1304 AFTER 5 ALPHA CALLB 17 BRAVO\r\n");
  EXPECT_EQ(Run(),
            Join(Join({"Processing: LINES.LOG"}, Totals(1, 0, 0, 2, 0, 0, 1, 0, 0)), Closing()));
  EXPECT_EQ(Out("header.txt"), "CA\0LL,N/A,N/A\r\n"s);
  EXPECT_EQ(Out("soapbox.txt"), "CA\0LL--\r\n "s + std::string(139, 'x') + "\r\n\r\n\r\n");
  // Leading spaces, the extra spaces and the trailing spaces of the indented QSO line are gone in
  // the output line.
  EXPECT_EQ(Out("p1.txt"), "40 CW 2011-08-20 1301 CALLA 5 ALPHA CALLB 17 BRAVO\r\n");
  EXPECT_EQ(Out("p2.txt"), "20 CW 2011-08-20 2100 CONT 5 ALPHA CALLB 17 BRAVO\r\n");
  // No line of this log is in period 3, so p3 is never created in the empty output folder.
  EXPECT_FALSE(fs::exists(out + "/p3.txt"));
  EXPECT_EQ(ReadFile(in.ErrorsPath),
            src + "/lines.log\r\nQSO: 7025 CW 2011-08-20 1303 CALLA 5\tALPHA CALLB 17 BRAVO\r\n" +
                "ERROR: incomplete data\r\n\r\n");
}

// A month of 13 and a minute of 60 each give an "invalid date or time" record. The valid QSOs of
// both logs are still written.
TEST_F(AssembleLogsTest, ABadQsoDateIsAnErrorRecordAndTheRunGoesOn) {
  WriteFile(src + "/a.log",
            "CALLSIGN: CALLA\n"
            "QSO: 7025 CW 2011-13-20 1300 CALLA 5 ALPHA CALLB 17 BRAVO\n"
            "QSO: 7025 CW 2011-08-20 1360 CALLA 5 ALPHA CALLB 17 BRAVO\n"
            "QSO: 7025 CW 2011-08-20 1300 CALLA 5 ALPHA CALLB 17 BRAVO\n");
  WriteFile(src + "/b.log", "CALLSIGN: CALLB\nQSO: 7025 CW 2011-08-20 1400 CALLB 1 A CALLA 2 B\n");
  EXPECT_EQ(Run(), Join(Join({"Processing: A.LOG", "Processing: B.LOG"},
                             Totals(2, 0, 0, 2, 0, 0, 0, 0, 2)),
                        Closing()));
  EXPECT_EQ(Out("header.txt"), "CALLA,N/A,N/A\r\nCALLB,N/A,N/A\r\n");
  EXPECT_EQ(Out("p1.txt"),
            "40 CW 2011-08-20 1300 CALLA 5 ALPHA CALLB 17 BRAVO\r\n"
            "40 CW 2011-08-20 1400 CALLB 1 A CALLA 2 B\r\n");
  EXPECT_EQ(ReadFile(in.ErrorsPath),
            src + "/a.log\r\nQSO: 7025 CW 2011-13-20 1300 CALLA 5 ALPHA CALLB 17 BRAVO\r\n" +
                "ERROR: invalid date or time\r\n\r\n" + src +
                "/a.log\r\nQSO: 7025 CW 2011-08-20 1360 CALLA 5 ALPHA CALLB 17 BRAVO\r\n" +
                "ERROR: invalid date or time\r\n\r\n");
}

TEST_F(AssembleLogsTest, TheExtensionFieldSelectsTheLogs) {
  WriteFile(src + "/a.cbr", "CALLSIGN: CALLA\n");
  WriteFile(src + "/b.log", "CALLSIGN: CALLB\n");
  WriteFile(src + "/c.CBR.txt", "CALLSIGN: CALLC\n");
  in.Extension = " .cbr ";
  EXPECT_EQ(Run(), Join(Join({"Processing: A.CBR", "Processing: C.CBR.TXT"},
                             Totals(2, 0, 0, 0, 0, 0, 0, 0, 0)),
                        Closing()));
  EXPECT_EQ(Out("header.txt"), "CALLA,N/A,N/A\r\nCALLC,N/A,N/A\r\n");
  // An empty extension falls back to .LOG, so only b.log is read.
  in.Extension = "";
  EXPECT_EQ(Run(), Join(Join({"Processing: B.LOG"}, Totals(1, 0, 0, 0, 0, 0, 0, 0, 0)), Closing()));
  // A dot is put in front of an extension that lacks one, and it is shown in upper case in the
  // no-logs message.
  in.Extension = "xyz";
  EXPECT_EQ(Run(), (Lines{"No logs found under " + src + " (names containing .XYZ)",
                          "No output file was replaced"}));
  // The failed run leaves the previous run's header.txt in place.
  EXPECT_EQ(Out("header.txt"), "CALLB,N/A,N/A\r\n");
}

// The overrun adds minutes to a period's end. With 10, the 1609 QSO still goes to period 1 and the
// 1610 QSO to no period.
TEST_F(AssembleLogsTest, AnOverrunKeepsLateQsosInTheirPeriod) {
  WriteFile(src + "/a.log",
            "QSO: 7025 CW 2011-08-20 1609 CALLA 5 ALPHA CALLB 17 BRAVO\n"
            "QSO: 7025 CW 2011-08-20 1610 CALLA 5 ALPHA CALLB 17 BRAVO\n"
            "QSO: 7025 CW 2011-08-21 0809 CALLA 5 ALPHA CALLB 17 BRAVO\n");
  in.OverrunMinutes = 10;
  Run();
  EXPECT_EQ(Out("p1.txt"), "40 CW 2011-08-20 1609 CALLA 5 ALPHA CALLB 17 BRAVO\r\n");
  // 0809 on the next day is inside period 3 as well.
  EXPECT_EQ(Out("p3.txt"), "40 CW 2011-08-21 0809 CALLA 5 ALPHA CALLB 17 BRAVO\r\n");
  EXPECT_EQ(ReadFile(in.ErrorsPath),
            src + "/a.log\r\nQSO: 7025 CW 2011-08-20 1610 CALLA 5 ALPHA CALLB 17 BRAVO\r\n" +
                "ERROR: time is not in any period\r\n\r\n");
}

// Devices and symbolic links at output paths are written through, not replaced, so both remain
// after the run.
TEST_F(AssembleLogsTest, DevicesAndLinksAtOutputPathsSurviveTheRun) {
  WriteContestLogs(src);
  const std::string device = out + "/null-device";
  if (!MakeDevice(device, 1, 3)) GTEST_SKIP() << "cannot create a device node here";
  // The link points at /dev/null, so what is written to it is discarded.
  fs::create_symlink("/dev/null", out + "/soapbox-link");
  in.HeaderOutFile = device;
  in.SoapboxOutFile = out + "/soapbox-link";
  in.QsoOutFile1 = device;
  EXPECT_EQ(Run(), Join(ContestProcessing(), ContestEnd()));
  EXPECT_TRUE(fs::is_character_file(device));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  // A link to a device is written through, as the device itself is: the link stays.
  EXPECT_TRUE(fs::is_symlink(out + "/soapbox-link"));
  EXPECT_EQ(fs::read_symlink(out + "/soapbox-link"), "/dev/null");
}

// Empty output paths create no file at all. The errors file, outside out, is still written.
TEST_F(AssembleLogsTest, EmptyOutputPathsWriteNothingAndTheirQsoLinesCountApart) {
  WriteContestLogs(src);
  in.HeaderOutFile = "";
  in.SoapboxOutFile = "";
  in.QsoOutFile1 = in.QsoOutFile2 = in.QsoOutFile3 = "";
  EXPECT_EQ(Run(), Join(ContestProcessing(), ContestEnd({}, Totals(3, 0, 1, 0, 0, 1, 0, 1, 0, 4))));
  // Even an output with no records creates no file, so the output folder stays empty.
  EXPECT_TRUE(fs::is_empty(out));
  EXPECT_EQ(ReadFile(in.ErrorsPath), ContestErrors(src));
}

// Outputs kept in the source folder under names that contain .LOG are never read as logs, whether
// they already exist or are written during the run.
TEST_F(AssembleLogsTest, NoOutputOfTheRunIsReadAsALog) {
  // Every output of the run kept in the source folder under a name that looks like a log, each
  // holding a QSO line that would count if it were read.
  const std::string qsoLine = "QSO: 7025 CW 2011-08-20 1300 OUT 5 ALPHA CALLB 17 BRAVO\r\n";
  WriteFile(src + "/real.log", "CALLSIGN: REAL\r\n" + qsoLine);
  in.HeaderOutFile = src + "/header.log";
  in.SoapboxOutFile = src + "/soapbox.log";
  in.QsoOutFile1 = src + "/p1.log";
  in.QsoOutFile2 = src + "/p2.log";
  in.QsoOutFile3 = src + "/p3.log";
  in.ErrorsPath = src + "/errors.log";
  // On the first run they do not exist yet; nothing the run writes is found while it runs.
  const std::string p1 = "40 CW 2011-08-20 1300 OUT 5 ALPHA CALLB 17 BRAVO\r\n";
  // On the first run none of them existed when the search ran, so only REAL.LOG is read.
  EXPECT_EQ(Run(),
            Join(Join({"Processing: REAL.LOG"}, Totals(1, 0, 0, 1, 0, 0, 0, 0, 0)), Closing()));
  EXPECT_EQ(ReadFile(in.QsoOutFile1), p1);
  for (const char* name : {"header.log", "soapbox.log", "p1.log", "p2.log", "p3.log", "errors.log"})
    WriteFile(src + "/" + name, "CALLSIGN: OUTPUT\r\nSOAPBOX: not mine\r\n" + qsoLine);
  const Lines status = Run();
  Lines expected = {"Processing: REAL.LOG"};
  // The skip lines follow the names in sorted order, errors.log first and soapbox.log last.
  for (const char* name : {"errors.log", "header.log", "p1.log", "p2.log", "p3.log", "soapbox.log"})
    expected.push_back("Skipped (an output of this run): " + src + "/" + name);
  EXPECT_EQ(status, Join(Join(expected, Totals(1, 0, 6, 1, 0, 0, 0, 0, 0)), Closing()));
  // The header is rewritten with REAL's record alone. Nothing from OUTPUT is added.
  EXPECT_EQ(ReadFile(in.HeaderOutFile), "REAL,N/A,N/A\r\n");
  EXPECT_EQ(ReadFile(in.QsoOutFile1), p1);
  // The file written to soapbox.log above is gone after a run that had no soapbox comment to
  // write.
  EXPECT_FALSE(fs::exists(in.SoapboxOutFile));
  // The errors file is appended to, never read: this run added nothing to it.
  EXPECT_EQ(ReadFile(in.ErrorsPath), "CALLSIGN: OUTPUT\r\nSOAPBOX: not mine\r\n" + qsoLine);
}

// Each log's warnings come right after its Processing line. A run-wide warning comes after the
// last log.
TEST_F(AssembleLogsTest, EachLogGetsItsWarningsAfterItsLines) {
  const std::string inPeriod = "QSO: 7025 CW 2011-08-20 1300 X 5 A Y 17 B\n";
  const std::string wrongYear = "QSO: 7025 CW 2012-08-20 1300 X 5 A Y 17 B\n";
  struct Case {
    const char* name;
    std::string text;
    Lines warnings;
  };
  // a07 has one incomplete QSO and one out-of-band QSO, so neither of its two QSO lines is in a
  // contest period.
  const std::vector<Case> cases = {
      {"a01.log", "CALLSIGN: CALLA\nSOAPBOX: fine\n" + inPeriod, {}},
      {"a02.log",
       "NAME: No Call\nSOAPBOX: who am I\n" + wrongYear + wrongYear,
       {"Warning: no CALLSIGN: line, so no header record",
        "Warning: soapbox comments not written, the log has no call sign",
        "Warning: none of its 2 QSO lines is in a contest period"}},
      {"a03.log",
       "CALLSIGN: \t\nSOAPBOX: blank call\n" + inPeriod,
       // The first blank call sign gets its record; its soapbox block has no call sign.
       {"Warning: soapbox comments not written, the log has no call sign"}},
      {"a04.log", "CALLSIGN:  \n" + inPeriod, {"Warning: empty call sign, so no header record"}},
      {"a05.log", "CALLSIGN:", {"Warning: empty call sign, so no header record"}},
      {"a06.log",
       " CALLSIGN:  calla \n" + wrongYear + inPeriod,
       {"Warning: call sign calla already has a header record from an earlier log"}},
      {"a07.log",
       "CALLSIGN: CALLB\nQSO: 7025 CW\nQSO: 7000 CW 2011-08-20 1300 X 5 A Y 17 B\n",
       {"Warning: none of its 2 QSO lines is in a contest period"}},
      // Lines without any QSO line and without a soapbox line get no warning of those kinds.
      {"a08.log", "CALLSIGN: CALLC\n", {}},
  };
  Lines expected;
  for (const Case& c : cases) {
    WriteFile(src + "/" + c.name, c.text);
    expected.push_back("Processing: " + UpperAscii(c.name));
    expected.insert(expected.end(), c.warnings.begin(), c.warnings.end());
  }
  // Processing one period only: the other periods' QSOs are in a period all the same.
  in.ProcessIndex = 3;
  // 9 is the sum of QSO lines over all logs: 1 in a01, 2 in a02, 1 in a03, 1 in a04, 2 in a06 and
  // 2 in a07.
  expected.push_back("Warning: none of the 9 QSO lines read is in a processed period");
  EXPECT_EQ(Run(), Join(Join(expected, Totals(8, 0, 0, 0, 4, 3, 1, 1, 0)), Closing()));
}

// Header lines and soapbox lines of one log are each kept up to kKeptLinesLimit bytes. Beyond that
// they are dropped with one warning each, and later QSOs are still read.
TEST_F(AssembleLogsTest, LinesBeyondOneMebibytePerLogAreIgnoredWithAWarning) {
  std::string big = "CALLSIGN: CALLA\n";
  // Each NAME line is 97 bytes, and the loop stops once the text passes the limit, so a's header
  // lines cross it.
  while (big.size() <= kKeptLinesLimit)
    big += "NAME: " + std::string(90, 'n') + "\n";
  std::string soap;
  while (soap.size() <= kKeptLinesLimit)
    soap += "SOAPBOX: " + std::string(90, 's') + "\n";
  WriteFile(src + "/a.log", big + soap + "QSO: 7025 CW 2011-08-20 1300 X 5 A Y 17 B\n");
  WriteFile(src + "/b.log", "CALLSIGN: CALLB\nSOAPBOX: short\n");
  // NAME is no longer a column, so records have two fields, for example "CALLA,N/A".
  in.HeaderColumns[2] = "BLANK";
  EXPECT_EQ(Run(), Join(Join({"Processing: A.LOG", "Warning: header lines beyond 1 MiB ignored",
                              "Warning: soapbox lines beyond 1 MiB ignored", "Processing: B.LOG"},
                             Totals(2, 0, 0, 1, 0, 0, 0, 0, 0)),
                        Closing()));
  EXPECT_EQ(Out("header.txt"), "CALLA,N/A\r\nCALLB,N/A\r\n");
  const std::string soapbox = Out("soapbox.txt");
  EXPECT_TRUE(soapbox.ends_with("CALLB--\r\n short\r\n\r\n\r\n"));
  // The soapbox file is smaller than the limit, so a's soapbox lines were not all written.
  EXPECT_LT(soapbox.size(), kKeptLinesLimit);
  EXPECT_EQ(Out("p1.txt"), "40 CW 2011-08-20 1300 X 5 A Y 17 B\r\n");
}

// Control characters in a file name are shown as "?", so a name cannot add a line of its own to
// the status list or carry an escape sequence into it.
TEST_F(AssembleLogsTest, ControlCharactersInNamesShowAsQuestionMarks) {
  const std::string name = "evil\nProcessing: FAKE.LOG\n\x1b[1mx.log";
  WriteFile(src + "/" + name, "CALLSIGN: EVIL\nQSO: 7000 CW 2011-08-20 1300 X 5 A Y 17 B\n");
  // The status line also puts the name in upper case, while the error record below keeps the case
  // of the path on disk.
  EXPECT_EQ(Run(), Join(Join({"Processing: EVIL?PROCESSING: FAKE.LOG??[1MX.LOG",
                              "Warning: none of its 1 QSO lines is in a contest period",
                              "Warning: none of the 1 QSO lines read is in a processed period"},
                             Totals(1, 0, 0, 0, 0, 0, 0, 1, 0)),
                        Closing()));
  // Opened under its real name: its records are there, named as shown.
  EXPECT_EQ(Out("header.txt"), "EVIL,N/A,N/A\r\n");
  EXPECT_EQ(ReadFile(in.ErrorsPath), src + "/evil?Processing: FAKE.LOG??[1mx.log\r\n" +
                                         "QSO: 7000 CW 2011-08-20 1300 X 5 A Y 17 B\r\n" +
                                         "ERROR: frequency out of band\r\n\r\n");
}

// Status lines that ask the run to stop once a given line has been added.
class StoppingStatus : public StatusLineList, public RunObserver {
 public:
  explicit StoppingStatus(std::string after) : after_(std::move(after)) {}
  // The stop takes effect only after the matching line has been stored.
  void Add(std::string_view line) override {
    StatusLineList::Add(line);
    if (line == after_) stop_ = true;
  }
  bool StopRequested() override { return stop_; }

 private:
  std::string after_;
  bool stop_ = false;
};

// A stop during the run must leave the outputs and the errors file as they were, with no temporary
// file left over.
TEST_F(AssembleLogsTest, AStoppedRunLeavesEveryFileAsItWas) {
  WriteContestLogs(src);
  // Enough records that every output is written out to its temporary file before the stop.
  std::string many = "CALLSIGN: CALLZ\n";
  for (int i = 0; i < 3000; ++i) {
    many += "SOAPBOX: a long comment to fill the soapbox file's buffer\n";
    many += "QSO: 7025 CW 2011-08-20 1300 CALLZ 5 ALPHA CALLB 17 BRAVO\n";
    many += "QSO: 7000 CW 2011-08-20 1300 CALLZ 5 ALPHA CALLB 17 BRAVO\n";
  }
  WriteFile(src + "/a-many.log", many);
  for (const char* name : {"header.txt", "soapbox.txt", "p1.txt", "p2.txt"})
    WriteFile(out + "/" + name, std::string("OLD ") + name + "\r\n");
  WriteFile(in.ErrorsPath, "EARLIER RUN\r\n");
  // One pass stops after a short log and one after the large log.
  for (const char* after : {"Processing: CALLB.LOG", "Processing: A-MANY.LOG"}) {
    SCOPED_TRACE(after);
    StoppingStatus status(after);
    const RunOutcome stopped = AssembleLogs(in, nullptr, logFiles, status, status);
    EXPECT_EQ(stopped.End, RunEnd::kStopped);
    const Lines& lines = status.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Stopped: no output file was replaced");
    // The stop line comes straight after the Processing line that requested it, so no further log
    // is started.
    EXPECT_EQ(lines[lines.size() - 2], after) << "the run stops after the log it is reading";
    for (const char* name : {"header.txt", "soapbox.txt", "p1.txt", "p2.txt"})
      EXPECT_EQ(Out(name), std::string("OLD ") + name + "\r\n");
    // p3.txt did not exist before, and a stopped run must not create it.
    EXPECT_FALSE(fs::exists(out + "/p3.txt"));
    EXPECT_EQ(ReadFile(in.ErrorsPath), "EARLIER RUN\r\n");
    EXPECT_EQ(Strays(), std::vector<std::string>{});
  }
  // A stop asked for before the run began, with no log at all: still nothing replaced.
  fs::remove_all(src);
  fs::create_directories(src);
  StoppingStatus early("");
  // Adding "" sets the stop flag before the run starts. The run then clears the status list, so
  // this line is gone from the result.
  early.Add("");
  EXPECT_EQ(AssembleLogs(in, nullptr, logFiles, early, early).End, RunEnd::kStopped);
  EXPECT_EQ(early.Lines(), Lines{"Stopped: no output file was replaced"});
  EXPECT_EQ(Out("header.txt"), "OLD header.txt\r\n");
}

}  // namespace
}  // namespace harvane
