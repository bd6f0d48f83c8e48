// SPDX-License-Identifier: GPL-3.0-or-later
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

#include "platform/clock.h"
#include "setup/form_state.h"
#include "setup/settings_file.h"
#include "support/run_settings.h"
#include "support/temp_dir.h"

// Runs the batch executable as a child process and checks its exit status, standard output and
// standard error, mostly against exact text. Start builds argv and envp from a Launch, sends
// standard input to /dev/null, standard output to a temporary file or a given path, and standard
// error to a file or a pseudo-terminal, then waits and collects all three; DrainTerminal does the
// waiting when standard error is a terminal. BatchSetupTest gives each test a fresh temporary
// folder with two logs, an output folder and a settings file built from per-key replacements.
// BatchLocationTest copies the executable into a folder of its own to test where the settings and
// errors files are looked for. The process environment is declared here so a Launch without one
// can pass the test's own.
extern char** environ;

namespace harvane {
namespace {

namespace fs = std::filesystem;
using testing::CallAndNameSettings;
using testing::ReadFile;
using testing::RunSettings;
using testing::TempDir;
using testing::WriteFile;

// Exit stays -1 when the child was not started or did not end through a normal exit (a signal,
// say); Out and Err are then whatever could be read.
struct Outcome {
  int Exit = -1;
  std::string Out;
  std::string Err;
};

// How to start the program: its arguments, the environment (the test's own when empty) and
// whether standard error is a terminal.
struct Launch {
  // Defaults to the executable named by a build-time macro; BatchLocationTest points it at its own
  // copy instead.
  std::string Exe = HARVANE_BATCH_EXE;
  std::vector<std::string> Args;
  // An absent value hands the child the test's own environment; a present but empty vector gives
  // it no variables at all, which the progress test relies on to run with no TERM.
  std::optional<std::vector<std::string>> Environment;
  // When set, standard error is the slave side of a new pseudo-terminal, so the program sees a
  // terminal there, and its text is read back through DrainTerminal.
  bool ErrorOnTerminal = false;
  // Where standard output goes instead of a file the test reads (/dev/full, say).
  std::optional<std::string> OutputTo;
};

// Reads what the terminal's far end has until the program has ended and nothing is left.
std::string DrainTerminal(int master, pid_t pid, int& status) {
  // Reading while the child runs also keeps the terminal's buffer from filling, so a child writing
  // a lot of progress is not left blocked.
  std::string text;
  bool ended = false;
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    // While the child runs, each poll waits up to 50 ms; once it has been reaped the timeout drops
    // to zero, so leftover output is taken without blocking and the first empty poll ends the
    // loop.
    if (::poll(&fd, 1, ended ? 0 : 50) > 0 && (fd.revents & POLLIN) != 0) {
      char buffer[4096];
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      // A read that returns nothing or fails falls through to the exit check instead of looping on
      // the same event.
      if (n > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
    }
    // Returns only after a pass that found no data and came after the reap, so nothing written
    // just before exit is lost.
    if (ended) return text;
    // WNOHANG keeps the loop reading; status is filled in only on the pass that actually reaps the
    // child.
    ended = ::waitpid(pid, &status, WNOHANG) == pid;
  }
}

Outcome Start(const Launch& launch) {
  // The stdout and stderr files live in this folder, which is removed when Start returns, after
  // both have been read.
  TempDir io;
  const std::string outPath = io / "stdout";
  const std::string errPath = io / "stderr";
  std::vector<std::string> words = {launch.Exe};
  words.insert(words.end(), launch.Args.begin(), launch.Args.end());
  // The pointers point into the strings in words, so words must not grow or change while argv is
  // in use.
  std::vector<char*> argv;
  for (std::string& w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);
  // Without an Environment this vector stays empty and envp is not used; environ is passed instead
  // at the spawn.
  std::vector<std::string> variables = launch.Environment.value_or(std::vector<std::string>{});
  std::vector<char*> envp;
  for (std::string& v : variables)
    envp.push_back(v.data());
  envp.push_back(nullptr);

  int master = -1;
  std::string terminal;
  if (launch.ErrorOnTerminal) {
    // O_NOCTTY keeps the test from taking the new terminal as its controlling terminal; EXPECT
    // rather than ASSERT lets the run go on so the failure is still reported with the child's
    // result.
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(::grantpt(master), 0);
    EXPECT_EQ(::unlockpt(master), 0);
    // The slave's path is opened by the child in its file actions, after grantpt and unlockpt have
    // made it available.
    terminal = ::ptsname(master);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input is /dev/null, so nothing the program reads can come from the test's own
  // terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // With OutputTo set, standard output goes there, and outPath is never written.
  posix_spawn_file_actions_addopen(&actions, 1, launch.OutputTo.value_or(outPath).c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (launch.ErrorOnTerminal) {
    posix_spawn_file_actions_addopen(&actions, 2, terminal.c_str(), O_RDWR | O_NOCTTY, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
  }
  pid_t pid = 0;
  // posix_spawn does no PATH search, so argv[0] must be a path to the executable.
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(),
                                    launch.Environment ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  Outcome outcome;
  // On a failed spawn the outcome keeps Exit at -1 and empty texts, and the terminal is closed so
  // it does not leak.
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
    // The child has been reaped here, so its standard error file is complete.
    outcome.Err = ReadFile(errPath);
  }
  outcome.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.Out = ReadFile(outPath);
  return outcome;
}

// The common case: the built executable, the test's own environment, standard error captured in a
// file.
Outcome RunBatch(std::vector<std::string> args) {
  Launch launch;
  launch.Args = std::move(args);
  return Start(launch);
}

// Each line ends in CR LF; one of the two QSO lines is what the tests expect to see reported in
// the errors file as out of band.
constexpr const char* kLog =
    "CALLSIGN: G4ABC\r\n"
    "NAME: Alan Brown\r\n"
    "QSO: 7025 CW 2011-08-20 1201 G4ABC 599 001 G3XYZ 599 017\r\n"
    "QSO: 5000 CW 2011-08-20 1205 G4ABC 599 005 G3XYZ 599 021\r\n";

// Printed on standard error by a run that is not quiet; most loud runs here expect exactly this
// text there.
const std::string kAdvisory = "Each period's QSOs will be written to a separate file -- Ok?\n";

// What a first run without a settings file prints.
std::string FirstRunText(const std::string& settingsPath) {
  // settingsPath is the place the program looked, which the tests vary between the user's folder,
  // the XDG folder and the portable folder.
  return "logprocess-batch: no settings file at " + settingsPath +
         ": save one from the window (logprocess), or give one with --settings FILE "
         "(logprocess-batch --print-settings > FILE writes a starting point)\n";
}
// With an empty HDR_OUT_FILE, a loud run prints this before kAdvisory.
const std::string kHeaderQuestion = "NOTE:Header information will not be captured -- Ok?\n";

// Logs, an output folder and the settings that process them.
class BatchSetupTest : public ::testing::Test {
 protected:
  // Runs before each test, in a folder that exists only for that test; k1aa.log has a callsign and
  // no name, which header.txt then shows as N/A.
  BatchSetupTest() {
    WriteFile(dir / "logs/g4abc.log", kLog);
    WriteFile(dir / "logs/k1aa.log", "CALLSIGN: K1AA\r\n");
    fs::create_directories(dir / "out");
  }

  // The settings text; a value in `replace` stands in for the key's usual one.
  std::string Settings(const std::map<std::string, std::string>& replace = {}) const {
    // CallAndNameSettings builds the full settings for logs under the temporary folder; each key
    // in replace then overrides its value before the text is produced.
    RunSettings settings = CallAndNameSettings(dir.Path().string());
    for (const auto& [key, value] : replace)
      settings.Set(key, value);
    return settings.Text();
  }

  // Overwrites s.rst on each call, so a test can change settings between runs; it returns the path
  // for the argument list.
  std::string WriteSettings(const std::map<std::string, std::string>& replace = {}) const {
    WriteFile(settings, Settings(replace));
    return settings;
  }

  // dir must be declared before settings and errors, since their initialisers take paths under it
  // and members are initialised in declaration order.
  TempDir dir;
  const std::string settings = dir / "s.rst";
  const std::string errors = dir / "errors.txt";
};

TEST_F(BatchSetupTest, EveryFormOfTheOptionsRunsTheSameWay) {
  WriteSettings();
  // Separate, joined, short and long forms, and a trailing "--", must all give the same run.
  const std::vector<std::vector<std::string>> forms = {
      {"--settings", settings, "--errors", errors},
      {"--settings=" + settings, "--errors=" + errors},
      {"-s", settings, "-e", errors},
      {"-s" + settings, "-e" + errors},
      {"-e", errors, "--settings", settings, "--"},
  };
  std::optional<Outcome> first;
  for (const auto& args : forms) {
    // Removing the errors file first means the check below only passes if this run wrote it.
    fs::remove(errors);
    const Outcome outcome = RunBatch(args);
    EXPECT_EQ(outcome.Exit, 0) << args[0] << " " << outcome.Err;
    EXPECT_EQ(outcome.Err, kAdvisory) << args[0];
    EXPECT_NE(ReadFile(errors).find("ERROR: frequency out of band"), std::string::npos) << args[0];
    // The first run's standard output becomes the reference for every later form.
    if (first) {
      EXPECT_EQ(outcome.Out, first->Out) << args[0];
    } else {
      first = outcome;
    }
  }
  // Each form rewrote header.txt, so its text after the last run must still be the full one.
  EXPECT_EQ(ReadFile(dir / "out/header.txt"), "G4ABC,Alan Brown\r\nK1AA,N/A\r\n");
}

TEST_F(BatchSetupTest, QuietLeavesOutTheQuestionsButNotTheRefusals) {
  // An empty HDR_OUT_FILE adds the header question to the advisory, giving two questions for quiet
  // to leave out.
  WriteSettings({{"HDR_OUT_FILE", ""}});
  for (const char* quiet : {"-q", "--quiet"}) {
    const Outcome outcome = RunBatch({quiet, "-s", settings, "-e", errors});
    EXPECT_EQ(outcome.Exit, 0) << quiet;
    EXPECT_EQ(outcome.Err, "") << quiet;
    EXPECT_TRUE(outcome.Out.starts_with("Processing: G4ABC.LOG\n")) << quiet;
  }
  const Outcome loud = RunBatch({"-s", settings, "-e", errors});
  // The loud run prints both questions, the header one first.
  EXPECT_EQ(loud.Err, kHeaderQuestion + kAdvisory);

  // An end time before the start makes the settings invalid; "-qs" joins -q with -s, which takes
  // the next word as its file.
  WriteSettings({{"PERIOD1_END_TIME", "1159"}});
  const Outcome refused = RunBatch({"-qs", settings, "-e", errors});
  // Quiet leaves out the questions but still prints the refusal and exits 2.
  EXPECT_EQ(refused.Exit, 2);
  EXPECT_EQ(refused.Err, "logprocess-batch: ERROR: Period end time must be after its start time\n");
}

TEST(BatchOptionsTest, HelpAndVersionInEveryForm) {
  for (const char* help : {"-h", "--help"}) {
    const Outcome outcome = RunBatch({help});
    EXPECT_EQ(outcome.Exit, 0) << help;
    EXPECT_EQ(outcome.Err, "") << help;
    EXPECT_TRUE(outcome.Out.starts_with(
        "Usage: logprocess-batch [-q] [-s FILE] [-e FILE] [-r FILE] [-x FILE]\n"));
    // Options, files and exit codes are documented.
    for (const char* text :
         {"-s, --settings=FILE", "-e, --errors=FILE", "-q, --quiet", "-h, --help", "-V, --version",
          "portable", "$XDG_CONFIG_HOME/harvane/OstrelLogProcess.rst",
          "$XDG_DATA_HOME/harvane/OstrelLogProcErrors.txt", "~/.config/harvane/",
          "~/.local/share/harvane/", "Exit status:", "  3    ", "129, 130, 143"}) {
      // Each documented item is looked up anywhere in the help text, not at a fixed place.
      EXPECT_NE(outcome.Out.find(text), std::string::npos) << text;
    }
  }
  for (const char* version : {"-V", "--version"}) {
    const Outcome outcome = RunBatch({version});
    EXPECT_EQ(outcome.Exit, 0) << version;
    EXPECT_EQ(outcome.Err, "");
    // The GNU form: the program, the package and the version, what it was built from, then the
    // copyright and the licence.
    std::vector<std::string> lines;
    // Splits on newlines, so "a\nb\n" gives "a" and "b" with no empty last line; a final line
    // without a newline is kept, because substr clamps when find returns npos.
    for (std::size_t start = 0; start < outcome.Out.size();) {
      const std::size_t end = outcome.Out.find('\n', start);
      lines.push_back(outcome.Out.substr(start, end - start));
      start = end == std::string::npos ? outcome.Out.size() : end + 1;
    }
    // ASSERT stops the test here, so the indexing below never goes past the end.
    ASSERT_EQ(lines.size(), 7u) << outcome.Out;
    EXPECT_EQ(lines[0], "logprocess-batch (Harvane Log Pre-Processor) " HARVANE_VERSION);
    EXPECT_TRUE(lines[1].starts_with("Built from git revision ")) << lines[1];
    EXPECT_GT(lines[1].size(), std::string("Built from git revision ").size());
    // Either line is accepted, because which one is printed depends on how the program was built.
    EXPECT_TRUE(lines[2] == "Fast text scan: on (SSE2, 16 bytes at a time)" ||
                lines[2] == "Fast text scan: off (a byte at a time)")
        << lines[2];
    EXPECT_TRUE(lines[3].starts_with("Copyright (C) ")) << lines[3];
    EXPECT_TRUE(lines[3].ends_with(" The Harvane developers.")) << lines[3];
    EXPECT_EQ(lines[4],
              "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.");
    EXPECT_EQ(lines[5], "This is free software: you are free to change and redistribute it.");
    EXPECT_EQ(lines[6], "There is NO WARRANTY, to the extent permitted by law.");
  }
  // Bundled flags.
  EXPECT_EQ(RunBatch({"-qh"}).Exit, 0);
}

TEST(BatchOptionsTest, WrongCommandLinesAreUsageErrors) {
  struct Case {
    std::vector<std::string> Args;
    const char* Problem;
  };
  // Each case has exactly one problem; unambiguous prefixes such as "--qu", "--sett" and "--rep"
  // are reported under the full option name, and empty or blank file names are refused before any
  // file is used.
  const Case cases[] = {
      {{"-z"}, "invalid option -- 'z'"},
      {{"-qz"}, "invalid option -- 'z'"},
      {{"--bogus"}, "unrecognized option '--bogus'"},
      {{"--bogus=1"}, "unrecognized option '--bogus=1'"},
      {{"--help=yes"}, "option '--help' doesn't allow an argument"},
      {{"--qu=1"}, "option '--quiet' doesn't allow an argument"},
      {{"-s"}, "option requires an argument -- 's'"},
      {{"-qe"}, "option requires an argument -- 'e'"},
      {{"--settings"}, "option '--settings' requires an argument"},
      {{"--sett"}, "option '--settings' requires an argument"},
      {{"-r"}, "option requires an argument -- 'r'"},
      {{"--rep"}, "option '--report' requires an argument"},
      {{"--no-wait=1"}, "option '--no-wait' doesn't allow an argument"},
      {{"stray"}, "unexpected argument 'stray'"},
      {{"-"}, "unexpected argument '-'"},
      {{"--", "-h"}, "unexpected argument '-h'"},
      {{"-q", "stray", "-V"}, "unexpected argument 'stray'"},
      {{"--settings=/nowhere/s.rst"}, "settings file not found (/nowhere/s.rst)"},
      {{"--settings="}, "settings file name is empty"},
      {{"-e", ""}, "errors file name is empty"},
      {{"--errors=", "-q"}, "errors file name is empty"},
      {{"--errors", " \t"}, "errors file name is empty"},
      {{"--report="}, "report file name is empty"},
      {{"-q", "-r", " "}, "report file name is empty"},
      {{"-x"}, "option requires an argument -- 'x'"},
      {{"--cross-check="}, "cross-check report file name is empty"},
      {{"-x", " "}, "cross-check report file name is empty"},
  };
  // A usage error prints nothing on standard output, and puts on standard error the problem, the
  // usage line and the pointer to --help, then exits 2.
  for (const Case& c : cases) {
    const Outcome outcome = RunBatch(c.Args);
    EXPECT_EQ(outcome.Exit, 2) << c.Problem;
    EXPECT_EQ(outcome.Out, "") << c.Problem;
    EXPECT_EQ(outcome.Err,
              "logprocess-batch: " + std::string(c.Problem) +
                  "\nUsage: logprocess-batch [-q] [-s FILE] [-e FILE] [-r FILE] [-x FILE]\n"
                  "Try 'logprocess-batch --help' for more information.\n");
  }
  // Every problem is named, not only the first.
  const Outcome several = RunBatch({"--bogus", "-z"});
  EXPECT_EQ(several.Exit, 2);
  EXPECT_TRUE(
      several.Err.starts_with("logprocess-batch: unrecognized option '--bogus'\n"
                              "logprocess-batch: invalid option -- 'z'\nUsage: "))
      << several.Err;
}

TEST(BatchOptionsTest, UniquePrefixesOfLongOptionsAreTheOptions) {
  TempDir dir;
  // The full option's output is the reference for its shortened forms.
  const Outcome full = RunBatch({"--print-settings"});
  ASSERT_EQ(full.Exit, 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--print"}, {"--p"}, {"-qV", "--print-s"}}) {
    const Outcome outcome = RunBatch(args);
    EXPECT_EQ(outcome.Exit, 0) << args[0];
    EXPECT_EQ(outcome.Err, "") << args[0];
  }
  // "--p" must resolve to --print-settings alone, so its output equals the full option's.
  EXPECT_EQ(RunBatch({"--p"}).Out, full.Out);
  EXPECT_TRUE(RunBatch({"--vers"}).Out.starts_with("logprocess-batch "));
  EXPECT_TRUE(RunBatch({"--he"}).Out.starts_with("Usage: logprocess-batch"));
  // --set FILE and --err=FILE reach the run: the missing file is named.
  const Outcome settings = RunBatch({"--set", dir / "absent.rst", "--err=" + (dir / "e.txt")});
  EXPECT_EQ(settings.Exit, 2);
  EXPECT_TRUE(settings.Err.starts_with("logprocess-batch: settings file not found (" +
                                       (dir / "absent.rst") + ")\n"))
      << settings.Err;
}

TEST(BatchOptionsTest, HelpWinsOverEveryOtherOptionAndProblem) {
  const Outcome plain = RunBatch({"--help"});
  ASSERT_EQ(plain.Exit, 0);
  // Help is combined with an unknown option, a stray argument, --version and --print-settings, and
  // a missing settings file; the output must equal plain help each time.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help", "--bogus"},
                                               {"--bogus", "-h"},
                                               {"stray", "--help"},
                                               {"-V", "--print-settings", "-h"},
                                               {"-x", "--settings=/nowhere", "--he"}}) {
    const Outcome outcome = RunBatch(args);
    EXPECT_EQ(outcome.Exit, 0) << ::testing::PrintToString(args);
    EXPECT_EQ(outcome.Err, "") << ::testing::PrintToString(args);
    EXPECT_EQ(outcome.Out, plain.Out) << ::testing::PrintToString(args);
  }
  // The version wins over the settings.
  EXPECT_TRUE(RunBatch({"--print-settings", "-V"}).Out.starts_with("logprocess-batch "));
}

TEST_F(BatchSetupTest, ProgressOnATerminalIsRewrittenInPlaceAndErased) {
  // Quiet is on and TERM is the only variable, so any standard error text comes from progress
  // alone.
  WriteSettings();
  Launch launch;
  launch.Args = {"-q", "-s", settings, "-e", errors};
  launch.Environment = std::vector<std::string>{"TERM=xterm"};
  launch.ErrorOnTerminal = true;
  const Outcome outcome = Start(launch);
  EXPECT_EQ(outcome.Exit, 0);
  // For 0/2, 1/2 and 2/2 logs the line is written after a carriage return, followed by the escape
  // that clears to the end of the line, then erased with a carriage return and another clear, so
  // the terminal is left blank.
  EXPECT_EQ(outcome.Err,
            "\r0/2 logs\033[K\r\033[K"
            "\r1/2 logs\033[K\r\033[K"
            "\r2/2 logs\033[K\r\033[K");
  // Standard output gets the plain status lines with no carriage returns, even while progress is
  // shown on the terminal.
  EXPECT_EQ(outcome.Out.find('\r'), std::string::npos);
  EXPECT_TRUE(outcome.Out.starts_with("Processing: G4ABC.LOG\nProcessing: K1AA.LOG\n"));

  // Not a terminal: no progress at all.
  const Outcome plain = RunBatch(launch.Args);
  EXPECT_EQ(plain.Err, "");
  EXPECT_EQ(plain.Out, outcome.Out);

  // A terminal that takes no escape codes, or does not say what it is: no progress either.
  for (const std::vector<std::string>& environment :
       {std::vector<std::string>{"TERM=dumb"}, {"TERM="}, {}}) {
    launch.Environment = environment;
    const Outcome dumb = Start(launch);
    EXPECT_EQ(dumb.Exit, 0);
    EXPECT_EQ(dumb.Err, "") << ::testing::PrintToString(environment);
    EXPECT_EQ(dumb.Out, outcome.Out);
  }
}

TEST_F(BatchSetupTest, OutputsNamingAnInputAreRefusedAndNothingIsTouched) {
  // These contents must still be there after each refusal, which shows that neither the outputs
  // nor the errors file were opened for writing.
  WriteFile(dir / "out/p2.txt", "old p2\r\n");
  WriteFile(errors, "earlier records\r\n");
  // An output named through a symbolic link to a log must be caught as that log.
  fs::create_symlink(dir / "logs/k1aa.log", dir / "out/link.txt");
  const std::string log = dir / "logs/g4abc.log";
  struct Case {
    std::map<std::string, std::string> Settings;
    std::string ErrorsPath;
    std::string Message;
  };
  // The first four cases point an output key at a log, a link to a log, the errors file or the
  // settings file; the last two use the settings file or a log as the errors file.
  const Case cases[] = {
      {{{"HDR_OUT_FILE", log}}, errors, "ERROR: An output file is one of the logs (" + log + ")"},
      {{{"QSO_OUT_FILE3", dir / "out/link.txt"}},
       errors,
       "ERROR: An output file is one of the logs (" + (dir / "out/link.txt") + ")"},
      {{{"SOAPBOX_OUT_FILE", errors}},
       errors,
       "ERROR: An output file is the errors file (" + errors + ")"},
      {{{"QSO_OUT_FILE", settings}},
       errors,
       "ERROR: An output file is the settings file (" + settings + ")"},
      {{}, settings, "ERROR: An output file is the settings file (" + settings + ")"},
      {{}, log, "ERROR: An output file is one of the logs (" + log + ")"},
  };
  for (const Case& c : cases) {
    const std::string text = WriteSettings(c.Settings);
    // Taken after this round's settings were written, so the settings file check proves the run
    // left it unchanged.
    const std::string before = ReadFile(settings);
    const Outcome outcome = RunBatch({"-s", settings, "-e", c.ErrorsPath});
    EXPECT_EQ(outcome.Exit, 2) << c.Message;
    EXPECT_EQ(outcome.Out, "") << c.Message;
    EXPECT_EQ(outcome.Err, "logprocess-batch: " + c.Message + "\n");
    EXPECT_EQ(ReadFile(log), kLog);
    EXPECT_EQ(ReadFile(dir / "logs/k1aa.log"), "CALLSIGN: K1AA\r\n");
    EXPECT_EQ(ReadFile(settings), before);
    EXPECT_EQ(ReadFile(errors), "earlier records\r\n");
    EXPECT_EQ(ReadFile(dir / "out/p2.txt"), "old p2\r\n");
    // No output from the refused run may appear, not even ones that did not clash.
    EXPECT_FALSE(fs::exists(dir / "out/header.txt"));
    EXPECT_FALSE(fs::exists(dir / "out/p1.txt"));
  }
}

TEST_F(BatchSetupTest, SettingsFileLinesAreNamedAndQuietNeverHidesThem) {
  struct Case {
    const char* Name;
    std::string Text;
    int Exit;
    std::string Notes;  // before the questions; {S} stands for the settings path
  };
  std::string misspelt = Settings();
  // Replaces the 13 characters "HDR_OUT_FILE=" with a key missing one underscore, so the file has
  // one unknown line and lacks a real key.
  misspelt.replace(misspelt.find("HDR_OUT_FILE="), 13, "HDR_OUTFILE=");
  std::string blanks = Settings();
  // The 11 characters "WANTS_MODE=" become a lowercase key followed by a blank, which the note
  // reports with that blank kept.
  blanks.replace(blanks.find("WANTS_MODE="), 11, "wants_mode =");
  std::string many = Settings();
  // Twelve unknown keys come after the full settings, so ten are named and 12 - 10 = 2 are
  // counted.
  for (int i = 0; i < 12; ++i)
    many += "X" + std::to_string(i) + "=1\r\n";
  const Case cases[] = {
      {"a misspelt key: named, and its real key named as missing", misspelt, 0,
       "logprocess-batch: {S}: line 27: unknown key HDR_OUTFILE, ignored\n"
       "logprocess-batch: {S}: no HDR_OUT_FILE line, the default is used\n"},
      {"a blank before the '='", blanks, 0,
       "logprocess-batch: {S}: line 33: unknown key wants_mode , ignored\n"
       "logprocess-batch: {S}: no WANTS_MODE line, the default is used\n"},
      {"a key long and strange, cut and made printable",
       Settings() + std::string(50, 'K') + "\x1b[2J=1\r\n", 0,
       "logprocess-batch: {S}: line 34: unknown key " + std::string(40, 'K') + "..., ignored\n"},
      {"a key with a control character", Settings() + "A\x1b" + "B=1\n", 0,
       "logprocess-batch: {S}: line 34: unknown key A?B, ignored\n"},
      {"the first ten unknown keys, then a count", many, 0,
       [] {
         std::string notes;
         for (int i = 0; i < 10; ++i)
           notes += "logprocess-batch: {S}: line " + std::to_string(34 + i) + ": unknown key X" +
                    std::to_string(i) + ", ignored\n";
         return notes + "logprocess-batch: {S}: 2 more lines with unknown keys, ignored\n";
       }()},
      {"an empty file: one line, not 33", "", 2,
       "logprocess-batch: {S}: none of the 38 keys, the defaults are used\n"},
      {"a file of other lines", "just text\r\nA=1\r\n", 2,
       "logprocess-batch: {S}: line 2: unknown key A, ignored\n"
       "logprocess-batch: {S}: none of the 38 keys, the defaults are used\n"},
  };
  for (const Case& c : cases) {
    WriteFile(settings, c.Text);
    std::string notes = c.Notes;
    // Each pass searches from the start again, so this relies on the settings path not holding
    // "{S}" itself.
    for (std::size_t at = notes.find("{S}"); at != std::string::npos; at = notes.find("{S}"))
      notes.replace(at, 3, settings);
    // The notes must come first on standard error both with and without --quiet.
    for (const bool quiet : {true, false}) {
      std::vector<std::string> args = {"-s", settings, "-e", errors};
      if (quiet) args.insert(args.begin(), "--quiet");
      const Outcome outcome = RunBatch(args);
      EXPECT_EQ(outcome.Exit, c.Exit) << c.Name << outcome.Err;
      EXPECT_TRUE(outcome.Err.starts_with(notes)) << c.Name << "\n" << outcome.Err;
    }
  }
  // The defaults of an empty file name no source folder.
  WriteFile(settings, "");
  // After the notes, the defaults fail because they name no source folder, so quiet still shows
  // both lines.
  EXPECT_EQ(RunBatch({"-q", "-s", settings, "-e", errors}).Err,
            "logprocess-batch: " + settings +
                ": none of the 38 keys, the defaults are used\n"
                "logprocess-batch: ERROR: Please specify the source directory\n");
}

TEST(BatchOptionsTest, PrintSettingsPrintsTheWindowsStartUpStateAsASettingsFile) {
  const Outcome printed = RunBatch({"--print-settings"});
  ASSERT_EQ(printed.Exit, 0);
  EXPECT_EQ(printed.Err, "");
  // The default periods are those of the current year: the year is read from them.
  const std::string dateKey = "\r\nPERIOD1_START_DATE=";
  const std::size_t date = printed.Out.find(dateKey);
  ASSERT_NE(date, std::string::npos) << printed.Out;
  // Takes the four characters seven past the key's '=' as the year, so this depends on the layout
  // of the printed date.
  const int year = std::stoi(printed.Out.substr(date + dateKey.size() + 7, 4));

  // The printed text must equal the settings text of the start-up state for that year, built with
  // the system clock.
  FormState startup = StartupFormState(year);
  const FormStateControls startupControls(startup, SystemNow);
  EXPECT_EQ(printed.Out, SettingsFileText(startupControls));
  EXPECT_TRUE(printed.Out.starts_with("WANTS_PERIODS=YES\r\nWANTS_DEFAULT_PERIODS=YES\r\n"));
  EXPECT_NE(printed.Out.find("\r\nSOURCE_FILE_EXT=log\r\n"), std::string::npos);

  // Read back as the window reads it, every key is there and gives the same state.
  TempDir dir;
  WriteFile(dir / "s.rst", printed.Out);
  // The extension and separator are changed before loading, so that matching text afterwards
  // proves the file set them rather than defaults being left in place.
  FormState loaded = StartupFormState(year);
  loaded.ebExt = "changed";
  loaded.rgSeparator.Index = 2;
  FormStateControls loadedControls(loaded, SystemNow);
  const SettingsLoadResult result = LoadSettings(dir / "s.rst", loadedControls);
  EXPECT_EQ(result.Outcome, SettingsLoadResult::Status::kApplied);
  EXPECT_TRUE(result.MissingKeys.empty());
  EXPECT_EQ(result.UnknownKeyLineCount, 0u);
  EXPECT_EQ(SettingsFileText(loadedControls), printed.Out);

  // The batch command takes it without a word on the settings, and asks for the source folder.
  const Outcome run = RunBatch({"-s", dir / "s.rst", "-e", dir / "e.txt"});
  EXPECT_EQ(run.Exit, 2);
  EXPECT_EQ(run.Err, "logprocess-batch: ERROR: Please specify the source directory\n");
}

TEST_F(BatchSetupTest, AFullStandardOutputIsReportedAndSetsTheExit) {
  WriteSettings();
  struct Case {
    std::vector<std::string> Args;
    int Exit;
    std::string Err;
  };
  const std::string full = "logprocess-batch: write error on standard output: ";
  // Writing to /dev/full fails for lack of space; help, version and the printed settings exit 1,
  // and a processing run exits 3.
  const Case cases[] = {
      {{"--help"}, 1, full + "No space left on device\n"},
      {{"--version"}, 1, full + "No space left on device\n"},
      {{"--print-settings"}, 1, full + "No space left on device\n"},
      // The run goes on and replaces its outputs; the status lines are lost.
      {{"-q", "-s", settings, "-e", errors},
       3,
       full + "No space left on device; the run goes on without its status lines\n"},
  };
  for (const Case& c : cases) {
    Launch launch;
    launch.Args = c.Args;
    launch.OutputTo = "/dev/full";
    const Outcome outcome = Start(launch);
    EXPECT_EQ(outcome.Exit, c.Exit) << c.Args[0];
    EXPECT_EQ(outcome.Err, c.Err) << c.Args[0];
  }
  // The processing run from the last case still wrote its outputs and errors despite losing
  // standard output.
  EXPECT_EQ(ReadFile(dir / "out/header.txt"), "G4ABC,Alan Brown\r\nK1AA,N/A\r\n");
  EXPECT_NE(ReadFile(errors).find("ERROR: frequency out of band"), std::string::npos);
}

// The batch command copied into a folder of its own, run with an environment of its own.
class BatchLocationTest : public BatchSetupTest {
 protected:
  // Only the executable is copied into dir/bin; nothing else is put there unless a test adds it.
  BatchLocationTest() {
    fs::create_directories(dir / "bin");
    fs::copy_file(HARVANE_BATCH_EXE, exe);
  }

