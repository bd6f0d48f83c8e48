// SPDX-License-Identifier: GPL-3.0-or-later
// The batch command run as a user runs it: options, exit codes, what goes to standard output and
// standard error, and which files it touches.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/csv_reader.h"
#include "support/run_program.h"
#include "support/run_settings.h"
#include "support/sample_log.h"
#include "support/temp_dir.h"

// Handed to posix_spawn so that the spawned program gets the test's own environment.
extern char** environ;

namespace harvane {
namespace {

using testing::kSampleLateQso;
using testing::kSampleLog;
using testing::kSampleQso1;
using testing::kSampleQso2;
using testing::kSampleQso3;
using testing::Outcome;
using testing::ReadFile;
using testing::RunBatch;
using testing::RunProgram;
using testing::RunSettings;
using testing::TempDir;
using testing::WriteFile;
namespace fs = std::filesystem;

// The question that the default periods setting, each period to its own file, puts on standard
// error; the batch command answers it yes itself.
const std::string kSeparateAdvisory =
    "Each period's QSOs will be written to a separate file -- Ok?\n";

// A source directory with one log, an output folder and a settings file that processes them.
class BatchCommandTest : public ::testing::Test {
 protected:
  // Every test gets its own scratch folder, so the files one test writes never reach another.
  BatchCommandTest() {
    WriteFile(dir / "logs/g4abc.log", kSampleLog);
    fs::create_directories(dir / "out");
    settings.Set("WANTS_DEFAULT_PERIODS", "YES");
  }

  // Writes the settings file, the values in the order given.
  std::string WriteSettings(const std::string& path) const {
    WriteFile(path, settings.Text());
    return path;
  }

  void Set(const std::string& key, const std::string& value) { settings.Set(key, value); }

  // Names are relative to the output folder.
  std::string Out(const char* name) const { return ReadFile(dir / ("out/" + std::string(name))); }

  // The totals of a run over kSampleLog in the default mode, and the four closing lines.
  std::string ClosingLines(const std::string& errorsPath) const {
    // The two lines of one space each come between the totals and the errors note, and the errors
    // path is printed as it was given.
    return "Logs: 1 read, 0 could not be opened, 0 skipped\n" + testing::kSampleQsoTotals +
           "\n \n \nQSO Errors are written to the following file\n" + errorsPath + "\n";
  }

