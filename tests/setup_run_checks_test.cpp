// The checks before a run, their messages and questions, the QSO output advisory and the run's
// inputs taken from the controls.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/date_conversion.h"
#include "platform/errors.h"
#include "setup/run_checks.h"
#include "support/temp_dir.h"

namespace harvane {
namespace {

using testing::TempDir;
using testing::WriteFile;

// Answers the questions from a script (Yes when the script runs out) and records every prompt.
class ScriptedPrompts : public RunPrompts {
 public:
  explicit ScriptedPrompts(std::deque<bool> answers = {}) : answers_(std::move(answers)) {}
  void ShowMessage(std::string_view text) override {
    Events.push_back("message: " + std::string(text));
  }
  bool AskYesNo(std::string_view text, std::string_view caption) override {
    Events.push_back("ask: " + std::string(text) + " | " + std::string(caption));
    if (answers_.empty()) return true;
    const bool answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  std::vector<std::string> Events;

 private:
  std::deque<bool> answers_;
};

const std::string kHeaderQuestion =
    "ask: NOTE:Header information will not be captured -- Ok? | Header not captured.";
const std::string kSoapboxQuestion =
    "ask: NOTE:Soapbox information will not be captured -- Ok? | Soapbox not captured.";
const std::string kSeparateAdvisory =
    "ask: Each period's QSOs will be written to a separate file -- Ok? | Processing advisory.";

TDateTime At(int year, int month, int day, int hour, int minute) {
  return EncodeDate(year, month, day) + EncodeTime(hour, minute, 0, 0);
}

class RunChecksTest : public ::testing::Test {
 protected:
  RunChecksTest() : state(StartupFormState(2011)) {
    state.ebSourceDir = dir.Path().string();
    state.ebHeaderWriteTo = dir / "header.txt";
    state.ebSoapboxWriteTo = dir / "soapbox.txt";
  }

  bool Validate(ScriptedPrompts& prompts) { return ValidateRun(state, limits, prompts); }

