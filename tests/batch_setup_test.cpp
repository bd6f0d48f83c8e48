// The batch command's set-up as a user meets it: its options, the questions it can leave out,
// the progress on a terminal, where it finds its files, and the outputs it refuses to write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/run_settings.h"
#include "support/temp_dir.h"

extern char** environ;

namespace harvane {
namespace {

namespace fs = std::filesystem;
using testing::CallAndNameSettings;
using testing::ReadFile;
using testing::RunSettings;
using testing::TempDir;
using testing::WriteFile;

struct Outcome {
  int Exit = -1;
  std::string Out;
  std::string Err;
};

// How to start the program: its arguments, the environment (the test's own when empty) and
// whether standard error is a terminal.
struct Launch {
  std::string Exe = HARVANE_BATCH_EXE;
  std::vector<std::string> Args;
  std::optional<std::vector<std::string>> Environment;
  bool ErrorOnTerminal = false;
};

// Reads what the terminal's far end has until the program has ended and nothing is left.
std::string DrainTerminal(int master, pid_t pid, int& status) {
  std::string text;
  bool ended = false;
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    if (::poll(&fd, 1, ended ? 0 : 50) > 0 && (fd.revents & POLLIN) != 0) {
      char buffer[4096];
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
    }
    if (ended) return text;
    ended = ::waitpid(pid, &status, WNOHANG) == pid;
  }
}

Outcome Start(const Launch& launch) {
  TempDir io;
  const std::string outPath = io / "stdout";
  const std::string errPath = io / "stderr";
  std::vector<std::string> words = {launch.Exe};
  words.insert(words.end(), launch.Args.begin(), launch.Args.end());
  std::vector<char*> argv;
  for (std::string& w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables = launch.Environment.value_or(std::vector<std::string>{});
  std::vector<char*> envp;
  for (std::string& v : variables)
    envp.push_back(v.data());
  envp.push_back(nullptr);

  int master = -1;
  std::string terminal;
  if (launch.ErrorOnTerminal) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(::grantpt(master), 0);
    EXPECT_EQ(::unlockpt(master), 0);
    terminal = ::ptsname(master);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  if (launch.ErrorOnTerminal) {
    posix_spawn_file_actions_addopen(&actions, 2, terminal.c_str(), O_RDWR | O_NOCTTY, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
  }
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(),
                                    launch.Environment ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  Outcome outcome;
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << argv[0];
    if (master >= 0) ::close(master);
    return outcome;
  }
  int status = 0;
  if (launch.ErrorOnTerminal) {
    outcome.Err = DrainTerminal(master, pid, status);
    ::close(master);
  } else {
    ::waitpid(pid, &status, 0);
    outcome.Err = ReadFile(errPath);
  }
  outcome.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.Out = ReadFile(outPath);
  return outcome;
}

Outcome RunBatch(std::vector<std::string> args) {
  Launch launch;
  launch.Args = std::move(args);
  return Start(launch);
}

constexpr const char* kLog =
    "CALLSIGN: G4ABC\r\n"
    "NAME: Alan Brown\r\n"
    "QSO: 7025 CW 2011-08-20 1201 G4ABC 599 001 G3XYZ 599 017\r\n"
    "QSO: 5000 CW 2011-08-20 1205 G4ABC 599 005 G3XYZ 599 021\r\n";

const std::string kAdvisory = "Each period's QSOs will be written to a separate file -- Ok?\n";
const std::string kHeaderQuestion = "NOTE:Header information will not be captured -- Ok?\n";

// Logs, an output folder and the settings that process them.
class BatchSetupTest : public ::testing::Test {
 protected:
  BatchSetupTest() {
    WriteFile(dir / "logs/g4abc.log", kLog);
    WriteFile(dir / "logs/k1aa.log", "CALLSIGN: K1AA\r\n");
    fs::create_directories(dir / "out");
  }

  // The settings text; a value in `replace` stands in for the key's usual one.
  std::string Settings(const std::map<std::string, std::string>& replace = {}) const {
    RunSettings settings = CallAndNameSettings(dir.Path().string());
    for (const auto& [key, value] : replace)
      settings.Set(key, value);
    return settings.Text();
  }

  std::string WriteSettings(const std::map<std::string, std::string>& replace = {}) const {
    WriteFile(settings, Settings(replace));
    return settings;
  }

  TempDir dir;
  const std::string settings = dir / "s.rst";
  const std::string errors = dir / "errors.txt";
};

TEST_F(BatchSetupTest, EveryFormOfTheOptionsRunsTheSameWay) {
  WriteSettings();
  const std::vector<std::vector<std::string>> forms = {
      {"--settings", settings, "--errors", errors},
      {"--settings=" + settings, "--errors=" + errors},
      {"-s", settings, "-e", errors},
      {"-s" + settings, "-e" + errors},
      {"-e", errors, "--settings", settings, "--"},
  };
  std::optional<Outcome> first;
  for (const auto& args : forms) {
    fs::remove(errors);
    const Outcome outcome = RunBatch(args);
    EXPECT_EQ(outcome.Exit, 0) << args[0] << " " << outcome.Err;
    EXPECT_EQ(outcome.Err, kAdvisory) << args[0];
    EXPECT_NE(ReadFile(errors).find("ERROR: frequency out of band"), std::string::npos) << args[0];
    if (first) {
      EXPECT_EQ(outcome.Out, first->Out) << args[0];
    } else {
      first = outcome;
    }
  }
  EXPECT_EQ(ReadFile(dir / "out/header.txt"), "G4ABC,Alan Brown\r\nK1AA,N/A\r\n");
}

TEST_F(BatchSetupTest, QuietLeavesOutTheQuestionsButNotTheRefusals) {
  WriteSettings({{"HDR_OUT_FILE", ""}});
  for (const char* quiet : {"-q", "--quiet"}) {
    const Outcome outcome = RunBatch({quiet, "-s", settings, "-e", errors});
    EXPECT_EQ(outcome.Exit, 0) << quiet;
    EXPECT_EQ(outcome.Err, "") << quiet;
    EXPECT_TRUE(outcome.Out.starts_with("Processing: G4ABC.LOG\n")) << quiet;
  }
  const Outcome loud = RunBatch({"-s", settings, "-e", errors});
  EXPECT_EQ(loud.Err, kHeaderQuestion + kAdvisory);

  WriteSettings({{"PERIOD1_END_TIME", "1159"}});
  const Outcome refused = RunBatch({"-qs", settings, "-e", errors});
  EXPECT_EQ(refused.Exit, 2);
  EXPECT_EQ(refused.Err, "ERROR: Period end time must be after its start time\n");
}

TEST(BatchOptionsTest, HelpAndVersionInEveryForm) {
  for (const char* help : {"-h", "--help"}) {
    const Outcome outcome = RunBatch({help});
    EXPECT_EQ(outcome.Exit, 0) << help;
    EXPECT_EQ(outcome.Err, "") << help;
    EXPECT_TRUE(
        outcome.Out.starts_with("Usage: logprocess-batch [-q] [-s FILE] [-e FILE] [-r FILE]\n"));
    // Options, files and exit codes are documented.
    for (const char* text :
         {"-s, --settings=FILE", "-e, --errors=FILE", "-q, --quiet", "-h, --help", "-V, --version",
          "portable", "$XDG_CONFIG_HOME/harvane/OstrelLogProcess.rst",
          "$XDG_DATA_HOME/harvane/OstrelLogProcErrors.txt", "~/.config/harvane/",
          "~/.local/share/harvane/", "Exit status:", "  3    ", "129, 130, 143"}) {
      EXPECT_NE(outcome.Out.find(text), std::string::npos) << text;
    }
  }
  for (const char* version : {"-V", "--version"}) {
    const Outcome outcome = RunBatch({version});
    EXPECT_EQ(outcome.Exit, 0) << version;
    EXPECT_TRUE(outcome.Out.starts_with("logprocess-batch ")) << outcome.Out;
    EXPECT_EQ(outcome.Err, "");
  }
  // Bundled flags.
  EXPECT_EQ(RunBatch({"-qh"}).Exit, 0);
}

TEST(BatchOptionsTest, WrongCommandLinesAreUsageErrors) {
  struct Case {
    std::vector<std::string> Args;
    const char* Problem;
  };
  const Case cases[] = {
      {{"-x"}, "unknown option '-x'"},
      {{"-qx"}, "unknown option '-x'"},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--bogus=1"}, "unknown option '--bogus'"},
      {{"--help=yes"}, "option '--help' takes no value"},
      {{"-s"}, "option '-s' needs a FILE"},
      {{"-qe"}, "option '-e' needs a FILE"},
      {{"--settings"}, "option '--settings' needs a FILE"},
      {{"stray"}, "unexpected argument 'stray'"},
      {{"-"}, "unexpected argument '-'"},
      {{"--", "-h"}, "unexpected argument '-h'"},
      {{"--settings=/nowhere/s.rst"}, "settings file not found: /nowhere/s.rst"},
      {{"-e", ""}, "errors file name is empty"},
      {{"--errors=", "-q"}, "errors file name is empty"},
      {{"--errors", " \t"}, "errors file name is empty"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunBatch(c.Args);
    EXPECT_EQ(outcome.Exit, 2) << c.Problem;
    EXPECT_EQ(outcome.Out, "") << c.Problem;
    EXPECT_EQ(outcome.Err, "logprocess-batch: " + std::string(c.Problem) +
                               "\nUsage: logprocess-batch [-q] [-s FILE] [-e FILE] [-r FILE]\n"
                               "Try 'logprocess-batch --help' for more information.\n");
  }
}

TEST_F(BatchSetupTest, ProgressOnATerminalIsRewrittenInPlaceAndErased) {
  WriteSettings();
  Launch launch;
  launch.Args = {"-q", "-s", settings, "-e", errors};
  launch.ErrorOnTerminal = true;
  const Outcome outcome = Start(launch);
  EXPECT_EQ(outcome.Exit, 0);
  EXPECT_EQ(outcome.Err,
            "\r0/2 logs\033[K\r\033[K"
            "\r1/2 logs\033[K\r\033[K"
            "\r2/2 logs\033[K\r\033[K");
  EXPECT_EQ(outcome.Out.find('\r'), std::string::npos);
  EXPECT_TRUE(outcome.Out.starts_with("Processing: G4ABC.LOG\nProcessing: K1AA.LOG\n"));

  // Not a terminal: no progress at all.
  const Outcome plain = RunBatch(launch.Args);
  EXPECT_EQ(plain.Err, "");
  EXPECT_EQ(plain.Out, outcome.Out);
}

TEST_F(BatchSetupTest, OutputsNamingAnInputAreRefusedAndNothingIsTouched) {
  WriteFile(dir / "out/p2.txt", "old p2\r\n");
  WriteFile(errors, "earlier records\r\n");
  fs::create_symlink(dir / "logs/k1aa.log", dir / "out/link.txt");
  const std::string log = dir / "logs/g4abc.log";
  struct Case {
    std::map<std::string, std::string> Settings;
    std::string ErrorsPath;
    std::string Message;
  };
  const Case cases[] = {
      {{{"HDR_OUT_FILE", log}}, errors, "ERROR: An output file is one of the logs: " + log},
      {{{"QSO_OUT_FILE3", dir / "out/link.txt"}},
       errors,
       "ERROR: An output file is one of the logs: " + (dir / "out/link.txt")},
      {{{"SOAPBOX_OUT_FILE", errors}},
       errors,
       "ERROR: An output file is the errors file: " + errors},
      {{{"QSO_OUT_FILE", settings}},
       errors,
       "ERROR: An output file is the settings file: " + settings},
      {{}, settings, "ERROR: An output file is the settings file: " + settings},
      {{}, log, "ERROR: An output file is one of the logs: " + log},
  };
  for (const Case& c : cases) {
    const std::string text = WriteSettings(c.Settings);
    const std::string before = ReadFile(settings);
    const Outcome outcome = RunBatch({"-s", settings, "-e", c.ErrorsPath});
    EXPECT_EQ(outcome.Exit, 2) << c.Message;
    EXPECT_EQ(outcome.Out, "") << c.Message;
    EXPECT_EQ(outcome.Err, c.Message + "\n");
    EXPECT_EQ(ReadFile(log), kLog);
    EXPECT_EQ(ReadFile(dir / "logs/k1aa.log"), "CALLSIGN: K1AA\r\n");
    EXPECT_EQ(ReadFile(settings), before);
    EXPECT_EQ(ReadFile(errors), "earlier records\r\n");
    EXPECT_EQ(ReadFile(dir / "out/p2.txt"), "old p2\r\n");
    EXPECT_FALSE(fs::exists(dir / "out/header.txt"));
    EXPECT_FALSE(fs::exists(dir / "out/p1.txt"));
  }
}

// The batch command copied into a folder of its own, run with an environment of its own.
class BatchLocationTest : public BatchSetupTest {
 protected:
  BatchLocationTest() {
    fs::create_directories(dir / "bin");
    fs::copy_file(HARVANE_BATCH_EXE, exe);
  }

  Outcome RunInstalled(std::vector<std::string> environment, std::vector<std::string> args = {}) {
    Launch launch;
    launch.Exe = exe;
    launch.Args = std::move(args);
    launch.Environment = std::move(environment);
    return Start(launch);
  }

  const std::string exe = dir / "bin/logprocess-batch";
  const std::string home = dir / "home";
};

TEST_F(BatchLocationTest, WithoutAMarkerTheFilesAreTheUsers) {
  WriteFile(home + "/.config/harvane/OstrelLogProcess.rst", Settings());
  ::chmod((dir / "bin").c_str(), 0555);
  const Outcome outcome = RunInstalled({"HOME=" + home});
  ::chmod((dir / "bin").c_str(), 0755);
  EXPECT_EQ(outcome.Exit, 0) << outcome.Err;
  const std::string userErrors = home + "/.local/share/harvane/OstrelLogProcErrors.txt";
  EXPECT_TRUE(outcome.Out.ends_with(userErrors + "\n")) << outcome.Out;
  EXPECT_NE(ReadFile(userErrors).find("ERROR: frequency out of band"), std::string::npos);
  EXPECT_EQ(fs::status(home + "/.local/share/harvane").permissions() & fs::perms::all,
            fs::perms::owner_all);
  EXPECT_FALSE(fs::exists(dir / "bin/OstrelLogProcErrors.txt"));
}

TEST_F(BatchLocationTest, XdgFoldersAndThePortableMarker) {
  WriteFile(dir / "cfg/harvane/OstrelLogProcess.rst", Settings());
  const std::vector<std::string> environment = {"HOME=" + home, "XDG_CONFIG_HOME=" + (dir / "cfg"),
                                                "XDG_DATA_HOME=" + (dir / "data")};
  const Outcome xdg = RunInstalled(environment);
  EXPECT_EQ(xdg.Exit, 0) << xdg.Err;
  EXPECT_NE(ReadFile(dir / "data/harvane/OstrelLogProcErrors.txt").find("G4ABC"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(home));

  // A portable copy keeps to its own folder, where no settings are yet.
  WriteFile(dir / "bin/portable", "");
  const Outcome portable = RunInstalled(environment);
  EXPECT_EQ(portable.Exit, 2);
  EXPECT_EQ(portable.Err, "ERROR: Please specify the source directory\n");
  WriteFile(dir / "bin/OstrelLogProcess.rst", Settings({{"QSO_OUT_FILE", dir / "out/q.txt"}}));
  EXPECT_EQ(RunInstalled(environment).Exit, 0);
  EXPECT_NE(ReadFile(dir / "bin/OstrelLogProcErrors.txt").find("G4ABC"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir / "out/q.txt"));

  // Help touches nothing, wherever the files would be.
  fs::remove(dir / "bin/portable");
  fs::remove(dir / "bin/OstrelLogProcess.rst");
  const std::vector<std::string> fresh = {"HOME=" + (dir / "fresh")};
  EXPECT_EQ(RunInstalled(fresh, {"--help"}).Exit, 0);
  EXPECT_EQ(RunInstalled(fresh, {"--version"}).Exit, 0);
  EXPECT_EQ(RunInstalled(fresh, {"--bogus"}).Exit, 2);
  EXPECT_FALSE(fs::exists(dir / "fresh"));
}

}  // namespace
}  // namespace harvane
