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
#include "engine/date_conversion.h"
#include "support/temp_dir.h"

namespace harvane {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;
using Lines = std::vector<std::string>;

// Status lines that can act when a given line is added, to change the disk in the middle of a run.
class HookedStatus : public StatusLines {
 public:
  void Clear() override { lines.clear(); }
  void Add(std::string_view line) override {
    lines.emplace_back(line);
    if (line == trigger && action) action();
  }
  Lines lines;
  std::string trigger;
  std::function<void()> action;
};

class AssembleLogsTest : public ::testing::Test {
 protected:
  AssembleLogsTest() {
    fs::create_directories(src);
    fs::create_directories(out);
    fs::create_directories(dir / "app");
    in.SourceDir = src;
    in.HeaderColumns[0] = "CALLSIGN";
    in.HeaderColumns[1] = "CAT-POWER";
    in.HeaderColumns[2] = "NAME";
    in.HeaderColumns[3] = "BLANK";
    in.HeaderColumns[4] = "BLANK";
    in.SeparatorName = "Comma";
    in.HeaderOutFile = out + "/header.txt";
    in.SoapboxOutFile = out + "/soapbox.txt";
    in.QsoOutFile1 = out + "/p1.txt";
    in.QsoOutFile2 = out + "/p2.txt";
    in.QsoOutFile3 = out + "/p3.txt";
    in.ProcessIndex = 0;
    in.IncludeMode = true;
    in.SeparateFiles = true;
    in.ConvertKHz = true;
    in.Period1Start = PeriodDateTime("20-Aug-2011", "1200");
    in.Period1End = PeriodDateTime("20-Aug-2011", "1559");
    in.Period2Start = PeriodDateTime("20-Aug-2011", "2000");
    in.Period2End = PeriodDateTime("20-Aug-2011", "2359");
    in.Period3Start = PeriodDateTime("21-Aug-2011", "0400");
    in.Period3End = PeriodDateTime("21-Aug-2011", "0759");
    in.ErrorsPath = dir / "app/OstrelLogProcErrors.txt";
  }

  Lines Run() {
    StatusLineList status;
    status.Add("a line of an earlier run");
    AssembleLogs(in, logFiles, status);
    return status.Lines();
  }

  Lines Closing() const {
    return {" ", " ", "QSO Errors are written to the following file", in.ErrorsPath};
  }

  static Lines Join(Lines first, const Lines& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
  }

  std::string Out(const char* name) const { return ReadFile(out + "/" + name); }

  // A device node of our own in the temporary directory, so that no fault can remove one of the
  // system's devices. False when device nodes cannot be made here.
  bool MakeDevice(const std::string& path, unsigned major, unsigned minor) {
    return ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(major, minor)) == 0;
  }

  TempDir dir;
  const std::string src = dir / "src";
  const std::string out = dir / "out";
  RunInputs in;
  TLogList logFiles;
};

// Three logs (one of them below the source directory), a shadowed log and a file that is no log.
void WriteContestLogs(const std::string& src) {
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
  WriteFile(src + "/CALLB.LOG",
            "CALLSIGN: CALLB\n"
            "NAME: Bob\n"
            "QSO: 21025 CW 2011-08-21 0500 CALLB 17 BRAVO CALLA 5 ALPHA\n"
            "QSO: 21025 CW 2011-08-22 0500 CALLB 18 BRAVO CALLA 6 ALPHA\n");
  WriteFile(src + "/sub/callc.log",
            "SOAPBOX: Soapbox before the call sign\n"
            "CALLSIGN: CALLC\n"
            "CATEGORY-POWER: HIGH\n"
            "QSO: 3550 CW 2011-08-20 1559 CALLC 1 X CALLA 2 Y");
  WriteFile(src + "/sub/CallA.Log", "CALLSIGN: SHADOW\nQSO: 7025 CW 2011-08-20 1300 S 1 X Y 2 Z\n");
  WriteFile(src + "/notes.txt", "CALLSIGN: NOTES\nQSO: 7025 CW 2011-08-20 1300 N 1 X Y 2 Z\n");
}

