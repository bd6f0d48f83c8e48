// SPDX-License-Identifier: GPL-3.0-or-later
// The window's command line: help, version and wrong arguments are settled before any window
// exists, so they work on a machine without a display.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace harvane {
namespace {

using testing::Outcome;
using testing::ReadFile;
using testing::RunProgram;
using testing::TempDir;

// Runs the window's program with no display at all: no DISPLAY, no WAYLAND_DISPLAY and no
// QT_QPA_PLATFORM, so opening a window would fail.
Outcome RunWindowProgram(const std::vector<std::string>& args) {
  TempDir home;
  std::vector<std::string> words = {HARVANE_WINDOW_EXE};
  words.insert(words.end(), args.begin(), args.end());
  const std::vector<std::string> environment = {"HOME=" + home.Path().string(),
                                                "XDG_RUNTIME_DIR=" + home.Path().string(),
                                                "PATH=/usr/bin:/bin"};
  return RunProgram(std::move(words), &environment);
}

struct PrintCase {
  std::vector<std::string> Args;
  std::string Expected;  // a text the standard output must hold
};

TEST(WindowOptionsTest, HelpAndVersionPrintAndExitWithoutDisplay) {
  const std::string version = "logprocess (Harvane Log Pre-Processor) " HARVANE_VERSION "\n";
  const std::vector<PrintCase> cases = {
      {{"--help"}, "-V, --version"},
      {{"-h"}, "-h, --help"},
      {{"--version"}, version},
      {{"-V"}, version},
      // Qt's own options are left for QApplication, their values included.
      {{"-platform", "offscreen", "--version"}, version},
      {{"-style=fusion", "-reverse", "-h"}, "Usage:"},
      // Help wins over every problem.
      {{"-x", "--help"}, "-h, --help"},
      {{"stray", "-h"}, "-h, --help"},
  };
  for (const PrintCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Args));
    const Outcome outcome = RunWindowProgram(c.Args);
    EXPECT_EQ(outcome.Exit, 0) << outcome.Err;
    EXPECT_NE(outcome.Out.find(c.Expected), std::string::npos) << outcome.Out;
    EXPECT_EQ(outcome.Err, "");
  }
}

TEST(WindowOptionsTest, HelpNamesEveryOptionAndHidesQtOnes) {
  const Outcome outcome = RunWindowProgram({"--help"});
  EXPECT_NE(outcome.Out.find("-h, --help"), std::string::npos);
  EXPECT_NE(outcome.Out.find("-V, --version"), std::string::npos);
  EXPECT_EQ(outcome.Out.find("platform"), std::string::npos) << outcome.Out;
}

struct UsageCase {
  std::vector<std::string> Args;
  std::string Problem;  // the first line on standard error
};

TEST(WindowOptionsTest, WrongArgumentsAreUsageErrors) {
  const std::vector<UsageCase> cases = {
      {{"--bogus"}, "logprocess: Unknown option 'bogus'.\n"},
      {{"-x", "--version"}, "logprocess: Unknown option 'x'.\n"},
      {{"logs"}, "logprocess: Unexpected argument 'logs'.\n"},
      {{"--version", "extra"}, "logprocess: Unexpected argument 'extra'.\n"},
      {{"-platform"}, "logprocess: Missing value after '-platform'.\n"},
  };
  for (const UsageCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Args));
    const Outcome outcome = RunWindowProgram(c.Args);
    EXPECT_EQ(outcome.Exit, 2);
    EXPECT_EQ(outcome.Out, "");
    EXPECT_EQ(outcome.Err, c.Problem +
                               "Usage: logprocess [-h | --help] [-V | --version]\n"
                               "Try 'logprocess --help' for more information.\n");
  }
}

TEST(WindowOptionsTest, VersionNamesTheBuildTheLibrariesAndTheLicence) {
  const Outcome outcome = RunWindowProgram({"--version"});
  EXPECT_EQ(outcome.Exit, 0);
  const std::string& out = outcome.Out;
  EXPECT_TRUE(out.starts_with("logprocess (Harvane Log Pre-Processor) " HARVANE_VERSION
                              "\nBuilt from git revision "))
      << out;
  for (const char* line :
       {"\nFast text scan: ", "\nQt 6.", "\nCopyright (C) ",
        "\nLicense GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
        "This is free software: you are free to change and redistribute it.\n"
        "There is NO WARRANTY, to the extent permitted by law.\n"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
  }
  EXPECT_TRUE(out.ends_with("There is NO WARRANTY, to the extent permitted by law.\n"));
}

TEST(WindowOptionsTest, WithoutADisplayOneLineNamesTheBatchCommand) {
  const std::string line =
      "logprocess: the window needs a graphical session, and no display could be opened; for "
      "headless use, run logprocess-batch (see logprocess-batch --help)\n";
  TempDir home;
  const std::string base = "HOME=" + home.Path().string();
  const std::string runtime = "XDG_RUNTIME_DIR=" + home.Path().string();
  // No display at all; a display that is not there; a platform Qt does not have.
  for (const std::vector<std::string>& environment :
       {std::vector<std::string>{base, runtime},
        {base, runtime, "DISPLAY=:4711"},
        {base, runtime, "WAYLAND_DISPLAY=harvane-none-4711"},
        {base, runtime, "QT_QPA_PLATFORM=harvane-none"}}) {
    const Outcome outcome = RunProgram({HARVANE_WINDOW_EXE}, &environment);
    EXPECT_EQ(outcome.Exit, 1) << ::testing::PrintToString(environment);
    EXPECT_EQ(outcome.Err, line) << ::testing::PrintToString(environment);
    EXPECT_EQ(outcome.Out, "");
  }
  // Nothing of the user's is made when no window opens.
  EXPECT_FALSE(std::filesystem::exists(home.Path() / ".local"));
}

}  // namespace
}  // namespace harvane
