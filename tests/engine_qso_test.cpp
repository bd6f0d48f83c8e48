// SPDX-License-Identifier: GPL-3.0-or-later
// The QSO extractor: bands, fields, periods, the written line and the errors-file records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/cab_qso.h"
#include "engine/date_conversion.h"
#include "engine/line_tests.h"
#include "engine/output_files.h"
#include "engine/text_scan.h"
#include "support/contest.h"
#include "support/temp_dir.h"

namespace harvane {
namespace {

namespace fs = std::filesystem;
using testing::ContestPeriods;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Builds a line with the frequency, mode CW, date and time. The default tail adds six fields, so
// together with "QSO" the line has exactly eleven fields, which Classify needs. A shorter tail
// makes the line incomplete, and fields past the eleventh are left out of the written line. Every
// line ends in CR LF.
std::string Qso(const std::string& freq, const std::string& date, const std::string& time,
                const std::string& rest = " CALLA 5 ALPHA CALLB 17 BRAVO") {
  return "QSO: " + freq + " CW " + date + " " + time + rest + "\r\n";
}

// Without designators, a band holds only frequencies strictly between its edges. For example 1800
// and 2000 both give 0, while 1801 and 1999 give 160. Frequencies outside the six contest bands,
// zero, negatives and values far above any band also give 0.
TEST(BandOfKHz, ContestBandsWithTheirEdgesExcluded) {
  const std::vector<std::pair<long long, int>> cases = {
      {1800, 0},   {1801, 160}, {1999, 160}, {2000, 0},    {3500, 0},   {3501, 80}, {3999, 80},
      {4000, 0},   {7000, 0},   {7001, 40},  {7299, 40},   {7300, 0},   {14000, 0}, {14001, 20},
      {14349, 20}, {14350, 0},  {21000, 0},  {21001, 15},  {21449, 15}, {21450, 0}, {28000, 0},
      {28001, 10}, {29699, 10}, {29700, 0},  {0, 0},       {-7025, 0},  {5000, 0},  {10120, 0},
      {18100, 0},  {24900, 0},  {50100, 0},  {7025000, 0},
  };
  for (const auto& [kHz, band] : cases)
    EXPECT_EQ(BandOfKHz(kHz), band) << kHz;
}

// Turning designators on admits the lower edge of each band, so 7000 gives 40. The upper edge
// stays out, so 7300 still gives 0. One below the lower edge gives 0 either way.
TEST(BandOfKHz, BandDesignatorsCountTheLowerEdgesOnly) {
  // kHz, band without designators, band with them.
  const std::vector<std::tuple<long long, int, int>> cases = {
      {1799, 0, 0},  {1800, 0, 160}, {1801, 160, 160}, {1999, 160, 160}, {2000, 0, 0},
      {3499, 0, 0},  {3500, 0, 80},  {3501, 80, 80},   {3999, 80, 80},   {4000, 0, 0},
      {6999, 0, 0},  {7000, 0, 40},  {7001, 40, 40},   {7299, 40, 40},   {7300, 0, 0},
      {13999, 0, 0}, {14000, 0, 20}, {14001, 20, 20},  {14349, 20, 20},  {14350, 0, 0},
      {20999, 0, 0}, {21000, 0, 15}, {21001, 15, 15},  {21449, 15, 15},  {21450, 0, 0},
      {27999, 0, 0}, {28000, 0, 10}, {28001, 10, 10},  {29699, 10, 10},  {29700, 0, 0},
      {10100, 0, 0}, {18068, 0, 0},  {24890, 0, 0},    {50000, 0, 0},    {0, 0, 0},
      {-7000, 0, 0},
  };
  for (const auto& [kHz, off, on] : cases) {
    // Calling without the flag must give the same result as passing false.
    EXPECT_EQ(BandOfKHz(kHz), off) << kHz;
    EXPECT_EQ(BandOfKHz(kHz, false), off) << kHz;
    EXPECT_EQ(BandOfKHz(kHz, true), on) << kHz << " with designators";
  }
}

// Lower edges are out of band by default, so each one becomes an errors-file record. With
// designators set, the same lines pass and reach the first QSO file. The run repeats with and
// without kHz conversion to show that the written frequency column follows that flag on its own.
TEST(TCabQsoProcess, BandDesignatorsReachTheQsoFilesOnlyWhenSet) {
  const std::vector<std::string> edges = {"1800", "3500", "7000", "14000", "21000", "28000"};
  for (const bool designators : {false, true}) {
    for (const bool convertKHz : {false, true}) {
      TempDir dir;
      {
        OutputFiles outputs;
        // Arguments as these tests use them: the output collection, the three QSO file paths, the
        // process index, whether the mode is written, whether periods get separate files, and
        // whether the frequency is written as a band. Here the mode is left out.
        TCabQso qso(outputs, dir / "p1.txt", "", "", 0, false, true, convertKHz);
        qso.SetErrorsPath(dir / "errors.txt");
        qso.SetLogName("/src/a.log");
        qso.SetPeriods(ContestPeriods());
        if (designators) qso.SetBandDesignators(true);
        for (const std::string& edge : edges) {
          qso.SetLine(Qso(edge, "2011-08-20", "1300", " A B C D E F"));
          // Process returns the classification: 1 for period 1 when designators are on, otherwise
          // kQsoOutOfBand.
          EXPECT_EQ(qso.Process(), designators ? 1 : kQsoOutOfBand) << edge;
        }
        // Commit runs inside the block, so the files are final before the reads below, and the QSO
        // object is gone by then.
        outputs.Commit();
      }
      std::string written, errors;
      const std::vector<std::string> bands = {"160", "80", "40", "20", "15", "10"};
      for (std::size_t i = 0; i < edges.size(); ++i) {
        // The written line drops "QSO" and, with the mode off, "CW". The errors record holds the
        // log name, the stored line, the message and an empty line.
        written += (convertKHz ? bands[i] : edges[i]) + " 2011-08-20 1300 A B C D E F\r\n";
        errors += "/src/a.log\r\nQSO: " + edges[i] +
                  " CW 2011-08-20 1300 A B C D E F\r\nERROR: frequency out of band\r\n\r\n";
      }
      EXPECT_EQ(ReadFile(dir / "p1.txt"), designators ? written : "") << convertKHz;
      EXPECT_EQ(ReadFile(dir / "errors.txt"), designators ? "" : errors) << convertKHz;
    }
  }
}

// Leading blanks and one sign are accepted, then digits are read until any other character. A
// decimal point ends the number, so "14.025" gives 14. No digits after the optional sign gives 0,
// as does "+-1", and leading zeros add nothing.
TEST(LeadingInteger, ReadsDigitsUpToTheFirstOtherCharacter) {
  const std::vector<std::pair<std::string, long long>> cases = {
      {"7025", 7025},   {"  7025", 7025}, {"+7025", 7025},   {"-7025", -7025},
      {"7025.5", 7025}, {"14.025", 14},   {"7025kHz", 7025}, {"abc", 0},
      {"", 0},          {"-", 0},         {"+-1", 0},        {"0007025", 7025},
  };
  for (const auto& [text, value] : cases)
    EXPECT_EQ(LeadingInteger(text), value) << "'" << text << "'";
  // However LeadingInteger handles a digit string too long for long long, the value it returns
  // must not fall into a band.
  EXPECT_EQ(BandOfKHz(LeadingInteger("99999999999999999999999999")), 0);
}

// One Classify case: the input line, the expected result and the band expected afterwards.
struct ClassifyCase {
  std::string name;
  std::string line;
  int result;
  int band;  // -1: Band keeps its previous value
};

// Results: 1 to 3 name a period, 0 means no period, -1 incomplete, -2 out of band, -3 invalid date
// or time. The mixed cases show the order. Ten fields with a bad date and an out-of-band frequency
// still give -1, and a bad month with an out-of-band frequency gives -3. So the field count is
// checked first, then the date, then the band. A -3 leaves Band alone, while -2 sets it to 0.
TEST(TCabQsoClassify, DecidesFieldsThenDateThenBandThenPeriod) {
  // The periods are 20 Aug 1200 to 1559, 20 Aug 2000 to 2359 and 21 Aug 0400 to 0759, with both
  // ends inclusive. The tab-separated line splits only at its colon and so is incomplete.
  // "20110820" passes as a date yet lands in no period, and "7.025" reads as 7 kHz, which is out
  // of band.
  const std::vector<ClassifyCase> cases = {
      {"period 1", Qso("7025", "2011-08-20", "1300"), 1, 40},
      {"period 1 start", Qso("1850", "2011-08-20", "1200"), 1, 160},
      {"period 1 end", Qso("3550", "2011-08-20", "1559"), 1, 80},
      {"before period 1", Qso("7025", "2011-08-20", "1159"), 0, 40},
      {"between periods", Qso("7025", "2011-08-20", "1600"), 0, 40},
      {"period 2 start", Qso("14025", "2011-08-20", "2000"), 2, 20},
      {"period 2 end", Qso("21025", "2011-08-20", "2359"), 2, 15},
      {"period 3 start", Qso("28025", "2011-08-21", "0400"), 3, 10},
      {"period 3 end", Qso("28025", "2011-08-21", "0759"), 3, 10},
      {"after period 3", Qso("28025", "2011-08-21", "0800"), 0, 10},
      {"twelve fields", Qso("7025", "2011-08-20", "1300", " CALLA 5 ALPHA CALLB 17 BRAVO X"), 1,
       40},
      {"ten fields", Qso("7025", "2011-08-20", "1300", " CALLA 5 ALPHA CALLB 17"), -1, -1},
      {"ten fields, bad date, out of band", Qso("7000", "2011-13-01", "1300", " A 5 B C 17"), -1,
       -1},
      {"tabs do not separate",
       "QSO:\t7025\tCW\t2011-08-20\t1300\tCALLA\t5\tALPHA\tCALLB\t17\tBRAVO", -1, -1},
      {"colons separate", "QSO:7025:CW:2011-08-20:1300:CALLA:5:ALPHA:CALLB:17:BRAVO", 1, 40},
      {"leading blanks", "   QSO:  7025  CW 2011-08-20 1300 CALLA 5 ALPHA CALLB 17 BRAVO  ", 1, 40},
      {"invalid month, out of band", Qso("7000", "2011-13-01", "1300"), -3, -1},
      {"invalid time", Qso("7025", "2011-08-20", "2400"), -3, -1},
      {"invalid minutes", Qso("7025", "2011-08-20", "1261"), -3, -1},
      {"short time", Qso("7025", "2011-08-20", "130"), -3, -1},
      {"letters in time", Qso("7025", "2011-08-20", "13h0"), -3, -1},
      {"two-digit year", Qso("7025", "11-08-20", "1300"), -3, -1},
      {"date without dashes", Qso("7025", "20110820", "1300"), 0, 40},
      {"out of band outside periods", Qso("7000", "2011-08-20", "1000"), -2, 0},
      {"out of band inside a period", Qso("7300", "2011-08-20", "1300"), -2, 0},
      {"date without dashes, out of band", Qso("29700", "20110820", "1300"), -2, 0},
      {"frequency not a number", Qso("abc", "2011-08-20", "1300"), -2, 0},
      {"frequency with decimals", Qso("7025.9", "2011-08-20", "1300"), 1, 40},
      {"frequency in MHz", Qso("7.025", "2011-08-20", "1300"), -2, 0},
  };
  OutputFiles outputs;
  // Only Classify is called, so the file paths stay empty.
  TCabQso qso(outputs, "", "", "", 0, true, true, true);
  qso.SetPeriods(ContestPeriods());
  for (const ClassifyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A known band first, to see whether the case changes it.
    qso.SetLine(Qso("14100", "2011-08-20", "1300"));
    ASSERT_EQ(qso.Classify(), 1);
    ASSERT_EQ(qso.Band(), 20);
    qso.SetLine(c.line);
    EXPECT_EQ(qso.Classify(), c.result);
    // A band of -1 in the table means the pre-set 20 should remain.
    EXPECT_EQ(qso.Band(), c.band == -1 ? 20 : c.band);
  }
}

// Periods are tried in order, and the first that holds the time wins. 1530 lies in all three
// periods and gives 1. 1230 lies only in the second and third and gives 2.
TEST(TCabQsoClassify, OverlappingPeriodsAreTriedInOrder) {
  OutputFiles outputs;
  TCabQso qso(outputs, "", "", "", 0, true, true, true);
  const TDateTime start = PeriodDateTime("20-Aug-2011", "1200");
  const TDateTime end = PeriodDateTime("20-Aug-2011", "1600");
  // The periods are given as three start-end pairs of TDateTime, each built from a day text and an
  // hhmm text.
  qso.SetPeriods({{{PeriodDateTime("20-Aug-2011", "1500"), end}, {start, end}, {start, end}}});
  qso.SetLine(Qso("7025", "2011-08-20", "1530"));
  EXPECT_EQ(qso.Classify(), 1);
  qso.SetLine(Qso("7025", "2011-08-20", "1230"));
  EXPECT_EQ(qso.Classify(), 2);
}

// The overrun moves only each period's end. Period 1 ends at 1559, so with 10 minutes 1609 still
// belongs and 1610 does not, while 1159 stays before the unchanged start. Period 2 ends at 2359,
// so 60 minutes reach 0059 on the next day. With 300 minutes period 1 reaches 2059.
TEST(TCabQsoClassify, AnOverrunExtendsEachPeriodUpToItsEndPlusTheMinutes) {
  OutputFiles outputs;
  TCabQso qso(outputs, "", "", "", 0, true, true, true);
  qso.SetPeriods(ContestPeriods());
  struct Case {
    int overrun;
    std::string date, time;
    int result;
  };
  const std::vector<Case> cases = {
      {0, "2011-08-20", "1600", 0},
      {10, "2011-08-20", "1609", 1},
      {10, "2011-08-20", "1610", 0},
      {10, "2011-08-20", "1159", 0},
      {10, "2011-08-21", "0809", 3},
      {10, "2011-08-21", "0810", 0},
      {60, "2011-08-21", "0059", 2},
      {60, "2011-08-21", "0100", 0},
      {0, "2011-08-20", "1559", 1},
      // Period 1 stretched over the start of period 2 still wins.
      {300, "2011-08-20", "2030", 1},
  };
  for (const Case& c : cases) {
    // The allowance is changed between lines on the same object.
    qso.SetOverrunMinutes(c.overrun);
    qso.SetLine(Qso("7025", c.date, c.time));
    EXPECT_EQ(qso.Classify(), c.result) << c.overrun << " min, " << c.date << " " << c.time;
  }
}

// Sweeps period ends in steps of 7 minutes across the day, against a range of allowances. The
// minute at end plus overrun must still be in period 1, and the minute after it must be out. For
// example, an end of 0700 with 15 minutes gives 1 at 0715 and 0 at 0716. Periods 2 and 3 start at
// that same end, so with the same allowance they cover no minute beyond period 1's.
TEST(TCabQsoClassify, AQsoAtExactlyEndPlusOverrunBelongsForEveryEndAndAllowance) {
  OutputFiles outputs;
  TCabQso qso(outputs, "", "", "", 0, true, true, true);
  char hhmm[16];
  char later[16];
  for (int end = 0; end < 24 * 60 - 1; end += 7) {
    // The end text is also kept for the failure messages.
    std::snprintf(hhmm, sizeof hhmm, "%02d%02d", end / 60, end % 60);
    const TDateTime endTime = PeriodDateTime("20-Aug-2011", hhmm);
    qso.SetPeriods({{{PeriodDateTime("20-Aug-2011", "0000"), endTime},
                     {endTime, endTime},
                     {endTime, endTime}}});
    for (const int overrun : {1, 3, 5, 10, 13, 15, 29, 30, 45, 59, 60, 90, 120}) {
      const int at = end + overrun;
      // Skips pairs whose minute after end plus overrun would reach 2400 or more, which cannot be
      // written as an hhmm time on the same day.
      if (at + 1 >= 24 * 60) continue;
      qso.SetOverrunMinutes(overrun);
      std::snprintf(later, sizeof later, "%02d%02d", at / 60, at % 60);
      qso.SetLine(Qso("7025", "2011-08-20", later));
      ASSERT_EQ(qso.Classify(), 1) << "end " << hhmm << " + " << overrun << " min";
      std::snprintf(later, sizeof later, "%02d%02d", (at + 1) / 60, (at + 1) % 60);
      qso.SetLine(Qso("7025", "2011-08-20", later));
      // The minute after must fall outside every period.
      ASSERT_EQ(qso.Classify(), 0) << "end " << hhmm << " + " << overrun << " min + 1";
    }
  }
}

// SetLine drops the CR LF, collapses runs of spaces to one space and the run of tabs here to one
// tab, and turns the trailing run into a single space. It then keeps at most 100 characters of the
// result.
TEST(TCabQsoSetLine, StoresTheCollapsedLineCutAt100) {
  OutputFiles outputs;
  TCabQso qso(outputs, "", "", "", 0, true, true, true);
  qso.SetLine("QSO:  7025\t\tCW   2011-08-20  1300 CALLA  5 ALPHA CALLB 17 BRAVO  \r\n");
  EXPECT_EQ(qso.Line(), "QSO: 7025\tCW 2011-08-20 1300 CALLA 5 ALPHA CALLB 17 BRAVO ");
  // The 101 X's push the collapsed line past 100, so only its first 100 characters remain.
  const std::string longLine = "QSO: 7025 CW 2011-08-20 1300 " + std::string(101, 'X') + "\r\n";
  qso.SetLine(longLine);
  EXPECT_EQ(qso.Line(), longLine.substr(0, 100));
}

// How the written line should look for one pair of output flags.
struct OutputLineCase {
  bool convertKHz;
  bool includeMode;
  std::string written;
};

// The written line omits "QSO", shows the band or the frequency as given depending on convertKHz,
// and includes the mode only when asked. It keeps fields up to the eleventh, so THIRTEENTH is
// lost. A tab inside a field is copied unchanged.
TEST(TCabQsoProcess, WritesTheLineTheFlagsAskFor) {
  const std::string line =
      "QSO:  7025.5   CW 2011-08-20 1201 CALLA 5 ALPHA CALLB\t17 BRAVO TWELFTH THIRTEENTH\r\n";
  const std::vector<OutputLineCase> cases = {
      {true, true, "40 CW 2011-08-20 1201 CALLA 5 ALPHA CALLB\t17 BRAVO TWELFTH\r\n"},
      {true, false, "40 2011-08-20 1201 CALLA 5 ALPHA CALLB\t17 BRAVO TWELFTH\r\n"},
      {false, true, "7025.5 CW 2011-08-20 1201 CALLA 5 ALPHA CALLB\t17 BRAVO TWELFTH\r\n"},
      {false, false, "7025.5 2011-08-20 1201 CALLA 5 ALPHA CALLB\t17 BRAVO TWELFTH\r\n"},
  };
  // The tab joins CALLB and 17 into one field, so the eleventh field is TWELFTH.
  for (const OutputLineCase& c : cases) {
    TempDir dir;
    {
      OutputFiles outputs;
      TCabQso qso(outputs, dir / "p1.txt", dir / "p2.txt", dir / "p3.txt", 0, c.includeMode, true,
                  c.convertKHz);
      qso.SetErrorsPath(dir / "errors.txt");
      qso.SetPeriods(ContestPeriods());
      qso.SetLine(line);
      qso.Process();
      // This line ends in a bare LF, yet its written line ends in CR LF like the first.
      qso.SetLine("QSO: 7025 CW 2011-08-20 1201 CALLA 5 ALPHA CALLB 17 BRAVO\n");
      qso.Process();
      outputs.Commit();
    }
    const std::string plain = std::string(c.convertKHz ? "40" : "7025") +
                              (c.includeMode ? " CW" : "") +
                              " 2011-08-20 1201 CALLA 5 ALPHA CALLB 17 BRAVO\r\n";
    EXPECT_EQ(ReadFile(dir / "p1.txt"), c.written + plain) << c.convertKHz << " " << c.includeMode;
    // With only period-1 QSOs, no errors file is created at all.
    EXPECT_FALSE(fs::exists(dir / "errors.txt"));
  }
}

// Each frequency sits just inside a band edge. With conversion on, the first column becomes the
// band in metres, and the mode is left out.
TEST(TCabQsoProcess, BandsAreWrittenInMetres) {
  TempDir dir;
  {
    OutputFiles outputs;
    TCabQso qso(outputs, dir / "p1.txt", "", "", 0, false, true, true);
    qso.SetPeriods(ContestPeriods());
    for (const char* freq : {"1801", "3999", "7001", "14349", "21001", "29699"}) {
      qso.SetLine(Qso(freq, "2011-08-20", "1300", " A B C D E F"));
      qso.Process();
    }
    outputs.Commit();
  }
  EXPECT_EQ(ReadFile(dir / "p1.txt"),
            "160 2011-08-20 1300 A B C D E F\r\n80 2011-08-20 1300 A B C D E F\r\n"
            "40 2011-08-20 1300 A B C D E F\r\n20 2011-08-20 1300 A B C D E F\r\n"
            "15 2011-08-20 1300 A B C D E F\r\n10 2011-08-20 1300 A B C D E F\r\n");
}

// One process-index run: the index, the separate-files flag and the expected file contents.
struct ModeCase {
  int processIndex;
  bool separateFiles;
  // Expected content of the three QSO files afterwards; "-" for a file that must not exist.
  std::string file1, file2, file3;
};

// The five lines are one QSO per period, one at 1800 outside every period, and a repeat of the
// period-1 QSO. Index 0 with separate files writes each period to its own file; without them, all
// periods go to the first file in input order. A nonzero index writes only that period to its
// file, leaves the other files as they were, and drops the other periods' QSOs without error
// records. Files the run writes lose their old content, but the errors file is appended to.
TEST(TCabQsoProcess, TheProcessIndexDecidesWhichFilesAreDeletedAndWritten) {
  const std::string old = "OLD\r\n";
  const std::string l1 = "40 2011-08-20 1300 CALLA 5 ALPHA CALLB 17 BRAVO\r\n";
  const std::string l2 = "20 2011-08-20 2100 CALLA 5 ALPHA CALLB 17 BRAVO\r\n";
  const std::string l3 = "15 2011-08-21 0500 CALLA 5 ALPHA CALLB 17 BRAVO\r\n";
  const std::vector<ModeCase> cases = {
      {0, true, l1 + l1, l2, l3},   {0, false, l1 + l2 + l3 + l1, old, old},
      {1, true, l1 + l1, old, old}, {1, false, l1 + l1, old, old},
      {2, true, old, l2, old},      {2, false, old, l2, old},
      {3, true, old, old, l3},      {3, false, old, old, l3},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "index " << c.processIndex << ", separate " << c.separateFiles);
    TempDir dir;
    // Every QSO file starts as OLD, so a file the run leaves alone is visible, and the errors file
    // starts with an earlier record.
    for (const char* name : {"p1.txt", "p2.txt", "p3.txt"})
      WriteFile(dir / name, old);
    WriteFile(dir / "errors.txt", "EARLIER\r\n");
    {
      OutputFiles outputs;
      TCabQso qso(outputs, dir / "p1.txt", dir / "p2.txt", dir / "p3.txt", c.processIndex, false,
                  c.separateFiles, true);
      qso.SetErrorsPath(dir / "errors.txt");
      qso.SetPeriods(ContestPeriods());
      qso.SetLogName("/logs/calla.log");
      for (const std::string& line :
           {Qso("7025", "2011-08-20", "1300"), Qso("14025", "2011-08-20", "2100"),
            Qso("21025", "2011-08-21", "0500"), Qso("7025", "2011-08-20", "1800"),
            Qso("7025", "2011-08-20", "1300")}) {
        qso.SetLine(line);
        qso.Process();
      }
      outputs.Commit();
    }
    EXPECT_EQ(ReadFile(dir / "p1.txt"), c.file1);
    EXPECT_EQ(ReadFile(dir / "p2.txt"), c.file2);
    EXPECT_EQ(ReadFile(dir / "p3.txt"), c.file3);
    // The QSO outside all periods is an error whatever the mode.
    EXPECT_EQ(ReadFile(dir / "errors.txt"),
              "EARLIER\r\n/logs/calla.log\r\nQSO: 7025 CW 2011-08-20 1800 CALLA 5 ALPHA CALLB 17 "
              "BRAVO\r\nERROR: time is not in any period\r\n\r\n");
  }
}

// Construction marks files for replacement without touching them, so all three still exist before
// Commit. Index 0 with separate files marks all three, index 0 without them marks only the first,
// and a nonzero index marks only its own file.
TEST(TCabQsoConstruction, OnlyTheFilesThisRunWillWriteAreReplaced) {
  struct Case {
    int processIndex;
    bool separateFiles;
    bool deleted1, deleted2, deleted3;
  };
  const std::vector<Case> cases = {
      {0, true, true, true, true},   {0, false, true, false, false},
      {1, true, true, false, false}, {1, false, true, false, false},
      {2, true, false, true, false}, {2, false, false, true, false},
      {3, true, false, false, true}, {3, false, false, false, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    for (const char* name : {"p1.txt", "p2.txt", "p3.txt"})
      WriteFile(dir / name, "OLD");
    OutputFiles outputs;
    TCabQso qso(outputs, dir / "p1.txt", dir / "p2.txt", dir / "p3.txt", c.processIndex, true,
                c.separateFiles, true);
    for (const char* name : {"p1.txt", "p2.txt", "p3.txt"})
      EXPECT_TRUE(fs::exists(dir / name)) << "removed before the run completed: " << name;
    // Without a record, a file that the run writes is gone when the run completes.
    outputs.Commit();
    EXPECT_EQ(!fs::exists(dir / "p1.txt"), c.deleted1) << c.processIndex << c.separateFiles;
    EXPECT_EQ(!fs::exists(dir / "p2.txt"), c.deleted2) << c.processIndex << c.separateFiles;
    EXPECT_EQ(!fs::exists(dir / "p3.txt"), c.deleted3) << c.processIndex << c.separateFiles;
  }
}

// Replacement at Commit leaves a directory and a FIFO standing where an output path points.
TEST(TCabQsoConstruction, NeverDeletesADirectoryOrASpecialFile) {
  TempDir dir;
  fs::create_directory(dir / "p1.txt");
  ASSERT_EQ(::mkfifo((dir / "p2.txt").c_str(), 0600), 0);
  WriteFile(dir / "target.txt", "TARGET");
  fs::create_symlink(dir / "target.txt", dir / "p3.txt");
  OutputFiles outputs;
  TCabQso qso(outputs, dir / "p1.txt", dir / "p2.txt", dir / "p3.txt", 0, true, true, true);
  outputs.Commit();
  EXPECT_TRUE(fs::is_directory(dir / "p1.txt"));
  EXPECT_TRUE(fs::is_fifo(dir / "p2.txt"));
  // A link is removed itself; what it pointed to stays.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "p3.txt")));
  EXPECT_EQ(ReadFile(dir / "target.txt"), "TARGET");
}

// OutputIndex turns a period result into a zero-based file index. With index 0 and separate files
// it is the result minus one. With index 0 and one file it is always 0. With a nonzero index it is
// the process index minus one, whatever the flag; for example, index 2 gives 1 for result 2 either
// way.
TEST(TCabQsoOutputIndex, FollowsTheProcessIndexThenTheSeparateFilesFlag) {
  struct Case {
    int processIndex;
    bool separateFiles;
    int result, index;
  };
  const std::vector<Case> cases = {
      {0, true, 1, 0},  {0, true, 2, 1}, {0, true, 3, 2}, {0, false, 1, 0}, {0, false, 2, 0},
      {0, false, 3, 0}, {1, true, 1, 0}, {2, true, 2, 1}, {2, false, 2, 1}, {3, false, 3, 2},
  };
  for (const Case& c : cases) {
    OutputFiles outputs;
    const TCabQso qso(outputs, "", "", "", c.processIndex, false, c.separateFiles, false);
    EXPECT_EQ(qso.OutputIndex(c.result), c.index)
        << c.processIndex << " " << c.separateFiles << " " << c.result;
  }
}

// Four bad lines from one log give one record each, in order: too few fields, hour 25, a lower
// band edge, and a day after the contest. The log name then changes, and the next record carries
// the new name.
TEST(TCabQsoErrors, EachBadQsoIsAFourLineRecord) {
  TempDir dir;
  const std::string errors = dir / "errors.txt";
  // The 100-character cut falls inside the long call, so the result is decided on the cut line
  // even though the raw text had every field.
  const std::string cut =
      "QSO: 7025 CW 2011-08-20 1300 CALLA 5 ALPHA " + std::string(60, 'C') + " 17 BRAVO";
  {
    OutputFiles outputs;
    TCabQso qso(outputs, dir / "p1.txt", dir / "p2.txt", dir / "p3.txt", 0, true, true, true);
    qso.SetErrorsPath(errors);
    qso.SetPeriods(ContestPeriods());
    qso.SetLogName("/src/calla.log");
    for (const std::string& line :
         {Qso("7025", "2011-08-20", "1300", " CALLA 5"), Qso("7025", "2011-08-20", "2500"),
          Qso("7000", "2011-08-20", "1300"), Qso("7025", "2011-08-22", "1300")}) {
      qso.SetLine(line);
      qso.Process();
    }
    qso.SetLogName("/src/sub/callb.log");
    qso.SetLine(cut + "\r\n");
    qso.Process();
    outputs.Commit();
  }
  EXPECT_EQ(ReadFile(errors),
            "/src/calla.log\r\nQSO: 7025 CW 2011-08-20 1300 CALLA 5\r\nERROR: incomplete data\r\n"
            "\r\n"
            "/src/calla.log\r\nQSO: 7025 CW 2011-08-20 2500 CALLA 5 ALPHA CALLB 17 BRAVO\r\n"
            "ERROR: invalid date or time\r\n\r\n"
            "/src/calla.log\r\nQSO: 7000 CW 2011-08-20 1300 CALLA 5 ALPHA CALLB 17 BRAVO\r\n"
            "ERROR: frequency out of band\r\n\r\n"
            "/src/calla.log\r\nQSO: 7025 CW 2011-08-22 1300 CALLA 5 ALPHA CALLB 17 BRAVO\r\n"
            "ERROR: time is not in any period\r\n\r\n"
            // Eleven fields before the cut at 100 characters, nine after it.
            "/src/sub/callb.log\r\n" +
                cut.substr(0, 100) + "\r\nERROR: incomplete data\r\n\r\n");
  // No QSO was written, so no QSO file is created, although all three were given paths.
  for (const char* name : {"p1.txt", "p2.txt", "p3.txt"})
    EXPECT_FALSE(fs::exists(dir / name)) << name;
}

// Each non-positive result has its own message text, which is written as the third line of its
// record.
TEST(TCabQsoErrors, MessagesOfEveryResult) {
  EXPECT_EQ(QsoErrorMessage(0), "ERROR: time is not in any period");
  EXPECT_EQ(QsoErrorMessage(-1), "ERROR: incomplete data");
  EXPECT_EQ(QsoErrorMessage(-2), "ERROR: frequency out of band");
  EXPECT_EQ(QsoErrorMessage(-3), "ERROR: invalid date or time");
}

// An errors path longer than 260 characters and a 300-character log name are both used whole.
// "QSO: 1" has only two fields, so it gives an incomplete-data record.
TEST(TCabQsoErrors, LogNameAndErrorsPathAreNeverCut) {
  TempDir dir;
  const std::string longDir = dir / std::string(200, 'd');
  fs::create_directories(longDir);
  const std::string errors = longDir + "/" + std::string(100, 'e') + ".txt";
  ASSERT_GT(errors.size(), 260u);
  const std::string logName = "/" + std::string(299, 'n');
  {
    OutputFiles outputs;
    TCabQso qso(outputs, "", "", "", 0, true, true, true);
    qso.SetErrorsPath(errors);
    qso.SetPeriods(ContestPeriods());
    qso.SetLogName(logName);
    qso.SetLine("QSO: 1\r\n");
    qso.Process();
    outputs.Commit();
  }
  // A file at the first 260 characters of the path would mean the path had been cut.
  EXPECT_FALSE(fs::exists(errors.substr(0, 260)));
  EXPECT_EQ(ReadFile(errors), logName + "\r\nQSO: 1\r\nERROR: incomplete data\r\n\r\n");
}

// In the log name, line feed, carriage return and the escape byte each become '?'. DEL and bytes
// above 0x7f are written unchanged, so the name stays on the first line of its record.
TEST(TCabQsoErrors, ControlCharactersInTheLogNameShowAsQuestionMarks) {
  TempDir dir;
  {
    OutputFiles outputs;
    TCabQso qso(outputs, "", "", "", 0, true, true, true);
    qso.SetErrorsPath(dir / "errors.txt");
    qso.SetPeriods(ContestPeriods());
    qso.SetLogName("/logs/evil\nProcessing: FAKE.LOG\r\x1b[2J\x7f\xc3\xa9.log");
    qso.SetLine("QSO: 1\r\n");
    qso.Process();
    outputs.Commit();
  }
  EXPECT_EQ(ReadFile(dir / "errors.txt"),
            "/logs/evil?Processing: FAKE.LOG??[2J\x7f\xc3\xa9.log\r\nQSO: 1\r\n"
            "ERROR: incomplete data\r\n\r\n");
}

// With empty QSO paths and an empty errors path, both the written line and the error record are
// dropped. The QSO object goes out of scope without Commit.
TEST(TCabQsoErrors, MissingOutputsLoseTheirLinesQuietly) {
  TempDir dir;
  OutputFiles outputs;
  {
    TCabQso qso(outputs, "", "", "", 0, true, true, true);
    qso.SetErrorsPath("");
    qso.SetPeriods(ContestPeriods());
    qso.SetLine(Qso("7025", "2011-08-20", "1300"));
    qso.Process();
    qso.SetLine(Qso("7000", "2011-08-20", "1300"));
    qso.Process();
  }
  // FailedPaths must stay empty even though both lines had nowhere to go.
  EXPECT_EQ(outputs.FailedPaths(), std::vector<std::string>{});
}

// The stored line and the written records against a plain model: collapse the blanks, cut at
// 100 characters, split at ':' and ' ', over many generated lines with mixed separators.
TEST(TCabQsoSetLine, MatchesCollapsingThenCuttingThenSplitting) {
  // Tokens include a field holding a tab and a 40-character run, so lines can pass 100 characters
  // and split differently from how they were built.
  const std::vector<std::string> tokens = {
      "QSO",   "14025", "7000", "CW",   "2011-08-20",        "1201", "2011-08-21", "0430",
      "G4AAA", "599",   "001",  "x\ty", std::string(40, 'L')};
  const std::vector<std::string> separators = {" ",  "  ", ":",      " : ", "\t",  " \t ",
                                               "\r", "\n", " \r\n ", "::",  "\t\t"};
  // A fixed seed and a linear congruential step make every run generate the same 20000 lines. The
  // bits above the lowest 16 pick each index.
  unsigned state = 12345;
  const auto next = [&state](std::size_t n) {
    state = state * 1103515245u + 12345u;
    return static_cast<std::size_t>((state >> 16) % n);
  };

  TempDir dir;
  const std::string out = dir / "p.txt";
  const std::string errors = dir / "errors.txt";
  std::string expectedOut;
  std::string expectedErrors;
  {
    OutputFiles outputs;
    TCabQso qso(outputs, out, "", "", 0, true, false, true);
    qso.SetErrorsPath(errors);
    qso.SetLogName("L.LOG");
    qso.SetPeriods(ContestPeriods());
    for (int i = 0; i < 20000; ++i) {
      // About one line in four starts with blanks, and up to 15 separator-token pairs follow.
      std::string raw = next(4) == 0 ? "  QSO:" : "QSO:";
      const std::size_t count = next(16);
      for (std::size_t t = 0; t < count; ++t) {
        raw += separators[next(separators.size())];
        raw += tokens[next(tokens.size())];
      }
      // About half the lines end in CR LF; the rest end at their last token.
      if (next(2) == 0) raw += "\r\n";
      qso.SetLine(raw);

      std::string line;
      // The model collapses with the same limit of 100, cuts, and compares the result with what
      // SetLine stored.
      CollapseBlanks(line, raw, 100);
      line.resize(std::min<std::size_t>(line.size(), 100));
      ASSERT_EQ(std::string(qso.Line()), line) << raw;

      std::vector<std::string> fields;
      std::string field;
      // The extra space at the end flushes the last field, and empty pieces between adjacent
      // separators are skipped.
      for (const char c : line + " ") {
        if (c == ' ' || c == ':') {
          if (!field.empty()) fields.push_back(field);
          field.clear();
        } else {
          field += c;
        }
      }
      // The model follows Classify's order. Fewer than eleven fields is incomplete; after that
      // come a date that QsoMilliseconds rejects, a frequency whose band is 0, and the three
      // periods with both ends inclusive.
      int result = kQsoIncomplete;
      if (fields.size() >= 11) {
        const std::optional<std::int64_t> when = QsoMilliseconds(fields[3], fields[4]);
        if (!when) {
          result = kQsoInvalidDateTime;
        } else if (BandOfKHz(LeadingInteger(fields[1])) == 0) {
          result = kQsoOutOfBand;
        } else {
          const auto within = [&](const char* date, const char* from, const char* to) {
            return *when >= ToMilliseconds(PeriodDateTime(date, from)) &&
                   *when <= ToMilliseconds(PeriodDateTime(date, to));
          };
          // One file for all periods: every period's QSO goes to it.
          result = within("20-Aug-2011", "1200", "1559") || within("20-Aug-2011", "2000", "2359") ||
                           within("21-Aug-2011", "0400", "0759")
                       ? 1
                       : kQsoNoPeriod;
        }
      }
      if (result == 1) {
        // With the mode included, the written line is the band followed by fields 2 to 10. So
        // "QSO", the raw frequency and any field past the eleventh are left out.
        expectedOut += std::to_string(BandOfKHz(LeadingInteger(fields[1])));
        for (std::size_t f = 2; f < 11; ++f)
          expectedOut += " " + fields[f];
        expectedOut += "\r\n";
      } else {
        // Each failing line gives a record with the log name, the stored line, the message for its
        // result and an empty line.
        expectedErrors +=
            "L.LOG\r\n" + line + "\r\n" + std::string(QsoErrorMessage(result)) + "\r\n\r\n";
      }
      // Process runs after the expectation is built, and its output is checked only once the whole
      // batch has been committed.
      qso.Process();
    }
    outputs.Commit();
  }
  // At least one generated line must land in a period, or the comparison of the written file would
  // prove nothing.
  EXPECT_FALSE(expectedOut.empty());
  EXPECT_EQ(ReadFile(out), expectedOut);
  EXPECT_EQ(ReadFile(errors), expectedErrors);
}

// The plain reference for a QSO line: CollapseBlanks, the cut at 100 and the split at ' ' and ':'.
struct SplitLine {
  std::string line;
  std::vector<std::string> fields;  // the first eleven
};

// Builds the expected stored line with CollapseBlanks and the cut at kQsoLineLimit. It then splits
// at blanks and colons, keeping no more than QsoFields::kMax fields.
SplitLine ReferenceSplit(const std::string& raw) {
  SplitLine split;
  CollapseBlanks(split.line, raw, kQsoLineLimit);
  split.line.resize(std::min(split.line.size(), kQsoLineLimit));
  std::string field;
  for (const char c : split.line + " ") {
    if (c != ' ' && c != ':') {
      field += c;
    } else if (!field.empty()) {
      // Fields beyond QsoFields::kMax are read but not stored.
      if (split.fields.size() < QsoFields::kMax) split.fields.push_back(field);
      field.clear();
    }
  }
  return split;
}

// Rebuilds each field's text from the offsets a scan recorded. Start(i) is the first byte and
// End(i) is one past the last, both relative to text, and only the first Count fields are read.
std::vector<std::string> FieldTexts(const char* text, const QsoFields& fields) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < fields.Count; ++i)
    texts.emplace_back(text + fields.Start(i), fields.End(i) - fields.Start(i));
  return texts;
}

