// SPDX-License-Identifier: GPL-3.0-or-later
// The hour lists, the weekend days of a month, the default periods, the window's start-up state
// and the two reactions of the period controls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/default_periods.h"
#include "setup/form_state.h"

namespace harvane {
namespace {

using Strings = std::vector<std::string>;

// Checks the period setup helpers against fixed calendars: the two 24-item hour lists, the weekend
// days of a named month and year, the default periods built on the third Saturday of August, the
// FormState the window starts with, and the two reactions of the period controls. Each reaction is
// tested through its form-level call, which reads and writes a FormState, and through its
// decision-only counterpart taking plain values. PeriodDates and PeriodTimes read the six period
// fields through the member pointer tables, so whole arrays are compared instead of single fields.
TEST(HourListsTest, StartItemsAreWholeHoursAndEndItemsMinute59) {
  const Strings& starts = StartTimeItems();
  const Strings& ends = EndTimeItems();
  ASSERT_EQ(starts.size(), 24u);
  ASSERT_EQ(ends.size(), 24u);
  for (int hour = 0; hour < 24; ++hour) {
    std::string hh = std::to_string(hour);
    // Two-digit hour, so hour 7 expects "0700" and "0759"; each item's index equals its hour.
    if (hour < 10) hh.insert(hh.begin(), '0');
    EXPECT_EQ(starts[static_cast<std::size_t>(hour)], hh + "00");
    EXPECT_EQ(ends[static_cast<std::size_t>(hour)], hh + "59");
  }
}

// Each item reads weekday, day, month and year, Saturday before Sunday in date order; the first
// weekend falls on the 6th and 7th, and the last Sunday is the 28th.
TEST(WeekendDaysTest, AugustOf2011) {
  EXPECT_EQ(WeekendDays("Aug", 2011),
            (Strings{"Sat 06-Aug-2011", "Sun 07-Aug-2011", "Sat 13-Aug-2011", "Sun 14-Aug-2011",
                     "Sat 20-Aug-2011", "Sun 21-Aug-2011", "Sat 27-Aug-2011", "Sun 28-Aug-2011"}));
}

TEST(WeekendDaysTest, MonthBeginningOnSaturdayStartsWithItAndLeapDayCounts) {
  EXPECT_EQ(WeekendDays("Feb", 2020),
            (Strings{"Sat 01-Feb-2020", "Sun 02-Feb-2020", "Sat 08-Feb-2020", "Sun 09-Feb-2020",
                     "Sat 15-Feb-2020", "Sun 16-Feb-2020", "Sat 22-Feb-2020", "Sun 23-Feb-2020",
                     "Sat 29-Feb-2020"}));
  // 2021 is no leap year, so February ends on Sunday 28 with no 29th.
  const Strings feb2021 = WeekendDays("Feb", 2021);
  ASSERT_FALSE(feb2021.empty());
  EXPECT_EQ(feb2021.back(), "Sun 28-Feb-2021");
  const Strings aug2015 = WeekendDays("Aug", 2015);
  ASSERT_FALSE(aug2015.empty());
  // August 2015 begins on a Saturday, and its 30th is the last weekend day since the 31st follows
  // it.
  EXPECT_EQ(aug2015.front(), "Sat 01-Aug-2015");
  EXPECT_EQ(aug2015.back(), "Sun 30-Aug-2015");
}

TEST(WeekendDaysTest, MonthNameIgnoresLetterCase) {
  const Strings expected = WeekendDays("Aug", 2011);
  EXPECT_EQ(WeekendDays("aug", 2011), expected);
  EXPECT_EQ(WeekendDays("AUG", 2011), expected);
  // The month in each item keeps its table spelling whatever case was given.
  EXPECT_EQ(WeekendDays("dEC", 2011).front(), "Sat 03-Dec-2011");
}

TEST(WeekendDaysTest, NamesOutsideTheMonthTableGiveNoDays) {
  // Only an exact three-letter table name matches; full names, blanks, digits or punctuation give
  // an empty list rather than an error.
  for (const char* name : {"August", "", "Au", "Xyz", "Aug ", " Aug", "08", "Jan."}) {
    EXPECT_TRUE(WeekendDays(name, 2011).empty()) << '"' << name << '"';
  }
  EXPECT_FALSE(WeekendDays("Jan", 2011).empty());
}

TEST(WeekendDaysTest, YearsOutsideTheCalendarGiveNoDays) {
  EXPECT_TRUE(WeekendDays("Aug", 0).empty());
  // Years 1 through 9999 are accepted; 0 and 10000 both give an empty list.
  EXPECT_TRUE(WeekendDays("Aug", 10000).empty());
  EXPECT_EQ(WeekendDays("Aug", 9999).back(), "Sun 29-Aug-9999");
}

TEST(DefaultPeriodsTest, ThirdSaturdayOfAugustAndTheSundayAfter) {
  struct Case {
    int Year;
    const char* Saturday;
    const char* Sunday;
  };
  // The third Saturday falls from the 15th to the 21st: 2015 begins on Saturday 1, so its
  // Saturdays are 1, 8 and 15; 2021 begins on Sunday 1, so its first Saturday is the 7th and its
  // third the 21st.
  const Case cases[] = {
      {2011, "20-Aug-2011", "21-Aug-2011"},  // the example year
      {2015, "15-Aug-2015", "16-Aug-2015"},  // August begins on a Saturday
      {2020, "15-Aug-2020", "16-Aug-2020"}, {2026, "15-Aug-2026", "16-Aug-2026"},
      {2021, "21-Aug-2021", "22-Aug-2021"},  // August begins on a Sunday: the latest date
      {2010, "21-Aug-2010", "22-Aug-2010"}, {2014, "16-Aug-2014", "17-Aug-2014"},
      {2024, "17-Aug-2024", "18-Aug-2024"}, {2025, "16-Aug-2025", "17-Aug-2025"},
      {1900, "18-Aug-1900", "19-Aug-1900"}, {2000, "19-Aug-2000", "20-Aug-2000"},
  };
  for (const Case& c : cases) {
    const PeriodTexts periods = DefaultPeriods(c.Year);
    // Entries alternate start and end for periods 1 to 3: periods 1 and 2 run 1200 to 1559 and
    // 2000 to 2359 on the Saturday, period 3 runs 0400 to 0759 on the Sunday.
    EXPECT_EQ(periods.Dates, (std::array<std::string, 6>{c.Saturday, c.Saturday, c.Saturday,
                                                         c.Saturday, c.Sunday, c.Sunday}))
        << c.Year;
    EXPECT_EQ(periods.Times,
              (std::array<std::string, 6>{"1200", "1559", "2000", "2359", "0400", "0759"}))
        << c.Year;
  }
}

std::array<std::string, 6> PeriodDates(const FormState& state) {
  std::array<std::string, 6> dates;
  for (std::size_t i = 0; i < 6; ++i)
    dates[i] = state.*kPeriodDateFields[i];
  return dates;
}

std::array<std::string, 6> PeriodTimes(const FormState& state) {
  std::array<std::string, 6> times;
  for (std::size_t i = 0; i < 6; ++i)
    times[i] = (state.*kPeriodTimeLists[i]).SelectedText();
  return times;
}

TEST(StartupFormStateTest, EveryControlAsTheWindowIsCreated) {
  const FormState s = StartupFormState(2011);

  EXPECT_TRUE(s.ckbUseDefaultPeriods);
  EXPECT_FALSE(s.PeriodFieldsEnabled);
  EXPECT_EQ(PeriodDates(s), DefaultPeriods(2011).Dates);
  EXPECT_EQ(PeriodTimes(s), DefaultPeriods(2011).Times);
  for (std::size_t i = 0; i < 6; ++i) {
    // Even positions are start times and odd ones end times, following the start and end
    // alternation of the periods.
    EXPECT_EQ((s.*kPeriodTimeLists[i]).Items, i % 2 == 0 ? StartTimeItems() : EndTimeItems());
  }

  EXPECT_FALSE(s.ckbAllowTime);
  EXPECT_EQ(s.cbAllowTime.Items, (Strings{"0", "1", "5"}));
  EXPECT_EQ(s.cbAllowTime.SelectedText(), "0");

  EXPECT_EQ(s.rgProcessPeriods.Items,
            (Strings{"All Periods", "Period 1 Only", "Period 2 Only", "Period 3 Only"}));
  EXPECT_EQ(s.rgProcessPeriods.Index, 0);
  // All three QSO rows start shown, the same rows index 0 selects.
  EXPECT_EQ(s.QsoRowShown, (std::array<bool, 3>{true, true, true}));

  EXPECT_EQ(s.ebSourceDir, "");
  EXPECT_EQ(s.ebExt, "log");
  EXPECT_EQ(s.ebDestinationDir, "");

  const Strings columns = {"CALLSIGN", "CAT-POWER", "CAT-ASSISTED", "NAME", "EMAIL", "BLANK"};
  const Choice* headers[] = {&s.cbHeader1, &s.cbHeader2, &s.cbHeader3, &s.cbHeader4, &s.cbHeader5};
  // Header i starts at column i, so the five headers show the first five columns and none starts
  // on BLANK.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(headers[i]->Items, columns);
    EXPECT_EQ(headers[i]->Index, i);
  }
  EXPECT_EQ(s.rgSeparator.Items, (Strings{"Comma", "Colon", "Space"}));
  EXPECT_EQ(s.rgSeparator.SelectedText(), "Comma");

