// SPDX-License-Identifier: GPL-3.0-or-later
// A run started from the window goes on a worker thread: the window keeps turning, shows how far
// the run is, locks what would change it, stops on request with the outputs untouched, asks before
// closing, and writes exactly what the batch command writes. Also the status box's scrolling.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "support/table_sums.h"
#include "support/temp_dir.h"
#include "support/window_run.h"
#include "ui/log_table.h"
#include "ui/main_window.h"
#include "ui/outcome_line.h"
#include "ui/sized_widgets.h"
#include "ui/user_dialogs.h"

namespace harvane {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::StatusTotals;
using testing::TableTotals;
using testing::TempDir;
using testing::WaitForChecks;
using testing::WaitForRun;
using testing::WriteFile;

std::string S(const QString& text) {
  return text.toStdString();
}
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Answers every question with the queued answers and records what was asked or shown.
class AnsweringDialogs : public UserDialogs {
 public:
  std::vector<std::string> Shown;
  std::deque<bool> Answers;
  // Runs while a question is open, as if the user took that long to answer.
  std::function<void()> WhileAsking;

  void ShowMessage(QWidget*, const QString& text) override { Shown.push_back(S(text)); }
  bool AskYesNo(QWidget*, const QString& text, const QString&) override {
    Shown.push_back(S(text));
    if (WhileAsking) WhileAsking();
    if (Answers.empty()) {
      ADD_FAILURE() << "unexpected question: " << S(text);
      return false;
    }
    const bool answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
  void ShowError(QWidget*, const QString& text) override { Shown.push_back("error: " + S(text)); }
  bool ChooseSaveFile(QWidget*, SaveDialogState&, QString&) override {
    ADD_FAILURE() << "unexpected save dialog";
    return false;
  }
};

const std::string kAdvisory = "Each period's QSOs will be written to a separate file -- Ok?";
const std::string kCloseQuestion = "A run is in progress. Stop it and close?";
constexpr int kLogs = 5000;

// A small log: header, a comment and three QSOs, one in each period of August 2011, and one out.
std::string SmallLog(int n) {
  const std::string call = "K" + std::to_string(n) + "X";
  return "START-OF-LOG: 3.0\r\nCALLSIGN: " + call + "\r\nCATEGORY-POWER: LOW\r\nNAME: Op " +
         std::to_string(n) + "\r\nSOAPBOX: Log " + std::to_string(n) +
         "\r\nQSO: 14025 CW 2011-08-20 1201 " + call + " 599 MA G3ABC 599 TN\r\n" +
         "QSO:  7025 CW 2011-08-20 2101 " + call + " 599 MA G3ABC 599 TN\r\n" +
         "QSO:  3525 CW 2011-08-21 0501 " + call + " 599 MA G3ABC 599 TN\r\n" +
         "QSO:  3525 CW 2011-08-21 0901 " + call + " 599 MA G3ABC 599 TN\r\nEND-OF-LOG:\r\n";
}

// The names, enabled states and texts of every named control, to compare before and after a run.
// The run's pane shows what the run did.
std::vector<std::string> ControlStates(const TfmMain& w) {
  std::vector<std::string> states;
  for (const QWidget* c : w.findChildren<QWidget*>()) {
    if (c->objectName().isEmpty() || c == w.gbStatus || w.gbStatus->isAncestorOf(c)) continue;
    std::string line = S(c->objectName()) + (c->isEnabled() ? " enabled" : " disabled") +
                       (c->isVisibleTo(&w) ? " shown" : " hidden");
    if (const auto* b = qobject_cast<const QAbstractButton*>(c)) line += " '" + S(b->text()) + "'";
    states.push_back(line);
  }
  return states;
}

class RunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    logs_ = std::make_unique<TempDir>();
    for (int n = 0; n < kLogs; ++n) {
      WriteFile(
          logs_->Path() / ("sub" + std::to_string(n % 10)) / ("L" + std::to_string(n) + ".log"),
          SmallLog(n));
    }
  }
  static void TearDownTestSuite() { logs_.reset(); }

