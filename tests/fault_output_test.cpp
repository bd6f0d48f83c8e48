// SPDX-License-Identifier: GPL-3.0-or-later
// Outputs that cannot be written: a path on /dev/full, one in a directory that does not exist and
// one with a NUL byte give "Could not write: " for that output while every other output is
// complete; an errors file that already holds 100 MB is appended to, never rewritten.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "platform/text.h"
#include "support/fault_fixture.h"

namespace harvane::fault {
namespace {

using namespace std::string_literals;
using testing::ReadFile;
using testing::WriteFile;

// The six output paths of a run, in the order their failures are reported.
enum class Slot { kHeader, kSoapbox, kQso1, kQso2, kQso3, kErrors };

std::string& PathOf(RunInputs& in, Slot slot) {
  switch (slot) {
    case Slot::kHeader:
      return in.HeaderOutFile;
    case Slot::kSoapbox:
      return in.SoapboxOutFile;
    case Slot::kQso1:
      return in.QsoOutFile1;
    case Slot::kQso2:
      return in.QsoOutFile2;
    case Slot::kQso3:
      return in.QsoOutFile3;
    case Slot::kErrors:
      break;
  }
  return in.ErrorsPath;
}

// Two good logs: three QSOs in periods and one outside each.
const Lines kTotals = Totals(2, 0, 0, 6, 0, 2, 0, 0, 0);

constexpr Slot kAllSlots[] = {Slot::kHeader, Slot::kSoapbox, Slot::kQso1,
                              Slot::kQso2,   Slot::kQso3,    Slot::kErrors};

class FaultOutputTest : public RunFixture {
 protected:
  FaultOutputTest() {
    WriteFile(src + "/a.log", GoodLog("G4AAA"));
    WriteFile(src + "/b.log", GoodLog("G4BBB"));
    const GoodRecords a = GoodLogRecords("G4AAA", src + "/a.log");
    const GoodRecords b = GoodLogRecords("G4BBB", src + "/b.log");
    complete = {a.Header + b.Header, a.Soapbox + b.Soapbox, a.P1 + b.P1,
                a.P2 + b.P2,         a.P3 + b.P3,           a.Errors + b.Errors};
  }

  // Every output whose path was left in the scratch folder holds all its records.
  void ExpectOthersComplete(std::initializer_list<Slot> failing) {
    for (const Slot slot : kAllSlots) {
      if (std::find(failing.begin(), failing.end(), slot) != failing.end()) continue;
      EXPECT_EQ(ReadFile(PathOf(in, slot)), complete[static_cast<std::size_t>(slot)])
          << PathOf(in, slot);
    }
  }

  std::array<std::string, 6> complete;
};

TEST_F(FaultOutputTest, EachOutputThatCannotBeWrittenIsReportedAlone) {
  const std::string missing = dir / "no_such_dir/output.txt";
  // No file can have a NUL byte in its name; the file named by the text before it is not touched.
  const std::string victim = dir / "victim.txt";
  const std::string withNul = victim + "\0.bak"s;
  const std::string original[6] = {in.HeaderOutFile, in.SoapboxOutFile, in.QsoOutFile1,
                                   in.QsoOutFile2,   in.QsoOutFile3,    in.ErrorsPath};
  for (const Slot slot : kAllSlots) {
    // Each with the system's reason.
    const std::pair<std::string, std::string> cases[] = {{"/dev/full", "No space left on device"},
                                                         {missing, "No such file or directory"},
                                                         {withNul, "Invalid argument"}};
    for (const auto& [failing, reason] : cases) {
      WriteFile(victim, "KEEP\r\n");
      SCOPED_TRACE(failing + " as output " + std::to_string(static_cast<int>(slot)));
      for (const Slot s : kAllSlots)
        PathOf(in, s) = original[static_cast<std::size_t>(s)];
      fs::remove(in.ErrorsPath);
      PathOf(in, slot) = failing;

      EXPECT_EQ(Run(), Expected({"A.LOG", "B.LOG"},
                                {"Could not write: " + Shown(failing) + ": " + reason}, kTotals));
      ExpectOthersComplete({slot});
      EXPECT_TRUE(fs::is_character_file("/dev/full"));
      EXPECT_FALSE(fs::exists(dir / "no_such_dir"));
      EXPECT_EQ(ReadFile(victim), "KEEP\r\n");
    }
  }
}

TEST_F(FaultOutputTest, SeveralFailingOutputsAreReportedInOutputOrderOncePerOutput) {
  const std::string missing = dir / "no_such_dir/p3.txt";
  in.ErrorsPath = "/dev/full";
  in.QsoOutFile3 = missing;
  in.QsoOutFile1 = "/dev/full";
  in.HeaderOutFile = "/dev/full";

  EXPECT_EQ(Run(), Expected({"A.LOG", "B.LOG"},
                            {"Could not write: /dev/full: No space left on device",
                             "Could not write: /dev/full: No space left on device",
                             "Could not write: " + missing + ": No such file or directory",
                             "Could not write: /dev/full: No space left on device"},
                            kTotals));
  ExpectOthersComplete({Slot::kHeader, Slot::kQso1, Slot::kQso3, Slot::kErrors});
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST_F(FaultOutputTest, AnErrorsFileOf100MegabytesIsAppendedToNotRewritten) {
  constexpr off_t kSize = 100 * 1024 * 1024;
  const std::string head = "EARLIER RUN\r\nfirst record of the season\r\n";
  const std::string tail = "LAST RECORD OF THE PREVIOUS RUN\r\n\r\n";
  {
    // Sparse in the middle, so that the test stays fast; its size and both ends are known bytes.
    WriteFile(in.ErrorsPath, head);
    const int fd = ::open(in.ErrorsPath.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), kSize - static_cast<off_t>(tail.size())),
              static_cast<ssize_t>(tail.size()));
    ::close(fd);
  }
  struct stat before {};
  ASSERT_EQ(::stat(in.ErrorsPath.c_str(), &before), 0);
  ASSERT_EQ(before.st_size, kSize);

  EXPECT_EQ(Run(), Expected({"A.LOG", "B.LOG"}, {}, kTotals));

  const std::string& added = complete[static_cast<std::size_t>(Slot::kErrors)];
  struct stat after {};
  ASSERT_EQ(::stat(in.ErrorsPath.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
  EXPECT_EQ(after.st_size, kSize + static_cast<off_t>(added.size()));
  const int fd = ::open(in.ErrorsPath.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::string first(head.size(), '\0');
  std::string last(tail.size() + added.size(), '\0');
  EXPECT_EQ(::pread(fd, first.data(), first.size(), 0), static_cast<ssize_t>(first.size()));
  EXPECT_EQ(::pread(fd, last.data(), last.size(), kSize - static_cast<off_t>(tail.size())),
            static_cast<ssize_t>(last.size()));
  ::close(fd);
  EXPECT_EQ(first, head);
  EXPECT_EQ(last, tail + added);
  ExpectOthersComplete({Slot::kErrors});
}

}  // namespace
}  // namespace harvane::fault