  TempDir dir;
  RunSettings settings{dir.Path().string()};
};

TEST(BatchCommandOptionsTest, HelpAndVersionGoToStandardOutput) {
  // Help and version are complete answers: exit 0 and nothing on standard error.
  const Outcome help = RunBatch({"--help"});
  EXPECT_EQ(help.Exit, 0);
  EXPECT_TRUE(help.Out.starts_with(
      "Usage: logprocess-batch [-q] [-s FILE] [-e FILE] [-r FILE] [-x FILE]\n"));
  EXPECT_EQ(help.Err, "");

  const Outcome version = RunBatch({"--version"});
  EXPECT_EQ(version.Exit, 0);
  EXPECT_TRUE(version.Out.starts_with("logprocess-batch ")) << version.Out;
  EXPECT_EQ(version.Err, "");
}

// Each is refused with exit 2 and the usage on standard error: an unknown option, an option
// missing its value, a stray argument, -x with no report file, and --settings in the = form.
TEST(BatchCommandOptionsTest, WrongCommandLinesAreUsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"}, {"--settings"}, {"--errors"}, {"file.rst"}, {"-x"}, {"--settings=x.rst"}};
  for (const auto& args : cases) {
    const Outcome outcome = RunBatch(args);
    EXPECT_EQ(outcome.Exit, 2) << args[0];
    EXPECT_EQ(outcome.Out, "") << args[0];
    EXPECT_NE(outcome.Err.find("Usage: logprocess-batch"), std::string::npos) << args[0];
  }
}

// A missing settings file named on the command line is refused before any output; neither it nor
// the errors file is created.
TEST_F(BatchCommandTest, ExplicitSettingsFileThatDoesNotExistIsAUsageError) {
  const Outcome outcome =
      RunBatch({"--settings", dir / "absent.rst", "--errors", dir / "errors.txt"});
  EXPECT_EQ(outcome.Exit, 2);
  EXPECT_EQ(outcome.Out, "");
  EXPECT_NE(outcome.Err.find(dir / "absent.rst"), std::string::npos) << outcome.Err;
  EXPECT_FALSE(fs::exists(dir / "errors.txt"));
  EXPECT_FALSE(fs::exists(dir / "absent.rst"));
}

TEST_F(BatchCommandTest, RunWritesEveryOutputAndPrintsTheStatusLines) {
  // The settings file's bytes are kept, to show that the run reads it without rewriting it.
  const std::string settings = WriteSettings(dir / "s.rst");
  const std::string before = ReadFile(settings);
  const Outcome outcome = RunBatch({"--settings", settings, "--errors", dir / "errors.txt"});

  EXPECT_EQ(outcome.Exit, 0) << outcome.Err;
  EXPECT_EQ(outcome.Out, "Processing: G4ABC.LOG\n" + ClosingLines(dir / "errors.txt"));
  // The default settings ask one question, printed on standard error and answered yes; standard
  // output holds only the status and closing lines.
  EXPECT_EQ(outcome.Err, kSeparateAdvisory);
  EXPECT_EQ(Out("qso1.txt"), kSampleQso1);
  EXPECT_EQ(Out("qso2.txt"), kSampleQso2);
  EXPECT_EQ(Out("qso3.txt"), kSampleQso3);
  EXPECT_NE(Out("header.txt").find("G4ABC"), std::string::npos);
  EXPECT_NE(Out("soapbox.txt").find("Great fun on 40"), std::string::npos);
  const std::string errors = ReadFile(dir / "errors.txt");
  EXPECT_NE(errors.find("ERROR: time is not in any period"), std::string::npos);
  EXPECT_NE(errors.find("ERROR: frequency out of band"), std::string::npos);
  EXPECT_EQ(ReadFile(settings), before);
}

TEST_F(BatchCommandTest, QuestionsAreAnsweredYesAndShownOnStandardError) {
  // Names of spaces only count as empty, as the empty one does: both outputs are dropped, each
  // with its own question on standard error.
  Set("HDR_OUT_FILE", "  ");
  Set("SOAPBOX_OUT_FILE", "");
  Set("PROCESS_PERIOD_INDEX", "2");
  Set("WANTS_PERIODS", "NO");
  // Only period 2 is processed, so this earlier period 1 file must stay as it was.
  WriteFile(dir / "out/qso1.txt", "old\r\n");
  const Outcome outcome =
      RunBatch({"--settings", WriteSettings(dir / "s.rst"), "--errors", dir / "errors.txt"});
  EXPECT_EQ(outcome.Exit, 0);
  EXPECT_EQ(outcome.Err,
            "NOTE:Header information will not be captured -- Ok?\n"
            "NOTE:Soapbox information will not be captured -- Ok?\n"
            "Period 2 QSOs will be written to a file, others will be discarded -- Ok?\n");
  EXPECT_EQ(Out("qso2.txt"), kSampleQso2);
  EXPECT_EQ(Out("qso1.txt"), "old\r\n");
  EXPECT_FALSE(fs::exists(dir / "out/header.txt"));
}

TEST_F(BatchCommandTest, RefusalsPrintTheirMessageAndTouchNothing) {
  struct Case {
    const char* Key;
    std::string Value;
    std::string Message;
  };
  // Each case changes one key of a valid setup; the refusal must come before any output or the
  // errors file is touched.
  const std::vector<Case> cases = {
      {"PERIOD1_END_TIME", "1159", "ERROR: Period end time must be after its start time"},
      {"PERIOD2_START_TIME", "1500", "ERROR: Period 3 must follow Period 2 must follow Period 1"},
      {"SOURCE_DIR", "", "ERROR: Please specify the source directory"},
      {"SOURCE_DIR", " \t", "ERROR: Please specify the source directory"},
      // A refusal about a folder or file names it at the end.
      {"SOURCE_DIR", dir / "nowhere",
       "ERROR: Source directory does not exist (" + (dir / "nowhere") + ")"},
      {"SOURCE_DIR", dir / "logs/g4abc.log",
       "ERROR: Source directory does not exist (" + (dir / "logs/g4abc.log") + ")"},
      {"SOURCE_DIR", dir / "tab\tin it",
       "ERROR: Source directory does not exist (" + (dir / "tab?in it") + ")"},
      {"COL_SEP_INDEX", "-1", "ERROR: Please select a column separator"},
      {"PROCESS_PERIOD_INDEX", "-5", "ERROR: Please select the periods to process"},
  };
  for (const Case& c : cases) {
    // Restored after each case, so that every run differs from the valid setup by one key only.
    const RunSettings saved = settings;
    Set(c.Key, c.Value);
    WriteFile(dir / "out/header.txt", "old header\r\n");
    WriteFile(dir / "out/qso1.txt", "old qso\r\n");
    const Outcome outcome =
        RunBatch({"--settings", WriteSettings(dir / "s.rst"), "--errors", dir / "errors.txt"});
    settings = saved;
    EXPECT_EQ(outcome.Exit, 2) << c.Key << "=" << c.Value;
    EXPECT_EQ(outcome.Out, "") << c.Key << "=" << c.Value;
    EXPECT_EQ(outcome.Err, "logprocess-batch: " + c.Message + "\n") << c.Key << "=" << c.Value;
    EXPECT_EQ(Out("header.txt"), "old header\r\n");
    EXPECT_EQ(Out("qso1.txt"), "old qso\r\n");
    EXPECT_FALSE(fs::exists(dir / "out/qso2.txt"));
    EXPECT_FALSE(fs::exists(dir / "errors.txt"));
  }
}

// The refusal quotes the date as written and shows the expected form.
TEST_F(BatchCommandTest, ADateThatDoesNotConvertIsRefusedWithItsField) {
  Set("PERIOD2_END_DATE", "20-August-2011");
  WriteFile(dir / "out/header.txt", "old header\r\n");
  const Outcome outcome =
      RunBatch({"--settings", WriteSettings(dir / "s.rst"), "--errors", dir / "errors.txt"});
  EXPECT_EQ(outcome.Exit, 2);
  EXPECT_EQ(outcome.Out, "");
  EXPECT_EQ(outcome.Err,
            "logprocess-batch: ERROR: Period 2 end date '20-August-2011' is not a date like "
            "20-Aug-2011\n");
  EXPECT_EQ(Out("header.txt"), "old header\r\n");
  EXPECT_FALSE(fs::exists(dir / "errors.txt"));
}

// A value that does not parse is a load failure naming the settings path and the key; nothing is
// written or created.
TEST_F(BatchCommandTest, ALoadFailureNamesTheFileAndKeyAndTouchesNothing) {
  Set("COL_SEP_INDEX", "abc");
  WriteFile(dir / "out/header.txt", "old header\r\n");
  const std::string settings = WriteSettings(dir / "s.rst");
  const Outcome outcome = RunBatch({"--settings", settings, "--errors", dir / "errors.txt"});
  EXPECT_EQ(outcome.Exit, 2);
  EXPECT_EQ(outcome.Err, "logprocess-batch: " + settings +
                             ": COL_SEP_INDEX: 'abc' is not a valid integer value\n");
  EXPECT_EQ(outcome.Out, "");
  EXPECT_EQ(Out("header.txt"), "old header\r\n");
  EXPECT_FALSE(fs::exists(dir / "out/qso1.txt"));
  EXPECT_FALSE(fs::exists(dir / "errors.txt"));
}

// A directory given as the settings file cannot be opened as a file.
TEST_F(BatchCommandTest, SettingsThatCannotBeReadAreALoadFailure) {
  fs::create_directories(dir / "settings-dir");
  const Outcome outcome =
      RunBatch({"--settings", dir / "settings-dir", "--errors", dir / "errors.txt"});
  EXPECT_EQ(outcome.Exit, 2);
  EXPECT_EQ(outcome.Err,
            "logprocess-batch: Cannot open the settings file (" + (dir / "settings-dir") + ")\n");
  EXPECT_EQ(outcome.Out, "");
  EXPECT_FALSE(fs::exists(dir / "errors.txt"));
}

TEST_F(BatchCommandTest, ErrorsOptionReplacesTheErrorsPath) {
  // The errors file is appended to: earlier records stay first, and the new records begin with the
  // log's path on a line of its own.
  WriteFile(dir / "elsewhere/errors.txt", "earlier run\r\n");
  const Outcome outcome = RunBatch(
      {"--errors", dir / "elsewhere/errors.txt", "--settings", WriteSettings(dir / "s.rst")});
  EXPECT_EQ(outcome.Exit, 0);
  EXPECT_TRUE(outcome.Out.ends_with(ClosingLines(dir / "elsewhere/errors.txt")));
  const std::string errors = ReadFile(dir / "elsewhere/errors.txt");
  EXPECT_TRUE(errors.starts_with("earlier run\r\n" + (dir / "logs/g4abc.log") + "\r\n")) << errors;
}

// Five minutes of overrun bring the late QSO into period 1 and off the list of errors; turned off
// again, the next run writes period 1 without it.
TEST_F(BatchCommandTest, OverrunSettingsWidenThePeriods) {
  Set("ALLOW_OVERRUN", "YES");
  Set("OVERRUN_MINS", "5");
  const Outcome outcome =
      RunBatch({"--settings", WriteSettings(dir / "s.rst"), "--errors", dir / "errors.txt"});
  EXPECT_EQ(outcome.Exit, 0);
  EXPECT_EQ(Out("qso1.txt"), kSampleQso1 + kSampleLateQso);
  EXPECT_EQ(ReadFile(dir / "errors.txt").find("ERROR: time is not in any period"),
            std::string::npos);

  Set("ALLOW_OVERRUN", "NO");
  RunBatch({"--settings", WriteSettings(dir / "s.rst"), "--errors", dir / "errors.txt"});
  EXPECT_EQ(Out("qso1.txt"), kSampleQso1);
}

TEST_F(BatchCommandTest, DefaultFilesLieBesideTheExecutable) {
  // A copy of the executable in a folder of its own, so that the default files are looked for
  // beside the copy.
  fs::create_directories(dir / "bin");
  const std::string exe = dir / "bin/logprocess-batch";
  fs::copy_file(HARVANE_BATCH_EXE, exe);
  fs::permissions(exe, fs::perms::owner_all);

  // Without a settings file beside it, it looks in the user's folder, finds none there either and
  // says so; nothing is written.
  const Outcome bare = RunProgram({exe});
  EXPECT_EQ(bare.Exit, 2);
  EXPECT_TRUE(bare.Err.starts_with("logprocess-batch: no settings file at " +
                                   std::string(std::getenv("HOME")) +
                                   "/.config/harvane/OstrelLogProcess.rst: "))
      << bare.Err;
  EXPECT_FALSE(fs::exists(dir / "bin/OstrelLogProcess.rst"));

  const std::string settings = WriteSettings(dir / "bin/OstrelLogProcess.rst");
  const std::string before = ReadFile(settings);
  const Outcome outcome = RunProgram({exe});
  EXPECT_EQ(outcome.Exit, 0) << outcome.Err;
  EXPECT_EQ(outcome.Out,
            "Processing: G4ABC.LOG\n" + ClosingLines(dir / "bin/OstrelLogProcErrors.txt"));
  EXPECT_NE(ReadFile(dir / "bin/OstrelLogProcErrors.txt").find("ERROR: frequency out of band"),
            std::string::npos);
  EXPECT_EQ(Out("qso3.txt"), kSampleQso3);
  EXPECT_EQ(ReadFile(settings), before);
}

TEST_F(BatchCommandTest, TheExitStatusSaysWhetherTheRunHadTrouble) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    int exit;
    std::string line;  // a line the run must print
  };
  // Exit 0 for a run without trouble, 3 for one that ran but had some; each case also names a line
  // the run must print.
  const std::vector<Case> cases = {
      {"a clean run", [] {}, 0, "Processing: G4ABC.LOG\n"},
      {"a skipped log is no trouble", [this] { WriteFile(dir / "logs/sub/G4ABC.LOG", kSampleLog); },
       0, "Skipped (same name as an earlier log): " + (dir / "logs/sub/G4ABC.LOG") + "\n"},
      {"an output that cannot be written", [this] { Set("QSO_OUT_FILE2", "/dev/full"); }, 3,
       "Could not write: /dev/full: No space left on device\n"},
      {"the periods in the wrong year",
       [this] {
         // Every period is moved to 2012, a year the sample's QSO lines are not in, so none of
         // them is in a processed period.
         for (const char* key :
              {"PERIOD1_START_DATE", "PERIOD1_END_DATE", "PERIOD2_START_DATE", "PERIOD2_END_DATE"})
           Set(key, "20-Aug-2012");
         for (const char* key : {"PERIOD3_START_DATE", "PERIOD3_END_DATE"})
           Set(key, "21-Aug-2012");
       },
       3, "Warning: none of the 5 QSO lines read is in a processed period\n"},
      {"no log found", [this] { fs::remove(dir / "logs/g4abc.log"); }, 3,
       "No logs found under " + (dir / "logs") + " (names containing .LOG)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunSettings saved = settings;
    // The log is written again and the subfolder removed before each case, undoing what the
    // previous case arranged.
    WriteFile(dir / "logs/g4abc.log", kSampleLog);
    fs::remove_all(dir / "logs/sub");
    c.arrange();
    const Outcome outcome =
        RunBatch({"--settings", WriteSettings(dir / "s.rst"), "--errors", dir / "errors.txt"});
    settings = saved;
    EXPECT_EQ(outcome.Exit, c.exit);
    EXPECT_NE(outcome.Out.find(c.line), std::string::npos) << outcome.Out;
  }
}

TEST_F(BatchCommandTest, TheExamplesGiveTheirRecordedOutputsByteForByte) {
  // The examples folder lies two levels above the test data folder.
  const fs::path examples = fs::path(HARVANE_TEST_DATA) / "../../examples";
  fs::copy(examples, dir / "examples", fs::copy_options::recursive);
  fs::create_directories(dir / "work/out");
  // The copy is moved under work, so that the settings' relative paths resolve from the work
  // folder, the shell's current directory.
  fs::rename(dir / "examples", dir / "work/examples");
  // The folder and the executable reach the script as $1 and $2, with "sh" as $0, so their paths
  // need no quoting inside the script.
  const Outcome outcome = RunProgram({"/bin/sh", "-c",
                                      "cd \"$1\" && exec \"$2\" --settings "
                                      "examples/OstrelLogProcess.rst --errors "
                                      "out/OstrelLogProcErrors.txt",
                                      "sh", dir / "work", HARVANE_BATCH_EXE});
  EXPECT_EQ(outcome.Exit, 0) << outcome.Err;
  const fs::path recorded = fs::path(HARVANE_TEST_DATA) / "examples_out";
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(recorded))
    names.push_back(entry.path().filename().string());
  // Six recorded files, and the output folder must hold exactly those six, no more.
  ASSERT_EQ(names.size(), 6u);
  for (const std::string& name : names)
    EXPECT_EQ(ReadFile(dir / ("work/out/" + name)), ReadFile(recorded / name)) << name;
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "work/out"), fs::directory_iterator()), 6);
}

