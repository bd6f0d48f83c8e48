// SPDX-License-Identifier: GPL-3.0-or-later
// The QSO extractor: places each QSO line in its period and writes it reduced, or records it as an
// error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/line_tests.h"
#include "engine/output_files.h"
#include "engine/period.h"
#include "engine/text_scan.h"
#include "platform/datetime.h"

namespace harvane {

// Result of TCabQso::Classify: 1 to 3 the period, or one of the errors below.
enum QsoResult : int {
  kQsoInvalidDateTime = -3,
  kQsoOutOfBand = -2,
  kQsoIncomplete = -1,
  kQsoNoPeriod = 0,
};

// Band in metres for a frequency in kHz, 0 outside the contest bands (edges excluded). With
// designators, a band's lower edge (1800, 3500, 7000, 14000, 21000, 28000), which Cabrillo lets a
// log write when the exact frequency is not known, counts in that band.
int BandOfKHz(long long kHz, bool designators = false);
// The leading decimal integer of a text (blanks skipped, optional sign), 0 without digits.
long long LeadingInteger(std::string_view text);
// The band as written in a QSO file.
std::string_view BandText(int band);
// The errors-file message of a result that is not a period.
std::string_view QsoErrorMessage(int result);

class TCabQso {
 public:
  static constexpr std::size_t kLineBufferSize = kQsoLineBufferSize;

  TCabQso(OutputFiles& outputs, const std::string& period1Path, const std::string& period2Path,
          const std::string& period3Path, int processIndex, bool includeMode, bool separateFiles,
          bool convertKHz);
  TCabQso(const TCabQso&) = delete;
  TCabQso& operator=(const TCabQso&) = delete;

  void SetErrorsPath(const std::string& path);
  // The log named in error records, shown as in status lines.
  void SetLogName(std::string_view path);
  // The windows in which QSOs count: periods 1, 2 and 3.
  void SetPeriods(const PeriodLimits& periods);
  // QSOs up to this many minutes after a period's end still count in it.
  void SetOverrunMinutes(int minutes);
  // Lower band edges count in their band; off unless set.
  void SetBandDesignators(bool on) { bandDesignators_ = on; }

  void SetLine(std::string_view rawLine);
  int Classify();
  // Classifies the line, writes it where it belongs and returns the result of Classify.
  int Process();
  int OutputIndex(int result) const;
  void WriteError(int result);

  // The stored line: blanks collapsed, at most 100 characters.
  std::string_view Line() const;
  int Band() const { return band_; }
  // Field index (0 for the QSO tag, 1 for the frequency, ...) of the stored line, as split by
  // SetLine; valid until the next SetLine, and only for an index below the fields found.
  std::string_view FieldText(std::size_t index) const { return Field(index); }
  // The QSO's moment as Classify converted it, in milliseconds since 1899-12-30; set by a Classify
  // that got as far as the date and time.
  std::int64_t Milliseconds() const { return when_; }

 private:
  void UpdateLimits();
  std::string_view Field(std::size_t index) const {
    return {fieldText_ + fields_.Start(index), fields_.End(index) - fields_.Start(index)};
  }
  std::optional<std::int64_t> QsoTime(std::string_view date, std::string_view time);

  OutputFiles& outputs_;
  // A plain line (see SplitPlainQsoLine) is kept as it came and collapsed only when asked for; its
  // fields are the same in both.
  char rawBuffer_[kLineBufferSize] = {};
  std::size_t rawLength_ = 0;
  mutable char lineBuffer_[kLineBufferSize] = {};
  mutable std::size_t lineLength_ = 0;
  mutable bool lineReady_ = true;
  const char* fieldText_ = lineBuffer_;
  std::string record_;
  std::string logName_;
  OutputFiles::OutputId outIds_[3] = {};
  OutputFiles::OutputId errorsId_ = 0;
  bool hasErrorsPath_ = false;
  int processIndex_;
  bool includeMode_;
  bool separateFiles_;
  bool convertKHz_;
  bool bandDesignators_ = false;
  int band_ = 0;
  std::int64_t when_ = 0;
  PeriodLimits periods_ = {};
  std::int64_t overrunMs_ = 0;
  std::int64_t startMs_[kPeriodCount] = {};
  std::int64_t endMs_[kPeriodCount] = {};
  // The first eleven fields of the stored line, found by SetLine: cut at every ':' and ' '.
  QsoFields fields_;
  static constexpr std::size_t kFieldCount = QsoFields::kMax;
  static_assert(kFieldCount == 11, "Process writes fields 1 to 10");
  // A written QSO line: at most a collapsed line and a band, and the copies' 16-byte overrun.
  static_assert(kQsoLineLimit + 4 + 16 <= OutputFiles::kRoomSize);
  // The last yyyy-mm-dd date read and its day in milliseconds: a log's QSOs mostly share a date.
  char cachedDate_[10] = {};
  std::int64_t cachedDayMs_ = -1;
};

}  // namespace harvane
