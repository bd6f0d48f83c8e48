// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/date_conversion.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/errors.h"

namespace harvane {
namespace {

// A small composition buffer: the composed texts are a few dozen characters at most.
class ComposedText {
 public:
  // Characters past the 64-byte buffer are dropped without notice, so an over-long text is parsed
  // as its first 64 characters.
  void Append(std::string_view part) {
    for (const char c : part) {
      if (size_ < sizeof buf_) buf_[size_++] = c;
    }
  }
  // Only ever shortens the text; a limit above the current size changes nothing.
  void Cut(std::size_t limit) {
    if (size_ > limit) size_ = limit;
  }
  std::string_view View() const { return {buf_, size_}; }

 private:
  char buf_[64] = {};
  std::size_t size_ = 0;
};

[[noreturn]] void ThrowNotDateTime(std::string_view text) {
  throw EConvertError("'" + std::string(text) + "' is not a valid date and time");
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads between minDigits and maxDigits decimal digits at pos.
bool ReadNumber(std::string_view text, std::size_t& pos, std::size_t minDigits,
                std::size_t maxDigits, int& value) {
  std::size_t count = 0;
  value = 0;
  while (pos < text.size() && IsDigit(text[pos]) && count < maxDigits) {
    value = value * 10 + (text[pos] - '0');
    ++pos;
    ++count;
  }
  // Also fails when another digit follows the maximum run, so a five-digit year or a three-digit
  // month is rejected rather than split.
  return count >= minDigits && !(pos < text.size() && IsDigit(text[pos]));
}

bool Expect(std::string_view text, std::size_t& pos, char c) {
  if (pos < text.size() && text[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

std::size_t SkipBlanks(std::string_view text, std::size_t pos) {
  while (pos < text.size() && text[pos] == ' ')
    ++pos;
  return pos;
}

// The first three non-empty "-"-separated parts; returns how many there are (at most 3).
std::size_t SplitDashParts(std::string_view text, std::string_view (&parts)[3]) {
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < text.size() && count < 3) {
    const std::size_t dash = text.find('-', pos);
    const std::size_t end = dash == std::string_view::npos ? text.size() : dash;
    // Empty parts from leading or doubled dashes are skipped, so "--2024-05-06" still gives the
    // three parts "2024", "05" and "06".
    if (end > pos) parts[count++] = text.substr(pos, end - pos);
    pos = end + 1;
  }
  return count;
}

void AppendTime(ComposedText& composed, std::string_view timeText) {
  composed.Append(timeText.substr(0, 2));
  composed.Append(":");
  // Takes the first two characters as the hour and the next two as the minutes: "0930" becomes
  // "09:30". A two-character time "09" gives "09:", which ParseMdy rejects because the minutes
  // need two digits.
  if (timeText.size() > 2) composed.Append(timeText.substr(2, 2));
}

// The parts of an "m/d/yyyy[ h:mm[:ss]]" text; false when it is not a valid moment.
bool ParseMdy(std::string_view text, DateParts& date, TimeParts& time) {
  std::size_t pos = SkipBlanks(text, 0);
  int month = 0, day = 0, year = 0;
  // Month and day take one or two digits and the year exactly four, so "5/6/2024" reads as month
  // 5, day 6.
  if (!ReadNumber(text, pos, 1, 2, month) || !Expect(text, pos, '/') ||
      !ReadNumber(text, pos, 1, 2, day) || !Expect(text, pos, '/') ||
      !ReadNumber(text, pos, 4, 4, year) || !IsValidDate(year, month, day)) {
    return false;
  }
  int hour = 0, minute = 0, second = 0;
  const std::size_t afterDate = pos;
  pos = SkipBlanks(text, pos);
  if (pos < text.size()) {
    // The check against afterDate requires at least one blank between the year and the hour.
    if (pos == afterDate || !ReadNumber(text, pos, 1, 2, hour) || !Expect(text, pos, ':') ||
        !ReadNumber(text, pos, 2, 2, minute)) {
      return false;
    }
    if (pos < text.size() && text[pos] == ':') {
      ++pos;
      if (!ReadNumber(text, pos, 2, 2, second)) return false;
    }
    pos = SkipBlanks(text, pos);
    // Trailing blanks are allowed, but any other leftover character or an out-of-range hour,
    // minute or second rejects the whole text.
    if (pos != text.size() || hour > 23 || minute > 59 || second > 59) return false;
  }
  date = DateParts{year, month, day};
  time = TimeParts{hour, minute, second, 0};
  return true;
}

// The text QsoDateTime converts; false when the date has fewer than three parts.
bool ComposeQsoText(std::string_view dateText, std::string_view timeText, ComposedText& composed) {
  std::string_view parts[3];
  if (SplitDashParts(dateText, parts) < 3) return false;
  // Reorders yyyy-mm-dd into m/d/yyyy for ParseMdy: "2024-05-06" with "1234" becomes "05/06/2024
  // 12:34".
  composed.Append(parts[1]);
  composed.Append("/");
  composed.Append(parts[2]);
  composed.Append("/");
  composed.Append(parts[0]);
  composed.Append(" ");
  // Caps the date part at 19 characters before the time is appended.
  composed.Cut(19);
  AppendTime(composed, timeText);
  return true;
}

}  // namespace

TDateTime ParseMdyDateTime(std::string_view text) {
  DateParts date;
  TimeParts time;
  if (!ParseMdy(text, date, time)) ThrowNotDateTime(text);
  return EncodeDate(date.Year, date.Month, date.Day) +
         EncodeTime(time.Hour, time.Minute, time.Second, 0);
}

std::optional<std::int64_t> QsoMilliseconds(std::string_view dateText, std::string_view timeText) {
  constexpr std::int64_t kMsPerDay = 86400000;
  // Nearly every QSO has yyyy-mm-dd and HHMM: read the digits directly. The result is the one the
  // composed text gives; every other form takes the general road below.
  if (dateText.size() == 10 && timeText.size() == 4 && dateText[4] == '-' && dateText[7] == '-') {
    const auto digit = [](char c) { return static_cast<unsigned>(c - '0'); };
    const char* d = dateText.data();
    const char* t = timeText.data();
    bool digits = true;
    // The subtraction is unsigned, so a character below '0' wraps to a large value and one test
    // against 10 rejects characters on both sides of the digit range.
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
      digits = digits && digit(d[i]) < 10;
    for (std::size_t i = 0; i < 4; ++i)
      digits = digits && digit(t[i]) < 10;
    if (digits) {
      const int year =
          static_cast<int>(digit(d[0]) * 1000 + digit(d[1]) * 100 + digit(d[2]) * 10 + digit(d[3]));
      const int month = static_cast<int>(digit(d[5]) * 10 + digit(d[6]));
      const int day = static_cast<int>(digit(d[8]) * 10 + digit(d[9]));
      const int hour = static_cast<int>(digit(t[0]) * 10 + digit(t[1]));
      const int minute = static_cast<int>(digit(t[2]) * 10 + digit(t[3]));
      if (!IsValidDate(year, month, day) || hour > 23 || minute > 59) return std::nullopt;
      const auto days = static_cast<std::int64_t>(EncodeDate(year, month, day).Value);
      // For 2024-05-06 and "1234", the result is the day count times 86400000 plus
      // (12*60+34)*60000 = 45240000.
      return days * kMsPerDay + (hour * 60LL + minute) * 60000;
    }
  }
  ComposedText composed;
  // Fewer than three date parts give 0 rather than nothing, the same result QsoDateTime gives as
  // TDateTime(0.0).
  if (!ComposeQsoText(dateText, timeText, composed)) return 0;
  DateParts date;
  TimeParts time;
  if (!ParseMdy(composed.View(), date, time)) return std::nullopt;
  const auto days = static_cast<std::int64_t>(EncodeDate(date.Year, date.Month, date.Day).Value);
  return days * kMsPerDay + ((time.Hour * 60LL + time.Minute) * 60 + time.Second) * 1000;
}

TDateTime QsoDateTime(std::string_view dateText, std::string_view timeText) {
  ComposedText composed;
  if (!ComposeQsoText(dateText, timeText, composed)) return TDateTime(0.0);
  return ParseMdyDateTime(composed.View());
}

TDateTime PeriodDateTime(std::string_view dateText, std::string_view timeText) {
  std::string_view parts[3];
  const std::size_t partCount = SplitDashParts(dateText, parts);
  ComposedText composed;
  const int month = MonthOfShortName(parts[1]);
  if (month > 0) {
    // Writes the month number as two digits: "Mar" gives 3 and "03", so "06-Mar-2024" is composed
    // as "03/06/2024 ".
    const char number[3] = {static_cast<char>('0' + month / 10),
                            static_cast<char>('0' + month % 10), '\0'};
    composed.Append(number);
  } else {
    // Keeps the unknown name, so that the error message shows what was typed.
    composed.Append(parts[1]);
  }
  composed.Append("/");
  composed.Append(parts[0]);
  composed.Append("/");
  composed.Append(parts[2]);
  composed.Append(" ");
  composed.Cut(20);
  // With an empty time the text ends in a blank, which ParseMdy skips, giving midnight.
  if (!timeText.empty()) AppendTime(composed, timeText);
  // Only dd-mmm-yyyy reads: an unknown month name may itself hold a whole m/d/yyyy date.
  if (month == 0 || partCount < 3) ThrowNotDateTime(composed.View());
  return ParseMdyDateTime(composed.View());
}

}  // namespace harvane
