// SPDX-License-Identifier: GPL-3.0-or-later
// The run's output files: nothing changes before the commit, replaced outputs swap in whole,
// appended records arrive whole, shared streams, failures reported once per output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/output_files.h"
#include "platform/files.h"
#include "support/temp_dir.h"

namespace harvane {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;
using Paths = std::vector<std::string>;
// kReplace stages new contents and swaps them in at Commit; kAppend adds records to the end of the
// existing file.
constexpr auto kReplace = OutputFiles::Mode::kReplace;
constexpr auto kAppend = OutputFiles::Mode::kAppend;

// The names in a directory, sorted.
std::vector<std::string> Names(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A device node of our own ("full" is 1,7 and "null" 1,3), so that the tests never write to the
// system's own devices by name. False when device nodes cannot be made here.
bool MakeDevice(const std::string& path, unsigned major, unsigned minor) {
  // A false return lets a test skip rather than fail where device nodes cannot be made.
  return ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(major, minor)) == 0;
}

// Records of 100,000 bytes go out to temporary files during the run, yet both real files keep
// their old text. Commit swaps the replaced file in, appends to the other, leaves no temporary
// behind, and ignores any later Append.
TEST(OutputFiles, NothingChangesBeforeTheCommit) {
  TempDir dir;
  const std::string replaced = dir / "header.txt";
  const std::string appended = dir / "errors.txt";
  WriteFile(replaced, "OLD HEADER\r\n");
  WriteFile(appended, "EARLIER RUN\r\n");
  OutputFiles outputs;
  const auto header = outputs.Register(replaced, kReplace);
  const auto errors = outputs.Register(appended, kAppend);
  // Big enough to be written out to the temporary files during the run.
  const std::string big(100000, 'h');
  outputs.Append(header, big);
  outputs.Append(errors, "record\r\n");
  outputs.Append(errors, std::string(100000, 'e'));
  EXPECT_EQ(ReadFile(replaced), "OLD HEADER\r\n");
  EXPECT_EQ(ReadFile(appended), "EARLIER RUN\r\n");
  // The replaced output's new contents wait beside it under a name that says what they are; the
  // appended records wait in a file without a name.
  const std::vector<std::string> during = Names(dir.Path());
  // Three names: the two real files and the replaced output's staging file; the file holding the
  // appended records has no name in the directory.
  ASSERT_EQ(during.size(), 3u);
  // The dot sorts before e and h, so the staging file comes first and starts with this
  // 24-character prefix.
  EXPECT_EQ(during[0].substr(0, 24), ".header.txt.harvane-tmp-") << during[0];
  // 30 is the 24-character prefix plus a six-character suffix.
  EXPECT_EQ(during[0].size(), 30u) << during[0];
  EXPECT_EQ(ReadFile(dir / during[0]), big);

  outputs.Commit();
  EXPECT_EQ(outputs.FailedPaths(), Paths{});
  EXPECT_EQ(ReadFile(replaced), big);
  EXPECT_EQ(ReadFile(appended), "EARLIER RUN\r\nrecord\r\n" + std::string(100000, 'e'));
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"errors.txt", "header.txt"}));
  // After the commit nothing more is written.
  outputs.Append(header, "late");
  outputs.Commit();
  EXPECT_EQ(ReadFile(replaced), big);
}

TEST(OutputFiles, TheCommitReplacesTheNameNotTheFileBehindIt) {
  // A second name of the old file keeps the old contents; a directory put at the path during the
  // run is left as it is, and the output is reported.
  TempDir dir;
  WriteFile(dir / "qso1.txt", "OLD QSOS\r\n");
  // kept.txt is a second name for the old file's inode, which Commit must leave holding the old
  // text.
  fs::create_hard_link(dir / "qso1.txt", dir / "kept.txt");
  WriteFile(dir / "qso2.txt", "OLD QSOS\r\n");
  OutputFiles outputs;
  const auto first = outputs.Register(dir / "qso1.txt", kReplace);
  const auto second = outputs.Register(dir / "qso2.txt", kReplace);
  outputs.Append(first, "new 1\r\n");
  outputs.Append(second, "new 2\r\n");
  // qso2.txt becomes a directory after its record is staged, so the swap at Commit meets a
  // directory.
  fs::remove(dir / "qso2.txt");
  fs::create_directory(dir / "qso2.txt");
  WriteFile(dir / "qso2.txt/inside.txt", "untouched");
  outputs.Commit();
  EXPECT_EQ(outputs.FailedPaths(), Paths{dir / "qso2.txt"});
  EXPECT_EQ(ReadFile(dir / "qso1.txt"), "new 1\r\n");
  EXPECT_EQ(ReadFile(dir / "kept.txt"), "OLD QSOS\r\n");
  EXPECT_EQ(ReadFile(dir / "qso2.txt/inside.txt"), "untouched");
  // The failed output's staging file is gone too; only the three names the test made remain.
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"kept.txt", "qso1.txt", "qso2.txt"}));
}

