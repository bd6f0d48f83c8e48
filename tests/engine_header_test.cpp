// SPDX-License-Identifier: GPL-3.0-or-later
// The header extractor: columns, the call sign it captures and the summary records.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/cab_header.h"
#include "engine/line_tests.h"
#include "engine/output_files.h"
#include "support/temp_dir.h"

namespace harvane {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;
using Texts = std::vector<std::string>;

// Each name is matched exactly. Comma, the three listed spellings of Colon and the two of Space
// give their character. Any other name falls back to a comma, so an empty name, Tab, Semicolon and
// " Colon" with its leading blank all yield ','.
TEST(TCabHeader, SeparatorNames) {
  const std::vector<std::pair<std::string, char>> cases = {
      {"Comma", ','}, {"Colon", ':'}, {"colon", ':'},     {"COLON", ':'},  {"Space", ' '},
      {"space", ' '}, {"", ','},      {"Semicolon", ','}, {" Colon", ','}, {"Tab", ','},
  };
  for (const auto& [name, separator] : cases) {
    OutputFiles outputs;
    // The path is empty and only Separator is read, so no file takes part in this check.
    const TCabHeader header(outputs, "", name);
    EXPECT_EQ(header.Separator(), separator) << "'" << name << "'";
  }
}

// AddColumn turns the CAT- short names, in either case tested, into their CATEGORY- tags. It drops
// BLANK and Blank entirely, and keeps every other name verbatim and in order, including an empty
// one, the lower-case "name" and a repeated CATEGORY-POWER.
TEST(TCabHeader, ColumnChoicesBecomeTags) {
  OutputFiles outputs;
  TCabHeader header(outputs, "", "Comma");
  for (const char* name : {"CALLSIGN", "BLANK", "cat-power", "Blank", "CAT-ASSISTED", "name", "",
                           "CATEGORY-POWER", "NAME"}) {
    header.AddColumn(name);
  }
  EXPECT_EQ(header.Columns(), (Texts{"CALLSIGN", "CATEGORY-POWER", "CATEGORY-ASSISTED", "name", "",
                                     "CATEGORY-POWER", "NAME"}));
}

// Call is the raw token after a line's first colon, up to the next colon or the line's end,
// newline included and never trimmed, cut to 20 characters: the four blanks plus sixteen letters,
// or one blank plus nineteen. The last line holding CALLSIGN wins, even one with leading blanks,
// an empty value, or a NAME: line whose value is CALLSIGN.
TEST(TCabHeader, CapturesTheValueTokenOfCallsignLinesUntrimmed) {
  struct Case {
    Texts lines;
    std::string call;
  };
  const std::vector<Case> cases = {
      {{"CALLSIGN: CALLA\n"}, " CALLA\n"},
      {{"CALLSIGN:CALLA"}, "CALLA"},
      {{"CALLSIGN: CALLA\n", "CALLSIGN:"}, ""},
      {{"CALLSIGN: CALLA\n", "CALLSIGN:\n"}, "\n"},
      {{"CALLSIGN: CALLA\n", "CALLSIGN: CALLB\n"}, " CALLB\n"},
      {{"CALLSIGN: CALLA\n", "NAME: JOE\n"}, " CALLA\n"},
      {{"NAME: CALLSIGN: JOE\n"}, " CALLSIGN"},
      {{"CALLSIGN: CALLA/P: X\n"}, " CALLA/P"},
      {{"  CALLSIGN:    ABCDEFGHIJKLMNOPQRSTUVWXY\n"}, "    ABCDEFGHIJKLMNOP"},
      {{"CALLSIGN: ABCDEFGHIJKLMNOPQRSTUVWXY\n"}, " ABCDEFGHIJKLMNOPQRS"},
  };
  // Every case gets a fresh OutputFiles and header, so no call carries over from an earlier case.
  for (const Case& c : cases) {
    OutputFiles outputs;
    TCabHeader header(outputs, "", "Comma");
    for (const std::string& line : c.lines)
      header.AddLine(line);
    EXPECT_EQ(header.Call(), c.call) << ::testing::PrintToString(c.lines);
    header.ClearLines();
    // ClearLines forgets only the lines; the captured call stays until a later CALLSIGN line
    // replaces it.
    EXPECT_EQ(header.Call(), c.call) << "ClearLines keeps the call sign";
  }
}

// One record scenario: the column names as given to AddColumn, the separator by its name, the
// log's lines and the exact file contents expected after the commit.
struct RecordCase {
  std::string name;
  Texts columns;
  std::string separator;
  Texts lines;
  std::string record;
};

// Values lose surrounding blanks, stop at their next colon and are joined by the separator with a
// CRLF ending. A column with no matching line or a blank value becomes N/A. Tags match only at the
// start of a line and case-sensitively. Several lines of a middle column print their values
// separated, but those of the last column run together, as JOEJIM shows.
TEST(TCabHeader, RecordsKeepEveryColumnInItsPlace) {
  const Texts full = {"CALLSIGN: CALLA\n", "CATEGORY-POWER: LOW\n",
                      "CATEGORY-ASSISTED: ASSISTED\n"};
  const std::vector<RecordCase> cases = {
      {"one line per column",
       {"CALLSIGN", "CAT-POWER", "CAT-ASSISTED", "BLANK", "BLANK"},
       "Comma",
       full,
       "CALLA,LOW,ASSISTED\r\n"},
      {"colon", {"CALLSIGN", "CAT-POWER", "CAT-ASSISTED"}, "Colon", full, "CALLA:LOW:ASSISTED\r\n"},
      {"space", {"CALLSIGN", "CAT-POWER", "CAT-ASSISTED"}, "space", full, "CALLA LOW ASSISTED\r\n"},
      {"last column without a line",
       {"CALLSIGN", "CAT-POWER", "CAT-ASSISTED"},
       "Comma",
       {"CALLSIGN: CALLA\n", "CATEGORY-POWER: LOW\n"},
       "CALLA,LOW,N/A\r\n"},
      {"middle column without a line",
       {"CALLSIGN", "CAT-POWER", "NAME"},
       "Comma",
       {"CALLSIGN: CALLA\n", "NAME: Joe Smith\n"},
       "CALLA,N/A,Joe Smith\r\n"},
      {"several lines of a middle column",
       {"CALLSIGN", "NAME", "CAT-POWER"},
       "Comma",
       {"NAME: JOE\n", "CALLSIGN: CALLA\n", "CATEGORY-POWER: LOW\n", "NAME: JIM\n"},
       "CALLA,JOE,JIM,LOW\r\n"},
      {"several lines of the last column",
       {"CALLSIGN", "NAME"},
       "Comma",
       {"CALLSIGN: CALLA\n", "NAME: JOE\n", "NAME: JIM\n"},
       "CALLA,JOEJIM\r\n"},
      {"blank value",
       {"CALLSIGN", "NAME", "EMAIL"},
       "Comma",
       {"CALLSIGN: CALLA\n", "NAME:   \t\n", "EMAIL:"},
       "CALLA,N/A,N/A\r\n"},
      {"value stops at the next colon",
       {"NAME", "CALLSIGN"},
       "Comma",
       {"CALLSIGN: CALLA\n", "NAME:  A:B\n"},
       "A,CALLA\r\n"},
      {"value with the separator in it",
       {"CALLSIGN", "NAME"},
       "Comma",
       {"CALLSIGN: CALLA\n", "NAME: Smith, Joe \n"},
       "CALLA,Smith, Joe\r\n"},
      {"line with leading blanks matches no column",
       {"CALLSIGN", "NAME"},
       "Comma",
       {"CALLSIGN: CALLA\n", "  NAME: JOE\n"},
       "CALLA,N/A\r\n"},
      {"lower-case tag matches nothing",
       {"CALLSIGN", "name"},
       "Comma",
       {"CALLSIGN: CALLA\n", "NAME: JOE\n"},
       "CALLA,N/A\r\n"},
      {"empty tag as the last column",
       {"CALLSIGN", ""},
       "Comma",
       {"CALLSIGN: CALLA\n", "NAME: JOE\n"},
       "CALLA,N/A\r\n"},
      {"empty tag in the middle",
       {"CALLSIGN", "", "NAME"},
       "Colon",
       {"CALLSIGN: CALLA\n", "NAME: JOE\n"},
       "CALLA:N/A:JOE\r\n"},
      {"same column twice", {"CALLSIGN", "CALLSIGN"}, "Comma", full, "CALLA,CALLA\r\n"},
      {"no columns", {"BLANK", "BLANK", "BLANK", "BLANK", "BLANK"}, "Comma", full, "\r\n"},
      {"call sign trimmed in the record",
       {"CALLSIGN"},
       "Comma",
       {"CALLSIGN: \t calla \r\n"},
       "calla\r\n"},
  };
  for (const RecordCase& c : cases) {
    // Labels any failure with the case's name, since all cases share one test.
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir / "header.txt";
    {
      // The inner scope ends the OutputFiles before the file is read; only Commit moves the record
      // into place.
      OutputFiles outputs;
      TCabHeader header(outputs, path, c.separator);
      for (const std::string& column : c.columns)
        header.AddColumn(column);
      // The lines are cleared once the columns are fixed, so every case starts from an empty log.
      header.ClearLines();
      for (const std::string& line : c.lines)
        header.AddLine(line);
      header.WriteRecord();
      outputs.Commit();
    }
    EXPECT_EQ(ReadFile(path), c.record);
  }
}

// WriteRecord reports why it did or did not write. A log without its own CALLSIGN line is skipped
// even while an earlier call is held. A call already written is recognised after trimming and case
// changes, so " calla " matches CALLA. One blank call is written with N/A; later blank or empty
// calls give kEmptyCall.
TEST(TCabHeader, OneRecordPerCallSignAndNoneWithoutOne) {
  TempDir dir;
  const std::string path = dir / "header.txt";
  {
    OutputFiles outputs;
    TCabHeader header(outputs, path, "Comma");
    header.AddColumn("CALLSIGN");
    header.AddColumn("NAME");
    using enum HeaderRecord;
    const std::vector<std::pair<Texts, HeaderRecord>> logs = {
        // nothing captured yet: no record
        {{"NAME: NO CALL YET\n"}, kNoCallsignLine},
        {{"CALLSIGN: CALLA\n", "NAME: FIRST\n"}, kWritten},
        // keeps CALLA, already written; but the log itself has no call sign
        {{"NAME: WITHOUT CALLSIGN\n"}, kNoCallsignLine},
        // same call, other case and blanks
        {{"CALLSIGN:  calla \n", "NAME: AGAIN\n"}, kCallAlreadyWritten},
        // blank call: written once, then skipped
        {{"CALLSIGN:   \n", "NAME: BLANK ONE\n"}, kWritten},
        {{"CALLSIGN:\t\n", "NAME: BLANK TWO\n"}, kEmptyCall},
        // last line empties the call: no record
        {{"CALLSIGN: CALLB\n", "CALLSIGN:"}, kEmptyCall},
        // call sign after other lines still counts
        {{"NAME: X\n", "CALLSIGN: CALLC\n"}, kWritten},
    };
    for (const auto& [log, outcome] : logs) {
      // Clearing before and after each log keeps any log from seeing another's lines.
      header.ClearLines();
      for (const std::string& line : log)
        header.AddLine(line);
      EXPECT_EQ(header.WriteRecord(), outcome) << ::testing::PrintToString(log);
      header.ClearLines();
    }
    outputs.Commit();
  }
  // Only the three kWritten logs appear, in order, and the blank call's column reads N/A.
  EXPECT_EQ(ReadFile(path), "CALLA,FIRST\r\nN/A,BLANK ONE\r\nCALLC,X\r\n");
}

// The second log has no NAME line, so NAME: JOE from the first log must not reach the CALLB
// record.
TEST(TCabHeader, ClearLinesForgetsThePreviousLogsLines) {
  TempDir dir;
  const std::string path = dir / "header.txt";
  {
    OutputFiles outputs;
    TCabHeader header(outputs, path, "Comma");
    header.AddColumn("CALLSIGN");
    header.AddColumn("NAME");
    header.AddLine("CALLSIGN: CALLA\n");
    header.AddLine("NAME: JOE\n");
    header.WriteRecord();
    header.ClearLines();
    header.AddLine("CALLSIGN: CALLB\n");
    header.WriteRecord();
    outputs.Commit();
  }
  EXPECT_EQ(ReadFile(path), "CALLA,JOE\r\nCALLB,N/A\r\n");
}

// With a path but no record, the old regular file survives until Commit and is then removed. A
// directory, a FIFO and a symbolic link at the path are tried next; only the link itself goes, and
// its target keeps its contents.
TEST(TCabHeader, CompletionWithoutARecordRemovesTheOldFileOnly) {
  TempDir dir;
  WriteFile(dir / "header.txt", "OLD RECORD\r\n");
  {
    OutputFiles outputs;
    TCabHeader header(outputs, dir / "header.txt", "Comma");
    EXPECT_TRUE(fs::exists(dir / "header.txt")) << "removed before the run completed";
    outputs.Commit();
  }
  EXPECT_FALSE(fs::exists(dir / "header.txt")) << "no record, no file";

  fs::create_directory(dir / "dir.txt");
  ASSERT_EQ(::mkfifo((dir / "fifo.txt").c_str(), 0600), 0);
  WriteFile(dir / "target.txt", "TARGET");
  fs::create_symlink(dir / "target.txt", dir / "link.txt");
  // Each path gets its own OutputFiles, committed without any record.
  for (const char* name : {"dir.txt", "fifo.txt", "link.txt"}) {
    OutputFiles outputs;
    TCabHeader header(outputs, dir / name, "Comma");
    outputs.Commit();
  }
  EXPECT_TRUE(fs::is_directory(dir / "dir.txt"));
  EXPECT_TRUE(fs::is_fifo(dir / "fifo.txt"));
  // symlink_status examines the link itself, so this checks that the link is gone, not its target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "link.txt")));
  EXPECT_EQ(ReadFile(dir / "target.txt"), "TARGET");
}

// A character device node stands at the output path. The record is written through it, Commit
// reports no failure, and the node is still a character device afterwards. Where mknod is refused,
// the test skips.
TEST(TCabHeader, ADeviceAtTheOutputPathIsNeverRemoved) {
  TempDir dir;
  const std::string device = dir / "null";
  if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
    GTEST_SKIP() << "cannot create a device node here";
  }
  {
    OutputFiles outputs;
    TCabHeader header(outputs, device, "Comma");
    header.AddColumn("CALLSIGN");
    header.AddLine("CALLSIGN: CALLA\n");
    header.WriteRecord();
    outputs.Commit();
    EXPECT_EQ(outputs.FailedPaths(), Texts{});
  }
  EXPECT_TRUE(fs::is_character_file(device));
}

