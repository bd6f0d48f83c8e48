// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the logs below the source directory, and the file dates that decide which count.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/log_discovery.h"
#include "platform/files.h"
#include "platform/text.h"
#include "support/socket_file.h"
#include "support/temp_dir.h"

namespace harvane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteFile;

using Found = std::vector<std::pair<std::string, std::string>>;  // name, path

// Copies each entry's name and path in index order, so comparisons also check the order the list
// keeps, which the TLogList test shows is byte order of the names, not the order they were added
// in.
Found Listed(const TLogList& list) {
  Found found;
  for (std::size_t i = 0; i < list.Count(); ++i)
    found.emplace_back(list[i].Name, list[i].Path);
  return found;
}

// Searches with no run outputs and drops the notes, so only the listed logs are compared; the
// default ".LOG" is what LogNamePattern gives for an empty or "log" field.
Found Find(const std::string& directory, std::string_view pattern = ".LOG") {
  TLogList list;
  std::vector<SearchNote> notes;
  FindLogs(directory, pattern, {}, list, notes);
  return Listed(list);
}

void SetMtime(const std::string& path, std::time_t seconds) {
  // The first entry is the access time and the second the modification time; both get whole
  // seconds, so the odd or even second under test is exact.
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  // Flags 0 make utimensat follow a symlink, so a link's target gets the times.
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// What the file date of a file written at `seconds` must be: local time, seconds made even.
TDateTime ExpectedFileDate(std::time_t seconds) {
  // Mirrors the rounding the file date must show: tm_year counts from 1900 and tm_mon from 0, and
  // tm_sec / 2 * 2 drops an odd second, so 12:34:57 becomes 12:34:56 while 12:34:56 stays.
  std::tm local{};
  ::localtime_r(&seconds, &local);
  return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         EncodeTime(local.tm_hour, local.tm_min, local.tm_sec / 2 * 2, 0);
}

// Reads the fields as wall-clock time in the current TZ; tm_isdst of -1 lets mktime decide whether
// summer time applies, instead of the caller guessing and the hour moving by one.
std::time_t LocalSeconds(int year, int month, int day, int hour, int minute, int second) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

// Runs the body with TZ set to a zone, then puts TZ back.
class ScopedTimeZone {
 public:
  // Saves TZ only when it is set, then calls tzset because localtime_r need not reread TZ by
  // itself; without it the old zone could still be in use.
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) previous_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  // Restores the saved value, or unsets TZ when none was saved, so an unset TZ is not turned into
  // an empty one; tzset again makes later tests see the restored zone.
  ~ScopedTimeZone() {
    if (previous_) {
      ::setenv("TZ", previous_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  // Empty when TZ was not set at construction.
  std::optional<std::string> previous_;
};

// The table shows the rules: surrounding spaces and tabs are trimmed, the rest is upper-cased and
// given one leading dot unless it has one, inner spaces stay ("l o" gives ".L O"), and a field
// left empty or holding only a dot falls back to ".LOG"; ".." is kept as it stands.
TEST(LogNamePattern, IsADotAndTheTrimmedUpperCasedExtension) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"log", ".LOG"}, {"LOG", ".LOG"},    {".log", ".LOG"}, {"  .Cbr \t", ".CBR"},
      {"", ".LOG"},    {"   ", ".LOG"},    {".", ".LOG"},    {" . ", ".LOG"},
      {"..", ".."},    {"..log", "..LOG"}, {"txt", ".TXT"},  {"l o", ".L O"},
  };
  for (const auto& [field, pattern] : cases)
    EXPECT_EQ(LogNamePattern(field), pattern) << "'" << field << "'";
}

// Add inserts at the sorted place and returns false, keeping the first path, when the name is
// already held; order is plain byte order, so "1" (0x31) < "C" (0x43) < "_" (0x5F) < 0xC3.
TEST(TLogList, KeepsByteOrderOfNamesAndTheFirstOfEqualNames) {
  TLogList list;
  EXPECT_TRUE(list.Add("CALLB.LOG", "/x/callb.log"));
  EXPECT_TRUE(list.Add("CALLA.LOG", "/x/sub/calla.log"));
  EXPECT_TRUE(list.Add("_X.LOG", "/x/_x.log"));
  EXPECT_TRUE(list.Add("1.LOG", "/x/1.log"));
  // Bytes compare unsigned: a name beginning with a UTF-8 letter sorts after every ASCII name.
  EXPECT_TRUE(list.Add("\xc3\x89T\xc3\x89.LOG", "/x/\xc3\xa9t\xc3\xa9.log"));
  // Same name with another path is refused; the entry keeps "/x/callb.log".
  EXPECT_FALSE(list.Add("CALLB.LOG", "/x/other/CALLB.LOG"));
  EXPECT_EQ(Listed(list), (Found{{"1.LOG", "/x/1.log"},
                                 {"CALLA.LOG", "/x/sub/calla.log"},
                                 {"CALLB.LOG", "/x/callb.log"},
                                 {"_X.LOG", "/x/_x.log"},
                                 {"\xc3\x89T\xc3\x89.LOG", "/x/\xc3\xa9t\xc3\xa9.log"}}));
  // Clear leaves the list empty so it can be filled again.
  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
}