using CollapseForm = std::size_t (*)(std::string_view, char*, QsoFields&);
using PlainForm = bool (*)(const char*, std::size_t, QsoFields&);

// Lines of every length up to 300 built from tokens and separators that meet at every place of the
// 16- and 64-byte blocks the fast forms work in: long runs of blanks and tabs, line ends inside
// runs and fields, colons, the control characters next to tab and line feed.
std::vector<std::string> GeneratedLines() {
  // Tokens include vertical tab, form feed, a lone CR, a field with a line feed inside, other
  // control and non-ASCII bytes, and runs of 40 and 70 characters. Together these make fields and
  // blank runs cross block boundaries.
  const std::vector<std::string> tokens = {
      "QSO",  "14025", "7000", "CW",   "2011-08-20",         "1201",      "x\ty",
      "A",    "599",   "\x0b", "\x0c", std::string(40, 'L'), "\xe9t\xe9", "0",
      "K1AB", "\r",    "Z\nZ", "\x1a", std::string(70, 'M'), "\0",        "-"};
  const std::vector<std::string> separators = {
      " ",        "  ", ":",    " : ", "\t",  " \t ", "\r", "\n",
      " \r\n ",   "::", "\t\t", " \n", "\r ", "\n\t", ": ", std::string(60, ' '),
      "\t \r\n\t"};
  // The seed differs from the earlier batch, so these lines differ from it.
  unsigned state = 20110820;
  const auto next = [&state](std::size_t n) {
    state = state * 1103515245u + 12345u;
    return static_cast<std::size_t>((state >> 16) % n);
  };
  // Fixed edge lines come first: empty, a lone blank, a lone line feed, "QSO:" with and without
  // blanks, exactly 100 and 101 characters, and 300 blanks before two short fields.
  std::vector<std::string> lines = {"",
                                    " ",
                                    "\n",
                                    "QSO:",
                                    "   QSO:  ",
                                    std::string(100, 'A'),
                                    std::string(101, 'A'),
                                    std::string(300, ' ') + "A B"};
  for (int i = 0; i < 30000; ++i) {
    std::string raw = next(3) == 0 ? "  QSO:" : "QSO:";
    const std::size_t count = next(24);
    // No token is added once the line reaches 300 characters, though the last pair added may carry
    // it past.
    for (std::size_t t = 0; t < count && raw.size() < 300; ++t) {
      raw += separators[next(separators.size())];
      raw += tokens[next(tokens.size())];
    }
    // About a quarter of the lines end in CR LF and a quarter in a bare LF.
    if (next(2) == 0) raw += next(2) == 0 ? "\r\n" : "\n";
    lines.push_back(raw);
  }
  return lines;
}