  std::unique_ptr<TfmMain> Open() {
    MainWindowOptions options;
    options.Dialogs = &dialogs;
    options.Clock = [] { return EncodeDate(2011, 9, 1); };
    options.ExecutablePath = dir / "app/logprocess";
    fs::create_directories(dir / "app");
    fs::create_directories(dir / "out");
    // A portable copy: the settings and errors files lie beside the executable.
    WriteFile(dir / "app/portable", "");
    auto w = std::make_unique<TfmMain>(std::move(options));
    w->ebSourceDir->setText(Q(logs_->Path().string()));
    w->ebHeaderWriteTo->setText(Q(Outputs()[0]));
    w->ebSoapboxWriteTo->setText(Q(Outputs()[1]));
    w->ebQsoWriteTo->setText(Q(Outputs()[2]));
    w->ebQsoWriteTo2->setText(Q(Outputs()[3]));
    w->ebQsoWriteTo3->setText(Q(Outputs()[4]));
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    return w;
  }

  std::vector<std::string> Outputs() const {
    return {dir / "out/header.txt", dir / "out/soapbox.txt", dir / "out/qso1.txt",
            dir / "out/qso2.txt", dir / "out/qso3.txt"};
  }
  std::string ErrorsFile() const { return dir / "app/OstrelLogProcErrors.txt"; }

  static std::unique_ptr<TempDir> logs_;
  TempDir dir;
  AnsweringDialogs dialogs;
};

std::unique_ptr<TempDir> RunTest::logs_;

TEST_F(RunTest, LongRunKeepsTheWindowTurningAndWritesWhatTheBatchCommandWrites) {
  const auto w = Open();
  const std::vector<std::string> before = ControlStates(*w);

  // The event loop's pulse: the longest time between two ticks while the run goes.
  QElapsedTimer sinceTick;
  qint64 longestGap = 0;
  int ticks = 0;
  bool sawLockedControls = false;
  QTimer pulse;
  pulse.setInterval(10);
  QObject::connect(&pulse, &QTimer::timeout, [&] {
    if (!w->RunInProgress()) return;
    if (sinceTick.isValid()) longestGap = std::max(longestGap, sinceTick.elapsed());
    sinceTick.restart();
    ++ticks;
    sawLockedControls =
        sawLockedControls ||
        (!w->gbPeriods->isEnabled() && !w->gbSourceLogs->isEnabled() &&
         !w->gbHeaderOutput->isEnabled() && !w->gbSoapbox->isEnabled() && !w->gbQso->isEnabled() &&
         !w->bnProcess->isEnabled() && w->bnCancel->isEnabled() && w->bnCancel->text() == "&Stop" &&
         !w->ckbIncludeMode->isEnabled() && w->pbProgress->isVisible());
  });
  pulse.start();
  dialogs.Answers = {true};
  QElapsedTimer runTime;
  runTime.start();
  w->bnProcess->click();
  ASSERT_TRUE(w->RunInProgress()) << "the click returns while the run goes on";
  ASSERT_TRUE(WaitForChecks(*w));
  EXPECT_FALSE(w->bnSaveReport->isEnabled()) << "no report of a run going";
  ASSERT_TRUE(WaitForRun(*w));
  pulse.stop();

  EXPECT_EQ(dialogs.Shown, std::vector<std::string>{kAdvisory});
  EXPECT_GT(ticks, 0) << "the window turned during a run of " << runTime.elapsed() << " ms";
  EXPECT_LT(longestGap, 100) << "ms between two turns of the event loop";
  EXPECT_TRUE(sawLockedControls);
  EXPECT_EQ(w->pbProgress->value(), w->pbProgress->maximum());
  EXPECT_EQ(w->pbProgress->maximum(), kLogs);
  EXPECT_EQ(S(w->pbProgress->text()), "5000 of 5000 logs");
  EXPECT_EQ(ControlStates(*w), before) << "every control is as it was before the run";
  // The table: a row per log, adding up to the totals lines; the outcome line in words.
  EXPECT_EQ(w->LogRows->rowCount(), kLogs);
  EXPECT_EQ(TableTotals(*w->LogFilter, 0), StatusTotals(w->moStatus->toPlainText()));
  EXPECT_EQ(w->lblOutcome->CurrentKind(), OutcomeLine::Kind::kDone);
  EXPECT_EQ(S(w->lblOutcome->Text()),
            "Done: 5,000 logs, 15,000 QSO lines in processed periods, 5,000 errors, 0 warnings");
  const QStringList status = w->moStatus->toPlainText().split('\n');
  // A line per log, the two totals lines and the four closing lines.
  EXPECT_EQ(status.size(), kLogs + 6);
  EXPECT_EQ(S(status.front()), "Processing: L0.LOG");
  EXPECT_EQ(S(status.back()), ErrorsFile());

  std::vector<std::string> windowFiles;
  for (const std::string& path : Outputs()) {
    windowFiles.push_back(ReadFile(path));
    fs::remove(path);
  }
  ASSERT_NE(windowFiles[0].find("K4999X,LOW"), std::string::npos);
  ASSERT_NE(windowFiles[4].find("K4999X"), std::string::npos);
  const std::string windowErrors = ReadFile(ErrorsFile());
  ASSERT_NE(windowErrors.find("0901"), std::string::npos);

  w->SaveSettings();
  const std::string batchErrors = dir / "batch-errors.txt";
  QProcess batch;
  batch.start(HARVANE_BATCH_EXE,
              {"--settings", Q(dir / "app/OstrelLogProcess.rst"), "--errors", Q(batchErrors)});
  ASSERT_TRUE(batch.waitForFinished(60000));
  ASSERT_EQ(batch.exitCode(), 0) << S(QString::fromUtf8(batch.readAllStandardError()));
  for (std::size_t i = 0; i < Outputs().size(); ++i)
    EXPECT_TRUE(ReadFile(Outputs()[i]) == windowFiles[i]) << Outputs()[i];
  std::string batchErrorText = ReadFile(batchErrors);
  EXPECT_TRUE(batchErrorText == windowErrors);
}