  // Runs the copy with exactly the given variables, so HOME and the XDG variables are under the
  // test's control.
  Outcome RunInstalled(std::vector<std::string> environment, std::vector<std::string> args = {}) {
    Launch launch;
    launch.Exe = exe;
    launch.Args = std::move(args);
    launch.Environment = std::move(environment);
    return Start(launch);
  }

  // These are initialised after the base fixture, so dir already exists; home itself is not
  // created.
  const std::string exe = dir / "bin/logprocess-batch";
  const std::string home = dir / "home";
};

TEST_F(BatchLocationTest, WithoutAMarkerTheFilesAreTheUsers) {
  // With only HOME set and no marker beside the executable, settings are read from the user's
  // configuration folder.
  WriteFile(home + "/.config/harvane/OstrelLogProcess.rst", Settings());
  ::chmod((dir / "bin").c_str(), 0555);
  // dir/bin is read-only for this run, so the program cannot write beside itself; the mode is
  // restored afterwards so the temporary folder can be removed.
  const Outcome outcome = RunInstalled({"HOME=" + home});
  ::chmod((dir / "bin").c_str(), 0755);
  EXPECT_EQ(outcome.Exit, 0) << outcome.Err;
  const std::string userErrors = home + "/.local/share/harvane/OstrelLogProcErrors.txt";
  // The run's last status line names the errors file it used.
  EXPECT_TRUE(outcome.Out.ends_with(userErrors + "\n")) << outcome.Out;
  EXPECT_NE(ReadFile(userErrors).find("ERROR: frequency out of band"), std::string::npos);
  // The data folder the program created is open to its owner only.
  EXPECT_EQ(fs::status(home + "/.local/share/harvane").permissions() & fs::perms::all,
            fs::perms::owner_all);
  EXPECT_FALSE(fs::exists(dir / "bin/OstrelLogProcErrors.txt"));
}

TEST_F(BatchLocationTest, AFirstRunSaysWhereTheSettingsAreLookedForAndWhatToDo) {
  // The same first-run message and exit 2 appear with and without -q.
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-q"}}) {
    const Outcome outcome = RunInstalled({"HOME=" + home}, args);
    EXPECT_EQ(outcome.Exit, 2);
    EXPECT_EQ(outcome.Out, "");
    EXPECT_EQ(outcome.Err, FirstRunText(home + "/.config/harvane/OstrelLogProcess.rst"));
  }
  // Nothing is made: no folder for the settings nor for the errors.
  EXPECT_FALSE(fs::exists(home));