// Each form the build has, beside the one it chose.
std::vector<std::pair<const char*, CollapseForm>> CollapseForms() {
  // The scalar form is always tested, and the SSE2 form only in builds where HARVANE_SSE2_SCANS is
  // set.
  std::vector<std::pair<const char*, CollapseForm>> forms = {{"scalar", CollapseQsoLineScalar}};
#if HARVANE_SSE2_SCANS
  forms.emplace_back("SSE2", CollapseQsoLineSse2);
#endif
  return forms;
}

std::vector<std::pair<const char*, PlainForm>> PlainForms() {
  std::vector<std::pair<const char*, PlainForm>> forms = {{"scalar", SplitPlainQsoLineScalar}};
#if HARVANE_SSE2_SCANS
  forms.emplace_back("SSE2", SplitPlainQsoLineSse2);
#endif
  return forms;
}

// Every generated line goes through every collapse form. Both the collapsed text and the field
// offsets must equal the reference.
TEST(QsoLineScan, EveryCollapseFormMatchesCollapseBlanksAndTheSplit) {
  for (const std::string& raw : GeneratedLines()) {
    const SplitLine expected = ReferenceSplit(raw);
    for (const auto& [name, collapse] : CollapseForms()) {
      // Stale bytes in the buffer and in the fields must not show through.
      char line[kQsoLineBufferSize];
      // The buffer is filled with 'S', the bounds with 99 and Count with 42 beforehand, so
      // anything a form fails to overwrite shows in the comparison.
      std::memset(line, 'S', sizeof line);
      QsoFields fields;
      std::memset(fields.Bound, 99, sizeof fields.Bound);
      fields.Count = 42;
      // The form returns the collapsed length, and only that many bytes of the buffer are
      // compared.
      const std::size_t length = collapse(raw, line, fields);
      ASSERT_EQ(std::string(line, length), expected.line)
          << name << " " << ::testing::PrintToString(raw);
      ASSERT_EQ(FieldTexts(line, fields), expected.fields)
          << name << " " << ::testing::PrintToString(raw);
    }
  }
}

