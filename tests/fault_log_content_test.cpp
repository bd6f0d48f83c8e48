// SPDX-License-Identifier: GPL-3.0-or-later
// Logs whose bytes are hostile: one line of 50 MB without a line end, NUL bytes, byte 26 in the
// first line, QSO lines of 10,000 characters. Each run must end with every status line, handle
// the log exactly in 148-character pieces and keep the records of the logs around it.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>

#include "support/fault_fixture.h"

namespace harvane::fault {
namespace {

using namespace std::string_literals;
using testing::ReadFile;
using testing::WriteFile;

constexpr std::size_t kPiece = 148;

std::string Padded(std::string text, std::size_t size, char fill) {
  text.resize(size, fill);
  return text;
}

long MaxResidentKb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

class FaultLogContentTest : public RunFixture {
 protected:
  // A good log before and after the hostile one, so that the run is seen to go on.
  void WriteNeighbours() {
    WriteFile(src + "/a_first.log", GoodLog("G4AAA"));
    WriteFile(src + "/z_last.log", GoodLog("G4ZZZ"));
  }
  GoodRecords First() const { return GoodLogRecords("G4AAA", src + "/a_first.log"); }
  GoodRecords Last() const { return GoodLogRecords("G4ZZZ", src + "/z_last.log"); }
};

TEST_F(FaultLogContentTest, FiftyMegabytesOnOneLineWithoutLineEndIsReadPieceByPiece) {
  WriteNeighbours();
  // The line starts with a QSO padded to one piece, runs on with 50 MB of text that holds colons
  // but no tag, and ends at the end of the file with a QSO that starts exactly on a piece.
  const std::string firstPiece =
      Padded("QSO: 3550 CW 2011-08-20 2015 G4BIG 599 002 G3XYZ 599 018", kPiece, ' ');
  std::string block;
  for (std::size_t i = 0; i < 7000; ++i)
    block += Padded("", kPiece, 'x').replace(kPiece / 2, 1, ":");
  const std::size_t blocks = 50 * 1024 * 1024 / block.size() + 1;
  {
    std::ofstream log(src + "/m_big.log", std::ios::binary);
    log << "CALLSIGN: G4BIG\r\nQSO: 7025 CW 2011-08-20 1201 G4BIG 599 001 G3XYZ 599 017\r\n"
        << firstPiece;
    for (std::size_t i = 0; i < blocks; ++i)
      log.write(block.data(), static_cast<std::streamsize>(block.size()));
    log << "QSO: 14025 CW 2011-08-21 0430 G4BIG 599 003 G3XYZ 599 019";
  }
  ASSERT_GT(fs::file_size(src + "/m_big.log"), 50u * 1024 * 1024);

  const long residentBefore = MaxResidentKb();
  EXPECT_EQ(Run(), Expected({"A_FIRST.LOG", "M_BIG.LOG", "Z_LAST.LOG"}, {},
                            Totals(3, 0, 0, 9, 0, 2, 0, 0, 0)));
#if !defined(__SANITIZE_ADDRESS__)
  // The log is never held whole: the run's peak memory grows far less than the file.
  EXPECT_LT(MaxResidentKb() - residentBefore, 16 * 1024);
#else
  (void)residentBefore;
#endif

  const GoodRecords a = First(), z = Last();
  EXPECT_EQ(Out("header.txt"), a.Header + "G4BIG,N/A\r\n" + z.Header);
  EXPECT_EQ(Out("soapbox.txt"), a.Soapbox + z.Soapbox);
  EXPECT_EQ(Out("p1.txt"), a.P1 + "40 2011-08-20 1201 G4BIG 599 001 G3XYZ 599 017\r\n" + z.P1);
  EXPECT_EQ(Out("p2.txt"), a.P2 + "80 2011-08-20 2015 G4BIG 599 002 G3XYZ 599 018\r\n" + z.P2);
  EXPECT_EQ(Out("p3.txt"), a.P3 + "20 2011-08-21 0430 G4BIG 599 003 G3XYZ 599 019\r\n" + z.P3);
  EXPECT_EQ(ReadFile(in.ErrorsPath), a.Errors + z.Errors);
}

TEST_F(FaultLogContentTest, NulBytesAreOrdinaryCharacters) {
  WriteNeighbours();
  const std::string nuls(1024 * 1024, '\0');
  WriteFile(src + "/m_nul_only.log", nuls + nuls);
  // After a megabyte of NULs the log goes on, and a NUL inside a field is kept in the record.
  WriteFile(src + "/n_nul_lead.log",
            nuls + "\nCALLSIGN: G4NUL\n" +
                "QSO: 7025 CW 2011-08-20 1202 G4NUL 599 0\0"
                "05 G3XYZ 599 018\n"s +
                "QSO: 3550 CW 2011-08-20 2016 G4NUL 599 006 G3XYZ 599 019\n");

  EXPECT_EQ(Run(), Expected({"A_FIRST.LOG", "M_NUL_ONLY.LOG",
                             "Warning: no CALLSIGN: line, so no header record", "N_NUL_LEAD.LOG",
                             "Z_LAST.LOG"},
                            {}, Totals(4, 0, 0, 8, 0, 2, 0, 0, 0)));
  const GoodRecords a = First(), z = Last();
  EXPECT_EQ(Out("header.txt"), a.Header + "G4NUL,N/A\r\n" + z.Header);
  EXPECT_EQ(Out("soapbox.txt"), a.Soapbox + z.Soapbox);
  EXPECT_EQ(Out("p1.txt"), a.P1 +
                               "40 2011-08-20 1202 G4NUL 599 0\0"
                               "05 G3XYZ 599 018\r\n"s +
                               z.P1);
  EXPECT_EQ(Out("p2.txt"), a.P2 + "80 2011-08-20 2016 G4NUL 599 006 G3XYZ 599 019\r\n" + z.P2);
  EXPECT_EQ(Out("p3.txt"), a.P3 + z.P3);
  EXPECT_EQ(ReadFile(in.ErrorsPath), a.Errors + z.Errors);
}

TEST_F(FaultLogContentTest, Byte26InTheFirstLineEndsTheLog) {
  WriteNeighbours();
  // What stands before byte 26 is still a line; nothing after it is read.
  WriteFile(src + "/m_eof_call.log",
            "CALLSIGN: G4EOF\x1a\r\nNAME: Never Read\r\nSOAPBOX: Never read\r\n"
            "QSO: 7025 CW 2011-08-20 1203 G4EOF 599 001 G3XYZ 599 017\r\n");
  WriteFile(src + "/n_eof_first.log", "\x1a" + GoodLog("G4NOT"));

  EXPECT_EQ(Run(), Expected({"A_FIRST.LOG", "M_EOF_CALL.LOG", "N_EOF_FIRST.LOG",
                             "Warning: no CALLSIGN: line, so no header record", "Z_LAST.LOG"},
                            {}, Totals(4, 0, 0, 6, 0, 2, 0, 0, 0)));
  const GoodRecords a = First(), z = Last();
  EXPECT_EQ(Out("header.txt"), a.Header + "G4EOF,N/A\r\n" + z.Header);
  EXPECT_EQ(Out("soapbox.txt"), a.Soapbox + z.Soapbox);
  EXPECT_EQ(Out("p1.txt"), a.P1 + z.P1);
  EXPECT_EQ(Out("p2.txt"), a.P2 + z.P2);
  EXPECT_EQ(Out("p3.txt"), a.P3 + z.P3);
  EXPECT_EQ(ReadFile(in.ErrorsPath), a.Errors + z.Errors);
}

TEST_F(FaultLogContentTest, QsoLinesOfTenThousandCharactersAreCutIntoPieces) {
  WriteNeighbours();
  constexpr std::size_t kLong = 10000;
  // A QSO whose twelfth field runs on; a QSO tag followed by nothing but blanks; and text whose
  // second piece happens to begin with a QSO.
  const std::string runsOn =
      Padded("QSO: 7025 CW 2011-08-20 1201 G4LNG 599 001 G3XYZ 599 017 ", kLong, 'X');
  const std::string onlyBlanks = Padded("QSO:", kLong, ' ');
  const std::string secondPiece =
      Padded(Padded("", kPiece, 'Y') + "QSO: 14025 CW 2011-08-21 0430 G4LNG 599 003 G3XYZ 599 019 ",
             kLong, 'Y');
  WriteFile(src + "/m_long.log", "CALLSIGN: G4LNG\n" + runsOn + "\n" + onlyBlanks + "\n" +
                                     secondPiece + "\n" +
                                     "QSO: 3550 CW 2011-08-20 2015 G4LNG 599 002 G3XYZ 599 018\n");

  EXPECT_EQ(Run(), Expected({"A_FIRST.LOG", "M_LONG.LOG", "Z_LAST.LOG"}, {},
                            Totals(3, 0, 0, 9, 0, 2, 1, 0, 0)));
  const GoodRecords a = First(), z = Last();
  EXPECT_EQ(Out("header.txt"), a.Header + "G4LNG,N/A\r\n" + z.Header);
  EXPECT_EQ(Out("p1.txt"), a.P1 + "40 2011-08-20 1201 G4LNG 599 001 G3XYZ 599 017\r\n" + z.P1);
  EXPECT_EQ(Out("p2.txt"), a.P2 + "80 2011-08-20 2015 G4LNG 599 002 G3XYZ 599 018\r\n" + z.P2);
  EXPECT_EQ(Out("p3.txt"), a.P3 + "20 2011-08-21 0430 G4LNG 599 003 G3XYZ 599 019\r\n" + z.P3);
  EXPECT_EQ(ReadFile(in.ErrorsPath),
            a.Errors + src + "/m_long.log\r\nQSO: \r\nERROR: incomplete data\r\n\r\n" + z.Errors);
}

}  // namespace
}  // namespace harvane::fault
