// logprocess-batch: the run of the "Process" button from the command line, with the settings the
// window saved and without the window.
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "engine/assembly.h"
#include "engine/log_discovery.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/files.h"
#include "setup/file_locations.h"
#include "setup/form_state.h"
#include "setup/run_checks.h"
#include "setup/settings_file.h"

#ifndef HARVANE_VERSION
#define HARVANE_VERSION "1.0.0"
#endif

namespace harvane {
namespace {

constexpr int kExitRun = 0;
constexpr int kExitFailure = 1;
constexpr int kExitRefused = 2;
// The run failed: a log could not be opened or read, an output could not be written, no log was
// found, no QSO line read is in a processed period, or the status lines could not all be printed.
constexpr int kExitTrouble = 3;
// A run stopped by a signal exits with 128 and the signal's number, as a shell reports it.
constexpr int kExitSignalBase = 128;

// The first of SIGHUP, SIGINT and SIGTERM received, 0 before any; the run stops after its log.
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void OnStopSignal(int signal) {
  if (stopSignal == 0) stopSignal = signal;
}

// A stop signal lets the run finish its log and leave every output as it was; a second one ends
// the process at once. A closed standard output only ends the printing, never the run.
void InstallSignalHandlers() {
  std::signal(SIGPIPE, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (const int signal : {SIGHUP, SIGINT, SIGTERM})
    ::sigaction(signal, &action, nullptr);
}

constexpr std::string_view kUsage = "Usage: logprocess-batch [-q] [-s FILE] [-e FILE] [-r FILE]\n";

constexpr std::string_view kHelp =
    "Assembles the Cabrillo logs below the source folder into the header summary, soapbox and\n"
    "QSO files, exactly as the window's \"Process\" button does, with the settings the window\n"
    "saved. The status lines go to standard output. The window's questions are answered Yes and\n"
    "shown on standard error. The settings file is read, never written.\n"
    "\n"
    "Options:\n"
    "  -s, --settings=FILE  read the settings from FILE\n"
    "  -e, --errors=FILE    append the QSO error records to FILE\n"
    "  -r, --report=FILE    write the table of logs to FILE as CSV, replaced with the\n"
    "                       other outputs\n"
    "  -q, --quiet          do not show the questions answered Yes\n"
    "  -h, --help           show this help and exit\n"
    "  -V, --version        show the version and exit\n"
    "  --                   end of the options\n"
    "\n"
    "While the logs are read, a terminal's standard error shows the progress as \"n/N logs\".\n"
    "A settings file that lacks a key keeps that setting's start-up value and says so.\n"
    "\n"
    "Files:\n"
    "  The settings file OstrelLogProcess.rst and the errors file OstrelLogProcErrors.txt lie\n"
    "  beside the executable when its folder holds OstrelLogProcess.rst or a file named\n"
    "  \"portable\". Otherwise they belong to the user:\n"
    "    $XDG_CONFIG_HOME/harvane/OstrelLogProcess.rst   (default ~/.config/harvane/)\n"
    "    $XDG_DATA_HOME/harvane/OstrelLogProcErrors.txt  (default ~/.local/share/harvane/)\n"
    "  A run makes the errors file's folder when it is missing.\n"
    "\n"
    "Exit status:\n"
    "  0    the run completed, every log was opened and every output written\n"
    "  1    unexpected failure\n"
    "  2    usage error, or the settings were refused or could not be loaded\n"
    "       (nothing was touched)\n"
    "  3    the run failed: something could not be opened, searched, read or written,\n"
    "       no log was found (no output file was replaced), none of the QSO lines read is\n"
    "       in a processed period, or the status lines could not be printed\n"
    "  129, 130, 143\n"
    "       stopped by SIGHUP, SIGINT or SIGTERM (no output file was replaced)\n";

void Print(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

void PrintLine(std::FILE* stream, std::string_view text) {
  Print(stream, text);
  std::fputc('\n', stream);
  std::fflush(stream);
}

int UsageError(std::string_view problem) {
  Print(stderr, "logprocess-batch: ");
  PrintLine(stderr, problem);
  Print(stderr, kUsage);
  PrintLine(stderr, "Try 'logprocess-batch --help' for more information.");
  return kExitRefused;
}

// Refusals and questions go to standard error; every question is answered Yes.
class BatchPrompts : public RunPrompts {
 public:
  explicit BatchPrompts(bool quiet) : quiet_(quiet) {}
  void ShowMessage(std::string_view text) override { PrintLine(stderr, text); }
  bool AskYesNo(std::string_view text, std::string_view /*caption*/) override {
    if (!quiet_) PrintLine(stderr, text);
    return true;
  }

 private:
  bool quiet_;
};

// "n/N logs" on a terminal's standard error, rewritten in place; taken away before any other line
// is printed and at the end, so that it never mixes with them.
class TerminalProgress {
 public:
  TerminalProgress() : enabled_(::isatty(STDERR_FILENO) == 1) {}
  ~TerminalProgress() { Erase(); }
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  void Show(std::size_t done, std::size_t total) {
    if (!enabled_) return;
    std::fprintf(stderr, "\r%zu/%zu logs\033[K", done, total);
    std::fflush(stderr);
    shown_ = true;
  }

  void Erase() {
    if (!shown_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    shown_ = false;
  }

 private:
  bool enabled_;
  bool shown_ = false;
};

// Each status line is printed as soon as the run adds it; after the first line that cannot be
// printed (standard output closed, disk full) nothing more is tried. Stops when a signal came.
class PrintedStatusLines : public StatusLines, public RunObserver {
 public:
  void Clear() override {}
  void Add(std::string_view line) override {
    progress_.Erase();
    if (failed_) return;
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) failed_ = true;
  }
  void Progress(std::size_t done, std::size_t total) override { progress_.Show(done, total); }
  bool StopRequested() override { return stopSignal != 0; }
  bool Failed() const { return failed_; }

 private:
  TerminalProgress progress_;
  bool failed_ = false;
};

struct Options {
  std::optional<std::string> SettingsPath;
  std::optional<std::string> ErrorsPath;
  std::optional<std::string> ReportPath;
  bool Help = false;
  bool Version = false;
  bool Quiet = false;
};

// GNU-style options: bundled short flags (-qV), -sFILE and -s FILE, --name=FILE and --name FILE,
// "--" ends the options. Any argument that is not an option is refused, as the command takes none.
// Returns the usage problem, or nothing when the command line is good.
std::optional<std::string> ParseOptions(int argc, char** argv, Options& options) {
  const auto fileOption = [&options](std::string_view name) -> std::optional<std::string>* {
    if (name == "s" || name == "settings") return &options.SettingsPath;
    if (name == "e" || name == "errors") return &options.ErrorsPath;
    if (name == "r" || name == "report") return &options.ReportPath;
    return nullptr;
  };
  const auto flagOption = [&options](std::string_view name) -> bool* {
    if (name == "h" || name == "help") return &options.Help;
    if (name == "V" || name == "version") return &options.Version;
    if (name == "q" || name == "quiet") return &options.Quiet;
    return nullptr;
  };
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      return "unexpected argument '" + std::string(arg) + "'";
    }
    if (arg == "--") {
      optionsEnded = true;
    } else if (arg.starts_with("--")) {
      const std::size_t equals = arg.find('=');
      const std::string_view name =
          arg.substr(2, equals == std::string_view::npos ? equals : equals - 2);
      const std::string shown = "--" + std::string(name);
      if (std::optional<std::string>* file = fileOption(name)) {
        if (equals != std::string_view::npos) {
          *file = std::string(arg.substr(equals + 1));
        } else if (i + 1 < argc) {
          *file = argv[++i];
        } else {
          return "option '" + shown + "' needs a FILE";
        }
      } else if (bool* flag = flagOption(name)) {
        if (equals != std::string_view::npos) return "option '" + shown + "' takes no value";
        *flag = true;
      } else {
        return "unknown option '" + shown + "'";
      }
    } else {
      for (std::size_t j = 1; j < arg.size(); ++j) {
        const std::string_view name = arg.substr(j, 1);
        if (std::optional<std::string>* file = fileOption(name)) {
          if (j + 1 < arg.size()) {
            *file = std::string(arg.substr(j + 1));
          } else if (i + 1 < argc) {
            *file = argv[++i];
          } else {
            return "option '-" + std::string(name) + "' needs a FILE";
          }
          break;
        }
        bool* flag = flagOption(name);
        if (!flag) return "unknown option '-" + std::string(name) + "'";
        *flag = true;
      }
    }
  }
  return std::nullopt;
}

// The report file --report names, checked with the other outputs and replaced with them; empty
// when none was asked for. An empty name is a usage problem: the run would write no report.
std::optional<std::string> ReportOptionProblem(const Options& options) {
  if (options.ReportPath && options.ReportPath->find_first_not_of(" \t") == std::string::npos) {
    return "report file name is empty";
  }
  return std::nullopt;
}

int Run(int argc, char** argv) {
  Options options;
  if (const std::optional<std::string> problem = ParseOptions(argc, argv, options)) {
    return UsageError(*problem);
  }
  if (options.Help) {
    Print(stdout, kUsage);
    Print(stdout, kHelp);
    return kExitRun;
  }
  if (options.Version) {
    PrintLine(stdout, "logprocess-batch " HARVANE_VERSION);
    return kExitRun;
  }

  const FileLocations locations = DecideFileLocations(ProcessEnvironment(ExecutablePath()));
  const std::string settingsPath = options.SettingsPath.value_or(locations.SettingsPath);
  const std::string errorsPath = options.ErrorsPath.value_or(locations.ErrorsPath);
  if (options.SettingsPath && !PathExists(settingsPath)) {
    return UsageError("settings file not found: " + settingsPath);
  }
  // An empty name (an unset shell variable, say) would make the run drop its error records.
  if (errorsPath.find_first_not_of(" \t") == std::string::npos) {
    return UsageError("errors file name is empty");
  }
  if (const std::optional<std::string> problem = ReportOptionProblem(options)) {
    return UsageError(*problem);
  }
  const std::string reportPath = options.ReportPath.value_or("");

  const ClockFunction clock = SystemNow;
  FormState state = StartupFormState(DecodeDate(clock()).Year);
  FormStateControls controls(state, clock);
  // A key the file lacks keeps its start-up value: a half-written file must not turn into
  // empty paths and switches that the run would act on.
  const SettingsLoadResult load =
      LoadSettings(settingsPath, controls, MissingKeyRule::kKeepControl);
  for (const SettingKey key : load.MissingKeys)
    PrintLine(stderr, "logprocess-batch: " + MissingKeyText(settingsPath, key));
  if (load.Failed()) {
    PrintLine(stderr, "logprocess-batch: " + LoadFailureText(settingsPath, load));
    return kExitRefused;
  }
  if (!options.ErrorsPath) MakeFolderFor(errorsPath);

  PeriodLimits limits;
  BatchPrompts prompts(options.Quiet);
  // The run takes over the search the output check makes: nothing waits between the two here.
  LogSearch listed;
  if (!ValidateRun(state, RunFiles{settingsPath, errorsPath, &listed, reportPath}, limits,
                   prompts)) {
    return kExitRefused;
  }

  TLogList logFiles;
  PrintedStatusLines status;
  RunInputs inputs = MakeRunInputs(state, limits, errorsPath);
  inputs.ReportPath = reportPath;
  const RunOutcome outcome = AssembleLogs(inputs, &listed, logFiles, status, status);
  if (outcome.End == RunEnd::kStopped) return kExitSignalBase + stopSignal;
  return outcome.End == RunEnd::kFailed || status.Failed() ? kExitTrouble : kExitRun;
}

}  // namespace
}  // namespace harvane

int main(int argc, char** argv) {
  harvane::InstallSignalHandlers();
  try {
    return harvane::Run(argc, argv);
  } catch (const std::exception& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "logprocess-batch: %s\n", error.what());
    return harvane::kExitFailure;
  }
}
