// SPDX-License-Identifier: GPL-3.0-or-later
// Inputs the fuzzers found, kept as cases: each once broke a promise of the date conversions.
#include <gtest/gtest.h>

#include <string>

#include "engine/date_conversion.h"
#include "platform/errors.h"

namespace harvane {
namespace {

using namespace std::string_literals;

// The whole message of the conversion error a call raises; empty when it raises none.
template <typename Convert>
std::string ConversionMessage(Convert convert) {
  try {
    convert();
  } catch (const EConvertError& error) {
    return error.Message();
  }
  return {};
}

TEST(FuzzRegressionTest, APeriodDateWhoseMonthPartHoldsAWholeDateIsNoDate) {
  // The unknown month name used to be composed into the text read as month/day/year, so a month
  // part such as "08/20/2011" followed by blanks read as that date.
  struct Case {
    std::string Date, Time, Composed;
  };
  const std::string tenBlanks(10, ' ');
  const Case cases[] = {
      // The fuzzer's input: two parts, the second a date with blanks and more after it.
      {"x20-08/20/2011" + std::string(16, ' ') +
           "12:80/\xff\xff"
           "2\xff\xff\xff\xff\xff\xff/\xff\xff"
           "2",
       "", "08/20/2011" + tenBlanks},
      {"x-08/20/2011" + tenBlanks + "-y", "", "08/20/2011" + tenBlanks},
      {"x-08/20/2011" + tenBlanks + "-y", "1200", "08/20/2011" + tenBlanks + "12:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Date);
    EXPECT_EQ(ConversionMessage([&] { PeriodDateTime(c.Date, c.Time); }),
              "'" + c.Composed + "' is not a valid date and time");
  }
  // The forms that do read are unchanged.
  EXPECT_EQ(PeriodDateTime("20-aug-2011", "1200").Value,
            ParseMdyDateTime("08/20/2011 12:00").Value);
  EXPECT_EQ(PeriodDateTime("21-Aug-2011", "").Value, ParseMdyDateTime("08/21/2011").Value);
}

TEST(FuzzRegressionTest, TheConversionMessageKeepsTheWholeTextPastANulByte) {
  // what() ends at the first NUL; the message the user is shown must not.
  const std::string text =
      "1-\x81\x1c\0\0\xf0"
      "a\0\0A"s;
  const std::string message = ConversionMessage([&] { ParseMdyDateTime(text); });
  EXPECT_EQ(message, "'" + text + "' is not a valid date and time");
  EXPECT_EQ(message.size(), text.size() + 31);
  EXPECT_EQ(ConversionMessage([] { PeriodDateTime("20-Aug-2011\0x"s, "1200"); }),
            "'08/20/2011\0x 12:00' is not a valid date and time"s);
}

}  // namespace
}  // namespace harvane
