// logprocess-batch: the run of the "Process" button from the command line, with the settings the
// window saved and without the window.
#include <csignal>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "engine/assembly.h"
#include "engine/log_discovery.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/errors.h"
#include "platform/files.h"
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
// The run completed, but a log could not be opened, an output could not be written, no log was
// found or the status lines could not all be printed.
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

constexpr std::string_view kUsage =
    "Usage: logprocess-batch [--settings FILE] [--errors FILE] [--help] [--version]\n";

constexpr std::string_view kHelp =
    "\n"
    "Assembles the Cabrillo logs below the source directory into the header summary, soapbox\n"
    "and QSO files, exactly as the window's \"Process\" button does, with the settings the window\n"
    "saved. The confirmations are answered Yes and shown on standard error; the status lines go "
    "to\n"
    "standard output. The settings file is read, never written.\n"
    "\n"
    "  --settings FILE  read the settings from FILE instead of OstrelLogProcess.rst beside the\n"
    "                   executable\n"
    "  --errors FILE    append QSO errors to FILE instead of OstrelLogProcErrors.txt beside the\n"
    "                   executable\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "Exit status: 0 when the run took place; 2 when the command line is wrong or the settings do\n"
    "not allow a run (nothing is written then); 1 when the run failed unexpectedly.\n";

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
  void ShowMessage(std::string_view text) override { PrintLine(stderr, text); }
  bool AskYesNo(std::string_view text, std::string_view /*caption*/) override {
    PrintLine(stderr, text);
    return true;
  }
};

// Each status line is printed as soon as the run adds it; after the first line that cannot be
// printed (standard output closed, disk full) nothing more is tried. Stops when a signal came.
class PrintedStatusLines : public StatusLines {
 public:
  void Clear() override {}
  void Add(std::string_view line) override {
    if (failed_) return;
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) failed_ = true;
  }
  bool StopRequested() override { return stopSignal != 0; }
  bool Failed() const { return failed_; }

 private:
  bool failed_ = false;
};

struct Options {
  std::optional<std::string> SettingsPath;
  std::optional<std::string> ErrorsPath;
  bool Help = false;
  bool Version = false;
};

int Run(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") {
      options.Help = true;
    } else if (arg == "--version") {
      options.Version = true;
    } else if (arg == "--settings" || arg == "--errors") {
      if (i + 1 >= argc) return UsageError("option " + std::string(arg) + " needs a FILE");
      (arg == "--settings" ? options.SettingsPath : options.ErrorsPath) = argv[++i];
    } else if (arg.starts_with("-")) {
      return UsageError("unknown option '" + std::string(arg) + "'");
    } else {
      return UsageError("unexpected argument '" + std::string(arg) + "'");
    }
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

  const AppFilePaths paths = MakeAppFilePaths(ExecutablePath());
  const std::string settingsPath = options.SettingsPath.value_or(paths.SettingsPath);
  const std::string errorsPath = options.ErrorsPath.value_or(paths.ErrorsPath);
  if (options.SettingsPath && !PathExists(settingsPath)) {
    return UsageError("settings file not found: " + settingsPath);
  }

  const ClockFunction clock = SystemNow;
  FormState state = StartupFormState(DecodeDate(clock()).Year);
  FormStateControls controls(state, clock);
  const SettingsLoadResult load = LoadSettings(settingsPath, controls);
  if (load.Failed()) PrintLine(stderr, load.Message);

  PeriodLimits limits;
  BatchPrompts prompts;
  try {
    if (!ValidateRun(state, limits, prompts)) return kExitRefused;
  } catch (const EConvertError& error) {
    PrintLine(stderr, error.Message());
    return kExitRefused;
  }

  TLogList logFiles;
  PrintedStatusLines status;
  const RunOutcome outcome =
      AssembleLogs(MakeRunInputs(state, limits, errorsPath), logFiles, status);
  if (outcome.Stopped) return kExitSignalBase + stopSignal;
  return outcome.HadTrouble || status.Failed() ? kExitTrouble : kExitRun;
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
