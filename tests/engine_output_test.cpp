// The run's output files: shared append streams, failures reported once per output.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/output_files.h"
#include "support/temp_dir.h"

namespace harvane {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;
using Paths = std::vector<std::string>;

// A device node of our own ("full" is 1,7 and "null" 1,3), so that the tests never write to the
// system's own devices by name. False when device nodes cannot be made here.
bool MakeDevice(const std::string& path, unsigned major, unsigned minor) {
  return ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(major, minor)) == 0;
}

TEST(OutputFiles, RecordsAreAppendedNeverTruncating) {
  TempDir dir;
  const std::string path = dir / "out.txt";
  WriteFile(path, "OLD\r\n");
  {
    OutputFiles outputs;
    const auto id = outputs.Register(path);
    outputs.Append(id, "one\r\n");
    outputs.Append(id, "two\r\n");
    EXPECT_EQ(outputs.FailedPaths(), Paths{});
    // FailedPaths writes everything out first.
    EXPECT_EQ(ReadFile(path), "OLD\r\none\r\ntwo\r\n");
    outputs.Append(id, "three\r\n");
  }
  EXPECT_EQ(ReadFile(path), "OLD\r\none\r\ntwo\r\nthree\r\n");
}

TEST(OutputFiles, AFileIsCreatedOnlyByItsFirstRecord) {
  TempDir dir;
  {
    OutputFiles outputs;
    outputs.Register(dir / "never.txt");
    const auto id = outputs.Register(dir / "later.txt");
    EXPECT_FALSE(fs::exists(dir / "later.txt"));
    outputs.Append(id, "x");
  }
  EXPECT_FALSE(fs::exists(dir / "never.txt"));
  EXPECT_EQ(ReadFile(dir / "later.txt"), "x");
}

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
    fs::remove(path);
    {
      OutputFiles outputs;
      const auto a = outputs.Register(path);
      const auto b = outputs.Register(other);
      outputs.Append(a, "1\r\n");
      outputs.Append(b, "2\r\n");
      outputs.Append(a, "3\r\n");
      outputs.Append(b, "4\r\n");
      EXPECT_EQ(outputs.FailedPaths(), Paths{});
    }
    EXPECT_EQ(ReadFile(path), "1\r\n2\r\n3\r\n4\r\n");
  }
}

TEST(OutputFiles, LargeRecordsInterleaveWhole) {
  TempDir dir;
  const std::string path = dir / "big.txt";
  std::string expected;
  {
    OutputFiles outputs;
    const auto a = outputs.Register(path);
    const auto b = outputs.Register(dir / "./big.txt");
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
  }
  EXPECT_EQ(ReadFile(path), expected);
}

TEST(OutputFiles, ABlankPathMeansNoOutput) {
  // Works inside the temporary directory, where a relative blank name would land.
  TempDir dir;
  const fs::path previous = fs::current_path();
  fs::current_path(dir.Path());
  {
    OutputFiles outputs;
    for (const std::string path : {"", " ", "  \t"}) {
      const auto id = outputs.Register(path);
      outputs.Append(id, "lost\r\n");
    }
    EXPECT_EQ(outputs.FailedPaths(), Paths{});
  }
  fs::current_path(previous);
  EXPECT_TRUE(fs::is_empty(dir.Path()));
}

TEST(OutputFiles, FailuresAreReportedOncePerOutputInRegistrationOrder) {
  TempDir dir;
  fs::create_directory(dir / "a-directory");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const std::string missingDir = dir / "missing/out.txt";
  const std::string directory = dir / "a-directory";
  const std::string good = dir / "good.txt";
  const std::string fifo = dir / "fifo";
  OutputFiles outputs;
  const auto bad1 = outputs.Register(missingDir);
  const auto ok = outputs.Register(good);
  const auto untried = outputs.Register(dir / "missing/never.txt");
  const auto dirOut = outputs.Register(directory);
  const auto bad2 = outputs.Register(missingDir);
  // A FIFO without a reader fails at once instead of stalling the run.
  const auto fifoOut = outputs.Register(fifo);
  (void)untried;
  // Written in an order other than the registration order, several times each.
  for (int i = 0; i < 3; ++i) {
    outputs.Append(fifoOut, "x");
    outputs.Append(bad2, "x");
    outputs.Append(dirOut, "x");
    outputs.Append(ok, "ok\r\n");
    outputs.Append(bad1, "x");
  }
  EXPECT_EQ(outputs.FailedPaths(), (Paths{missingDir, directory, missingDir, fifo}));
  EXPECT_EQ(outputs.FailedPaths(), (Paths{missingDir, directory, missingDir, fifo}));
  EXPECT_EQ(ReadFile(good), "ok\r\nok\r\nok\r\n");
  EXPECT_TRUE(fs::is_directory(directory));
  EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST(OutputFiles, AWriteThatFailsIsReportedForEveryOutputSharingTheFile) {
  TempDir dir;
  const std::string full = dir / "full";
  const std::string null = dir / "null";
  if (!MakeDevice(full, 1, 7) || !MakeDevice(null, 1, 3)) {
    GTEST_SKIP() << "cannot create a device node here";
  }
  OutputFiles outputs;
  const auto full1 = outputs.Register(full);
  const auto nullOut = outputs.Register(null);
  const auto full2 = outputs.Register(dir / "./full");
  // One record big enough to be written out before the end, then small ones.
  outputs.Append(full2, std::string(100000, 'f'));
  for (int i = 0; i < 3; ++i) {
    outputs.Append(full1, "x");
    outputs.Append(nullOut, "x");
    outputs.Append(full2, "x");
  }
  EXPECT_EQ(outputs.FailedPaths(), (Paths{full, dir / "./full"}));
  EXPECT_TRUE(fs::is_character_file(full));
  EXPECT_TRUE(fs::is_character_file(null));
}

TEST(OutputFiles, AnOutputThatWasNeverWrittenIsNeverReported) {
  TempDir dir;
  OutputFiles outputs;
  outputs.Register(dir / "missing/a.txt");
  outputs.Register(dir / "a-fifo");
  ASSERT_EQ(::mkfifo((dir / "a-fifo").c_str(), 0600), 0);
  EXPECT_EQ(outputs.FailedPaths(), Paths{});
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST(OutputFiles, AFailedWriteDoesNotStopAnotherOutput) {
  TempDir dir;
  const std::string good = dir / "good.txt";
  if (!MakeDevice(dir / "full", 1, 7)) GTEST_SKIP() << "cannot create a device node here";
  {
    OutputFiles outputs;
    const auto full = outputs.Register(dir / "full");
    const auto ok = outputs.Register(good);
    outputs.Append(full, std::string(70000, 'f'));
    outputs.Append(ok, "1");
    outputs.Append(full, "more");
    outputs.Append(ok, "2");
    EXPECT_EQ(outputs.FailedPaths(), Paths{dir / "full"});
  }
  EXPECT_EQ(ReadFile(good), "12");
}

}  // namespace
}  // namespace harvane
