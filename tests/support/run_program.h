// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a program as a user would from a shell, for the tests of the two executables.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace harvane::testing {

// How a program ended and what it printed.
struct Outcome {
  int Exit = -1;  // -1 when it did not exit by itself
  bool Hung = false;
  std::string Out;
  std::string Err;
};

// Runs words[0] (looked up in PATH when it has no "/") with the other words as arguments,
// standard input empty and both outputs captured. The environment is the test's own unless one
// is given (NAME=VALUE texts). With a time limit, a program still running then is killed and
// reported as hung.
Outcome RunProgram(std::vector<std::string> words,
                   const std::vector<std::string>* environment = nullptr,
                   std::chrono::milliseconds timeLimit = std::chrono::milliseconds::zero());

#ifdef HARVANE_BATCH_EXE
// The batch command of this build with the given arguments, as RunProgram runs it.
inline Outcome RunBatch(std::vector<std::string> args) {
  args.insert(args.begin(), HARVANE_BATCH_EXE);
  return RunProgram(std::move(args));
}
#endif

}  // namespace harvane::testing