TEST_F(BatchCommandTest, TheInstalledExamplesRunFromACopyOfTheirFolder) {
  // The installed folder: the logs and the settings made for it, copied as the manual says.
  const fs::path examples = fs::path(HARVANE_TEST_DATA) / "../../examples";
  fs::create_directories(dir / "copy");
  fs::copy(examples / "logs", dir / "copy/logs", fs::copy_options::recursive);
  fs::copy_file(HARVANE_EXAMPLES_SETTINGS, dir / "copy/OstrelLogProcess.rst");
  const Outcome outcome = RunProgram({"/bin/sh", "-c",
                                      "cd \"$1\" && exec \"$2\" --settings OstrelLogProcess.rst "
                                      "--errors errors.txt",
                                      "sh", dir / "copy", HARVANE_BATCH_EXE});
  EXPECT_EQ(outcome.Exit, 0) << outcome.Err;
  const fs::path recorded = fs::path(HARVANE_TEST_DATA) / "examples_out";
  for (const char* name :
       {"header.txt", "soapbox.txt", "qso-period1.txt", "qso-period2.txt", "qso-period3.txt"}) {
    EXPECT_EQ(ReadFile(dir / ("copy/" + std::string(name))), ReadFile(recorded / name)) << name;
  }
  // The error records name the logs by the folder's own relative paths.
  std::string errors = ReadFile(recorded / "OstrelLogProcErrors.txt");
  // Each "examples/logs/" loses its "examples/" prefix: "examples/logs/a.log" becomes
  // "logs/a.log". The search resumes where the erased text was.
  for (std::size_t at = errors.find("examples/logs/"); at != std::string::npos;
       at = errors.find("examples/logs/", at))
    errors.erase(at, std::string("examples/").size());
  EXPECT_EQ(ReadFile(dir / "copy/errors.txt"), errors);
  // Its settings differ from the source tree's only in their paths.
  EXPECT_EQ(ReadFile(HARVANE_EXAMPLES_SETTINGS).size() + std::string("examples/").size() +
                5 * std::string("out/").size() + std::string("out").size() - 1,
            ReadFile(examples / "OstrelLogProcess.rst").size());
}

