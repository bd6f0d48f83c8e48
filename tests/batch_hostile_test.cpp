// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile trees, paths and settings against the batch command as a user runs it: each case sets up
// a scene, runs the real executable under a time limit and checks the status lines, the exit
// status and the files that must keep their bytes. Narrower checks of the same rules live beside
// the code that owns them (run checks, log search, settings loading, assembly). Not repeated
// here: stop signals and a closed standard output (batch_command_test), a log too large to hold
// (fault_memory_test), and the search and memory budgets, which `make bench` measures.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/run_program.h"
#include "support/run_settings.h"
#include "support/sample_log.h"
#include "support/temp_dir.h"

namespace harvane {
namespace {

namespace fs = std::filesystem;
using testing::kSampleHeader;
using testing::kSampleLog;
using testing::kSampleQso1;
using testing::kSampleQso2;
using testing::kSampleQso3;
using testing::kSampleQsoTotals;
using testing::Outcome;
using testing::ReadFile;
using testing::RunProgram;
using testing::RunSettings;
using testing::SampleLogOf;
using testing::TempDir;
using testing::WriteFile;

// Longer than any run of these cases should take; a run still going then is taken as hung.
constexpr auto kTimeLimit = std::chrono::seconds(30);

// Looks for setpriv in only these two places, so a setpriv found elsewhere on the search path
// counts as missing, and every case run as nobody is then skipped.
bool HaveSetpriv() {
  return ::access("/usr/bin/setpriv", X_OK) == 0 || ::access("/bin/setpriv", X_OK) == 0;
}

// Creates DIR/levels[0]/.../levels[n-1]/name holding the bytes, one folder at a time, so that the
// whole path may exceed what the system takes in one call.
std::string WriteDeepFile(const std::string& dir, const std::vector<std::string>& levels,
                          const std::string& name, const std::string& bytes) {
  // Walks down one level at a time through directory descriptors, so each mkdirat and openat call
  // gets a single short name and never the whole path. The growing string is only returned for the
  // case's table. The result of mkdirat is not checked, so a level that already exists is simply
  // opened.
  int at = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  std::string path = dir;
  for (const std::string& level : levels) {
    ::mkdirat(at, level.c_str(), 0755);
    // The next level is opened relative to `at` before `at` is closed, because openat needs the
    // parent descriptor still open.
    const int next = ::openat(at, level.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(at);
    at = next;
    path += "/" + level;
  }
  // Creates the file relative to the deepest descriptor. A failure is recorded with EXPECT rather
  // than ASSERT, so the function still returns the path text.
  const int file = ::openat(at, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  EXPECT_GE(file, 0) << "cannot make the deep file";
  EXPECT_EQ(::write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(file);
  ::close(at);
  // This path may be longer than the system accepts in one call. It serves only as text to compare
  // with what the run writes to the errors file.
  return path + "/" + name;
}

// One case's folder: a source folder with one log, an output folder holding an old header, an
// errors file with an earlier season's records, and the settings that process them.
struct Scene {
  // Every scene starts from the same files: the sample log under logs, an old header that a
  // refused run must leave alone, and an errors file whose earlier records a refused run must
  // keep. Arrange may later point Settings or Errors elsewhere, because RunCase writes the
  // settings only after Arrange has run.
  explicit Scene(std::string folder) : D(std::move(folder)), Values(D) {
    WriteFile(D + "/logs/g4abc.log", kSampleLog);
    WriteFile(D + "/out/header.txt", "old header\r\n");
    WriteFile(D + "/errors.txt", "earlier records\r\n");
    Errors = D + "/errors.txt";
    Settings = D + "/s.rst";
  }

  void Set(const std::string& key, const std::string& value) { Values.Set(key, value); }
  std::string Text() const { return Values.Text(); }
  // A path of exactly `length` characters: D, then the middle, then names of 'c' and the end.
  std::string PathOfLength(const std::string& middle, std::size_t length,
                           const std::string& end) const {
    // Only the run of 'c' is sized to fill the gap, so `length` must be at least the fixed part.
    // Example: D of 20 characters, middle "/out/" (5) and end ".txt" (4) with length 280 give 251
    // 'c' characters.
    const std::size_t fixed = D.size() + middle.size() + end.size();
    return D + middle + std::string(length - fixed, 'c') + end;
  }
  // Replaces {D} and every {NAME} of Named in a text of the table.
  std::string Expand(std::string text) const {
    // Works on a copy so that Named is not changed. The case folder is added under "D" and
    // overrides any entry of that name. Names are replaced in the map's sorted order. Example:
    // with D "/t/c0", "{D}/errors.txt" becomes "/t/c0/errors.txt".
    std::map<std::string, std::string> all = Named;
    all["D"] = D;
    for (const auto& [name, value] : all) {
      const std::string mark = "{" + name + "}";
      // The search resumes after the inserted value, so a value that contains its own mark is not
      // expanded again and the loop cannot run forever.
      for (std::size_t at = 0; (at = text.find(mark, at)) != std::string::npos; at += value.size())
        text.replace(at, mark.size(), value);
    }
    return text;
  }

  // The case's own folder; every file the scene makes lies under it.
  const std::string D;
  // The settings as key and value pairs, written to Settings unless SettingsText is set.
  RunSettings Values;
  // Passed to --settings. Arrange may point it at a FIFO or a device, and then RunCase neither
  // writes it nor snapshots it.
  std::string Settings;
  // Passed to --errors; the errors file by default, and a long path, a folder or a FIFO in some
  // cases.
  std::string Errors;
  std::optional<std::string> SettingsText;   // written instead of the values when set
  std::map<std::string, std::string> Named;  // paths that the set-up made up, for the table
  std::vector<std::string> Prefix;           // words before the executable
  // When set, the executable runs under setpriv as nobody. The case is skipped unless the test
  // runs as root with setpriv installed.
  bool AsNobody = false;
};

// The cases in Cases() fill this struct by position, so the order of braces there follows the
// order of the members here: Name, Arrange, Exit, Lines, NotLines, ErrLines, Untouched, Holds,
// Equals, Absent.
struct HostileCase {
  std::string Name;
  std::function<void(Scene&)> Arrange;
  // The expected exit status. A 2 also makes RunCase require empty standard output and an errors
  // file still holding its earlier records.
  int Exit;
  // Lines of standard output, in this order; other lines may come between them.
  std::vector<std::string> Lines;
  // Lines that must not be printed at all.
  std::vector<std::string> NotLines = {};
  // Lines of standard error, in this order.
  std::vector<std::string> ErrLines = {};
  // Files that must keep their bytes through the run (the settings file always does).
  std::vector<std::string> Untouched = {};
  // Files and a text that each must hold, and paths that must not exist after the run.
  std::vector<std::pair<std::string, std::string>> Holds = {};
  // Files and the exact bytes each must hold after the run; both sides are expanded before they
  // are compared.
  std::vector<std::pair<std::string, std::string>> Equals = {};
  // Checked with symlink_status, so a link left behind counts as present even if its target is
  // missing.
  std::vector<std::string> Absent = {};
};

// getline drops each '\n' but keeps any '\r'. A last line with no newline is still kept, and empty
// text gives no lines.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// Whether `wanted` appear among `lines` in their order; the first missing one otherwise.
std::optional<std::string> MissingInOrder(const std::vector<std::string>& lines,
                                          const std::vector<std::string>& wanted) {
  // A greedy scan: each wanted line is looked for only after the match of the one before. Example:
  // with lines A, B, C and wanted C, B, C is found at index 2, the search for B starts at 3 and
  // reaches the end, so "B" is returned. A wanted line given twice needs two occurrences, and an
  // empty wanted list always gives nullopt.
  std::size_t at = 0;
  for (const std::string& line : wanted) {
    while (at < lines.size() && lines[at] != line)
      ++at;
    if (at == lines.size()) return line;
    ++at;
  }
  return std::nullopt;
}

// The order of steps matters. Arrange runs first because it may redirect Settings, Errors or
// SettingsText. Then the settings are written, then the files that must not change are read, and
// only then does the run start.
void RunCase(const HostileCase& c, const std::string& folder) {
  SCOPED_TRACE(c.Name);
  Scene scene(folder);
  c.Arrange(scene);
  // Checked only after Arrange, since only Arrange sets AsNobody. The scene's files have already
  // been made, but the executable is not run.
  if (scene.AsNobody && (::geteuid() != 0 || !HaveSetpriv())) {
    std::cout << "[ SKIPPED  ] " << c.Name << ": needs root and setpriv\n";
    return;
  }
  // Only a regular file or a missing path is written. A FIFO with no reader would block the write,
  // and /dev/zero or /dev/urandom must stay the settings as given.
  if (fs::is_regular_file(scene.Settings) || !fs::exists(scene.Settings))
    WriteFile(scene.Settings, scene.SettingsText.value_or(scene.Text()));

  std::map<std::string, std::string> before;
  std::vector<std::string> untouched = c.Untouched;
  // Only a regular settings file can be read back for the later byte comparison.
  if (fs::is_regular_file(scene.Settings)) untouched.push_back(scene.Settings);
  // A refused run must leave the earlier records in the errors file. This is always the default
  // errors file, even when Errors points elsewhere.
  if (c.Exit == 2) untouched.push_back("{D}/errors.txt");
  for (const std::string& path : untouched)
    before[scene.Expand(path)] = ReadFile(scene.Expand(path));

  // Setpriv goes in front of Prefix, so a shell wrapper from Prefix also runs as nobody. In the
  // deep-tree case the executable path becomes the shell's "$0" and the options become "$@".
  std::vector<std::string> words = scene.Prefix;
  if (scene.AsNobody) {
    const std::vector<std::string> nobody = {"setpriv", "--reuid=nobody", "--regid=nogroup",
                                             "--clear-groups"};
    words.insert(words.begin(), nobody.begin(), nobody.end());
  }
  words.insert(words.end(), {HARVANE_BATCH_EXE, "--quiet", "--settings", scene.Settings, "--errors",
                             scene.Errors});
  // A run still going at kTimeLimit comes back with Hung set.
  const Outcome outcome = RunProgram(words, nullptr, kTimeLimit);

  // A hung run makes every later check meaningless, so the case stops here.
  ASSERT_FALSE(outcome.Hung) << "no end within the time limit";
  // Both output streams are added to the failure message to show why the status differs.
  EXPECT_EQ(outcome.Exit, c.Exit) << outcome.Out << outcome.Err;
  // A refused run prints no status line at all.
  if (c.Exit == 2) {
    EXPECT_EQ(outcome.Out, "");
  }
  const std::vector<std::string> out = SplitLines(outcome.Out);
  std::vector<std::string> wanted;
  for (const std::string& line : c.Lines)
    wanted.push_back(scene.Expand(line));
  if (const auto missing = MissingInOrder(out, wanted))
    ADD_FAILURE() << "standard output lacks, or has out of order: " << *missing << "\n"
                  << outcome.Out;
  // Each forbidden line is checked on its own. MissingInOrder returns the line itself only when it
  // appears nowhere in the output.
  for (const std::string& line : c.NotLines)
    EXPECT_EQ(MissingInOrder(out, {scene.Expand(line)}), scene.Expand(line)) << outcome.Out;
  wanted.clear();
  for (const std::string& line : c.ErrLines)
    wanted.push_back(scene.Expand(line));
  // Standard error follows the same rule as standard output: wanted lines in order, with others
  // allowed between them.
  if (const auto missing = MissingInOrder(SplitLines(outcome.Err), wanted))
    ADD_FAILURE() << "standard error lacks, or has out of order: " << *missing << "\n"
                  << outcome.Err;

  // Compares each snapshot taken before the run with the file's bytes now.
  for (const auto& [path, bytes] : before)
    EXPECT_EQ(ReadFile(path), bytes) << path << " was changed";
  for (const auto& [path, text] : c.Holds) {
    const std::string file = scene.Expand(path);
    // Holds needs only a substring, unlike Equals, which compares whole files.
    EXPECT_NE(ReadFile(file).find(scene.Expand(text)), std::string::npos)
        << file << " lacks " << scene.Expand(text);
  }
  for (const auto& [path, bytes] : c.Equals)
    EXPECT_EQ(ReadFile(scene.Expand(path)), scene.Expand(bytes)) << path;
  // Absent paths are expanded exactly as Holds and Equals paths are.
  for (const std::string& path : c.Absent)
    EXPECT_FALSE(fs::exists(fs::symlink_status(scene.Expand(path)))) << scene.Expand(path);
}

// Folders and files of the scene opened to "nobody", who runs the batch command in some cases.
void OpenToNobody(Scene& scene) {
  // Nobody must be able to create files in the case folder and in out, and to write the errors
  // file. Cases that want a refusal tighten one of these again afterwards.
  scene.AsNobody = true;
  fs::permissions(scene.D, fs::perms(0777));
  fs::permissions(scene.D + "/out", fs::perms(0777));
  fs::permissions(scene.D + "/errors.txt", fs::perms(0666));
}

// Empty braces hold the place of a field so that later fields can be given. refusedLog is shared
// by every case whose output or read log is one of the logs; the text in parentheses is the path
// as spelled in the settings, not resolved.
std::vector<HostileCase> Cases() {
  const std::string refusedLog = "logprocess-batch: ERROR: An output file is one of the logs (";
  return {
      // Outputs never touch inputs, whatever the spelling of the path.
      {"an output path naming a log through '..' and '.'",
       [](Scene& s) { s.Set("HDR_OUT_FILE", s.D + "/out/../logs/./g4abc.log"); },
       2,
       {},
       {},
       {refusedLog + "{D}/out/../logs/./g4abc.log)"},
       {"{D}/logs/g4abc.log", "{D}/out/header.txt"}},
      {"a QSO output that is a hard link to a log",
       [](Scene& s) {
         // A hard link gives one file under a second name, so only the file's identity, not its
         // spelling, can show that it is the log.
         fs::create_hard_link(s.D + "/logs/g4abc.log", s.D + "/out/hard.txt");
         s.Set("QSO_OUT_FILE2", s.D + "/out/hard.txt");
       },
       2,
       {},
       {},
       {refusedLog + "{D}/out/hard.txt)"},
       {"{D}/logs/g4abc.log", "{D}/out/header.txt"}},
      {"an output naming a resubmission that the search would skip is still refused",
       [](Scene& s) {
         // The dated subfolder holds a resubmission that the search would skip as a repeated name.
         // Naming it as an output must still be refused.
         WriteFile(s.D + "/logs/2026-08-18/G4ABC.LOG", kSampleLog);
         s.Set("HDR_OUT_FILE", s.D + "/logs/2026-08-18/G4ABC.LOG");
       },
       2,
       {},
       {},
       {refusedLog + "{D}/logs/2026-08-18/G4ABC.LOG)"},
       {"{D}/logs/g4abc.log", "{D}/logs/2026-08-18/G4ABC.LOG"}},
      {"the soapbox output is the errors file by another spelling",
       [](Scene& s) { s.Set("SOAPBOX_OUT_FILE", s.D + "/./errors.txt"); },
       2,
       {},
       {},
       {"logprocess-batch: ERROR: An output file is the errors file ({D}/./errors.txt)"},
       {"{D}/out/header.txt"}},
      {"the errors file is read as a log through a link in the source folder",
       [](Scene& s) { fs::create_symlink("../errors.txt", s.D + "/logs/errors.log"); },
       2,
       {},
       {},
       {refusedLog + "{D}/errors.txt)"},
       {"{D}/logs/g4abc.log", "{D}/out/header.txt"}},
      {"a QSO output naming the settings file through a folder and '..'",
       [](Scene& s) {
         // The cfg folder must exist for "cfg/.." to lead back to the case folder.
         fs::create_directories(s.D + "/cfg");
         s.Set("QSO_OUT_FILE3", s.D + "/cfg/../s.rst");
       },
       2,
       {},
       {},
       {"logprocess-batch: ERROR: An output file is the settings file ({D}/cfg/../s.rst)"},
       {"{D}/out/header.txt"}},
      {"--settings X --errors X, X spelled twice over",
       [](Scene& s) { s.Errors = s.D + "//s.rst"; },
       2,
       {},
       {},
       {"logprocess-batch: ERROR: An output file is the settings file ({D}//s.rst)"},
       {"{D}/out/header.txt"}},

      // No path is cut.
      {"an errors path longer than 260 characters whose first 260 name a log",
       [](Scene& s) {
         // The log path is exactly 260 characters and the errors file lies under log + ".d", so
         // the errors path begins with the whole log path. Writing to a cut path would overwrite
         // the log, which must keep its bytes.
         const std::string log =
             s.PathOfLength("/logs/" + std::string(100, 'b') + "/", 260, ".log");
         WriteFile(log, SampleLogOf("K1AA"));
         s.Named["LOG"] = log;
         s.Errors = log + ".d/errors.txt";
         fs::create_directories(fs::path(s.Errors).parent_path());
         s.Named["ERRORS"] = s.Errors;
       },
       0,
       {"QSO Errors are written to the following file", "{ERRORS}"},
       {},
       {},
       {"{LOG}"},
       {{"{ERRORS}", "{LOG}\r\nQSO: 5000 CW 2011-08-20 1205 K1AA"}}},
      {"a header path longer than 260 characters",
       [](Scene& s) {
         // The header path is 280 characters, and CUT holds its first 260. The full path must get
         // the header, and no file may appear at the cut one.
         const std::string header = s.PathOfLength("/out/", 280, ".txt");
         s.Set("HDR_OUT_FILE", header);
         s.Named["HEADER"] = header;
         s.Named["CUT"] = header.substr(0, 260);
       },
       0,
       {"Processing: G4ABC.LOG", "Logs: 1 read, 0 could not be opened, 0 skipped"},
       {},
       {},
       {},
       {},
       {{"{HEADER}", kSampleHeader}},
       {"{CUT}"}},
      {"a log path longer than 260 characters",
       [](Scene& s) {
         // Under logs the path adds 200 + 1 + 100 + 4 = 305 characters. The status line shows the
         // file name in capitals, so the 'y' characters become 'Y'.
         const std::string log =
             s.D + "/logs/" + std::string(200, 'x') + "/" + std::string(100, 'y') + ".log";
         WriteFile(log, SampleLogOf("K1AA"));
         s.Named["LOG"] = log;
       },
       0,
       {"Processing: G4ABC.LOG", "Processing: " + std::string(100, 'Y') + ".LOG",
        "Logs: 2 read, 0 could not be opened, 0 skipped"},
       {},
       {},
       {},
       {{"{D}/errors.txt", "{LOG}\r\nQSO: 5000 CW 2011-08-20 1205 K1AA"}}},
      {"every log under a source folder longer than 260 characters",
       [](Scene& s) {
         // The source folder alone is the case folder plus 302 characters, and the one log is
         // moved into it.
         const std::string source = s.D + "/" + std::string(200, 's') + "/" + std::string(100, 't');
         fs::create_directories(source);
         fs::rename(s.D + "/logs/g4abc.log", source + "/g4abc.log");
         s.Set("SOURCE_DIR", source);
         s.Named["SOURCE"] = source;
       },
       0,
       {"Processing: G4ABC.LOG", "Logs: 1 read, 0 could not be opened, 0 skipped",
        kSampleQsoTotals},
       {},
       {},
       {},
       {{"{D}/errors.txt", "{SOURCE}/g4abc.log\r\nQSO: 5000"}}},
      {"a log path beyond 4096 characters",
       [](Scene& s) {
         // The levels add 17 × (250 + 1) = 4267 characters under logs, beyond 4096, before the
         // file name is even counted.
         s.Named["LOG"] =
             WriteDeepFile(s.D + "/logs", std::vector<std::string>(17, std::string(250, 'd')),
                           "k1aa.log", SampleLogOf("K1AA"));
       },
       0,
       {"Processing: G4ABC.LOG", "Processing: K1AA.LOG",
        "Logs: 2 read, 0 could not be opened, 0 skipped"},
       {},
       {},
       {},
       {{"{D}/errors.txt", "{LOG}\r\nQSO: 5000 CW 2011-08-20 1205 K1AA"}}},

      // Settings that are not a regular file are refused without waiting on them.
      {"--settings naming a FIFO",
       [](Scene& s) {
         // The FIFO has no writer, so a program that opened it for reading would wait forever. The
         // time limit turns such a wait into a failure.
         s.Settings = s.D + "/fifo.rst";
         ::mkfifo(s.Settings.c_str(), 0600);
       },
       2,
       {},
       {},
       {"logprocess-batch: Cannot open the settings file ({D}/fifo.rst)"},
       {"{D}/out/header.txt"}},
      {"--settings naming /dev/zero",
       [](Scene& s) { s.Settings = "/dev/zero"; },
       2,
       {},
       {},
       {"logprocess-batch: Cannot open the settings file (/dev/zero)"},
       {"{D}/out/header.txt"}},
      {"--settings naming /dev/urandom",
       [](Scene& s) { s.Settings = "/dev/urandom"; },
       2,
       {},
       {},
       {"logprocess-batch: Cannot open the settings file (/dev/urandom)"},
       {"{D}/out/header.txt"}},
      {"a settings file cut short after 'PROCESS_PERIOD_INDEX='",
       [](Scene& s) {
         // "PROCESS_PERIOD_INDEX=" is 21 characters long, so the text ends right after the '='
         // with an empty value, and every setting after it is lost. The run must stop before it
         // writes qso1.txt.
         std::string text = s.Text();
         text.resize(text.find("PROCESS_PERIOD_INDEX=") + 21);
         s.SettingsText = text;
       },
       2,
       {},
       {},
       {"logprocess-batch: {D}/s.rst: PROCESS_PERIOD_INDEX: '' is not a valid integer value"},
       {"{D}/out/header.txt"},
       {},
       {},
       {"{D}/out/qso1.txt"}},
      {"a period date written 2011-08-20",
       [](Scene& s) { s.Set("PERIOD1_START_DATE", "2011-08-20"); },
       2,
       {},
       {},
       {"logprocess-batch: ERROR: Period 1 start date '2011-08-20' is not a date like 20-Aug-2011"},
       {"{D}/out/header.txt"}},

      // Trees that once crashed, strayed or hid logs.
      {"a tree 1,000 folders deep on a stack of 256 KB",
       [](Scene& s) {
         // Each level adds "/d", so the log lies 1000 levels and 2000 characters deep. The shell
         // wrapper cuts the stack to 256 KB with ulimit -s, which counts in kilobytes, before it
         // starts the executable.
         std::string deep = s.D + "/logs";
         for (int i = 0; i < 1000; ++i)
           deep += "/d";
         WriteFile(deep + "/deep.log", SampleLogOf("K1AA"));
         s.Prefix = {"/bin/sh", "-c", "ulimit -s 256 && exec \"$0\" \"$@\""};
       },
       0,
       {"Processing: DEEP.LOG", "Processing: G4ABC.LOG",
        "Logs: 2 read, 0 could not be opened, 0 skipped"}},
      {"a link to the root of the machine",
       [](Scene& s) { fs::create_directory_symlink("/", s.D + "/logs/rootlink"); },
       0,
       {"Processing: G4ABC.LOG", "Skipped (directory link): {D}/logs/rootlink",
        "Logs: 1 read, 0 could not be opened, 1 skipped", kSampleQsoTotals}},
      {"a link to a device and a FIFO named like logs are never opened",
       [](Scene& s) {
         // The link to a device and the FIFO end in .log, yet neither may show up among logs read,
         // logs that could not be opened or logs skipped.
         fs::create_symlink("/dev/zero", s.D + "/logs/zero.log");
         ::mkfifo((s.D + "/logs/pipe.log").c_str(), 0600);
       },
       0,
       {"Processing: G4ABC.LOG", "Logs: 1 read, 0 could not be opened, 0 skipped",
        kSampleQsoTotals}},
      {"unreadable log and folder, a directory link and a resubmission, as nobody",
       [](Scene& s) {
         // Created by root: secret.log keeps only its owner's write bit, so nobody cannot read it,
         // and closed (0700) cannot be searched by nobody. The expected counts are 1 read (G4ABC),
         // 1 not opened (secret) and 2 skipped (the link and the repeated name). Exit 3 reports
         // the troubles.
         OpenToNobody(s);
         WriteFile(s.D + "/logs/secret.log", SampleLogOf("K2BB"));
         fs::permissions(s.D + "/logs/secret.log", fs::perms::owner_write);
         WriteFile(s.D + "/logs/closed/c.log", SampleLogOf("K3CC"));
         fs::permissions(s.D + "/logs/closed", fs::perms(0700));
         fs::create_directory_symlink("/tmp", s.D + "/logs/link");
         WriteFile(s.D + "/logs/sub/G4ABC.LOG", kSampleLog);
       },
       3,
       {"Processing: G4ABC.LOG", "Could not open: {D}/logs/secret.log",
        "Could not search: {D}/logs/closed", "Skipped (directory link): {D}/logs/link",
        "Skipped (same name as an earlier log): {D}/logs/sub/G4ABC.LOG",
        "Logs: 1 read, 1 could not be opened, 2 skipped", kSampleQsoTotals},
       {"Processing: SECRET.LOG", "Processing: C.LOG"},
       {},
       {"{D}/logs/sub/G4ABC.LOG"}},
      {"an output folder that forbids deleting, with writable old outputs, as nobody",
       [](Scene& s) {
         // The old outputs are writable but the out folder is 0555, so nobody can neither create
         // nor delete files there. The outputs can only be rewritten in place, and Equals demands
         // the new bytes.
         OpenToNobody(s);
         for (const char* name :
              {"header.txt", "soapbox.txt", "qso1.txt", "qso2.txt", "qso3.txt"}) {
           WriteFile(s.D + "/out/" + name, "old " + std::string(name) + "\r\n");
           fs::permissions(s.D + "/out/" + name, fs::perms(0666));
         }
         fs::permissions(s.D + "/out", fs::perms(0555));
       },
       0,
       {"Processing: G4ABC.LOG", "Logs: 1 read, 0 could not be opened, 0 skipped"},
       {},
       {},
       {},
       {},
       {{"{D}/out/header.txt", kSampleHeader},
        {"{D}/out/soapbox.txt", "G4ABC--\r\n Great fun on 40\r\n\r\n\r\n"},
        {"{D}/out/qso1.txt", kSampleQso1},
        {"{D}/out/qso2.txt", kSampleQso2},
        {"{D}/out/qso3.txt", kSampleQso3}}},
      {"a log named with line feeds",
       [](Scene& s) {
         // The name carries line feeds that would forge a "Processing:" line. The expected output
         // shows each one as '?' in both the status line and the errors file, and NotLines proves
         // no forged line appears.
         WriteFile(s.D + "/logs/evil\nProcessing: FAKE.LOG\nx.log", SampleLogOf("K1AA"));
       },
       0,
       {"Processing: EVIL?PROCESSING: FAKE.LOG?X.LOG", "Processing: G4ABC.LOG",
        "Logs: 2 read, 0 could not be opened, 0 skipped"},
       {"Processing: FAKE.LOG", "x.log", "X.LOG"},
       {},
       {},
       {{"{D}/errors.txt", "\r\n{D}/logs/evil?Processing: FAKE.LOG?x.log\r\nQSO: 5000"}}},

      // Nothing is skipped in silence, and the end of the run says how it went.
      {"a resubmission in a dated subfolder",
       [](Scene& s) {
         // The same name is found twice. The one directly under logs is read, and the one in the
         // dated subfolder is reported as skipped and left unchanged.
         WriteFile(s.D + "/logs/aa2n.log", SampleLogOf("AA2N"));
         WriteFile(s.D + "/logs/2026-08-18/aa2n.log", SampleLogOf("AA2N"));
       },
       0,
       {"Processing: AA2N.LOG", "Processing: G4ABC.LOG",
        "Skipped (same name as an earlier log): {D}/logs/2026-08-18/aa2n.log",
        "Logs: 2 read, 0 could not be opened, 1 skipped"},
       {},
       {},
       {"{D}/logs/2026-08-18/aa2n.log"}},
      {"a log whose QSOs all lie a year late",
       [](Scene& s) { WriteFile(s.D + "/logs/k1aa.log", SampleLogOf("K1AA", "2012")); },
       0,
       {"Processing: G4ABC.LOG", "Processing: K1AA.LOG",
        "Warning: none of its 5 QSO lines is in a contest period",
        "Logs: 2 read, 0 could not be opened, 0 skipped",
        "QSO lines: 10 read, 3 in processed periods, 0 in other periods, 7 errors (5 not in any "
        "period, 0 incomplete, 2 out of band, 0 invalid date or time)"}},
      // Outputs the system would not let the run write are refused before any log is read.
      {"every output in a missing folder, the errors file a folder",
       [](Scene& s) {
         // Each of the five output values must begin with the case folder's out folder; that
         // prefix is replaced by a folder that does not exist. The header, reported first, is the
         // expected refusal, and the run must not create the missing folder.
         for (const char* key : {"HDR_OUT_FILE", "SOAPBOX_OUT_FILE", "QSO_OUT_FILE",
                                 "QSO_OUT_FILE2", "QSO_OUT_FILE3"}) {
           for (auto& entry : s.Values.Values) {
             if (entry.first == key)
               entry.second.replace(0, (s.D + "/out").size(), s.D + "/missing");
           }
         }
         fs::create_directories(s.D + "/errdir");
         s.Errors = s.D + "/errdir";
       },
       2,
       {},
       {},
       {"logprocess-batch: ERROR: Cannot write the header file: No such file or directory "
        "({D}/missing/header.txt)"},
       {"{D}/out/header.txt"},
       {},
       {},
       {"{D}/missing"}},
      {"an errors file that is a folder",
       [](Scene& s) {
         // The errors path is an existing folder, which the run must refuse before it reads a log.
         fs::create_directories(s.D + "/errdir");
         s.Errors = s.D + "/errdir";
       },
       2,
       {},
       {},
       {"logprocess-batch: ERROR: Cannot write the errors file: Is a directory ({D}/errdir)"},
       {"{D}/out/header.txt"}},
      {"an output folder nobody may write, as nobody",
       [](Scene& s) {
         // Out is 0555 and owned by root, so nobody cannot write the header. Soapbox.txt must not
         // exist afterwards, since the run stops before any output is made.
         OpenToNobody(s);
         fs::permissions(s.D + "/out", fs::perms(0555));
       },
       2,
       {},
       {},
       {"logprocess-batch: ERROR: Cannot write the header file: Permission denied "
        "({D}/out/header.txt)"},
       {"{D}/out/header.txt"},
       {},
       {},
       {"{D}/out/soapbox.txt"}},
      {"an errors file nobody may write, as nobody",
       [](Scene& s) {
         OpenToNobody(s);
         // With 0644 on a root-owned file, nobody may read the errors file but not write it.
         fs::permissions(s.D + "/errors.txt", fs::perms(0644));
       },
       2,
       {},
       {},
       {"logprocess-batch: ERROR: Cannot write the errors file: Permission denied "
        "({D}/errors.txt)"},
       {"{D}/out/header.txt"}},
      // A run that finds no log keeps the outputs of the last one that did.
      {"no log found",
       [](Scene& s) { s.Set("SOURCE_FILE_EXT", "*.log"); },
       3,
       {"No logs found under {D}/logs (names containing .*.LOG)", "No output file was replaced"},
       {"Logs: 0 read, 0 could not be opened, 0 skipped"},
       {},
       {"{D}/out/header.txt", "{D}/errors.txt"}},
      {"an errors file that is a FIFO nobody reads",
       [](Scene& s) {
         // The FIFO has no reader. The run still ends with status 3, reports the errors file as
         // not written, and writes the header.
         s.Errors = s.D + "/errors.fifo";
         ::mkfifo(s.Errors.c_str(), 0600);
       },
       3,
       {"Processing: G4ABC.LOG", "Could not write: {D}/errors.fifo: No such device or address",
        "Logs: 1 read, 0 could not be opened, 0 skipped"},
       {},
       {},
       {},
       {{"{D}/out/header.txt", kSampleHeader}}},
  };
}

TEST(BatchHostileTest, EveryHostileCaseEndsAsItShould) {
  TempDir root;
  // Nobody must be able to pass through the root folder to reach the case folders c0, c1 and so
  // on.
  fs::permissions(root.Path(), fs::perms(0755));
  const std::vector<HostileCase> cases = Cases();
  for (std::size_t i = 0; i < cases.size(); ++i)
    RunCase(cases[i], root / ("c" + std::to_string(i)));
  // The folders beyond what one path may name are left to a remover that walks them in steps.
  RunProgram({"rm", "-rf", root.Path().string()}, nullptr, kTimeLimit);
}

}  // namespace
}  // namespace harvane
