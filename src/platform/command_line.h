// SPDX-License-Identifier: GPL-3.0-or-later
// A program's command line read by the system's own conventions (on POSIX: getopt_long's GNU
// forms).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace harvane {

// One option a program takes: its long name, whether it takes an argument, and its code: the
// character of its short form, or 256 and beyond for an option with no short form.
struct CommandOption {
  const char* Name;
  bool TakesArgument;
  int Code;
};

// An option met on the command line, in the order met.
struct GivenOption {
  int Code;
  std::string Argument;
};

// Reads arguments (the program's name first) against options: bundled short flags, -sFILE and
// -s FILE, --name=FILE and --name FILE, unique prefixes of long names, options after other
// arguments and "--". With report set, each problem is printed on standard error under program.
// Returns whether every argument was a good option; given gets the good ones, and unexpected the
// first argument that is not an option, if any.
bool ReadCommandLine(const std::vector<std::string>& arguments,
                     std::span<const CommandOption> options, std::string_view program, bool report,
                     std::vector<GivenOption>& given, std::optional<std::string>& unexpected);

}  // namespace harvane
