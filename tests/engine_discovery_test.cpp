// Finding the logs below the source directory, and the file dates that decide which count.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/log_discovery.h"
#include "platform/text.h"
#include "support/temp_dir.h"

namespace harvane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteFile;

using Found = std::vector<std::pair<std::string, std::string>>;  // name, path

Found Listed(const TLogList& list) {
  Found found;
  for (std::size_t i = 0; i < list.Count(); ++i)
    found.emplace_back(list[i].Name, list[i].Path);
  return found;
}

Found Find(const std::string& directory, std::string_view pattern = ".LOG") {
  TLogList list;
  std::vector<SearchNote> notes;
  FindLogs(directory, pattern, {}, list, notes);
  return Listed(list);
}

void SetMtime(const std::string& path, std::time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// What the file date of a file written at `seconds` must be: local time, seconds made even.
TDateTime ExpectedFileDate(std::time_t seconds) {
  std::tm local{};
  ::localtime_r(&seconds, &local);
  return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         EncodeTime(local.tm_hour, local.tm_min, local.tm_sec / 2 * 2, 0);
}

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

void MakeSocket(const std::string& path, int& fd) {
  fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
}

// Runs the body with TZ set to a zone, then puts TZ back.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) previous_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ScopedTimeZone() {
    if (previous_) {
      ::setenv("TZ", previous_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> previous_;
};

TEST(LogNamePattern, IsADotAndTheTrimmedUpperCasedExtension) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"log", ".LOG"}, {"LOG", ".LOG"},    {".log", ".LOG"}, {"  .Cbr \t", ".CBR"},
      {"", ".LOG"},    {"   ", ".LOG"},    {".", ".LOG"},    {" . ", ".LOG"},
      {"..", ".."},    {"..log", "..LOG"}, {"txt", ".TXT"},  {"l o", ".L O"},
  };
  for (const auto& [field, pattern] : cases)
    EXPECT_EQ(LogNamePattern(field), pattern) << "'" << field << "'";
}

TEST(TLogList, KeepsByteOrderOfNamesAndTheFirstOfEqualNames) {
  TLogList list;
  EXPECT_TRUE(list.Add("CALLB.LOG", "/x/callb.log"));
  EXPECT_TRUE(list.Add("CALLA.LOG", "/x/sub/calla.log"));
  EXPECT_TRUE(list.Add("_X.LOG", "/x/_x.log"));
  EXPECT_TRUE(list.Add("1.LOG", "/x/1.log"));
  // Bytes compare unsigned: a name beginning with a UTF-8 letter sorts after every ASCII name.
  EXPECT_TRUE(list.Add("\xc3\x89T\xc3\x89.LOG", "/x/\xc3\xa9t\xc3\xa9.log"));
  EXPECT_FALSE(list.Add("CALLB.LOG", "/x/other/CALLB.LOG"));
  EXPECT_EQ(Listed(list), (Found{{"1.LOG", "/x/1.log"},
                                 {"CALLA.LOG", "/x/sub/calla.log"},
                                 {"CALLB.LOG", "/x/callb.log"},
                                 {"_X.LOG", "/x/_x.log"},
                                 {"\xc3\x89T\xc3\x89.LOG", "/x/\xc3\xa9t\xc3\xa9.log"}}));
  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
}

