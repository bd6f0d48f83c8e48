// SPDX-License-Identifier: GPL-3.0-or-later
// Entries below the source directory that are no logs, whatever their names say: a FIFO, a socket,
// a directory and a link to /dev/zero named like logs, and directory links that lead back into
// the tree or out to the whole machine. The run must end, list only the real logs and lose none of
// their records.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/fault_fixture.h"
#include "support/socket_file.h"

namespace harvane::fault {
namespace {

using testing::ReadFile;
using testing::SocketFile;
using testing::WriteFile;

// Counts the opens of the watched paths while it lives.
class OpenWatch {
 public:
  OpenWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) { EXPECT_GE(fd_, 0); }
  ~OpenWatch() { ::close(fd_); }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;

  int Watch(const std::string& path) {
    const int wd = ::inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_ACCESS);
    EXPECT_GE(wd, 0) << path;
    return wd;
  }
  // How many open or read events each watch saw so far.
  std::vector<int> Events(int watches) {
    std::vector<int> counts(static_cast<std::size_t>(watches) + 1, 0);
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->wd > 0 && event->wd <= watches) ++counts[static_cast<std::size_t>(event->wd)];
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return counts;
  }

 private:
  int fd_;
};

class FaultDiscoveryTest : public RunFixture {
 protected:
  // The "Processing: " lines of a run's status lines: what else a run prints is not the
  // search's concern.
  static Lines Processed(const Lines& lines) {
    Lines processed;
    for (const std::string& line : lines)
      if (line.rfind("Processing: ", 0) == 0) processed.push_back(line);
    return processed;
  }
  static Lines ProcessedNames(const Lines& names) {
    Lines lines;
    for (const std::string& name : names)
      lines.push_back("Processing: " + name);
    return lines;
  }
  // The notes of a search of the source directory, as status lines.
  Lines SearchNotes() const {
    TLogList list;
    std::vector<SearchNote> notes;
    FindLogs(src + "/", ".LOG", {}, list, notes);
    Lines lines;
    for (const SearchNote& note : notes)
      lines.push_back(NoteLine(note));
    return lines;
  }
};

