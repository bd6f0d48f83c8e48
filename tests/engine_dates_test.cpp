// SPDX-License-Identifier: GPL-3.0-or-later
// Timestamps and the conversions of date and time texts into them.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/date_conversion.h"
#include "platform/datetime.h"
#include "platform/errors.h"

namespace harvane {
namespace {

// At adds the day count from EncodeDate to the day fraction from EncodeTime, with milliseconds
// fixed at 0; for example, At(2011, 8, 20, 12) is 40775 + 0.5 = 40775.5.
TDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return EncodeDate(year, month, day) + EncodeTime(hour, minute, second, 0);
}

// This is the exact message the conversion error must carry, with the offending text quoted
// unchanged.
std::string NotValid(const std::string& text) {
  return "'" + text + "' is not a valid date and time";
}

// The message of the conversion error that the call raises, or "no error".
template <typename Call>
std::string ErrorOf(Call call) {
  // Only EConvertError is caught, so any other exception escapes and fails the test. A call that
  // returns normally yields "no error", which can never equal an expected message.
  try {
    call();
  } catch (const EConvertError& e) {
    return e.what();
  }
  return "no error";
}

// Day 0 is 30 December 1899, so 31 December 1899 is 1 and 1 January 1900 is 2.
TEST(Timestamps, CountDaysSince30December1899) {
  struct Case {
    int year, month, day;
    double days;
  };
  const std::vector<Case> cases = {
      {1899, 12, 30, 0},    {1899, 12, 31, 1},    {1900, 1, 1, 2},       {1980, 1, 1, 29221},
      {2000, 2, 29, 36585}, {2011, 8, 20, 40775}, {2107, 12, 31, 75971},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeDate(c.year, c.month, c.day).Value, c.days) << c.year << "-" << c.month;
    // The added 0.75 is 18:00, and the date must still decode unchanged, so decoding looks only at
    // the whole days.
    const DateParts back = DecodeDate(TDateTime(c.days + 0.75));
    EXPECT_EQ(back.Year, c.year);
    EXPECT_EQ(back.Month, c.month);
    EXPECT_EQ(back.Day, c.day);
  }
}

// The time of day is the fraction of a day, so 12:00 is 0.5 and 06:00 is 0.25.
TEST(Timestamps, TimeOfDayIsTheFraction) {
  EXPECT_EQ(EncodeTime(0, 0, 0, 0).Value, 0.0);
  EXPECT_EQ(EncodeTime(12, 0, 0, 0).Value, 0.5);
  EXPECT_EQ(EncodeTime(6, 0, 0, 0).Value, 0.25);
  const TimeParts t = DecodeTime(At(2011, 8, 20, 15, 59, 58));
  EXPECT_EQ(t.Hour, 15);
  EXPECT_EQ(t.Minute, 59);
  EXPECT_EQ(t.Second, 58);
  EXPECT_EQ(t.Millisecond, 0);
  // 23:59:59 must decode to second 59, not be rounded up into the next minute or day.
  EXPECT_EQ(DecodeTime(At(2011, 8, 20, 23, 59, 59)).Second, 59);
}

// Century years are leap years only when divisible by 400, so 2000 is one and 1900 is not.
// IsValidDate also rejects month 0, month 13 and day 0.
TEST(Timestamps, CalendarRules) {
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2012));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2011));
  EXPECT_EQ(DaysInMonth(2011, 2), 28);
  EXPECT_EQ(DaysInMonth(2012, 2), 29);
  EXPECT_EQ(DaysInMonth(2011, 4), 30);
  EXPECT_EQ(DaysInMonth(2011, 12), 31);
  EXPECT_TRUE(IsValidDate(2012, 2, 29));
  EXPECT_FALSE(IsValidDate(2011, 2, 29));
  EXPECT_FALSE(IsValidDate(2011, 13, 1));
  EXPECT_FALSE(IsValidDate(2011, 0, 1));
  EXPECT_FALSE(IsValidDate(2011, 1, 0));
}

// Sunday is 1 and Saturday is 7.
TEST(Timestamps, DayOfWeekCountsFromSunday) {
  EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7);  // a Saturday
  EXPECT_EQ(DayOfWeek(EncodeDate(2011, 8, 20)), 7);
  // 23:59 on a Sunday still gives 1, so the time fraction never moves the day.
  EXPECT_EQ(DayOfWeek(At(2011, 8, 21, 23, 59)), 1);
  EXPECT_EQ(DayOfWeek(EncodeDate(2011, 8, 22)), 2);
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 2, 29)), 5);
  // Day -1, the day before day 0, gives 6 (Friday), so negative day counts wrap correctly.
  EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 29)), 6);
}