// The totals lines of a run's standard output as numbers: logs read, not opened, skipped; QSO lines
// read, in processed periods, not written, in other periods, not in any period, incomplete, out of
// band, invalid date or time. Empty when the lines are not there.
std::vector<long> PrintedTotals(const std::string& out) {
  static const std::regex logs("\nLogs: (\\d+) read, (\\d+) could not be opened, (\\d+) skipped\n");
  // The not-written group is optional; when absent it stays unmatched and counts as 0, so both
  // forms give eleven numbers: three for the logs and eight for the QSO lines. The total of errors
  // is matched but not captured.
  static const std::regex qso(
      "\nQSO lines: (\\d+) read, (\\d+) in processed periods, (?:(\\d+) not written \\(no file\\), "
      ")?"
      "(\\d+) in other periods, \\d+ errors \\((\\d+) not in any period, (\\d+) incomplete, (\\d+) "
      "out of band, (\\d+) invalid date or time\\)\n");
  std::smatch l, q;
  if (!std::regex_search(out, l, logs) || !std::regex_search(out, q, qso)) return {};
  std::vector<long> numbers;
  for (std::size_t i = 1; i < l.size(); ++i)
    numbers.push_back(std::stol(l[i]));
  for (std::size_t i = 1; i < q.size(); ++i)
    numbers.push_back(q[i].matched ? std::stol(q[i]) : 0);
  return numbers;
}