// The plain forms split a line in its own buffer and report whether it was plain. Any line they
// refuse must be left to the collapse.
TEST(QsoLineScan, PlainLinesAreSplitInPlaceAndEveryOtherLineIsLeftToTheCollapse) {
  std::size_t plain = 0;
  for (const std::string& raw : GeneratedLines()) {
    // Lines longer than kQsoLineLimit are never handed to the plain forms.
    if (raw.size() > kQsoLineLimit) continue;
    // Plain: no tab, vertical tab or form feed, and line ends only at the very end.
    const std::size_t body = raw.find_last_not_of("\r\n") + 1;
    const bool expectPlain =
        raw.substr(0, body).find_first_of("\t\n\x0b\x0c\r") == std::string::npos;
    const SplitLine expected = ReferenceSplit(raw);
    for (const auto& [name, split] : PlainForms()) {
      char buffer[kQsoLineBufferSize];
      // The bytes past the line are tabs, which a plain line may not contain.
      std::memset(buffer, '\t', sizeof buffer);
      std::memcpy(buffer, raw.data(), raw.size());
      QsoFields fields;
      ASSERT_EQ(split(buffer, raw.size(), fields), expectPlain)
          << name << " " << ::testing::PrintToString(raw);
      // Fields are compared only for lines the form accepted as plain.
      if (expectPlain) {
        ASSERT_EQ(FieldTexts(buffer, fields), expected.fields)
            << name << " " << ::testing::PrintToString(raw);
      }
    }
    plain += expectPlain;
  }
  // More than 1000 lines must take the plain road, so the checks above are not vacuous.
  EXPECT_GT(plain, 1000u);
}