constexpr const char* kContestHeader = "CALLA,LOW,Alice\r\nCALLB,N/A,Bob\r\nCALLC,HIGH,N/A\r\n";
constexpr const char* kContestSoapbox =
    "CALLA--\r\n Nice contest\r\n 73\r\n\r\n\r\n"
    "CALLC--\r\n Soapbox before the call sign\r\n\r\n\r\n";
constexpr const char* kContestP1First = "40 CW 2011-08-20 1201 CALLA 5 ALPHA CALLB 17 BRAVO\r\n";
constexpr const char* kContestP1Second = "80 CW 2011-08-20 1559 CALLC 1 X CALLA 2 Y\r\n";
const std::string kContestP1 = std::string(kContestP1First) + kContestP1Second;
constexpr const char* kContestP2 = "20 CW 2011-08-20 2101 CALLA 6 ALPHA CALLC 18 CHARLIE\r\n";
constexpr const char* kContestP3 = "15 CW 2011-08-21 0500 CALLB 17 BRAVO CALLA 5 ALPHA\r\n";

std::string ContestErrors(const std::string& src) {
  return src + "/calla.log\r\nQSO: 7000 CW 2011-08-20 1300 CALLA 7 ALPHA CALLD 19 DELTA\r\n" +
         "ERROR: frequency out of band\r\n\r\n" + src +
         "/CALLB.LOG\r\nQSO: 21025 CW 2011-08-22 0500 CALLB 18 BRAVO CALLA 6 ALPHA\r\n" +
         "ERROR: time is not in any period\r\n\r\n";
}

TEST_F(AssembleLogsTest, ProcessesEveryLogIntoEveryOutput) {
  WriteContestLogs(src);
  WriteFile(in.ErrorsPath, "EARLIER RUN\r\n");
  EXPECT_EQ(Run(), Join({"Processing: CALLA.LOG", "Processing: CALLB.LOG", "Processing: CALLC.LOG"},
                        Closing()));
  EXPECT_EQ(Out("header.txt"), kContestHeader);
  EXPECT_EQ(Out("soapbox.txt"), kContestSoapbox);
  EXPECT_EQ(Out("p1.txt"), kContestP1);
  EXPECT_EQ(Out("p2.txt"), kContestP2);
  EXPECT_EQ(Out("p3.txt"), kContestP3);
  EXPECT_EQ(ReadFile(in.ErrorsPath), "EARLIER RUN\r\n" + ContestErrors(src));
  ASSERT_EQ(logFiles.Count(), 3u);
  EXPECT_EQ(logFiles[0].Name, "CALLA.LOG");
  EXPECT_EQ(logFiles[0].Path, src + "/calla.log");
  EXPECT_EQ(logFiles[1].Path, src + "/CALLB.LOG");
  EXPECT_EQ(logFiles[2].Name, "CALLC.LOG");
  EXPECT_EQ(logFiles[2].Path, src + "/sub/callc.log");
}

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
  EXPECT_EQ(ReadFile(in.ErrorsPath), ContestErrors(src) + ContestErrors(src));
  EXPECT_EQ(logFiles.Count(), 3u);
}

TEST_F(AssembleLogsTest, AnEmptySourceDirectoryLeavesOnlyTheClosingLinesAndNoOldOutputs) {
  for (const char* name : {"header.txt", "soapbox.txt", "p1.txt", "p2.txt", "p3.txt"})
    WriteFile(out + "/" + name, "OLD\r\n");
  WriteFile(in.ErrorsPath, "EARLIER RUN\r\n");
  logFiles.Add("STALE.LOG", "/stale.log");
  EXPECT_EQ(Run(), Closing());
  EXPECT_EQ(logFiles.Count(), 0u);
  for (const char* name : {"header.txt", "soapbox.txt", "p1.txt", "p2.txt", "p3.txt"})
    EXPECT_FALSE(fs::exists(out + "/" + name)) << name;
  EXPECT_EQ(ReadFile(in.ErrorsPath), "EARLIER RUN\r\n");
}

