// SPDX-License-Identifier: GPL-3.0-or-later
// What a kill, a second run, a stop, a vanished folder or a want of memory leaves behind, through
// the batch command as a user runs it. The kills, stops and races come at chosen points of the
// run through the fault-injection hook of logprocess-batch-faults (support/fault_injection.cpp),
// never through timing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/run_program.h"
#include "support/run_settings.h"
#include "support/temp_dir.h"

extern char** environ;

namespace harvane {
namespace {

namespace fs = std::filesystem;
using testing::Outcome;
using testing::ReadFile;
using testing::RunProgram;
using testing::RunSettings;
using testing::TempDir;
using testing::WriteFile;

constexpr auto kTimeLimit = std::chrono::seconds(60);
constexpr std::size_t kChunk = 256 * 1024;  // the size of one write of the append

const std::string kEarlier = "EARLIER RUN\r\nQSO: 7025 CW 2010-08-21 1201 G0OLD 599 001\r\n\r\n";
const std::string kHeader = "G4ABC,LOW,NON-ASSISTED,Alan Brown,alan@example.org\r\n";

// A log with `bad` QSO lines out of band, each of which makes an errors record, after five good
// ones.
std::string Log(const std::string& call, int bad) {
  std::string text = "START-OF-LOG: 3.0\r\nCALLSIGN: " + call +
                     "\r\nCATEGORY-POWER: LOW\r\nCATEGORY-ASSISTED: NON-ASSISTED\r\n"
                     "NAME: Alan Brown\r\nEMAIL: alan@example.org\r\nSOAPBOX: Great fun\r\n"
                     "QSO: 7025 CW 2011-08-20 1201 " +
                     call +
                     " 599 001 G3XYZ 599 017\r\n"
                     "QSO: 3550 CW 2011-08-20 2015 " +
                     call +
                     " 599 002 G3XYZ 599 018\r\n"
                     "QSO: 3550 CW 2011-08-21 0430 " +
                     call + " 599 003 G3XYZ 599 019\r\n";
  for (int i = 0; i < bad; ++i)
    text += "QSO: 5000 CW 2011-08-20 1205 " + call + " 599 " + std::to_string(1000 + i) +
            " G3XYZ 599 021\r\n";
  return text + "END-OF-LOG:\r\n";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string::npos ? end : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

bool HasLine(const std::string& text, const std::string& line) {
  const std::vector<std::string> lines = Lines(text);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::size_t CountLinesStartingWith(const std::string& text, const std::string& start) {
  std::size_t count = 0;
  for (const std::string& line : Lines(text))
    if (line.starts_with(start)) ++count;
  return count;
}

// Names in a folder that the program made for itself.
std::vector<std::string> Leftovers(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".harvane-") != std::string::npos) names.push_back(name);
  }
  return names;
}

// The test's own environment and the variables of one fault.
std::vector<std::string> FaultEnvironment(const std::string& at, const std::string& what,
                                          const std::string& trace = "") {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable; ++variable)
    variables.emplace_back(*variable);
  if (!at.empty()) variables.push_back("HARVANE_FAULT_AT=" + at);
  if (!what.empty()) variables.push_back("HARVANE_FAULT_DO=" + what);
  if (!trace.empty()) variables.push_back("HARVANE_FAULT_TRACE=" + trace);
  return variables;
}

// One folder: logs/ with the logs, out/ with last season's outputs, errors.txt with an earlier
// run's records, and s.rst processing logs/ into out/ with errors.txt as the errors file.
struct Scene {
  Scene(std::string folder, int bad, std::string call = "G4ABC")
      : D(std::move(folder)), Settings(D + "/s.rst"), Errors(D + "/errors.txt"), Values(D) {
    WriteFile(D + "/logs/" + call + ".log", Log(call, bad));
    Reset();
  }

  // Last season's outputs and the earlier run's records, as before any run.
  void Reset() const {
    fs::remove_all(D + "/out");
    for (const char* name : {"header.txt", "soapbox.txt", "qso1.txt", "qso2.txt", "qso3.txt"})
      WriteFile(D + "/out/" + name, "last season's " + std::string(name) + "\r\n");
    WriteFile(Errors, kEarlier);
    for (const std::string& name : Leftovers(D))
      fs::remove(D + "/" + name);
    WriteFile(Settings, Values.Text());
  }