// Each line is a variant of one period-1 QSO: a bare LF, exactly 100 and 101 characters padded
// with blanks, a doubled CR, a CR inside the line, a trailing tab, and a trailing vertical tab.
TEST(TCabQsoSetLine, LinesAboveAHundredBytesAndUnusualLinesTakeTheSameRoad) {
  // The stored line and the classification do not depend on which road SetLine took.
  OutputFiles outputs;
  TCabQso qso(outputs, "", "", "", 0, true, true, true);
  qso.SetPeriods(ContestPeriods());
  const std::string base = "QSO: 7025 CW 2011-08-20 1300 CALLA 5 ALPHA CALLB 17 BRAVO";
  const std::vector<std::string> lines = {
      base + "\n",
      base + std::string(100 - base.size(), ' '),
      base + std::string(101 - base.size(), ' '),
      base + "\r\r\n",
      "QSO: 7025 CW 2011-08-20\r 1300 CALLA 5 ALPHA CALLB 17 BRAVO\n",
      "QSO: 7025 CW 2011-08-20 1300 CALLA 5 ALPHA CALLB 17 BRAVO\t\n",
      "QSO: 7025 CW 2011-08-20 1300 CALLA 5 ALPHA CALLB 17 BRAVO \x0b\n",
  };
  for (const std::string& raw : lines) {
    qso.SetLine(raw);
    // The stored line is checked against the reference split.
    EXPECT_EQ(std::string(qso.Line()), ReferenceSplit(raw).line) << ::testing::PrintToString(raw);
    EXPECT_EQ(qso.Classify(), 1) << ::testing::PrintToString(raw);
  }
}

