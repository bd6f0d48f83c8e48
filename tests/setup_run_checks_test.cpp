// SPDX-License-Identifier: GPL-3.0-or-later
// The checks before a run, their messages and questions, the QSO output advisory and the run's
// inputs taken from the controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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
  // Answers are taken from the front, one per AskYesNo; the default empty script answers Yes to
  // everything.
  explicit ScriptedPrompts(std::deque<bool> answers = {}) : answers_(std::move(answers)) {}
  // A path is recorded as the batch command shows it: after the text, in brackets.
  void ShowMessage(std::string_view text, std::string_view path) override {
    Events.push_back("message: " + WithPath(text, path));
  }
  void ShowError(std::string_view text, std::string_view path) override {
    Events.push_back("error: " + WithPath(text, path));
  }
  // The event joins the question and the caption with " | ", the form the expected strings in this
  // file use.
  bool AskYesNo(std::string_view text, std::string_view caption) override {
    Events.push_back("ask: " + std::string(text) + " | " + std::string(caption));
    // Running out means Yes, so a script need only list the answers up to the first No.
    if (answers_.empty()) return true;
    const bool answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  // Every prompt, in call order, prefixed with message:, error: or ask:. The tests compare the
  // whole list.
  std::vector<std::string> Events;

 private:
  static std::string WithPath(std::string_view text, std::string_view path) {
    std::string shown(text);
    // An empty path adds nothing, so a message without a path is recorded as its bare text.
    if (!path.empty()) shown.append(" (").append(path).append(")");
    return shown;
  }

  std::deque<bool> answers_;
};

// The expected events for the header and soapbox questions, and for the advisory of separate QSO
// files over all periods, which is the text DescribeQsoOutput(true, 0) gives.
const std::string kHeaderQuestion =
    "ask: NOTE:Header information will not be captured -- Ok? | Header not captured.";
const std::string kSoapboxQuestion =
    "ask: NOTE:Soapbox information will not be captured -- Ok? | Soapbox not captured.";
const std::string kSeparateAdvisory =
    "ask: Each period's QSOs will be written to a separate file -- Ok? | Processing advisory.";

// A date plus a time of day with zero seconds. For example, At(2011, 8, 20, 12, 0) is 20 August
// 2011 at 12:00, period 1's start-up start.
TDateTime At(int year, int month, int day, int hour, int minute) {
  return EncodeDate(year, month, day) + EncodeTime(hour, minute, 0, 0);
}

// The start-up controls of 2011 reading source and writing header.txt, soapbox.txt and q1.txt to
// q3.txt in out: a set-up the checks let run.
FormState ContestState(const std::string& source, const std::string& out) {
  // The start-up defaults supply the periods, columns and choices; only the source and the five
  // output paths are set here.
  FormState state = StartupFormState(2011);
  state.ebSourceDir = source;
  state.ebHeaderWriteTo = out + "/header.txt";
  state.ebSoapboxWriteTo = out + "/soapbox.txt";
  state.ebQsoWriteTo = out + "/q1.txt";
  state.ebQsoWriteTo2 = out + "/q2.txt";
  state.ebQsoWriteTo3 = out + "/q3.txt";
  return state;
}

class RunChecksTest : public ::testing::Test {
 protected:
  // dir is declared before files and state, so it already exists when their initializers read its
  // path; reordering the members would break that.
  RunChecksTest() : state(ContestState(dir.Path().string(), dir.Path().string())) {
    // The window makes the errors file's folder at start-up.
    std::filesystem::create_directories(dir / "app");
  }

  // ValidateRun reads state and files, stores the converted periods in limits and talks through
  // prompts; the tests read limits afterwards.
  bool Validate(ScriptedPrompts& prompts) { return ValidateRun(state, files, limits, prompts); }

  TempDir dir;
  RunFiles files{dir / "app/OstrelLogProcess.rst", dir / "app/OstrelLogProcErrors.txt"};
  FormState state;
  PeriodLimits limits;
};

// The start-up periods of 2011 run from 12:00 to 15:59 and from 20:00 to 23:59 on 20 August, then
// from 04:00 to 07:59 on 21 August.
TEST_F(RunChecksTest, DefaultPeriodsPassAndTheLimitsAreStored) {
  ScriptedPrompts prompts;
  EXPECT_TRUE(Validate(prompts));
  // With every output named and the defaults in order, the advisory is the only prompt.
  EXPECT_EQ(prompts.Events, (std::vector<std::string>{kSeparateAdvisory}));
  EXPECT_EQ(limits[0].Start, At(2011, 8, 20, 12, 0));
  EXPECT_EQ(limits[0].End, At(2011, 8, 20, 15, 59));
  EXPECT_EQ(limits[1].Start, At(2011, 8, 20, 20, 0));
  EXPECT_EQ(limits[1].End, At(2011, 8, 20, 23, 59));
  EXPECT_EQ(limits[2].Start, At(2011, 8, 21, 4, 0));
  EXPECT_EQ(limits[2].End, At(2011, 8, 21, 7, 59));
}

