// SPDX-License-Identifier: GPL-3.0-or-later
// Shared pieces of the fault tests: a run over a scratch source tree with every output in a
// scratch folder, a watchdog that turns a hang into a failure, and a small contest log whose
// records the tests expect to find complete after the hostile parts of a run.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/assembly.h"
#include "engine/log_discovery.h"
#include "platform/text.h"
#include "support/contest.h"
#include "support/temp_dir.h"
#include "support/totals_lines.h"

namespace harvane::fault {

namespace fs = std::filesystem;
using testing::Totals;
using Lines = std::vector<std::string>;

// Ends the test process when the guarded scope takes longer than the limit: a hang must fail the
// test, not stall the suite.
class Watchdog {
 public:
  Watchdog(std::string what, std::chrono::seconds limit)
      : what_(std::move(what)), thread_([this, limit] {
          std::unique_lock lock(mutex_);
          if (!done_cv_.wait_for(lock, limit, [this] { return done_; })) {
            std::fprintf(stderr, "HANG: %s did not finish within %lld s\n", what_.c_str(),
                         static_cast<long long>(limit.count()));
            std::_Exit(3);
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_one();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::string what_;
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread thread_;
};

// A contest log with one record in every output: a header record, a soapbox block, one QSO in
// each period and one errors-file record.
inline std::string GoodLog(const std::string& call) {
  return "START-OF-LOG: 3.0\r\n"
         "CALLSIGN: " +
         call +
         "\r\n"
         "NAME: Good Entrant\r\n"
         "SOAPBOX: All went well\r\n"
         "QSO: 7025 CW 2011-08-20 1201 " +
         call +
         " 599 001 G3XYZ 599 017\r\n"
         "QSO: 3550 CW 2011-08-20 2015 " +
         call +
         " 599 002 G3XYZ 599 018\r\n"
         "QSO: 14025 CW 2011-08-21 0430 " +
         call +
         " 599 003 G3XYZ 599 019\r\n"
         "QSO: 7025 CW 2011-08-22 1201 " +
         call +
         " 599 004 G3XYZ 599 020\r\n"
         "END-OF-LOG:\r\n";
}

// What GoodLog(call) at path contributes to each output.
struct GoodRecords {
  std::string Header, Soapbox, P1, P2, P3, Errors;
};
inline GoodRecords GoodLogRecords(const std::string& call, const std::string& path) {
  return {call + ",Good Entrant\r\n",
          call + "--\r\n All went well\r\n\r\n\r\n",
          "40 2011-08-20 1201 " + call + " 599 001 G3XYZ 599 017\r\n",
          "80 2011-08-20 2015 " + call + " 599 002 G3XYZ 599 018\r\n",
          "20 2011-08-21 0430 " + call + " 599 003 G3XYZ 599 019\r\n",
          path + "\r\nQSO: 7025 CW 2011-08-22 1201 " + call +
              " 599 004 G3XYZ 599 020\r\nERROR: time is not in any period\r\n\r\n"};
}

// A source directory, an output folder and the inputs of a run that writes every output there.
class RunFixture : public ::testing::Test {
 protected:
  RunFixture() {
    fs::create_directories(src);
    fs::create_directories(out);
  }

  // One run under a watchdog; its status lines.
  Lines Run(std::chrono::seconds limit = std::chrono::seconds(60)) {
    Watchdog watchdog("the run", limit);
    StatusLineList status;
    RunObserver observer;
    AssembleLogs(in, nullptr, logFiles, status, observer);
    return status.Lines();
  }

  // "Processing: " for each name (a "Warning: " line stays as it is, after its log's line), then
  // the extra lines, the two totals lines and the four closing lines.
  Lines Expected(const Lines& names, const Lines& extra, const Lines& totals) const {
    Lines lines;
    for (const std::string& name : names)
      lines.push_back(name.starts_with("Warning: ") ? name : "Processing: " + name);
    lines.insert(lines.end(), extra.begin(), extra.end());
    lines.insert(lines.end(), totals.begin(), totals.end());
    for (const char* closing : {" ", " ", "QSO Errors are written to the following file"})
      lines.emplace_back(closing);
    lines.push_back(Shown(in.ErrorsPath));
    return lines;
  }

  std::string Out(const char* name) const { return testing::ReadFile(out + "/" + name); }

  testing::TempDir dir;
  const std::string src = dir / "src";
  const std::string out = dir / "out";
  RunInputs in = testing::ContestRunInputs(src, out, dir / "OstrelLogProcErrors.txt");
  TLogList logFiles;
};

}  // namespace harvane::fault
