// SPDX-License-Identifier: GPL-3.0-or-later
// logprocess-batch: the run of the "Process" button from the command line, with the settings the
// window saved and without the window.

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/version_text.h"
#include "engine/assembly.h"
#include "engine/log_discovery.h"
#include "platform/clock.h"
#include "platform/command_line.h"
#include "platform/datetime.h"
#include "platform/files.h"
#include "platform/signals.h"
#include "platform/text.h"
#include "setup/file_locations.h"
#include "setup/form_state.h"
#include "setup/run_checks.h"
#include "setup/settings_file.h"

namespace harvane {
namespace {

constexpr int kExitRun = 0;
constexpr int kExitFailure = 1;
constexpr int kExitRefused = 2;
// The run failed: a log could not be opened or read, an output could not be written, no log was
// found, no QSO line read is in a processed period, or the status lines could not all be printed.
constexpr int kExitTrouble = 3;

constexpr std::string_view kProgram = "logprocess-batch";
constexpr std::string_view kUsage =
    "Usage: logprocess-batch [-q] [-s FILE] [-e FILE] [-r FILE] [-x FILE]\n";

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
    "  -x, --cross-check=FILE\n"
    "                       cross-check the logs against each other and write the report\n"
    "                       to FILE as CSV, whatever the settings say\n"
    "  -q, --quiet          do not show the questions answered Yes\n"
    "      --no-wait        when another run is adding to the errors file, stop at once\n"
    "                       instead of waiting for it (exit status 3)\n"
    "      --print-settings print the start-up settings as a settings file and exit\n"
    "  -h, --help           show this help and exit\n"
    "  -V, --version        show the version and exit\n"
    "  --                   end of the options\n"
    "A long option may be shortened to any unique prefix (--set for --settings).\n"
    "\n"
    "While the logs are read, a terminal's standard error shows the progress as \"n/N logs\".\n"
    "A settings file that lacks a key keeps that setting's start-up value and says so; a line\n"
    "whose key is not a settings key is named and ignored. --quiet never hides these.\n"
    "\n"
    "First run: save the settings from the window (logprocess), or start from\n"
    "  logprocess-batch --print-settings > FILE\n"
    "edit FILE and run logprocess-batch --settings FILE. The keys: logprocess-settings(5).\n"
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
    "  1    unexpected failure, or the help, version or settings could not be written\n"
    "  2    usage error, no settings file, or the settings were refused or could not be\n"
    "       loaded (nothing was touched)\n"
    "  3    the run failed: something could not be opened, searched, read or written,\n"
    "       no log was found (no output file was replaced), none of the QSO lines read is\n"
    "       in a processed period, or the status lines could not be printed; or, with\n"
    "       --no-wait, another run was adding to the errors file (nothing was replaced)\n"
    "  129, 130, 143\n"
    "       stopped by SIGHUP, SIGINT or SIGTERM (no output file was replaced, except\n"
    "       those the last line names as written in place)\n";

void Print(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

void PrintLine(std::FILE* stream, std::string_view text) {
  Print(stream, text);
  std::fputc('\n', stream);
  std::fflush(stream);
}

// A message of this command on standard error: "logprocess-batch: TEXT", and " (PATH)" when it is
// about a folder or file.
void PrintNote(std::string_view text, std::string_view path = {}) {
  std::string line(kProgram);
  line.append(": ").append(text);
  if (!path.empty()) line.append(" (").append(Shown(path)).append(")");
  PrintLine(stderr, line);
}

void PrintUsageHint() {
  Print(stderr, kUsage);
  PrintLine(stderr, "Try 'logprocess-batch --help' for more information.");
}

int UsageError(std::string_view problem, std::string_view path = {}) {
  PrintNote(problem, path);
  PrintUsageHint();
  return kExitRefused;
}

// After printing the help, the version or the settings: a standard output that could not take
// them (a full disk, /dev/full, a closed descriptor) is an error, as GNU tools report it.
int FinishPrinting() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return kExitRun;
  const int error = errno;
  PrintNote(std::string("write error on standard output: ") + std::strerror(error));
  return kExitFailure;
}

// Refusals and questions go to standard error; every question is answered Yes.
class BatchPrompts : public RunPrompts {
 public:
  explicit BatchPrompts(bool quiet) : quiet_(quiet) {}
  void ShowMessage(std::string_view text, std::string_view path) override { PrintNote(text, path); }
  bool AskYesNo(std::string_view text, std::string_view /*caption*/) override {
    if (!quiet_) PrintLine(stderr, text);
    return true;
  }