// The same figures summed over the rows of a report, for a run of every period into its own file.
std::vector<long> SummedRows(const std::vector<testing::CsvRecord>& table) {
  // Eleven sums in PrintedTotals' order. Sums 5 and 6, not written and in other periods, stay 0:
  // with every period in its own file the printed figures must be 0 there too.
  std::vector<long> sums(11, 0);
  // Row 0 is the header. A row without exactly 14 fields makes the result empty, which cannot
  // equal the printed totals.
  for (std::size_t row = 1; row < table.size(); ++row) {
    const testing::CsvRecord& r = table[row];
    if (r.size() != 14) return {};
    const std::string& state = r[12];
    // An unfinished log counts as read.
    sums[0] += state == "read" || state == "unfinished";
    sums[1] += state == "unopened";
    sums[2] += state == "skipped";
    sums[3] += std::stol(r[3]);
    // The three period columns together make the QSO lines in processed periods.
    sums[4] += std::stol(r[4]) + std::stol(r[5]) + std::stol(r[6]);
    for (std::size_t column = 7; column <= 10; ++column)
      sums[column] += std::stol(r[column]);
  }
  return sums;
}

TEST_F(BatchCommandTest, TheReportOfTheExamplesAddsUpToTheirTotalsAndChangesNoOtherOutput) {
  const fs::path examples = fs::path(HARVANE_TEST_DATA) / "../../examples";
  fs::create_directories(dir / "work/out");
  fs::copy(examples, dir / "work/examples", fs::copy_options::recursive);
  const Outcome outcome = RunProgram({"/bin/sh", "-c",
                                      "cd \"$1\" && exec \"$2\" --settings "
                                      "examples/OstrelLogProcess.rst --errors "
                                      "out/OstrelLogProcErrors.txt -r report.csv",
                                      "sh", dir / "work", HARVANE_BATCH_EXE});
  EXPECT_EQ(outcome.Exit, 0) << outcome.Err;
  const fs::path recorded = fs::path(HARVANE_TEST_DATA) / "examples_out";
  for (const auto& entry : fs::directory_iterator(recorded)) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(ReadFile(dir / ("work/out/" + name)), ReadFile(entry.path())) << name;
  }
  const std::optional<std::vector<testing::CsvRecord>> table =
      testing::ReadCsv(ReadFile(dir / "work/report.csv"));
  ASSERT_TRUE(table);
  // One header row and one row per example log.
  ASSERT_EQ(table->size(), 7u) << "a header row and the six example logs";
  EXPECT_EQ((*table)[0][0], "Folder");
  // In the order of the status lines, the folder relative to the source folder.
  EXPECT_EQ((*table)[2][0], "late");
  EXPECT_EQ((*table)[2][1], "AC9QRV.log");
  const std::vector<long> printed = PrintedTotals(outcome.Out);
  ASSERT_FALSE(printed.empty()) << outcome.Out;
  EXPECT_EQ(SummedRows(*table), printed);
}