// With process index 2, Process still returns Classify's result for every line, including the
// period-1 line this run does not write.
TEST(TCabQsoProcess, ReturnsTheResultOfClassify) {
  TempDir dir;
  OutputFiles outputs;
  TCabQso qso(outputs, dir / "p1.txt", dir / "p2.txt", dir / "p3.txt", 2, true, true, true);
  qso.SetErrorsPath(dir / "errors.txt");
  qso.SetPeriods(ContestPeriods());
  const std::vector<std::pair<std::string, int>> cases = {
      {Qso("7025", "2011-08-20", "1300"), 1},        {Qso("7025", "2011-08-20", "2100"), 2},
      {Qso("7025", "2011-08-20", "1800"), 0},        {Qso("7000", "2011-08-20", "1300"), -2},
      {Qso("7025", "2011-08-20", "1300", " A"), -1}, {Qso("7025", "2011-08-20", "2500"), -3},
  };
  for (const auto& [line, result] : cases) {
    qso.SetLine(line);
    EXPECT_EQ(qso.Process(), result) << line;
  }
}

// The sequence moves back and forth between dates. Bad times on a known date stay -3, and the same
// impossible date twice stays -3. 2011-08-20 0500 gives 0 right after 2011-08-21 0500 gave 3, and
// a valid date follows a malformed one.
TEST(TCabQsoClassify, ADateSeenBeforeGivesTheSameMomentAsAFreshOne) {
  // Consecutive lines share their date; the remembered day must not leak into other dates, times
  // or forms.
  OutputFiles outputs;
  TCabQso qso(outputs, "", "", "", 0, true, true, true);
  qso.SetPeriods(ContestPeriods());
  const std::vector<std::pair<std::string, int>> sequence = {
      {Qso("7025", "2011-08-20", "1300"), 1},  {Qso("7025", "2011-08-20", "2100"), 2},
      {Qso("7025", "2011-08-20", "2400"), -3}, {Qso("7025", "2011-08-20", "1360"), -3},
      {Qso("7025", "2011-08-20", "13h0"), -3}, {Qso("7025", "2011-08-20", "130"), -3},
      {Qso("7025", "2011-08-21", "0500"), 3},  {Qso("7025", "2011-08-20", "0500"), 0},
      {Qso("7025", "2011-02-30", "1300"), -3}, {Qso("7025", "2011-02-30", "1300"), -3},
      {Qso("7025", "2011-08-20", "1559"), 1},  {Qso("7025", "20110820", "1300"), 0},
      {Qso("7025", "2011-08-20", "1200"), 1},  {Qso("7025", "2011-08-2x", "1200"), -3},
      {Qso("7025", "2011-08-20", "1200"), 1},
  };
  for (const auto& [line, result] : sequence) {
    qso.SetLine(line);
    EXPECT_EQ(qso.Classify(), result) << line;
  }
}

}  // namespace
}  // namespace harvane