TEST(OutputFiles, AbandonedOrDestroyedWithoutCommitLeavesEveryFileAsItWas) {
  // Runs once with Abandon and once by letting the destructor end the run. Either way new.txt is
  // never created, no staging file remains, and both old files keep their text.
  for (const bool explicitly : {true, false}) {
    TempDir dir;
    WriteFile(dir / "header.txt", "OLD HEADER\r\n");
    WriteFile(dir / "errors.txt", "EARLIER RUN\r\n");
    {
      OutputFiles outputs;
      const auto header = outputs.Register(dir / "header.txt", kReplace);
      const auto fresh = outputs.Register(dir / "new.txt", kReplace);
      const auto errors = outputs.Register(dir / "errors.txt", kAppend);
      outputs.Append(header, std::string(100000, 'h'));
      outputs.Append(fresh, "x");
      outputs.Append(errors, std::string(100000, 'e'));
      if (explicitly) outputs.Abandon();
    }
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"errors.txt", "header.txt"}));
    EXPECT_EQ(ReadFile(dir / "header.txt"), "OLD HEADER\r\n");
    EXPECT_EQ(ReadFile(dir / "errors.txt"), "EARLIER RUN\r\n");
  }
}

// These outputs are registered kReplace but never given a record. Commit removes a regular file
// and a symbolic link but not its target, and leaves a directory and a FIFO. It creates no missing
// parent folder. The unused kAppend output creates nothing, and none of this counts as a failure.
TEST(OutputFiles, AReplacedOutputWithoutRecordsIsGoneAfterTheCommit) {
  TempDir dir;
  WriteFile(dir / "never.txt", "OLD\r\n");
  WriteFile(dir / "target.txt", "TARGET");
  fs::create_symlink(dir / "target.txt", dir / "link.txt");
  fs::create_directory(dir / "dir.txt");
  ASSERT_EQ(::mkfifo((dir / "fifo.txt").c_str(), 0600), 0);
  OutputFiles outputs;
  for (const char* name : {"never.txt", "link.txt", "dir.txt", "fifo.txt", "missing/a.txt"})
    outputs.Register(dir / name, kReplace);
  const auto later = outputs.Register(dir / "later.txt", kReplace);
  outputs.Register(dir / "never-appended.txt", kAppend);
  // The removal waits for Commit.
  EXPECT_TRUE(fs::exists(dir / "never.txt"));
  outputs.Append(later, "x");
  outputs.Commit();
  EXPECT_EQ(outputs.FailedPaths(), Paths{});
  EXPECT_FALSE(fs::exists(dir / "never.txt"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "link.txt")));
  EXPECT_EQ(ReadFile(dir / "target.txt"), "TARGET");
  EXPECT_TRUE(fs::is_directory(dir / "dir.txt"));
  EXPECT_TRUE(fs::is_fifo(dir / "fifo.txt"));
  EXPECT_FALSE(fs::exists(dir / "missing"));
  EXPECT_FALSE(fs::exists(dir / "never-appended.txt"));
  EXPECT_EQ(ReadFile(dir / "later.txt"), "x");
}

// A replaced path that is a link becomes a regular file of its own while the target keeps TARGET.
// An appended path that is a link adds its records to the target.
TEST(OutputFiles, ALinkAtAReplacedPathGivesWayAndAnAppendedOneIsFollowed) {
  TempDir dir;
  WriteFile(dir / "target.txt", "TARGET\r\n");
  fs::create_symlink(dir / "target.txt", dir / "replaced-link");
  fs::create_symlink(dir / "target.txt", dir / "appended-link");
  OutputFiles outputs;
  outputs.Append(outputs.Register(dir / "replaced-link", kReplace), "NEW\r\n");
  outputs.Append(outputs.Register(dir / "appended-link", kAppend), "MORE\r\n");
  outputs.Commit();
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "replaced-link")));
  EXPECT_EQ(ReadFile(dir / "replaced-link"), "NEW\r\n");
  EXPECT_EQ(ReadFile(dir / "target.txt"), "TARGET\r\nMORE\r\n");
}