TEST_F(AssembleLogsTest, OnlyTheFilesOfTheChosenModeAreReplaced) {
  WriteContestLogs(src);
  for (const char* name : {"p1.txt", "p2.txt", "p3.txt"})
    WriteFile(out + "/" + name, "OLD\r\n");
  in.ProcessIndex = 2;
  in.IncludeMode = false;
  in.ConvertKHz = false;
  Run();
  EXPECT_EQ(Out("p1.txt"), "OLD\r\n");
  EXPECT_EQ(Out("p2.txt"), "14025 2011-08-20 2101 CALLA 6 ALPHA CALLC 18 CHARLIE\r\n");
  EXPECT_EQ(Out("p3.txt"), "OLD\r\n");
  EXPECT_EQ(ReadFile(in.ErrorsPath), ContestErrors(src));

  in.ProcessIndex = 0;
  in.SeparateFiles = false;
  in.IncludeMode = true;
  in.ConvertKHz = true;
  Run();
  EXPECT_EQ(Out("p1.txt"),
            std::string(kContestP1First) + kContestP2 + kContestP3 + kContestP1Second);
  EXPECT_EQ(Out("p2.txt"), "14025 2011-08-20 2101 CALLA 6 ALPHA CALLC 18 CHARLIE\r\n");
  EXPECT_EQ(Out("p3.txt"), "OLD\r\n");
}

TEST_F(AssembleLogsTest, AProcessIndexOutOfRangeFailsBeforeTouchingAnything) {
  WriteContestLogs(src);
  for (const char* name : {"header.txt", "soapbox.txt", "p1.txt", "p2.txt", "p3.txt"})
    WriteFile(out + "/" + name, "OLD\r\n");
  for (const int index : {-1, 4}) {
    in.ProcessIndex = index;
    logFiles.Clear();
    logFiles.Add("STALE.LOG", "/stale.log");
    StatusLineList status;
    status.Add("previous run");
    bool thrown = false;
    try {
      AssembleLogs(in, logFiles, status);
    } catch (const std::exception&) {
      thrown = true;
    }
    EXPECT_TRUE(thrown) << index;
    EXPECT_EQ(status.Lines(), Lines{"previous run"});
    EXPECT_EQ(logFiles.Count(), 1u);
    for (const char* name : {"header.txt", "soapbox.txt", "p1.txt", "p2.txt", "p3.txt"})
      EXPECT_EQ(Out(name), "OLD\r\n") << name << " " << index;
    EXPECT_FALSE(fs::exists(in.ErrorsPath));
  }
}

TEST_F(AssembleLogsTest, ALogThatCannotBeOpenedIsReportedAndTheRunGoesOn) {
  WriteContestLogs(src);
  HookedStatus status;
  // The log vanishes after it was listed, and a FIFO takes its place.
  status.trigger = "Processing: CALLB.LOG";
  status.action = [&] {
    fs::remove(src + "/CALLB.LOG");
    ASSERT_EQ(::mkfifo((src + "/CALLB.LOG").c_str(), 0600), 0);
  };
  AssembleLogs(in, logFiles, status);
  EXPECT_EQ(status.lines, Join({"Processing: CALLA.LOG", "Processing: CALLB.LOG",
                                "Could not open: " + src + "/CALLB.LOG", "Processing: CALLC.LOG"},
                               Closing()));
  EXPECT_EQ(Out("header.txt"), "CALLA,LOW,Alice\r\nCALLC,HIGH,N/A\r\n");
  EXPECT_EQ(Out("soapbox.txt"), kContestSoapbox);
  EXPECT_FALSE(fs::exists(out + "/p3.txt"));
  EXPECT_EQ(ReadFile(in.ErrorsPath),
            src + "/calla.log\r\nQSO: 7000 CW 2011-08-20 1300 CALLA 7 ALPHA CALLD 19 DELTA\r\n" +
                "ERROR: frequency out of band\r\n\r\n");
}