TEST_F(FaultDiscoveryTest, FifoSocketDirectoryAndDeviceLinkNamedLikeLogsAreNeverListedOrOpened) {
  WriteFile(src + "/a_good.log", GoodLog("G4AAA"));
  ASSERT_EQ(::mkfifo((src + "/fifo.LOG").c_str(), 0600), 0);
  const SocketFile socket(src + "/sock.LOG");
  fs::create_directory(src + "/dir.LOG");
  WriteFile(src + "/dir.LOG/inner.log", GoodLog("G4BBB"));
  fs::create_symlink("/dev/zero", src + "/zero.LOG");
  ASSERT_TRUE(fs::is_fifo(src + "/fifo.LOG"));
  ASSERT_TRUE(fs::is_socket(src + "/sock.LOG"));

  OpenWatch watch;
  const int fifoWatch = watch.Watch(src + "/fifo.LOG");
  const int logWatch = watch.Watch(src + "/a_good.log");
  ASSERT_EQ(fifoWatch, 1);
  ASSERT_EQ(logWatch, 2);

  // A FIFO opened for reading would block, /dev/zero read would never end: the watchdog catches
  // either.
  EXPECT_EQ(Processed(Run(std::chrono::seconds(20))), ProcessedNames({"A_GOOD.LOG", "INNER.LOG"}));
  EXPECT_EQ(SearchNotes(), Lines{});
  const std::vector<int> events = watch.Events(2);
  EXPECT_EQ(events[1], 0) << "the FIFO was opened or read";
  EXPECT_GT(events[2], 0) << "the watch sees the real log being read";
  const int probe = ::open((src + "/fifo.LOG").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(probe, 0);
  ::close(probe);
  EXPECT_GT(watch.Events(2)[1], 0) << "the watch sees an open of the FIFO";

  ASSERT_EQ(logFiles.Count(), 2u);
  EXPECT_EQ(logFiles[1].Path, src + "/dir.LOG/inner.log");
  const GoodRecords a = GoodLogRecords("G4AAA", src + "/a_good.log");
  const GoodRecords b = GoodLogRecords("G4BBB", src + "/dir.LOG/inner.log");
  EXPECT_EQ(Out("header.txt"), a.Header + b.Header);
  EXPECT_EQ(Out("soapbox.txt"), a.Soapbox + b.Soapbox);
  EXPECT_EQ(Out("p1.txt"), a.P1 + b.P1);
  EXPECT_EQ(Out("p2.txt"), a.P2 + b.P2);
  EXPECT_EQ(Out("p3.txt"), a.P3 + b.P3);
  EXPECT_EQ(ReadFile(in.ErrorsPath), a.Errors + b.Errors);
  // Nothing was put in place of the special files either.
  EXPECT_TRUE(fs::is_fifo(src + "/fifo.LOG"));
  EXPECT_TRUE(fs::is_socket(src + "/sock.LOG"));
  EXPECT_TRUE(fs::is_character_file("/dev/zero"));
}

TEST_F(FaultDiscoveryTest, DirectoryLinksAreNotedAndNeverFollowedNotEvenIntoLoops) {
  WriteFile(src + "/top.log", GoodLog("G4TOP"));
  WriteFile(src + "/sub/deep/deep.log", GoodLog("G4DEP"));
  fs::create_directory_symlink(src, src + "/sub/deep/back_to_source");
  fs::create_directory_symlink(src + "/sub", src + "/sub/deep/back_to_sub");
  fs::create_directory_symlink(src + "/sub/deep", src + "/sub/deep/itself");
  // Two links that lead into each other, and a link out of the tree that leads back in.
  fs::create_directory_symlink(src + "/sub/ping", src + "/sub/pong");
  fs::create_directory_symlink(src + "/sub/pong", src + "/sub/ping");
  fs::create_directory(dir / "outside");
  WriteFile(dir / "outside/outside.log", GoodLog("G4OUT"));
  fs::create_directory_symlink(src, dir / "outside/into_source");
  fs::create_directory_symlink(dir / "outside", src + "/sub/out_link");

  EXPECT_EQ(Processed(Run(std::chrono::seconds(20))), ProcessedNames({"DEEP.LOG", "TOP.LOG"}));
  ASSERT_EQ(logFiles.Count(), 2u);
  EXPECT_EQ(logFiles[0].Path, src + "/sub/deep/deep.log");
  EXPECT_EQ(logFiles[1].Path, src + "/top.log");
  const GoodRecords deep = GoodLogRecords("G4DEP", src + "/sub/deep/deep.log");
  const GoodRecords top = GoodLogRecords("G4TOP", src + "/top.log");
  EXPECT_EQ(Out("header.txt"), deep.Header + top.Header);
  EXPECT_EQ(Out("p1.txt"), deep.P1 + top.P1);
  EXPECT_EQ(ReadFile(in.ErrorsPath), deep.Errors + top.Errors);
  EXPECT_EQ(SearchNotes(), (Lines{"Skipped (directory link): " + src + "/sub/deep/back_to_source",
                                  "Skipped (directory link): " + src + "/sub/deep/back_to_sub",
                                  "Skipped (directory link): " + src + "/sub/deep/itself",
                                  "Skipped (directory link): " + src + "/sub/out_link"}));
}

TEST_F(FaultDiscoveryTest, ALinkToTheRootOfTheMachineIsNotWalked) {
  WriteFile(src + "/a.log", GoodLog("G4AAA"));
  fs::create_directory_symlink("/", src + "/rootlink");
  fs::create_directory_symlink("/", src + "/logs.LOG");

  // Walking the machine would take minutes and list whatever it holds named like a log.
  EXPECT_EQ(Processed(Run(std::chrono::seconds(20))), ProcessedNames({"A.LOG"}));
  const GoodRecords a = GoodLogRecords("G4AAA", src + "/a.log");
  EXPECT_EQ(Out("header.txt"), a.Header);
  EXPECT_EQ(ReadFile(in.ErrorsPath), a.Errors);
  EXPECT_EQ(SearchNotes(), (Lines{"Skipped (directory link): " + src + "/logs.LOG",
                                  "Skipped (directory link): " + src + "/rootlink"}));
}

}  // namespace
}  // namespace harvane::fault
