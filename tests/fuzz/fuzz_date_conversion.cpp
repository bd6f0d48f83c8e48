// SPDX-License-Identifier: GPL-3.0-or-later
// ParseMdyDateTime, QsoDateTime and PeriodDateTime over arbitrary texts. The whole input is one
// month/day/year text; split at its first line feed it is a date text and a time text. A text that
// does not convert must raise EConvertError with its whole message, nothing else; a text of the
// exact forms must give the moment it names, checked against an independent reading by regular
// expression; and the run's QsoMilliseconds must agree with QsoDateTime.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <string_view>

#include "engine/date_conversion.h"
#include "fuzz_scratch.h"
#include "platform/datetime.h"
#include "platform/errors.h"

namespace harvane::fuzz {
namespace {

struct Moment {
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};

int Number(const std::ssub_match& match) {
  return match.matched ? std::stoi(match.str()) : 0;
}

bool Leap(int year) {
  return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
}

bool Valid(const Moment& m) {
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m.Year < 1 || m.Month < 1 || m.Month > 12 || m.Day < 1) return false;
  if (m.Day > kDays[m.Month - 1] || (m.Month == 2 && m.Day == 29 && !Leap(m.Year))) return false;
  return m.Hour <= 23 && m.Minute <= 59 && m.Second <= 59;
}

// The moment a month/day/year text names, when it is of the accepted form and valid.
std::optional<Moment> ReadMdy(const std::string& text) {
  static const std::regex kForm(
      R"(^ *([0-9]{1,2})/([0-9]{1,2})/([0-9]{4})(?: +([0-9]{1,2}):([0-9]{2})(?::([0-9]{2}))?)? *$)");
  std::smatch m;
  if (!std::regex_match(text, m, kForm)) return std::nullopt;
  const Moment moment{Number(m[3]), Number(m[1]), Number(m[2]),
                      Number(m[4]), Number(m[5]), Number(m[6])};
  if (!Valid(moment)) return std::nullopt;
  return moment;
}

std::optional<Moment> ReadQso(const std::string& date, const std::string& time) {
  static const std::regex kDate(R"(^([0-9]{4})-([0-9]{2})-([0-9]{2})$)");
  static const std::regex kTime(R"(^([0-9]{2})([0-9]{2})$)");
  std::smatch d, t;
  if (!std::regex_match(date, d, kDate) || !std::regex_match(time, t, kTime)) return std::nullopt;
  const Moment moment{Number(d[1]), Number(d[2]), Number(d[3]), Number(t[1]), Number(t[2]), 0};
  if (!Valid(moment)) return std::nullopt;
  return moment;
}

std::optional<Moment> ReadPeriod(const std::string& date, const std::string& time) {
  static const std::regex kDate(R"(^([0-9]{2})-([A-Za-z]{3})-([0-9]{4})$)");
  static const std::regex kTime(R"(^(?:([0-9]{2})([0-9]{2}))?$)");
  static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
  std::smatch d, t;
  if (!std::regex_match(date, d, kDate) || !std::regex_match(time, t, kTime)) return std::nullopt;
  std::string name = d[2].str();
  for (char& c : name)
    c = static_cast<char>(c | 0x20);
  int month = 0;
  for (int i = 0; i < 12; ++i) {
    if (name == kMonths[i]) month = i + 1;
  }
  const Moment moment{Number(d[3]), month, Number(d[1]), Number(t[1]), Number(t[2]), 0};
  if (!Valid(moment)) return std::nullopt;
  return moment;
}

// The index-th non-empty "-"-separated part; empty when there is none.
std::string_view DashPart(std::string_view text, std::size_t index) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('-', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start && index-- == 0) return text.substr(start, end - start);
    start = end + 1;
  }
  return {};
}