TEST_F(BatchCommandTest, TheReportOfTheRealLogsAddsUpToTheirTotals) {
  const fs::path real = "/work/shared/corpus/real";
  // Runs only where the folder of real logs exists; elsewhere the test is skipped.
  if (!fs::is_directory(real)) GTEST_SKIP() << "no real logs at " << real;
  Set("SOURCE_DIR", real.string());
  // The same folder read with three extensions, so that different sets of files are picked up.
  for (const char* extension : {"log", "txt", "cabrillo"}) {
    SCOPED_TRACE(extension);
    Set("SOURCE_FILE_EXT", extension);
    const Outcome outcome = RunBatch({"-q", "-s", WriteSettings(dir / "s.rst"), "-e",
                                      dir / "errors.txt", "--report", dir / "report.csv"});
    // Logs of other contests: their QSO lines may lie outside these periods.
    EXPECT_TRUE(outcome.Exit == 0 || outcome.Exit == 3) << outcome.Err;
    const std::optional<std::vector<testing::CsvRecord>> table =
        testing::ReadCsv(ReadFile(dir / "report.csv"));
    ASSERT_TRUE(table);
    EXPECT_GT(table->size(), 1u);
    const std::vector<long> printed = PrintedTotals(outcome.Out);
    ASSERT_FALSE(printed.empty()) << outcome.Out;
    EXPECT_EQ(SummedRows(*table), printed);
  }
}

// The other side of kLog's QSOs: the first confirmed, the second with a miscopied serial, the
// third left out.
constexpr const char* kPartnerLog =
    "CALLSIGN: G3XYZ\r\n"
    "START-OF-LOG: 3.0\r\n"
    "QSO: 7030 CW 2011-08-20 1201 G3XYZ 599 017 G4ABC 599 001\r\n"
    "QSO: 3560 CW 2011-08-20 2016 G3XYZ 599 018 G4ABC 599 003\r\n";

// Three of the five QSO lines are confirmed by the partner log, one has a miscopied serial and one
// is missing from it, as the expected line counts.
TEST_F(BatchCommandTest, TheCrossCheckOptionTurnsTheStepOnForOneRun) {
  WriteFile(dir / "logs/g3xyz.log", kPartnerLog);
  const std::string settingsPath = WriteSettings(dir / "s.rst");
  const std::string line =
      "Cross-check: 5 QSOs checked, 3 confirmed, 1 exchange, 1 not in log, 0 busted call, 0 "
      "unique, 0 unverified, 0 dupes, 0 not checked\n";
  const std::string report =
      "log,station,line,date,time,band,mode,worked,class,dupe,detail,other_log,other_line\r\n"
      "g3xyz.log,G3XYZ,4,2011-08-20,2016,80,CW,G4ABC,exchange,no,\"received 599 003, sent 599 "
      "002\",g4abc.log,9\r\n"
      "g4abc.log,G4ABC,10,2011-08-21,0430,80,CW,G3XYZ,not in log,no,,,\r\n";
  // Both forms take the report path as the next argument; the report is removed after each run, so
  // the second writes its own.
  for (const std::string option : {"-x", "--cross-check"}) {
    SCOPED_TRACE(option);
    const Outcome outcome = RunBatch(
        {"-q", "-s", settingsPath, "-e", dir / "errors.txt", option, dir / "out/xcheck.csv"});
    EXPECT_EQ(outcome.Exit, 0) << outcome.Err;
    // The cross-check line comes straight after the QSO totals and before the two lines of one
    // space.
    EXPECT_NE(outcome.Out.find(" invalid date or time)\n" + line + " \n \n"), std::string::npos)
        << outcome.Out;
    EXPECT_EQ(Out("xcheck.csv"), report);
    fs::remove(dir / "out/xcheck.csv");
  }

  // Without the option the settings decide; those of a window that never had the step say off.
  const Outcome off = RunBatch({"-q", "-s", settingsPath, "-e", dir / "errors.txt"});
  EXPECT_EQ(off.Exit, 0);
  EXPECT_EQ(off.Out.find("Cross-check: "), std::string::npos);
  EXPECT_EQ(off.Err, "");
  EXPECT_FALSE(fs::exists(dir / "out/xcheck.csv"));
  // Appended after the earlier values, and written in that order.
  settings.Values.emplace_back("XCHECK", "YES");
  settings.Values.emplace_back("XCHECK_OUT_FILE", dir / "out/xcheck.csv");
  settings.Values.emplace_back("XCHECK_MINUTES", "1");
  WriteSettings(settingsPath);
  const Outcome on = RunBatch({"-q", "-s", settingsPath, "-e", dir / "errors.txt"});
  EXPECT_EQ(on.Exit, 0);
  EXPECT_NE(on.Out.find(line), std::string::npos);
  EXPECT_EQ(Out("xcheck.csv"), report);

  // Like every output, the report may not name a log, and is refused before anything is touched.
  const Outcome refused =
      RunBatch({"-q", "-s", settingsPath, "-e", dir / "errors.txt", "-x", dir / "logs/g3xyz.log"});
  EXPECT_EQ(refused.Exit, 2);
  EXPECT_EQ(refused.Err, "logprocess-batch: ERROR: An output file is one of the logs (" +
                             (dir / "logs/g3xyz.log") + ")\n");
  // Neither the partner log nor the report of the previous run is touched by the refused run.
  EXPECT_EQ(ReadFile(dir / "logs/g3xyz.log"), kPartnerLog);
  EXPECT_EQ(Out("xcheck.csv"), report);
}

