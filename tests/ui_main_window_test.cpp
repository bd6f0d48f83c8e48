// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: its start-up state, the settings kept across a restart and the load failures,
// the run checks answered by script, the default periods, the QSO rows, a whole run compared with
// the batch command, errors raised in handlers, the Browse buttons, Cancel and the centring of
// dialogs.
#include <gtest/gtest.h>
#include <utime.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <array>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/date_conversion.h"
#include "platform/datetime.h"
#include "platform/errors.h"
#include "support/temp_dir.h"
#include "support/window_run.h"
#include "ui/main_window.h"
#include "ui/radio_group.h"
#include "ui/sized_widgets.h"
#include "ui/user_dialogs.h"

// Readable texts in failure messages.
static void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace harvane {
namespace {

namespace fs = std::filesystem;
using testing::ProcessAndWait;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Converts to std::string so that gtest compares plain strings and prints a failing value as
// readable text rather than as a QString object.
std::string S(const QString& text) {
  return text.toStdString();
}
// Reverse of S, used to hand std::string paths to the window's edits and to QProcess.
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// One box or dialog the window showed.
struct Shown {
  std::string Kind;  // "message", "question" or "error"
  std::string Text;
  std::string Caption;
  // Defaulted equality compares kind, text and caption, so EXPECT_EQ over a vector of Shown checks
  // every box the window showed, in order, word for word.
  bool operator==(const Shown&) const = default;
};
// Found by gtest through argument-dependent lookup in this namespace; messages and errors are
// built with an empty caption, so only questions print one.
void PrintTo(const Shown& s, std::ostream* os) {
  *os << s.Kind << " \"" << s.Text << "\"";
  if (!s.Caption.empty()) *os << " captioned \"" << s.Caption << "\"";
}
// Builds the record ShowMessage makes; the run checks report their ERROR texts this way, while
// date conversion and output overlaps come through ShowError.
Shown Message(std::string text) {
  return {"message", std::move(text), ""};
}
// Builds the record AskYesNo makes, with the caption the window passed.
Shown Question(std::string text, std::string caption) {
  return {"question", std::move(text), std::move(caption)};
}
// Builds the record ShowError makes.
Shown Error(std::string text) {
  return {"error", std::move(text), ""};
}

// The three questions a run can ask, written out in full because the tests compare whole texts: a
// wording change in the window must be repeated here.
const Shown kHeaderQuestion =
    Question("NOTE:Header information will not be captured -- Ok?", "Header not captured.");
const Shown kSoapboxQuestion =
    Question("NOTE:Soapbox information will not be captured -- Ok?", "Soapbox not captured.");
const Shown kSeparateFilesAdvisory = Question(
    "Each period's QSOs will be written to a separate file -- Ok?", "Processing advisory.");

// The user, by script: records what the window shows and gives the queued answers.
class ScriptedDialogs : public UserDialogs {
 public:
  // Every box in the order shown; tests clear it before each case so that one case's boxes never
  // reach the next.
  std::vector<Shown> Calls;
  // Consumed front first, one per question; a test that ends with this empty proves each answer it
  // queued was asked for.
  std::deque<bool> Answers;
  // A file the user confirms, or nothing for Cancel.
  std::deque<std::optional<QString>> Files;
  // The shared save dialog's state at each showing.
  std::vector<SaveDialogState> SaveStates;

  // Only records; a message needs no answer.
  void ShowMessage(QWidget*, const QString& text) override { Calls.push_back(Message(S(text))); }
  // An unqueued question records a nonfatal failure and answers No, so a surprise question stops
  // the run instead of letting it write files.
  bool AskYesNo(QWidget*, const QString& text, const QString& caption) override {
    Calls.push_back(Question(S(text), S(caption)));
    if (Answers.empty()) {
      ADD_FAILURE() << "unexpected question: " << S(text);
      return false;
    }
    // Taking answers in queue order means the expected order of questions is part of what each
    // test checks.
    const bool answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
  // Only records, like ShowMessage, but under the kind "error".
  void ShowError(QWidget*, const QString& text) override { Calls.push_back(Error(S(text))); }
  // The state is copied at entry, before the caller can change it, so SaveStates shows what the
  // window set up for each showing; on Cancel or an empty queue `chosen` is left untouched and
  // false is returned.
  bool ChooseSaveFile(QWidget*, SaveDialogState& state, QString& chosen) override {
    SaveStates.push_back(state);
    if (Files.empty()) {
      ADD_FAILURE() << "unexpected save dialog";
      return false;
    }
    const std::optional<QString> file = Files.front();
    Files.pop_front();
    // nullopt stands for the user pressing Cancel.
    if (!file) return false;
    chosen = *file;
    return true;
  }
};

// A clock fixed at 09:30 of the given day; the tests vary the date, whose year decides the default
// periods.
ClockFunction At(int year, int month, int day) {
  return [=] { return EncodeDate(year, month, day) + EncodeTime(9, 30, 0, 0); };
}

// All texts of a combo box in order, so a whole item list can be compared in one EXPECT_EQ.
QStringList ItemsOf(const QComboBox* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i)
    items.append(list->itemText(i));
  return items;
}

// The same for a TRadioGroup, through its Count and ItemText.
QStringList ItemsOf(const TRadioGroup* group) {
  QStringList items;
  for (int i = 0; i < group->Count(); ++i)
    items.append(group->ItemText(i));
  return items;
}

// ASSERT_GE inside a void helper returns from Select only, not from the test: a missing item
// records a failure and leaves the selection as it was, and the test carries on.
void Select(QComboBox* list, const char* text) {
  const int index = list->findText(text);
  ASSERT_GE(index, 0) << text;
  list->setCurrentIndex(index);
}

// Every named control of the window with its value and its enabled and shown states, one line each,
// so that two windows can be compared control by control.
std::vector<std::string> Describe(const TfmMain& w) {
  std::vector<std::string> lines;
  // isVisibleTo(&w) asks whether the control would show if the window did, so the result does not
  // depend on whether the window has been shown yet.
  const auto states = [&w](const QWidget* c) {
    return std::string(c->isEnabled() ? " enabled" : " disabled") +
           (c->isVisibleTo(&w) ? " shown" : " hidden");
  };
  // findChildren searches recursively, so controls inside group boxes, tabs and the scroll area
  // are included.
  for (const QWidget* c : w.findChildren<QWidget*>()) {
    const std::string name = S(c->objectName());
    if (name.empty()) continue;
    // Each widget matches at most one branch; widgets of other kinds, such as the spin box,
    // produce no line and must be compared separately.
    if (const auto* box = qobject_cast<const QCheckBox*>(c)) {
      lines.push_back(name + "=" + (box->isChecked() ? "checked" : "unchecked") + states(c));
    } else if (const auto* list = qobject_cast<const QComboBox*>(c)) {
      lines.push_back(name + "=" + std::to_string(list->currentIndex()) + " '" +
                      S(list->currentText()) + "'" + states(c));
    } else if (const auto* edit = qobject_cast<const QLineEdit*>(c)) {
      lines.push_back(name + "='" + S(edit->text()) + "'" + states(c));
    } else if (const auto* group = qobject_cast<const TRadioGroup*>(c)) {
      std::string buttons;
      for (int i = 0; i < group->Count(); ++i)
        buttons += group->Button(i)->isChecked() ? "x" : ".";
      lines.push_back(name + "=" + std::to_string(group->ItemIndex()) + " " + buttons + states(c));
    } else if (const auto* memo = qobject_cast<const StatusBox*>(c)) {
      lines.push_back(name + "='" + S(memo->toPlainText()) + "'");
    } else if (qobject_cast<const QPushButton*>(c) || qobject_cast<const QLabel*>(c)) {
      lines.push_back(name + states(c));
    }
  }
  return lines;
}

// The settings file of a window left as created in 2011, key by key; overrides replace a key's
// value, or remove its line when the value is nothing.
using Override = std::pair<std::string, std::optional<std::string>>;
// Each key keeps its place in this fixed order; for each key the overrides are scanned in turn and
// the last matching one wins, and an override naming a key not in the list has no effect.
std::string SettingsText(const std::vector<Override>& overrides = {}) {
  std::vector<std::pair<std::string, std::string>> lines = {
      {"WANTS_PERIODS", "YES"},
      {"WANTS_DEFAULT_PERIODS", "YES"},
      {"ALLOW_OVERRUN", "NO"},
      {"OVERRUN_MINS", "0"},
      {"PERIOD1_START_DATE", "20-Aug-2011"},
      {"PERIOD1_START_TIME", "1200"},
      {"PERIOD1_END_DATE", "20-Aug-2011"},
      {"PERIOD1_END_TIME", "1559"},
      {"PERIOD2_START_DATE", "20-Aug-2011"},
      {"PERIOD2_START_TIME", "2000"},
      {"PERIOD2_END_DATE", "20-Aug-2011"},
      {"PERIOD2_END_TIME", "2359"},
      {"PERIOD3_START_DATE", "21-Aug-2011"},
      {"PERIOD3_START_TIME", "0400"},
      {"PERIOD3_END_DATE", "21-Aug-2011"},
      {"PERIOD3_END_TIME", "0759"},
      {"PROCESS_PERIOD_INDEX", "0"},
      {"SOURCE_DIR", ""},
      {"SOURCE_FILE_EXT", "log"},
      {"DESTINATION_DIR", ""},
      {"HDR_COL1", "CALLSIGN"},
      {"HDR_COL2", "CAT-POWER"},
      {"HDR_COL3", "CAT-ASSISTED"},
      {"HDR_COL4", "NAME"},
      {"HDR_COL5", "EMAIL"},
      {"COL_SEP_INDEX", "0"},
      {"HDR_OUT_FILE", ""},
      {"SOAPBOX_OUT_FILE", ""},
      {"QSO_OUT_FILE", ""},
      {"QSO_OUT_FILE2", ""},
      {"QSO_OUT_FILE3", ""},
      {"WANTS_CONVERT_KHZ", "YES"},
      {"WANTS_MODE", "NO"},
      {"XCHECK", "NO"},
      {"XCHECK_MINUTES", "5"},
      {"XCHECK_MATCH_MODE", "YES"},
      {"XCHECK_OUT_FILE", ""},
      {"QSO_BAND_DESIGNATORS", "NO"},
  };
  // Every line ends with CRLF, so comparing with a saved file also checks the line endings; e.g.
  // {{"OVERRUN_MINS", "5"}} changes only the fourth line to "OVERRUN_MINS=5\r\n".
  std::string text;
  for (const auto& [key, value] : lines) {
    std::optional<std::string> v = value;
    for (const auto& [overridden, replacement] : overrides) {
      if (overridden == key) v = replacement;
    }
    // A nullopt override drops the line entirely, which is how the tests write a file with a
    // missing key.
    if (v) text += key + "=" + *v + "\r\n";
  }
  return text;
}

// The fixture logs under the test data root that the build names; the run tests read these logs
// and never write to them.
std::string LogsFixture() {
  return std::string(HARVANE_TEST_DATA) + "/ui/logs";
}

class MainWindowTest : public ::testing::Test {
 protected:
  // A portable copy: the settings and errors files lie beside the executable.
  void SetUp() override {
    // With the empty portable file beside the executable, the window takes app/ as the folder of
    // its settings and errors files; without it the files go under the user's home.
    WriteFile(exe, "an executable");
    WriteFile(dir / "app/portable", "");
  }

  // The scripted dialogs are the fixture's own and outlive every window a test opens, since the
  // windows are locals destroyed before the fixture.
  std::unique_ptr<TfmMain> Open(ClockFunction clock = At(2011, 3, 10)) {
    MainWindowOptions options;
    options.Dialogs = &dialogs;
    options.Clock = std::move(clock);
    options.ExecutablePath = exe;
    return std::make_unique<TfmMain>(std::move(options));
  }

  // The paths the window must derive from the executable's folder in portable mode.
  std::string SettingsFile() const { return dir / "app/OstrelLogProcess.rst"; }
  std::string ErrorsFile() const { return dir / "app/OstrelLogProcErrors.txt"; }

  // Declared before exe because members are initialised in declaration order and exe is built from
  // dir.
  TempDir dir;
  std::string exe = dir / "app/logprocess";
  ScriptedDialogs dialogs;
};

// The five output paths of a run, under out/.
struct Outputs {
  // All() lists the paths in the order header, soapbox, period 1, 2 and 3, which tests use as
  // indices 0 to 4.
  std::string Header, Soapbox, Qso1, Qso2, Qso3;
  std::vector<std::string> All() const { return {Header, Soapbox, Qso1, Qso2, Qso3}; }
};

// Only the paths; tests that run create the out folder themselves.
Outputs OutputsIn(const TempDir& dir) {
  return {dir / "out/header.txt", dir / "out/soapbox.txt", dir / "out/qso1.txt",
          dir / "out/qso2.txt", dir / "out/qso3.txt"};
}

// A window ready to run over the fixture logs with the 2011 defaults.
void PrepareRun(TfmMain& w, const Outputs& out) {
  // Only the source folder and the five output paths change; every other control keeps its opening
  // value, so with the 2011 clock the periods are the 2011 defaults and the destination is empty.
  w.ebSourceDir->setText(Q(LogsFixture()));
  w.ebHeaderWriteTo->setText(Q(out.Header));
  w.ebSoapboxWriteTo->setText(Q(out.Soapbox));
  w.ebQsoWriteTo->setText(Q(out.Qso1));
  w.ebQsoWriteTo2->setText(Q(out.Qso2));
  w.ebQsoWriteTo3->setText(Q(out.Qso3));
}

// Opened with no settings file, the window must show its built-in values and ask nothing.
TEST_F(MainWindowTest, StartsWithoutSettingsFileInTheStartUpState) {
  const auto w = Open(At(2011, 3, 10));

  EXPECT_TRUE(dialogs.Calls.empty());
  // Settings are written at closing, not at opening.
  EXPECT_FALSE(fs::exists(SettingsFile())) << "opening alone writes nothing";
  EXPECT_EQ(w->AppDir, dir / "app");
  EXPECT_EQ(w->SettingsPath, SettingsFile());
  EXPECT_EQ(w->ErrorsPath, ErrorsFile());

  // Step 1.
  EXPECT_TRUE(w->ckbUseDefaultPeriods->isChecked());
  EXPECT_FALSE(w->ckbAllowTime->isChecked());
  EXPECT_EQ(ItemsOf(w->cbAllowTime), (QStringList{"0", "1", "5"}));
  EXPECT_EQ(w->cbAllowTime->currentText(), "0");
  QStringList starts, ends;
  // The expected time lists: 24 start times "0000" to "2300" and 24 end times "0059" to "2359",
  // one per hour.
  for (int h = 0; h < 24; ++h) {
    starts.append(QString("%1").arg(h, 2, 10, QChar('0')) + "00");
    ends.append(QString("%1").arg(h, 2, 10, QChar('0')) + "59");
  }
  // Items is a reference to the starts or ends list, which live until the end of the test, longer
  // than this table.
  const struct {
    QLineEdit* Date;
    QComboBox* Time;
    const char* DateText;
    const char* TimeText;
    const QStringList& Items;
  } periodFields[] = {
      {w->ebPeriod1StartDate, w->cbPeriod1StartTime, "20-Aug-2011", "1200", starts},
      {w->ebPeriod1EndDate, w->cbPeriod1EndTime, "20-Aug-2011", "1559", ends},
      {w->ebPeriod2StartDate, w->cbPeriod2StartTime, "20-Aug-2011", "2000", starts},
      {w->ebPeriod2EndDate, w->cbPeriod2EndTime, "20-Aug-2011", "2359", ends},
      {w->ebPeriod3StartDate, w->cbPeriod3StartTime, "21-Aug-2011", "0400", starts},
      {w->ebPeriod3EndDate, w->cbPeriod3EndTime, "21-Aug-2011", "0759", ends},
  };
  for (const auto& f : periodFields) {
    SCOPED_TRACE(S(f.Date->objectName()));
    EXPECT_EQ(f.Date->text(), f.DateText);
    // With the default periods in use the date and time fields are locked.
    EXPECT_FALSE(f.Date->isEnabled());
    EXPECT_EQ(f.Date->toolTip(), "Double-click for calendar");
    EXPECT_EQ(ItemsOf(f.Time), f.Items);
    EXPECT_EQ(f.Time->currentText(), f.TimeText);
    EXPECT_FALSE(f.Time->isEnabled());
  }
  EXPECT_EQ(ItemsOf(w->rgProcessPeriods),
            (QStringList{"All Periods", "Period 1 Only", "Period 2 Only", "Period 3 Only"}));
  EXPECT_EQ(w->rgProcessPeriods->ItemIndex(), 0);
  EXPECT_TRUE(w->rgProcessPeriods->Button(0)->isChecked());

  // Step 2.
  EXPECT_EQ(w->ebSourceDir->text(), "");
  EXPECT_TRUE(w->ebSourceDir->isReadOnly());
  EXPECT_EQ(w->ebExt->text(), "log");
  EXPECT_EQ(w->ebDestinationDir->text(), "");
  EXPECT_TRUE(w->ebDestinationDir->isReadOnly());

  // Step 3.
  const QStringList columns = {"CALLSIGN", "CAT-POWER", "CAT-ASSISTED", "NAME", "EMAIL", "BLANK"};
  const QComboBox* headers[] = {w->cbHeader1, w->cbHeader2, w->cbHeader3, w->cbHeader4,
                                w->cbHeader5};
  // Header i starts on column i, so the five boxes begin at CALLSIGN to EMAIL and BLANK is chosen
  // by none.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(ItemsOf(headers[i]), columns);
    EXPECT_EQ(headers[i]->currentIndex(), i);
  }
  EXPECT_EQ(ItemsOf(w->rgSeparator), (QStringList{"Comma", "Colon", "Space"}));
  EXPECT_EQ(w->rgSeparator->ItemIndex(), 0);
  EXPECT_TRUE(w->rgSeparator->Button(0)->isChecked());
  EXPECT_EQ(w->ebHeaderWriteTo->text(), "");

  // Steps 4 and 5.
  EXPECT_EQ(w->ebSoapboxWriteTo->text(), "");
  EXPECT_TRUE(w->ckbWantsPeriods->isChecked());
  EXPECT_TRUE(w->ckbConvertKHz->isChecked());
  EXPECT_FALSE(w->ckbIncludeMode->isChecked());
  const QWidget* rows[] = {w->lblQso1,      w->lblQso2,       w->lblQso3,
                           w->ebQsoWriteTo, w->ebQsoWriteTo2, w->ebQsoWriteTo3,
                           w->bnBrowseQso,  w->bnBrowseQso2,  w->bnBrowseQso3};
  for (const QWidget* c : rows) {
    EXPECT_TRUE(c->isVisibleTo(w.get())) << S(c->objectName());
    EXPECT_TRUE(c->isEnabled()) << S(c->objectName());
  }
  for (const QLineEdit* e : {w->ebQsoWriteTo, w->ebQsoWriteTo2, w->ebQsoWriteTo3})
    EXPECT_EQ(e->text(), "");

  // Status and the run's members.
  EXPECT_EQ(w->moStatus->toPlainText(), "");
  // An empty document still holds one block, so this checks the status box holds no line at all.
  EXPECT_EQ(w->moStatus->blockCount(), 1);
  ASSERT_NE(w->LogFiles, nullptr);
  EXPECT_EQ(w->LogFiles->Count(), 0u);
  // The period limits stay zero until a run converts the fields.
  for (TDateTime limit : {w->Period1Start, w->Period1End, w->Period2Start, w->Period2End,
                          w->Period3Start, w->Period3End}) {
    EXPECT_EQ(limit.Value, 0.0);
  }
}

// Each named widget's caption is read as a group box title, a button text without its mnemonic
// marker, or a label text.
TEST_F(MainWindowTest, ShowsCaptionsAndGroupBoxPlaces) {
  const auto w = Open();
  const struct {
    const char* Name;
    const char* Text;
  } captions[] = {
      {"gbPeriods", "  Step 1: Specify Periods and Processing   "},
      {"gbSourceLogs", "  Step2: Specify Source and Destination Directories    "},
      {"gbHeaderOutput", "  Step 3: Specify Output to Capture from Cabrillo Header   "},
      {"gbSoapbox", "  Step 4: Specify Output to Capture from Soapbox Comments (optional)  "},
      {"gbQso", "  Step 5: Specify Output to Capture from QSOs  "},
      {"gbStatus", "  Status  "},
      {"gbPeriod1", "  Period 1  "},
      {"gbPeriod2", "  Period 2  "},
      {"gbPeriod3", "  Period 3  "},
      {"rgProcessPeriods", "  Process Periods  "},
      {"rgSeparator", "  Column Separators  "},
      {"gbHeaderOut", "  Write Output to  "},
      {"ckbUseDefaultPeriods", "Use default time periods"},
      {"ckbAllowTime", "Allow time overrun of at most"},
      {"Label10", "mins"},
      {"Label11", "Source"},
      {"Label12", "File Extension"},
      {"Label14", "Destination"},
      {"bnSourceBrowse", "Browse"},
      {"bnDestBrowse", "Browse"},
      {"bnBrowseHeaderOut", "Browse"},
      {"bnBrowseSoapbox", "Browse"},
      {"bnBrowseQso", "Browse"},
      {"bnBrowseQso2", "Browse"},
      {"bnBrowseQso3", "Browse"},
      {"ckbWantsPeriods", "Create separate QSO file for each period"},
      {"ckbConvertKHz", "Convert KHz to Band"},
      {"ckbIncludeMode", "Include Mode"},
      {"lblQso1", "Period 1"},
      {"lblQso2", "Period 2"},
      {"lblQso3", "Period 3"},
      {"ckbProblemsOnly", "Problems only"},
      {"bnOpenOutputFolder", "Open output folder"},
      {"bnOpenErrorsFile", "Open errors file"},
      {"bnSaveReport", "Save report..."},
      {"bnProcess", "Process"},
      {"bnCancel", "Cancel"},
  };
  for (const auto& c : captions) {
    SCOPED_TRACE(c.Name);
    const QWidget* widget = w->findChild<QWidget*>(c.Name);
    ASSERT_NE(widget, nullptr);
    QString text;
    // A widget that is none of the three leaves text empty and fails the comparison.
    if (const auto* group = qobject_cast<const QGroupBox*>(widget)) text = group->title();
    // A mnemonic's marker is not part of the caption the user reads.
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
      text = QString(button->text()).remove(QRegularExpression("&(?=[^&])"));
    if (const auto* label = qobject_cast<const QLabel*>(widget)) text = label->text();
    EXPECT_EQ(S(text), c.Text);
  }

  // The raw texts keep the markers, so Alt+P and Alt+C reach Process and Cancel.
  EXPECT_EQ(w->bnProcess->text(), "&Process");
  EXPECT_EQ(w->bnCancel->text(), "&Cancel");

  const auto plain = [](QString text) { return S(text.remove(QRegularExpression("&(?=[^&])"))); };
  ASSERT_EQ(w->pcResults->count(), 2);
  EXPECT_EQ(plain(w->pcResults->tabText(0)), "Logs");
  EXPECT_EQ(plain(w->pcResults->tabText(1)), "Messages");
  // The Logs tab is the one shown at start.
  EXPECT_EQ(w->pcResults->currentWidget(), w->tsLogs);

  // The steps stacked from top to bottom, aligned; below them the run's pane, then the buttons.
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  const std::array<QGroupBox*, 5> steps = {w->gbPeriods, w->gbSourceLogs, w->gbHeaderOutput,
                                           w->gbSoapbox, w->gbQso};
  for (std::size_t i = 1; i < steps.size(); ++i) {
    SCOPED_TRACE(S(steps[i]->objectName()));
    // QRect::bottom is top plus height minus one, so y greater than the previous bottom means the
    // boxes do not overlap.
    EXPECT_GT(steps[i]->y(), steps[i - 1]->geometry().bottom());
    EXPECT_EQ(steps[i]->x(), steps[0]->x());
    EXPECT_EQ(steps[i]->width(), steps[0]->width());
  }
  // StepsArea and gbStatus may sit under different parents, so both are mapped into the window's
  // coordinates before comparing.
  const QRect stepsArea(w->StepsArea->mapTo(w.get(), QPoint(0, 0)), w->StepsArea->size());
  const QRect status(w->gbStatus->mapTo(w.get(), QPoint(0, 0)), w->gbStatus->size());
  EXPECT_GT(status.y(), stepsArea.bottom());
  EXPECT_EQ(status.x(), stepsArea.x());
  EXPECT_EQ(status.width(), stepsArea.width());
  const QPoint process = w->bnProcess->mapTo(w.get(), QPoint(0, 0));
  EXPECT_GT(process.y(), status.bottom());
  // Cancel lies to the right of Process, without overlap.
  EXPECT_LT(w->bnProcess->geometry().right(), w->bnCancel->x());
  EXPECT_GT(status.height(), 100);
  // The window opens within the screen.
  EXPECT_TRUE(w->screen()->availableGeometry().contains(w->geometry()));
}

TEST_F(MainWindowTest, CaptionCarriesTheExecutablesFileDate) {
  // tm_mon counts from 0, so 7 is August; tm_isdst -1 lets mktime decide daylight saving, so the
  // local 14:05 reads back as 14:05.
  std::tm written{};
  written.tm_year = 2011 - 1900;
  written.tm_mon = 7;
  written.tm_mday = 20;
  written.tm_hour = 14;
  written.tm_min = 5;
  written.tm_isdst = -1;
  const utimbuf times{std::mktime(&written), std::mktime(&written)};
  // Both access and modification times are set to the same moment; the caption is expected to show
  // it as dd-Mon-yy hh:mm.
  ASSERT_EQ(::utime(exe.c_str(), &times), 0);
  EXPECT_EQ(S(Open()->windowTitle()),
            "Harvane Log Pre-Processor by Pendrake [Built: 20-Aug-11 14:05]");

  // Without a readable executable the date is that of timestamp 0.
  fs::remove(exe);
  EXPECT_EQ(S(Open()->windowTitle()),
            "Harvane Log Pre-Processor by Pendrake [Built: 30-Dec-99 00:00]");
}

TEST_F(MainWindowTest, ClosingUnchangedWindowSavesTheStartUpValues) {
  // An untouched window opened with the 2011 clock must save exactly the 2011 key list, byte for
  // byte with CRLF endings.
  Open(At(2011, 3, 10))->close();
  EXPECT_EQ(ReadFile(SettingsFile()), SettingsText());
}

// Every control is changed, saved by closing and compared after reopening; the saved text is also
// checked key by key.
TEST_F(MainWindowTest, SettingsSurviveARestart) {
  std::vector<std::string> before;
  {
    const auto w = Open(At(2011, 3, 10));
    w->ckbUseDefaultPeriods->setChecked(false);
    w->ckbAllowTime->setChecked(true);
    Select(w->cbAllowTime, "5");
    // "not a date" is saved as typed: saving does not validate dates.
    const std::pair<QLineEdit*, const char*> dates[] = {
        {w->ebPeriod1StartDate, "01-Jul-2024"}, {w->ebPeriod1EndDate, "02-Jul-2024"},
        {w->ebPeriod2StartDate, "03-Jul-2024"}, {w->ebPeriod2EndDate, "04-Jul-2024"},
        {w->ebPeriod3StartDate, "05-Jul-2024"}, {w->ebPeriod3EndDate, "not a date"}};
    for (const auto& [edit, text] : dates)
      edit->setText(text);
    Select(w->cbPeriod1StartTime, "0100");
    Select(w->cbPeriod1EndTime, "0259");
    Select(w->cbPeriod2StartTime, "0300");
    Select(w->cbPeriod2EndTime, "0459");
    Select(w->cbPeriod3StartTime, "2300");
    // Index -1 leaves no time chosen, which is saved as an empty value.
    w->cbPeriod3EndTime->setCurrentIndex(-1);
    w->rgProcessPeriods->Button(2)->click();
    // Values holding '=' and, on the soapbox path, a trailing space must survive the save and the
    // reload unchanged.
    w->ebSourceDir->setText("/srv/logs=2024");
    w->ebExt->setText("cbr");
    w->ebDestinationDir->setText("/srv/out dir");
    Select(w->cbHeader1, "BLANK");
    Select(w->cbHeader2, "EMAIL");
    Select(w->cbHeader3, "NAME");
    Select(w->cbHeader4, "CALLSIGN");
    Select(w->cbHeader5, "CAT-POWER");
    w->rgSeparator->Button(2)->click();
    w->ebHeaderWriteTo->setText("/srv/out dir/h=1.txt");
    w->ebSoapboxWriteTo->setText("/srv/out dir/soapbox.txt ");
    w->ebQsoWriteTo->setText("/srv/q1.txt");
    w->ebQsoWriteTo2->setText("/srv/q2.txt");
    w->ebQsoWriteTo3->setText("/srv/q3.txt");
    w->ckbWantsPeriods->setChecked(false);
    w->ckbConvertKHz->setChecked(false);
    w->ckbIncludeMode->setChecked(true);
    w->ckbBandDesignators->setChecked(true);
    w->ckbCrossCheck->setChecked(true);
    // The spin box is not among the kinds Describe reports, so its value is appended to the
    // description by hand.
    w->sbXcheckMinutes->setValue(17);
    w->ckbXcheckMatchMode->setChecked(false);
    w->ebXcheckWriteTo->setText("/srv/out dir/cross check.csv");
    before = Describe(*w);
    before.push_back("minutes " + std::to_string(w->sbXcheckMinutes->value()));
    w->close();
  }

  // Every key from its own control.
  EXPECT_EQ(ReadFile(SettingsFile()),
            SettingsText({{"WANTS_PERIODS", "NO"},
                          {"WANTS_DEFAULT_PERIODS", "NO"},
                          {"ALLOW_OVERRUN", "YES"},
                          {"OVERRUN_MINS", "5"},
                          {"PERIOD1_START_DATE", "01-Jul-2024"},
                          {"PERIOD1_START_TIME", "0100"},
                          {"PERIOD1_END_DATE", "02-Jul-2024"},
                          {"PERIOD1_END_TIME", "0259"},
                          {"PERIOD2_START_DATE", "03-Jul-2024"},
                          {"PERIOD2_START_TIME", "0300"},
                          {"PERIOD2_END_DATE", "04-Jul-2024"},
                          {"PERIOD2_END_TIME", "0459"},
                          {"PERIOD3_START_DATE", "05-Jul-2024"},
                          {"PERIOD3_START_TIME", "2300"},
                          {"PERIOD3_END_DATE", "not a date"},
                          {"PERIOD3_END_TIME", ""},
                          {"PROCESS_PERIOD_INDEX", "2"},
                          {"SOURCE_DIR", "/srv/logs=2024"},
                          {"SOURCE_FILE_EXT", "cbr"},
                          {"DESTINATION_DIR", "/srv/out dir"},
                          {"HDR_COL1", "BLANK"},
                          {"HDR_COL2", "EMAIL"},
                          {"HDR_COL3", "NAME"},
                          {"HDR_COL4", "CALLSIGN"},
                          {"HDR_COL5", "CAT-POWER"},
                          {"COL_SEP_INDEX", "2"},
                          {"HDR_OUT_FILE", "/srv/out dir/h=1.txt"},
                          {"SOAPBOX_OUT_FILE", "/srv/out dir/soapbox.txt "},
                          {"QSO_OUT_FILE", "/srv/q1.txt"},
                          {"QSO_OUT_FILE2", "/srv/q2.txt"},
                          {"QSO_OUT_FILE3", "/srv/q3.txt"},
                          {"WANTS_CONVERT_KHZ", "NO"},
                          {"WANTS_MODE", "YES"},
                          {"XCHECK", "YES"},
                          {"XCHECK_MINUTES", "17"},
                          {"XCHECK_MATCH_MODE", "NO"},
                          {"XCHECK_OUT_FILE", "/srv/out dir/cross check.csv"},
                          {"QSO_BAND_DESIGNATORS", "YES"}}));

  // Reopening with a 2012 clock shows that saved values, not the defaults for 2012, fill the
  // window, and that loading shows nothing.
  const auto reopened = Open(At(2012, 1, 1));
  EXPECT_TRUE(dialogs.Calls.empty());
  std::vector<std::string> after = Describe(*reopened);
  after.push_back("minutes " + std::to_string(reopened->sbXcheckMinutes->value()));
  EXPECT_EQ(after, before);
}

// Even with the default periods box checked, dates saved in 2025 are kept when the window reopens
// in 2026, whose own defaults would be 15 and 16 August.
TEST_F(MainWindowTest, SavedDatesReplaceTheDefaultsOfALaterYear) {
  std::vector<std::string> before;
  {
    const auto w = Open(At(2025, 6, 1));
    // Selecting in code works though the time fields are disabled.
    Select(w->cbPeriod2StartTime, "1900");  // selectable in code while the fields are locked
    before = Describe(*w);
    w->close();
  }
  const auto w = Open(At(2026, 6, 1));
  EXPECT_EQ(Describe(*w), before);
  EXPECT_EQ(w->ebPeriod1StartDate->text(), "16-Aug-2025");
  EXPECT_EQ(w->ebPeriod3EndDate->text(), "17-Aug-2025");
  EXPECT_EQ(w->cbPeriod2StartTime->currentText(), "1900");
  // The restored dates are still locked, as the defaults box stays checked.
  EXPECT_FALSE(w->ebPeriod1StartDate->isEnabled());
}

// Keys before the failing one are applied and those after it are not; the window shows one error
// naming the file and key and still finishes opening.
TEST_F(MainWindowTest, LoadFailureStopsAtTheIndexKeyAndIsShownOnce) {
  const struct {
    const char* Name;
    std::vector<Override> File;
    const char* Shown;
    bool SourceApplied;  // SOURCE_DIR lies between the two index keys
  } cases[] = {
      {"process index not a number",
       {{"PROCESS_PERIOD_INDEX", "x"}, {"SOURCE_DIR", "/srv/logs"}},
       "PROCESS_PERIOD_INDEX: 'x' is not a valid integer value.",
       false},
      {"separator index empty",
       {{"COL_SEP_INDEX", ""}, {"SOURCE_DIR", "/srv/logs"}},
       "COL_SEP_INDEX: '' is not a valid integer value.",
       true},
      // The window applies the empty value of a missing key.
      {"separator index missing",
       {{"COL_SEP_INDEX", std::nullopt}, {"SOURCE_DIR", "/srv/logs"}},
       "COL_SEP_INDEX: '' is not a valid integer value.",
       true},
      {"hexadecimal digits without prefix",
       {{"PROCESS_PERIOD_INDEX", "1A"}, {"SOURCE_DIR", "/srv/logs"}},
       "PROCESS_PERIOD_INDEX: '1A' is not a valid integer value.",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    dialogs.Calls.clear();
    std::vector<Override> file = c.File;
    // Counting keys from one in SettingsText's order: WANTS_PERIODS is 1, PROCESS_PERIOD_INDEX 17,
    // SOURCE_DIR 18, COL_SEP_INDEX 26, HDR_OUT_FILE 27 and WANTS_MODE 33; so a failure at 17
    // leaves SOURCE_DIR unapplied and one at 26 applies it.
    file.push_back({"WANTS_PERIODS", "NO"});              // key 1: always before the failure
    file.push_back({"HDR_OUT_FILE", "/srv/header.txt"});  // key 27: always after it
    file.push_back({"WANTS_MODE", "YES"});                // key 33: always after it
    WriteFile(SettingsFile(), SettingsText(file));

    const auto w = Open();
    // Named with the file and the key.
    EXPECT_EQ(dialogs.Calls, std::vector<Shown>{Error(SettingsFile() + ": " + c.Shown)});
    // Key 1's NO reached the box, so the load started applying keys.
    EXPECT_FALSE(w->ckbWantsPeriods->isChecked());
    EXPECT_EQ(w->ebSourceDir->text(), c.SourceApplied ? "/srv/logs" : "");
    // Keys 27 and 33 never arrive after either failure.
    EXPECT_EQ(w->ebHeaderWriteTo->text(), "");
    EXPECT_FALSE(w->ckbIncludeMode->isChecked());
    // The separator stays at its created index 0 whether its own key failed or came after a
    // failure.
    EXPECT_EQ(w->rgSeparator->ItemIndex(), 0);
    // The log file list exists whether or not loading failed.
    EXPECT_NE(w->LogFiles, nullptr);
  }
}

// The window, after a failed load, runs normally; closing then saves the controls' values, which
// replace the bad index, so the next opening shows no error.
TEST_F(MainWindowTest, AfterALoadFailureTheWindowRunsAndSavesAFileThatLoadsCleanly) {
  WriteFile(SettingsFile(), SettingsText({{"PROCESS_PERIOD_INDEX", "x"}}));
  const Outputs out = OutputsIn(dir);
  fs::create_directories(dir / "out");
  {
    const auto w = Open();
    ASSERT_EQ(dialogs.Calls.size(), 1u);
    PrepareRun(*w, out);
    // PrepareRun fills header and soapbox outputs, so the only question is the separate-files
    // advisory, answered Yes.
    dialogs.Answers = {true};
    ProcessAndWait(*w);
    EXPECT_TRUE(w->moStatus->toPlainText().startsWith("Processing: "));
    EXPECT_NE(ReadFile(out.Qso1), "");
    w->close();
  }
  dialogs.Calls.clear();
  const auto w = Open();
  EXPECT_TRUE(dialogs.Calls.empty());
  // The source folder set for the run was saved and loaded back.
  EXPECT_EQ(w->ebSourceDir->text(), Q(LogsFixture()));
}

TEST_F(MainWindowTest, SettingsPathThatCannotBeOpenedLeavesEveryControlAsCreated) {
  // A clean window in another folder, with the same clock and no settings file, serves as the
  // picture of every control as created.
  TempDir other;
  WriteFile(other / "app/logprocess", "");
  MainWindowOptions clean;
  ScriptedDialogs cleanDialogs;
  clean.Dialogs = &cleanDialogs;
  clean.Clock = At(2011, 3, 10);
  clean.ExecutablePath = other / "app/logprocess";
  const TfmMain created(std::move(clean));

  // A directory at the settings file's path cannot be opened as a file, so loading fails before
  // any key is read.
  fs::create_directories(SettingsFile());
  const auto w = Open(At(2011, 3, 10));
  EXPECT_EQ(dialogs.Calls, std::vector<Shown>{Error("Cannot open file " + SettingsFile() + ".")});
  EXPECT_EQ(Describe(*w), Describe(created));
  EXPECT_NE(w->LogFiles, nullptr);

  // The failed save at closing is reported, naming the path, and the window still closes.
  w->show();
  dialogs.Calls.clear();
  // close() returns true though the save failed: the error is shown and the window closes.
  EXPECT_TRUE(w->close());
  EXPECT_EQ(dialogs.Calls,
            std::vector<Shown>{Error("The settings could not be saved: cannot write the file " +
                                     SettingsFile() + ".")});
  EXPECT_FALSE(w->isVisible());
}

TEST_F(MainWindowTest, LoadRunsTheReactionsOfTheChangedControls) {
  // Every case carries these periods, so each also checks that the file's dates and times win over
  // the defaults.
  const std::vector<Override> ownPeriods = {{"PERIOD1_START_DATE", "01-Jul-2024"},
                                            {"PERIOD1_START_TIME", "0300"},
                                            {"PERIOD3_END_DATE", "07-Jul-2024"},
                                            {"PERIOD3_END_TIME", "2359"}};
  // Appends the shared periods to a case's own overrides; more is taken by value so each case gets
  // its own list.
  auto with = [&ownPeriods](std::vector<Override> more) {
    more.insert(more.end(), ownPeriods.begin(), ownPeriods.end());
    return more;
  };
  const struct {
    const char* Name;
    std::vector<Override> File;
    bool FieldsEnabled;
    int ProcessIndex;
    std::array<bool, 3> Rows;
  } cases[] = {
      {"defaults off", with({{"WANTS_DEFAULT_PERIODS", "NO"}}), true, 0, {true, true, true}},
      {"defaults on", with({{"WANTS_DEFAULT_PERIODS", "yes"}}), false, 0, {true, true, true}},
      {"period 3 only", with({{"PROCESS_PERIOD_INDEX", "3"}}), false, 3, {false, false, true}},
      {"period 1 only", with({{"PROCESS_PERIOD_INDEX", "1"}}), false, 1, {true, false, false}},
      {"beyond the last item",
       with({{"PROCESS_PERIOD_INDEX", "7"}}),
       false,
       3,
       {false, false, true}},
      {"below no choice", with({{"PROCESS_PERIOD_INDEX", "-4"}}), false, -1, {true, true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFile(SettingsFile(), SettingsText(c.File));
    const auto w = Open(At(2026, 3, 10));
    // None of these files makes the window show anything.
    EXPECT_TRUE(dialogs.Calls.empty());

    // The file's periods replace the defaults, also while the defaults are in use.
    EXPECT_EQ(w->ebPeriod1StartDate->text(), "01-Jul-2024");
    EXPECT_EQ(w->cbPeriod1StartTime->currentText(), "0300");
    EXPECT_EQ(w->ebPeriod3EndDate->text(), "07-Jul-2024");
    EXPECT_EQ(w->cbPeriod3EndTime->currentText(), "2359");
    for (const QWidget* f :
         {static_cast<QWidget*>(w->ebPeriod1StartDate), static_cast<QWidget*>(w->ebPeriod3EndDate),
          static_cast<QWidget*>(w->cbPeriod2StartTime)}) {
      // Only whether defaults are in use decides whether the period fields are enabled.
      EXPECT_EQ(f->isEnabled(), c.FieldsEnabled) << S(f->objectName());
    }

    EXPECT_EQ(w->rgProcessPeriods->ItemIndex(), c.ProcessIndex);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(w->rgProcessPeriods->Button(i)->isChecked(), i == c.ProcessIndex) << i;
    const std::array<std::array<QWidget*, 3>, 3> rows = {{
        {w->lblQso1, w->ebQsoWriteTo, w->bnBrowseQso},
        {w->lblQso2, w->ebQsoWriteTo2, w->bnBrowseQso2},
        {w->lblQso3, w->ebQsoWriteTo3, w->bnBrowseQso3},
    }};
    for (std::size_t r = 0; r < 3; ++r) {
      for (const QWidget* control : rows[r])
        EXPECT_EQ(control->isVisibleTo(w.get()), c.Rows[r]) << S(control->objectName());
      EXPECT_EQ(rows[r][1]->isEnabled(), c.Rows[r]) << r;
      EXPECT_EQ(rows[r][2]->isEnabled(), c.Rows[r]) << r;
    }
  }
}

// The clock is set to 31 December so only its year matters; periods 1 and 2 fall on the Saturday
// and period 3 on the Sunday.
TEST_F(MainWindowTest, DefaultPeriodsAreTheThirdWeekendOfAugustOfTheClocksYear) {
  const struct {
    int Year;
    const char* Saturday;
    const char* Sunday;
  } cases[] = {
      {2011, "20-Aug-2011", "21-Aug-2011"},
      {2026, "15-Aug-2026", "16-Aug-2026"},  // August begins on a Saturday
      {2020, "15-Aug-2020", "16-Aug-2020"},  // likewise, in a leap year
      {2025, "16-Aug-2025", "17-Aug-2025"},  // August begins on a Friday
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Year);
    const auto w = Open(At(c.Year, 12, 31));
    const std::pair<QLineEdit*, const char*> dates[] = {
        {w->ebPeriod1StartDate, c.Saturday}, {w->ebPeriod1EndDate, c.Saturday},
        {w->ebPeriod2StartDate, c.Saturday}, {w->ebPeriod2EndDate, c.Saturday},
        {w->ebPeriod3StartDate, c.Sunday},   {w->ebPeriod3EndDate, c.Sunday}};
    for (const auto& [edit, text] : dates)
      EXPECT_EQ(S(edit->text()), text) << S(edit->objectName());
  }
}

TEST_F(MainWindowTest, CheckingTheDefaultsAgainRestoresThemForTheCurrentYear) {
  // The clock lambda holds a shared pointer to the year, so changing *year later changes what the
  // window's own copy of the clock returns.
  auto year = std::make_shared<int>(2025);
  const auto w = Open([year] { return EncodeDate(*year, 5, 1); });
  ASSERT_EQ(w->ebPeriod1StartDate->text(), "16-Aug-2025");

  // click(), unlike setChecked, behaves as a user click, so the box's reaction runs.
  w->ckbUseDefaultPeriods->click();  // the user clears the box
  ASSERT_FALSE(w->ckbUseDefaultPeriods->isChecked());
  EXPECT_TRUE(w->ebPeriod1StartDate->isEnabled());
  EXPECT_TRUE(w->cbPeriod3EndTime->isEnabled());
  EXPECT_EQ(w->ebPeriod1StartDate->text(), "16-Aug-2025") << "clearing keeps the texts";
  w->ebPeriod2EndDate->setText("01-Jan-2000");
  Select(w->cbPeriod2EndTime, "0059");

  *year = 2026;
  // Checking again takes the year from the clock at that moment, 2026, and resets both dates and
  // times, e.g. period 2's end time from 0059 back to 2359, then locks the fields.
  w->ckbUseDefaultPeriods->click();
  EXPECT_EQ(w->ebPeriod1StartDate->text(), "15-Aug-2026");
  EXPECT_EQ(w->ebPeriod2EndDate->text(), "15-Aug-2026");
  EXPECT_EQ(w->ebPeriod3StartDate->text(), "16-Aug-2026");
  EXPECT_EQ(w->cbPeriod2EndTime->currentText(), "2359");
  EXPECT_FALSE(w->ebPeriod2EndDate->isEnabled());
  EXPECT_FALSE(w->cbPeriod2EndTime->isEnabled());
}

// Only the processing index decides which rows show: 0 shows all three and n shows row n alone,
// whether or not separate files are wanted.
TEST_F(MainWindowTest, QsoRowsFollowTheProcessingMode) {
  const auto w = Open();
  w->ebQsoWriteTo->setText("one");
  w->ebQsoWriteTo2->setText("two");
  w->ebQsoWriteTo3->setText("three");
  const std::array<std::array<QWidget*, 3>, 3> rows = {{
      {w->lblQso1, w->ebQsoWriteTo, w->bnBrowseQso},
      {w->lblQso2, w->ebQsoWriteTo2, w->bnBrowseQso2},
      {w->lblQso3, w->ebQsoWriteTo3, w->bnBrowseQso3},
  }};
  const struct {
    int Index;
    bool WantsPeriods;
    std::array<bool, 3> Shown;
  } cases[] = {
      {3, true, {false, false, true}},  {1, true, {true, false, false}},
      {2, false, {false, true, false}}, {0, false, {true, true, true}},
      {3, false, {false, false, true}}, {0, true, {true, true, true}},
  };
  // Cases run in sequence on one window, so each starts from the previous case's state, which
  // checks the rows also come back when the index returns to 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "index " << c.Index << " separate " << c.WantsPeriods);
    w->ckbWantsPeriods->setChecked(c.WantsPeriods);
    w->rgProcessPeriods->Button(c.Index)->click();
    ASSERT_EQ(w->rgProcessPeriods->ItemIndex(), c.Index);
    for (std::size_t r = 0; r < 3; ++r) {
      for (const QWidget* control : rows[r])
        EXPECT_EQ(control->isVisibleTo(w.get()), c.Shown[r]) << S(control->objectName());
      EXPECT_EQ(rows[r][1]->isEnabled(), c.Shown[r]) << r;
      EXPECT_EQ(rows[r][2]->isEnabled(), c.Shown[r]) << r;
    }
  }
  // Hiding a row keeps its path text.
  EXPECT_EQ(w->ebQsoWriteTo->text(), "one");
  EXPECT_EQ(w->ebQsoWriteTo2->text(), "two");
  EXPECT_EQ(w->ebQsoWriteTo3->text(), "three");
}

// A window ready to run, whose Process click must not start the run: the outputs hold old texts
// and the status box an old line, and both must be left as they are.
class RunCheckTest : public MainWindowTest {
 protected:
  // Every output starts as "OLD" so a run that writes anything would be seen.
  void SetUp() override {
    MainWindowTest::SetUp();
    for (const std::string& path : out.All())
      WriteFile(path, "OLD\r\n");
  }

  // The status text, the five outputs and the absence of an errors file together show that the
  // refused run changed nothing.
  void ExpectNothingTouched(const TfmMain& w) {
    EXPECT_EQ(w.moStatus->toPlainText(), "before");
    for (const std::string& path : out.All())
      EXPECT_EQ(ReadFile(path), "OLD\r\n") << path;
    EXPECT_FALSE(fs::exists(ErrorsFile()));
  }

  // The status box is given "before" so that a run clearing or adding to it is caught.
  std::unique_ptr<TfmMain> OpenReady() {
    auto w = Open(At(2011, 3, 10));
    PrepareRun(*w, out);
    w->moStatus->setPlainText("before");
    return w;
  }

  // Initialised after the base's members, so dir already exists here.
  Outputs out = OutputsIn(dir);
};

// Each case makes one change to a ready window, queues the answers the user gives and expects
// exactly the listed boxes; a check that fails, or a No, stops the run before it touches anything.
TEST_F(RunCheckTest, RefusalsAndNoAnswersChangeNothing) {
  using Setup = std::function<void(TfmMain&)>;
  // Wraps a change so the default periods box is cleared first, as a user must do before changing
  // the locked period fields.
  const auto unlocked = [](Setup more) -> Setup {
    return [more](TfmMain& w) {
      w.ckbUseDefaultPeriods->setChecked(false);
      more(w);
    };
  };
  const struct {
    const char* Name;
    Setup Change;
    std::deque<bool> Answers;
    std::vector<Shown> Expected;
  } cases[] = {
      {"period 3 ends before it starts, period 2 overlaps period 1 too",
       unlocked([](TfmMain& w) {
         // With two faults only the end-before-start message shows: that check comes first and the
         // run stops at the first refusal.
         Select(w.cbPeriod3EndTime, "0359");
         // 1500 lies before period 1's end at 1559 on the same day.
         Select(w.cbPeriod2StartTime, "1500");
       }),
       {},
       {Message("ERROR: Period end time must be after its start time")}},
      {"period 1 ends before it starts",
       unlocked([](TfmMain& w) { Select(w.cbPeriod1EndTime, "1159"); }),
       {},
       {Message("ERROR: Period end time must be after its start time")}},
      {"period 2 starts before period 1 ends",
       unlocked([](TfmMain& w) { Select(w.cbPeriod2StartTime, "1500"); }),
       {},
       {Message("ERROR: Period 3 must follow Period 2 must follow Period 1")}},
      {"period 3 before period 2",
       unlocked([](TfmMain& w) {
         // Period 3 then ends on the 19th, before period 2 begins on the 20th.
         w.ebPeriod3StartDate->setText("19-Aug-2011");
         w.ebPeriod3EndDate->setText("19-Aug-2011");
       }),
       {},
       {Message("ERROR: Period 3 must follow Period 2 must follow Period 1")}},
      {"source directory blank",
       [](TfmMain& w) { w.ebSourceDir->setText("  "); },
       {},
       {Message("ERROR: Please specify the source directory")}},
      {"source directory missing",
       [this](TfmMain& w) { w.ebSourceDir->setText(Q(dir / "no-such-dir")); },
       {},
       // The folder on the message's second line.
       {Message("ERROR: Source directory does not exist\n" + (dir / "no-such-dir"))}},
      {"no separator",
       [](TfmMain& w) { w.rgSeparator->SetItemIndex(-1); },
       {},
       {Message("ERROR: Please select a column separator")}},
      {"no processing mode",
       [](TfmMain& w) { w.rgProcessPeriods->SetItemIndex(-1); },
       {},
       {Message("ERROR: Please select the periods to process")}},
      {"no header output, No",
       [](TfmMain& w) { w.ebHeaderWriteTo->clear(); },
       {false},
       {kHeaderQuestion}},
      {"header output of blanks, Yes; no soapbox output, No",
       [](TfmMain& w) {
         // Blanks and a tab count as no header output, so the question is asked as for an empty
         // path.
         w.ebHeaderWriteTo->setText(" \t ");
         w.ebSoapboxWriteTo->clear();
       },
       {true, false},
       {kHeaderQuestion, kSoapboxQuestion}},
      {"both missing, Yes and Yes; advisory No",
       [](TfmMain& w) {
         w.ebHeaderWriteTo->clear();
         w.ebSoapboxWriteTo->clear();
       },
       {true, true, false},
       {kHeaderQuestion, kSoapboxQuestion, kSeparateFilesAdvisory}},
      {"period 2 starting the hour after period 1 passes; advisory No",
       unlocked([](TfmMain& w) { Select(w.cbPeriod2StartTime, "1600"); }),
       {false},
       {kSeparateFilesAdvisory}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    dialogs.Calls.clear();
    dialogs.Answers = c.Answers;
    const auto w = OpenReady();
    c.Change(*w);
    ProcessAndWait(*w);
    EXPECT_EQ(dialogs.Calls, c.Expected);
    // An empty queue shows no question was skipped after its answer was queued.
    EXPECT_TRUE(dialogs.Answers.empty());
    ExpectNothingTouched(*w);
  }
}

// The limits are converted from the fields before the order check refuses, and the refusal leaves
// them set.
TEST_F(RunCheckTest, RefusalKeepsThePeriodLimitsItComputed) {
  const auto w = OpenReady();
  w->ckbUseDefaultPeriods->setChecked(false);
  Select(w->cbPeriod2StartTime, "1500");
  ProcessAndWait(*w);
  EXPECT_EQ(w->Period1Start, EncodeDate(2011, 8, 20) + EncodeTime(12, 0, 0, 0));
  EXPECT_EQ(w->Period1End, EncodeDate(2011, 8, 20) + EncodeTime(15, 59, 0, 0));
  EXPECT_EQ(w->Period2Start, EncodeDate(2011, 8, 20) + EncodeTime(15, 0, 0, 0));
  EXPECT_EQ(w->Period3End, EncodeDate(2011, 8, 21) + EncodeTime(7, 59, 0, 0));
}

// The advisory's text depends on the index and, for index 0 only, on whether separate files are
// wanted.
TEST_F(RunCheckTest, AdvisoryDescribesTheQsoOutputOfEachMode) {
  const struct {
    bool WantsPeriods;
    int Index;
    const char* Text;
  } cases[] = {
      {true, 0, "Each period's QSOs will be written to a separate file -- Ok?"},
      {false, 0, "QSOs from all periods will be written to a single file -- Ok?"},
      {true, 1, "Period 1 QSOs will be written to a file, others will be discarded -- Ok?"},
      {false, 1, "Period 1 QSOs will be written to a file, others will be discarded -- Ok?"},
      {true, 2, "Period 2 QSOs will be written to a file, others will be discarded -- Ok?"},
      {false, 2, "Period 2 QSOs will be written to a file, others will be discarded -- Ok?"},
      {false, 3, "Period 3 QSOs will be written to a file, others will be discarded -- Ok?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    dialogs.Calls.clear();
    dialogs.Answers = {false};
    const auto w = OpenReady();
    w->ckbWantsPeriods->setChecked(c.WantsPeriods);
    w->rgProcessPeriods->Button(c.Index)->click();
    // DescribeQsoOutput gives the same text the advisory asks.
    EXPECT_EQ(w->DescribeQsoOutput(100), c.Text);
    ProcessAndWait(*w);
    EXPECT_EQ(dialogs.Calls, std::vector<Shown>{Question(c.Text, "Processing advisory.")});
    ExpectNothingTouched(*w);
  }
}

// The fields convert in turn, period 1 start through period 3 end; the fourth fails, so the first
// three limits change and the rest stay zero.
TEST_F(RunCheckTest, ADateThatDoesNotConvertIsRefusedAndTheWindowStaysUsable) {
  const auto w = OpenReady();
  w->ckbUseDefaultPeriods->setChecked(false);
  w->ebPeriod2EndDate->setText("31-Foo-2011");

  ProcessAndWait(*w);
  EXPECT_EQ(dialogs.Calls,
            std::vector<Shown>{Error("ERROR: Period 2 end date '31-Foo-2011' is not a date like "
                                     "20-Aug-2011")});
  ExpectNothingTouched(*w);
  // The limits converted before the failing field keep their new values.
  EXPECT_EQ(w->Period1Start, EncodeDate(2011, 8, 20) + EncodeTime(12, 0, 0, 0));
  EXPECT_EQ(w->Period2Start, EncodeDate(2011, 8, 20) + EncodeTime(20, 0, 0, 0));
  EXPECT_EQ(w->Period2End.Value, 0.0);
  EXPECT_EQ(w->Period3Start.Value, 0.0);
  // The busy cursor is gone after a refused run too.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // The user corrects the date and runs.
  dialogs.Calls.clear();
  dialogs.Answers = {true};
  w->ebPeriod2EndDate->setText("20-Aug-2011");
  ProcessAndWait(*w);
  EXPECT_EQ(dialogs.Calls, std::vector<Shown>{kSeparateFilesAdvisory});
  EXPECT_TRUE(w->moStatus->toPlainText().startsWith("Processing: "));
  EXPECT_NE(ReadFile(out.Qso1), "OLD\r\n");
}

// Splits on newlines and drops the one empty piece a final newline leaves, e.g. "a\nb\n" gives "a"
// and "b".
std::vector<std::string> Lines(const QString& text) {
  std::vector<std::string> lines;
  for (const QString& line : text.split('\n'))
    lines.push_back(S(line));
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// The window runs with changed settings and is closed, which saves them; the batch command then
// reads that settings file and must write the same files, errors and status lines.
TEST_F(MainWindowTest, RunFromTheWindowWritesWhatTheBatchCommandWrites) {
  const Outputs out = OutputsIn(dir);
  fs::create_directories(dir / "out");
  std::vector<std::string> windowFiles;
  std::string windowErrors;
  std::vector<std::string> windowStatus;
  {
    const auto w = Open(At(2011, 9, 1));
    PrepareRun(*w, out);
    w->ebDestinationDir->setText(Q(dir / "out"));
    w->ckbAllowTime->setChecked(true);
    Select(w->cbAllowTime, "5");
    w->ckbIncludeMode->setChecked(true);
    // Button 1 is Colon, seen in the header lines below.
    w->rgSeparator->Button(1)->click();
    Select(w->cbHeader5, "BLANK");
    dialogs.Answers = {true};
    ProcessAndWait(*w);

    EXPECT_EQ(dialogs.Calls, std::vector<Shown>{kSeparateFilesAdvisory});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor ends with the run";
    // The fixture holds three logs.
    EXPECT_EQ(w->LogFiles->Count(), 3u);
    windowStatus = Lines(w->moStatus->toPlainText());
    for (const std::string& path : out.All())
      windowFiles.push_back(ReadFile(path));
    windowErrors = ReadFile(ErrorsFile());
    // Closing writes the settings file the batch command reads, so it must come before the batch
    // run.
    w->close();
  }

  // What the fixture holds, so that the comparison below compares something.
  EXPECT_EQ(windowStatus.front(), "Processing: DL1XYZ.LOG");
  EXPECT_EQ(windowStatus.back(), ErrorsFile());
  // With the fifth column BLANK, each header line holds four fields.
  EXPECT_EQ(windowFiles[0],
            "DL1XYZ:HIGH:N/A:Dieter Lang\r\n"
            "G3ABC:LOW:NON-ASSISTED:Alice Brook\r\n"
            "K1AA:QRP:ASSISTED:Ken Adams\r\n");
  EXPECT_NE(windowFiles[1].find("Rain stopped play"), std::string::npos);
  // Two QSOs count only through the five minutes' overrun.
  EXPECT_NE(windowFiles[2].find("20 CW 2011-08-20 1603 G3ABC"), std::string::npos);
  EXPECT_NE(windowFiles[4].find("80 CW 2011-08-21 0800 K1AA"), std::string::npos);
  EXPECT_NE(windowFiles[3].find("40 PH 2011-08-20 2044 DL1XYZ"), std::string::npos);
  EXPECT_NE(windowErrors.find("2011-08-20 1610"), std::string::npos);
  EXPECT_NE(windowErrors.find("10120"), std::string::npos);

  // The outputs are removed so the comparison sees only what the batch command writes.
  for (const std::string& path : out.All())
    fs::remove(path);
  const std::string batchErrors = dir / "batch-errors.txt";
  QProcess batch;
  batch.start(HARVANE_BATCH_EXE, {"--settings", Q(SettingsFile()), "--errors", Q(batchErrors)});
  // Waits up to 30 seconds; the error output is printed if the command fails.
  ASSERT_TRUE(batch.waitForFinished(30000));
  ASSERT_EQ(batch.exitCode(), 0) << S(QString::fromUtf8(batch.readAllStandardError()));

  for (std::size_t i = 0; i < out.All().size(); ++i)
    EXPECT_EQ(ReadFile(out.All()[i]), windowFiles[i]) << out.All()[i];
  EXPECT_EQ(ReadFile(batchErrors), windowErrors);
  std::vector<std::string> batchStatus = Lines(QString::fromUtf8(batch.readAllStandardOutput()));
  ASSERT_FALSE(batchStatus.empty());
  EXPECT_EQ(batchStatus.back(), batchErrors);
  // The last status line names the errors file, which differs between the two runs, so it is
  // checked and then replaced before the whole lists are compared.
  batchStatus.back() = ErrorsFile();
  EXPECT_EQ(batchStatus, windowStatus);
}

// An output path equal to one of the logs, the errors file or the settings file is refused with an
// error naming it, and nothing is written.
TEST_F(RunCheckTest, AnOutputNamingAnInputIsRefusedAsAnError) {
  // A copy of the logs, so that a fault here cannot reach the fixture.
  fs::copy(LogsFixture(), dir / "logs", fs::copy_options::recursive);
  // A log in a subfolder, with its extension in capitals, still counts as one of the logs.
  const std::string log = dir / "logs/late/dl1xyz.LOG";
  const std::string before = ReadFile(log);
  const struct {
    std::function<void(TfmMain&)> Change;
    std::string Expected;
  } cases[] = {
      {[&](TfmMain& w) { w.ebHeaderWriteTo->setText(Q(log)); },
       "ERROR: An output file is one of the logs\n" + log},
      {[&](TfmMain& w) { w.ebSoapboxWriteTo->setText(Q(ErrorsFile())); },
       "ERROR: An output file is the errors file\n" + ErrorsFile()},
      {[&](TfmMain& w) { w.ebQsoWriteTo2->setText(Q(SettingsFile())); },
       "ERROR: An output file is the settings file\n" + SettingsFile()},
  };
  for (const auto& c : cases) {
    dialogs.Calls.clear();
    const auto w = OpenReady();
    w->ebSourceDir->setText(Q(dir / "logs"));
    c.Change(*w);
    ProcessAndWait(*w);
    EXPECT_EQ(dialogs.Calls, std::vector<Shown>{Error(c.Expected)});
    ExpectNothingTouched(*w);
    EXPECT_EQ(ReadFile(log), before);
    // The refused run does not save settings; the window has not been closed.
    EXPECT_FALSE(fs::exists(SettingsFile()));
  }
}

// Without the portable file the settings and errors go under HOME: the data folder is created at
// opening, the config folder only when closing saves.
TEST_F(MainWindowTest, WithoutAPortableMarkerTheFilesAreTheUsers) {
  const std::string home = std::getenv("HOME");
  const std::string installed = dir / "installed/logprocess";
  WriteFile(installed, "an executable");
  MainWindowOptions options;
  options.Dialogs = &dialogs;
  options.Clock = At(2011, 3, 10);
  options.ExecutablePath = installed;
  {
    TfmMain w(std::move(options));
    EXPECT_EQ(w.SettingsPath, home + "/.config/harvane/OstrelLogProcess.rst");
    EXPECT_EQ(w.ErrorsPath, home + "/.local/share/harvane/OstrelLogProcErrors.txt");
    EXPECT_TRUE(fs::is_directory(home + "/.local/share/harvane"));
    EXPECT_FALSE(fs::exists(home + "/.config/harvane"));
    w.ebSourceDir->setText("/srv/logs");
    w.close();
  }
  EXPECT_NE(ReadFile(home + "/.config/harvane/OstrelLogProcess.rst").find("SOURCE_DIR=/srv/logs"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "installed/OstrelLogProcess.rst"));
  EXPECT_TRUE(dialogs.Calls.empty());
  // Both folders are removed so later runs start without these files.
  fs::remove_all(home + "/.config");
  fs::remove_all(home + "/.local");
}

// All Browse buttons use one save dialog state: header and soapbox Browse set its title and
// folder, QSO Browse shows it as left, and each chosen file lands in the button's edit.
TEST_F(MainWindowTest, BrowseButtonsShareOneSaveDialog) {
  const auto w = Open();
  w->ebDestinationDir->setText("/data/out");
  const struct {
    QPushButton* Button;
    QLineEdit* Edit;
    const char* DestinationBefore;
    bool Configured;
    const char* Title;
    const char* InitialDir;
  } steps[] = {
      // Before any header or soapbox Browse the dialog has no title or folder of its own.
      {w->bnBrowseQso, w->ebQsoWriteTo, "/data/out", false, "", ""},
      {w->bnBrowseHeaderOut, w->ebHeaderWriteTo, "/data/out", true, "Save Header Info To ",
       "/data/out"},
      // A QSO Browse uses what the last header or soapbox Browse set, changing none of it.
      {w->bnBrowseQso2, w->ebQsoWriteTo2, "/elsewhere", true, "Save Header Info To ", "/data/out"},
      {w->bnBrowseSoapbox, w->ebSoapboxWriteTo, "/elsewhere", true, "Save Soapbox Info To ",
       "/elsewhere"},
      {w->bnBrowseQso3, w->ebQsoWriteTo3, "", true, "Save Soapbox Info To ", "/elsewhere"},
      {w->bnBrowseHeaderOut, w->ebHeaderWriteTo, "", true, "Save Header Info To ", ""},
  };
  int n = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(S(s.Button->objectName()));
    w->ebDestinationDir->setText(s.DestinationBefore);
    // A different file each step, e.g. "/chosen/file3.txt" for the third, so each edit's text
    // shows it came from its own showing.
    const QString chosen = QString("/chosen/file%1.txt").arg(++n);
    dialogs.Files = {chosen};
    dialogs.SaveStates.clear();
    s.Button->click();
    ASSERT_EQ(dialogs.SaveStates.size(), 1u);
    const SaveDialogState& shown = dialogs.SaveStates.front();
    EXPECT_EQ(shown.Configured, s.Configured);
    EXPECT_EQ(S(shown.Title), s.Title);
    EXPECT_EQ(S(shown.InitialDir), s.InitialDir);
    EXPECT_EQ(shown.OverwritePrompt, s.Configured);
    EXPECT_EQ(shown.KeepWorkingDir, s.Configured);
    EXPECT_EQ(s.Edit->text(), chosen);
  }
  EXPECT_TRUE(dialogs.Calls.empty());
}

// For every Browse button a Cancel leaves the edit's path as it was.
TEST_F(MainWindowTest, CancelledSaveDialogChangesNothing) {
  const auto w = Open();
  const std::pair<QPushButton*, QLineEdit*> browses[] = {{w->bnBrowseHeaderOut, w->ebHeaderWriteTo},
                                                         {w->bnBrowseSoapbox, w->ebSoapboxWriteTo},
                                                         {w->bnBrowseQso, w->ebQsoWriteTo},
                                                         {w->bnBrowseQso2, w->ebQsoWriteTo2},
                                                         {w->bnBrowseQso3, w->ebQsoWriteTo3}};
  for (const auto& [button, edit] : browses) {
    SCOPED_TRACE(S(button->objectName()));
    edit->setText("/kept/path.txt");
    dialogs.Files = {std::nullopt};
    button->click();
    // An empty queue shows each button opened the dialog exactly once.
    EXPECT_TRUE(dialogs.Files.empty());
    EXPECT_EQ(edit->text(), "/kept/path.txt");
  }
}

// Cancel hides the window and saves what closing would: the same changes give the same file either
// way.
TEST_F(MainWindowTest, CancelSavesTheSettingsLikeClosing) {
  {
    const auto w = Open();
    w->show();
    w->ckbIncludeMode->setChecked(true);
    w->ebExt->setText("cbr");
    w->bnCancel->click();
    EXPECT_FALSE(w->isVisible());
  }
  const std::string byCancel = ReadFile(SettingsFile());
  EXPECT_EQ(byCancel, SettingsText({{"SOURCE_FILE_EXT", "cbr"}, {"WANTS_MODE", "YES"}}));

  // The file is removed so the second window starts from the created values, as the first did.
  fs::remove(SettingsFile());
  {
    const auto w = Open();
    ASSERT_EQ(w->ebExt->text(), "log");
    w->ckbIncludeMode->setChecked(true);
    w->ebExt->setText("cbr");
    w->close();
  }
  EXPECT_EQ(ReadFile(SettingsFile()), byCancel);
}

// The main window's frame set to left 429, top 118, 625 x 783.
void PlaceMainWindow(TfmMain& w) {
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const QRect frame = w.frameGeometry();
  const QRect inner = w.geometry();
  // The frame's extra width and height are the borders and caption that the inner size leaves out.
  const int sides = frame.width() - inner.width();
  const int caption = frame.height() - inner.height();
  w.setGeometry(429 + (inner.x() - frame.x()), 118 + (inner.y() - frame.y()), 625 - sides,
                783 - caption);
  // The move and resize take effect only once events are processed.
  QCoreApplication::processEvents();
  ASSERT_EQ(w.frameGeometry(), QRect(429, 118, 625, 783));
}

// Each dialog's frame is placed at the main frame's left plus half the width difference and its
// top plus half the height difference, with integer division truncating toward zero.
TEST_F(MainWindowTest, CenterOnMainFormTruncatesTowardZero) {
  const auto w = Open();
  PlaceMainWindow(*w);
  const struct {
    int Width, Height, Left, Top;
  } cases[] = {
      {700, 301, 392, 359},                        // wider than the window: -75 / 2 is -37
      {700, 800, 392, 110},                        // taller too: -17 / 2 is -8
      {275, 277, 604, 371}, {626, 784, 429, 118},  // -1 / 2 is 0
      {625, 783, 429, 118},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Width << " x " << c.Height);
    QDialog dialog;
    dialog.resize(c.Width, c.Height);
    // A dialog never shown has a frame equal to its size, so the case's size is the size measured.
    ASSERT_EQ(dialog.frameGeometry().size(), QSize(c.Width, c.Height));
    w->CenterOnMainForm(&dialog);
    EXPECT_EQ(dialog.frameGeometry().topLeft(), QPoint(c.Left, c.Top));
  }

  // A dialog already shown is measured by its frame too.
  QDialog shown;
  shown.resize(400, 200);
  shown.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
  const QSize frame = shown.frameGeometry().size();
  shown.resize(400 + 700 - frame.width(), 200);
  QCoreApplication::processEvents();
  ASSERT_EQ(shown.frameGeometry().width(), 700);
  w->CenterOnMainForm(&shown);
  QCoreApplication::processEvents();
  EXPECT_EQ(shown.frameGeometry().left(), 392);
  // The top uses the shown frame's height, whatever the decorations add.
  EXPECT_EQ(shown.frameGeometry().top(), 118 + (783 - shown.frameGeometry().height()) / 2);
}

}  // namespace
}  // namespace harvane