TEST(FindLogs, NamesHoldingThePatternAnywhereAreListedUpperCased) {
  TempDir dir;
  const std::string root = dir / "src/";
  for (const char* name :
       {"callb.log", "CALLB.LOG.BAK", "calla.logbook.txt", "CALLBLOG.TXT", "CALLB.LG", "empty.log",
        "notes.txt", ".hidden.log", "x.Log", "LOG", ".log", "\xc3\xa9t\xc3\xa9.log"}) {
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
  EXPECT_EQ(Find(root), (Found{{"A.LOG", root + "A.LOG"},
                               {"CALLB.LOG", root + "callb.log"},
                               {"ONLY.LOG", root + "B/only.log"},
                               {"Q.LOG", root + "A/deep/Q.LOG"}}));
}

TEST(FindLogs, DirectoriesAreSearchedNeverListed) {
  TempDir dir;
  const std::string root = dir / "src/";
  WriteFile(root + "OLD.LOG/inner.log", "x");
  WriteFile(root + "OLD.LOG/deeper.log/deepest.log", "x");
  EXPECT_EQ(Find(root), (Found{{"DEEPEST.LOG", root + "OLD.LOG/deeper.log/deepest.log"},
                               {"INNER.LOG", root + "OLD.LOG/inner.log"}}));
}

TEST(FindLogs, SpecialFilesNamedLikeLogsAreNeverListed) {
  TempDir dir;
  const std::string root = dir / "src/";
  WriteFile(root + "real.log", "x");
  ASSERT_EQ(::mkfifo((root + "fifo.log").c_str(), 0600), 0);
  int socketFd = -1;
  MakeSocket(root + "sock.log", socketFd);
  fs::create_symlink("/dev/zero", root + "zero.log");
  fs::create_symlink("/dev/null", root + "null.log");
  fs::create_symlink(root + "missing", root + "dangling.log");
  fs::create_symlink(root + "real.log", root + "link.log");
  EXPECT_EQ(Find(root), (Found{{"LINK.LOG", root + "link.log"}, {"REAL.LOG", root + "real.log"}}));
  ::close(socketFd);
}

TEST(FindLogs, DirectoryLinksAreFollowedButNothingIsSearchedTwice) {
  TempDir dir;
  const std::string root = dir / "src/";
  WriteFile(root + "sub/a.log", "x");
  WriteFile(dir / "elsewhere/e.log", "x");
  fs::create_directory_symlink(dir / "src", root + "sub/loop");    // back to the source directory
  fs::create_directory_symlink(root + "sub", root + "sub/self");   // to itself
  fs::create_directory_symlink(dir / "elsewhere", root + "ext");   // out of the tree
  fs::create_directory_symlink(dir / "elsewhere", root + "ext2");  // the same place again
  EXPECT_EQ(Find(root), (Found{{"A.LOG", root + "sub/a.log"}, {"E.LOG", root + "ext/e.log"}}));
}

TEST(FindLogs, ADirectoryThatCannotBeListedGivesNothing) {
  TempDir dir;
  EXPECT_EQ(Find(dir / "absent/"), Found{});
  fs::create_directory(dir / "empty");
  EXPECT_EQ(Find(dir / "empty/"), Found{});
  WriteFile(dir / "file.log", "x");
  EXPECT_EQ(Find(dir / "file.log/"), Found{});
}

TEST(FindLogs, APathCutAt260CharactersIsNotALog) {
  TempDir dir;
  const std::string root = dir / "src/";
  fs::create_directories(root);
  // Names that bring the whole path to exactly 260 and to 261 characters.
  const std::string at260 = std::string(260 - root.size() - 4, 'a') + ".log";
  const std::string at261 = std::string(261 - root.size() - 4, 'b') + ".log";
  ASSERT_EQ((root + at260).size(), 260u);
  WriteFile(root + at260, "x");
  WriteFile(root + at261, "x");
  EXPECT_GT(FileDateTime(root + at260).Value, 0.0);
  EXPECT_EQ(FileDateTime(root + at261).Value, 0.0);
  Found expected = {{UpperAscii(at260), root + at260}};
  EXPECT_EQ(Find(root), expected);
}

TEST(FindLogs, AnEntryWhoseCutPathNamesAnotherFileIsListedOnlyWhenItIsARegularFile) {
  TempDir dir;
  const std::string root = dir / "src/";
  fs::create_directories(root);
  // The first 260 characters of each long path name the same existing log.
  const std::string base = std::string(260 - root.size() - 4, 'c') + ".log";
  WriteFile(root + base, "x");
  fs::create_directory(root + base + "D");
  ASSERT_EQ(::mkfifo((root + base + "F").c_str(), 0600), 0);
  EXPECT_EQ(Find(root), (Found{{UpperAscii(base), root + base}}));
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
  for (const char* zone : {"UTC0", "XXX-5:30", "YYY8"}) {
    ScopedTimeZone tz(zone);
    for (const std::time_t moment : moments) {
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
  const TDateTime first = EncodeDate(1980, 1, 1);
  const TDateTime last = EncodeDate(2107, 12, 31) + EncodeTime(23, 59, 58, 0);
  ASSERT_EQ(first.Value, 29221.0);
  struct Case {
    std::time_t moment;
    TDateTime expected;
  };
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
