// The QSO extractor: places each QSO line in its period and writes it reduced, or records it as an
// error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/output_files.h"
#include "platform/datetime.h"

namespace harvane {

// Result of TCabQso::Classify: 1 to 3 the period, or one of the errors below.
enum QsoResult : int {
  kQsoInvalidDateTime = -3,
  kQsoOutOfBand = -2,
  kQsoIncomplete = -1,
  kQsoNoPeriod = 0,
};

// Band in metres for a frequency in kHz, 0 outside the contest bands (edges excluded).
int BandOfKHz(long long kHz);
// The leading decimal integer of a text (blanks skipped, optional sign), 0 without digits.
long long LeadingInteger(std::string_view text);
// The band as written in a QSO file.
std::string_view BandText(int band);
// The errors-file message of a result that is not a period.
std::string_view QsoErrorMessage(int result);

class TCabQso {
 public:
  static constexpr std::size_t kLineBufferSize = 102;

  TCabQso(OutputFiles& outputs, const std::string& period1Path, const std::string& period2Path,
          const std::string& period3Path, int processIndex, bool includeMode, bool separateFiles,
          bool convertKHz);

  void SetErrorsPath(const std::string& path);
  // The log named in error records, shown as in status lines.
  void SetLogName(std::string_view path);
  void SetPeriod1(TDateTime start, TDateTime end);
  void SetPeriod2(TDateTime start, TDateTime end);
  void SetPeriod3(TDateTime start, TDateTime end);
  // QSOs up to this many minutes after a period's end still count in it.
  void SetOverrunMinutes(int minutes);

  void SetLine(std::string_view rawLine);
  int Classify();
  // Classifies the line and writes it to its QSO file or the errors file; the result of Classify.
  int Process();
  int OutputIndex(int result) const;
  void WriteError(int result);

  std::string_view Line() const { return {lineBuffer_, lineLength_}; }
  int Band() const { return band_; }

 private:
  struct Window {
    TDateTime Start;
    TDateTime End;
  };
  void SetPeriod(int index, TDateTime start, TDateTime end);
  void UpdateLimits();

  OutputFiles& outputs_;
  char lineBuffer_[kLineBufferSize] = {};
  std::size_t lineLength_ = 0;
  std::string record_;
  std::string logName_;
  OutputFiles::OutputId outIds_[3] = {};
  OutputFiles::OutputId errorsId_ = 0;
  bool hasErrorsPath_ = false;
  int processIndex_;
  bool includeMode_;
  bool separateFiles_;
  bool convertKHz_;
  int band_ = 0;
  Window periods_[3];
  std::int64_t overrunMs_ = 0;
  std::int64_t startMs_[3] = {};
  std::int64_t endMs_[3] = {};
  static constexpr std::size_t kFieldCount = 11;
  // The first eleven fields of the stored line, found by SetLine: cut at every ':' and ' '.
  std::size_t fieldStart_[kFieldCount] = {};
  std::size_t fieldEnd_[kFieldCount] = {};
  std::size_t fieldCount_ = 0;
  std::string_view fields_[kFieldCount];
};

}  // namespace harvane
