// The window's command line: help, version and wrong arguments are settled before any window
// exists, so they work on a machine without a display.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace harvane {
namespace {

using testing::ReadFile;
using testing::TempDir;

struct Outcome {
  int Exit = -1;
  std::string Out;
  std::string Err;
};

// Runs the window's program with no display at all: no DISPLAY, no WAYLAND_DISPLAY and no
// QT_QPA_PLATFORM, so opening a window would fail.
Outcome RunWindowProgram(const std::vector<std::string>& args) {
  TempDir io;
  const std::string outPath = io / "stdout";
  const std::string errPath = io / "stderr";
  std::vector<std::string> words = {HARVANE_WINDOW_EXE};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);
  std::string home = "HOME=" + io.Path().string();
  std::string runtime = "XDG_RUNTIME_DIR=" + io.Path().string();
  std::string path = "PATH=/usr/bin:/bin";
  char* envp[] = {home.data(), runtime.data(), path.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  Outcome outcome;
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << argv[0];
    return outcome;
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  outcome.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.Out = ReadFile(outPath);
  outcome.Err = ReadFile(errPath);
  return outcome;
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
