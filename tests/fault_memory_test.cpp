// SPDX-License-Identifier: GPL-3.0-or-later
// A log that cannot be held in memory: the run gives that log up with "Could not read: " and goes
// on with the next one. A limit on the size of one allocation stands in for a memory limit.
#include <cstdlib>
#include <new>

#include "support/fault_fixture.h"

namespace {

// While not 0, every allocation larger than this fails.
std::size_t failAbove = 0;

}  // namespace

void* operator new(std::size_t size) {
  if (failAbove != 0 && size > failAbove) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// The library's nothrow form (std::stable_sort's buffer) must come from the same heap.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (failAbove != 0 && size > failAbove) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}
// The pairs of the operator new above: what they return comes from malloc.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace harvane::fault {
namespace {

using testing::ReadFile;
using testing::WriteFile;

class FaultMemoryTest : public RunFixture {};

TEST_F(FaultMemoryTest, ALogThatCannotBeHeldIsGivenUpAndTheRunGoesOn) {
  WriteFile(src + "/a.log", GoodLog("G4AAA"));
  WriteFile(src + "/z.log", GoodLog("G4ZZZ"));
  // Forty thousand short header lines, well within 1 MiB, need a list of more than 1 MiB.
  std::string names = "CALLSIGN: G4MMM\r\n";
  for (int i = 0; i < 40000; ++i)
    names += "NAME: x\r\n";
  names += "QSO: 7025 CW 2011-08-20 1201 G4MMM 599 001 G3XYZ 599 017\r\n";
  WriteFile(src + "/m.log", names);

  StatusLineList status;
  RunOutcome outcome;
  {
    Watchdog watchdog("the run", std::chrono::seconds(60));
    failAbove = 1024 * 1024;
    try {
      RunObserver observer;
      outcome = AssembleLogs(in, nullptr, logFiles, status, observer);
    } catch (...) {
      failAbove = 0;
      FAIL() << "the run ended with an exception";
    }
    failAbove = 0;
  }
  Lines expected = {"Processing: A.LOG", "Processing: M.LOG", "Could not read: " + src + "/m.log",
                    "Processing: Z.LOG"};
  const Lines totals = Totals(3, 0, 0, 6, 0, 2, 0, 0, 0);
  expected.insert(expected.end(), totals.begin(), totals.end());
  for (const char* closing : {" ", " ", "QSO Errors are written to the following file"})
    expected.emplace_back(closing);
  expected.push_back(in.ErrorsPath);
  EXPECT_EQ(status.Lines(), expected);
  EXPECT_EQ(outcome.End, RunEnd::kFailed);

  const GoodRecords a = GoodLogRecords("G4AAA", src + "/a.log");
  const GoodRecords z = GoodLogRecords("G4ZZZ", src + "/z.log");
  EXPECT_EQ(Out("header.txt"), a.Header + z.Header);
  EXPECT_EQ(Out("soapbox.txt"), a.Soapbox + z.Soapbox);
  EXPECT_EQ(Out("p1.txt"), a.P1 + z.P1);
  EXPECT_EQ(ReadFile(in.ErrorsPath), a.Errors + z.Errors);
}

}  // namespace
}  // namespace harvane::fault
