// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/cab_qso.h"

#include <climits>
#include <cstring>
#include <string>

#include "engine/date_conversion.h"
#include "engine/line_tests.h"
#include "platform/text.h"

namespace harvane {
namespace {

constexpr std::int64_t kMsPerMinute = 60000;

// The band as a QSO file line begins with it, blank included, in four bytes copied at once.
struct BandLabel {
  char Text[4];
  std::size_t Size;
};

BandLabel LabelOf(int band) {
  switch (band) {
    case 160:
      return {{'1', '6', '0', ' '}, 4};
    case 80:
      return {{'8', '0', ' ', ' '}, 3};
    case 40:
      return {{'4', '0', ' ', ' '}, 3};
    case 20:
      return {{'2', '0', ' ', ' '}, 3};
    case 15:
      return {{'1', '5', ' ', ' '}, 3};
    case 10:
      return {{'1', '0', ' ', ' '}, 3};
    default:
      return {{' ', ' ', ' ', ' '}, 0};
  }
}

}  // namespace

int BandOfKHz(long long kHz, bool designators) {
  if (designators) {
    switch (kHz) {
      case 1800:
        return 160;
      case 3500:
        return 80;
      case 7000:
        return 40;
      case 14000:
        return 20;
      case 21000:
        return 15;
      case 28000:
        return 10;
      default:
        break;
    }
  }
  if (kHz > 1800 && kHz < 2000) return 160;
  if (kHz > 3500 && kHz < 4000) return 80;
  if (kHz > 7000 && kHz < 7300) return 40;
  if (kHz > 14000 && kHz < 14350) return 20;
  if (kHz > 21000 && kHz < 21450) return 15;
  if (kHz > 28000 && kHz < 29700) return 10;
  return 0;
}

long long LeadingInteger(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) {
    ++pos;
  }
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  long long value = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    // Held at a value far outside every band instead of overflowing.
    if (value < LLONG_MAX / 100) value = value * 10 + (text[pos] - '0');
  }
  return negative ? -value : value;
}

std::string_view BandText(int band) {
  switch (band) {
    case 160:
      return "160";
    case 80:
      return "80";
    case 40:
      return "40";
    case 20:
      return "20";
    case 15:
      return "15";
    case 10:
      return "10";
    default:
      return {};
  }
}

std::string_view QsoErrorMessage(int result) {
  switch (result) {
    case kQsoNoPeriod:
      return "ERROR: time is not in any period";
    case kQsoIncomplete:
      return "ERROR: incomplete data";
    case kQsoOutOfBand:
      return "ERROR: frequency out of band";
    case kQsoInvalidDateTime:
      return "ERROR: invalid date or time";
    default:
      return {};
  }
}

TCabQso::TCabQso(OutputFiles& outputs, const std::string& period1Path,
                 const std::string& period2Path, const std::string& period3Path, int processIndex,
                 bool includeMode, bool separateFiles, bool convertKHz)
    : outputs_(outputs),
      processIndex_(processIndex),
      includeMode_(includeMode),
      separateFiles_(separateFiles),
      convertKHz_(convertKHz) {
  const std::string* paths[3] = {&period1Path, &period2Path, &period3Path};
  bool written[3] = {false, false, false};
  if (processIndex >= 1 && processIndex <= 3) {
    written[processIndex - 1] = true;
  } else if (processIndex == 0) {
    written[0] = true;
    written[1] = written[2] = separateFiles;
  }
  // A file the mode does not write is no output of the run: it gets no record and stays as it is.
  for (int i = 0; i < 3; ++i)
    outIds_[i] =
        outputs_.Register(written[i] ? *paths[i] : std::string(), OutputFiles::Mode::kReplace);
}

void TCabQso::SetErrorsPath(const std::string& path) {
  errorsId_ = outputs_.Register(path, OutputFiles::Mode::kAppend);
  hasErrorsPath_ = true;
}

void TCabQso::SetLogName(std::string_view path) {
  logName_ = Shown(path);
}

void TCabQso::SetPeriods(const PeriodLimits& periods) {
  periods_ = periods;
  UpdateLimits();
}

void TCabQso::UpdateLimits() {
  // Whole milliseconds, so that an overrun added to an end cannot round a QSO away.
  for (std::size_t i = 0; i < kPeriodCount; ++i) {
    startMs_[i] = ToMilliseconds(periods_[i].Start);
    endMs_[i] = ToMilliseconds(periods_[i].End) + overrunMs_;
  }
}

void TCabQso::SetOverrunMinutes(int minutes) {
  overrunMs_ = minutes > 0 ? static_cast<std::int64_t>(minutes) * kMsPerMinute : 0;
  UpdateLimits();
}

void TCabQso::SetLine(std::string_view rawLine) {
  // Nearly every QSO line is plain: its fields are read where they stand and the collapsed line is
  // made only for an errors record.
  if (rawLine.size() <= kQsoLineLimit) {
    std::memcpy(rawBuffer_, rawLine.data(), rawLine.size());
    rawLength_ = rawLine.size();
    if (SplitPlainQsoLine(rawBuffer_, rawLength_, fields_)) {
      fieldText_ = rawBuffer_;
      lineReady_ = false;
      return;
    }
  }
  lineLength_ = CollapseQsoLine(rawLine, lineBuffer_, fields_);
  fieldText_ = lineBuffer_;
  lineReady_ = true;
}