TEST_F(BatchCommandTest, AReportThatCannotBeAnOutputIsRefusedAndNothingIsTouched) {
  const std::string settingsPath = WriteSettings(dir / "s.rst");
  WriteFile(dir / "out/header.txt", "old header\r\n");
  WriteFile(dir / "errors.txt", "earlier records\r\n");
  struct Case {
    std::string Report;
    std::string Refusal;
  };
  // Each names the report at the end, as every refusal about a file does.
  const Case cases[] = {
      {dir / "logs/g4abc.log", "ERROR: An output file is one of the logs"},
      {dir / "errors.txt", "ERROR: An output file is the errors file"},
      {settingsPath, "ERROR: An output file is the settings file"},
      {dir / "missing/report.csv",
       "ERROR: Cannot write the report file: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Report);
    const Outcome outcome =
        RunBatch({"-q", "-s", settingsPath, "-e", dir / "errors.txt", "--report=" + c.Report});
    EXPECT_EQ(outcome.Exit, 2);
    EXPECT_EQ(outcome.Out, "");
    EXPECT_EQ(outcome.Err, "logprocess-batch: " + c.Refusal + " (" + c.Report + ")\n");
    EXPECT_EQ(ReadFile(dir / "logs/g4abc.log"), kSampleLog);
    EXPECT_EQ(ReadFile(dir / "errors.txt"), "earlier records\r\n");
    EXPECT_EQ(ReadFile(dir / "out/header.txt"), "old header\r\n");
    EXPECT_EQ(ReadFile(settingsPath), settings.Text());
    // The report's missing folder is not created.
    EXPECT_FALSE(fs::exists(dir / "missing"));
  }
  // A report name of one space counts as empty and is refused with exit 2.
  const Outcome empty = RunBatch({"-s", settingsPath, "--report", " "});
  EXPECT_EQ(empty.Exit, 2);
  EXPECT_NE(empty.Err.find("logprocess-batch: report file name is empty\n"), std::string::npos);

  // A run that finds no log keeps the report of the last run that did.
  WriteFile(dir / "report.csv", "last report\r\n");
  // No file has this extension, so no log is found: exit 3.
  Set("SOURCE_FILE_EXT", "none");
  const Outcome none = RunBatch({"-q", "-s", WriteSettings(dir / "s.rst"), "-e", dir / "errors.txt",
                                 "-r", dir / "report.csv"});
  EXPECT_EQ(none.Exit, 3);
  EXPECT_TRUE(none.Out.ends_with("No output file was replaced\n")) << none.Out;
  EXPECT_EQ(ReadFile(dir / "report.csv"), "last report\r\n");
}

// Thousands of small logs: more status lines than a pipe holds, so that a run printing into a
// pipe that nobody reads waits in the middle of its logs.
class BatchCommandManyLogsTest : public BatchCommandTest {
 protected:
  // Thousands of status lines, more than a pipe's buffer holds.
  static constexpr int kLogs = 6000;

  BatchCommandManyLogsTest() {
    fs::remove(dir / "logs/g4abc.log");
    for (int i = 0; i < kLogs; ++i) {
      // Names L10000 to L15999 have equal numbers of digits, so their order by name is the order
      // they are made in, which the expected first lines rely on.
      const std::string call = "L" + std::to_string(10000 + i);
      // Each log has four QSO lines, three in the periods' hours and the fourth at 7000.
      WriteFile(dir / ("logs/" + call + ".log"),
                "CALLSIGN: " + call + "\r\nSOAPBOX: hello\r\n" + "QSO: 7025 CW 2011-08-20 1201 " +
                    call + " 1 A G3XYZ 2 B\r\nQSO: 3550 CW 2011-08-20 2015 " + call +
                    " 1 A G3XYZ 2 B\r\nQSO: 14025 CW 2011-08-21 0430 " + call +
                    " 1 A G3XYZ 2 B\r\nQSO: 7000 CW 2011-08-20 1201 " + call +
                    " 1 A G3XYZ 2 B\r\n");
    }
    // The path, kept in this fixture's own settings member, which hides the base's RunSettings;
    // WriteSettings still writes the base's values.
    settings = WriteSettings(dir / "s.rst");
  }

  // Every file of the output folder and the errors file, by name.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir / "out"))
      files[entry.path().filename().string()] = ReadFile(entry.path());
    // The errors file goes in under the key "errors", beside the output files.
    files["errors"] = ReadFile(dir / "errors.txt");
    return files;
  }

  // Names anywhere below the scratch folder that a run left behind.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir.Path())) {
      const std::string name = entry.path().filename().string();
      // Files whose names carry this temporary-name fragment.
      if (name.find("harvane-tmp") != std::string::npos) names.push_back(name);
    }
    return names;
  }

  std::string settings;
};