TEST_F(AssembleLogsTest, OutputsThatCouldNotBeWrittenAreNamedBeforeTheClosingLines) {
  WriteContestLogs(src);
  fs::create_directory(out + "/a-directory");
  in.HeaderOutFile = out + "/missing/header.txt";
  in.SoapboxOutFile = out + "/a-directory";
  const std::string full = out + "/full-device";
  if (!MakeDevice(full, 1, 7)) GTEST_SKIP() << "cannot create a device node here";
  in.QsoOutFile1 = full;
  in.QsoOutFile2 = out + "/missing/p2.txt";
  in.QsoOutFile3 = "";
  in.ErrorsPath = dir / "no-such-dir/OstrelLogProcErrors.txt";
  EXPECT_EQ(Run(), Join({"Processing: CALLA.LOG", "Processing: CALLB.LOG", "Processing: CALLC.LOG",
                         "Could not write: " + out + "/missing/header.txt",
                         "Could not write: " + out + "/a-directory", "Could not write: " + full,
                         "Could not write: " + out + "/missing/p2.txt",
                         "Could not write: " + in.ErrorsPath},
                        Closing()));
  EXPECT_TRUE(fs::is_directory(out + "/a-directory"));
  EXPECT_TRUE(fs::is_character_file(full));
}

TEST_F(AssembleLogsTest, OnlyOutputsTheRunTriedToWriteAreReported) {
  WriteContestLogs(src);
  const std::string failing = out + "/missing/shared.txt";
  in.HeaderOutFile = failing;
  in.SoapboxOutFile = failing;
  in.ProcessIndex = 1;
  in.QsoOutFile2 = out + "/missing/p2.txt";  // not processed, so never tried
  const std::string full = out + "/full-device";
  if (!MakeDevice(full, 1, 7)) GTEST_SKIP() << "cannot create a device node here";
  in.QsoOutFile3 = full;  // likewise
  EXPECT_EQ(Run(), Join({"Processing: CALLA.LOG", "Processing: CALLB.LOG", "Processing: CALLC.LOG",
                         "Could not write: " + failing, "Could not write: " + failing},
                        Closing()));
  EXPECT_EQ(Out("p1.txt"), kContestP1);
}

TEST_F(AssembleLogsTest, OutputsNamingOneFileShareItInRunOrder) {
  WriteContestLogs(src);
  in.SoapboxOutFile = in.HeaderOutFile;
  in.QsoOutFile2 = out + "/./header.txt";
  EXPECT_EQ(Run(), Join({"Processing: CALLA.LOG", "Processing: CALLB.LOG", "Processing: CALLC.LOG"},
                        Closing()));
  // A log's QSOs are written while it is read, its header record and soapbox block after it.
  EXPECT_EQ(Out("header.txt"), std::string(kContestP2) +
                                   "CALLA,LOW,Alice\r\n"
                                   "CALLA--\r\n Nice contest\r\n 73\r\n\r\n\r\n"
                                   "CALLB,N/A,Bob\r\n"
                                   "CALLC,HIGH,N/A\r\n"
                                   "CALLC--\r\n Soapbox before the call sign\r\n\r\n\r\n");
  EXPECT_FALSE(fs::exists(out + "/soapbox.txt"));
}

TEST_F(AssembleLogsTest, TheErrorsPathIsCutForWritingAndShownWhole) {
  WriteContestLogs(src);
  const std::string longDir = dir / std::string(200, 'e');
  fs::create_directories(longDir);
  in.ErrorsPath = longDir + "/" + std::string(100, 'x') + ".txt";
  const Lines status = Run();
  EXPECT_EQ(status.back(), in.ErrorsPath);
  EXPECT_EQ(ReadFile(in.ErrorsPath.substr(0, 260)), ContestErrors(src));
}

