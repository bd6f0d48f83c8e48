// SPDX-License-Identifier: GPL-3.0-or-later
// Where the settings and errors files live: beside the executable for a portable copy, otherwise
// in the user's XDG base folders; and the folders made on first use.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "setup/file_locations.h"
#include "support/temp_dir.h"

namespace harvane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteFile;

// An environment of the variables given and an account home, for an executable in folder/bin.
LocationEnvironment Environment(const std::string& exe,
                                const std::map<std::string, std::string>& variables,
                                std::string accountHome = "/account") {
  // DecideFileLocations sees the executable only through ExecutablePath and the two callbacks, so
  // each case controls every input the decision reads.
  LocationEnvironment environment;
  environment.ExecutablePath = exe;
  // The map is captured by copy, so the callback stays valid after the caller's map is gone. A
  // name absent from the map gives nullopt, which the cases keep apart from a variable set to an
  // empty string.
  environment.Variable = [variables](const char* name) -> std::optional<std::string> {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
  // An empty accountHome stands for an account with no home folder, as in the last two rows of the
  // decision table.
  environment.AccountHome = [accountHome] { return accountHome; };
  return environment;
}

// Each row builds a fresh bin folder, puts at most one thing beside the executable, and checks all
// four fields of the decision.
TEST(FileLocationsTest, EachRuleOfTheDecision) {
  TempDir dir;
  const std::string bin = dir / "bin";
  const std::string exe = bin + "/logprocess-batch";
  const std::string besideSettings = bin + "/OstrelLogProcess.rst";
  const std::string besideErrors = bin + "/OstrelLogProcErrors.txt";
  const std::map<std::string, std::string> xdg = {
      {"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/cfg"}, {"XDG_DATA_HOME", "/data"}};
  // What the executable's folder holds before deciding: nothing, a portable marker file, a marker
  // that is a symlink to a missing target, a settings file, or only an errors file.
  enum class Beside { kNothing, kMarker, kMarkerLink, kSettings, kErrorsOnly };
  struct Case {
    const char* Name;
    Beside Holds;
    std::map<std::string, std::string> Variables;
    std::string AccountHome;
    std::string Settings;
    std::string Errors;
  };
  // Both user paths end in the harvane folder, and a row prefixes them with its config or data
  // base; for example "/cfg" + user gives /cfg/harvane/OstrelLogProcess.rst.
  const std::string user = "/harvane/OstrelLogProcess.rst";
  const std::string userErrors = "/harvane/OstrelLogProcErrors.txt";
  // A marker or settings file beside the executable makes the copy portable. Otherwise an absolute
  // XDG variable wins, and an empty or relative one falls back to HOME/.config or
  // HOME/.local/share. A missing or relative HOME falls back to the account home. With no home and
  // XDG_DATA_HOME unset, both files go beside the executable, even with XDG_CONFIG_HOME set.
  // Trailing slashes drop: /home/u// gives /home/u/.local/share.
  const Case cases[] = {
      {"portable marker", Beside::kMarker, xdg, "/account", besideSettings, besideErrors},
      {"marker as a dangling link", Beside::kMarkerLink, xdg, "/account", besideSettings,
       besideErrors},
      {"settings beside the executable", Beside::kSettings, xdg, "/account", besideSettings,
       besideErrors},
      {"an errors file alone keeps nothing beside", Beside::kErrorsOnly, xdg, "/account",
       "/cfg" + user, "/data" + userErrors},
      {"XDG variables set", Beside::kNothing, xdg, "/account", "/cfg" + user, "/data" + userErrors},
      {"XDG variables unset",
       Beside::kNothing,
       {{"HOME", "/home/u"}},
       "/account",
       "/home/u/.config" + user,
       "/home/u/.local/share" + userErrors},
      {"XDG variables empty",
       Beside::kNothing,
       {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", ""}, {"XDG_DATA_HOME", ""}},
       "/account",
       "/home/u/.config" + user,
       "/home/u/.local/share" + userErrors},
      {"relative XDG variables are ignored",
       Beside::kNothing,
       {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "cfg"}, {"XDG_DATA_HOME", "./data"}},
       "/account",
       "/home/u/.config" + user,
       "/home/u/.local/share" + userErrors},
      {"trailing slashes",
       Beside::kNothing,
       {{"HOME", "/home/u//"}, {"XDG_CONFIG_HOME", "/cfg/"}},
       "/account",
       "/cfg" + user,
       "/home/u/.local/share" + userErrors},
      {"no HOME: the account's home",
       Beside::kNothing,
       {},
       "/account",
       "/account/.config" + user,
       "/account/.local/share" + userErrors},
      {"relative HOME: the account's home",
       Beside::kNothing,
       {{"HOME", "home"}},
       "/account",
       "/account/.config" + user,
       "/account/.local/share" + userErrors},
      {"XDG variables need no home",
       Beside::kNothing,
       {{"XDG_CONFIG_HOME", "/cfg"}, {"XDG_DATA_HOME", "/data"}},
       "",
       "/cfg" + user,
       "/data" + userErrors},
      {"no home at all: beside the executable",
       Beside::kNothing,
       {{"XDG_CONFIG_HOME", "/cfg"}},
       "",
       besideSettings,
       besideErrors},
  };
  // Removing and recreating bin keeps a marker or file from one row out of the next.
  for (const Case& c : cases) {
    fs::remove_all(bin);
    fs::create_directories(bin);
    WriteFile(exe, "an executable");
    switch (c.Holds) {
      case Beside::kNothing:
        break;
      case Beside::kMarker:
        WriteFile(bin + "/portable", "");
        break;
      case Beside::kMarkerLink:
        // The link points at a path that does not exist, yet the row still expects portable
        // locations, so the marker counts by its own entry, not by its target.
        fs::create_symlink(dir / "nowhere", bin + "/portable");
        break;
      case Beside::kSettings:
        WriteFile(besideSettings, "");
        break;
      case Beside::kErrorsOnly:
        WriteFile(besideErrors, "");
        break;
    }
    const FileLocations locations =
        DecideFileLocations(Environment(exe, c.Variables, c.AccountHome));
    // AppDir is the executable's folder in every row, wherever the files end up.
    EXPECT_EQ(locations.AppDir, bin) << c.Name;
    EXPECT_EQ(locations.SettingsPath, c.Settings) << c.Name;
    EXPECT_EQ(locations.ErrorsPath, c.Errors) << c.Name;
    // Portable is true exactly in the rows whose settings path is the one beside the executable,
    // the no-home fallback included.
    EXPECT_EQ(locations.Portable, c.Settings == besideSettings) << c.Name;
  }
}

// bin is made read-only after the executable is written, so it holds nothing else and cannot take
// a new file.
TEST(FileLocationsTest, AReadOnlyExecutableFolderSendsTheFilesToTheUser) {
  TempDir dir;
  WriteFile(dir / "bin/logprocess", "an executable");
  ::chmod((dir / "bin").c_str(), 0555);
  const FileLocations locations =
      DecideFileLocations(Environment(dir / "bin/logprocess", {{"HOME", dir / "home"}}));
  // Only HOME is set here, so both paths come from it, each under HOME/.config or
  // HOME/.local/share and then the harvane folder.
  EXPECT_FALSE(locations.Portable);
  EXPECT_EQ(locations.SettingsPath, dir / "home/.config/harvane/OstrelLogProcess.rst");
  EXPECT_EQ(locations.ErrorsPath, dir / "home/.local/share/harvane/OstrelLogProcErrors.txt");
  // Deciding makes nothing anywhere.
  EXPECT_FALSE(fs::exists(dir / "home"));
  ::chmod((dir / "bin").c_str(), 0755);
  // With write access back, the folder can be listed and later removed; its first entry must still
  // be the executable, so the decision left nothing in bin.
  EXPECT_EQ(fs::directory_iterator(dir / "bin")->path().filename(), "logprocess");
}

// With no variables and no account home, the files go beside the executable, so the spelling of
// its folder shows in the paths.
TEST(FileLocationsTest, AnExecutableInTheRootOrWithoutAFolder) {
  const auto root = DecideFileLocations(Environment("/logprocess", {}, ""));
  // An executable in / yields an empty AppDir. The settings path is that folder plus
  // /OstrelLogProcess.rst, which gives /OstrelLogProcess.rst.
  EXPECT_EQ(root.AppDir, "");
  EXPECT_EQ(root.SettingsPath, "/OstrelLogProcess.rst");
  const auto bare = DecideFileLocations(Environment("logprocess", {}, ""));
  // A bare file name has the working folder as its folder, spelt ./ in the path.
  EXPECT_EQ(bare.SettingsPath, "./OstrelLogProcess.rst");
  // An unknown executable has no folder to look in.
  const auto unknown = DecideFileLocations(Environment("", {{"HOME", "/h"}}));
  // HOME=/h gives /h/.config/harvane/OstrelLogProcess.rst.
  EXPECT_EQ(unknown.SettingsPath, "/h/.config/harvane/OstrelLogProcess.rst");
}

// ProcessEnvironment wraps the live process. The variable is set with setenv just before reading
// and unset afterwards, so it does not leak into later tests.
TEST(FileLocationsTest, TheProcessEnvironmentReadsTheRealVariables) {
  ::setenv("HARVANE_TEST_VARIABLE", "value", 1);
  const LocationEnvironment environment = ProcessEnvironment("/opt/bin/logprocess");
  EXPECT_EQ(environment.ExecutablePath, "/opt/bin/logprocess");
  EXPECT_EQ(environment.Variable("HARVANE_TEST_VARIABLE"), "value");
  // A variable that is not set reads as nullopt rather than as an empty string.
  EXPECT_EQ(environment.Variable("HARVANE_TEST_UNSET_VARIABLE"), std::nullopt);
  // Only non-emptiness is checked, since the account's home folder differs from one machine to
  // another.
  EXPECT_FALSE(environment.AccountHome().empty());
  ::unsetenv("HARVANE_TEST_VARIABLE");
}

// MakeFolderFor makes the folders a file path needs, not the file itself, and reports success as a
// bool.
TEST(MakeFolderForTest, MakesEachMissingFolderPrivate) {
  TempDir dir;
  const std::string file = dir / "home/.local/share/harvane/OstrelLogProcErrors.txt";
  EXPECT_TRUE(MakeFolderFor(file));
  EXPECT_TRUE(fs::is_directory(dir / "home/.local/share/harvane"));
  EXPECT_FALSE(fs::exists(file));
  // Masking with perms::all drops the special bits. The made folders checked here, .local and
  // harvane, are owner-only, mode 0700.
  EXPECT_EQ(fs::status(dir / "home/.local").permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(dir / "home/.local/share/harvane").permissions() & fs::perms::all,
            fs::perms::owner_all);
  // Already there; a file directly in the root or the working folder needs none.
  EXPECT_TRUE(MakeFolderFor(file));
  // The root and the working folder already exist, so a file directly in either returns true with
  // nothing to make.
  EXPECT_TRUE(MakeFolderFor("/OstrelLogProcess.rst"));
  EXPECT_TRUE(MakeFolderFor("OstrelLogProcess.rst"));
  // A file in the way.
  WriteFile(dir / "blocked", "");
  // blocked is a regular file, so harvane cannot be made under it and the call returns false.
  EXPECT_FALSE(MakeFolderFor(dir / "blocked/harvane/x.txt"));
}

}  // namespace
}  // namespace harvane
