#include "engine/cab_qso.h"

#include <climits>
#include <string>

#include "engine/date_conversion.h"
#include "engine/strfcns.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/text.h"

namespace harvane {
namespace {

constexpr std::int64_t kMsPerMinute = 60000;

// Cuts a line into at most `max` fields at every ':' and ' '; runs of them count as one.
std::size_t SplitFields(std::string_view line, std::string_view* fields, std::size_t max) {
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < line.size() && count < max) {
    while (pos < line.size() && (line[pos] == ':' || line[pos] == ' '))
      ++pos;
    if (pos >= line.size()) break;
    std::size_t end = pos;
    while (end < line.size() && line[end] != ':' && line[end] != ' ')
      ++end;
    fields[count++] = line.substr(pos, end - pos);
    pos = end;
  }
  return count;
}

}  // namespace

int BandOfKHz(long long kHz) {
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
  for (int i = 0; i < 3; ++i) {
    if (written[i] && !Trim(*paths[i]).empty()) DeleteOutputFile(*paths[i]);
    outIds_[i] = outputs_.Register(*paths[i]);
  }
}

void TCabQso::SetErrorsPath(const std::string& path) {
  std::string bounded;
  CopyText(bounded, path, kPathLimit);
  errorsId_ = outputs_.Register(bounded);
  hasErrorsPath_ = true;
}

void TCabQso::SetLogName(std::string_view path) {
  CopyText(logName_, path, kPathLimit);
}

void TCabQso::SetPeriod(int index, TDateTime start, TDateTime end) {
  periods_[index] = Window{start, end};
}

void TCabQso::SetPeriod1(TDateTime start, TDateTime end) {
  SetPeriod(0, start, end);
}
void TCabQso::SetPeriod2(TDateTime start, TDateTime end) {
  SetPeriod(1, start, end);
}
void TCabQso::SetPeriod3(TDateTime start, TDateTime end) {
  SetPeriod(2, start, end);
}

void TCabQso::SetOverrunMinutes(int minutes) {
  overrunMs_ = minutes > 0 ? static_cast<std::int64_t>(minutes) * kMsPerMinute : 0;
}

void TCabQso::SetLine(std::string_view rawLine) {
  CollapseBlanks(work_, rawLine, kQsoLineLimit);
  CopyText(line_, work_, kQsoLineLimit);
}

int TCabQso::Classify() {
  if (SplitFields(line_, fields_, 11) < 11) return kQsoIncomplete;

  TDateTime when;
  try {
    when = QsoDateTime(fields_[3], fields_[4]);
  } catch (const EConvertError&) {
    return kQsoInvalidDateTime;
  }

  // Compared in whole milliseconds, so that an overrun added to an end cannot round a QSO away.
  const std::int64_t t = ToMilliseconds(when);
  int result = kQsoNoPeriod;
  for (int i = 0; i < 3; ++i) {
    if (t >= ToMilliseconds(periods_[i].Start) &&
        t <= ToMilliseconds(periods_[i].End) + overrunMs_) {
      result = i + 1;
      break;
    }
  }

  band_ = BandOfKHz(LeadingInteger(fields_[1]));
  if (band_ == 0) result = kQsoOutOfBand;
  return result;
}

int TCabQso::OutputIndex(int result) const {
  if (processIndex_ >= 1 && processIndex_ <= 3) return processIndex_ - 1;
  if (separateFiles_) return result - 1;
  return 0;
}

void TCabQso::Process() {
  const int result = Classify();
  if (result <= 0) {
    WriteError(result);
    return;
  }
  if (processIndex_ >= 1 && processIndex_ <= 3 && result != processIndex_) return;
  if (processIndex_ < 0 || processIndex_ > 3) return;

  record_.clear();
  if (convertKHz_) {
    record_.append(std::to_string(band_));
  } else {
    record_.append(fields_[1]);
  }
  if (includeMode_) {
    record_.push_back(' ');
    record_.append(fields_[2]);
  }
  // Date, time and the six fields of the contact itself.
  for (std::size_t i = 3; i < 11; ++i) {
    record_.push_back(' ');
    record_.append(fields_[i]);
  }
  record_.append("\r\n");
  outputs_.Append(outIds_[OutputIndex(result)], record_);
}

void TCabQso::WriteError(int result) {
  if (!hasErrorsPath_) return;
  record_.clear();
  record_.append(logName_).append("\r\n");
  record_.append(line_).append("\r\n");
  record_.append(QsoErrorMessage(result)).append("\r\n");
  record_.append("\r\n");
  outputs_.Append(errorsId_, record_);
}

}  // namespace harvane
