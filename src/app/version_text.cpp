// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/version_text.h"

#include "build_revision.h"
#include "engine/text_scan.h"

#ifndef HARVANE_VERSION
#define HARVANE_VERSION "unknown"
#endif
#ifndef HARVANE_COPYRIGHT_YEAR
#define HARVANE_COPYRIGHT_YEAR "2026"
#endif

namespace harvane {

// Returns the version text one line at a time, each ending in a newline: name and version,
// revision, text-scan mode, each of moreLines, then the licence notice; the batch command passes
// no extra lines.
std::string VersionText(std::string_view program, const std::vector<std::string>& moreLines) {
  std::string text(program);
  // HARVANE_VERSION must expand to a string literal, since it is joined to the adjacent literal at
  // compile time.
  text.append(" (Harvane Log Pre-Processor) " HARVANE_VERSION "\n");
  text.append("Built from git revision " HARVANE_REVISION "\n");
#if HARVANE_SSE2_SCANS
  // The scan mode is fixed when the build is compiled, by HARVANE_SSE2_SCANS.
  text.append("Fast text scan: on (SSE2, 16 bytes at a time)\n");
#else
  text.append("Fast text scan: off (a byte at a time)\n");
#endif
  for (const std::string& line : moreLines)
    text.append(line).append("\n");
  text.append("Copyright (C) " HARVANE_COPYRIGHT_YEAR
              " The Harvane developers.\n"
              "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
              "This is free software: you are free to change and redistribute it.\n"
              "There is NO WARRANTY, to the extent permitted by law.\n");
  return text;
}

}  // namespace harvane