TEST_F(AssembleLogsTest, SoapboxBlocksGoUnderTheLogsOwnCallSign) {
  WriteFile(src + "/a.log", "CALLSIGN: CALLA\nSOAPBOX: from A\n");
  WriteFile(src + "/b.log", "SOAPBOX: from B, which has no call sign\nNAME: Bob\n");
  WriteFile(src + "/c.log", "SOAPBOX: from C\nCALLSIGN: CALLC\n");
  WriteFile(src + "/d.log", "CALLSIGN: CALLD\nSOAPBOX: from D\nCALLSIGN:\n");
  WriteFile(src + "/e.log", "CALLSIGN: CALLE\nSOAPBOX: from E\nCALLSIGN:");
  WriteFile(src + "/f.log", "NAME: CALLSIGN: JOE\nSOAPBOX: from F\n");
  WriteFile(src + "/g.log", "CALLSIGN:   ABCDEFGHIJKLMNOPQRSTUVWXY  \nSOAPBOX: from G\n");
  WriteFile(src + "/h.log", "CALLSIGN: calla\nSOAPBOX: again A\n");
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

TEST_F(AssembleLogsTest, LinesAreHandledAsRead) {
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
  EXPECT_EQ(Run(), Join({"Processing: LINES.LOG"}, Closing()));
  EXPECT_EQ(Out("header.txt"), "CA\0LL,N/A,N/A\r\n"s);
  EXPECT_EQ(Out("soapbox.txt"), "CA\0LL--\r\n "s + std::string(139, 'x') + "\r\n\r\n\r\n");
  EXPECT_EQ(Out("p1.txt"), "40 CW 2011-08-20 1301 CALLA 5 ALPHA CALLB 17 BRAVO\r\n");
  EXPECT_EQ(Out("p2.txt"), "20 CW 2011-08-20 2100 CONT 5 ALPHA CALLB 17 BRAVO\r\n");
  EXPECT_FALSE(fs::exists(out + "/p3.txt"));
  EXPECT_EQ(ReadFile(in.ErrorsPath),
            src + "/lines.log\r\nQSO: 7025 CW 2011-08-20 1303 CALLA 5\tALPHA CALLB 17 BRAVO\r\n" +
                "ERROR: incomplete data\r\n\r\n");
}

TEST_F(AssembleLogsTest, ABadQsoDateIsAnErrorRecordAndTheRunGoesOn) {
  WriteFile(src + "/a.log",
            "CALLSIGN: CALLA\n"
            "QSO: 7025 CW 2011-13-20 1300 CALLA 5 ALPHA CALLB 17 BRAVO\n"
            "QSO: 7025 CW 2011-08-20 1360 CALLA 5 ALPHA CALLB 17 BRAVO\n"
            "QSO: 7025 CW 2011-08-20 1300 CALLA 5 ALPHA CALLB 17 BRAVO\n");
  WriteFile(src + "/b.log", "CALLSIGN: CALLB\nQSO: 7025 CW 2011-08-20 1400 CALLB 1 A CALLA 2 B\n");
  EXPECT_EQ(Run(), Join({"Processing: A.LOG", "Processing: B.LOG"}, Closing()));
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
  EXPECT_EQ(Run(), Join({"Processing: A.CBR", "Processing: C.CBR.TXT"}, Closing()));
  EXPECT_EQ(Out("header.txt"), "CALLA,N/A,N/A\r\nCALLC,N/A,N/A\r\n");
  in.Extension = "";
  EXPECT_EQ(Run(), Join({"Processing: B.LOG"}, Closing()));
}

TEST_F(AssembleLogsTest, AnOverrunKeepsLateQsosInTheirPeriod) {
  WriteFile(src + "/a.log",
            "QSO: 7025 CW 2011-08-20 1609 CALLA 5 ALPHA CALLB 17 BRAVO\n"
            "QSO: 7025 CW 2011-08-20 1610 CALLA 5 ALPHA CALLB 17 BRAVO\n"
            "QSO: 7025 CW 2011-08-21 0809 CALLA 5 ALPHA CALLB 17 BRAVO\n");
  in.OverrunMinutes = 10;
  Run();
  EXPECT_EQ(Out("p1.txt"), "40 CW 2011-08-20 1609 CALLA 5 ALPHA CALLB 17 BRAVO\r\n");
  EXPECT_EQ(Out("p3.txt"), "40 CW 2011-08-21 0809 CALLA 5 ALPHA CALLB 17 BRAVO\r\n");
  EXPECT_EQ(ReadFile(in.ErrorsPath),
            src + "/a.log\r\nQSO: 7025 CW 2011-08-20 1610 CALLA 5 ALPHA CALLB 17 BRAVO\r\n" +
                "ERROR: time is not in any period\r\n\r\n");
}

TEST_F(AssembleLogsTest, DevicesAndLinksAtOutputPathsSurviveTheRun) {
  WriteContestLogs(src);
  const std::string device = out + "/null-device";
  if (!MakeDevice(device, 1, 3)) GTEST_SKIP() << "cannot create a device node here";
  fs::create_symlink("/dev/null", out + "/soapbox-link");
  in.HeaderOutFile = device;
  in.SoapboxOutFile = out + "/soapbox-link";
  in.QsoOutFile1 = device;
  EXPECT_EQ(Run(), Join({"Processing: CALLA.LOG", "Processing: CALLB.LOG", "Processing: CALLC.LOG"},
                        Closing()));
  EXPECT_TRUE(fs::is_character_file(device));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  // The link itself was an old output file: it gave way to the new soapbox file.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out + "/soapbox-link")));
  EXPECT_EQ(Out("soapbox-link"), kContestSoapbox);
}

TEST_F(AssembleLogsTest, EmptyOutputPathsWriteNothingAndSayNothing) {
  WriteContestLogs(src);
  in.HeaderOutFile = "";
  in.SoapboxOutFile = "";
  in.QsoOutFile1 = in.QsoOutFile2 = in.QsoOutFile3 = "";
  EXPECT_EQ(Run(), Join({"Processing: CALLA.LOG", "Processing: CALLB.LOG", "Processing: CALLC.LOG"},
                        Closing()));
  EXPECT_TRUE(fs::is_empty(out));
  EXPECT_EQ(ReadFile(in.ErrorsPath), ContestErrors(src));
}

TEST_F(AssembleLogsTest, ErrorsFileKeptAmongTheLogsIsReadAsItStoodWhenOpened) {
  // Every QSO line of this "log" is an error, and its error records hold QSO lines again: read
  // while it grows, it would feed on itself until the disk is full.
  const std::string record = "QSO: 7000 CW 2011-08-20 1201 CALLA 599 1 CALLB 599 2\r\n";
  std::string before;
  for (int i = 0; i < 2000; ++i)
    before += record;
  in.ErrorsPath = src + "/errors.log";
  WriteFile(in.ErrorsPath, before);

  const Lines status = Run();

  EXPECT_EQ(status.front(), "Processing: ERRORS.LOG");
  const std::string after = ReadFile(in.ErrorsPath);
  ASSERT_EQ(after.substr(0, before.size()), before);
  const std::string one = in.ErrorsPath + "\r\n" +
                          "QSO: 7000 CW 2011-08-20 1201 CALLA 599 1 CALLB 599 2\r\n" +
                          "ERROR: frequency out of band\r\n\r\n";
  std::string expected = before;
  for (int i = 0; i < 2000; ++i)
    expected += one;
  EXPECT_EQ(after, expected);
}

}  // namespace
}  // namespace harvane
