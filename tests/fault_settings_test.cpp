// SPDX-License-Identifier: GPL-3.0-or-later
// Settings files that are not what a save writes: a directory, a FIFO, a device, a file beyond
// 16 MiB, one with 5 MB lines, one cut short and one with NUL bytes. The loader over the start-up
// controls ends with its own message or none; the batch command stops at a load failure and never
// waits on a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "setup/form_state.h"
#include "setup/settings_file.h"
#include "support/run_program.h"
#include "support/run_settings.h"
#include "support/temp_dir.h"

namespace harvane {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::CallAndNameSettings;
using testing::Outcome;
using testing::ReadFile;
using testing::RunBatch;
using testing::RunProgram;
using testing::RunSettings;
using testing::TempDir;
using testing::WriteFile;

// Lines this long still fit three times into the 16 MiB a settings file may hold.
constexpr std::size_t kFiveMegabytes = 5 * 1024 * 1024;

TDateTime FixedNow() {
  return EncodeDate(2011, 8, 1) + EncodeTime(9, 0, 0, 0);
}

// Every value the settings file carries, read from the controls.
std::array<std::string, kSettingCount> Values(const SettingsControls& controls) {
  std::array<std::string, kSettingCount> values;
  for (const SettingDefinition& definition : SettingDefinitions())
    values[static_cast<std::size_t>(definition.Key)] = SettingValue(controls, definition);
  return values;
}

// The start-up controls and a load of one file into them.
struct Startup {
  FormState state = StartupFormState(2011);
  FormStateControls controls{state, FixedNow};

  SettingsLoadResult Load(const std::string& path) { return LoadSettings(path, controls); }
  std::string Value(SettingKey key) const { return SettingValue(controls, DefinitionOf(key)); }
};

constexpr const char* kLog =
    "CALLSIGN: G4AAA\r\n"
    "NAME: Alan\r\n"
    "SOAPBOX: Fine\r\n"
    "QSO: 7025 CW 2011-08-20 1201 G4AAA 599 001 G3XYZ 599 017\r\n"
    "QSO: 3550 CW 2011-08-20 2015 G4AAA 599 002 G3XYZ 599 018\r\n";

// A log, an output folder and the lines of a settings file that processes them.
class FaultSettingsTest : public ::testing::Test {
 protected:
  FaultSettingsTest() {
    WriteFile(dir / "logs/g4aaa.log", kLog);
    fs::create_directories(dir / "out");
  }

  // KEY=VALUE lines with CR LF; a value given in `replace` stands in for the key's usual one.
  std::string Lines(const std::vector<std::pair<std::string, std::string>>& replace = {}) const {
    RunSettings settings = CallAndNameSettings(dir.Path().string());
    for (const auto& [key, value] : replace)
      settings.Set(key, value);
    return settings.Text();
  }

  // The batch run over the settings file; its errors file lies in the scratch folder.
  Outcome Batch(const std::string& settings) const {
    return RunBatch({"--settings", settings, "--errors", errors});
  }

  // The totals of a run over the one good log, and the four closing lines; its two QSO lines
  // are not written when no QSO file is set.
  std::string Closing(bool qsoFiles = true) const {
    return std::string("Logs: 1 read, 0 could not be opened, 0 skipped\n") +
           (qsoFiles ? "QSO lines: 2 read, 2 in processed periods, "
                     : "QSO lines: 2 read, 0 in processed periods, 2 not written (no file), ") +
           "0 in other periods, 0 errors (0 not in any "
           "period, 0 incomplete, 0 out of band, 0 invalid date or time)\n"
           " \n \nQSO Errors are written to the following file\n" +
           errors + "\n";
  }

  void ExpectCompleteOutputs() const {
    EXPECT_EQ(ReadFile(dir / "out/header.txt"), "G4AAA,Alan\r\n");
    EXPECT_EQ(ReadFile(dir / "out/soapbox.txt"), "G4AAA--\r\n Fine\r\n\r\n\r\n");
    EXPECT_EQ(ReadFile(dir / "out/p1.txt"), "40 2011-08-20 1201 G4AAA 599 001 G3XYZ 599 017\r\n");
    EXPECT_EQ(ReadFile(dir / "out/p2.txt"), "80 2011-08-20 2015 G4AAA 599 002 G3XYZ 599 018\r\n");
    EXPECT_FALSE(fs::exists(dir / "out/p3.txt"));
    EXPECT_FALSE(fs::exists(errors));
  }