// For each year tried, period 3's default end falls in that same year.
TEST_F(RunChecksTest, DefaultPeriodsOfEveryYearPass) {
  for (const int year : {2010, 2015, 2021, 2024, 2026}) {
    state = StartupFormState(year);
    state.ebSourceDir = dir.Path().string();
    ScriptedPrompts prompts;
    EXPECT_TRUE(Validate(prompts)) << year;
    EXPECT_EQ(DecodeDate(limits[2].End).Year, year);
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
  // An end must come after its start, and each period must start after the previous one ends:
  // 16:00 after period 1's 15:59 passes, while 15:00 does not. Ends are checked for all three
  // periods before order, since the row with both faults reports only the end. All periods are
  // checked even when only period 2 is processed. A missing time counts as 00:00, so period 2 then
  // ends on its start day before its 20:00 start.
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
    // The state is rebuilt for each row, so one row's change does not carry into the next.
    state = StartupFormState(2011);
    state.ebSourceDir = dir.Path().string();
    // Non-blank outputs keep the missing-output questions away, so a passing row asks only the
    // advisory.
    state.ebHeaderWriteTo = "h";
    state.ebSoapboxWriteTo = "s";
    state.ebQsoWriteTo = state.ebQsoWriteTo2 = state.ebQsoWriteTo3 = "q";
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

TEST_F(RunChecksTest, UnconvertiblePeriodDateIsRefusedWithItsFieldAndText) {
  // A value no conversion here produces, so a limit still holding it was not written by the check.
  const TDateTime untouched(-7.0);
  struct Case {
    std::string FormState::*Field;
    const char* Date;
    std::string Expected;
  };
  // Dates are refused through ShowError, naming the field and quoting its text as typed, an empty
  // text and an embedded line break included.
  const std::string like = "' is not a date like 20-Aug-2011";
  // The rows cover another date layout, a full month name, a day the month lacks, an empty text,
  // an unknown month, a slashed date and a valid date followed by more text.
  const Case cases[] = {
      {&FormState::ebPeriod1StartDate, "2011-08-20",
       "error: ERROR: Period 1 start date '2011-08-20" + like},
      {&FormState::ebPeriod1EndDate, "20-August-2011",
       "error: ERROR: Period 1 end date '20-August-2011" + like},
      {&FormState::ebPeriod2StartDate, "30-Feb-2011",
       "error: ERROR: Period 2 start date '30-Feb-2011" + like},
      {&FormState::ebPeriod2EndDate, "", "error: ERROR: Period 2 end date '" + like},
      {&FormState::ebPeriod3StartDate, "20-Foo-2011",
       "error: ERROR: Period 3 start date '20-Foo-2011" + like},
      {&FormState::ebPeriod3EndDate, "08/21/2011",
       "error: ERROR: Period 3 end date '08/21/2011" + like},
      {&FormState::ebPeriod3EndDate, "21-Aug-2011\nx",
       "error: ERROR: Period 3 end date '21-Aug-2011\nx" + like},
  };
  for (const Case& c : cases) {
    state = StartupFormState(2011);
    state.ebSourceDir = dir.Path().string();
    state.*c.Field = c.Date;
    // Every limit is reset to the sentinel, so each row shows which limits the check wrote.
    limits.fill(Period{untouched, untouched});
    ScriptedPrompts prompts;
    EXPECT_FALSE(Validate(prompts)) << c.Expected;
    EXPECT_EQ(prompts.Events, (std::vector<std::string>{c.Expected}));
  }

  // The limits converted before the refused field keep their new values, the later ones do not.
  state = StartupFormState(2011);
  state.ebSourceDir = dir.Path().string();
  state.ebPeriod2EndDate = "2011-08-20";
  limits.fill(Period{untouched, untouched});
  ScriptedPrompts prompts;
  EXPECT_FALSE(Validate(prompts));
  EXPECT_EQ(limits[0].Start, At(2011, 8, 20, 12, 0));
  EXPECT_EQ(limits[1].Start, At(2011, 8, 20, 20, 0));
  EXPECT_EQ(limits[1].End, untouched);
  EXPECT_EQ(limits[2].Start, untouched);
}

TEST_F(RunChecksTest, EveryDateThatConvertsIsAccepted) {
  // The checks refuse exactly the texts the conversion refuses.
  for (const char* date :
       {"20-Aug-2011", "20-aug-2011", "20-AUG-2011", "2-Aug-2011", "020-Aug-2011", "20-Aug-02011",
        " 20-Aug-2011", "20-Aug-2011 ", "20-Aug-11", "20-Aug-2011-x", "29-Feb-2011", "20-Aug"}) {
    // The list mixes padded, short, oversized, blank-edged, impossible and truncated dates. The
    // test asks only that Validate agrees with the conversion, not for a set verdict on each text.
    state.ebPeriod1StartDate = date;
    bool converts = true;
    TDateTime expected;
    try {
      // PeriodDateTime with period 1's start time 1200 is the reference. It throws EConvertError
      // for a text it cannot convert, and when it converts, the stored start must equal its
      // result.
      expected = PeriodDateTime(date, "1200");
    } catch (const EConvertError&) {
      converts = false;
    }
    ScriptedPrompts prompts;
    EXPECT_EQ(Validate(prompts), converts) << '"' << date << '"';
    if (converts) {
      EXPECT_EQ(limits[0].Start, expected) << date;
    }
  }
  // These three spellings must pass outright, whatever the loop above found.
  for (const char* date : {"20-Aug-2011", "20-aug-2011", "20-AUG-2011"}) {
    state.ebPeriod1StartDate = date;
    ScriptedPrompts prompts;
    EXPECT_TRUE(Validate(prompts)) << date;
  }
}

TEST_F(RunChecksTest, IncompleteSetUpIsRefusedInOrder) {
  // A regular file for the row that names a file as the source.
  WriteFile(dir / "a-file", "x");
  const std::string specify = "message: ERROR: Please specify the source directory";
  // The refusal names the folder it looked for.
  const auto missing = [](const std::string& path) {
    return "message: ERROR: Source directory does not exist (" + path + ")";
  };
  const std::string separator = "message: ERROR: Please select a column separator";
  const std::string periods = "message: ERROR: Please select the periods to process";
  struct Case {
    const char* Name;
    std::function<void(FormState&)> Change;
    std::string Expected;
  };
  const std::string base = dir.Path().string();
  // Blank text counts as no source, but the existence check uses the text unchanged. A leading
  // blank or an embedded NUL makes the folder missing, and the message shows that text; a trailing
  // slash still names the folder. The last three rows fix the order of refusals: period order,
  // then the source, then the separator, then the periods to process.
  const Case cases[] = {
      {"empty source", [](FormState& s) { s.ebSourceDir = ""; }, specify},
      {"blank source", [](FormState& s) { s.ebSourceDir = " \t\r\n"; }, specify},
      {"source missing", [&](FormState& s) { s.ebSourceDir = base + "/nowhere"; },
       missing(base + "/nowhere")},
      {"source is a file", [&](FormState& s) { s.ebSourceDir = base + "/a-file"; },
       missing(base + "/a-file")},
      {"source with a blank in front", [&](FormState& s) { s.ebSourceDir = " " + base; },
       missing(" " + base)},
      {"source with a NUL byte",
       [&](FormState& s) { s.ebSourceDir = base + std::string("\0/nowhere", 9); },
       missing(base + std::string("\0/nowhere", 9))},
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
    state.ebQsoWriteTo = state.ebQsoWriteTo2 = state.ebQsoWriteTo3 = "q";
    c.Change(state);
    ScriptedPrompts prompts;
    const bool ok = Validate(prompts);
    if (c.Expected.empty()) {
      EXPECT_TRUE(ok) << c.Name;
    } else {
      EXPECT_FALSE(ok) << c.Name;
      // A refusal shows exactly one message and asks nothing.
      EXPECT_EQ(prompts.Events, (std::vector<std::string>{c.Expected})) << c.Name;
    }
  }
}

// Outputs that would overwrite what the run reads or keeps: the logs, the settings file and the
// errors file. The settings file exists, the errors file does not yet.
class OutputPathCheckTest : public RunChecksTest {
 protected:
  // The logs hold a.log, a same-named upper-case log in sub and a .txt file. out holds a symlink
  // and a hard link to a.log, and applink is a folder link to app. The settings file is written so
  // it exists.
  OutputPathCheckTest() {
    WriteFile(dir / "logs/a.log", "CALLSIGN: A1A\r\n");
    WriteFile(dir / "logs/sub/A.LOG", "CALLSIGN: A1B\r\n");
    WriteFile(dir / "logs/notes.txt", "not a log");
    WriteFile(files.SettingsPath, "WANTS_MODE=NO\r\n");
    std::filesystem::create_directories(dir / "out");
    std::filesystem::create_symlink(dir / "logs/a.log", dir / "out/link.txt");
    std::filesystem::create_hard_link(dir / "logs/a.log", dir / "out/hard.txt");
    std::filesystem::create_directory_symlink(dir / "app", dir / "applink");
    // Reset fills state and files for the first row too.
    Reset();
  }

  // Rows change both state and files, so each starts from these values: the logs as the source and
  // out for the outputs.
  void Reset() {
    state = ContestState(dir / "logs", dir / "out");
    files = RunFiles{dir / "app/OstrelLogProcess.rst", dir / "app/OstrelLogProcErrors.txt"};
  }
};

TEST_F(OutputPathCheckTest, OutputsNamingAnInputAreRefusedBeforeAnyQuestion) {
  const std::string log = "error: ERROR: An output file is one of the logs (";
  const std::string errors = "error: ERROR: An output file is the errors file (";
  const std::string settings = "error: ERROR: An output file is the settings file (";
  struct Case {
    const char* Name;
    std::function<void(FormState&, RunFiles&)> Change;
    std::string Expected;  // empty: passes
  };
  const std::string d = dir.Path().string();
  // An output matches an input by the file it reaches, through a symlink, a hard link, a .. detour
  // or a folder link, and the refusal shows the path as typed. Only files the extension selects
  // count as logs. Only outputs the run will write are checked, so QSO file 2 with period 1 only,
  // or file 3 with a single file, is skipped.
  const Case cases[] = {
      {"header is a log", [&](FormState& s, RunFiles&) { s.ebHeaderWriteTo = d + "/logs/a.log"; },
       log + d + "/logs/a.log)"},
      {"soapbox is the later log of the same name",
       [&](FormState& s, RunFiles&) { s.ebSoapboxWriteTo = d + "/logs/sub/A.LOG"; },
       log + d + "/logs/sub/A.LOG)"},
      {"QSO file is a link to a log",
       [&](FormState& s, RunFiles&) { s.ebQsoWriteTo = d + "/out/link.txt"; },
       log + d + "/out/link.txt)"},
      {"QSO file 2 is a hard link to a log",
       [&](FormState& s, RunFiles&) { s.ebQsoWriteTo2 = d + "/out/hard.txt"; },
       log + d + "/out/hard.txt)"},
      {"QSO file 3 names a log by a detour",
       [&](FormState& s, RunFiles&) { s.ebQsoWriteTo3 = d + "/logs/sub/../a.log"; },
       log + d + "/logs/sub/../a.log)"},
      {"errors file is a log", [&](FormState&, RunFiles& f) { f.ErrorsPath = d + "/logs/a.log"; },
       log + d + "/logs/a.log)"},
      {"a file the extension does not select",
       [&](FormState& s, RunFiles&) { s.ebHeaderWriteTo = d + "/logs/notes.txt"; }, ""},
      {"the extension selects it",
       [&](FormState& s, RunFiles&) {
         s.ebExt = "txt";
         s.ebHeaderWriteTo = d + "/logs/notes.txt";
       },
       log + d + "/logs/notes.txt)"},
      {"header is the errors file yet to be made",
       [&](FormState& s, RunFiles&) { s.ebHeaderWriteTo = d + "/app/./OstrelLogProcErrors.txt"; },
       errors + d + "/app/./OstrelLogProcErrors.txt)"},
      {"soapbox is the errors file through a folder link",
       [&](FormState& s, RunFiles&) {
         s.ebSoapboxWriteTo = d + "/applink/OstrelLogProcErrors.txt";
       },
       errors + d + "/applink/OstrelLogProcErrors.txt)"},
      {"QSO file is the settings file",
       [&](FormState& s, RunFiles&) { s.ebQsoWriteTo = d + "/app/OstrelLogProcess.rst"; },
       settings + d + "/app/OstrelLogProcess.rst)"},
      {"errors file is the settings file",
       [&](FormState&, RunFiles& f) { f.ErrorsPath = d + "/applink/OstrelLogProcess.rst"; },
       settings + d + "/applink/OstrelLogProcess.rst)"},
      {"no errors file: the header may take its name",
       [&](FormState& s, RunFiles& f) {
         // A blank errors path means no errors file, so its usual name is free for an output.
         f.ErrorsPath = " ";
         s.ebHeaderWriteTo = d + "/app/OstrelLogProcErrors.txt";
       },
       ""},
      {"QSO file 2 is not written for period 1 only",
       [&](FormState& s, RunFiles&) {
         s.rgProcessPeriods.Index = 1;
         s.ebQsoWriteTo2 = d + "/logs/a.log";
       },
       ""},
      {"QSO file 3 is not written into a single file",
       [&](FormState& s, RunFiles&) {
         s.ckbWantsPeriods = false;
         s.ebQsoWriteTo3 = d + "/app/OstrelLogProcess.rst";
       },
       ""},
      {"QSO file 3 is written for period 3 only",
       [&](FormState& s, RunFiles&) {
         s.rgProcessPeriods.Index = 3;
         s.ebQsoWriteTo3 = d + "/app/OstrelLogProcess.rst";
       },
       settings + d + "/app/OstrelLogProcess.rst)"},
      {"outputs sharing one file",
       [&](FormState& s, RunFiles&) {
         // Outputs sharing a file with one another are not refused.
         s.ebSoapboxWriteTo = s.ebHeaderWriteTo;
         s.ebQsoWriteTo = s.ebHeaderWriteTo;
       },
       ""},
      {"a blank output is no output", [&](FormState& s, RunFiles&) { s.ebHeaderWriteTo = "  "; },
       "ask"},
      {"the report is a log", [&](FormState&, RunFiles& f) { f.ReportPath = d + "/logs/a.log"; },
       log + d + "/logs/a.log" + ")"},
      {"the report is the errors file",
       [&](FormState&, RunFiles& f) { f.ReportPath = d + "/applink/OstrelLogProcErrors.txt"; },
       errors + d + "/applink/OstrelLogProcErrors.txt" + ")"},
      {"the report is the settings file",
       [&](FormState&, RunFiles& f) { f.ReportPath = d + "/app/OstrelLogProcess.rst"; },
       settings + d + "/app/OstrelLogProcess.rst" + ")"},
      {"a report beside the outputs",
       [&](FormState&, RunFiles& f) { f.ReportPath = d + "/out/report.csv"; }, ""},
      {"the cross-check report is a log",
       [&](FormState& s, RunFiles&) {
         s.ckbCrossCheck = true;
         s.ebXcheckWriteTo = d + "/logs/a.log";
       },
       log + d + "/logs/a.log" + ")"},
      {"the cross-check report is the errors file",
       [&](FormState& s, RunFiles&) {
         s.ckbCrossCheck = true;
         s.ebXcheckWriteTo = d + "/applink/OstrelLogProcErrors.txt";
       },
       errors + d + "/applink/OstrelLogProcErrors.txt" + ")"},
      {"the cross-check report is the settings file",
       [&](FormState& s, RunFiles&) {
         s.ckbCrossCheck = true;
         s.ebXcheckWriteTo = d + "/app/OstrelLogProcess.rst";
       },
       settings + d + "/app/OstrelLogProcess.rst" + ")"},
      {"a cross-check report beside the outputs",
       [&](FormState& s, RunFiles&) {
         s.ckbCrossCheck = true;
         s.ebXcheckWriteTo = d + "/out/xcheck.csv";
       },
       ""},
      {"with the step off its report is no output",
       [&](FormState& s, RunFiles&) { s.ebXcheckWriteTo = d + "/logs/a.log"; }, ""},
  };
  for (const Case& c : cases) {
    // Reset before each row, since rows change state or files.
    Reset();
    c.Change(state, files);
    ScriptedPrompts prompts;
    const bool ok = Validate(prompts);
    if (c.Expected.empty()) {
      EXPECT_TRUE(ok) << c.Name;
      // Only the advisory is asked.
      ASSERT_EQ(prompts.Events.size(), 1u) << c.Name;
      EXPECT_TRUE(prompts.Events[0].ends_with("| Processing advisory.")) << c.Name;
    } else if (c.Expected == "ask") {
      EXPECT_TRUE(ok) << c.Name;
      EXPECT_EQ(prompts.Events.front(), kHeaderQuestion) << c.Name;
    } else {
      EXPECT_FALSE(ok) << c.Name;
      EXPECT_EQ(prompts.Events, (std::vector<std::string>{c.Expected})) << c.Name;
    }
    // The log is unchanged after every row, pass or refusal, so the checks wrote nothing into it.
    EXPECT_EQ(testing::ReadFile(dir / "logs/a.log"), "CALLSIGN: A1A\r\n") << c.Name;
  }
}

TEST_F(OutputPathCheckTest, ASettingsFileYetToBeWrittenIsComparedByItsPath) {
  // With the settings file removed, the output can only match it by path.
  std::filesystem::remove(files.SettingsPath);
  // applink/.. leads back to dir, so this path reaches app/OstrelLogProcess.rst.
  state.ebQsoWriteTo2 = dir / "applink/../app/OstrelLogProcess.rst";
  ScriptedPrompts prompts;
  EXPECT_FALSE(Validate(prompts));
  EXPECT_EQ(prompts.Events,
            (std::vector<std::string>{"error: ERROR: An output file is the settings file (" +
                                      state.ebQsoWriteTo2 + ")"}));
  // CheckOutputPaths returns the refusal as a text and a path, and ValidateRun shows the two as
  // "text (path)" through ShowError.
  EXPECT_EQ(CheckOutputPaths(state, files),
            (Refusal{"ERROR: An output file is the settings file", state.ebQsoWriteTo2}));
  // The check did not recreate the settings file.
  EXPECT_FALSE(std::filesystem::exists(files.SettingsPath));
}

// The folder's names and contents, to show that a refusal touched nothing.
std::vector<std::string> Contents(const std::filesystem::path& folder) {
  // Each entry becomes path=contents, with <other> for anything that is not a regular file.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    names.push_back(entry.path().string() + "=" +
                    (entry.is_regular_file() ? testing::ReadFile(entry.path()) : "<other>"));
  // The names are sorted because recursive iteration order is unspecified; two snapshots of the
  // same tree then compare equal.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(RunChecksTest, OutputsTheSystemWouldNotLetTheRunWriteAreRefusedBeforeAnyQuestion) {
  const std::string d = dir.Path().string();
  // The output's name and the system's reason, then its path.
  const auto cannot = [&d](std::string_view name, const std::string& path, std::string_view why) {
    return "error: ERROR: Cannot write " + std::string(name) + ": " + std::string(why) + " (" + d +
           path + ")";
  };
  const std::string missing = "No such file or directory";
  WriteFile(dir / "old.txt", "old\r\n");
  // old.txt becomes read-only for its owner.
  std::filesystem::permissions(dir / "old.txt", std::filesystem::perms::owner_read);
  std::filesystem::create_directories(dir / "folder");
  struct Case {
    const char* Name;
    std::function<void(FormState&, RunFiles&)> Change;
    std::string Expected;  // empty: passes
  };
  // An output is refused when the system would not let it be made: its folder is missing, a folder
  // stands in its place, or a file stands where a folder should be. An output the mode does not
  // write is not checked. When several fail, the first in output order is shown, and the Period 3
  // QSO file comes before the errors file. A device, and a read-only old file in a writable
  // folder, both pass.
  const Case cases[] = {
      {"header in a missing folder",
       [&](FormState& s, RunFiles&) { s.ebHeaderWriteTo = d + "/missing/h.txt"; },
       cannot("the header file", "/missing/h.txt", missing)},
      {"soapbox is a folder", [&](FormState& s, RunFiles&) { s.ebSoapboxWriteTo = d + "/folder"; },
       cannot("the soapbox file", "/folder", "Is a directory")},
      {"soapbox below a file",
       [&](FormState& s, RunFiles&) { s.ebSoapboxWriteTo = d + "/old.txt/s.txt"; },
       cannot("the soapbox file", "/old.txt/s.txt", "Not a directory")},
      {"period 2 of three files",
       [&](FormState& s, RunFiles&) { s.ebQsoWriteTo2 = d + "/missing/q2.txt"; },
       cannot("the Period 2 QSO file", "/missing/q2.txt", missing)},
      {"the single file of every period",
       [&](FormState& s, RunFiles&) {
         s.ckbWantsPeriods = false;
         s.ebQsoWriteTo = d + "/missing/q.txt";
       },
       cannot("the QSO file", "/missing/q.txt", missing)},
      {"period 3 only",
       [&](FormState& s, RunFiles&) {
         s.rgProcessPeriods.Index = 3;
         s.ebQsoWriteTo3 = d + "/missing/q3.txt";
       },
       cannot("the Period 3 QSO file", "/missing/q3.txt", missing)},
      {"a QSO file the mode does not write",
       [&](FormState& s, RunFiles&) {
         s.rgProcessPeriods.Index = 1;
         s.ebQsoWriteTo2 = d + "/missing/q2.txt";
       },
       ""},
      {"the errors file in a missing folder",
       [&](FormState&, RunFiles& f) { f.ErrorsPath = d + "/missing/errors.txt"; },
       cannot("the errors file", "/missing/errors.txt", missing)},
      {"the report in a missing folder",
       [&](FormState&, RunFiles& f) { f.ReportPath = d + "/missing/report.csv"; },
       cannot("the report file", "/missing/report.csv", missing)},
      {"the cross-check report in a missing folder",
       [&](FormState& s, RunFiles&) {
         s.ckbCrossCheck = true;
         s.ebXcheckWriteTo = d + "/missing/xcheck.csv";
       },
       cannot("the cross-check report", "/missing/xcheck.csv", missing)},
      {"the first of several in output order",
       [&](FormState& s, RunFiles& f) {
         f.ErrorsPath = d + "/missing/errors.txt";
         s.ebQsoWriteTo3 = d + "/folder";
       },
       cannot("the Period 3 QSO file", "/folder", "Is a directory")},
      {"a device", [&](FormState& s, RunFiles&) { s.ebHeaderWriteTo = "/dev/null"; }, ""},
      {"an old output in a folder that admits new files",
       [&](FormState& s, RunFiles&) { s.ebHeaderWriteTo = d + "/old.txt"; }, ""},
  };
  for (const Case& c : cases) {
    // The outputs go into dir itself, a folder that admits new files.
    state = ContestState(d, d);
    files = RunFiles{d + "/app/OstrelLogProcess.rst", d + "/app/OstrelLogProcErrors.txt"};
    c.Change(state, files);
    // The snapshot is taken after the row's changes and before the checks.
    const std::vector<std::string> before = Contents(dir.Path());
    ScriptedPrompts prompts;
    const bool ok = Validate(prompts);
    if (c.Expected.empty()) {
      EXPECT_TRUE(ok) << c.Name;
      // Only the advisory is asked.
      ASSERT_EQ(prompts.Events.size(), 1u) << c.Name;
      EXPECT_TRUE(prompts.Events[0].ends_with("| Processing advisory.")) << c.Name;
      // A passing row also gets nullopt from CheckOutputsWritable when it is called on its own.
      EXPECT_EQ(CheckOutputsWritable(state, files), std::nullopt) << c.Name;
    } else {
      EXPECT_FALSE(ok) << c.Name;
      EXPECT_EQ(prompts.Events, (std::vector<std::string>{c.Expected})) << c.Name;
    }
    // Neither a pass nor a refusal creates, removes or changes anything under dir.
    EXPECT_EQ(Contents(dir.Path()), before) << c.Name;
  }
}

TEST_F(RunChecksTest, EachProcessedPeriodWithoutAQsoFileIsAskedAbout) {
  const auto question = [](int period) {
    return "ask: There is no QSO file for Period " + std::to_string(period) +
           ": its QSOs will not be written -- Ok? | QSOs not written.";
  };
  struct Case {
    const char* Name;
    int Mode;
    bool Separate;
    std::vector<int> Blank;  // QSO files left blank, 1 to 3
    std::vector<std::string> Questions;
  };
  // A period needs a QSO file only when the mode writes it. With one file, only the first path
  // counts, and its blank gets a question with its own wording. With one period processed, only
  // that period's file counts.
  const Case cases[] = {
      {"period 2 of three files", 0, true, {2}, {question(2)}},
      {"every period of three files", 0, true, {1, 2, 3}, {question(1), question(2), question(3)}},
      {"the single file",
       0,
       false,
       {1},
       {"ask: There is no QSO file: no QSO will be written -- Ok? | QSOs not written."}},
      {"the single file is there; the others are not written", 0, false, {2, 3}, {}},
      {"period 2 only", 2, true, {2}, {question(2)}},
      {"period 1 only, the others blank", 1, true, {2, 3}, {}},
  };
  for (const Case& c : cases) {
    state.rgProcessPeriods.Index = c.Mode;
    state.ckbWantsPeriods = c.Separate;
    state.ebQsoWriteTo = dir / "q1.txt";
    state.ebQsoWriteTo2 = dir / "q2.txt";
    state.ebQsoWriteTo3 = dir / "q3.txt";
    // Pointers to the three paths let a row blank them by period number.
    std::string* paths[] = {&state.ebQsoWriteTo, &state.ebQsoWriteTo2, &state.ebQsoWriteTo3};
    for (const int period : c.Blank)
      *paths[period - 1] = " ";
    ScriptedPrompts yes;
    EXPECT_TRUE(Validate(yes)) << c.Name;
    std::vector<std::string> expected = c.Questions;
    // The advisory comes last, after every QSO question.
    expected.push_back("ask: " + DescribeQsoOutput(c.Separate, c.Mode) + " | Processing advisory.");
    EXPECT_EQ(yes.Events, expected) << c.Name;
    // A No to any of them stops the run there.
    for (std::size_t no = 0; no < c.Questions.size(); ++no) {
      // The script answers Yes to the first questions and then No. The run stops at that question,
      // so no+1 prompts are recorded and the advisory is not reached.
      std::deque<bool> answers(no, true);
      answers.push_back(false);
      ScriptedPrompts prompts(answers);
      EXPECT_FALSE(Validate(prompts)) << c.Name;
      EXPECT_EQ(prompts.Events.size(), no + 1) << c.Name;
    }
  }
}

TEST_F(RunChecksTest, MissingOutputsAreConfirmedThenTheAdvisory) {
  // Blanks and a tab count as empty, just like the empty soapbox path.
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
  // A No to the header question, the soapbox question or the advisory refuses the run after that
  // many prompts.
  for (const Case& c : {Case{{false}, 1}, Case{{true, false}, 2}, Case{{true, true, false}, 3}}) {
    ScriptedPrompts prompts(c.Answers);
    EXPECT_FALSE(Validate(prompts));
    EXPECT_EQ(prompts.Events.size(), c.Asked);
  }

  // Only the soapbox question remains once the header is named.
  state.ebHeaderWriteTo = "h";
  ScriptedPrompts soapboxOnly;
  EXPECT_TRUE(Validate(soapboxOnly));
  EXPECT_EQ(soapboxOnly.Events, (std::vector<std::string>{kSoapboxQuestion, kSeparateAdvisory}));
}

TEST_F(RunChecksTest, ACrossCheckWithoutAReportIsAskedAbout) {
  state.ckbCrossCheck = true;
  // A blank report with the step on brings a question of its own before the advisory.
  state.ebXcheckWriteTo = " ";
  const std::string question =
      "ask: NOTE:The cross-check report will not be written -- Ok? | Cross-check report not "
      "written.";
  ScriptedPrompts yes;
  EXPECT_TRUE(Validate(yes));
  EXPECT_EQ(yes.Events, (std::vector<std::string>{question, kSeparateAdvisory}));
  ScriptedPrompts no({false});
  EXPECT_FALSE(Validate(no));
  EXPECT_EQ(no.Events, (std::vector<std::string>{question}));
  // With a report, or with the step off, nothing more is asked.
  for (const bool on : {true, false}) {
    state.ckbCrossCheck = on;
    // With the step off, an empty report path raises no question.
    state.ebXcheckWriteTo = on ? dir / "xcheck.csv" : "";
    ScriptedPrompts prompts;
    EXPECT_TRUE(Validate(prompts));
    EXPECT_EQ(prompts.Events, (std::vector<std::string>{kSeparateAdvisory})) << on;
  }
}

// With a single period processed, the advisory reads the same whether separate files are wanted or
// not.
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
  // Index 0 means all periods, where the checkbox chooses between separate files and one file;
  // indexes 1 to 3 name the only period written.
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
    // Every text fits within kMessageLimit.
    EXPECT_LE(std::string(c.Text).size(), kMessageLimit);
  }
}