  std::vector<std::string> Words(const char* exe, std::vector<std::string> more = {}) const {
    std::vector<std::string> words = {exe, "--quiet", "--settings", Settings, "--errors", Errors};
    words.insert(words.end(), more.begin(), more.end());
    return words;
  }

  Outcome Run(std::vector<std::string> more = {}) const {
    return RunProgram(Words(HARVANE_BATCH_EXE, std::move(more)), nullptr, kTimeLimit);
  }

  Outcome RunWithFault(const std::string& at, const std::string& what,
                       std::vector<std::string> more = {}) const {
    const std::vector<std::string> environment = FaultEnvironment(at, what);
    return RunProgram(Words(HARVANE_FAULTS_EXE, std::move(more)), &environment, kTimeLimit);
  }

  bool OutputsAreLastSeasons() const {
    for (const char* name : {"header.txt", "soapbox.txt", "qso1.txt", "qso2.txt", "qso3.txt"}) {
      if (ReadFile(D + "/out/" + name) != "last season's " + std::string(name) + "\r\n") {
        return false;
      }
    }
    return true;
  }

  const std::string D;
  const std::string Settings;
  std::string Errors;
  RunSettings Values;
};

// The points of the commit a run passes, in order, as the hook traced them.
std::vector<std::string> CommitPoints(const Scene& scene) {
  TempDir trace;
  const std::vector<std::string> environment = FaultEnvironment("", "", trace / "points");
  const Outcome outcome = RunProgram(scene.Words(HARVANE_FAULTS_EXE), &environment, kTimeLimit);
  EXPECT_EQ(outcome.Exit, 0) << outcome.Out << outcome.Err;
  std::vector<std::string> points;
  for (const std::string& point : Lines(ReadFile(trace / "points")))
    if (point != "search-descend" && point != "log-open") points.push_back(point);
  return points;
}

TEST(BatchCrashTest, AKillAtAnyStepOfTheCommitLeavesWholeRunsAfterTheNextRun) {
  TempDir dir;
  // Records enough for several writes of the append.
  const Scene scene(dir.Path().string(), 6000);
  const Outcome reference = scene.Run();
  ASSERT_EQ(reference.Exit, 0) << reference.Out << reference.Err;
  const std::string full = ReadFile(scene.Errors);
  ASSERT_TRUE(full.starts_with(kEarlier));
  const std::string records = full.substr(kEarlier.size());
  ASSERT_GT(records.size(), 3 * kChunk);
  const std::string header = ReadFile(scene.D + "/out/header.txt");
  EXPECT_EQ(header, kHeader);
  scene.Reset();

  // Every point of the commit, each write of the append included.
  const std::vector<std::string> points = CommitPoints(scene);
  const auto count = [&points](const std::string& name) {
    return std::count(points.begin(), points.end(), name);
  };
  ASSERT_EQ(count("append-write"), static_cast<long>((records.size() + kChunk - 1) / kChunk));
  ASSERT_EQ(count("commit-replace"), 5);
  ASSERT_EQ(count("journal-written"), 1);
  std::vector<std::string> kills;
  for (const std::string& point : points) {
    const long pass = std::count(kills.begin(), kills.end(), point) + 1;
    kills.push_back(point + ":" + std::to_string(pass));
  }

  for (const std::string& at : kills) {
    SCOPED_TRACE("killed at " + at);
    scene.Reset();
    const Outcome killed = scene.RunWithFault(at, "kill");
    ASSERT_EQ(killed.Exit, -1) << "not killed: " << killed.Out << killed.Err;
    const std::string left = ReadFile(scene.Errors);
    // The errors file holds the earlier run and part of this one, never anything else.
    ASSERT_TRUE(left.starts_with(kEarlier));
    EXPECT_TRUE(left == kEarlier + records.substr(0, left.size() - kEarlier.size()));
    const bool torn = left.size() > kEarlier.size();
    const std::size_t tempsLeft = Leftovers(scene.D + "/out").size();
    // Each output is last season's or this run's, never a mix of them or part of one.
    for (const char* name : {"header.txt", "qso1.txt"}) {
      const std::string bytes = ReadFile(scene.D + "/out/" + name);
      EXPECT_TRUE(bytes.starts_with("last season's ") ||
                  (name == std::string("header.txt") ? bytes == header : bytes.starts_with("40 ")))
          << name << ": " << bytes;
    }

    const Outcome next = scene.Run();
    EXPECT_EQ(next.Exit, 0) << next.Out << next.Err;
    const std::string after = ReadFile(scene.Errors);
    EXPECT_TRUE(after == kEarlier + records)
        << "after the next run the errors file holds " << after.size() << " bytes, not "
        << kEarlier.size() + records.size();
    EXPECT_EQ(HasLine(next.Out, "Repaired: the errors file held an incomplete run, cut back to " +
                                    std::to_string(kEarlier.size()) + " bytes"),
              torn)
        << next.Out;
    EXPECT_EQ(CountLinesStartingWith(next.Out, "Removed a temporary file of an interrupted run: " +
                                                   scene.D + "/out/."),
              tempsLeft)
        << next.Out;
    EXPECT_EQ(Leftovers(scene.D), std::vector<std::string>{});
    EXPECT_EQ(Leftovers(scene.D + "/out"), std::vector<std::string>{});
    EXPECT_EQ(ReadFile(scene.D + "/out/header.txt"), header);
  }
}

