// SPDX-License-Identifier: GPL-3.0-or-later
// Line tests, the bounded text helpers and colon tokens.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/line_tests.h"
#include "platform/text.h"

namespace harvane {
namespace {

using namespace std::string_literals;

struct LineCase {
  std::string line;
  bool header;
  bool soapbox;
  bool qso;
};

// In these cases a tag matches only in upper case, only at the start after leading codes up to 32
// such as tabs or \x01, and only with its colon directly after it. The header tags are CALLSIGN,
// NAME, CATEGORY-POWER, CATEGORY-ASSISTED and EMAIL; other CATEGORY tags are not among them.
TEST(LineTests, RecogniseOnlyTheTagsTheEngineTakes) {
  const std::vector<LineCase> cases = {
      {"CALLSIGN: CALLA\r\n", true, false, false},
      {"  CALLSIGN: CALLA\n", true, false, false},
      {"NAME:", true, false, false},
      {"CATEGORY-POWER: LOW\n", true, false, false},
      {"CATEGORY-ASSISTED: ASSISTED\n", true, false, false},
      {"EMAIL: op@example.org\n", true, false, false},
      {"NAME: CALLSIGN: JOE\n", true, false, false},
      {"\tEMAIL:x", true, false, false},
      {"\x01\x1f"
       "CALLSIGN:",
       true, false, false},
      {"CATEGORY-OPERATOR: SINGLE-OP\n", false, false, false},
      {"CATEGORY: SINGLE-OP\n", false, false, false},
      {"CONTEST: OSTREL\n", false, false, false},
      {"CLUB: RADIO CLUB\n", false, false, false},
      {"X-CALLSIGN: CALLA\n", false, false, false},
      {"CALLSIGN CALLA\n", false, false, false},
      {"callsign: calla\n", false, false, false},
      {"Name: Joe\n", false, false, false},
      {"SOAPBOX: Nice contest\n", false, true, false},
      {"   SOAPBOX:\n", false, true, false},
      {"soapbox: lower case\n", false, false, false},
      {"SOAPBOX Nice\n", false, false, false},
      {"QSO: 7025 CW 2011-08-20 1201 CALLA 5 ALPHA CALLB 17 BRAVO\n", false, false, true},
      {"QSO:14000", false, false, true},
      {"  QSO: 7025\n", false, false, true},
      {"Qso: 7025\n", false, false, false},
      {"X-QSO: 7025\n", false, false, false},
      // Codes of 128 and above are not trimmed away.
      {"\x80QSO: 7025\n", false, false, false},
      {"\xa0"
       "CALLSIGN: CALLA\n",
       false, false, false},
      {"  \r\n", false, false, false},
      {"", false, false, false},
      {"END-OF-LOG:\n", false, false, false},
      {"NAMES: x\n", false, false, false},
      {"SOAP: x\n", false, false, false},
      {"QS: x\n", false, false, false},
      {"EMAIL\n", false, false, false},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.line));
    EXPECT_EQ(IsHeaderLine(c.line), c.header);
    EXPECT_EQ(IsSoapboxLine(c.line), c.soapbox);
    EXPECT_EQ(IsQsoLine(c.line), c.qso);
    // The expected kind follows from the three flags, taken in the order header, soapbox, QSO; no
    // case sets more than one flag.
    const LineKind kind = c.header    ? LineKind::kHeader
                          : c.soapbox ? LineKind::kSoapbox
                          : c.qso     ? LineKind::kQso
                                      : LineKind::kOther;
    EXPECT_EQ(KindOfLine(c.line), kind);
  }
}

// Each line starts with one tag and carries all the others after it. Exactly one test passes, so
// only the leading tag decides.
TEST(LineTests, NoLineSatisfiesTwoTests) {
  for (const std::string tag : {"CALLSIGN:", "CATEGORY-POWER:", "CATEGORY-ASSISTED:", "NAME:",
                                "EMAIL:", "SOAPBOX:", "QSO:"}) {
    const std::string line = tag + " SOAPBOX: QSO: CALLSIGN:\n";
    const int matches = int(IsHeaderLine(line)) + int(IsSoapboxLine(line)) + int(IsQsoLine(line));
    EXPECT_EQ(matches, 1) << line;
  }
}

struct CopyCase {
  std::string source;
  std::size_t limit;
  std::string expected;
};