// The lookup ignores case but matches only the exact three letters. Full names, shorter prefixes,
// the empty text and digits all give 0.
TEST(Timestamps, MonthNamesAreEnglishWholeAbbreviations) {
  const std::vector<std::string> names = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int m = 1; m <= 12; ++m) {
    EXPECT_EQ(ShortMonthName(m), names[m - 1]);
    EXPECT_EQ(MonthOfShortName(names[m - 1]), m);
  }
  EXPECT_EQ(MonthOfShortName("aug"), 8);
  EXPECT_EQ(MonthOfShortName("AUG"), 8);
  EXPECT_EQ(MonthOfShortName("August"), 0);
  EXPECT_EQ(MonthOfShortName("Au"), 0);
  EXPECT_EQ(MonthOfShortName(""), 0);
  EXPECT_EQ(MonthOfShortName("08"), 0);
}

TEST(Timestamps, Formatting) {
  // The time part is dropped and the day is zero-padded to two digits.
  EXPECT_EQ(FormatDayMonthYear(At(2011, 8, 5, 12, 1)), "05-Aug-2011");
  EXPECT_EQ(FormatDayMonthYear(EncodeDate(2024, 12, 31)), "31-Dec-2024");
  EXPECT_EQ(FormatShortStamp(At(2011, 8, 5, 9, 7, 58)), "05-Aug-11 09:07");
  // The short stamp keeps only two year digits, so 2100 prints as "00".
  EXPECT_EQ(FormatShortStamp(At(2100, 1, 1)), "01-Jan-00 00:00");
}

struct ParseCase {
  std::string text;
  TDateTime expected;
};

// Blanks may pad the text and repeat between the date and the time. Month, day and hour may have
// one digit, and the seconds are optional.
TEST(ParseMdyDateTime, ReadsMonthDayYearWithAnOptionalTime) {
  const std::vector<ParseCase> cases = {
      {"08/20/2011 12:00", At(2011, 8, 20, 12, 0)},
      {"08/20/2011", At(2011, 8, 20)},
      {"8/5/2011", At(2011, 8, 5)},
      {"08/01/2011 00:00:00", At(2011, 8, 1)},
      {"8/5/2011 7:05", At(2011, 8, 5, 7, 5)},
      {"12/31/2011 23:59:59", At(2011, 12, 31, 23, 59, 59)},
      {"02/29/2012 00:00", At(2012, 2, 29)},
      {"02/29/2000", At(2000, 2, 29)},
      {"   08/20/2011   12:00   ", At(2011, 8, 20, 12, 0)},
      {"08/20/2011 ", At(2011, 8, 20)},
      {"  08/20/2011", At(2011, 8, 20)},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseMdyDateTime(c.text).Value, c.expected.Value);
  }
}

TEST(ParseMdyDateTime, RefusesEverythingElseWithTheConversionError) {
  // The accepted form is a four-digit year, a month and day of one or two digits, and an optional
  // hh:mm or hh:mm:ss time. The hour is at most 23, and the minutes and seconds are exactly two
  // digits from 00 to 59. Every other text raises the same error, which quotes the input.
  const std::vector<std::string> texts = {
      "",
      "   ",
      "02/29/2011",
      "02/30/2012",
      "04/31/2011",
      "13/01/2011",
      "00/10/2011",
      "08/00/2011",
      "08/32/2011",
      "08/20/11",
      "08/20/02011",
      "008/20/2011",
      "08/020/2011",
      "08-20-2011",
      "08.20.2011",
      "2011/08/20",
      "+8/20/2011",
      "08/20/2011x",
      "08/20/201112:00",
      "08/20/2011 24:00",
      "08/20/2011 12:60",
      "08/20/2011 12:00:60",
      "08/20/2011 12:0",
      "08/20/2011 123:00",
      "08/20/2011 12",
      "08/20/2011 12:",
      "08/20/2011 12:00:",
      "08/20/2011 12:00:0",
      "08/20/2011 12:00:00:00",
      "08/20/2011 12:00 PM",
      "08/20/2011 12:00x",
      "08/20/2011 -1:00",
      "08/20/2011 :00",
      // Only the blank separates; tabs and other control characters do not.
      "08/20/2011\t12:00",
      "\t08/20/2011",
      "08/20/2011 12:00\r\n",
  };
  for (const std::string& text : texts) {
    EXPECT_EQ(ErrorOf([&] { ParseMdyDateTime(text); }), NotValid(text));
  }
}

TEST(ParseMdyDateTime, IgnoresTheProcessLocale) {
  // setlocale returns static storage that later calls overwrite, so the name is copied into a
  // string before any change.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  for (const char* name : {"C.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", "en_GB.UTF-8", "POSIX"}) {
    // Locales missing on the machine are skipped instead of failing.
    if (std::setlocale(LC_ALL, name) == nullptr) continue;
    EXPECT_EQ(ParseMdyDateTime("08/01/2011 00:00:00").Value, At(2011, 8, 1).Value) << name;
    EXPECT_EQ(ErrorOf([] { ParseMdyDateTime("01.08.2011"); }), NotValid("01.08.2011")) << name;
  }
  // The previous locale is restored so that the tests after this one run under the same
  // conditions.
  std::setlocale(LC_ALL, previous.c_str());
}