  TempDir dir;
  FormState state;
  PeriodLimits limits;
};

TEST_F(RunChecksTest, DefaultPeriodsPassAndTheLimitsAreStored) {
  ScriptedPrompts prompts;
  EXPECT_TRUE(Validate(prompts));
  EXPECT_EQ(prompts.Events, (std::vector<std::string>{kSeparateAdvisory}));
  EXPECT_EQ(limits.Period1Start, At(2011, 8, 20, 12, 0));
  EXPECT_EQ(limits.Period1End, At(2011, 8, 20, 15, 59));
  EXPECT_EQ(limits.Period2Start, At(2011, 8, 20, 20, 0));
  EXPECT_EQ(limits.Period2End, At(2011, 8, 20, 23, 59));
  EXPECT_EQ(limits.Period3Start, At(2011, 8, 21, 4, 0));
  EXPECT_EQ(limits.Period3End, At(2011, 8, 21, 7, 59));
}

TEST_F(RunChecksTest, DefaultPeriodsOfEveryYearPass) {
  for (const int year : {2010, 2015, 2021, 2024, 2026}) {
    state = StartupFormState(year);
    state.ebSourceDir = dir.Path().string();
    ScriptedPrompts prompts;
    EXPECT_TRUE(Validate(prompts)) << year;
    EXPECT_EQ(DecodeDate(limits.Period3End).Year, year);
  }
}

TEST_F(RunChecksTest, PeriodsOutOfOrderAreRefused) {
  const std::string endBeforeStart = "message: ERROR: Period end time must be after its start time";
  const std::string outOfOrder =
      "message: ERROR: Period 3 must follow Period 2 must follow Period 1";
  struct Case {
    const char* Name;
    std::function<void(FormState&)> Change;
    std::string Expected;  // empty: passes
  };
  const Case cases[] = {
      {"period 1 ends an hour before it starts",
       [](FormState& s) { s.cbPeriod1EndTime.SelectText("1159"); }, endBeforeStart},
      {"period 1 ends on the day before", [](FormState& s) { s.ebPeriod1EndDate = "19-Aug-2011"; },
       endBeforeStart},
      {"period 2 starts before period 1 ends",
       [](FormState& s) { s.cbPeriod2StartTime.SelectText("1500"); }, outOfOrder},
      {"period 2 starts right after period 1",
       [](FormState& s) { s.cbPeriod2StartTime.SelectText("1600"); }, ""},
      {"period 3 starts before period 2 ends",
       [](FormState& s) {
         s.ebPeriod3StartDate = "20-Aug-2011";
         s.cbPeriod3StartTime.SelectText("2300");
       },
       outOfOrder},
      {"period 3 ends before it starts and period 2 overlaps period 1",
       [](FormState& s) {
         s.cbPeriod2StartTime.SelectText("1300");
         s.cbPeriod3EndTime.SelectText("0359");
       },
       endBeforeStart},
      {"order counts when one period is processed",
       [](FormState& s) {
         s.rgProcessPeriods.Index = 2;
         s.cbPeriod3EndTime.SelectText("0059");
       },
       endBeforeStart},
      {"a period without a start time starts at 00:00",
       [](FormState& s) { s.cbPeriod1StartTime.Index = -1; }, ""},
      {"a period 2 without an end time ends at 00:00",
       [](FormState& s) { s.cbPeriod2EndTime.Index = -1; }, endBeforeStart},
      {"month names in any case", [](FormState& s) { s.ebPeriod1StartDate = "20-aug-2011"; }, ""},
  };
  for (const Case& c : cases) {
    state = StartupFormState(2011);
    state.ebSourceDir = dir.Path().string();
    state.ebHeaderWriteTo = "h";
    state.ebSoapboxWriteTo = "s";
    c.Change(state);
    ScriptedPrompts prompts;
    const bool ok = Validate(prompts);
    if (c.Expected.empty()) {
      EXPECT_TRUE(ok) << c.Name;
      EXPECT_EQ(prompts.Events.size(), 1u) << c.Name;
    } else {
      EXPECT_FALSE(ok) << c.Name;
      EXPECT_EQ(prompts.Events, (std::vector<std::string>{c.Expected})) << c.Name;
    }
  }
}

TEST_F(RunChecksTest, UnconvertiblePeriodFieldThrowsAndKeepsTheLimitsConvertedBefore) {
  const TDateTime untouched(-7.0);
  for (const char* date : {"20-August-2011", "2011-08-20", "30-Feb-2011", ""}) {
    limits = PeriodLimits{untouched, untouched, untouched, untouched, untouched, untouched};
    state.ebPeriod2EndDate = date;
    ScriptedPrompts prompts;
    EXPECT_THROW(Validate(prompts), EConvertError) << date;
    EXPECT_TRUE(prompts.Events.empty());
    EXPECT_EQ(limits.Period1Start, At(2011, 8, 20, 12, 0));
    EXPECT_EQ(limits.Period2Start, At(2011, 8, 20, 20, 0));
    EXPECT_EQ(limits.Period2End, untouched) << date;
    EXPECT_EQ(limits.Period3Start, untouched);
  }
  state.ebPeriod2EndDate = "20-Foo-2011";
  ScriptedPrompts prompts;
  try {
    Validate(prompts);
    ADD_FAILURE() << "no conversion error";
  } catch (const EConvertError& error) {
    EXPECT_TRUE(std::string(error.what()).ends_with("' is not a valid date and time"));
  }
}

TEST_F(RunChecksTest, IncompleteSetUpIsRefusedInOrder) {
  WriteFile(dir / "a-file", "x");
  const std::string specify = "message: ERROR: Please specify the source directory";
  const std::string missing = "message: ERROR: Source directory does not exist";
  const std::string separator = "message: ERROR: Please select a column separator";
  const std::string periods = "message: ERROR: Please select the periods to process";
  struct Case {
    const char* Name;
    std::function<void(FormState&)> Change;
    std::string Expected;
  };
  const std::string base = dir.Path().string();
  const Case cases[] = {
      {"empty source", [](FormState& s) { s.ebSourceDir = ""; }, specify},
      {"blank source", [](FormState& s) { s.ebSourceDir = " \t\r\n"; }, specify},
      {"source missing", [&](FormState& s) { s.ebSourceDir = base + "/nowhere"; }, missing},
      {"source is a file", [&](FormState& s) { s.ebSourceDir = base + "/a-file"; }, missing},
      {"source with a blank in front", [&](FormState& s) { s.ebSourceDir = " " + base; }, missing},
      {"source with a NUL byte",
       [&](FormState& s) { s.ebSourceDir = base + std::string("\0/nowhere", 9); }, missing},
      {"source with a slash behind", [&](FormState& s) { s.ebSourceDir = base + "/"; }, ""},
      {"no separator", [](FormState& s) { s.rgSeparator.Index = -1; }, separator},
      {"no periods", [](FormState& s) { s.rgProcessPeriods.Index = -1; }, periods},
      {"source before separator",
       [](FormState& s) {
         s.ebSourceDir = "";
         s.rgSeparator.Index = -1;
       },
       specify},
      {"separator before periods",
       [](FormState& s) {
         s.rgSeparator.Index = -1;
         s.rgProcessPeriods.Index = -1;
       },
       separator},
      {"period order before the source",
       [](FormState& s) {
         s.ebSourceDir = "";
         s.cbPeriod2StartTime.SelectText("0000");
       },
       "message: ERROR: Period 3 must follow Period 2 must follow Period 1"},
  };
  for (const Case& c : cases) {
    state = StartupFormState(2011);
    state.ebSourceDir = base;
    state.ebHeaderWriteTo = "h";
    state.ebSoapboxWriteTo = "s";
    c.Change(state);
    ScriptedPrompts prompts;
    const bool ok = Validate(prompts);
    if (c.Expected.empty()) {
      EXPECT_TRUE(ok) << c.Name;
    } else {
      EXPECT_FALSE(ok) << c.Name;
      EXPECT_EQ(prompts.Events, (std::vector<std::string>{c.Expected})) << c.Name;
    }
  }
}

TEST_F(RunChecksTest, MissingOutputsAreConfirmedThenTheAdvisory) {
  state.ebHeaderWriteTo = "  \t";
  state.ebSoapboxWriteTo = "";
  ScriptedPrompts yes;
  EXPECT_TRUE(Validate(yes));
  EXPECT_EQ(yes.Events,
            (std::vector<std::string>{kHeaderQuestion, kSoapboxQuestion, kSeparateAdvisory}));

  struct Case {
    std::deque<bool> Answers;
    std::size_t Asked;
  };
  for (const Case& c : {Case{{false}, 1}, Case{{true, false}, 2}, Case{{true, true, false}, 3}}) {
    ScriptedPrompts prompts(c.Answers);
    EXPECT_FALSE(Validate(prompts));
    EXPECT_EQ(prompts.Events.size(), c.Asked);
  }

  state.ebHeaderWriteTo = "h";
  ScriptedPrompts soapboxOnly;
  EXPECT_TRUE(Validate(soapboxOnly));
  EXPECT_EQ(soapboxOnly.Events, (std::vector<std::string>{kSoapboxQuestion, kSeparateAdvisory}));
}

TEST_F(RunChecksTest, AdvisoryFollowsTheQsoChoices) {
  state.rgProcessPeriods.Index = 2;
  for (const bool wants : {true, false}) {
    state.ckbWantsPeriods = wants;
    ScriptedPrompts prompts;
    EXPECT_TRUE(Validate(prompts));
    EXPECT_EQ(prompts.Events,
              (std::vector<std::string>{"ask: Period 2 QSOs will be written to a file, others will "
                                        "be discarded -- Ok? | Processing advisory."}));
  }
}

TEST(DescribeQsoOutputTest, TextForEveryChoice) {
  struct Case {
    bool WantsPeriods;
    int Index;
    const char* Text;
  };
  const Case cases[] = {
      {true, 0, "Each period's QSOs will be written to a separate file -- Ok?"},
      {false, 0, "QSOs from all periods will be written to a single file -- Ok?"},
      {true, 1, "Period 1 QSOs will be written to a file, others will be discarded -- Ok?"},
      {false, 1, "Period 1 QSOs will be written to a file, others will be discarded -- Ok?"},
      {true, 2, "Period 2 QSOs will be written to a file, others will be discarded -- Ok?"},
      {false, 2, "Period 2 QSOs will be written to a file, others will be discarded -- Ok?"},
      {true, 3, "Period 3 QSOs will be written to a file, others will be discarded -- Ok?"},
      {false, 3, "Period 3 QSOs will be written to a file, others will be discarded -- Ok?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DescribeQsoOutput(c.WantsPeriods, c.Index), c.Text);
    EXPECT_LE(std::string(c.Text).size(), kMessageLimit);
  }
}

TEST(DescribeQsoOutputTest, NeverLongerThanTheLimit) {
  EXPECT_EQ(DescribeQsoOutput(true, 0, 10), "Each perio");
  EXPECT_EQ(DescribeQsoOutput(false, 3, 0), "");
  EXPECT_EQ(DescribeQsoOutput(false, 3, 72), DescribeQsoOutput(false, 3));
  EXPECT_EQ(DescribeQsoOutput(false, 3, 71).size(), 71u);
}

TEST(MakeRunInputsTest, EveryInputFromItsControl) {
  FormState s = StartupFormState(2011);
  s.ebSourceDir = " /logs ";
  s.ebExt = "cbr";
  s.cbHeader2.SelectText("BLANK");
  s.cbHeader4.Index = -1;
  s.rgSeparator.Index = 2;
  s.ebHeaderWriteTo = "/o/h";
  s.ebSoapboxWriteTo = "/o/s";
  s.ebQsoWriteTo = "/o/1";
  s.ebQsoWriteTo2 = "/o/2";
  s.ebQsoWriteTo3 = "/o/3";
  s.rgProcessPeriods.Index = 3;
  s.ckbIncludeMode = true;
  s.ckbWantsPeriods = false;
  s.ckbConvertKHz = false;
  const PeriodLimits limits{TDateTime(1), TDateTime(2), TDateTime(3),
                            TDateTime(4), TDateTime(5), TDateTime(6)};

  const RunInputs in = MakeRunInputs(s, limits, "/app/errors.txt");
  EXPECT_EQ(in.SourceDir, " /logs ");
  EXPECT_EQ(in.Extension, "cbr");
  EXPECT_EQ(in.HeaderColumns[0], "CALLSIGN");
  EXPECT_EQ(in.HeaderColumns[1], "BLANK");
  EXPECT_EQ(in.HeaderColumns[2], "CAT-ASSISTED");
  EXPECT_EQ(in.HeaderColumns[3], "");
  EXPECT_EQ(in.HeaderColumns[4], "EMAIL");
  EXPECT_EQ(in.SeparatorName, "Space");
  EXPECT_EQ(in.HeaderOutFile, "/o/h");
  EXPECT_EQ(in.SoapboxOutFile, "/o/s");
  EXPECT_EQ(in.QsoOutFile1, "/o/1");
  EXPECT_EQ(in.QsoOutFile2, "/o/2");
  EXPECT_EQ(in.QsoOutFile3, "/o/3");
  EXPECT_EQ(in.ProcessIndex, 3);
  EXPECT_TRUE(in.IncludeMode);
  EXPECT_FALSE(in.SeparateFiles);
  EXPECT_FALSE(in.ConvertKHz);
  EXPECT_EQ(in.Period1Start, TDateTime(1));
  EXPECT_EQ(in.Period1End, TDateTime(2));
  EXPECT_EQ(in.Period2Start, TDateTime(3));
  EXPECT_EQ(in.Period2End, TDateTime(4));
  EXPECT_EQ(in.Period3Start, TDateTime(5));
  EXPECT_EQ(in.Period3End, TDateTime(6));
  EXPECT_EQ(in.OverrunMinutes, 0);
  EXPECT_EQ(in.ErrorsPath, "/app/errors.txt");
}

TEST(MakeRunInputsTest, SeparatorNamesAndOverrunMinutes) {
  FormState s = StartupFormState(2011);
  const char* names[] = {"Comma", "Colon", "Space"};
  for (int i = 0; i < 3; ++i) {
    s.rgSeparator.Index = i;
    EXPECT_EQ(MakeRunInputs(s, {}, "").SeparatorName, names[i]);
  }
  struct Case {
    bool Allowed;
    int Item;
    int Minutes;
  };
  for (const Case& c : {Case{false, 2, 0}, Case{true, 0, 0}, Case{true, 1, 1}, Case{true, 2, 5},
                        Case{true, -1, 0}}) {
    s.ckbAllowTime = c.Allowed;
    s.cbAllowTime.Index = c.Item;
    EXPECT_EQ(MakeRunInputs(s, {}, "").OverrunMinutes, c.Minutes)
        << c.Allowed << " item " << c.Item;
  }
}

}  // namespace
}  // namespace harvane
