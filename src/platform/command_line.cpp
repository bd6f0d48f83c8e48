// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/command_line.h"

#include <getopt.h>

namespace harvane {

bool ReadCommandLine(const std::vector<std::string>& arguments,
                     std::span<const CommandOption> options, std::string_view program, bool report,
                     std::vector<GivenOption>& given, std::optional<std::string>& unexpected) {
  // Each option gets a getopt_long entry that returns its code. Codes below 256 also get a short
  // letter, followed by ':' when an argument is needed: {"file", true, 'f'} adds "f:".
  std::vector<option> table;
  std::string shortOptions;
  for (const CommandOption& o : options) {
    table.push_back({o.Name, o.TakesArgument ? required_argument : no_argument, nullptr, o.Code});
    if (o.Code >= 256) continue;
    shortOptions.push_back(static_cast<char>(o.Code));
    if (o.TakesArgument) shortOptions.push_back(':');
  }
  // getopt_long finds the end of its table by an all-zero entry.
  table.push_back({nullptr, 0, nullptr, 0});

  // getopt_long takes mutable char pointers and may reorder them, so it works on a copy. The first
  // word becomes program so that reported problems carry that name.
  std::vector<std::string> words = arguments;
  if (words.empty()) words.emplace_back();
  words[0] = std::string(program);
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  optind = 0;  // a full restart of getopt's scan
  opterr = report ? 1 : 0;
  bool good = true;
  int code = 0;
  while ((code = ::getopt_long(argc, argv.data(), shortOptions.c_str(), table.data(), nullptr)) !=
         -1) {
    // These codes mark a bad option or a missing argument; they go into no GivenOption.
    if (code == '?' || code == ':') {
      good = false;
    } else {
      given.push_back({code, optarg != nullptr ? std::string(optarg) : std::string()});
    }
  }
  unexpected.reset();
  // Non-option words are moved behind the options, so optind points at the first one. It is copied
  // out because argv points into words.
  if (optind < argc) {
    unexpected = argv[optind];
    good = false;
  }
  return good;
}

}  // namespace harvane