// CopyText replaces the whole destination with the first limit characters of the source, leading
// blanks included. So "   CALLA" with 5 keeps "   CA", and a limit of 0 leaves it empty.
TEST(CopyText, KeepsAtMostTheLimit) {
  const std::vector<CopyCase> cases = {
      {"CALLA", 20, "CALLA"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXY", 20, "ABCDEFGHIJKLMNOPQRST"},
      {"ABCDEFGHIJKLMNOPQRST", 20, "ABCDEFGHIJKLMNOPQRST"},
      {"", 20, ""},
      {"   CALLA", 5, "   CA"},
      {"anything", 0, ""},
      {std::string(300, 'p'), 260, std::string(260, 'p')},
  };
  for (const CopyCase& c : cases) {
    // Prefilled with longer text, so that any leftover of it would show in the result.
    std::string dest = "previous content that is longer than every expected result";
    CopyText(dest, c.source, c.limit);
    EXPECT_EQ(dest, c.expected) << c.source << " / " << c.limit;
  }
}

struct CollapseCase {
  std::string source;
  std::size_t limit;
  std::string expected;
};

// Carriage returns and line feeds are dropped, and each run of spaces and tabs shrinks to its
// first character; \x0b does not count as a blank. The result stops at limit + 1 characters: 150
// letters with 100 give 101, and "a    b    c" with 3 gives "a b ".
TEST(CollapseBlanks, ReducesRunsToTheirFirstCharacterAndDropsLineEnds) {
  const std::vector<CollapseCase> cases = {
      {"QSO:  14000\t\tCW  2011-08-20 \r\n", 100, "QSO: 14000\tCW 2011-08-20 "},
      {" \t ", 100, " "},
      {"\t ", 100, "\t"},
      {"  a  ", 100, " a "},
      // A line end inside a run does not break it.
      {"a \n b", 100, "a b"},
      {"a \r\n\tb", 100, "a b"},
      {"a\r\nb", 100, "ab"},
      {"\r\n", 100, ""},
      {"", 100, ""},
      {"a\x0b\x0b"
       "b",
       100,
       "a\x0b\x0b"
       "b"},
      {std::string(150, 'A'), 100, std::string(101, 'A')},
      // Dropped characters do not count towards the limit, kept blanks do.
      {"ab  cd", 2, "ab "},
      {"\r\r\r\rabcd", 2, "abc"},
      {"a    b    c", 3, "a b "},
  };
  for (const CollapseCase& c : cases) {
    // Any earlier content must be replaced, not appended to.
    std::string dest = "stale";
    CollapseBlanks(dest, c.source, c.limit);
    EXPECT_EQ(dest, c.expected) << ::testing::PrintToString(c.source) << " / " << c.limit;
  }
}

struct TokenCase {
  std::string line;
  std::size_t index;
  bool found;
  std::string token;
};

// Tokens are the non-empty runs between colons, counted from 0, so the empty runs of doubled
// colons are skipped. A token keeps its blanks, line end and NUL bytes, and a line without a colon
// is one token.
TEST(ColonToken, IsTheIndexedNonEmptyRunBetweenColons) {
  const std::vector<TokenCase> cases = {
      {"CALLSIGN: CALLA\n", 0, true, "CALLSIGN"},
      {"CALLSIGN: CALLA\n", 1, true, " CALLA\n"},
      {"NAME: A:B", 1, true, " A"},
      {"NAME: A:B", 2, true, "B"},
      {"::A::B:", 0, true, "A"},
      {"::A::B:", 1, true, "B"},
      {"::A::B:", 2, false, ""},
      {"CALLSIGN:", 1, false, ""},
      {"CALLSIGN:\n", 1, true, "\n"},
      {"CALLSIGN:   \n", 1, true, "   \n"},
      {"", 0, false, ""},
      {":::", 0, false, ""},
      {"plain", 0, true, "plain"},
      {"plain", 1, false, ""},
      {"A:\0B:C"s, 1, true, "\0B"s},
  };
  for (const TokenCase& c : cases) {
    // The token is compared only when one is found, so nothing is asserted about it otherwise.
    std::string_view token = "untouched";
    EXPECT_EQ(ColonToken(c.line, c.index, token), c.found)
        << ::testing::PrintToString(c.line) << " #" << c.index;
    if (c.found) {
      EXPECT_EQ(token, c.token) << ::testing::PrintToString(c.line);
    }
  }
}

// Trim drops bytes with codes 0 to 32, NUL included, from both ends. It keeps 127 and every byte
// from 128 up, even at the ends, while RightTrim works on the end alone and keeps leading blanks.
TEST(TextHelpers, TrimRemovesCodesUpTo32OnlyAtTheEnds) {
  EXPECT_EQ(Trim(" \t\r\n\x01 a b \x1f\x20"), "a b");
  EXPECT_EQ(Trim("\x80 x \xa0"), "\x80 x \xa0");
  EXPECT_EQ(Trim("\x7f"), "\x7f");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim("\0a\0"s), "a");
  EXPECT_EQ(RightTrim("  a b \t\r\n"), "  a b");
  EXPECT_EQ(RightTrim("\n"), "");
}

// Only a to z change case, so digits, punctuation and bytes of 128 and above pass through
// unchanged. That is why \xe9 and \xc9 do not compare equal, and a longer string does not match a
// shorter one.
TEST(TextHelpers, UpperCasingTouchesOnlyAsciiLetters) {
  EXPECT_EQ(UpperAscii("callb.log"), "CALLB.LOG");
  EXPECT_EQ(UpperAscii("Mixed-09_z{}"), "MIXED-09_Z{}");
  EXPECT_EQ(UpperAscii("caf\xc3\xa9.log"), "CAF\xc3\xa9.LOG");
  EXPECT_TRUE(EqualsIgnoreCase("Colon", "COLON"));
  EXPECT_TRUE(EqualsIgnoreCase("", ""));
  EXPECT_FALSE(EqualsIgnoreCase("Colon", "Colons"));
  EXPECT_FALSE(EqualsIgnoreCase("\xe9", "\xc9"));
}

}  // namespace
}  // namespace harvane