// The pattern is matched anywhere in the upper-cased name, so "CALLB.LOG.BAK" and
// "calla.logbook.txt" count, while "CALLBLOG.TXT" and "LOG" lack the dot and "CALLB.LG" lacks
// letters; hidden files count too. Only ASCII letters are upper-cased, so the UTF-8 bytes of the
// last name pass unchanged, and each path keeps the file's own case.
TEST(FindLogs, NamesHoldingThePatternAnywhereAreListedUpperCased) {
  TempDir dir;
  const std::string root = dir / "src/";
  for (const char* name :
       {"callb.log", "CALLB.LOG.BAK", "calla.logbook.txt", "CALLBLOG.TXT", "CALLB.LG", "empty.log",
        "notes.txt", ".hidden.log", "x.Log", "LOG", ".log", "\xc3\xa9t\xc3\xa9.log"}) {
    // An empty file is written too, to show that size does not keep a file off the list.
    WriteFile(root + name, std::string(name) == "empty.log" ? "" : "QSO: 7025\n");
  }
  EXPECT_EQ(Find(root), (Found{{".HIDDEN.LOG", root + ".hidden.log"},
                               {".LOG", root + ".log"},
                               {"CALLA.LOGBOOK.TXT", root + "calla.logbook.txt"},
                               {"CALLB.LOG", root + "callb.log"},
                               {"CALLB.LOG.BAK", root + "CALLB.LOG.BAK"},
                               {"EMPTY.LOG", root + "empty.log"},
                               {"X.LOG", root + "x.Log"},
                               {"\xc3\xa9T\xc3\xa9.LOG", root + "\xc3\xa9t\xc3\xa9.log"}}));
}

// "dcbr" has no dot before the letters and "e.cb" is one letter short, so neither matches ".CBR";
// the empty field falls back to ".LOG" and finds only c.log.
TEST(FindLogs, TheExtensionPatternSelectsTheLogs) {
  TempDir dir;
  const std::string root = dir / "src/";
  for (const char* name : {"a.cbr", "B.CBR.txt", "c.log", "dcbr", "e.cb"})
    WriteFile(root + name, "x");
  EXPECT_EQ(Find(root, ".CBR"),
            (Found{{"A.CBR", root + "a.cbr"}, {"B.CBR.TXT", root + "B.CBR.txt"}}));
  EXPECT_EQ(Find(root, LogNamePattern("")), (Found{{"C.LOG", root + "c.log"}}));
}

TEST(FindLogs, OwnFilesComeBeforeSubdirectoriesAndTheFirstOfEqualNamesStays) {
  TempDir dir;
  const std::string root = dir / "src/";
  // "A" sorts before "callb.log", yet the directory's own files are taken first.
  WriteFile(root + "A/callb.log", "sub");
  WriteFile(root + "callb.log", "top");
  // Byte order within a directory: "A.LOG" comes before "a.log".
  WriteFile(root + "a.log", "lower");
  WriteFile(root + "A.LOG", "upper");
  // Depth first: A/deep is searched before B.
  WriteFile(root + "B/q.log", "B");
  WriteFile(root + "A/deep/Q.LOG", "A/deep");
  WriteFile(root + "B/only.log", "B only");
  // Each name goes to the first file reached: A.LOG over a.log, the top callb.log over
  // A/callb.log, A/deep/Q.LOG over B/q.log; the losers drop out silently here only because Find
  // discards the notes.
  EXPECT_EQ(Find(root), (Found{{"A.LOG", root + "A.LOG"},
                               {"CALLB.LOG", root + "callb.log"},
                               {"ONLY.LOG", root + "B/only.log"},
                               {"Q.LOG", root + "A/deep/Q.LOG"}}));
}

// A directory whose name matches the pattern is entered like any other; only the files inside it
// are listed.
TEST(FindLogs, DirectoriesAreSearchedNeverListed) {
  TempDir dir;
  const std::string root = dir / "src/";
  WriteFile(root + "OLD.LOG/inner.log", "x");
  WriteFile(root + "OLD.LOG/deeper.log/deepest.log", "x");
  EXPECT_EQ(Find(root), (Found{{"DEEPEST.LOG", root + "OLD.LOG/deeper.log/deepest.log"},
                               {"INNER.LOG", root + "OLD.LOG/inner.log"}}));
}

// Only regular files count, reached directly or through a symlink: the fifo, the socket, the links
// to character devices and the dangling link are left out, and the link to real.log is listed
// under the link's own path.
TEST(FindLogs, SpecialFilesNamedLikeLogsAreNeverListed) {
  TempDir dir;
  const std::string root = dir / "src/";
  WriteFile(root + "real.log", "x");
  ASSERT_EQ(::mkfifo((root + "fifo.log").c_str(), 0600), 0);
  const testing::SocketFile socket(root + "sock.log");
  fs::create_symlink("/dev/zero", root + "zero.log");
  fs::create_symlink("/dev/null", root + "null.log");
  fs::create_symlink(root + "missing", root + "dangling.log");
  fs::create_symlink(root + "real.log", root + "link.log");
  EXPECT_EQ(Find(root), (Found{{"LINK.LOG", root + "link.log"}, {"REAL.LOG", root + "real.log"}}));
}

// The status lines the search's notes give, and the expected ones built from a path relative to
// the source directory ("" for the source directory itself).
using NoteLines = std::vector<std::string>;

// Formats each note through NoteLine, the text a user would see, so notes compare as plain
// strings.
NoteLines Lines(const std::vector<SearchNote>& notes) {
  NoteLines lines;
  for (const SearchNote& note : notes)
    lines.push_back(NoteLine(note));
  return lines;
}

