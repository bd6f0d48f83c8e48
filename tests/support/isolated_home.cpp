// SPDX-License-Identifier: GPL-3.0-or-later
// Linked into every test program: HOME points at a scratch folder for the whole process, and the
// XDG base variables are unset, so that no test (nor a program it starts) reads or writes the
// files of the person running the tests.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

class IsolatedHome {
 public:
  IsolatedHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "harvane-home-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    ::setenv("HOME", path_.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
  }
  ~IsolatedHome() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  IsolatedHome(const IsolatedHome&) = delete;
  IsolatedHome& operator=(const IsolatedHome&) = delete;

 private:
  std::string path_;
};

const IsolatedHome home;

}  // namespace