struct PairCase {
  std::string date;
  std::string time;
  TDateTime expected;
};

// The date is split on '-' into year, month and day, and the time is read as hhmm.
TEST(QsoDateTime, ComposesCabrilloDateAndTime) {
  const std::vector<PairCase> cases = {
      {"2011-08-20", "1559", At(2011, 8, 20, 15, 59)},
      {"2011-08-20", "0000", At(2011, 8, 20)},
      {"2011-08-20", "2359", At(2011, 8, 20, 23, 59)},
      {"2012-02-29", "1200", At(2012, 2, 29, 12, 0)},
      // One-digit parts stay as they are and still read.
      {"2011-8-5", "0705", At(2011, 8, 5, 7, 5)},
      // Empty parts are skipped.
      {"2011--08-20", "1200", At(2011, 8, 20, 12, 0)},
      {"-2011-08-20-", "1200", At(2011, 8, 20, 12, 0)},
      // Only the first four characters of the time are used.
      {"2011-08-20", "120159", At(2011, 8, 20, 12, 1)},
      // Fewer than three parts: the moment 0.
      {"20110820", "1200", TDateTime(0.0)},
      {"2011-08", "1200", TDateTime(0.0)},
      {"", "1200", TDateTime(0.0)},
      {"---", "", TDateTime(0.0)},
  };
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.date + " " + c.time);
    EXPECT_EQ(QsoDateTime(c.date, c.time).Value, c.expected.Value);
  }
}

// The parts are rearranged into "mm/dd/yyyy hh:mm" text and parsed, so the error quotes that text.
// For example, time "12" becomes "08/20/2011 12:".
TEST(QsoDateTime, InvalidMomentsRaiseTheConversionErrorWithTheComposedText) {
  struct Case {
    std::string date, time, composed;
  };
  const std::vector<Case> cases = {
      {"2011-13-01", "1200", "13/01/2011 12:00"},
      {"2011-08-20", "2400", "08/20/2011 24:00"},
      {"2011-08-20", "1260", "08/20/2011 12:60"},
      {"2011-02-29", "1200", "02/29/2011 12:00"},
      {"2011-08-20", "12", "08/20/2011 12:"},
      {"2011-08-20", "", "08/20/2011 :"},
      {"2011-08-20", "12a0", "08/20/2011 12:a0"},
      {"11-08-20", "1200", "08/20/11 12:00"},
      {"2011-AUG-20", "1200", "AUG/20/2011 12:00"},
      // The date part is cut at 19 characters before the time is appended.
      {"2011-08-200000000000", "1200", "08/200000000000/20112:00"},
  };
  // In the last case "08/200000000000/2011" has 20 characters, so it is cut to
  // "08/200000000000/201". "12:00" then follows it directly, with no blank.
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf([&] { QsoDateTime(c.date, c.time); }), NotValid(c.composed))
        << c.date << " " << c.time;
  }
}

// QsoMilliseconds is what the QSO extractor uses; it must give exactly what QsoDateTime gives, or
// nothing where QsoDateTime raises the conversion error.
std::optional<std::int64_t> ExpectedMilliseconds(const std::string& date, const std::string& time) {
  // ToMilliseconds converts a successful result, and the conversion error becomes nullopt.
  // Comparing against this checks both the value and which inputs fail. Any other exception
  // escapes.
  try {
    return ToMilliseconds(QsoDateTime(date, time));
  } catch (const EConvertError&) {
    return std::nullopt;
  }
}