  // Nothing of a refused run reached the disk.
  void ExpectNothingWritten() const {
    EXPECT_TRUE(fs::is_empty(dir / "out"));
    EXPECT_FALSE(fs::exists(errors));
  }

  TempDir dir;
  const std::string errors = dir / "errors.txt";
  const std::string kRunOut = "Processing: G4AAA.LOG\n";
  const std::string kAdvisory = "Each period's QSOs will be written to a separate file -- Ok?\n";
};

TEST_F(FaultSettingsTest, ASettingsFileThatIsADirectoryCannotBeOpened) {
  const std::string path = dir / "OstrelLogProcess.rst";
  fs::create_directory(path);

  Startup startup;
  const auto before = Values(startup.controls);
  const SettingsLoadResult result = startup.Load(path);
  EXPECT_TRUE(result.Failed());
  EXPECT_EQ(result.Message, "Cannot open file " + path);
  EXPECT_EQ(Values(startup.controls), before);

  // The batch command stops there.
  const Outcome batch = Batch(path);
  EXPECT_EQ(batch.Exit, 2);
  EXPECT_EQ(batch.Out, "");
  EXPECT_EQ(batch.Err, "logprocess-batch: Cannot open the settings file (" + path + ")\n");
  ExpectNothingWritten();
  EXPECT_TRUE(fs::is_directory(path));
}

TEST_F(FaultSettingsTest, SpecialAndOversizedFilesAreRefusedWithoutWaiting) {
  ASSERT_EQ(::mkfifo((dir / "fifo.rst").c_str(), 0600), 0);
  fs::create_symlink(dir / "fifo.rst", dir / "fifo-link.rst");
  // A whole settings file padded beyond the limit with a line that names no key.
  WriteFile(dir / "huge.rst", Lines() + std::string(kSettingsFileLimit, 'p'));
  for (const std::string& path :
       {dir / "fifo.rst", dir / "fifo-link.rst", "/dev/zero"s, "/dev/urandom"s, dir / "huge.rst"}) {
    const Outcome batch = Batch(path);
    EXPECT_EQ(batch.Exit, 2) << path;
    EXPECT_EQ(batch.Out, "") << path;
    EXPECT_EQ(batch.Err, "logprocess-batch: Cannot open the settings file (" + path + ")\n");
    ExpectNothingWritten();
  }
}

TEST_F(FaultSettingsTest, AFifoBesideTheExecutableIsRefusedWithoutWaiting) {
  fs::create_directories(dir / "bin");
  const std::string exe = dir / "bin/logprocess-batch";
  fs::copy_file(HARVANE_BATCH_EXE, exe);
  ASSERT_EQ(::mkfifo((dir / "bin/OstrelLogProcess.rst").c_str(), 0600), 0);
  const Outcome batch = RunProgram({exe, "--errors", errors});
  EXPECT_EQ(batch.Exit, 2);
  EXPECT_EQ(batch.Err, "logprocess-batch: Cannot open the settings file (" +
                           (dir / "bin/OstrelLogProcess.rst") + ")\n");
  ExpectNothingWritten();
}

TEST_F(FaultSettingsTest, AFileCutShortKeepsTheStartUpValuesAndSaysWhichKeysItLacks) {
  // Cut in the middle of key 21's line: keys 21 to 33 are missing, and the five added later,
  // which mean their defaults without a word.
  std::string text = Lines();
  text.resize(text.find("HDR_COL1=") + 5);
  const std::string path = dir / "cut.rst";
  WriteFile(path, text);
  const Outcome batch = Batch(path);
  std::string notes;
  for (std::size_t key = static_cast<std::size_t>(SettingKey::kHdrCol1); key < kSettingCount;
       ++key) {
    if (SettingDefinitions()[key].Added) continue;
    notes += "logprocess-batch: " + path + ": no " + std::string(SettingDefinitions()[key].Name) +
             " line, the default is used\n";
  }
  EXPECT_EQ(batch.Exit, 0);
  // The start-up values: no output paths, kHz converted, separate QSO files.
  EXPECT_EQ(batch.Err,
            notes +
                "NOTE:Header information will not be captured -- Ok?\n"
                "NOTE:Soapbox information will not be captured -- Ok?\n"
                "There is no QSO file for Period 1: its QSOs will not be written -- Ok?\n"
                "There is no QSO file for Period 2: its QSOs will not be written -- Ok?\n"
                "There is no QSO file for Period 3: its QSOs will not be written -- Ok?\n" +
                kAdvisory);
  EXPECT_EQ(batch.Out, kRunOut + Closing(false));
  // Had the missing separator been applied as an empty value, the load would have failed.
  ExpectNothingWritten();

  // An index key that is there but empty is a load failure, named with the file and the key.
  WriteFile(path, Lines({{"PROCESS_PERIOD_INDEX", ""}}));
  const Outcome empty = Batch(path);
  EXPECT_EQ(empty.Exit, 2);
  EXPECT_EQ(empty.Err, "logprocess-batch: " + path +
                           ": PROCESS_PERIOD_INDEX: '' is not a valid integer value\n");
}

TEST_F(FaultSettingsTest, FiveMegabyteLinesLoadAndTheRunGoesOn) {
  const std::string path = dir / "long.rst";
  const std::string junk(kFiveMegabytes, 'J');
  const std::string longValue = dir / ("out/" + std::string(kFiveMegabytes, 'D'));
  // A line without "=", a key name of 5 MB and a value of 5 MB, before and among the keys.
  WriteFile(path, junk + "\r\n" + std::string(kFiveMegabytes, 'K') + "=YES\r\n" +
                      Lines({{"DESTINATION_DIR", longValue}}));

  Startup startup;
  const SettingsLoadResult result = startup.Load(path);
  EXPECT_EQ(result.Outcome, SettingsLoadResult::Status::kApplied);
  EXPECT_EQ(result.Message, "");
  EXPECT_EQ(startup.state.ebDestinationDir, longValue);
  EXPECT_EQ(startup.state.ebSourceDir, dir / "logs");
  EXPECT_EQ(startup.Value(SettingKey::kWantsMode), "NO");
  EXPECT_EQ(startup.Value(SettingKey::kHdrOutFile), dir / "out/header.txt");

  EXPECT_EQ(result.UnknownKeyLines,
            (std::vector<UnknownKeyLine>{{2, std::string(kUnknownKeyShown, 'K') + "..."}}));

  // The batch command names the long key by its first characters.
  const Outcome batch = Batch(path);
  EXPECT_EQ(batch.Exit, 0);
  EXPECT_EQ(batch.Err, "logprocess-batch: " + path + ": line 2: unknown key " +
                           std::string(kUnknownKeyShown, 'K') + "..., ignored\n" + kAdvisory);
  EXPECT_EQ(batch.Out, kRunOut + Closing());
  ExpectCompleteOutputs();
}

TEST_F(FaultSettingsTest, FiveMegabyteIndexValuesConvertOrFailWithTheirText) {
  const std::string path = dir / "index.rst";
  const std::string nines(kFiveMegabytes, '9');
  WriteFile(path, Lines({{"PROCESS_PERIOD_INDEX", std::string(kFiveMegabytes, '0') + "2"},
                         {"COL_SEP_INDEX", nines}}));

  Startup startup;
  const auto before = Values(startup.controls);
  const SettingsLoadResult result = startup.Load(path);
  EXPECT_TRUE(result.Failed());
  EXPECT_EQ(result.Message, "'" + nines + "' is not a valid integer value");
  EXPECT_EQ(startup.state.rgProcessPeriods.Index, 2);
  EXPECT_EQ(startup.state.ebSourceDir, dir / "logs");
  // The failing key and every key after it keep their start-up values.
  const auto after = Values(startup.controls);
  for (std::size_t key = static_cast<std::size_t>(SettingKey::kColSepIndex); key < kSettingCount;
       ++key) {
    EXPECT_EQ(after[key], before[key]) << SettingDefinitions()[key].Name;
  }
}

TEST_F(FaultSettingsTest, NulBytesAreOrdinaryCharactersOfKeysAndValues) {
  const std::string path = dir / "nul.rst";
  WriteFile(path, "\0\0\0\r\n"s + "WANTS_MODE\0=YES\r\n"s +
                      Lines({{"DESTINATION_DIR", "/out\0put"s},
                             {"WANTS_CONVERT_KHZ", "YES\0"s},
                             {"WANTS_MODE", "\0YES"s},
                             {"HDR_COL2", "NAME\0"s},
                             {"PERIOD1_START_TIME",
                              "12\0"
                              "00"s}}));

  Startup startup;
  const SettingsLoadResult result = startup.Load(path);
  EXPECT_EQ(result.Outcome, SettingsLoadResult::Status::kApplied);
  EXPECT_EQ(startup.state.ebDestinationDir, "/out\0put"s);
  EXPECT_FALSE(startup.state.ckbConvertKHz);
  EXPECT_FALSE(startup.state.ckbIncludeMode);
  EXPECT_EQ(startup.state.cbHeader2.Index, -1);
  EXPECT_EQ(startup.state.cbPeriod1StartTime.Index, -1);
  EXPECT_EQ(startup.state.ebSourceDir, dir / "logs");
  EXPECT_EQ(startup.Value(SettingKey::kQsoOutFile3), dir / "out/p3.txt");
}

TEST_F(FaultSettingsTest, ANulByteInAnIndexValueStopsTheLoadWithThatValue) {
  const std::string path = dir / "nul_index.rst";
  WriteFile(path, Lines({{"PROCESS_PERIOD_INDEX", "2\0"s}}));

  Startup startup;
  const auto before = Values(startup.controls);
  const SettingsLoadResult result = startup.Load(path);
  EXPECT_TRUE(result.Failed());
  EXPECT_EQ(result.Message, "'2\0' is not a valid integer value"s);
  EXPECT_EQ(startup.state.ebPeriod1StartDate, "20-Aug-2011");
  EXPECT_EQ(startup.state.rgProcessPeriods.Index, 0);
  EXPECT_EQ(startup.state.ebSourceDir, before[static_cast<std::size_t>(SettingKey::kSourceDir)]);

  // The batch command stops there, naming the file and the key.
  const Outcome batch = Batch(path);
  EXPECT_EQ(batch.Exit, 2);
  EXPECT_EQ(batch.Out, "");
  EXPECT_EQ(batch.Err, "logprocess-batch: " + path +
                           ": PROCESS_PERIOD_INDEX: '2\0' is not a valid integer value\n"s);
  ExpectNothingWritten();
}

TEST_F(FaultSettingsTest, TheBatchRunReadsPastNulBytes) {
  const std::string path = dir / "nul_run.rst";
  WriteFile(path, "\0\0\0\r\n"s + Lines({{"DESTINATION_DIR", "\0"s}, {"WANTS_MODE", "YES\0"s}}) +
                      "SOURCE_DIR=\0\r\n"s);
  const Outcome batch = Batch(path);
  EXPECT_EQ(batch.Exit, 0);
  EXPECT_EQ(batch.Err, kAdvisory);
  EXPECT_EQ(batch.Out, kRunOut + Closing());
  ExpectCompleteOutputs();
}

TEST_F(FaultSettingsTest, APeriodDateWithANulByteIsReportedWhole) {
  const std::string path = dir / "nul_date.rst";
  WriteFile(path, Lines({{"PERIOD1_START_DATE", "20-Aug-2011\0x"s}}));
  const Outcome batch = Batch(path);
  EXPECT_EQ(batch.Exit, 2);
  EXPECT_EQ(batch.Out, "");
  EXPECT_EQ(batch.Err,
            "logprocess-batch: ERROR: Period 1 start date '20-Aug-2011\0x' is not a date like "
            "20-Aug-2011\n"s);
  ExpectNothingWritten();
}

TEST_F(FaultSettingsTest, ASourceDirectoryWithANulByteDoesNotExist) {
  // The text before the NUL names a directory of logs, the whole text names nothing.
  const std::string path = dir / "nul_source.rst";
  WriteFile(path, Lines({{"SOURCE_DIR", dir / "logs" + "\0/elsewhere"s}}));
  const Outcome batch = Batch(path);
  EXPECT_EQ(batch.Exit, 2);
  EXPECT_EQ(batch.Out, "");
  // The path is shown with its NUL byte as "?".
  EXPECT_EQ(batch.Err, "logprocess-batch: ERROR: Source directory does not exist (" + dir / "logs" +
                           "?/elsewhere)\n");
  ExpectNothingWritten();
}

}  // namespace
}  // namespace harvane