// Pairs the listed logs with the note lines; the defaulted == compares both vectors in order, so
// the right entries in the wrong order still fail.
struct Outcome {
  Found logs;
  NoteLines notes;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// Lets gtest print a mismatching Outcome one log or note per line.
std::ostream& operator<<(std::ostream& os, const Outcome& outcome) {
  os << "\nlogs:\n";
  for (const auto& [name, path] : outcome.logs)
    os << "  " << name << "  " << path << "\n";
  os << "notes:\n";
  for (const std::string& line : outcome.notes)
    os << "  " << line << "\n";
  return os;
}

// Like Find, but keeps the notes and passes the identities of the run's outputs, which the search
// must skip.
Outcome Search(const std::string& directory, const std::vector<FileIdentity>& outputs = {}) {
  TLogList list;
  std::vector<SearchNote> notes;
  FindLogs(directory, ".LOG", outputs, list, notes);
  return Outcome{Listed(list), Lines(notes)};
}

// stat follows symlinks, so a link's identity is that of the file it leads to; EXPECT is used
// because ASSERT cannot be used in a function that returns a value.
FileIdentity IdentityOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return FileIdentity{st.st_dev, st.st_ino};
}

// Prefixes of the note lines; each line is a prefix followed by the full path of the entry, as the
// test with an earlier listed log shows.
const std::string kSame = "Skipped (same name as an earlier log): ";
const std::string kOutput = "Skipped (an output of this run): ";
const std::string kLink = "Skipped (directory link): ";
const std::string kSearch = "Could not search: ";
const std::string kOpen = "Could not open: ";

// A tree built below a source directory, with the logs and notes its search must give. Paths
// are relative to the source directory.
struct TreeCase {
  // Printed with a failure to name the case.
  const char* what;
  // Builds the tree; `root` is the source directory (ending with "/"), `base` the folder
  // around it (also ending with "/"), where a case may put what lies outside the tree.
  std::function<void(const std::string& root, const std::string& base)> build;
  // Expected logs as upper-cased name and path relative to the source directory, in list order.
  Found logs;
  // An empty path stands for the source directory itself.
  std::vector<std::pair<std::string, std::string>> notes;  // line text, path
  // Paths relative to the source directory; their identities are taken after build.
  std::vector<std::string> outputs;                        // files that are the run's outputs
};

// Turns relative paths into full ones; an empty note path becomes root without its final "/", so
// for root "/t/src/" a note on the source directory reads kSearch + "/t/src".
Outcome ExpectedOutcome(const TreeCase& c, const std::string& root) {
  Outcome expected;
  for (const auto& [name, path] : c.logs)
    expected.logs.emplace_back(name, root + path);
  for (const auto& [text, path] : c.notes)
    expected.notes.push_back(text + (path.empty() ? root.substr(0, root.size() - 1) : root + path));
  return expected;
}

// Each case gets its own temporary folder, so trees cannot leak into each other; the search is a
// parameter so the same cases can run as another user.
void CheckTrees(
    const std::vector<TreeCase>& cases,
    const std::function<Outcome(const std::string&, const std::vector<FileIdentity>&)>& search) {
  for (const TreeCase& c : cases) {
    TempDir dir;
    const std::string base = dir / "";
    const std::string root = base + "src/";
    c.build(root, base);
    std::vector<FileIdentity> outputs;
    // Identities are taken only after build, because the files must exist to be stat'ed.
    for (const std::string& output : c.outputs)
      outputs.push_back(IdentityOf(root + output));
    EXPECT_EQ(search(root, outputs), ExpectedOutcome(c, root)) << c.what;
  }
}

