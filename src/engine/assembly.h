// SPDX-License-Identifier: GPL-3.0-or-later
// One assembly run: every log below the source directory into the header, soapbox and QSO files.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log_discovery.h"
#include "engine/period.h"
#include "engine/run_report.h"

namespace harvane {

// The header summary's columns, in record order.
inline constexpr std::size_t kHeaderColumnCount = 5;
using HeaderColumnNames = std::array<std::string, kHeaderColumnCount>;

// Everything one run takes from the window; texts as the controls hold them, untrimmed.
struct RunInputs {
  std::string SourceDir;
  std::string Extension = "log";
  HeaderColumnNames HeaderColumns;
  std::string SeparatorName = "Comma";
  std::string HeaderOutFile;
  std::string SoapboxOutFile;
  std::string QsoOutFile1;
  std::string QsoOutFile2;
  std::string QsoOutFile3;
  int ProcessIndex = 0;
  bool IncludeMode = false;
  bool SeparateFiles = true;
  bool ConvertKHz = true;
  PeriodLimits Periods = {};
  // Minutes after each period's end that still count in it; 0 when no overrun is allowed.
  int OverrunMinutes = 0;
  std::string ErrorsPath;
  // The run report's CSV file, replaced with the other outputs; blank for none.
  std::string ReportPath;
  // Lower band edges counted in their band, for the QSO files and the cross-check alike.
  bool BandDesignators = false;
  // The cross-check of the logs against each other, after they are read, and its report (CSV,
  // replaced with the other outputs; blank for none).
  bool CrossCheck = false;
  int CrossCheckMinutes = 5;
  bool CrossCheckMatchMode = true;
  std::string CrossCheckPath;
  // While another run appends to the errors file: true waits for it, false stops the run.
  bool WaitForErrorsFile = true;
};

// Status lines kept in memory.
class StatusLineList : public StatusLines {
 public:
  void Clear() override { lines_.clear(); }
  void Add(std::string_view line) override { lines_.emplace_back(line); }
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

// One run: lists the logs (or takes over listed, the search the run checks made just before, when
// it is Done; nullptr to search), reads them, reports each log and the run, and completes or
// abandons the outputs. listed is left empty.
RunOutcome AssembleLogs(const RunInputs& inputs, LogSearch* listed, TLogList& logFiles,
                        StatusLines& status, RunObserver& observer);

}  // namespace harvane
