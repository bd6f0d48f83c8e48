// The window's command line: help, version and wrong arguments are settled before any window
// exists, so they work on a machine without a display.
#include <gtest/gtest.h>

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
  const std::vector<PrintCase> cases = {
      {{"--help"}, "-V, --version"},
      {{"-h"}, "-h, --help"},
      {{"--version"}, "logprocess " HARVANE_VERSION "\n"},
      {{"-V"}, "logprocess " HARVANE_VERSION "\n"},
      // Qt's own options are left for QApplication, their values included.
      {{"-platform", "offscreen", "--version"}, "logprocess " HARVANE_VERSION "\n"},
      {{"-style=fusion", "-reverse", "-h"}, "Usage:"},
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
      {{"-x", "--help"}, "logprocess: Unknown option 'x'.\n"},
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

}  // namespace
}  // namespace harvane