bool IsMonthName(std::string_view name) {
  static const char* const kNames[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                       "jul", "aug", "sep", "oct", "nov", "dec"};
  if (name.size() != 3) return false;
  for (const char* month : kNames) {
    bool same = true;
    for (std::size_t i = 0; i < 3; ++i)
      same = same && (name[i] | 0x20) == month[i];
    if (same) return true;
  }
  return false;
}

std::size_t DashParts(std::string_view text) {
  std::size_t count = 0;
  bool inPart = false;
  for (const char c : text) {
    if (c == '-') {
      inPart = false;
    } else if (!inPart) {
      inPart = true;
      ++count;
    }
  }
  return count;
}

void ExpectMoment(TDateTime value, const Moment& expected) {
  HARVANE_FUZZ_CHECK(std::isfinite(value.Value));
  const DateParts date = DecodeDate(value);
  const TimeParts time = DecodeTime(value);
  HARVANE_FUZZ_CHECK(date.Year == expected.Year && date.Month == expected.Month &&
                     date.Day == expected.Day);
  HARVANE_FUZZ_CHECK(time.Hour == expected.Hour && time.Minute == expected.Minute &&
                     time.Second == expected.Second && time.Millisecond == 0);
}

bool IsDateTimeMessage(std::string_view message) {
  constexpr std::string_view kTail = "' is not a valid date and time";
  return message.size() >= kTail.size() + 1 && message.front() == '\'' && message.ends_with(kTail);
}

// Runs one conversion; the moment on success, nothing after the conversion error.
template <typename Convert>
std::optional<TDateTime> Attempt(Convert convert) {
  try {
    return convert();
  } catch (const EConvertError& error) {
    HARVANE_FUZZ_CHECK(IsDateTimeMessage(error.Message()));
    return std::nullopt;
  } catch (...) {
    HARVANE_FUZZ_CHECK(!"only EConvertError may leave a date conversion");
  }
  return std::nullopt;
}

}  // namespace
}  // namespace harvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace harvane;
  using namespace harvane::fuzz;
  const std::string whole(reinterpret_cast<const char*>(data), size);
  const std::size_t split = whole.find('\n');
  const std::string first = whole.substr(0, split);
  const std::string second = split == std::string::npos ? std::string() : whole.substr(split + 1);

  const auto mdy = Attempt([&] { return ParseMdyDateTime(whole); });
  const auto expectedMdy = ReadMdy(whole);
  HARVANE_FUZZ_CHECK(mdy.has_value() == expectedMdy.has_value());
  if (mdy) ExpectMoment(*mdy, *expectedMdy);
  try {
    ParseMdyDateTime(whole);
  } catch (const EConvertError& error) {
    HARVANE_FUZZ_CHECK(error.Message() == "'" + whole + "' is not a valid date and time");
  }

  const auto qso = Attempt([&] { return QsoDateTime(first, second); });
  if (DashParts(first) < 3) HARVANE_FUZZ_CHECK(qso && qso->Value == 0.0);
  // The run's own reading of a QSO moment agrees with QsoDateTime to the millisecond.
  const std::optional<std::int64_t> milliseconds = QsoMilliseconds(first, second);
  HARVANE_FUZZ_CHECK(milliseconds.has_value() == qso.has_value());
  if (qso) HARVANE_FUZZ_CHECK(*milliseconds == ToMilliseconds(*qso));
  if (const auto expected = ReadQso(first, second)) {
    HARVANE_FUZZ_CHECK(qso.has_value());
    ExpectMoment(*qso, *expected);
  }

  const auto period = Attempt([&] { return PeriodDateTime(first, second); });
  // Only dd-mmm-yyyy reads: three parts, the middle one a month name.
  if (period) HARVANE_FUZZ_CHECK(DashParts(first) >= 3 && IsMonthName(DashPart(first, 1)));
  if (const auto expected = ReadPeriod(first, second)) {
    HARVANE_FUZZ_CHECK(period.has_value());
    ExpectMoment(*period, *expected);
  }
  return 0;
}