TEST(FindLogs, HostileTreesGiveTheirLogsAndNotesInTheOrderFound) {
  const std::vector<TreeCase> cases = {
      {"equal upper-cased names: the first found stays, the later ones are noted as found",
       [](const std::string& root, const std::string&) {
         // The source directory's own files are taken first, then subdirectories in byte order "A"
         // < "B" < "b" < "sub", which is also the order of the notes: B/Q.LOG, then the three
         // under sub.
         WriteFile(root + "a.log", "top");
         WriteFile(root + "zz.log", "top");
         WriteFile(root + "sub/A.LOG", "sub");
         WriteFile(root + "sub/zz.LOG", "sub");
         WriteFile(root + "sub/deeper/a.Log", "deeper");
         WriteFile(root + "b/z.log", "b");
         // Found in A/ before B/, though the first found sorts after the second.
         WriteFile(root + "A/x/q.log", "A");
         WriteFile(root + "B/Q.LOG", "B");
       },
       {{"A.LOG", "a.log"}, {"Q.LOG", "A/x/q.log"}, {"Z.LOG", "b/z.log"}, {"ZZ.LOG", "zz.log"}},
       {{kSame, "B/Q.LOG"},
        {kSame, "sub/A.LOG"},
        {kSame, "sub/zz.LOG"},
        {kSame, "sub/deeper/a.Log"}},
       {}},
      {"names alike in their first bytes are told apart by the rest, within a folder and across",
       [](const std::string& root, const std::string&) {
         // Byte order in src is "LONGNAME_A.log", "longname.log", "longname_a.LOG",
         // "longname_b.log", since 'L' (0x4C) sorts before 'l' (0x6C); in the list "." (0x2E)
         // sorts before "_" (0x5F), putting LONGNAME.LOG first.
         WriteFile(root + "longname_b.log", "x");
         WriteFile(root + "longname.log", "x");
         WriteFile(root + "longname_a.LOG", "x");
         WriteFile(root + "LONGNAME_A.log", "x");  // before "longname_a.LOG" in byte order
         WriteFile(root + "sub/LONGNAME_A.LOG", "x");
         WriteFile(root + "sub/longname_ab.log", "x");
       },
       {{"LONGNAME.LOG", "longname.log"},
        {"LONGNAME_A.LOG", "LONGNAME_A.log"},
        {"LONGNAME_AB.LOG", "sub/longname_ab.log"},
        {"LONGNAME_B.LOG", "longname_b.log"}},
       {{kSame, "longname_a.LOG"}, {kSame, "sub/LONGNAME_A.LOG"}},
       {}},
      {"the run's own outputs are noted, under any name that leads to them, and free their name",
       [](const std::string& root, const std::string&) {
         // out.log is the output; the hard link shares its inode and the symlink resolves to it,
         // so all three are noted. None of them takes the name "OUT.LOG", so sub/out.log, a
         // separate file, is listed.
         WriteFile(root + "out.log", "header records");
         WriteFile(root + "sub/out.log", "a log");
         fs::create_hard_link(root + "out.log", root + "sub/hard.log");
         fs::create_symlink(root + "out.log", root + "link.log");
       },
       {{"OUT.LOG", "sub/out.log"}},
       {{kOutput, "link.log"}, {kOutput, "out.log"}, {kOutput, "sub/hard.log"}},
       {"out.log"}},
      {"directory links are noted where met and never followed",
       [](const std::string& root, const std::string& base) {
         // Directory links are noted when their turn comes among the subdirectories in byte order
         // (ext, old.log, rootlink, then sub's loop and self), whatever they lead to, so "/" and
         // loops back into the tree are never entered.
         WriteFile(root + "a.log", "x");
         WriteFile(root + "sub/b.log", "x");
         WriteFile(base + "outside/e.log", "x");
         fs::create_directory_symlink("/", root + "rootlink");
         fs::create_directory_symlink(root, root + "sub/loop");
         fs::create_directory_symlink(root + "sub", root + "sub/self");
         fs::create_directory_symlink(base + "outside", root + "ext");
         fs::create_directory_symlink(root + "sub", root + "old.log");
         // Two links that lead into each other lead nowhere: nothing to note.
         fs::create_directory_symlink(root + "pong", root + "ping");
         fs::create_directory_symlink(root + "ping", root + "pong");
         // A link to a file is a log, wherever the file lies.
         fs::create_symlink(base + "outside/e.log", root + "c.log");
       },
       {{"A.LOG", "a.log"}, {"B.LOG", "sub/b.log"}, {"C.LOG", "c.log"}},
       {{kLink, "ext"},
        {kLink, "old.log"},
        {kLink, "rootlink"},
        {kLink, "sub/loop"},
        {kLink, "sub/self"}},
       {}},
      {"links named like logs that lead nowhere cannot be opened; special files pass unnoted",
       [](const std::string& root, const std::string&) {
         // Log-named links that cannot be resolved (dangling.log and the self-loop loop.log) are
         // noted in byte order; the fifo and the link to /dev/null resolve to special files and
         // pass without a note, and "dangling" does not hold the pattern.
         WriteFile(root + "real.log", "x");
         fs::create_symlink(root + "missing", root + "dangling.log");
         fs::create_symlink(root + "loop.log", root + "loop.log");
         ASSERT_EQ(::mkfifo((root + "fifo.log").c_str(), 0600), 0);
         fs::create_symlink("/dev/null", root + "null.log");
         fs::create_symlink(root + "missing", root + "dangling");
       },
       {{"REAL.LOG", "real.log"}},
       {{kOpen, "dangling.log"}, {kOpen, "loop.log"}},
       {}},
      {"notes of every kind come out in one stream, in the order found",
       [](const std::string& root, const std::string&) {
         // In a/ the entries come in byte order: out.log (an output), x.log (listed), y.log
         // (dangling), then the directory link z; b/x.log then loses the name to a/x.log, and the
         // root link c is noted last because it sorts after b.
         WriteFile(root + "a/out.log", "output");
         WriteFile(root + "a/x.log", "x");
         fs::create_symlink(root + "none", root + "a/y.log");
         fs::create_directory_symlink(root + "a", root + "a/z");
         WriteFile(root + "b/x.log", "x");
         fs::create_directory_symlink(root + "b", root + "c");
       },
       {{"X.LOG", "a/x.log"}},
       {{kOutput, "a/out.log"},
        {kOpen, "a/y.log"},
        {kLink, "a/z"},
        {kSame, "b/x.log"},
        {kLink, "c"}},
       {"a/out.log"}},
      {"a source directory that does not exist cannot be searched",
       [](const std::string&, const std::string&) {},
       {},
       {{kSearch, ""}},
       {}},
      {"a source directory that is a file cannot be searched",
       [](const std::string&, const std::string& base) { WriteFile(base + "src", "x.log"); },
       {},
       {{kSearch, ""}},
       {}},
      {"an empty source directory gives nothing",
       [](const std::string& root, const std::string&) { fs::create_directories(root); },
       {},
       {},
       {}},
      {"the source directory itself may be a link",
       [](const std::string& root, const std::string& base) {
         // The source directory is a link to real; it is followed, and the found paths keep the
         // link's name.
         WriteFile(base + "real/a.log", "x");
         // substr drops the trailing "/" so the link is made at "src" itself.
         fs::create_directory_symlink(base + "real", root.substr(0, root.size() - 1));
       },
       {{"A.LOG", "a.log"}},
       {},
       {}},
  };
  CheckTrees(cases, Search);
}

