// SPDX-License-Identifier: GPL-3.0-or-later
// The soapbox extractor: comments of a log as one block under its call sign.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/cab_soapbox.h"
#include "engine/line_tests.h"
#include "engine/output_files.h"
#include "support/temp_dir.h"

namespace harvane {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;
using Texts = std::vector<std::string>;

// Each case feeds one line to a fresh extractor, which keeps the second non-empty colon token,
// right-trimmed. So "SOAPBOX: Rig: K3" keeps " Rig" and loses the rest, while "SOAPBOX:\n" keeps
// the token "\n", which trims to an empty comment. "SOAPBOX:" and "SOAPBOX:::" have no second
// token and store nothing.
TEST(TCabSoapbox, StoresTheCommentTokenRightTrimmed) {
  struct Case {
    std::string line;
    // An empty list means the line added no comment; a list holding "" means an empty comment was
    // kept, and it still prints as a line of its own.
    Texts stored;
  };
  const std::vector<Case> cases = {
      {"SOAPBOX: Nice contest\n", {" Nice contest"}},
      {"SOAPBOX: Rig: K3\n", {" Rig"}},
      {"SOAPBOX:   \n", {""}},
      {"SOAPBOX:\n", {""}},
      {"SOAPBOX:", {}},
      {"SOAPBOX:::", {}},
      {"SOAPBOX:   leading kept, trailing gone \t \r\n", {"   leading kept, trailing gone"}},
      {"  SOAPBOX: indented\n", {" indented"}},
      {"SOAPBOX::: after colons\n", {" after colons"}},
      {"SOAPBOX: a\0b \n"s, {" a\0b"s}},
      {"SOAPBOX: caf\xc3\xa9 \xa0\n", {" caf\xc3\xa9 \xa0"}},
  };
  for (const Case& c : cases) {
    OutputFiles outputs;
    TCabSoapbox soapbox(outputs, "");
    soapbox.AddLine(c.line);
    EXPECT_EQ(soapbox.Texts(), c.stored) << ::testing::PrintToString(c.line);
  }
}

// Besides the cut to 20 characters, Reset is shown to forget both the call sign and the comment
// added just before it.
TEST(TCabSoapbox, SetCallKeepsAtMost20Characters) {
  OutputFiles outputs;
  TCabSoapbox soapbox(outputs, "");
  soapbox.SetCall("ABCDEFGHIJKLMNOPQRSTUVWXY");
  EXPECT_EQ(soapbox.Call(), "ABCDEFGHIJKLMNOPQRST");
  soapbox.SetCall("CALLA");
  EXPECT_EQ(soapbox.Call(), "CALLA");
  soapbox.AddLine("SOAPBOX: x\n");
  soapbox.Reset();
  EXPECT_EQ(soapbox.Call(), "");
  EXPECT_EQ(soapbox.Texts(), Texts{});
}

struct BlockCase {
  std::string name;
  std::string call;
  Texts lines;
  std::string block;
  SoapboxBlock outcome;
};

// A written block is the call sign with "--", one line per kept comment, then two blank lines, all
// ended by CR LF whatever the input used. With no comments the outcome is kNoComments even when
// the call sign is missing too, so that check comes first.
TEST(TCabSoapbox, WritesABlockOnlyWithACallSignAndComments) {
  const std::vector<BlockCase> cases = {
      {"two comments",
       "CALLA",
       {"SOAPBOX: Nice contest\r\n", "SOAPBOX: 73\n"},
       "CALLA--\r\n Nice contest\r\n 73\r\n\r\n\r\n",
       SoapboxBlock::kWritten},
      {"empty comment",
       "CALLA",
       {"SOAPBOX:  \n", "SOAPBOX: x\n"},
       "CALLA--\r\n\r\n x\r\n\r\n\r\n",
       SoapboxBlock::kWritten},
      {"no call sign", "", {"SOAPBOX: lost\n"}, "", SoapboxBlock::kNoCall},
      {"no comments", "CALLA", {}, "", SoapboxBlock::kNoComments},
      {"no comments and no call sign", "", {}, "", SoapboxBlock::kNoComments},
      {"only lines without a comment token", "CALLA", {"SOAPBOX:"}, "", SoapboxBlock::kNoComments},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir / "soapbox.txt";
    {
      OutputFiles outputs;
      TCabSoapbox soapbox(outputs, path);
      for (const std::string& line : c.lines)
        soapbox.AddLine(line);
      // The comments are collected before the call sign is known, and the block still carries it.
      soapbox.SetCall(c.call);
      EXPECT_EQ(soapbox.WriteRecord(), c.outcome);
      // The file is read only after Commit and after outputs is gone at the end of this scope.
      outputs.Commit();
    }
    EXPECT_EQ(ReadFile(path), c.block);
    // When no block was written, no file is left at all, not even an empty one.
    if (c.block.empty()) {
      EXPECT_FALSE(fs::exists(path));
    }
  }
}

// After Reset, the first WriteRecord has neither call nor comment and the next has a comment but
// no call, so both write nothing. Once the call is set again, two calls write the same block
// twice, and blocks for one call sign are not merged.
TEST(TCabSoapbox, EveryLogGetsItsOwnBlockEvenForTheSameCall) {
  TempDir dir;
  const std::string path = dir / "soapbox.txt";
  {
    OutputFiles outputs;
    TCabSoapbox soapbox(outputs, path);
    soapbox.AddLine("SOAPBOX: first\n");
    soapbox.SetCall("CALLA");
    soapbox.WriteRecord();
    soapbox.Reset();
    // Reset forgot the call sign and the comments.
    soapbox.WriteRecord();
    soapbox.AddLine("SOAPBOX: second\n");
    soapbox.WriteRecord();
    soapbox.SetCall("CALLA");
    soapbox.WriteRecord();
    // WriteRecord itself clears nothing.
    soapbox.WriteRecord();
    outputs.Commit();
  }
  EXPECT_EQ(ReadFile(path),
            "CALLA--\r\n first\r\n\r\n\r\n"
            "CALLA--\r\n second\r\n\r\n\r\n"
            "CALLA--\r\n second\r\n\r\n\r\n");
}

// A stale regular file at the output path is deleted when nothing is written, but a directory or
// FIFO there is left as it is.
TEST(TCabSoapbox, CompletionWithoutABlockRemovesTheOldFileOnly) {
  TempDir dir;
  WriteFile(dir / "soapbox.txt", "OLD--\r\n");
  fs::create_directory(dir / "dir.txt");
  ASSERT_EQ(::mkfifo((dir / "fifo.txt").c_str(), 0600), 0);
  for (const char* name : {"soapbox.txt", "dir.txt", "fifo.txt"}) {
    OutputFiles outputs;
    TCabSoapbox soapbox(outputs, dir / name);
    // Constructing the extractor removes nothing yet; that waits for Commit.
    EXPECT_TRUE(fs::exists(dir / name)) << name;
    outputs.Commit();
  }
  EXPECT_FALSE(fs::exists(dir / "soapbox.txt"));
  EXPECT_TRUE(fs::is_directory(dir / "dir.txt"));
  EXPECT_TRUE(fs::is_fifo(dir / "fifo.txt"));
}

TEST(TCabSoapbox, AnEmptyPathWritesNothing) {
  OutputFiles outputs;
  TCabSoapbox soapbox(outputs, "");
  soapbox.AddLine("SOAPBOX: x\n");
  soapbox.SetCall("CALLA");
  soapbox.WriteRecord();
  // An empty path writes no file, and this does not count as a failure.
  EXPECT_EQ(outputs.FailedPaths(), Texts{});
}

TEST(TCabSoapbox, TheOutputPathIsNeverCut) {
  TempDir dir;
  const std::string longDir = dir / std::string(220, 's');
  fs::create_directories(longDir);
  const std::string path = longDir + "/" + std::string(60, 'x') + ".txt";
  ASSERT_GT(path.size(), 260u);
  {
    OutputFiles outputs;
    TCabSoapbox soapbox(outputs, path);
    soapbox.AddLine("SOAPBOX: x\n");
    soapbox.SetCall("CALLA");
    soapbox.WriteRecord();
    outputs.Commit();
    EXPECT_EQ(outputs.FailedPaths(), Texts{});
  }
  // No file appears at the first 260 characters of the path; the block lands at the full path.
  EXPECT_FALSE(fs::exists(path.substr(0, 260)));
  EXPECT_EQ(ReadFile(path), "CALLA--\r\n x\r\n\r\n\r\n");
}

// Soapbox lines of 100 characters with their line feed: 10,485 of them fit in 1 MiB.
TEST(TCabSoapbox, AtMostOneMebibyteOfSoapboxLinesIsKeptPerLog) {
  const std::string line = "SOAPBOX: " + std::string(90, 'x') + "\n";
  ASSERT_EQ(line.size(), 100u);
  // With the 1 MiB limit, fit is 1048576 / 100 = 10485 whole lines and room is the 76 bytes left
  // over.
  const std::size_t fit = kKeptLinesLimit / line.size();
  const std::size_t room = kKeptLinesLimit - fit * line.size();
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::size_t kept;
    bool dropped;
  };
  std::vector<std::string> exact(fit, line);
  // Eight bytes of tag, room - 9 letters and the line feed make exactly room bytes, so the lines
  // fill the limit to the byte. With no blank after the colon, the comment is the letters alone.
  exact.push_back("SOAPBOX:" + std::string(room - 9, 'y') + "\n");
  std::vector<std::string> over = exact;
  // One more letter pushes the last line one byte past the limit, so it is dropped. The short line
  // after it is dropped too, although its 15 bytes would fit in the 76 left.
  over.back().insert(8, "y");
  over.push_back("SOAPBOX: short\n");
  const std::vector<Case> cases = {
      {"exactly 1 MiB", exact, fit + 1, false},
      {"one character more, and nothing after it", over, fit, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OutputFiles outputs;
    TCabSoapbox soapbox(outputs, "");
    for (const std::string& l : c.lines)
      soapbox.AddLine(l);
    EXPECT_EQ(soapbox.Texts().size(), c.kept);
    EXPECT_EQ(soapbox.LinesDropped(), c.dropped);
    // Reset clears the dropped flag and the counted size, so a full-size line is kept again for
    // the next log.
    soapbox.Reset();
    EXPECT_FALSE(soapbox.LinesDropped());
    soapbox.AddLine(line);
    EXPECT_EQ(soapbox.Texts().size(), 1u);
  }
}

}  // namespace
}  // namespace harvane