 private:
  bool quiet_;
};

// Escape codes only for a terminal that names itself and is not "dumb".
bool TerminalTakesEscapes() {
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

// "n/N logs" on a terminal's standard error, rewritten in place; taken away before any other line
// is printed and at the end, so that it never mixes with them.
class TerminalProgress {
 public:
  TerminalProgress() : enabled_(StandardErrorIsTerminal() && TerminalTakesEscapes()) {}
  ~TerminalProgress() { Erase(); }
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  void Show(std::size_t done, std::size_t total) {
    if (!enabled_) return;
    std::fprintf(stderr, "\r%zu/%zu logs\033[K", done, total);
    std::fflush(stderr);
    shown_ = true;
  }

  void Show(const char* step) {
    if (!enabled_) return;
    std::fprintf(stderr, "\r%s\033[K", step);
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
// printed (standard output closed, disk full) nothing more is tried, and standard error says so
// once. Stops when a signal came.
class PrintedStatusLines : public StatusLines, public RunObserver {
 public:
  void Clear() override {}
  void Add(std::string_view line) override {
    progress_.Erase();
    if (failed_) return;
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      failed_ = true;
      PrintNote(std::string("write error on standard output: ") + std::strerror(errno) +
                "; the run goes on without its status lines");
    }
  }
  void Progress(std::size_t done, std::size_t total) override { progress_.Show(done, total); }
  void CrossChecking() override { progress_.Show("Cross-checking"); }
  bool StopRequested() override { return StopSignal() != 0; }
  bool Failed() const { return failed_; }

 private:
  TerminalProgress progress_;
  bool failed_ = false;
};

struct Options {
  std::optional<std::string> SettingsPath;
  std::optional<std::string> ErrorsPath;
  std::optional<std::string> ReportPath;
  std::optional<std::string> CrossCheckPath;
  bool Help = false;
  bool Version = false;
  bool PrintSettings = false;
  bool Quiet = false;
  bool NoWait = false;
};

// Codes of the long options that have no short form: beyond every character.
enum LongOnlyOption : int {
  kPrintSettingsOption = 256,
  kNoWaitOption,
};

// The options. Adding one is an entry here and a case in ApplyOption; a short form is the entry's
// character, and the short options are taken from this table.
constexpr CommandOption kLongOptions[] = {
    {"settings", true, 's'},
    {"errors", true, 'e'},
    {"report", true, 'r'},
    {"cross-check", true, 'x'},
    {"quiet", false, 'q'},
    {"no-wait", false, kNoWaitOption},
    {"print-settings", false, kPrintSettingsOption},
    {"help", false, 'h'},
    {"version", false, 'V'},
};

void ApplyOption(int code, const std::string& argument, Options& options) {
  switch (code) {
    case 's':
      options.SettingsPath = argument;
      break;
    case 'e':
      options.ErrorsPath = argument;
      break;
    case 'r':
      options.ReportPath = argument;
      break;
    case 'x':
      options.CrossCheckPath = argument;
      break;
    case 'q':
      options.Quiet = true;
      break;
    case kNoWaitOption:
      options.NoWait = true;
      break;
    case kPrintSettingsOption:
      options.PrintSettings = true;
      break;
    case 'h':
      options.Help = true;
      break;
    case 'V':
      options.Version = true;
      break;
  }
}

// One reading of the arguments. With report set, each problem is printed under the program's
// name. Returns whether every argument was good.
bool ParsePass(const std::vector<std::string>& arguments, bool report, Options& options) {
  std::vector<GivenOption> given;
  std::optional<std::string> unexpected;
  const bool good = ReadCommandLine(arguments, kLongOptions, kProgram, report, given, unexpected);
  for (const GivenOption& option : given)
    ApplyOption(option.Code, option.Argument, options);
  // The command takes no arguments but options.
  if (unexpected && report) PrintNote("unexpected argument '" + *unexpected + "'");
  return good;
}

// The command line, read once quietly so that --help wins over any problem; a command line with
// problems is read again to name them. Returns false on a usage error, already reported.
bool ParseOptions(int argc, char** argv, Options& options) {
  const std::vector<std::string> arguments(argv, argv + argc);
  if (arguments.empty()) return true;
  if (ParsePass(arguments, false, options) || options.Help) return true;
  Options ignored;
  ParsePass(arguments, true, ignored);
  PrintUsageHint();
  return false;
}

// What the load found wrong in the settings file, never hidden by --quiet: unknown keys first (a
// misspelt key explains the missing one), then the keys without a line, or one line for a file
// without any key.
void ReportSettingsLines(const std::string& path, const SettingsLoadResult& load) {
  for (const UnknownKeyLine& line : load.UnknownKeyLines)
    PrintNote(UnknownKeyText(path, line));
  if (load.UnknownKeyLineCount > load.UnknownKeyLines.size()) {
    PrintNote(MoreUnknownKeysText(path, load.UnknownKeyLineCount - load.UnknownKeyLines.size()));
  }
  if (!load.AnyKeyFound && !load.Failed()) {
    PrintNote(NoKeysText(path));
    return;
  }
  for (const SettingKey key : load.MissingKeys)
    PrintNote(MissingKeyText(path, key));
}

// The report files --report and --cross-check name, checked with the other outputs and replaced
// with them. An empty name is a usage problem: the run would write no report.
std::optional<std::string> ReportOptionProblem(const Options& options) {
  if (options.ReportPath && options.ReportPath->find_first_not_of(" \t") == std::string::npos) {
    return "report file name is empty";
  }
  if (options.CrossCheckPath &&
      options.CrossCheckPath->find_first_not_of(" \t") == std::string::npos) {
    return "cross-check report file name is empty";
  }
  return std::nullopt;
}

int Run(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) return kExitRefused;
  if (options.Help) {
    Print(stdout, kUsage);
    Print(stdout, kHelp);
    return FinishPrinting();
  }
  if (options.Version) {
    Print(stdout, VersionText(kProgram, {}));
    return FinishPrinting();
  }
  const ClockFunction clock = SystemNow;
  if (options.PrintSettings) {
    FormState startup = StartupFormState(DecodeDate(clock()).Year);
    Print(stdout, SettingsFileText(FormStateControls(startup, clock)));
    return FinishPrinting();
  }

  const FileLocations locations = DecideFileLocations(ProcessEnvironment(ExecutablePath()));
  const std::string settingsPath = options.SettingsPath.value_or(locations.SettingsPath);
  const std::string errorsPath = options.ErrorsPath.value_or(locations.ErrorsPath);
  // An empty name (an unset shell variable, say) would make the run drop its error records.
  if (errorsPath.find_first_not_of(" \t") == std::string::npos) {
    return UsageError("errors file name is empty");
  }
  if (const std::optional<std::string> problem = ReportOptionProblem(options)) {
    return UsageError(*problem);
  }
  const std::string reportPath = options.ReportPath.value_or("");
  if (options.SettingsPath) {
    if (settingsPath.empty()) return UsageError("settings file name is empty");
    if (!PathExists(settingsPath)) return UsageError("settings file not found", settingsPath);
  } else if (!PathExists(settingsPath)) {
    // A first run: the start-up state alone names no source folder, so say what to do instead.
    PrintNote("no settings file at " + Shown(settingsPath) +
              ": save one from the window (logprocess), or give one with --settings FILE "
              "(logprocess-batch --print-settings > FILE writes a starting point)");
    return kExitRefused;
  }

  FormState state = StartupFormState(DecodeDate(clock()).Year);
  FormStateControls controls(state, clock);
  // A key the file lacks keeps its start-up value: a half-written file must not turn into
  // empty paths and switches that the run would act on.
  const SettingsLoadResult load =
      LoadSettings(settingsPath, controls, MissingKeyRule::kKeepControl);
  ReportSettingsLines(settingsPath, load);
  if (load.Failed()) {
    if (load.FailedKey) {
      PrintNote(LoadFailureText(settingsPath, load));
    } else {
      PrintNote("Cannot open the settings file", settingsPath);
    }
    return kExitRefused;
  }
  if (!options.ErrorsPath) MakeFolderFor(errorsPath);
  if (options.CrossCheckPath) {
    state.ckbCrossCheck = true;
    state.ebXcheckWriteTo = *options.CrossCheckPath;
  }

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
  inputs.WaitForErrorsFile = !options.NoWait;
  const RunOutcome outcome = AssembleLogs(inputs, &listed, logFiles, status, status);
  if (outcome.End == RunEnd::kStopped) {
    switch (outcome.Why) {
      case RunOutcome::StopReason::kOutOfMemory:
        return kExitFailure;
      case RunOutcome::StopReason::kErrorsFileInUse:
        return kExitTrouble;
      case RunOutcome::StopReason::kRequested:
        break;
    }
    // A run stopped by a signal exits as a shell reports the signal.
    return ExitStatusForSignal(StopSignal());
  }
  return outcome.End == RunEnd::kFailed || status.Failed() ? kExitTrouble : kExitRun;
}

}  // namespace
}  // namespace harvane

int main(int argc, char** argv) {
  // A stop signal lets the run finish its log and leave every output as it was; a second one ends
  // the process at once. A closed standard output only ends the printing, never the run.
  harvane::InstallStopSignals();
  try {
    return harvane::Run(argc, argv);
  } catch (const std::exception& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "logprocess-batch: %s\n", error.what());
    return harvane::kExitFailure;
  }
}