TEST_F(BatchCommandManyLogsTest, AStopSignalMidRunReplacesNothing) {
  // A complete first run, whose outputs every stopped run must leave as they are.
  const Outcome first = RunBatch({"--settings", settings, "--errors", dir / "errors.txt"});
  ASSERT_EQ(first.Exit, 0) << first.Err;
  const std::map<std::string, std::string> before = Snapshot();
  // Five output files and the errors file.
  ASSERT_EQ(before.size(), 6u);

  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input reads /dev/null, standard output goes into the pipe and standard error is
    // discarded; the child closes its copy of the read end.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> words = {HARVANE_BATCH_EXE, "--settings", settings, "--errors",
                                      dir / "errors.txt"};
    std::vector<char*> argv;
    for (std::string& w : words)
      argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);

    // Once the first log is reported the run is under way, and it cannot end before the pipe is
    // read: its status lines do not fit.
    std::string printed;
    char buffer[4096];
    // Reads until the first status line has arrived.
    while (printed.find('\n') == std::string::npos) {
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      ASSERT_GT(n, 0);
      printed.append(buffer, static_cast<std::size_t>(n));
    }
    ASSERT_TRUE(printed.starts_with("Processing: L10000.LOG\n")) << printed.substr(0, 100);
    // The signal comes while the child is blocked on a full pipe, mid-run.
    ASSERT_EQ(::kill(pid, signal), 0);
    // Drains the pipe to end of file, so that the child can write its last lines and exit.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
      printed.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    // Exit status 128 plus the signal number: 143 for SIGTERM, 130 for SIGINT, 129 for SIGHUP.
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
    // The last status line is followed by the stop message.
    EXPECT_TRUE(printed.ends_with(".LOG\nStopped: no output file was replaced\n"))
        << printed.substr(printed.size() - std::min<std::size_t>(printed.size(), 200));
    // Every output and the errors file are byte for byte those of the complete run.
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  }
}

TEST_F(BatchCommandManyLogsTest, AClosedStandardOutputEndsThePrintingNotTheRun) {
  const Outcome first = RunBatch({"--settings", settings, "--errors", dir / "errors.txt"});
  ASSERT_EQ(first.Exit, 0) << first.Err;
  const std::map<std::string, std::string> complete = Snapshot();
  const std::string errors = complete.at("errors");
  // The outputs are removed, so that the piped run's outputs must all be written afresh.
  for (const auto& entry : fs::directory_iterator(dir / "out"))
    fs::remove(entry.path());

  // head exits after three lines, and the program's later writes to standard output fail;
  // PIPESTATUS[0] is the program's own exit status, not head's.
  const Outcome piped =
      RunProgram({"/bin/bash", "-c",
                  "\"$0\" --settings \"$1\" --errors \"$2\" | head -3; exit ${PIPESTATUS[0]}",
                  HARVANE_BATCH_EXE, settings, dir / "errors.txt"});
  // Exit 3, yet every output is complete: the run went on past the failed printing and reported
  // the trouble.
  EXPECT_EQ(piped.Exit, 3) << piped.Err;
  EXPECT_EQ(piped.Out, "Processing: L10000.LOG\nProcessing: L10001.LOG\nProcessing: L10002.LOG\n");
  std::map<std::string, std::string> expected = complete;
  // The errors file holds the first run's records and, appended after them, the same records again
  // from the second run.
  expected["errors"] = errors + errors;
  EXPECT_EQ(Snapshot(), expected);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

}  // namespace
}  // namespace harvane