// The replaced file gets the mode a new file would get, 0666 less the umask, not the old read-only
// mode. With umask 022: 0666 & ~022 = 0644, owner read-write and everyone else read.
TEST(OutputFiles, AReplacedFileTakesTheModeOfANewFile) {
  TempDir dir;
  WriteFile(dir / "out.txt", "OLD");
  fs::permissions(dir / "out.txt", fs::perms::owner_read);
  // umask returns the previous mask, which is restored right after Commit so later tests run with
  // the usual mask.
  const mode_t mask = ::umask(022);
  OutputFiles outputs;
  outputs.Append(outputs.Register(dir / "out.txt", kReplace), "NEW");
  outputs.Commit();
  ::umask(mask);
  EXPECT_EQ(fs::status(dir / "out.txt").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  EXPECT_EQ(ReadFile(dir / "out.txt"), "NEW");
}

// Permission cases: the superuser may delete and write anything, so these run only as a user.
class OutputFilesInAFolderThatForbidsDeleting : public ::testing::Test {
 protected:
  // The folder stays readable and searchable but not writable, so nothing in it can be created,
  // renamed or removed. readonly.txt cannot be opened for writing either.
  void SetUp() override {
    // The superuser ignores these permission bits, so the cases would prove nothing under that
    // account.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    WriteFile(dir / "locked/writable.txt", "OLD RECORD\r\n");
    WriteFile(dir / "locked/unwritten.txt", "OLD RECORD\r\n");
    WriteFile(dir / "locked/readonly.txt", "OLD RECORD\r\n");
    fs::permissions(dir / "locked/readonly.txt", fs::perms::owner_read);
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  }
  void TearDown() override {
    // Write permission is restored so the folder's contents can be deleted afterwards. When SetUp
    // skipped early, the folder does not exist and this does nothing.
    if (fs::exists(dir / "locked")) fs::permissions(dir / "locked", fs::perms::owner_all);
  }
  TempDir dir;
};

// No staging file can be made here. So writable.txt is written in place, and unwritten.txt is
// emptied because it can be neither replaced nor removed. readonly.txt can be neither written nor
// emptied, so it keeps its old text and is the only failure.
TEST_F(OutputFilesInAFolderThatForbidsDeleting, OldRecordsNeverStandBesideNewOnes) {
  OutputFiles outputs;
  const auto writable = outputs.Register(dir / "locked/writable.txt", kReplace);
  outputs.Register(dir / "locked/unwritten.txt", kReplace);
  const auto readonly = outputs.Register(dir / "locked/readonly.txt", kReplace);
  outputs.Append(writable, "NEW\r\n");
  outputs.Append(readonly, "NEW\r\n");
  // Written straight, since no temporary file can be made beside it: emptied when first opened.
  EXPECT_EQ(ReadFile(dir / "locked/writable.txt"), "");
  outputs.Commit();
  EXPECT_EQ(ReadFile(dir / "locked/writable.txt"), "NEW\r\n");
  EXPECT_EQ(ReadFile(dir / "locked/unwritten.txt"), "");
  EXPECT_EQ(ReadFile(dir / "locked/readonly.txt"), "OLD RECORD\r\n");
  EXPECT_EQ(outputs.FailedPaths(), Paths{dir / "locked/readonly.txt"});
}

// Appending needs no new name in the folder, so the record lands at the end, at Commit and not
// before.
TEST_F(OutputFilesInAFolderThatForbidsDeleting, AnAppendedFileStillGetsItsRecordsAtTheEnd) {
  OutputFiles outputs;
  outputs.Append(outputs.Register(dir / "locked/writable.txt", kAppend), "NEW\r\n");
  EXPECT_EQ(ReadFile(dir / "locked/writable.txt"), "OLD RECORD\r\n");
  outputs.Commit();
  EXPECT_EQ(ReadFile(dir / "locked/writable.txt"), "OLD RECORD\r\nNEW\r\n");
  EXPECT_EQ(outputs.FailedPaths(), Paths{});
}

// Three appends cannot succeed: a write to the full device node, a directory, and a path under a
// missing folder. All three are reported in registration order; the node stays, and no folder is
// created.
TEST(OutputFiles, AFailedAppendAddsNothing) {
  TempDir dir;
  const std::string full = dir / "full";
  if (!MakeDevice(full, 1, 7)) GTEST_SKIP() << "cannot create a device node here";
  fs::create_directory(dir / "a-directory");
  OutputFiles outputs;
  const auto device = outputs.Register(full, kAppend);
  const auto directory = outputs.Register(dir / "a-directory", kAppend);
  const auto missing = outputs.Register(dir / "missing/errors.txt", kAppend);
  for (const auto id : {device, directory, missing})
    outputs.Append(id, "record\r\n");
  outputs.Commit();
  EXPECT_EQ(outputs.FailedPaths(), (Paths{full, dir / "a-directory", dir / "missing/errors.txt"}));
  EXPECT_TRUE(fs::is_character_file(full));
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

// Each spelling reaches shared.txt: the plain path, a ./ step, a doubled slash, a sub/.. step and
// a link to the folder. Two outputs naming one file share one stream, so their records interleave
// in call order instead of one replacing the other.
TEST(OutputFiles, OutputsNamingTheSameFileShareItInWritingOrder) {
  TempDir dir;
  fs::create_directories(dir / "sub");
  fs::create_directory_symlink(dir.Path(), dir / "alias");
  const std::string path = dir / "shared.txt";
  const std::vector<std::string> spellings = {
      path,
      dir / "./shared.txt",
      dir.Path().string() + "//shared.txt",
      dir / "sub/../shared.txt",
      dir / "alias/shared.txt",
  };
  for (const std::string& other : spellings) {
    SCOPED_TRACE(other);
    // Each spelling starts with no file, so the result comes from that run alone.
    fs::remove(path);
    {
      OutputFiles outputs;
      const auto a = outputs.Register(path, kReplace);
      const auto b = outputs.Register(other, kReplace);
      outputs.Append(a, "1\r\n");
      outputs.Append(b, "2\r\n");
      outputs.Append(a, "3\r\n");
      outputs.Append(b, "4\r\n");
      outputs.Commit();
      EXPECT_EQ(outputs.FailedPaths(), Paths{});
    }
    EXPECT_EQ(ReadFile(path), "1\r\n2\r\n3\r\n4\r\n");
  }
}

// Forty records of 5,000 + 97·i bytes (5,000 up to 8,783), every third one going to b, then a
// 200,000-byte record. The shared file must hold each one whole, in call order.
TEST(OutputFiles, LargeRecordsInterleaveWhole) {
  TempDir dir;
  const std::string path = dir / "big.txt";
  std::string expected;
  {
    OutputFiles outputs;
    const auto a = outputs.Register(path, kReplace);
    const auto b = outputs.Register(dir / "./big.txt", kReplace);
    for (int i = 0; i < 40; ++i) {
      const std::string record(5000 + i * 97, static_cast<char>('a' + i % 26));
      outputs.Append(i % 3 == 0 ? b : a, record);
      expected += record;
    }
    const std::string huge(200000, 'Z');
    outputs.Append(a, huge);
    expected += huge;
    outputs.Append(b, "end");
    expected += "end";
    outputs.Commit();
  }
  EXPECT_EQ(ReadFile(path), expected);
}

// Room hands out kRoomSize writable bytes of the output's buffer, and Keep(n) takes only the first
// n as a record. Room is null for a blank path and after Commit.
TEST(OutputFiles, RecordsMadeInPlaceKeepTheirOrderAmongAppendedOnes) {
  TempDir dir;
  const std::string path = dir / "mixed.txt";
  std::string expected;
  {
    OutputFiles outputs;
    const auto a = outputs.Register(path, kReplace);
    const auto none = outputs.Register("  ", kReplace);
    EXPECT_EQ(outputs.Room(none), nullptr);
    // Enough short records to pass the buffer's flush point several times, with appended ones of
    // every size between them: short, longer than the room, longer than the whole buffer.
    for (int i = 0; i < 6000; ++i) {
      const std::string line = "line " + std::to_string(i) + "\r\n";
      char* room = outputs.Room(a);
      ASSERT_NE(room, nullptr);
      // Bytes written past what is kept are not part of the record.
      std::memset(room, '#', OutputFiles::kRoomSize);
      std::memcpy(room, line.data(), line.size());
      // Only line.size() bytes are kept; the '#' filler after them must never reach the file.
      outputs.Keep(a, line.size());
      expected += line;
      if (i % 1000 == 999) {
        const std::string record(static_cast<std::size_t>(i / 1000 + 1) * 12000,
                                 static_cast<char>('a' + i % 26));
        outputs.Append(a, record);
        expected += record;
      }
    }
    outputs.Commit();
    EXPECT_EQ(outputs.Room(a), nullptr);
    EXPECT_EQ(outputs.FailedPaths(), Paths{});
  }
  EXPECT_EQ(ReadFile(path), expected);
}

// An empty path, or one made only of blanks or a tab, names no output. Records sent to it vanish,
// no failure is reported, and the directory stays empty.
TEST(OutputFiles, ABlankPathMeansNoOutput) {
  // Works inside the temporary directory, where a relative blank name would land.
  TempDir dir;
  const fs::path previous = fs::current_path();
  fs::current_path(dir.Path());
  {
    OutputFiles outputs;
    for (const std::string path : {"", " ", "  \t"}) {
      const auto id = outputs.Register(path, kReplace);
      outputs.Append(id, "lost\r\n");
    }
    outputs.Commit();
    EXPECT_EQ(outputs.FailedPaths(), Paths{});
  }
  // Restored before the check so later tests do not run inside this temporary directory.
  fs::current_path(previous);
  EXPECT_TRUE(fs::is_empty(dir.Path()));
}

// FailedPaths lists each failing output once, in registration order, however often and in whatever
// order it was written. missingDir appears twice because two outputs registered it. good.txt gets
// all three records, the never-written output is absent, and a second call returns the same list.
TEST(OutputFiles, FailuresAreReportedOncePerOutputInRegistrationOrder) {
  TempDir dir;
  fs::create_directory(dir / "a-directory");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const std::string missingDir = dir / "missing/out.txt";
  const std::string directory = dir / "a-directory";
  const std::string good = dir / "good.txt";
  const std::string fifo = dir / "fifo";
  OutputFiles outputs;
  const auto bad1 = outputs.Register(missingDir, kReplace);
  const auto ok = outputs.Register(good, kReplace);
  const auto untried = outputs.Register(dir / "missing/never.txt", kReplace);
  const auto dirOut = outputs.Register(directory, kReplace);
  const auto bad2 = outputs.Register(missingDir, kReplace);
  // A FIFO without a reader fails at once instead of stalling the run.
  const auto fifoOut = outputs.Register(fifo, kReplace);
  (void)untried;
  // Written in an order other than the registration order, several times each.
  for (int i = 0; i < 3; ++i) {
    // The writes go in roughly the reverse of the registration order, three rounds each.
    outputs.Append(fifoOut, "x");
    outputs.Append(bad2, "x");
    outputs.Append(dirOut, "x");
    outputs.Append(ok, "ok\r\n");
    outputs.Append(bad1, "x");
  }
  outputs.Commit();
  EXPECT_EQ(outputs.FailedPaths(), (Paths{missingDir, directory, missingDir, fifo}));
  EXPECT_EQ(outputs.FailedPaths(), (Paths{missingDir, directory, missingDir, fifo}));
  EXPECT_EQ(ReadFile(good), "ok\r\nok\r\nok\r\n");
  EXPECT_TRUE(fs::is_directory(directory));
  EXPECT_TRUE(fs::is_fifo(fifo));
}

// Both outputs naming the full device share one stream, so its failed write is reported for each
// of them, in registration order, while the null device output succeeds.
TEST(OutputFiles, AWriteThatFailsIsReportedForEveryOutputSharingTheFile) {
  TempDir dir;
  const std::string full = dir / "full";
  const std::string null = dir / "null";
  if (!MakeDevice(full, 1, 7) || !MakeDevice(null, 1, 3)) {
    GTEST_SKIP() << "cannot create a device node here";
  }
  OutputFiles outputs;
  const auto full1 = outputs.Register(full, kReplace);
  const auto nullOut = outputs.Register(null, kReplace);
  const auto full2 = outputs.Register(dir / "./full", kReplace);
  // One record big enough to be written out before the end, then small ones.
  outputs.Append(full2, std::string(100000, 'f'));
  for (int i = 0; i < 3; ++i) {
    outputs.Append(full1, "x");
    outputs.Append(nullOut, "x");
    outputs.Append(full2, "x");
  }
  outputs.Commit();
  EXPECT_EQ(outputs.FailedPaths(), (Paths{full, dir / "./full"}));
  EXPECT_TRUE(fs::is_character_file(full));
  EXPECT_TRUE(fs::is_character_file(null));
}

// Outputs with no records cause no report. The missing folder is not created, and the FIFO, made
// only after registration, is not reported either.
TEST(OutputFiles, AnOutputThatWasNeverWrittenIsNeverReported) {
  TempDir dir;
  OutputFiles outputs;
  outputs.Register(dir / "missing/a.txt", kReplace);
  outputs.Register(dir / "a-fifo", kReplace);
  ASSERT_EQ(::mkfifo((dir / "a-fifo").c_str(), 0600), 0);
  outputs.Commit();
  EXPECT_EQ(outputs.FailedPaths(), Paths{});
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

// After the full device fails on its 70,000-byte record, good.txt still receives 1 and 2 in order.
TEST(OutputFiles, AFailedWriteDoesNotStopAnotherOutput) {
  TempDir dir;
  const std::string good = dir / "good.txt";
  if (!MakeDevice(dir / "full", 1, 7)) GTEST_SKIP() << "cannot create a device node here";
  {
    OutputFiles outputs;
    const auto full = outputs.Register(dir / "full", kReplace);
    const auto ok = outputs.Register(good, kReplace);
    outputs.Append(full, std::string(70000, 'f'));
    outputs.Append(ok, "1");
    outputs.Append(full, "more");
    outputs.Append(ok, "2");
    outputs.Commit();
    EXPECT_EQ(outputs.FailedPaths(), Paths{dir / "full"});
  }
  EXPECT_EQ(ReadFile(good), "12");
}

// The journal a run writes beside the errors file before it appends, as a run killed during its
// append leaves it: the file's size and identity before the append.
std::string JournalOf(const std::string& path, std::uint64_t size) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  // Three lines: a fixed heading, the file's length before the append, and the device and inode
  // numbers from stat that identify the file.
  return "harvane append journal\nsize " + std::to_string(size) + "\nfile " +
         std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + "\n";
}

// A journal beside errors.txt is used only when it is complete and names this very file by device
// and inode. Then the file is cut back to the recorded size, dropping TORN RECO, before this run
// appends, and Repairs reports the path and size. A truncated journal, or one naming device 1
// inode 2, leaves the tail. The journal is gone afterwards in every case.
TEST(OutputFilesJournal, WhatAKilledRunLeftIsCutBackBeforeTheNextAppend) {
  const std::string earlier = "EARLIER RUN\r\n";
  const std::string torn = "TORN RECO";
  struct Case {
    std::string Name;
    std::function<std::string(const std::string& errors)> Journal;
    bool WithRecords;
    std::string After;  // behind the earlier run's records
    bool Repaired;
  };
  const std::vector<Case> cases = {
      {"a torn tail, then this run's records",
       [&](const std::string& errors) { return JournalOf(errors, earlier.size()); }, true,
       "NEW\r\n", true},
      {"a torn tail, and a run without records",
       [&](const std::string& errors) { return JournalOf(errors, earlier.size()); }, false, "",
       true},
      {"a journal cut short while it was written: nothing had been appended",
       [](const std::string&) { return std::string("harvane append journal\nsize 1"); }, true,
       torn + "NEW\r\n", false},
      {"a journal of another file",
       [&](const std::string&) {
         return "harvane append journal\nsize " + std::to_string(earlier.size()) + "\nfile 1 2\n";
       },
       true, torn + "NEW\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    const std::string errors = dir / "errors.txt";
    // The earlier run's 13 bytes plus an unfinished record, as a killed append would leave them.
    WriteFile(errors, earlier + torn);
    // The journal's name is the file's name with a leading dot and a .harvane-journal suffix.
    WriteFile(dir / ".errors.txt.harvane-journal", c.Journal(errors));
    OutputFiles outputs;
    const auto id = outputs.Register(errors, kAppend);
    if (c.WithRecords) outputs.Append(id, "NEW\r\n");
    outputs.Commit();
    EXPECT_EQ(ReadFile(errors), earlier + c.After);
    EXPECT_EQ(outputs.FailedPaths(), Paths{});
    ASSERT_EQ(outputs.Repairs().size(), c.Repaired ? 1u : 0u);
    if (c.Repaired) {
      EXPECT_EQ(outputs.Repairs()[0].Path, errors);
      EXPECT_EQ(outputs.Repairs()[0].Size, earlier.size());
    }
    EXPECT_EQ(Names(dir.Path()), Paths{"errors.txt"});
  }
}

// The link leads to data/errors.txt, so the journal is sought in data, next to the target. Size 9
// is the length of EARLIER\r\n, so TORN is cut away.
TEST(OutputFilesJournal, AJournalLiesBesideTheFileALinkLeadsTo) {
  TempDir dir;
  WriteFile(dir / "data/errors.txt", "EARLIER\r\nTORN");
  fs::create_symlink(dir / "data/errors.txt", dir / "errors-link.txt");
  WriteFile(dir / "data/.errors.txt.harvane-journal", JournalOf(dir / "data/errors.txt", 9));
  OutputFiles outputs;
  outputs.Append(outputs.Register(dir / "errors-link.txt", kAppend), "NEW\r\n");
  outputs.Commit();
  EXPECT_EQ(ReadFile(dir / "data/errors.txt"), "EARLIER\r\nNEW\r\n");
  EXPECT_EQ(Names(dir / "data"), Paths{"errors.txt"});
}

// Another run's hold on the errors file, as the lock it takes for its append.
class HeldLock {
 public:
  // Opens the file read-only and takes an exclusive flock, blocking until it is granted; the close
  // in the destructor releases it.
  explicit HeldLock(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
  }
  ~HeldLock() { ::close(fd_); }
  // Not copyable, so the descriptor is closed exactly once.
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

 private:
  int fd_;
};

// Another holder has the errors file's lock. With Wait off, Prepare returns kBusy at once. With
// Wait on, it calls the first callback once as waiting begins and asks the second until it returns
// true, here on the third call, then returns kStopped. Abandoning after either leaves both files
// untouched.
TEST(OutputFilesLock, ACommitWaitsForAnotherRunsAppendOrGivesUpAsTold) {
  TempDir dir;
  const std::string errors = dir / "errors.txt";
  WriteFile(errors, "EARLIER\r\n");
  WriteFile(dir / "header.txt", "OLD\r\n");
  {
    const HeldLock other(errors);
    OutputFiles outputs;
    outputs.Append(outputs.Register(dir / "header.txt", kReplace), "NEW\r\n");
    outputs.Append(outputs.Register(errors, kAppend), "RECORD\r\n");
    OutputFiles::LockWait noWait;
    noWait.Wait = false;
    EXPECT_EQ(outputs.Prepare(noWait), OutputFiles::Readiness::kBusy);
    outputs.Abandon();
  }
  {
    const HeldLock other(errors);
    OutputFiles outputs;
    outputs.Append(outputs.Register(dir / "header.txt", kReplace), "NEW\r\n");
    outputs.Append(outputs.Register(errors, kAppend), "RECORD\r\n");
    int waiting = 0;
    int asked = 0;
    // In order: whether to wait, a call made when waiting begins, and a test asked whether to give
    // up.
    const OutputFiles::LockWait wait{true, [&waiting] { ++waiting; },
                                     [&asked] { return ++asked == 3; }};
    EXPECT_EQ(outputs.Prepare(wait), OutputFiles::Readiness::kStopped);
    EXPECT_EQ(waiting, 1);
    EXPECT_EQ(asked, 3);
    outputs.Abandon();
  }
  EXPECT_EQ(ReadFile(errors), "EARLIER\r\n");
  EXPECT_EQ(ReadFile(dir / "header.txt"), "OLD\r\n");
  EXPECT_EQ(Names(dir.Path()), (Paths{"errors.txt", "header.txt"}));
}

// At Commit, leftover staging files of header.txt are removed only if unlocked. The dead one goes
// and is listed in RemovedTemporaries; the one HeldLock locks stays. Names outside the pattern
// also stay: another file's, a two-letter suffix, a suffix with an underscore, or a directory.
TEST(OutputFilesTemporaries, ARunHoldsItsOwnAndRemovesOnlyThoseOfKilledRuns) {
  TempDir dir;
  const std::string dead = dir / ".header.txt.harvane-tmp-OZRKSP";
  const std::string held = dir / ".header.txt.harvane-tmp-HELD01";
  // Not temporary files of the run's outputs: another file's, a wrong suffix, a folder.
  const Paths others = {".other.txt.harvane-tmp-ABCDEF", ".header.txt.harvane-tmp-AB",
                        ".header.txt.harvane-tmp-AB_DEF"};
  for (const std::string& path : {dead, held})
    WriteFile(path, "left behind");
  for (const std::string& name : others)
    WriteFile(dir / name, "not ours");
  fs::create_directory(dir / ".header.txt.harvane-tmp-FOLDER");
  const HeldLock live(held);

  OutputFiles outputs;
  const auto header = outputs.Register(dir / "header.txt", kReplace);
  outputs.Append(header, "NEW\r\n");
  // The run's own temporary file is locked while it lives.
  std::string own;
  const Paths before = {".header.txt.harvane-tmp-FOLDER", ".header.txt.harvane-tmp-HELD01",
                        ".header.txt.harvane-tmp-OZRKSP"};
  // The run's own staging file is the 30-character name that was not there before.
  for (const std::string& name : Names(dir.Path())) {
    if (name.starts_with(".header.txt.harvane-tmp-") && name.size() == 30 &&
        std::find(before.begin(), before.end(), name) == before.end() &&
        std::find(others.begin(), others.end(), name) == others.end()) {
      own = dir / name;
    }
  }
  ASSERT_FALSE(own.empty());
  {
    const int fd = ::open(own.c_str(), O_RDONLY | O_CLOEXEC);
    // A non-blocking shared lock fails because the run holds its own staging file locked.
    EXPECT_NE(::flock(fd, LOCK_SH | LOCK_NB), 0);
    ::close(fd);
  }
  outputs.Commit();
  EXPECT_EQ(outputs.RemovedTemporaries(), Paths{dead});
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_FALSE(fs::exists(own));
  EXPECT_EQ(ReadFile(held), "left behind");
  for (const std::string& name : others)
    EXPECT_EQ(ReadFile(dir / name), "not ours") << name;
  EXPECT_TRUE(fs::is_directory(dir / ".header.txt.harvane-tmp-FOLDER"));
  EXPECT_EQ(ReadFile(dir / "header.txt"), "NEW\r\n");
}

TEST(OutputFiles, ALinkToAnOpenFileOfTheProcessIsWrittenThroughNeverReplaced) {
  // As /dev/stdout leads to standard output: the records land where the process writes, at its
  // place in the file, and the link stays, with or without records.
  TempDir dir;
  // Records go through the /proc/self/fd link to this descriptor's current offset, after the 7
  // bytes of before\n. The later write then continues after RECORD.
  const int opened = ::open((dir / "printed.txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(opened, 0);
  ASSERT_EQ(::write(opened, "before\n", 7), 7);
  const std::string own = "/proc/self/fd/" + std::to_string(opened);
  fs::create_symlink(own, dir / "written");
  fs::create_symlink(own, dir / "unwritten");
  {
    OutputFiles outputs;
    outputs.Append(outputs.Register(dir / "written", kReplace), "RECORD\r\n");
    outputs.Register(dir / "unwritten", kReplace);
    outputs.Commit();
    EXPECT_EQ(outputs.FailedPaths(), Paths{});
  }
  ASSERT_EQ(::write(opened, "after\n", 6), 6);
  ::close(opened);
  EXPECT_EQ(ReadFile(dir / "printed.txt"), "before\nRECORD\r\nafter\n");
  // Neither link is replaced or removed, not even the one that received no records.
  EXPECT_TRUE(fs::is_symlink(dir / "written"));
  EXPECT_TRUE(fs::is_symlink(dir / "unwritten"));
}

// WrittenInPlace names outputs whose bytes reached their real path directly. The staged file's
// 100,000 bytes and the device's small buffered record do not count. Once the device's
// 100,000-byte record overflows the buffer, both outputs naming that device are listed, and after
// Abandon the staged header.txt does not exist.
TEST(OutputFiles, OutputsWrittenStraightToTheirPathAreNamedAfterAStop) {
  TempDir dir;
  if (!MakeDevice(dir / "null", 1, 3)) GTEST_SKIP() << "cannot create a device node here";
  OutputFiles outputs;
  const auto device = outputs.Register(dir / "null", kReplace);
  const auto quiet = outputs.Register(dir / "./null", kReplace);
  const auto staged = outputs.Register(dir / "header.txt", kReplace);
  outputs.Append(staged, std::string(100000, 'h'));
  outputs.Append(quiet, "x");
  EXPECT_FALSE(outputs.AnyWrittenInPlace());
  // More than the buffer holds: written out before the end.
  outputs.Append(device, std::string(100000, 'd'));
  outputs.Abandon();
  EXPECT_TRUE(outputs.AnyWrittenInPlace());
  EXPECT_EQ(outputs.WrittenInPlace(), (Paths{dir / "null", dir / "./null"}));
  EXPECT_FALSE(fs::exists(dir / "header.txt"));
}

}  // namespace
}  // namespace harvane