TEST(FindLogs, TemporaryFilesOfThisProgramAreNotedNeverListed) {
  // Named like logs because the outputs they stand for are; whether a run still holds one tells
  // a live run's from one left by a killed run.
  TempDir dir;
  const std::string root = dir / "src/";
  WriteFile(root + "a.log", "a log");
  // Temporary names of this program, as these show, start with a dot and end in the temporary-file
  // marker plus six characters; one that no process holds locked is noted as left by an
  // interrupted run.
  WriteFile(root + ".HDR.LOG.harvane-tmp-OZRKSP", "killed run's header");
  WriteFile(root + "sub/.HDR.LOG.harvane-tmp-Live01", "live run's header");
  // Not this program's names: listed as logs like any other.
  WriteFile(root + ".x.log.harvane-tmp-ABC", "short suffix");
  WriteFile(root + "x.log.harvane-tmp-ABCDEF", "no leading dot");
  // The exclusive flock held during the search is what marks this file as a live run's; the
  // descriptor is closed only after Search returns.
  const int held = ::open((root + "sub/.HDR.LOG.harvane-tmp-Live01").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const Outcome outcome = Search(root);
  ::close(held);
  // The listed names keep their upper-cased marker; ".X..." sorts first because "." (0x2E) comes
  // before "A" (0x41).
  EXPECT_EQ(outcome, (Outcome{{{".X.LOG.HARVANE-TMP-ABC", root + ".x.log.harvane-tmp-ABC"},
                               {"A.LOG", root + "a.log"},
                               {"X.LOG.HARVANE-TMP-ABCDEF", root + "x.log.harvane-tmp-ABCDEF"}},
                              {"Skipped (temporary file of an interrupted run): " + root +
                                   ".HDR.LOG.harvane-tmp-OZRKSP",
                               "Skipped (temporary file of a run in progress): " + root +
                                   "sub/.HDR.LOG.harvane-tmp-Live01"}}));
}

// The entry keeps the link's path but the device and inode of its target, and that identity
// differs from a default one.
TEST(FindLogs, ALinkToALogGivesTheIdentityOfTheFileItLeadsTo) {
  TempDir dir;
  const std::string root = dir / "src/";
  WriteFile(dir / "elsewhere/e.log", "x");
  fs::create_directories(root);
  fs::create_symlink(dir / "elsewhere/e.log", root + "link.log");
  TLogList list;
  std::vector<SearchNote> notes;
  FindLogs(root, ".LOG", {}, list, notes);
  ASSERT_EQ(list.Count(), 1u);
  EXPECT_EQ(list[0].Path, root + "link.log");
  EXPECT_EQ(list[0].Identity, IdentityOf(dir / "elsewhere/e.log"));
  EXPECT_NE(list[0].Identity, FileIdentity{});
}

// FindLogs adds to what the list already holds: the earlier B.LOG keeps its path and place, and
// src/b.log is noted as a later file of the same name.
TEST(FindLogs, LogsAlreadyListedKeepTheirPlaceAndTheirName) {
  TempDir dir;
  const std::string root = dir / "src/";
  WriteFile(root + "a.log", "x");
  WriteFile(root + "b.log", "x");
  TLogList list;
  list.Add("B.LOG", "/earlier/b.log");
  std::vector<SearchNote> notes;
  FindLogs(root, ".LOG", {}, list, notes);
  EXPECT_EQ(Listed(list), (Found{{"A.LOG", root + "a.log"}, {"B.LOG", "/earlier/b.log"}}));
  EXPECT_EQ(Lines(notes), NoteLines{kSame + root + "b.log"});
}

// The search as the unprivileged user "nobody" (in a child process when the tests run as root,
// whom no permission stops).
Outcome SearchAsNobody(const std::string& directory, const std::vector<FileIdentity>& outputs) {
  // Without root, permissions already apply, so the search runs in this process.
  if (::geteuid() != 0) return Search(directory, outputs);
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) {
    ADD_FAILURE() << "no user nobody";
    return {};
  }
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) {
    ADD_FAILURE() << "pipe";
    return {};
  }
  // The child drops to nobody with no way back, so the search runs there and its outcome comes
  // back over the pipe.
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    // Supplementary groups and the gid can only be changed while still root, so setuid comes last;
    // exit code 2 marks a failed drop.
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(2);
    // The outcome is sent as lines "L\tname\tpath" for logs and "N\tline" for notes, parsed back
    // below.
    const Outcome outcome = Search(directory, outputs);
    std::string text;
    for (const auto& [name, path] : outcome.logs)
      text += "L\t" + name + "\t" + path + "\n";
    for (const std::string& line : outcome.notes)
      text += "N\t" + line + "\n";
    // write may take fewer bytes than asked, so the loop resumes at the offset reached; a failed
    // or zero write exits with 3, and _exit skips the atexit handlers and stdio flushing the child
    // inherited.
    for (std::size_t at = 0; at < text.size();) {
      const ssize_t n = ::write(pipeFds[1], text.data() + at, text.size() - at);
      if (n <= 0) ::_exit(3);
      at += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  // With its own write end closed, the parent's read returns 0 once the child exits, ending the
  // loop.
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Status 0 means the drop and the write both succeeded; 2 or 3 point to the step that failed.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the search as nobody failed";

  Outcome outcome;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // rfind(prefix, 0) == 0 tests for a prefix. For "L\tA.LOG\t/t/src/a.log" the next tab is at 7,
    // giving name "A.LOG" (5 bytes from 2) and the rest as path.
    if (line.rfind("L\t", 0) == 0) {
      const std::size_t tab = line.find('\t', 2);
      outcome.logs.emplace_back(line.substr(2, tab - 2), line.substr(tab + 1));
    } else if (line.rfind("N\t", 0) == 0) {
      outcome.notes.push_back(line.substr(2));
    }
  }
  return outcome;
}