// With an empty path the record has nowhere to go; even without a Commit, FailedPaths stays empty.
TEST(TCabHeader, AnEmptyPathWritesNothing) {
  OutputFiles outputs;
  TCabHeader header(outputs, "", "Comma");
  header.AddColumn("CALLSIGN");
  header.AddLine("CALLSIGN: CALLA\n");
  header.WriteRecord();
  EXPECT_EQ(outputs.FailedPaths(), Texts{});
}

TEST(TCabHeader, TheOutputPathIsNeverCut) {
  TempDir dir;
  // A 220-character folder name plus a 60-character file name makes a path well over 260
  // characters. The record must land at the full path, and nothing may appear under its first 260
  // characters.
  const std::string longDir = dir / std::string(220, 'h');
  fs::create_directories(longDir);
  const std::string path = longDir + "/" + std::string(60, 'x') + ".txt";
  ASSERT_GT(path.size(), 260u);
  {
    OutputFiles outputs;
    TCabHeader header(outputs, path, "Comma");
    header.AddColumn("CALLSIGN");
    header.AddLine("CALLSIGN: CALLA\n");
    header.WriteRecord();
    outputs.Commit();
    EXPECT_EQ(outputs.FailedPaths(), Texts{});
  }
  EXPECT_FALSE(fs::exists(path.substr(0, 260)));
  EXPECT_EQ(ReadFile(path), "CALLA\r\n");
}