  // The starting point it names runs once the folders are filled in.
  const Outcome printed = RunInstalled({"HOME=" + home}, {"--print-settings"});
  ASSERT_EQ(printed.Exit, 0);
  std::string text = printed.Out;
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"SOURCE_DIR", dir / "logs"}, {"HDR_OUT_FILE", dir / "out/h.txt"}}) {
    const std::size_t at = text.find(key + "=") + key.size() + 1;
    text.insert(at, value);
  }
  WriteFile(home + "/.config/harvane/OstrelLogProcess.rst", text);
  const Outcome run = RunInstalled({"HOME=" + home}, {"-q"});
  EXPECT_EQ(run.Err, "");
  // The header output from the printed defaults has more fields than the one from the fixture's
  // settings.
  EXPECT_EQ(ReadFile(dir / "out/h.txt"),
            "G4ABC,N/A,N/A,Alan Brown,N/A\r\nK1AA,N/A,N/A,N/A,N/A\r\n");
}

TEST_F(BatchLocationTest, XdgFoldersAndThePortableMarker) {
  WriteFile(dir / "cfg/harvane/OstrelLogProcess.rst", Settings());
  // With the XDG variables set, settings come from the config folder and errors go to the data
  // folder, and HOME is left untouched.
  const std::vector<std::string> environment = {"HOME=" + home, "XDG_CONFIG_HOME=" + (dir / "cfg"),
                                                "XDG_DATA_HOME=" + (dir / "data")};
  const Outcome xdg = RunInstalled(environment);
  EXPECT_EQ(xdg.Exit, 0) << xdg.Err;
  EXPECT_NE(ReadFile(dir / "data/harvane/OstrelLogProcErrors.txt").find("G4ABC"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(home));

  // A portable copy keeps to its own folder, where no settings are yet: a first run.
  WriteFile(dir / "bin/portable", "");
  const Outcome portable = RunInstalled(environment);
  EXPECT_EQ(portable.Exit, 2);
  EXPECT_EQ(portable.Err, FirstRunText(dir / "bin/OstrelLogProcess.rst"));
  // Once settings are saved beside the executable, the run succeeds and writes its errors there
  // too.
  WriteFile(dir / "bin/OstrelLogProcess.rst", Settings({{"QSO_OUT_FILE", dir / "out/q.txt"}}));
  EXPECT_EQ(RunInstalled(environment).Exit, 0);
  EXPECT_NE(ReadFile(dir / "bin/OstrelLogProcErrors.txt").find("G4ABC"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir / "out/q.txt"));

  // Help touches nothing, wherever the files would be.
  fs::remove(dir / "bin/portable");
  fs::remove(dir / "bin/OstrelLogProcess.rst");
  // A HOME that does not exist must stay absent after help, version and a usage error.
  const std::vector<std::string> fresh = {"HOME=" + (dir / "fresh")};
  EXPECT_EQ(RunInstalled(fresh, {"--help"}).Exit, 0);
  EXPECT_EQ(RunInstalled(fresh, {"--version"}).Exit, 0);
  EXPECT_EQ(RunInstalled(fresh, {"--bogus"}).Exit, 2);
  EXPECT_FALSE(fs::exists(dir / "fresh"));
}

}  // namespace
}  // namespace harvane