// The third argument truncates. The first 10 characters of the separate-files text are "Each
// perio", and a limit of 0 gives an empty text. The period 3 text is 72 characters long, so a
// limit of 72 keeps it whole and 71 leaves 71 characters.
TEST(DescribeQsoOutputTest, NeverLongerThanTheLimit) {
  EXPECT_EQ(DescribeQsoOutput(true, 0, 10), "Each perio");
  EXPECT_EQ(DescribeQsoOutput(false, 3, 0), "");
  EXPECT_EQ(DescribeQsoOutput(false, 3, 72), DescribeQsoOutput(false, 3));
  EXPECT_EQ(DescribeQsoOutput(false, 3, 71).size(), 71u);
}

TEST(MakeRunInputsTest, EveryInputFromItsControl) {
  FormState s = StartupFormState(2011);
  // MakeRunInputs copies the controls without trimming, so the source keeps its blanks.
  s.ebSourceDir = " /logs ";
  s.ebExt = "cbr";
  s.cbHeader2.SelectText("BLANK");
  // A header column with no item selected becomes an empty column name.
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
  const PeriodLimits limits{
      {{TDateTime(1), TDateTime(2)}, {TDateTime(3), TDateTime(4)}, {TDateTime(5), TDateTime(6)}}};

  // The period limits and the errors path are passed in and copied as they are.
  const RunInputs in = MakeRunInputs(s, limits, "/app/errors.txt");
  EXPECT_EQ(in.SourceDir, " /logs ");
  EXPECT_EQ(in.Extension, "cbr");
  // Columns 1, 3 and 5 keep their start-up items.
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
  EXPECT_EQ(in.Periods[0].Start, TDateTime(1));
  EXPECT_EQ(in.Periods[0].End, TDateTime(2));
  EXPECT_EQ(in.Periods[1].Start, TDateTime(3));
  EXPECT_EQ(in.Periods[1].End, TDateTime(4));
  EXPECT_EQ(in.Periods[2].Start, TDateTime(5));
  EXPECT_EQ(in.Periods[2].End, TDateTime(6));
  // The start-up state gives no overrun, the cross-check off with 5 minutes and mode matching, and
  // an empty cross-check path.
  EXPECT_EQ(in.OverrunMinutes, 0);
  EXPECT_EQ(in.ErrorsPath, "/app/errors.txt");
  EXPECT_FALSE(in.BandDesignators);
  EXPECT_FALSE(in.CrossCheck);
  EXPECT_EQ(in.CrossCheckMinutes, 5);
  EXPECT_TRUE(in.CrossCheckMatchMode);
  EXPECT_EQ(in.CrossCheckPath, "");
}

