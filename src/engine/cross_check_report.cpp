// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/cross_check_report.h"

#include "engine/run_report.h"

namespace harvane {

std::string CrossCheckReportCsv(const CrossCheck& check, const std::vector<std::string>& logPaths) {
  std::string csv =
      "log,station,line,date,time,band,mode,worked,class,dupe,detail,other_log,other_line\r\n";
  // Looks up a log's path by its number; a number past the end of logPaths gives an empty cell
  // instead of reading outside the vector.
  const auto path = [&logPaths](std::size_t log) {
    return log < logPaths.size() ? std::string_view(logPaths[log]) : std::string_view();
  };
  // A QSO gets a row only if it was checked and is either not confirmed or is a confirmed dupe;
  // unchecked QSOs never appear.
  const auto reported = [&check](std::size_t q) {
    const XcClass cls = check.Class(q);
    return cls != XcClass::kNotChecked && (cls != XcClass::kConfirmed || check.Dupe(q));
  };
  // Room for the rows at once: growing by doubling would copy the report over and over and hold
  // two copies at its largest. Room not written to takes no memory.
  std::size_t rows = 0;
  // A first pass counts the rows so the single reserve below can be sized, at about 256 bytes per
  // row.
  for (std::size_t q = 0; q < check.QsoCount(); ++q)
    rows += reported(q) ? 1 : 0;
  csv.reserve(csv.size() + rows * 256);
  for (std::size_t q = 0; q < check.QsoCount(); ++q) {
    if (!reported(q)) continue;
    const XcClass cls = check.Class(q);
    const std::uint32_t log = check.LogOf(q);
    AppendTextCell(csv, path(log));
    csv += ',';
    AppendTextCell(csv, check.LogCall(log));
    csv += ',';
    csv += std::to_string(check.Line(q));
    csv += ',';
    AppendTextCell(csv, check.Date(q));
    csv += ',';
    AppendTextCell(csv, check.Time(q));
    csv += ',';
    csv += std::to_string(check.Band(q));
    csv += ',';
    AppendTextCell(csv, check.Mode(q));
    csv += ',';
    AppendTextCell(csv, check.Worked(q));
    csv += ',';
    csv += ClassWord(cls);
    // The literal carries the commas on both sides of the dupe cell, so no separate comma is
    // appended around it.
    csv += check.Dupe(q) ? ",yes," : ",no,";
    AppendTextCell(csv, check.Detail(q));
    csv += ',';
    // Without a matching QSO, one comma leaves both other_log and other_line empty, so every row
    // keeps the header's thirteen cells.
    if (const std::uint32_t other = check.Other(q); other != CrossCheck::kNoQso) {
      AppendTextCell(csv, path(check.LogOf(other)));
      csv += ',';
      csv += std::to_string(check.Line(other));
    } else {
      csv += ',';
    }
    csv += "\r\n";
  }
  return csv;
}

}  // namespace harvane
