// SPDX-License-Identifier: GPL-3.0-or-later
// The platform floor's file services that the commit relies on: the tool's temporary names, links
// the system keeps for open files, locks, and the kinds of failure callers tell apart.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "platform/files.h"
#include "platform/temp_file.h"
#include "support/temp_dir.h"

namespace harvane {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Checks the platform's file services through their public calls: which names count as temporary
// names and how their prefix is built, that a temporary file gets that prefix and stays locked
// while its File is open, how shared and exclusive locks combine across descriptors, which
// SystemError kind OpenFile reports for each failing path, and which paths lead through the
// process's /proc/self/fd links. Each test builds its files in its own TempDir.
TEST(TemporaryNames, AreADotANameTheMarkAndSixLettersOrDigits) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {".header.txt.harvane-tmp-Ab3xYz", true},
      {".HDR.LOG.harvane-tmp-OZRKSP", true},
      {"..harvane-tmp-000000", true},
      {"header.txt.harvane-tmp-Ab3xYz", false},    // no leading dot
      {".header.txt.harvane-tmp-Ab3xY", false},    // five
      {".header.txt.harvane-tmp-Ab3xYz1", false},  // seven
      {".header.txt.harvane-tmp-Ab-xYz", false},
      {".header.txt.harvane-tmp-", false},
      {".header.txt.harvane-journal", false},
      {"", false},
  };
  // A temporary name is a leading dot, any name (even an empty one, as in the third case), the
  // mark and exactly six letters or digits; a dash among the six or another mark fails.
  for (const auto& [name, temporary] : cases)
    EXPECT_EQ(IsTemporaryName(name), temporary) << name;
  EXPECT_EQ(TemporaryPrefix("header.txt"), ".header.txt.harvane-tmp-");
  // A name as long as the system allows still leaves room for the mark and the letters.
  const std::string longest = TemporaryPrefix(std::string(255, 'n'));
  // Here the prefix comes out 249 characters long, so prefix plus six letters fills exactly 255
  // and still reads as a temporary name.
  EXPECT_EQ(longest.size() + 6, 255u);
  EXPECT_TRUE(IsTemporaryName(longest + "ABCDEF"));
}

TEST(TemporaryFiles, AreLockedWhileOpenAndNamedForTheirFile) {
  TempDir dir;
  std::string path;
  File file = CreateTemporaryFile(dir / "", "header.txt", path);
  ASSERT_TRUE(file.Valid());
  EXPECT_TRUE(IsTemporaryName(fs::path(path).filename().string())) << path;
  EXPECT_TRUE(path.starts_with(dir / ".header.txt.harvane-tmp-")) << path;
  File other = OpenFile(path, OpenMode{.Read = true});
  // A second descriptor cannot take even a shared lock, so the creating File holds an exclusive
  // one; once Close releases it, the other descriptor gets an exclusive lock.
  EXPECT_EQ(other.TryLock(File::LockKind::kShared), File::LockResult::kHeldElsewhere);
  file.Close();
  EXPECT_EQ(other.TryLock(File::LockKind::kExclusive), File::LockResult::kTaken);
}

TEST(FileLocks, SharedLocksGoTogetherAndAnExclusiveOneStandsAlone) {
  TempDir dir;
  WriteFile(dir / "f", "x");
  File a = OpenFile(dir / "f", OpenMode{.Read = true});
  File b = OpenFile(dir / "f", OpenMode{.Read = true});
  EXPECT_EQ(a.TryLock(File::LockKind::kShared), File::LockResult::kTaken);
  EXPECT_EQ(b.TryLock(File::LockKind::kShared), File::LockResult::kTaken);
  // b's shared lock cannot become exclusive while a still holds a shared one; after a closes, the
  // same request succeeds.
  EXPECT_EQ(b.TryLock(File::LockKind::kExclusive), File::LockResult::kHeldElsewhere);
  a.Close();
  EXPECT_EQ(b.TryLock(File::LockKind::kExclusive), File::LockResult::kTaken);
}

TEST(OpenFile, TellsTheKindsOfFailureApart) {
  TempDir dir;
  WriteFile(dir / "file", "x");
  // A missing parent gives kNotFound even when creating, an exclusive create of an existing file
  // gives kExists, and a regular file used as a folder, inside the path or through the Folder
  // flag, gives kNotFolder.
  const std::vector<std::tuple<std::string, OpenMode, SystemError::Kind>> cases = {
      {dir / "missing", OpenMode{.Read = true}, SystemError::Kind::kNotFound},
      {dir / "missing/below", OpenMode{.Write = true, .Create = true},
       SystemError::Kind::kNotFound},
      {dir / "file", OpenMode{.Write = true, .Create = true, .Exclusive = true},
       SystemError::Kind::kExists},
      {dir / "file/below", OpenMode{.Read = true}, SystemError::Kind::kNotFolder},
      {dir / "file", OpenMode{.Read = true, .Folder = true}, SystemError::Kind::kNotFolder},
  };
  for (const auto& [path, mode, kind] : cases) {
    SystemError error;
    EXPECT_FALSE(OpenFile(path, mode, &error).Valid()) << path;
    EXPECT_EQ(error.What, kind) << path;
    EXPECT_FALSE(error.Text().empty());
  }
}

TEST(SystemLinks, LeadToOpenFilesOfTheProcessAndAreWrittenWhereItWrites) {
  TempDir dir;
  const int fd = ::open((dir / "open.txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  // The process's own descriptor link; to-open and chain reach it through one and two symbolic
  // links, while the other paths end at a regular or a missing file.
  const std::string own = "/proc/self/fd/" + std::to_string(fd);
  WriteFile(dir / "regular.txt", "x");
  fs::create_symlink(own, dir / "to-open");
  fs::create_symlink(dir / "to-open", dir / "chain");
  fs::create_symlink(dir / "regular.txt", dir / "to-regular");
  fs::create_symlink(dir / "missing", dir / "dangling");
  const std::vector<std::pair<std::string, bool>> cases = {
      {own, true},
      {dir / "to-open", true},
      {dir / "chain", true},
      {dir / "regular.txt", false},
      {dir / "to-regular", false},
      {dir / "dangling", false},
      {dir / "missing", false},
  };
  for (const auto& [path, system] : cases) {
    EXPECT_EQ(LeadsThroughSystemLink(path), system) << path;
    // DuplicateOwnFile opens exactly the paths LeadsThroughSystemLink accepts.
    EXPECT_EQ(DuplicateOwnFile(path).Valid(), system) << path;
  }
  ASSERT_EQ(::write(fd, "one ", 4), 4);
  {
    File same = DuplicateOwnFile(dir / "chain");
    ASSERT_TRUE(same.WriteAll("two "));
  }
  ASSERT_EQ(::write(fd, "three", 5), 5);
  ::close(fd);
  // The text is in order only if the duplicate writes at fd's current offset and moves it on; a
  // write from offset zero would overwrite "one ".
  EXPECT_EQ(ReadFile(dir / "open.txt"), "one two three");
}

}  // namespace
}  // namespace harvane