  EXPECT_EQ(s.ebHeaderWriteTo, "");
  EXPECT_EQ(s.ebSoapboxWriteTo, "");
  EXPECT_TRUE(s.ckbWantsPeriods);
  EXPECT_TRUE(s.ckbConvertKHz);
  EXPECT_FALSE(s.ckbIncludeMode);
  EXPECT_EQ(s.ebQsoWriteTo, "");
  EXPECT_EQ(s.ebQsoWriteTo2, "");
  EXPECT_EQ(s.ebQsoWriteTo3, "");
}

TEST(StartupFormStateTest, DefaultsFollowTheYearGiven) {
  EXPECT_EQ(StartupFormState(2015).ebPeriod1StartDate, "15-Aug-2015");
  EXPECT_EQ(StartupFormState(2015).ebPeriod3EndDate, "16-Aug-2015");
}

TEST(UseDefaultPeriodsReactionTest, ClearingUnlocksAndKeepsTheTexts) {
  FormState s = StartupFormState(2011);
  s.ckbUseDefaultPeriods = false;
  // The box is changed before the call and the reaction reads its new state; clearing only enables
  // the fields and leaves the default texts in place.
  UseDefaultPeriodsClicked(s, 2011);
  EXPECT_TRUE(s.PeriodFieldsEnabled);
  EXPECT_EQ(PeriodDates(s), DefaultPeriods(2011).Dates);
  EXPECT_EQ(PeriodTimes(s), DefaultPeriods(2011).Times);
}

TEST(UseDefaultPeriodsReactionTest, CheckingAgainRestoresTheDefaultsOfTheYearAndLocks) {
  FormState s = StartupFormState(2011);
  s.ckbUseDefaultPeriods = false;
  UseDefaultPeriodsClicked(s, 2011);
  s.ebPeriod1StartDate = "01-Jan-2012";
  s.ebPeriod3EndDate = "typed";
  s.cbPeriod2StartTime.Index = -1;
  s.cbPeriod3EndTime.SelectText("2359");

  s.ckbUseDefaultPeriods = true;
  // Checking again refills from the year passed, 2015 rather than the 2011 of start-up,
  // overwriting typed dates and restoring cleared or changed time selections.
  UseDefaultPeriodsClicked(s, 2015);
  EXPECT_FALSE(s.PeriodFieldsEnabled);
  EXPECT_EQ(PeriodDates(s), DefaultPeriods(2015).Dates);
  EXPECT_EQ(PeriodTimes(s), DefaultPeriods(2015).Times);
}

TEST(UseDefaultPeriodsReactionTest, DecisionWithoutAForm) {
  const DefaultPeriodsReaction on = ReactToUseDefaultPeriods(true, 2020);
  ASSERT_TRUE(on.Fill.has_value());
  EXPECT_EQ(on.Fill->Dates, DefaultPeriods(2020).Dates);
  EXPECT_FALSE(on.FieldsEnabled);
  const DefaultPeriodsReaction off = ReactToUseDefaultPeriods(false, 2020);
  // Unchecked gives no fill, so the caller keeps whatever the fields hold.
  EXPECT_FALSE(off.Fill.has_value());
  EXPECT_TRUE(off.FieldsEnabled);
}

TEST(ProcessPeriodsReactionTest, RowsShownForEachMode) {
  struct Case {
    int Index;
    std::array<bool, 3> Rows;
  };
  const Case cases[] = {{0, {true, true, true}},
                        {1, {true, false, false}},
                        {2, {false, true, false}},
                        {3, {false, false, true}}};
  // ckbWantsPeriods is set both ways to show it does not change which rows are shown.
  for (const bool wantsPeriods : {true, false}) {
    for (const Case& c : cases) {
      FormState s = StartupFormState(2011);
      s.ckbWantsPeriods = wantsPeriods;
      s.rgProcessPeriods.Index = c.Index;
      ProcessPeriodsClicked(s);
      EXPECT_EQ(s.QsoRowShown, c.Rows) << "index " << c.Index;
      EXPECT_EQ(ReactToProcessPeriods(c.Index), c.Rows);
    }
  }
}

TEST(ProcessPeriodsReactionTest, AllPeriodsShowsHiddenRowsWithTheirTexts) {
  FormState s = StartupFormState(2011);
  s.ebQsoWriteTo = "p1.txt";
  s.ebQsoWriteTo2 = "p2.txt";
  s.rgProcessPeriods.Index = 3;
  ProcessPeriodsClicked(s);
  EXPECT_EQ(s.QsoRowShown, (std::array<bool, 3>{false, false, true}));
  s.rgProcessPeriods.Index = 0;
  ProcessPeriodsClicked(s);
  EXPECT_EQ(s.QsoRowShown, (std::array<bool, 3>{true, true, true}));
  // Hiding a row does not clear its text, so showing all rows again brings back p1.txt and p2.txt.
  EXPECT_EQ(s.ebQsoWriteTo, "p1.txt");
  EXPECT_EQ(s.ebQsoWriteTo2, "p2.txt");
}

TEST(ProcessPeriodsReactionTest, NoItemChangesNoRow) {
  // An index outside 0 to 3 leaves QsoRowShown as it was; the decision form reports this as no
  // value.
  for (const int index : {-1, 4, 100}) {
    FormState s = StartupFormState(2011);
    s.QsoRowShown = {false, true, false};
    s.rgProcessPeriods.Index = index;
    ProcessPeriodsClicked(s);
    EXPECT_EQ(s.QsoRowShown, (std::array<bool, 3>{false, true, false})) << index;
    EXPECT_FALSE(ReactToProcessPeriods(index).has_value());
  }
}

TEST(ChoiceTest, SelectTextIsExactAndSelectedTextOfNoneIsEmpty) {
  Choice c{{"0000", "0100"}, -1};
  EXPECT_EQ(c.SelectedText(), "");
  c.SelectText("0100");
  EXPECT_EQ(c.Index, 1);
  // Matching is exact, so a trailing blank finds no item and the selection becomes -1 instead of
  // staying at 1.
  c.SelectText("0100 ");
  EXPECT_EQ(c.Index, -1);
  c.Index = 7;
  // An index past the item count reads as empty, just as -1 does.
  EXPECT_EQ(c.SelectedText(), "");
}

}  // namespace
}  // namespace harvane
