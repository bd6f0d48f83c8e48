// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a log as text: pieces of at most 148 characters, carriage returns dropped, byte 26 ends
// the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/log_reader.h"
#include "engine/text_scan.h"
#include "support/socket_file.h"
#include "support/temp_dir.h"

namespace harvane {
namespace {

using namespace std::string_literals;
using testing::TempDir;
using testing::WriteFile;

std::vector<std::string> Pieces(const std::string& path) {
  LogReader reader;
  std::vector<std::string> pieces;
  // A failed Open yields the single marker "<not opened>", so it can never equal an expected list,
  // not even the empty one.
  if (!reader.Open(path)) return {"<not opened>"};
  std::string piece;
  // NextPiece overwrites piece on each call, so each pushed copy is exactly one piece.
  while (reader.NextPiece(piece))
    pieces.push_back(piece);
  return pieces;
}

std::vector<std::string> PiecesOf(const std::string& bytes) {
  // Each call gets its own TempDir, so no case reads a file written by another.
  TempDir dir;
  WriteFile(dir / "x.log", bytes);
  return Pieces(dir / "x.log");
}

// The reading rule written out character by character, to compare with on large inputs.
std::vector<std::string> ModelPieces(const std::string& bytes) {
  std::vector<std::string> pieces;
  std::string piece;
  for (const char c : bytes) {
    // Carriage returns are dropped before the length check, so they never use up any of the 148
    // characters. With 100 'a', 10 '\r' and 100 'b', the first piece is 100 'a' and 48 'b'.
    if (c == '\r') continue;
    // Byte 26 stops the loop even in the middle of a piece. That partial piece is still kept
    // below, so "A\nB\x1a" gives "A\n" and "B".
    if (c == 26) break;
    piece.push_back(c);
    // A line feed stays inside its piece. A piece that reaches 148 characters ends at once, so 148
    // characters and a line feed give the 148 characters and then "\n" alone.
    if (c == '\n' || piece.size() == 148) {
      pieces.push_back(piece);
      piece.clear();
    }
  }
  // A last line without a line feed, or text cut off by byte 26, still forms a piece. Empty input
  // gives no pieces.
  if (!piece.empty()) pieces.push_back(piece);
  return pieces;
}

// One table row: the raw bytes written to the file and the pieces that both the reader and the
// model must produce.
struct PieceCase {
  std::string name;
  std::string bytes;
  std::vector<std::string> pieces;
};

TEST(LogReader, DeliversLinesAsTheyAreRead) {
  const std::string a147(147, 'a'), a148(148, 'a'), a300(300, 'a');
  const std::vector<PieceCase> cases = {
      {"crlf", "A\r\nB\r\n", {"A\n", "B\n"}},
      {"lf", "A\nB\n", {"A\n", "B\n"}},
      {"last line without line feed", "A\nB", {"A\n", "B"}},
      {"empty file", "", {}},
      {"empty lines", "\n\r\n\n", {"\n", "\n", "\n"}},
      {"leading blanks kept", "  QSO: 1 \n", {"  QSO: 1 \n"}},
      {"lone carriage return dropped", "A\rB\n", {"AB\n"}},
      {"only carriage returns", "\r\r\r", {}},
      {"byte 26 ends the file",
       "A\nB\x1a"
       "C\nD\n",
       {"A\n", "B"}},
      {"byte 26 first",
       "\x1a"
       "A\n",
       {}},
      {"byte 26 after a line end", "A\n\x1a\nB\n", {"A\n"}},
      {"byte 26 after a carriage return",
       "A\r\x1a"
       "B\n",
       {"A"}},
      {"byte 26 between carriage returns", "A\r\nB\rC\x1a\rD\n", {"A\n", "BC"}},
      {"NUL is an ordinary character", "A\0B:C\n\0\n"s, {"A\0B:C\n"s, "\0\n"s}},
      {"high bytes kept", "\xff\xfe\n", {"\xff\xfe\n"}},
      {"147 characters and the line feed", a147 + "\n", {a147 + "\n"}},
      {"148 characters and the line feed", a148 + "\n", {a148, "\n"}},
      {"148 characters and CR LF", a148 + "\r\n", {a148, "\n"}},
      {"147 characters and CR LF", a147 + "\r\n", {a147 + "\n"}},
      {"300 characters", a300 + "\nB\n", {a148, a148, "aaaa\n", "B\n"}},
      {"300 characters at the end", a300, {a148, a148, "aaaa"}},
      {"carriage returns do not count",
       std::string(100, 'a') + std::string(10, '\r') + std::string(100, 'b') + "\n",
       {std::string(100, 'a') + std::string(48, 'b'), std::string(52, 'b') + "\n"}},
  };
  // Each case checks both the reader and the model against hand-written pieces, so a mistake in
  // the model cannot hide behind agreement with the reader.
  for (const PieceCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PiecesOf(c.bytes), c.pieces);
    EXPECT_EQ(ModelPieces(c.bytes), c.pieces) << "the model itself";
  }
}

TEST(LogReader, LargeFilesReadLikeSmallOnes) {
  // Lines of every length around the 148 limit, with carriage returns and NULs placed anywhere,
  // over several hundred kilobytes so that every internal boundary is crossed somewhere.
  std::mt19937 random(20110820);
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::string bytes;
  while (bytes.size() < 900 * 1024) {
    // Lengths run from 0 to 419, so lines fall below, at and beyond one piece, and up to two full
    // 148-character pieces plus a rest.
    const std::size_t length = random() % 420;
    for (std::size_t i = 0; i < length; ++i) {
      // Out of every 50 values, one gives a carriage return, one a NUL and one a blank. The
      // remaining 47 give capital letters.
      const unsigned r = random() % 50;
      bytes.push_back(r == 0   ? '\r'
                      : r == 1 ? '\0'
                      : r == 2 ? ' '
                               : static_cast<char>('A' + r % 26));
    }
    // About one line in three ends in CR LF instead of a bare line feed.
    bytes += (random() % 3 == 0) ? "\r\n" : "\n";
  }
  const std::vector<std::string> expected = ModelPieces(bytes);
  const std::vector<std::string> actual = PiecesOf(bytes);
  // Sizes are compared first with ASSERT, so the loop below never indexes past the shorter vector.
  // The loop then names the first piece that differs.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    ASSERT_EQ(actual[i], expected[i]) << "piece " << i;

  // Byte 26 far into the file ends it there.
  const std::size_t cut = bytes.size() - 1000;
  std::string ended = bytes;
  // The cut lies 1000 bytes before the end, far past any internal boundary. The model on the
  // prefix before it is the expected result, because everything from byte 26 on is ignored.
  ended[cut] = 26;
  EXPECT_EQ(PiecesOf(ended), ModelPieces(bytes.substr(0, cut)));
}

TEST(LogReader, OpensOnlyRegularFiles) {
  TempDir dir;
  WriteFile(dir / "real.log", "A\n");
  std::filesystem::create_directory(dir / "dir.log");
  // The FIFO has no writer, so a reader that opened it and read would wait.
  ASSERT_EQ(::mkfifo((dir / "fifo.log").c_str(), 0600), 0);
  // The link to /dev/zero leads to a device that never reaches end of file. The link to real.log
  // shows that a link to a regular file is followed and accepted.
  std::filesystem::create_symlink("/dev/zero", dir / "zero.log");
  std::filesystem::create_symlink(dir / "real.log", dir / "link.log");
  std::filesystem::create_symlink(dir / "missing", dir / "dangling.log");

  LogReader reader;
  EXPECT_TRUE(reader.Open(dir / "real.log"));
  EXPECT_TRUE(reader.Open(dir / "link.log"));
  // None of these may block or read forever.
  EXPECT_FALSE(reader.Open(dir / "fifo.log"));
  EXPECT_FALSE(reader.Open(dir / "zero.log"));
  EXPECT_FALSE(reader.Open(dir / "dir.log"));
  EXPECT_FALSE(reader.Open(dir / "dangling.log"));
  EXPECT_FALSE(reader.Open(dir / "absent.log"));
  EXPECT_FALSE(reader.Open(""));
  // After a failed Open, NextPiece returns false and empties its argument, so "stale" must not
  // survive.
  std::string piece = "stale";
  EXPECT_FALSE(reader.NextPiece(piece));
  EXPECT_EQ(piece, "");
}

TEST(LogReader, ASocketIsNotALog) {
  TempDir dir;
  const std::string path = dir / "sock.log";
  // The SocketFile object is held for the whole test, so the socket node exists when Open is
  // tried. The ASSERT confirms the node really is a socket.
  const testing::SocketFile socket(path);
  ASSERT_TRUE(std::filesystem::is_socket(path));
  LogReader reader;
  EXPECT_FALSE(reader.Open(path));
}

TEST(LogReader, ReopeningStartsTheNextFileAfresh) {
  TempDir dir;
  WriteFile(dir / "a.log", "first\nunread rest\n");
  WriteFile(dir / "b.log", "second\n");
  LogReader reader;
  std::string piece;
  ASSERT_TRUE(reader.Open(dir / "a.log"));
  ASSERT_TRUE(reader.NextPiece(piece));
  EXPECT_EQ(piece, "first\n");
  // Opening b.log while a.log still has an unread line drops that rest, so the next piece comes
  // from b.log.
  ASSERT_TRUE(reader.Open(dir / "b.log"));
  ASSERT_TRUE(reader.NextPiece(piece));
  EXPECT_EQ(piece, "second\n");
  EXPECT_FALSE(reader.NextPiece(piece));
  // After Close, NextPiece keeps returning false.
  reader.Close();
  EXPECT_FALSE(reader.NextPiece(piece));

  // A file that ended at byte 26 does not stop the next one.
  WriteFile(dir / "c.log", "x\x1ay\n");
  // Byte 26 ends only the file it is in. The next Open reads b.log in full again.
  ASSERT_TRUE(reader.Open(dir / "c.log"));
  ASSERT_TRUE(reader.NextPiece(piece));
  EXPECT_EQ(piece, "x");
  EXPECT_FALSE(reader.NextPiece(piece));
  ASSERT_TRUE(reader.Open(dir / "b.log"));
  ASSERT_TRUE(reader.NextPiece(piece));
  EXPECT_EQ(piece, "second\n");
}

TEST(PieceBreakScan, EveryFormFindsTheFirstLineEndOrByte26) {
  using Form = std::size_t (*)(const char*, std::size_t);
  // Each form takes a pointer and a length and returns the offset of the first '\n', '\r' or byte
  // 26 within that length, or the length itself when there is none.
  std::vector<std::pair<const char*, Form>> forms = {{"scalar", FindPieceBreakScalar}};
#if HARVANE_SSE2_SCANS
  // The SSE2 scan is compared only when the build enables it.
  forms.emplace_back("SSE2", FindPieceBreakSse2);
#endif
  std::mt19937 random(148);
  // Breaks placed at every offset of the 16-byte loads, and bytes beyond the stretch that must not
  // count: the scans may read them.
  const char breaks[] = {'\n', '\r', 26};
  // Besides ordinary characters, the others include NUL, bytes next to the break values and bytes
  // with the high bit set. None of these may be taken for a break.
  const char others[] = {'a', ' ', '\t', '\0', '\x0b', '\x1b', '\xff', '\x8a', '\x8d', '\x9a'};
  for (int round = 0; round < 20000; ++round) {
    const std::size_t n = random() % 200;
    // kScanOverread extra bytes after the n counted ones are filled at random too, break bytes
    // included. A scan that loads past n reads valid memory but must not report a break found
    // there.
    std::vector<char> bytes(n + kScanOverread);
    for (char& c : bytes)
      c = random() % 8 == 0 ? breaks[random() % 3] : others[random() % 10];
    // In one round in four, breaks are removed from the first n bytes only. This tests the "no
    // break" answer n while breaks still lie just past it.
    if (random() % 4 == 0) {
      for (std::size_t i = 0; i < n; ++i)
        if (bytes[i] == '\n' || bytes[i] == '\r' || bytes[i] == 26) bytes[i] = 'a';
    }
    // The expected offset comes from a plain byte loop. When n is 0 it is 0.
    std::size_t expected = 0;
    while (expected < n && bytes[expected] != '\n' && bytes[expected] != '\r' &&
           bytes[expected] != 26)
      ++expected;
    for (const auto& [name, find] : forms)
      ASSERT_EQ(find(bytes.data(), n), expected) << name << " length " << n;
  }
}

}  // namespace
}  // namespace harvane
