// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/file_locations.h"

#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"

namespace harvane {
namespace {

bool SomethingAt(const std::string& path) {
  // CanNameFile comes first, so a path holding a NUL never reaches the system. Links are not
  // followed, so a dangling link counts as something there.
  return CanNameFile(path) && StatusOf(path, false).has_value();
}

// The value when it is an absolute path, without trailing slashes; nothing otherwise.
std::optional<std::string> AbsoluteFolder(const std::optional<std::string>& value) {
  // Unset, empty, relative and NUL-holding values are all treated as if the variable were not set.
  if (!value || value->empty() || value->front() != '/' || !CanNameFile(*value)) {
    return std::nullopt;
  }
  std::string folder = *value;
  // "/usr//" becomes "/usr". A value made only of slashes becomes "/", which the next step clears
  // so that appending "/harvane" cannot give "//harvane".
  while (folder.size() > 1 && folder.back() == '/')
    folder.pop_back();
  if (folder == "/") folder.clear();
  return folder;
}

std::optional<std::string> Variable(const LocationEnvironment& environment, const char* name) {
  // An environment with no variable function acts as if no variable were set.
  if (!environment.Variable) return std::nullopt;
  return environment.Variable(name);
}

std::optional<std::string> HomeFolder(const LocationEnvironment& environment) {
  // HOME wins whenever it is usable. The account entry is asked only after that, and its value
  // must pass the same test.
  if (auto home = AbsoluteFolder(Variable(environment, "HOME"))) return home;
  if (environment.AccountHome) return AbsoluteFolder(environment.AccountHome());
  return std::nullopt;
}

// $name when usable, else the home folder followed by fallback.
std::optional<std::string> BaseFolder(const LocationEnvironment& environment, const char* name,
                                      std::string_view fallback) {
  if (auto folder = AbsoluteFolder(Variable(environment, name))) return folder;
  // With HOME=/home/u and XDG_CONFIG_HOME unset, this gives "/home/u/.config".
  if (auto home = HomeFolder(environment)) return *home + std::string(fallback);
  return std::nullopt;
}

}  // namespace

LocationEnvironment ProcessEnvironment(std::string executablePath) {
  LocationEnvironment environment;
  environment.ExecutablePath = std::move(executablePath);
  environment.Variable = EnvironmentVariable;
  environment.AccountHome = AccountHome;
  return environment;
}

FileLocations DecideFileLocations(const LocationEnvironment& environment) {
  FileLocations locations;
  const std::string& exe = environment.ExecutablePath;
  const std::size_t slash = exe.rfind('/');
  // An executable path with no slash, an empty one included, gives "." (the working folder).
  // "/harvane" gives "" (the root), so the file paths become "/OstrelLogProcess.rst" and the like.
  locations.AppDir = slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
  const std::string besideSettings = locations.AppDir + "/" + kSettingsFileName;
  const std::string besideErrors = locations.AppDir + "/" + kErrorsFileName;

  // With no executable path, the working folder is not searched for a marker, but it is still used
  // when no home folder can be found.
  const bool knownFolder = !exe.empty();
  const bool marked = knownFolder && (SomethingAt(besideSettings) ||
                                      SomethingAt(locations.AppDir + "/" + kPortableMarkerName));
  const std::optional<std::string> config = BaseFolder(environment, "XDG_CONFIG_HOME", "/.config");
  const std::optional<std::string> data = BaseFolder(environment, "XDG_DATA_HOME", "/.local/share");
  // Both base folders are needed. If either one is missing, both files go beside the executable,
  // so they are never split between two places.
  if (marked || !config || !data) {
    locations.SettingsPath = besideSettings;
    locations.ErrorsPath = besideErrors;
    locations.Portable = true;
    return locations;
  }
  // For example, a config folder of "/home/u/.config" gives
  // "/home/u/.config/harvane/OstrelLogProcess.rst".
  locations.SettingsPath = *config + "/harvane/" + kSettingsFileName;
  locations.ErrorsPath = *data + "/harvane/" + kErrorsFileName;
  return locations;
}

bool MakeFolderFor(const std::string& filePath) {
  const std::size_t slash = filePath.rfind('/');
  // A bare file name lives in the working folder and "/name" lives in the root; neither has a
  // folder to make.
  if (slash == std::string::npos || slash == 0) return true;  // the working folder or the root
  const std::string folder = filePath.substr(0, slash);
  if (IsDirectory(folder)) return true;
  // A folder path holding a NUL is refused before any system call is made.
  if (!CanNameFile(folder)) return false;
  // Each missing step from the top down; one that exists already is fine.
  for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    const std::string step = folder.substr(0, end);
    // MakeFolder also returns true when something is already at a step, and stops only on a real
    // failure.
    if (!MakeFolder(step)) return false;
    if (end == std::string::npos) break;
  }
  // The final check catches a step that held a file rather than a folder, which MakeFolder passed
  // as already there.
  return IsDirectory(folder);
}

}  // namespace harvane