// NAME: lines of 100 characters with their line feed: 10,485 of them fit in 1 MiB.
TEST(TCabHeader, AtMostOneMebibyteOfHeaderLinesIsKeptPerLog) {
  // "NAME: " is 6 bytes, plus 93 letters and the newline, giving 100 bytes per line.
  const std::string name = "NAME: " + std::string(93, 'n') + "\n";
  ASSERT_EQ(name.size(), 100u);
  // With the 1 MiB limit: fit = 1,048,576 / 100 = 10,485 lines, and room = 1,048,576 - 1,048,500 =
  // 76 bytes left over.
  const std::size_t fit = kKeptLinesLimit / name.size();
  const std::size_t room = kKeptLinesLimit - fit * name.size();
  TempDir dir;
  {
    OutputFiles outputs;
    TCabHeader header(outputs, dir / "header.txt", "Comma");
    header.AddColumn("CALLSIGN");
    // Exactly 1 MiB: every line kept.
    for (std::size_t i = 0; i < fit; ++i)
      ASSERT_TRUE(header.AddLine(name));
    // "CALLSIGN: A" (11 bytes) plus 64 letters plus the newline is exactly the 76 bytes left, so
    // the total reaches the limit without passing it.
    EXPECT_TRUE(header.AddLine("CALLSIGN: A" + std::string(room - 12, 'a') + "\n"));
    EXPECT_FALSE(header.LinesDropped());
    EXPECT_EQ(header.WriteRecord(), HeaderRecord::kWritten);
    header.ClearLines();
    // One character more: that line and every later one count for nothing, short or not.
    for (std::size_t i = 0; i < fit; ++i)
      header.AddLine(name);
    // "NAME: " (6 bytes), 70 letters and the newline make 77 bytes, one past the room, so the line
    // is refused and the log is marked as having dropped lines.
    EXPECT_FALSE(header.AddLine("NAME: " + std::string(room - 6, 'm') + "\n"));
    EXPECT_TRUE(header.LinesDropped());
    // After a drop, even this short CALLSIGN line is refused, so the log counts as having no
    // call-sign line at all.
    EXPECT_FALSE(header.AddLine("CALLSIGN: B\n"));
    EXPECT_EQ(header.WriteRecord(), HeaderRecord::kNoCallsignLine);
    header.ClearLines();
    // ClearLines resets both the dropped mark and the kept byte count for the next log.
    EXPECT_FALSE(header.LinesDropped());
    EXPECT_TRUE(header.AddLine("CALLSIGN: C\n"));
    EXPECT_EQ(header.WriteRecord(), HeaderRecord::kWritten);
    outputs.Commit();
  }
  // The first record holds the whole 65-character call, not the 20-character cut that Call keeps.
  // C follows it, and B never appears.
  EXPECT_EQ(ReadFile(dir / "header.txt"), "A" + std::string(room - 12, 'a') + "\r\nC\r\n");
}

}  // namespace
}  // namespace harvane
