#include "engine/assembly.h"

#include <cstring>
#include <stdexcept>

#include "engine/cab_header.h"
#include "engine/cab_qso.h"
#include "engine/cab_soapbox.h"
#include "engine/log_reader.h"
#include "engine/output_files.h"
#include "engine/strfcns.h"
#include "platform/text.h"

namespace harvane {
namespace {

// The run's own copy of the log's call sign, taken from a line that holds "CALLSIGN:".
void CaptureCall(std::string_view line, std::string& call) {
  std::string_view value;
  if (ColonToken(line, 1, value)) CopyText(call, Trim(value), kCallLimit);
}

}  // namespace

RunOutcome AssembleLogs(const RunInputs& inputs, TLogList& logFiles, StatusLines& status) {
  if (inputs.ProcessIndex < 0 || inputs.ProcessIndex > 3) {
    throw std::out_of_range("List index out of bounds (" + std::to_string(inputs.ProcessIndex - 1) +
                            ")");
  }
  status.Clear();
  logFiles.Clear();

  OutputFiles outputs;
  TCabHeader header(outputs, inputs.HeaderOutFile, inputs.SeparatorName);
  for (const std::string& column : inputs.HeaderColumns)
    header.AddColumn(column);
  TCabSoapbox soapbox(outputs, inputs.SoapboxOutFile);
  TCabQso qso(outputs, inputs.QsoOutFile1, inputs.QsoOutFile2, inputs.QsoOutFile3,
              inputs.ProcessIndex, inputs.IncludeMode, inputs.SeparateFiles, inputs.ConvertKHz);
  qso.SetErrorsPath(inputs.ErrorsPath);
  qso.SetPeriod1(inputs.Period1Start, inputs.Period1End);
  qso.SetPeriod2(inputs.Period2Start, inputs.Period2End);
  qso.SetPeriod3(inputs.Period3Start, inputs.Period3End);
  qso.SetOverrunMinutes(inputs.OverrunMinutes);

  std::vector<SearchNote> notes;
  FindLogs(inputs.SourceDir + "/", LogNamePattern(inputs.Extension), {}, logFiles, notes);
  RunOutcome outcome;

  LogReader reader;
  std::string line;
  line.reserve(kLogPieceLimit + 1);
  std::string call;
  status.Progress(0, logFiles.Count());
  for (std::size_t i = 0; i < logFiles.Count(); ++i) {
    if (status.StopRequested()) {
      outcome.Stopped = true;
      break;
    }
    const LogEntry& log = logFiles[i];
    status.Add("Processing: " + log.Name);
    header.ClearLines();
    // Each log's comments go under its own call sign, never under the previous log's.
    call.clear();
    qso.SetLogName(log.Path);
    if (reader.Open(log.Path)) {
      while (reader.NextPiece(line)) {
        if (std::memchr(line.data(), ':', line.size()) == nullptr) continue;
        switch (KindOfLine(line)) {
          case LineKind::kHeader:
            header.AddLine(line);
            if (line.find("CALLSIGN:") != std::string::npos) CaptureCall(line, call);
            break;
          case LineKind::kSoapbox:
            soapbox.AddLine(line);
            break;
          case LineKind::kQso:
            qso.SetLine(line);
            qso.Process();
            break;
          case LineKind::kOther:
            break;
        }
      }
      reader.Close();
    } else {
      status.Add("Could not open: " + log.Path);
      outcome.HadTrouble = true;
    }
    header.WriteRecord();
    header.ClearLines();
    soapbox.SetCall(call);
    soapbox.WriteRecord();
    soapbox.Reset();
    status.Progress(i + 1, logFiles.Count());
  }
  if (outcome.Stopped) {
    status.Add("Stopped: no output file was replaced");
    return outcome;
  }

  for (const std::string& path : outputs.FailedPaths()) {
    status.Add("Could not write: " + path);
    outcome.HadTrouble = true;
  }
  status.Add(" ");
  status.Add(" ");
  status.Add("QSO Errors are written to the following file");
  status.Add(inputs.ErrorsPath);
  return outcome;
}

}  // namespace harvane
