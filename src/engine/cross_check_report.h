// SPDX-License-Identifier: GPL-3.0-or-later
// The cross-check report: the QSOs that are not confirmed, or are dupes, as CSV.
#pragma once

#include <string>
#include <vector>

#include "engine/cross_check.h"

namespace harvane {

// The report of a finished cross-check (RFC 4180, UTF-8, cells guarded as the run report's are,
// lines ended by CR LF): the header row
//   log,station,line,date,time,band,mode,worked,class,dupe,detail,other_log,other_line
// then one row for each checked QSO that is not confirmed or is a dupe, in the order of the logs,
// then of the lines. logPaths gives each log's path relative to the source folder, by its number.
std::string CrossCheckReportCsv(const CrossCheck& check, const std::vector<std::string>& logPaths);

}  // namespace harvane
