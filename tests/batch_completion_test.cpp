// SPDX-License-Identifier: GPL-3.0-or-later
// The bash completion installed with the package, run by bash as it completes a command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace harvane {
namespace {

using testing::Outcome;
using testing::RunProgram;
using testing::TempDir;
using testing::WriteFile;

// The words bash offers for a command line of `command` and `words`, the last one being completed
// (bash splits "--settings=FILE" at "=", so such a line is given as "--settings", "=", "FILE").
std::vector<std::string> Complete(const std::string& folder, const std::string& command,
                                  const std::vector<std::string>& words) {
  std::string script = "source '" HARVANE_COMPLETION_SCRIPT "' && COMP_WORDS=('" + command + "'";
  for (const std::string& word : words)
    script += " '" + word + "'";
  script += ") && COMP_CWORD=" + std::to_string(words.size()) +
            " && _harvane_logprocess && printf '%s\\n' \"${COMPREPLY[@]}\"";
  const Outcome outcome = RunProgram({"bash", "-c", "cd '" + folder + "' && " + script});
  EXPECT_EQ(outcome.Exit, 0) << outcome.Err;
  std::vector<std::string> offered;
  std::istringstream lines(outcome.Out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) offered.push_back(line);
  std::sort(offered.begin(), offered.end());
  return offered;
}

using Words = std::vector<std::string>;

TEST(BashCompletionTest, OptionsComeFromTheHelpAndFileValuesFromTheFolder) {
  TempDir dir;
  WriteFile(dir / "contest.rst", "");
  WriteFile(dir / "errors.txt", "");
  WriteFile(dir / "sub/x.rst", "");
  struct Case {
    Words Line;
    Words Offered;
  };
  const Case cases[] = {
      {{"--se"}, {"--settings"}},
      {{"--p"}, {"--print-settings"}},
      {{"-q", "--e"}, {"--errors"}},
      {{"--settings", ""}, {"contest.rst", "errors.txt", "sub"}},
      {{"-s", "c"}, {"contest.rst"}},
      {{"--errors", "e"}, {"errors.txt"}},
      {{"--settings", "="}, {"contest.rst", "errors.txt", "sub"}},
      {{"--settings", "=", "sub/"}, {"sub/x.rst"}},
      {{"-e", "sub/x"}, {"sub/x.rst"}},
      {{"--rep"}, {"--report"}},
      {{"--report", "e"}, {"errors.txt"}},
      {{"-r", "c"}, {"contest.rst"}},
      {{"--n"}, {"--no-wait"}},
      // The command takes no other arguments, and a flag takes no value.
      {{""}, {}},
      {{"--quiet", "c"}, {}},
      {{"--no-wait", "c"}, {}},
      {{"--bogus"}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Complete(dir.Path().string(), HARVANE_BATCH_EXE, c.Line), c.Offered)
        << ::testing::PrintToString(c.Line);
  }
  // Every option of the help, long and short.
  const Words all = Complete(dir.Path().string(), HARVANE_BATCH_EXE, {"-"});
  for (const char* option :
       {"--settings", "-s", "--errors", "-e", "--report", "-r", "--quiet", "-q", "--no-wait",
        "--print-settings", "--help", "-h", "--version", "-V"}) {
    EXPECT_TRUE(std::find(all.begin(), all.end(), option) != all.end()) << option;
  }
}

TEST(BashCompletionTest, ACommandThatCannotBeRunCompletesNothing) {
  TempDir dir;
  EXPECT_EQ(Complete(dir.Path().string(), dir / "missing", {"--"}), Words{});
}

}  // namespace
}  // namespace harvane