std::string_view TCabQso::Line() const {
  if (!lineReady_) {
    QsoFields same;
    lineLength_ = CollapseQsoLine({rawBuffer_, rawLength_}, lineBuffer_, same);
    lineReady_ = true;
  }
  return {lineBuffer_, lineLength_};
}

std::optional<std::int64_t> TCabQso::QsoTime(std::string_view date, std::string_view time) {
  const auto digit = [](char c) { return static_cast<unsigned>(c - '0'); };
  const bool hhmm = time.size() == 4 && digit(time[0]) < 10 && digit(time[1]) < 10 &&
                    digit(time[2]) < 10 && digit(time[3]) < 10;
  if (!hhmm || date.size() != 10) return QsoMilliseconds(date, time);
  const unsigned hour = digit(time[0]) * 10 + digit(time[1]);
  const unsigned minute = digit(time[2]) * 10 + digit(time[3]);
  const std::int64_t timeMs = (hour * 60LL + minute) * kMsPerMinute;
  if (cachedDayMs_ >= 0 && std::memcmp(date.data(), cachedDate_, sizeof cachedDate_) == 0) {
    if (hour > 23 || minute > 59) return std::nullopt;
    return cachedDayMs_ + timeMs;
  }
  const std::optional<std::int64_t> when = QsoMilliseconds(date, time);
  // Only a date of digits in the yyyy-mm-dd places is kept: its day does not depend on the time.
  bool digits = date[4] == '-' && date[7] == '-';
  for (const std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
    digits = digits && digit(date[i]) < 10;
  if (when && digits && hour <= 23 && minute <= 59) {
    std::memcpy(cachedDate_, date.data(), sizeof cachedDate_);
    cachedDayMs_ = *when - timeMs;
  }
  return when;
}

int TCabQso::Classify() {
  if (fields_.Count < kFieldCount) return kQsoIncomplete;

  const std::optional<std::int64_t> when = QsoTime(Field(3), Field(4));
  if (!when) return kQsoInvalidDateTime;

  const std::int64_t t = *when;
  when_ = t;
  int result = kQsoNoPeriod;
  for (int i = 0; i < 3; ++i) {
    if (t >= startMs_[i] && t <= endMs_[i]) {
      result = i + 1;
      break;
    }
  }

  // A frequency of plain digits, as nearly all are, is read here; anything else the long way.
  const std::string_view frequency = Field(1);
  long long kHz = 0;
  std::size_t i = 0;
  if (frequency.size() <= 9) {
    for (; i < frequency.size() && frequency[i] >= '0' && frequency[i] <= '9'; ++i)
      kHz = kHz * 10 + (frequency[i] - '0');
  }
  if (i == 0) kHz = LeadingInteger(frequency);
  band_ = BandOfKHz(kHz, bandDesignators_);
  if (band_ == 0) result = kQsoOutOfBand;
  return result;
}

int TCabQso::OutputIndex(int result) const {
  if (processIndex_ >= 1 && processIndex_ <= 3) return processIndex_ - 1;
  if (separateFiles_) return result - 1;
  return 0;
}

int TCabQso::Process() {
  const int result = Classify();
  if (result <= 0) {
    WriteError(result);
    return result;
  }
  if (processIndex_ >= 1 && processIndex_ <= 3 && result != processIndex_) return result;
  if (processIndex_ < 0 || processIndex_ > 3) return result;

  // Band or frequency, the mode, then date, time and the contact's six fields, each followed by
  // one blank, made where the output keeps it. Fields are copied in whole 16-byte chunks: the line
  // buffers have room past their ends, and so has the output's.
  const OutputFiles::OutputId id = outIds_[OutputIndex(result)];
  char* const line = outputs_.Room(id);
  if (line == nullptr) return result;
  char* out = line;
  const auto put = [this, &out](std::size_t field) {
    const char* from = fieldText_ + fields_.Start(field);
    const std::size_t size = fields_.End(field) - fields_.Start(field);
    std::memcpy(out, from, 16);
    if (size > 16) {
      for (std::size_t j = 16; j < size; j += 16)
        std::memcpy(out + j, from + j, 16);
    }
    out += size;
    *out++ = ' ';
  };
  if (convertKHz_) {
    const BandLabel label = LabelOf(band_);
    std::memcpy(out, label.Text, sizeof label.Text);
    out += label.Size;
  } else {
    put(1);
  }
  if (includeMode_) put(2);
  put(3);
  put(4);
  put(5);
  put(6);
  put(7);
  put(8);
  put(9);
  put(10);
  out[-1] = '\r';
  *out++ = '\n';
  outputs_.Keep(id, static_cast<std::size_t>(out - line));
  return result;
}

void TCabQso::WriteError(int result) {
  if (!hasErrorsPath_) return;
  record_.clear();
  record_.append(logName_).append("\r\n");
  record_.append(Line()).append("\r\n");
  record_.append(QsoErrorMessage(result)).append("\r\n");
  record_.append("\r\n");
  outputs_.Append(errorsId_, record_);
}

}  // namespace harvane