TEST(FindLogs, WhatTheUserMayNotReadIsNotedNotListed) {
  // umask 022 makes the modes of created files predictable, with reading and searching open to
  // others unless a case removes them; it is put back at the end.
  const mode_t oldMask = ::umask(022);
  const std::vector<TreeCase> cases = {
      {"a log that cannot be opened is noted, and a later one of its name is listed",
       [](const std::string& root, const std::string& base) {
         // The folder around src is opened so nobody can reach src; secret.log keeps only owner
         // write, so nobody cannot open it, and its name then passes to sub/secret.log.
         fs::permissions(base, fs::perms(0755));
         WriteFile(root + "open.log", "x");
         WriteFile(root + "secret.log", "x");
         fs::permissions(root + "secret.log", fs::perms::owner_write);
         WriteFile(root + "sub/secret.log", "x");
       },
       {{"OPEN.LOG", "open.log"}, {"SECRET.LOG", "sub/secret.log"}},
       {{kOpen, "secret.log"}},
       {}},
      {"folders that cannot be listed, or whose entries cannot be looked at, are noted",
       [](const std::string& root, const std::string& base) {
         // closed (0700) gives others nothing; noread (0711) can be passed through but not listed;
         // nosearch (0744) can be listed but not passed through, so s.log cannot be opened and
         // inner cannot be searched, yet both are seen and noted. z is still searched after them.
         fs::permissions(base, fs::perms(0755));
         WriteFile(root + "a.log", "x");
         WriteFile(root + "closed/c.log", "x");
         fs::permissions(root + "closed", fs::perms(0700));
         WriteFile(root + "noread/n.log", "x");
         fs::permissions(root + "noread", fs::perms(0711));
         WriteFile(root + "nosearch/s.log", "x");
         WriteFile(root + "nosearch/inner/i.log", "x");
         fs::permissions(root + "nosearch", fs::perms(0744));
         WriteFile(root + "z/z.log", "x");
       },
       {{"A.LOG", "a.log"}, {"Z.LOG", "z/z.log"}},
       {{kSearch, "closed"},
        {kSearch, "noread"},
        {kOpen, "nosearch/s.log"},
        {kSearch, "nosearch/inner"}},
       {}},
      {"a source directory that cannot be listed is noted",
       [](const std::string& root, const std::string& base) {
         // With 0711 on src itself nobody can pass through but not list it, so the search yields
         // one note on the source directory.
         fs::permissions(base, fs::perms(0755));
         WriteFile(root + "a.log", "x");
         fs::permissions(root, fs::perms(0711));
       },
       {},
       {{kSearch, ""}},
       {}},
  };
  CheckTrees(cases, SearchAsNobody);
  ::umask(oldMask);
}

// Runs the body on a thread with a stack of 256 KiB.
void OnSmallStack(const std::function<void()>& body) {
  // 256 KiB is smaller than the usual thread default, so a search whose stack use grew with each
  // level would fail at a thousand levels.
  pthread_attr_t attributes;
  ASSERT_EQ(::pthread_attr_init(&attributes), 0);
  ASSERT_EQ(::pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
  pthread_t thread;
  // pthread_create passes a void*, so body's address is cast away and back here; the lambda
  // captures nothing, so it converts to the plain function pointer pthread needs.
  const auto run = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(::pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&body)),
            0);
  ::pthread_join(thread, nullptr);
  ::pthread_attr_destroy(&attributes);
}

