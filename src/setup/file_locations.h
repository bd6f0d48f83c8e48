// SPDX-License-Identifier: GPL-3.0-or-later
// Where the settings file and the errors file live: beside the executable for a portable copy,
// otherwise in the user's XDG base directories. Both fronts take their paths from here.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace harvane {

inline constexpr const char* kSettingsFileName = "OstrelLogProcess.rst";
inline constexpr const char* kErrorsFileName = "OstrelLogProcErrors.txt";
// A file of this name beside the executable keeps both files there.
inline constexpr const char* kPortableMarkerName = "portable";

// What the decision reads from its surroundings, so that tests can stand in for the process.
struct LocationEnvironment {
  // The executable's full path; empty when unknown.
  std::string ExecutablePath;
  // An environment variable's value; nothing when it is not set.
  std::function<std::optional<std::string>(const char* name)> Variable;
  // The home folder of the user's account entry; empty when there is none.
  std::function<std::string()> AccountHome;
};

// The running process: getenv and the password database, with the executable path given.
LocationEnvironment ProcessEnvironment(std::string executablePath);

struct FileLocations {
  // The executable's folder, without a trailing "/" ("" for the root).
  std::string AppDir;
  std::string SettingsPath;
  std::string ErrorsPath;
  // True when both files lie beside the executable.
  bool Portable = false;
};

// Beside the executable when its folder already holds the settings file or the portable marker
// (anything of that name, even a dangling link). Otherwise $XDG_CONFIG_HOME/harvane/ for the
// settings and $XDG_DATA_HOME/harvane/ for the errors, defaulting to ~/.config and ~/.local/share;
// a variable that is empty or not an absolute path is ignored, and HOME falls back to the account's
// home. Without any usable home the files stay beside the executable. Nothing is created.
FileLocations DecideFileLocations(const LocationEnvironment& environment);

// Makes the missing folders above a file, each with mode 0700; true when the file's folder exists
// afterwards.
bool MakeFolderFor(const std::string& filePath);

}  // namespace harvane
