#include "engine/cab_qso.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <string>

#include "engine/date_conversion.h"
#include "engine/strfcns.h"
#include "platform/text.h"

namespace harvane {
namespace {

constexpr std::int64_t kMsPerMinute = 60000;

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

void TCabQso::SetPeriod(int index, TDateTime start, TDateTime end) {
  periods_[index] = Window{start, end};
  UpdateLimits();
}

void TCabQso::UpdateLimits() {
  // Whole milliseconds, so that an overrun added to an end cannot round a QSO away.
  for (int i = 0; i < 3; ++i) {
    startMs_[i] = ToMilliseconds(periods_[i].Start);
    endMs_[i] = ToMilliseconds(periods_[i].End) + overrunMs_;
  }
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
  UpdateLimits();
}

void TCabQso::SetLine(std::string_view rawLine) {
  // Blanks are collapsed as CollapseBlanks does and the line is cut at 100 characters; the fields
  // of the stored line are found in the same pass. This runs for every QSO line, so runs of
  // ordinary characters are copied in a tight loop and only the separators take the slow road.
  enum : unsigned char { kOrdinary, kTab, kBlank, kLineEnd, kColon };
  static constexpr auto kClass = [] {
    std::array<unsigned char, 256> table{};
    table['\t'] = kTab;
    table[' '] = kBlank;
    table['\n'] = table['\r'] = kLineEnd;
    table[':'] = kColon;
    return table;
  }();
  const auto kindOf = [](char c) { return kClass[static_cast<unsigned char>(c)]; };

  const char* p = rawLine.data();
  const char* const end = p + rawLine.size();
  char* const out = lineBuffer_;
  std::size_t count = 0;
  std::size_t fields = 0;
  bool blankAllowed = true;
  bool inField = false;  // the last kept character belongs to a field (not ' ' or ':')
  bool counted = false;  // that field is one of the first eleven
  while (p < end && count < kQsoLineLimit) {
    if (kindOf(*p) == kOrdinary) {
      const char* const stop = p + std::min<std::size_t>(end - p, kQsoLineLimit - count);
      const std::size_t first = count;
      while (p < stop && kindOf(*p) == kOrdinary)
        out[count++] = *p++;
      if (!inField) {
        inField = true;
        counted = fields < kFieldCount;
        if (counted) fieldStart_[fields++] = first;
      }
      if (counted) fieldEnd_[fields - 1] = count;
      blankAllowed = true;
      continue;
    }
    const char c = *p++;
    const unsigned char kind = kindOf(c);
    if (kind == kLineEnd) continue;
    if (kind == kColon) {
      blankAllowed = true;
      inField = false;
    } else if (!blankAllowed) {
      continue;
    } else {
      blankAllowed = false;
      if (kind == kBlank) {
        inField = false;
      } else {
        // A kept tab separates nothing: it belongs to the field around it.
        if (!inField) {
          inField = true;
          counted = fields < kFieldCount;
          if (counted) fieldStart_[fields++] = count;
        }
        if (counted) fieldEnd_[fields - 1] = count + 1;
      }
    }
    out[count++] = c;
    if (kind == kBlank || kind == kTab) {
      // The rest of a run of blanks, tabs and line ends is dropped whole.
      while (p < end && kindOf(*p) != kOrdinary && kindOf(*p) != kColon)
        ++p;
    }
  }
  lineLength_ = count;
  fieldCount_ = fields;
}

int TCabQso::Classify() {
  if (fieldCount_ < kFieldCount) return kQsoIncomplete;
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    fields_[i] = std::string_view(lineBuffer_ + fieldStart_[i], fieldEnd_[i] - fieldStart_[i]);
  }

  const std::optional<std::int64_t> when = QsoMilliseconds(fields_[3], fields_[4]);
  if (!when) return kQsoInvalidDateTime;

  const std::int64_t t = *when;
  int result = kQsoNoPeriod;
  for (int i = 0; i < 3; ++i) {
    if (t >= startMs_[i] && t <= endMs_[i]) {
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

int TCabQso::Process() {
  const int result = Classify();
  if (result <= 0) {
    WriteError(result);
    return result;
  }
  if (processIndex_ >= 1 && processIndex_ <= 3 && result != processIndex_) return result;
  if (processIndex_ < 0 || processIndex_ > 3) return result;

  // Composed in place: band or frequency, the mode, then date, time and the contact's six fields.
  std::string_view parts[10];
  std::size_t n = 0;
  parts[n++] = convertKHz_ ? BandText(band_) : fields_[1];
  if (includeMode_) parts[n++] = fields_[2];
  for (std::size_t i = 3; i < 11; ++i)
    parts[n++] = fields_[i];
  std::size_t length = 2;
  for (std::size_t i = 0; i < n; ++i)
    length += parts[i].size() + 1;
  record_.resize(length - 1);
  char* out = record_.data();
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) *out++ = ' ';
    std::memcpy(out, parts[i].data(), parts[i].size());
    out += parts[i].size();
  }
  out[0] = '\r';
  out[1] = '\n';
  outputs_.Append(outIds_[OutputIndex(result)], record_);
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