TEST(QsoMilliseconds, AgreesWithQsoDateTime) {
  // The cases cover years 0000 and 9999, dates before day 0, and blanks, signs, letters and a
  // slash inside the parts. They also include an over-long day, a one-character time, and time
  // texts of the wrong length.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"2011-08-20", "1559"},   {"2011-08-20", "0000"},
      {"2011-08-20", "2359"},   {"2011-08-20", "2400"},
      {"2011-08-20", "1260"},   {"2011-02-29", "1200"},
      {"2012-02-29", "1200"},   {"1900-02-29", "1200"},
      {"2000-02-29", "1200"},   {"2011-13-01", "1200"},
      {"2011-00-10", "1200"},   {"2011-08-00", "1200"},
      {"2011-08-32", "1200"},   {"0000-01-01", "0000"},
      {"9999-12-31", "2359"},   {"1899-12-30", "0000"},
      {"1800-01-01", "1200"},   {"2011-8-5", "0705"},
      {"2011--08-20", "1200"},  {"20110820", "1200"},
      {"2011-08", "1200"},      {"", "1200"},
      {"2011-08-20", "12"},     {"2011-08-20", ""},
      {"2011-08-20", "120159"}, {"2011-08-20", "12a0"},
      {"2011-08-20", " 120"},   {"2011-08-20", "1 00"},
      {"2011-08-20", "-100"},   {"2011-08-20", "+100"},
      {"2011-AUG-20", "1200"},  {"11-08-20", "1200"},
      {"2011-08-20-", "1200"},  {"2011/08/20", "1200"},
      {"2011-08-2x", "1200"},   {"+011-08-20", "1200"},
      {"2011-08- 2", "1200"},   {"2011-08-200000000000", "1200"},
      {"2011-08-20", "1:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QsoMilliseconds(c.first, c.second), ExpectedMilliseconds(c.first, c.second))
        << c.first << " " << c.second;
  }
  // Every month and day number from 0 to 33 of a common and a leap year, at a few times.
  char date[16];
  // 2011 is a common year and 2012 a leap year. Months 0 to 13 and days 0 to 33 lie on both sides
  // of every valid range, including February 28 and 29.
  for (const int year : {2011, 2012}) {
    for (int month = 0; month <= 13; ++month) {
      for (int day = 0; day <= 33; ++day) {
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, month, day);
        for (const char* time : {"0000", "0959", "1000", "2359", "2360", "2400", "9999"}) {
          // ASSERT_EQ stops at the first mismatch among the 6664 checks (2 × 14 × 34 × 7) instead
          // of reporting thousands.
          ASSERT_EQ(QsoMilliseconds(date, time), ExpectedMilliseconds(date, time))
              << date << " " << time;
        }
      }
    }
  }
}

// The same minute written in both forms compares equal, so a QSO at the period's end minute falls
// inside the period, while 16:00 falls after it.
TEST(QsoDateTime, PeriodEndIsInclusive) {
  const TDateTime end = PeriodDateTime("20-Aug-2011", "1559");
  const TDateTime qso = QsoDateTime("2011-08-20", "1559");
  EXPECT_FALSE(qso > end);
  EXPECT_TRUE(qso <= end);
  EXPECT_TRUE(QsoDateTime("2011-08-20", "1600") > end);
}

// The date is "dd-Mon-yyyy" with the month name in any case, and an empty time means midnight.
TEST(PeriodDateTime, ReadsDayMonthNameYearAndAnHhmmTime) {
  const std::vector<PairCase> cases = {
      {"20-Aug-2011", "1200", At(2011, 8, 20, 12, 0)},
      {"20-aug-2011", "1200", At(2011, 8, 20, 12, 0)},
      {"20-AUG-2011", "1559", At(2011, 8, 20, 15, 59)},
      {"21-Aug-2011", "", At(2011, 8, 21)},
      {"01-Jan-2012", "0000", At(2012, 1, 1)},
      {"31-Dec-2011", "2359", At(2011, 12, 31, 23, 59)},
      {"29-Feb-2012", "2300", At(2012, 2, 29, 23, 0)},
      {"15-Sep-2024", "0400", At(2024, 9, 15, 4, 0)},
  };
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.date + " " + c.time);
    EXPECT_EQ(PeriodDateTime(c.date, c.time).Value, c.expected.Value);
  }
}

// Like QsoDateTime, the parts are rewritten as "mm/dd/yyyy hh:mm". An empty time leaves
// "02/29/2011 " with its trailing blank.
TEST(PeriodDateTime, ImpossibleDatesNameTheComposedText) {
  EXPECT_EQ(ErrorOf([] { PeriodDateTime("30-Feb-2011", "1200"); }), NotValid("02/30/2011 12:00"));
  EXPECT_EQ(ErrorOf([] { PeriodDateTime("29-Feb-2011", ""); }), NotValid("02/29/2011 "));
  EXPECT_EQ(ErrorOf([] { PeriodDateTime("20-Aug-2011", "2400"); }), NotValid("08/20/2011 24:00"));
}

TEST(PeriodDateTime, OtherFormsAreConversionErrors) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"20-August-2011", "1200"}, {"2011-08-20", "1200"}, {"20-Xyz-2011", "1200"},
      {"20-Aug", "1200"},         {"", "1200"},           {"", ""},
      {"20/Aug/2011", "1200"},    {"20-Aug-11", "1200"},  {"20-Aug-2011", "12:00"},
  };
  for (const auto& c : cases) {
    const std::string message = ErrorOf([&] { PeriodDateTime(c.first, c.second); });
    // Only the shape of the message is checked, because the quoted text differs from case to case.
    EXPECT_TRUE(message.starts_with("'") && message.ends_with("' is not a valid date and time"))
        << c.first << " " << c.second << ": " << message;
  }
}

}  // namespace
}  // namespace harvane