// Stop pressed while the run checks go ends the click there, no question asked and the pane as it
// was; pressed during the run, the run stops after its log. Neither changes an output.
TEST_F(RunTest, StopLeavesTheOutputsUnchanged) {
  for (const bool duringChecks : {true, false}) {
    SCOPED_TRACE(duringChecks ? "during the checks" : "during the run");
    const auto w = Open();
    for (const std::string& path : Outputs())
      WriteFile(path, "OLD " + path + "\r\n");
    WriteFile(ErrorsFile(), "EARLIER ERRORS\r\n");
    w->moStatus->setPlainText("the last run's lines");
    const std::vector<std::string> before = ControlStates(*w);
    dialogs.Shown.clear();
    dialogs.Answers = {true};

    w->bnProcess->click();
    if (duringChecks) {
      ASSERT_TRUE(w->ChecksInProgress());
    } else {
      ASSERT_TRUE(WaitForChecks(*w));
      ASSERT_TRUE(w->RunInProgress());
    }
    EXPECT_EQ(w->bnCancel->text(), "&Stop");
    w->bnCancel->click();
    EXPECT_FALSE(w->bnCancel->isEnabled()) << "Stop is pressed once";
    ASSERT_TRUE(WaitForRun(*w));

    EXPECT_TRUE(w->isVisible()) << "Stop does not close the window";
    if (duringChecks) {
      EXPECT_EQ(S(w->moStatus->toPlainText()), "the last run's lines");
      EXPECT_EQ(w->lblOutcome->CurrentKind(), OutcomeLine::Kind::kNone);
      EXPECT_TRUE(dialogs.Shown.empty());
    } else {
      EXPECT_EQ(S(w->moStatus->toPlainText().split('\n').back()),
                "Stopped: no output file was replaced");
      EXPECT_LT(w->pbProgress->value(), kLogs);
      EXPECT_EQ(w->lblOutcome->CurrentKind(), OutcomeLine::Kind::kStopped);
      EXPECT_TRUE(w->lblOutcome->Text().startsWith("Stopped: no output file was replaced ("));
      EXPECT_EQ(dialogs.Shown, std::vector<std::string>{kAdvisory});
    }
    for (const std::string& path : Outputs())
      EXPECT_EQ(ReadFile(path), "OLD " + path + "\r\n");
    EXPECT_EQ(ReadFile(ErrorsFile()), "EARLIER ERRORS\r\n");
    EXPECT_EQ(ControlStates(*w), before);
  }
}