// A process started with its standard output on a pipe (or a file), killed when the test ends.
class Child {
 public:
  Child(std::vector<std::string> words, const std::vector<std::string>& environment,
        const std::string& outFile = "") {
    int fds[2] = {-1, -1};
    if (outFile.empty()) {
      EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    }
    std::vector<char*> argv;
    for (std::string& word : words)
      argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = environment;
    std::vector<char*> envp;
    for (std::string& variable : variables)
      envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (outFile.empty()) {
      posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    } else {
      posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0600);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    EXPECT_EQ(::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    if (outFile.empty()) {
      ::close(fds[1]);
      out_ = fds[0];
    }
  }
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::kill(pid_, SIGCONT);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // True once the process has stopped itself; false when it ended instead.
  bool WaitUntilStopped() {
    int status = 0;
    if (::waitpid(pid_, &status, WUNTRACED) != pid_) return false;
    if (WIFSTOPPED(status)) return true;
    pid_ = 0;
    return false;
  }
  void Continue() { ::kill(pid_, SIGCONT); }
  void Interrupt() { ::kill(pid_, SIGINT); }

  // Reads standard output until a line equal to `line` has come, or the output ended.
  bool WaitForLine(const std::string& line) {
    for (;;) {
      if (HasLine(text_, line)) return true;
      char buffer[4096];
      const ssize_t n = ::read(out_, buffer, sizeof buffer);
      if (n <= 0) return false;
      text_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  // The exit status once the process has ended, with the rest of its output.
  int Finish() {
    if (out_ >= 0) {
      char buffer[4096];
      for (ssize_t n; (n = ::read(out_, buffer, sizeof buffer)) > 0;)
        text_.append(buffer, static_cast<std::size_t>(n));
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& Text() const { return text_; }

 private:
  pid_t pid_ = 0;
  int out_ = -1;
  std::string text_;
};

std::vector<std::string> Environment() {
  return FaultEnvironment("", "");
}

// Two scenes that share one errors file: A's logs and outputs in a/, B's in b/.
struct TwoRuns {
  explicit TwoRuns(const std::string& folder)
      : A(folder + "/a", 3000, "G4ABC"), B(folder + "/b", 3000, "K1ZZZ") {
    fs::remove(B.Errors);
    B.Errors = A.Errors;
  }
  // The records of each alone, behind the earlier run's.
  std::pair<std::string, std::string> Records() const {
    const Outcome a = A.Run();
    EXPECT_EQ(a.Exit, 0) << a.Out << a.Err;
    const std::string ra = ReadFile(A.Errors).substr(kEarlier.size());
    WriteFile(A.Errors, kEarlier);
    const Outcome b = RunProgram(B.Words(HARVANE_BATCH_EXE, {}), nullptr, kTimeLimit);
    EXPECT_EQ(b.Exit, 0) << b.Out << b.Err;
    const std::string rb = ReadFile(B.Errors).substr(kEarlier.size());
    A.Reset();
    B.Reset();
    return {ra, rb};
  }
  Scene A;
  Scene B;
};

TEST(BatchCrashTest, TwoRunsAtOnceAppendTheirRecordsOneAfterTheOther) {
  TempDir dir;
  TwoRuns runs(dir.Path().string());
  const auto [ra, rb] = runs.Records();
  // More than one write: A stops between two of them.
  ASSERT_GT(ra.size(), kChunk);
  ASSERT_NE(ra, rb);

  // A stops itself half way through its append, holding the errors file's lock.
  TempDir io;
  Child a(runs.A.Words(HARVANE_FAULTS_EXE), FaultEnvironment("append-write:2", "stop"),
          io / "a.out");
  ASSERT_TRUE(a.WaitUntilStopped());
  Child b(runs.B.Words(HARVANE_BATCH_EXE), Environment());
  ASSERT_TRUE(b.WaitForLine("Waiting for another run to finish with the errors file")) << b.Text();
  a.Continue();
  EXPECT_EQ(a.Finish(), 0) << ReadFile(io / "a.out");
  EXPECT_EQ(b.Finish(), 0) << b.Text();
  EXPECT_TRUE(ReadFile(runs.A.Errors) == kEarlier + ra + rb);
  EXPECT_EQ(ReadFile(runs.B.D + "/out/header.txt"),
            "K1ZZZ,LOW,NON-ASSISTED,Alan Brown,alan@example.org\r\n");
}

TEST(BatchCrashTest, ASecondRunToldNotToWaitOrStoppedWhileWaitingReplacesNothing) {
  TempDir dir;
  TwoRuns runs(dir.Path().string());
  const auto [ra, rb] = runs.Records();
  (void)rb;

  TempDir io;
  Child a(runs.A.Words(HARVANE_FAULTS_EXE), FaultEnvironment("append-write:2", "stop"),
          io / "a.out");
  ASSERT_TRUE(a.WaitUntilStopped());
  const Outcome b = RunProgram(runs.B.Words(HARVANE_BATCH_EXE, {"--no-wait"}), nullptr, kTimeLimit);
  EXPECT_EQ(b.Exit, 3) << b.Out << b.Err;
  ASSERT_FALSE(Lines(b.Out).empty());
  EXPECT_EQ(Lines(b.Out).back(),
            "Stopped: another run is using the errors file, no output file was replaced");
  EXPECT_TRUE(runs.B.OutputsAreLastSeasons());
  EXPECT_EQ(Leftovers(runs.B.D + "/out"), std::vector<std::string>{});

  // Ctrl-C while waiting stops as between two logs.
  Child c(runs.B.Words(HARVANE_BATCH_EXE), Environment());
  ASSERT_TRUE(c.WaitForLine("Waiting for another run to finish with the errors file")) << c.Text();
  c.Interrupt();
  EXPECT_EQ(c.Finish(), 130) << c.Text();
  ASSERT_FALSE(Lines(c.Text()).empty());
  EXPECT_EQ(Lines(c.Text()).back(), "Stopped: no output file was replaced");
  EXPECT_TRUE(runs.B.OutputsAreLastSeasons());
  EXPECT_EQ(Leftovers(runs.B.D + "/out"), std::vector<std::string>{});
  a.Continue();
  EXPECT_EQ(a.Finish(), 0) << ReadFile(io / "a.out");
  EXPECT_TRUE(ReadFile(runs.A.Errors) == kEarlier + ra);
}

bool CanRunAsNobody() {
  return ::geteuid() == 0 && (fs::exists("/usr/bin/setpriv") || fs::exists("/bin/setpriv"));
}

const std::vector<std::string> kAsNobody = {"setpriv", "--reuid=nobody", "--regid=nogroup",
                                            "--clear-groups"};

TEST(BatchCrashTest, AStoppedRunNamesTheOutputsItWroteInPlace) {
  if (!CanRunAsNobody()) GTEST_SKIP() << "needs root and setpriv";
  TempDir dir;
  fs::permissions(dir.Path(), fs::perms(0755));
  Scene scene(dir / "s", 0);
  WriteFile(scene.D + "/logs/k1zzz.log", Log("K1ZZZ", 0));
  WriteFile(scene.D + "/logs/w1aaa.log", Log("W1AAA", 0));
  for (const std::string& path : {scene.D, scene.D + "/out"})
    fs::permissions(path, fs::perms(0777));
  fs::permissions(scene.Errors, fs::perms(0666));
  for (const auto& entry : fs::directory_iterator(scene.D + "/out"))
    fs::permissions(entry.path(), fs::perms(0666));
  // A folder that admits no new file: the outputs can only be written where they are.
  fs::permissions(scene.D + "/out", fs::perms(0555));

  std::vector<std::string> words = kAsNobody;
  const std::vector<std::string> run = scene.Words(HARVANE_FAULTS_EXE);
  words.insert(words.end(), run.begin(), run.end());
  // Ctrl-C while the second log is read.
  const std::vector<std::string> environment = FaultEnvironment("log-open:2", "interrupt");
  const Outcome outcome = RunProgram(words, &environment, kTimeLimit);
  fs::permissions(scene.D + "/out", fs::perms(0755));

  EXPECT_EQ(outcome.Exit, 130) << outcome.Out << outcome.Err;
  const std::string out = scene.D + "/out/";
  EXPECT_EQ(outcome.Out,
            "Processing: G4ABC.LOG\nProcessing: K1ZZZ.LOG\n"
            "Stopped: these outputs were written in place and are incomplete: " +
                out + "header.txt, " + out + "soapbox.txt, " + out + "qso1.txt, " + out +
                "qso2.txt, " + out + "qso3.txt\n");
  EXPECT_FALSE(HasLine(outcome.Out, "Stopped: no output file was replaced"));
  // They were emptied when first written; the records made so far waited in memory.
  EXPECT_EQ(ReadFile(out + "header.txt"), "");
  EXPECT_EQ(ReadFile(scene.Errors), kEarlier);
}

TEST(BatchCrashTest, TemporaryFilesOfAKilledRunInTheSourceTreeAreSkippedThenRemoved) {
  TempDir dir;
  Scene scene(dir.Path().string(), 0);
  // The header is written into the source tree under a name like a log's.
  scene.Values.Set("HDR_OUT_FILE", scene.D + "/logs/HDR.LOG");
  WriteFile(scene.Settings, scene.Values.Text());
  const std::string dead = scene.D + "/logs/.HDR.LOG.harvane-tmp-OZRKSP";
  const std::string live = scene.D + "/logs/.HDR.LOG.harvane-tmp-Live01";
  WriteFile(dead, Log("K9DEAD", 0));
  WriteFile(live, Log("K9LIVE", 0));
  // A run still going holds its temporary file locked.
  const int held = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  const Outcome outcome = scene.Run();
  ::close(held);
  EXPECT_EQ(outcome.Exit, 0) << outcome.Out << outcome.Err;
  EXPECT_EQ(outcome.Out,
            "Processing: G4ABC.LOG\n"
            "Skipped (temporary file of a run in progress): " +
                live + "\n" + "Skipped (temporary file of an interrupted run): " + dead + "\n" +
                "Removed a temporary file of an interrupted run: " + dead + "\n" +
                "Logs: 1 read, 0 could not be opened, 2 skipped\n"
                "QSO lines: 3 read, 3 in processed periods, 0 in other periods, 0 errors (0 not "
                "in any period, 0 incomplete, 0 out of band, 0 invalid date or time)\n"
                " \n \nQSO Errors are written to the following file\n" +
                scene.Errors + "\n");
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_EQ(ReadFile(live), Log("K9LIVE", 0));
  EXPECT_EQ(ReadFile(scene.D + "/logs/HDR.LOG"), kHeader);
}

TEST(BatchCrashTest, AFolderRenamedDuringTheSearchIsNamed) {
  TempDir dir;
  Scene scene(dir.Path().string(), 0);
  WriteFile(scene.D + "/logs/a/k1aaa.log", Log("K1AAA", 0));
  WriteFile(scene.D + "/logs/b/k1bbb.log", Log("K1BBB", 0));
  // Just before the search enters its first folder, another folder of the listing moves away.
  const Outcome outcome = scene.RunWithFault(
      "search-descend:1", "run:mv '" + scene.D + "/logs/b' '" + scene.D + "/logs/c'");
  EXPECT_EQ(outcome.Exit, 3) << outcome.Out << outcome.Err;
  EXPECT_TRUE(HasLine(outcome.Out, "Processing: K1AAA.LOG")) << outcome.Out;
  EXPECT_FALSE(HasLine(outcome.Out, "Processing: K1BBB.LOG")) << outcome.Out;
  EXPECT_TRUE(HasLine(outcome.Out, "Could not search: " + scene.D + "/logs/b")) << outcome.Out;
  EXPECT_TRUE(HasLine(outcome.Out, "Logs: 2 read, 0 could not be opened, 0 skipped"));
}

// The standard output named as a file: the records go where the command prints, and the link
// the system keeps for it stays a link.
TEST(BatchCrashTest, StandardOutputAsTheHeaderFilePrintsTheRecords) {
  TempDir dir;
  fs::permissions(dir.Path(), fs::perms(0755));
  Scene scene(dir / "s", 0);
  scene.Values.Set("HDR_OUT_FILE", "/dev/stdout");
  WriteFile(scene.Settings, scene.Values.Text());
  const std::string totals =
      "Logs: 1 read, 0 could not be opened, 0 skipped\n"
      "QSO lines: 3 read, 3 in processed periods, 0 in other periods, 0 errors (0 not in any "
      "period, 0 incomplete, 0 out of band, 0 invalid date or time)\n";
  const std::string expected = "Processing: G4ABC.LOG\n" + kHeader + totals +
                               " \n \nQSO Errors are written to the following file\n" +
                               scene.Errors + "\n";

  struct Way {
    std::string Name;
    std::vector<std::string> Prefix;
    std::string After;  // printed by the shell after the run
  };
  // Reset makes the outputs again, as the superuser: each way opens them to its user.
  const auto openToNobody = [&scene] {
    fs::permissions(scene.D, fs::perms(0777));
    fs::permissions(scene.D + "/out", fs::perms(0777));
    fs::permissions(scene.Errors, fs::perms(0666));
    for (const auto& entry : fs::directory_iterator(scene.D + "/out"))
      fs::permissions(entry.path(), fs::perms(0666));
  };
  std::vector<Way> ways;
  if (CanRunAsNobody()) {
    ways.push_back({"as an ordinary user, into a file", kAsNobody, ""});
  }
  // As the superuser, who could replace the system's link, only in a mount namespace of its own
  // with a /dev of its own.
  const std::string privateDev =
      "mount -t tmpfs none /dev && ln -s /proc/self/fd/1 /dev/stdout || exit 99; ";
  const std::string keptLine = "[ -L /dev/stdout ] && echo 'link kept'; exit $rc";
  if (::geteuid() == 0 &&
      RunProgram({"unshare", "--mount", "sh", "-c", privateDev}, nullptr, kTimeLimit).Exit == 0) {
    ways.push_back(
        {"as the superuser, into a file",
         {"unshare", "--mount", "sh", "-c", privateDev + "\"$0\" \"$@\"; rc=$?; " + keptLine},
         "link kept\n"});
    ways.push_back(
        {"as the superuser, into a pipe",
         {"unshare", "--mount", "sh", "-c", privateDev + "\"$0\" \"$@\" | cat; rc=$?; " + keptLine},
         "link kept\n"});
  }
  if (ways.empty()) GTEST_SKIP() << "needs root, and setpriv or unshare";
  for (const Way& way : ways) {
    SCOPED_TRACE(way.Name);
    scene.Reset();
    openToNobody();
    std::vector<std::string> words = way.Prefix;
    const std::vector<std::string> run = scene.Words(HARVANE_BATCH_EXE);
    words.insert(words.end(), run.begin(), run.end());
    const Outcome outcome = RunProgram(words, nullptr, kTimeLimit);
    EXPECT_EQ(outcome.Exit, 0) << outcome.Out << outcome.Err;
    EXPECT_EQ(outcome.Out, expected + way.After);
  }
  EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
}

TEST(BatchCrashTest, WantOfMemoryBeforeTheCommitReplacesNothingAndDuringItNothingStops) {
  TempDir dir;
  const Scene scene(dir.Path().string(), 100);
  const Outcome reference = scene.Run();
  ASSERT_EQ(reference.Exit, 0);
  const std::string full = ReadFile(scene.Errors);
  const std::string header = ReadFile(scene.D + "/out/header.txt");

  scene.Reset();
  const Outcome before = scene.RunWithFault("commit-prepare:1", "fail-allocations");
  EXPECT_EQ(before.Exit, 1) << before.Out << before.Err;
  ASSERT_FALSE(Lines(before.Out).empty());
  EXPECT_EQ(Lines(before.Out).back(), "Stopped: out of memory, no output file was replaced");
  EXPECT_TRUE(scene.OutputsAreLastSeasons());
  EXPECT_EQ(ReadFile(scene.Errors), kEarlier);
  EXPECT_EQ(Leftovers(scene.D + "/out"), std::vector<std::string>{});

  scene.Reset();
  const Outcome during = scene.RunWithFault("commit-apply:1", "fail-allocations");
  EXPECT_TRUE(ReadFile(scene.Errors) == full);
  EXPECT_EQ(ReadFile(scene.D + "/out/header.txt"), header);
  EXPECT_EQ(Leftovers(scene.D + "/out"), std::vector<std::string>{});
  EXPECT_EQ(during.Exit, 3) << during.Out << during.Err;
  EXPECT_TRUE(HasLine(during.Out,
                      "Out of memory after the outputs were written: these status lines are "
                      "incomplete"))
      << during.Out;
}

#if defined(__SANITIZE_ADDRESS__)
#define HARVANE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HARVANE_ADDRESS_SANITIZER 1
#endif
#endif

TEST(BatchCrashTest, UnderEveryAddressSpaceLimitARunIsAllOrNothing) {
#ifdef HARVANE_ADDRESS_SANITIZER
  GTEST_SKIP() << "the address sanitizer needs more address space than any limit here";
#endif
  TempDir dir;
  const Scene scene(dir.Path().string(), 2000);
  const Outcome reference = scene.Run();
  ASSERT_EQ(reference.Exit, 0);
  const std::string full = ReadFile(scene.Errors);
  const std::string header = ReadFile(scene.D + "/out/header.txt");

  // From a limit below what the program needs to start, up by steps until a run completes.
  std::size_t completed = 0;
  std::size_t stopped = 0;
  for (std::size_t limit = 4 << 20; limit <= (256u << 20) && completed == 0; limit += 256 << 10) {
    SCOPED_TRACE("address space limit " + std::to_string(limit));
    scene.Reset();
    std::vector<std::string> words = {"prlimit", "--as=" + std::to_string(limit)};
    const std::vector<std::string> run = scene.Words(HARVANE_BATCH_EXE);
    words.insert(words.end(), run.begin(), run.end());
    const Outcome outcome = RunProgram(words, nullptr, kTimeLimit);
    const std::string errors = ReadFile(scene.Errors);
    // Memory that runs out while a log is read gives that log up and the run goes on, as it is
    // meant to ("Could not read: "): a run that says so is no complete one, and the sweep goes on.
    if (outcome.Exit == 3 && outcome.Out.find("\nCould not read: ") != std::string::npos) {
      EXPECT_EQ(Leftovers(scene.D + "/out"), std::vector<std::string>{});
      continue;
    }
    if (outcome.Exit == 0 || outcome.Exit == 3) {
      ++completed;
      EXPECT_TRUE(errors == full);
      EXPECT_EQ(ReadFile(scene.D + "/out/header.txt"), header);
    } else {
      if (HasLine(outcome.Out, "Stopped: out of memory, no output file was replaced")) ++stopped;
      EXPECT_EQ(errors, kEarlier) << outcome.Out << outcome.Err;
      EXPECT_TRUE(scene.OutputsAreLastSeasons()) << outcome.Out << outcome.Err;
    }
    EXPECT_EQ(Leftovers(scene.D + "/out"), std::vector<std::string>{});
  }
  EXPECT_EQ(completed, 1u);
  std::cout << "[          ] runs stopped for want of memory before the first that completed: "
            << stopped << "\n";
}

}  // namespace
}  // namespace harvane