TEST(MakeRunInputsTest, TheCrossCheckAndBandDesignators) {
  FormState s = StartupFormState(2011);
  s.ckbBandDesignators = true;
  s.ckbCrossCheck = true;
  s.ebXcheckMinutes = " 12 ";
  s.ckbXcheckMatchMode = false;
  s.ebXcheckWriteTo = " /o/x.csv";
  RunInputs in = MakeRunInputs(s, {}, "");
  EXPECT_TRUE(in.BandDesignators);
  EXPECT_TRUE(in.CrossCheck);
  // " 12 " reads as 12 despite its blanks.
  EXPECT_EQ(in.CrossCheckMinutes, 12);
  EXPECT_FALSE(in.CrossCheckMatchMode);
  // The report path is kept as typed, leading blank included.
  EXPECT_EQ(in.CrossCheckPath, " /o/x.csv");
  s.ebXcheckMinutes = "soon";
  // Text that is not a number gives the default of 5 minutes.
  EXPECT_EQ(MakeRunInputs(s, {}, "").CrossCheckMinutes, 5);
  // With the step off its report path is no output of the run.
  s.ckbCrossCheck = false;
  in = MakeRunInputs(s, {}, "");
  EXPECT_FALSE(in.CrossCheck);
  EXPECT_EQ(in.CrossCheckPath, "");
}

TEST(MakeRunInputsTest, SeparatorNamesAndOverrunMinutes) {
  FormState s = StartupFormState(2011);
  // Separator indexes 0 to 2 name Comma, Colon and Space.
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
  // When not allowed, the overrun is 0 whatever item is chosen. When allowed, items 0, 1 and 2
  // give 0, 1 and 5 minutes, and no item gives 0.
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