// Counts entries in /proc/self/fd; the iterator's own descriptor is counted too, but in every call
// alike, so two counts compare fairly.
std::size_t OpenDescriptors() {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

TEST(FindLogs, AThousandFoldersDeepAreSearchedOnASmallStackDepthFirst) {
  TempDir dir;
  const std::string root = dir / "src/";
  constexpr int kDepth = 1000;
  // Each level holds the next level "d" and, searched after all of it, a folder "e" with a log.
  // Made through descriptors: a whole path per folder would cost time growing with the depth.
  fs::create_directories(root);
  // fd always refers to the deepest folder made so far; each pass opens the next level before
  // closing the current one.
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
  std::string level = root;
  Found expected;
  const auto writeLog = [](int folder, const char* name, std::string_view bytes) {
    const int file = ::openat(folder, name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0) << name;
    ASSERT_EQ(::write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(file);
  };
  for (int i = 0; i < kDepth; ++i) {
    char name[16];
    // Zero-padded names "l0000.log" to "l0999.log" sort in level order, which is the order of the
    // expected list.
    std::snprintf(name, sizeof name, "l%04d.log", i);
    ASSERT_EQ(::mkdirat(fd, "e", 0755), 0);
    const int e = ::openat(fd, "e", O_RDONLY | O_DIRECTORY);
    writeLog(e, name, "x");
    // The deepest log of a name is found before the one at the top.
    if (i == 0) writeLog(e, "same.log", "top");
    ::close(e);
    expected.emplace_back(UpperAscii(name), level + "e/" + name);
    ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
    const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
    level += "d/";
  }
  // Written in the last "d", which has no e; because "d" sorts before "e" and each d is searched
  // to the bottom first, this same.log is reached before level 0's e/same.log.
  writeLog(fd, "same.log", "deep");
  ::close(fd);
  expected.emplace_back("SAME.LOG", level + "same.log");

  // Counting before and after shows any folder descriptor the search leaves open.
  const std::size_t descriptors = OpenDescriptors();
  Outcome outcome;
  OnSmallStack([&] { outcome = Search(root); });
  EXPECT_EQ(outcome, (Outcome{expected, {kSame + root + "e/same.log"}}));
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

// Makes the folders of a chain one by one, as a whole path this long cannot be used at once.
std::string MakeChain(const std::string& root, const std::string& name, int levels) {
  // fd follows the last folder made; path gains name plus "/" per level, so 25 levels of a
  // 200-character name add 25 × 201 = 5025 characters.
  fs::create_directories(root);
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
  std::string path = root;
  for (int i = 0; i < levels; ++i) {
    EXPECT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
    path += name + "/";
  }
  ::close(fd);
  return path;
}

// A file at a path of any length: written through the folder that holds it.
void WriteDeepFile(const std::string& folder, const std::string& name, std::string_view bytes,
                   const std::string& chainRoot, const std::string& chainName, int levels) {
  // Walks down levels folders named chainName from chainRoot, one openat at a time, then writes
  // relative to the last; folder serves only the failure message.
  int fd = ::open(chainRoot.c_str(), O_RDONLY | O_DIRECTORY);
  for (int i = 0; i < levels; ++i) {
    const int next = ::openat(fd, chainName.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
  }
  const int file = ::openat(fd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(file, 0) << folder << name;
  ASSERT_EQ(::write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(file);
  ::close(fd);
}

TEST(FindLogs, PathsOfAnyLengthAreSearchedAndOpenedWhole) {
  TempDir dir;
  const std::string root = dir / "src/";
  // Each 200-character name stays under the 255-byte name limit, while 25 of them make a path over
  // 5000 characters, beyond Linux's PATH_MAX of 4096.
  const std::string folderName(200, 'p');
  constexpr int kLevels = 25;
  const std::string deepest = MakeChain(root, folderName, kLevels);
  ASSERT_GT(deepest.size(), 5000u);
  const std::string longName = std::string(240, 'q') + ".log";
  // The long-named file goes one level down; its name, 240 'q' plus ".log", is 244 bytes.
  WriteDeepFile(root + folderName + "/", longName, "one", root, folderName, 1);
  WriteDeepFile(deepest, "deep.log", "deepest", root, folderName, kLevels);
  {
    // The fifo is made through descriptors too, at the deepest level, to show a special file there
    // is skipped without a note.
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < kLevels; ++i) {
      const int next = ::openat(fd, folderName.c_str(), O_RDONLY | O_DIRECTORY);
      ::close(fd);
      fd = next;
    }
    ASSERT_EQ(::mkfifoat(fd, "fifo.log", 0600), 0);
    ::close(fd);
  }

  // "DEEP.LOG" sorts before the 'Q' name; no notes are expected, so neither the path length nor
  // the fifo yields one.
  EXPECT_EQ(Search(root), (Outcome{{{"DEEP.LOG", deepest + "deep.log"},
                                    {UpperAscii(longName), root + folderName + "/" + longName}},
                                   {}}));
  EXPECT_GT(FileDateTime(deepest + "deep.log").Value, 0.0);
  EXPECT_EQ(FileDateTime(deepest + "fifo.log").Value, 0.0);
  EXPECT_EQ(FileDateTime(deepest + "absent.log").Value, 0.0);
  File file = OpenRegularFile(deepest + "deep.log");
  ASSERT_TRUE(file.Valid());
  // The buffer starts zeroed, so after 7 bytes the rest are still zero and STREQ reads "deepest".
  char bytes[16] = {};
  EXPECT_EQ(file.Read(bytes, sizeof bytes), 7);
  EXPECT_STREQ(bytes, "deepest");
  // OpenRegularFile refuses a fifo and a directory even at this depth.
  EXPECT_FALSE(OpenRegularFile(deepest + "fifo.log").Valid());
  EXPECT_FALSE(OpenRegularFile(deepest).Valid());
}

TEST(FindLogs, PathsBeyond260CharactersAreNotCut) {
  TempDir dir;
  const std::string root = dir / "src/";
  fs::create_directories(root);
  // Names that bring the whole path to exactly 260 and to 261 characters.
  const std::string at260 = std::string(260 - root.size() - 4, 'a') + ".log";
  const std::string at261 = std::string(261 - root.size() - 4, 'b') + ".log";
  ASSERT_EQ((root + at260).size(), 260u);
  WriteFile(root + at260, "x");
  WriteFile(root + at261, "x");
  // Dates are read and files listed at both lengths, so no path is cut at 260 characters.
  EXPECT_GT(FileDateTime(root + at260).Value, 0.0);
  EXPECT_GT(FileDateTime(root + at261).Value, 0.0);
  EXPECT_EQ(Find(root),
            (Found{{UpperAscii(at260), root + at260}, {UpperAscii(at261), root + at261}}));
}

TEST(FindLogs, AnEntryIsJudgedByItsWholePathNotByTheFileItsFirst260CharactersName) {
  TempDir dir;
  const std::string root = dir / "src/";
  fs::create_directories(root);
  // The first 260 characters of each long path name the same existing log.
  const std::string base = std::string(260 - root.size() - 4, 'c') + ".log";
  WriteFile(root + base, "x");
  fs::create_directory(root + base + "D");
  ASSERT_EQ(::mkfifo((root + base + "F").c_str(), 0600), 0);
  WriteFile(root + base + "R", "x");
  EXPECT_EQ(Find(root),
            (Found{{UpperAscii(base), root + base}, {UpperAscii(base + "R"), root + base + "R"}}));
}

TEST(FileDateTime, IsTheLocalWriteTimeWithEvenSeconds) {
  TempDir dir;
  const std::string path = dir / "x.log";
  WriteFile(path, "x");
  const std::vector<std::time_t> moments = {
      1313843697,  // 2011-08-20 12:34:57 UTC, an odd second
      1313843696,  // an even one
      1704067199,  // 2023-12-31 23:59:59 UTC
      946684800,   // 2000-01-01 00:00:00 UTC
      4102444799,  // 2099-12-31 23:59:59 UTC
  };
  // POSIX TZ strings give the offset west of UTC, so "XXX-5:30" is five and a half hours east and
  // "YYY8" eight hours west; the half hour moves the minutes as well as the hours.
  for (const char* zone : {"UTC0", "XXX-5:30", "YYY8"}) {
    ScopedTimeZone tz(zone);
    for (const std::time_t moment : moments) {
      // Each moment is checked in each zone: the date must match ExpectedFileDate and its second
      // must be even.
      SetMtime(path, moment);
      const TDateTime value = FileDateTime(path);
      EXPECT_EQ(value.Value, ExpectedFileDate(moment).Value) << zone << " " << moment;
      EXPECT_EQ(DecodeTime(value).Second % 2, 0);
    }
  }
}

TEST(FileDateTime, IsHeldWithin1980And2107) {
  TempDir dir;
  const std::string path = dir / "x.log";
  WriteFile(path, "x");
  // The limits of the file date; 29221 is the day count of 1980-01-01 from 1899-12-30, the day
  // TDateTime counts from.
  const TDateTime first = EncodeDate(1980, 1, 1);
  const TDateTime last = EncodeDate(2107, 12, 31) + EncodeTime(23, 59, 58, 0);
  ASSERT_EQ(first.Value, 29221.0);
  struct Case {
    std::time_t moment;
    TDateTime expected;
  };
  // 0 and anything before 1980 clamp to the first value; 00:00:01 rounds down to it; 00:00:03
  // gives 00:00:02; 23:59:59 on the last day rounds to the last value, 23:59:58, and anything
  // later clamps to it.
  const std::vector<Case> cases = {
      {0, first},
      {LocalSeconds(1979, 12, 31, 23, 59, 59), first},
      {LocalSeconds(1980, 1, 1, 0, 0, 1), first},
      {LocalSeconds(1980, 1, 1, 0, 0, 3), first + EncodeTime(0, 0, 2, 0)},
      {LocalSeconds(2107, 12, 31, 23, 59, 59), last},
      {LocalSeconds(2108, 1, 1, 0, 0, 0), last},
      {LocalSeconds(2500, 6, 1, 12, 0, 0), last},
  };
  for (const Case& c : cases) {
    SetMtime(path, c.moment);
    EXPECT_EQ(FileDateTime(path).Value, c.expected.Value) << c.moment;
  }
  // So an old file is still listed as a log.
  SetMtime(path, 0);
  EXPECT_EQ(Find(dir / ""), (Found{{"X.LOG", dir / "x.log"}}));
}

// FileDateTime follows a link to a regular file; 0.0 stands for no date for directories, fifos,
// devices, missing files and an empty path.
TEST(FileDateTime, IsZeroForWhatCannotBeOpenedAsAFile) {
  TempDir dir;
  WriteFile(dir / "real.log", "x");
  fs::create_directory(dir / "dir.log");
  ASSERT_EQ(::mkfifo((dir / "fifo.log").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir / "zero.log");
  fs::create_symlink(dir / "real.log", dir / "link.log");
  SetMtime(dir / "real.log", 1313843697);
  EXPECT_EQ(FileDateTime(dir / "link.log").Value, ExpectedFileDate(1313843697).Value);
  EXPECT_EQ(FileDateTime(dir / "dir.log").Value, 0.0);
  EXPECT_EQ(FileDateTime(dir / "fifo.log").Value, 0.0);
  EXPECT_EQ(FileDateTime(dir / "zero.log").Value, 0.0);
  EXPECT_EQ(FileDateTime(dir / "absent.log").Value, 0.0);
  EXPECT_EQ(FileDateTime("").Value, 0.0);
}

}  // namespace
}  // namespace harvane