TEST_F(RunTest, ClosingDuringARunAsksFirst) {
  const auto w = Open();
  const std::string settings = dir / "app/OstrelLogProcess.rst";
  dialogs.Answers = {true, false};
  w->bnProcess->click();
  ASSERT_TRUE(WaitForChecks(*w));
  ASSERT_TRUE(w->RunInProgress());

  // No: the run goes on and the window stays.
  EXPECT_FALSE(w->close());
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(dialogs.Shown, (std::vector<std::string>{kAdvisory, kCloseQuestion}));
  if (w->RunInProgress()) {
    // Yes: the run stops after its log, then the window closes and saves its settings.
    dialogs.Answers = {true};
    w->close();
    EXPECT_FALSE(fs::exists(settings)) << "the settings are saved when the window closes";
    WaitForRun(*w);
    EXPECT_EQ(S(w->moStatus->toPlainText().split('\n').back()),
              "Stopped: no output file was replaced");
  } else {
    ADD_FAILURE() << "the run ended before the question; the machine was too quick to tell";
  }
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(fs::exists(settings));
  EXPECT_EQ(dialogs.Shown.back(), kCloseQuestion);
}

// Closing while the run checks go asks nothing: nothing has started, and nothing does.
TEST_F(RunTest, ClosingDuringTheChecksClosesWithoutARun) {
  const auto w = Open();
  w->moStatus->setPlainText("the last run's lines");
  dialogs.Answers = {true};
  w->bnProcess->click();
  ASSERT_TRUE(w->ChecksInProgress());
  EXPECT_FALSE(w->close()) << "the window waits for the checks";
  WaitForRun(*w);
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(dialogs.Shown.empty());
  EXPECT_EQ(S(w->moStatus->toPlainText()), "the last run's lines");
  EXPECT_TRUE(fs::exists(dir / "app/OstrelLogProcess.rst")) << "closing saved the settings";
  for (const std::string& path : Outputs())
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(RunTest, ARunThatEndsWhileTheCloseQuestionIsOpenJustCloses) {
  const auto w = Open();
  dialogs.Answers = {true, true};
  w->bnProcess->click();
  ASSERT_TRUE(WaitForChecks(*w));
  ASSERT_TRUE(w->RunInProgress());
  dialogs.WhileAsking = [&w] { WaitForRun(*w); };
  w->close();
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(S(w->moStatus->toPlainText().split('\n').back()), ErrorsFile());
}

// The status box: a scroll bar once its lines do not fit; new lines keep the newest in view unless
// the user has scrolled up.
TEST(StatusBoxTest, ScrollsToTheNewestLineUnlessTheUserScrolledUp) {
  StatusBox box;
  box.resize(300, 120);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  QScrollBar* bar = box.verticalScrollBar();
  box.AppendLines({"one", "two"});
  QCoreApplication::processEvents();
  EXPECT_FALSE(bar->isVisible()) << "two lines fit";

  QStringList many;
  for (int i = 0; i < 200; ++i)
    many.append(QString("Processing: LOG%1.LOG").arg(i));
  box.AppendLines(many);
  QCoreApplication::processEvents();
  EXPECT_TRUE(bar->isVisible());
  EXPECT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum()) << "the newest line is in view";

  bar->setValue(10);
  const int oldMaximum = bar->maximum();
  box.AppendLines(many);
  QCoreApplication::processEvents();
  EXPECT_GT(bar->maximum(), oldMaximum);
  EXPECT_EQ(bar->value(), 10) << "the user's place is kept";

  bar->setValue(bar->maximum());
  box.AppendLines({"last"});
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_EQ(box.blockCount(), 2 + 400 + 1);
  EXPECT_EQ(S(box.toPlainText().split('\n').back()), "last");

  // Lines added while the box is hidden (its tab not shown) are in view when it shows again.
  box.hide();
  box.AppendLines(many);
  box.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_GT(bar->maximum(), 0);

  // Copy (Ctrl+C, and on the context menu) copies the selected lines.
  box.clearSelection();
  box.selectionModel()->select(box.model()->index(1, 0), QItemSelectionModel::Select);
  box.selectionModel()->select(box.model()->index(0, 0), QItemSelectionModel::Select);
  const QList<QAction*> actions = box.actions();
  const auto copy = std::find_if(actions.begin(), actions.end(), [](const QAction* a) {
    return a->shortcut() == QKeySequence(QKeySequence::Copy);
  });
  ASSERT_NE(copy, actions.end());
  (*copy)->trigger();
  EXPECT_EQ(S(QApplication::clipboard()->text()), "one\ntwo\n");
}

}  // namespace
}  // namespace harvane
