// SPDX-License-Identifier: GPL-3.0-or-later
// How a run ended, as the window shows it: the outcome line of each kind and the one error box of
// a failed run; the table of logs (its figures against the totals lines, search, "Problems only",
// sorting, copying, opening a log or a folder, saving the report); and the window's own state
// file kept across a restart.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/run_report.h"
#include "platform/datetime.h"
#include "support/table_sums.h"
#include "support/temp_dir.h"
#include "support/window_run.h"
#include "ui/log_table.h"
#include "ui/main_window.h"
#include "ui/outcome_line.h"
#include "ui/radio_group.h"
#include "ui/sized_widgets.h"
#include "ui/user_dialogs.h"

namespace harvane {
namespace {

namespace fs = std::filesystem;
using testing::ProcessAndWait;
using testing::ReadFile;
using testing::StatusTotals;
using testing::TableTotals;
using testing::TempDir;
using testing::WriteFile;

// Says Yes to every question, records every box, and picks the queued files in save dialogs.
class RecordingDialogs : public UserDialogs {
 public:
  // ShowMessage appends to Messages and ShowError to Errors, so a test can tell a refusal shown as
  // a message from a failure shown as an error box. Files is a queue that ChooseSaveFile takes
  // from the front.
  std::vector<std::string> Messages, Errors;
  std::vector<QString> Files;
  // One copy of the dialog state is kept per call, even when the queue is empty and the choice is
  // cancelled.
  std::vector<SaveDialogState> SaveStates;

  void ShowMessage(QWidget*, const QString& text) override { Messages.push_back(S(text)); }
  // Every confirmation the window asks for goes ahead, so no run or save stops at a question.
  bool AskYesNo(QWidget*, const QString&, const QString&) override { return true; }
  void ShowError(QWidget*, const QString& text) override { Errors.push_back(S(text)); }
  // The state is recorded before the queue is checked. Example: with Files = {log, report.csv},
  // the first call picks the log and the second picks report.csv; a third call returns false, as a
  // cancelled dialog would.
  bool ChooseSaveFile(QWidget*, SaveDialogState& state, QString& chosen) override {
    SaveStates.push_back(state);
    if (Files.empty()) return false;
    chosen = Files.front();
    Files.erase(Files.begin());
    return true;
  }
};

// Takes what the window asks the desktop to open, instead of the desktop.
class DesktopOpener : public QObject {
  Q_OBJECT

 public:
  // Registering a handler for the "file" scheme makes QDesktopServices::openUrl call the invokable
  // slot named "Open" instead of the desktop. The destructor removes the handler, so no later open
  // reaches a destroyed object.
  DesktopOpener() { QDesktopServices::setUrlHandler("file", this, "Open"); }
  ~DesktopOpener() override { QDesktopServices::unsetUrlHandler("file"); }
  std::vector<std::string> Opened;

  // Each URL is recorded as a local path, in the order the window asks, so a test can compare the
  // whole sequence at once.
  Q_INVOKABLE void Open(const QUrl& url) { Opened.push_back(S(url.toLocalFile())); }
};

// Builds a log with CRLF line ends. An empty call leaves out the CALLSIGN line entirely; the tests
// use that to make a log that warns.
std::string Log(const std::string& call, const std::string& qsos) {
  return "START-OF-LOG: 3.0\r\n" + (call.empty() ? "" : "CALLSIGN: " + call + "\r\n") + qsos +
         "END-OF-LOG:\r\n";
}
// Three QSO lines on three frequencies at three times across two days, all from K1X to G3ABC.
const std::string kThreeQsos =
    "QSO: 14025 CW 2011-08-20 1201 K1X 599 MA G3ABC 599 TN\r\n"
    "QSO:  7025 CW 2011-08-20 2101 K1X 599 MA G3ABC 599 TN\r\n"
    "QSO:  3525 CW 2011-08-21 0501 K1X 599 MA G3ABC 599 TN\r\n";
// In the "done" case this one extra line adds 1 error and no QSO line in a processed period: 3 + 3
// lines are counted, not 7.
const std::string kOutOfBand = "QSO:  7350 CW 2011-08-20 1202 K1X 599 MA G3ABC 599 TN\r\n";

class WindowRunTest : public ::testing::Test {
 protected:
  // An empty app/portable is written beside the executable path that Open sets. The tests then
  // expect the errors file, the settings file and window.ini under app/.
  void SetUp() override {
    WriteFile(dir / "app/portable", "");
    fs::create_directories(dir / "out");
    fs::create_directories(dir / "logs");
  }

  // The clock is fixed at 2011-09-01 so that the default periods do not depend on the day the test
  // runs. Every output path points into out/, which SetUp creates, so the only thing that can make
  // a run fail is its logs.
  std::unique_ptr<TfmMain> Open() {
    MainWindowOptions options;
    options.Dialogs = &dialogs;
    options.Clock = [] { return EncodeDate(2011, 9, 1); };
    options.ExecutablePath = dir / "app/logprocess";
    auto w = std::make_unique<TfmMain>(std::move(options));
    w->ebSourceDir->setText(Q(dir / "logs"));
    w->ebHeaderWriteTo->setText(Q(dir / "out/header.txt"));
    w->ebSoapboxWriteTo->setText(Q(dir / "out/soapbox.txt"));
    w->ebQsoWriteTo->setText(Q(dir / "out/qso1.txt"));
    w->ebQsoWriteTo2->setText(Q(dir / "out/qso2.txt"));
    w->ebQsoWriteTo3->setText(Q(dir / "out/qso3.txt"));
    return w;
  }

  static QString Q(const std::string& text) { return QString::fromStdString(text); }
  static std::string S(const QString& text) { return text.toStdString(); }
  // Path of the errors file that the window's button opens; it sits next to the executable under
  // app/.
  std::string ErrorsFile() const { return dir / "app/OstrelLogProcErrors.txt"; }

  // Each test gets a fresh temporary tree. Joining it with / gives a path that the tests compare
  // directly against strings.
  TempDir dir;
  RecordingDialogs dialogs;
};

// Each kind of end: its words, its colour, and an error box only for a failed run.
TEST_F(WindowRunTest, EachKindOfEndShowsItsLineAndOnlyAFailureItsBox) {
  // One case per kind of end. Box holds the whole text of the one error box expected, with LOGS
  // standing for the logs folder.
  const struct {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Logs;
    bool PeriodsAYearLate;
    OutcomeLine::Kind Kind;
    std::string Line;
    std::string Box;  // empty: no box
  } cases[] = {
      {"done",
       {{"a/K1X.log", Log("K1X", kThreeQsos)},
        {"G3ABC.log", Log("G3ABC", kThreeQsos + kOutOfBand)}},
       false,
       OutcomeLine::Kind::kDone,
       "Done: 2 logs, 6 QSO lines in processed periods, 1 error, 0 warnings",
       ""},
      {"done with warnings",
       {{"K1X.log", Log("K1X", kThreeQsos)}, {"NOCALL.log", Log("", kThreeQsos)}},
       false,
       OutcomeLine::Kind::kDoneWithWarnings,
       "Done with warnings: 2 logs, 6 QSO lines in processed periods, 0 errors, 1 warning",
       ""},
      {"no log found",
       {{"K1X.txt", Log("K1X", kThreeQsos)}},
       false,
       OutcomeLine::Kind::kFailed,
       "Failed: 0 logs, 0 QSO lines in processed periods, 0 errors, 0 warnings",
       "The run failed:\n\nNo logs found under LOGS (names containing .LOG)"},
      {"no QSO line in a processed period",
       {{"K1X.log", Log("K1X", kThreeQsos)}},
       true,
       OutcomeLine::Kind::kFailed,
       "Failed: 1 log, 0 QSO lines in processed periods, 3 errors, 2 warnings",
       "The run failed:\n\nWarning: none of the 3 QSO lines read is in a processed period"},
  };
  // Colours are kept in case order; only the first three cases are compared, one of each kind.
  std::vector<QColor> colours;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The logs folder is emptied for each case, so no log from an earlier case is read again.
    fs::remove_all(dir / "logs");
    fs::create_directories(dir / "logs");
    for (const auto& [name, text] : c.Logs)
      WriteFile(dir.Path() / "logs" / name, text);
    // Only Errors is cleared between cases. Messages is never filled here, and every case checks
    // that it stays empty.
    dialogs.Errors.clear();
    const auto w = Open();
    // Each date keeps its first seven characters and ends in 2012, so the periods fall a year
    // after the 2011 QSOs. The expected result is that none of the 3 lines is in a period, and the
    // run fails.
    if (c.PeriodsAYearLate) {
      w->ckbUseDefaultPeriods->setChecked(false);
      for (QLineEdit* date : {w->ebPeriod1StartDate, w->ebPeriod1EndDate, w->ebPeriod2StartDate,
                              w->ebPeriod2EndDate, w->ebPeriod3StartDate, w->ebPeriod3EndDate})
        date->setText(date->text().left(7) + "2012");
    }
    ProcessAndWait(*w);
    EXPECT_EQ(w->lblOutcome->CurrentKind(), c.Kind);
    EXPECT_EQ(S(w->lblOutcome->Text()), c.Line);
    std::string box = c.Box;
    // LOGS becomes the real logs folder, since the box names the folder that was searched.
    if (const std::size_t at = box.find("LOGS"); at != std::string::npos)
      box.replace(at, 4, dir / "logs");
    if (box.empty()) {
      // The streamed text is only evaluated when the check fails, that is when Errors is not
      // empty, so front() is safe to call there.
      EXPECT_TRUE(dialogs.Errors.empty()) << dialogs.Errors.front();
    } else {
      // A wrong count ends the case here, before front() is compared.
      ASSERT_EQ(dialogs.Errors.size(), 1u) << "one box";
      EXPECT_EQ(dialogs.Errors.front(), box);
    }
    EXPECT_TRUE(dialogs.Messages.empty());
    colours.push_back(w->lblOutcome->TextColor());
  }
  // Done, done with warnings and failed each in a colour of their own.
  EXPECT_NE(colours[0], colours[1]);
  EXPECT_NE(colours[1], colours[2]);
  EXPECT_NE(colours[0], colours[2]);
}

// A run that fails clears the table and the report button. A run the checks refuse before starting
// touches neither.
TEST_F(WindowRunTest, NextRunReplacesTheLastOutcomeAndTableARefusalDoesNot) {
  WriteFile(dir / "logs/K1X.log", Log("K1X", kThreeQsos));
  const auto w = Open();
  ProcessAndWait(*w);
  ASSERT_EQ(w->LogRows->rowCount(), 1);
  EXPECT_TRUE(w->bnSaveReport->isEnabled());
  // With its only log removed, the next run finds no log, fails, and leaves zero rows.
  fs::remove(dir / "logs/K1X.log");
  ProcessAndWait(*w);
  EXPECT_EQ(w->lblOutcome->CurrentKind(), OutcomeLine::Kind::kFailed);
  EXPECT_EQ(w->LogRows->rowCount(), 0);
  EXPECT_FALSE(w->bnSaveReport->isEnabled()) << "no row, no report";

  // A run the checks refuse leaves the last run's pane as it was.
  dialogs.Errors.clear();
  // A missing source folder is reported through ShowMessage rather than ShowError. The outcome
  // stays at the last run's kFailed, and Process becomes usable again.
  w->ebSourceDir->setText(Q(dir / "no such folder"));
  ProcessAndWait(*w);
  EXPECT_EQ(dialogs.Messages, std::vector<std::string>{"ERROR: Source directory does not exist\n" +
                                                       (dir / "no such folder")});
  EXPECT_EQ(w->lblOutcome->CurrentKind(), OutcomeLine::Kind::kFailed);
  EXPECT_TRUE(w->bnProcess->isEnabled());
}

// The table's figures, as shown, add up to the run's totals lines.
TEST_F(WindowRunTest, TableAddsUpToTheTotalsLinesOnTheExamplesAndTheRealLogs) {
  const struct {
    const char* Name;
    std::string Source;
    // ProcessIndex is both the period choice set in the window and the one TableTotals uses to
    // pick which columns to add. 0 means all periods and 2 means period 2 only.
    int ProcessIndex;
  } cases[] = {
      {"examples, all periods", std::string(HARVANE_SOURCE_DIR) + "/examples/logs", 0},
      {"examples, period 2 only", std::string(HARVANE_SOURCE_DIR) + "/examples/logs", 2},
      {"real logs", HARVANE_REAL_LOGS, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The real logs are read where they lie, on a machine that has them.
    if (!fs::is_directory(c.Source)) {
      if (c.Source != HARVANE_REAL_LOGS) ADD_FAILURE() << "no logs at " << c.Source;
      continue;
    }
    const auto w = Open();
    w->ebSourceDir->setText(Q(c.Source));
    w->rgProcessPeriods->SetItemIndex(c.ProcessIndex);
    ProcessAndWait(*w);
    // More than two rows, so the totals are a true sum over several logs.
    ASSERT_GT(w->LogRows->rowCount(), 2);
    // StatusTotals takes the two totals lines from the status pane. TableTotals adds up the cells
    // the filtered table shows for the same period choice, so both sides are compared as the texts
    // the user sees.
    const std::vector<std::string> status = StatusTotals(w->moStatus->toPlainText());
    ASSERT_EQ(status.size(), 2u);
    EXPECT_EQ(TableTotals(*w->LogFilter, c.ProcessIndex), status);
  }
}

// Search, "Problems only" and sorting work on the rows of a real run, in the window's controls.
TEST_F(WindowRunTest, SearchProblemsOnlyAndSortingNarrowAndOrderTheRows) {
  WriteFile(dir / "logs/K1X.log", Log("K1X", kThreeQsos));
  // G3ABC sits in a subfolder with 7 lines, one of them out of band, which makes an error.
  // NOCALL.log has no call sign, which makes a warning.
  WriteFile(dir / "logs/sub/G3ABC.log", Log("G3ABC", kThreeQsos + kThreeQsos + kOutOfBand));
  WriteFile(dir / "logs/W1AW.log", Log("W1AW", kThreeQsos + kThreeQsos));
  WriteFile(dir / "logs/NOCALL.log", Log("", kThreeQsos));
  const auto w = Open();
  ProcessAndWait(*w);
  // Reads the display text of one column through the filter model, so rows come in the order and
  // selection the view shows.
  const auto shown = [&w](int column) {
    std::vector<std::string> cells;
    for (int row = 0; row < w->LogFilter->rowCount(); ++row)
      cells.push_back(S(w->LogFilter->index(row, column).data().toString()));
    return cells;
  };
  using Cells = std::vector<std::string>;
  // The run's order puts sub/G3ABC.log first; the folder column shows the subfolder relative to
  // the source, and empty for top-level logs.
  const Cells runOrder = {"G3ABC.log", "K1X.log", "NOCALL.log", "W1AW.log"};
  EXPECT_EQ(shown(LogTableModel::kFile), runOrder) << "the run's order";
  EXPECT_EQ(shown(LogTableModel::kFolder), (Cells{"sub", "", "", ""}));

  // As the user types, by call sign or file name, in any letter case.
  QTest::keyClicks(w->ebSearch, "w1");
  EXPECT_EQ(shown(LogTableModel::kFile), Cells{"W1AW.log"});
  w->ebSearch->clear();
  // NOCALL.log has no call sign, so "nocall" can only match its file name.
  QTest::keyClicks(w->ebSearch, "nocall");
  EXPECT_EQ(shown(LogTableModel::kFile), Cells{"NOCALL.log"}) << "no call sign: the file name";
  w->ebSearch->clear();

  // A warning or an error record makes a problem.
  w->ckbProblemsOnly->click();
  EXPECT_EQ(shown(LogTableModel::kFile), (Cells{"G3ABC.log", "NOCALL.log"}));
  w->ckbProblemsOnly->click();

  // Counts sort as numbers, texts as texts; a third click restores the run's order.
  QHeaderView* header = w->tvLogs->horizontalHeader();
  // Clicks 5 pixels inside the left edge of the column's header section, halfway down the header.
  const auto click = [header](int column) {
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
  };
  // First click, ascending: K1X and NOCALL have 3 lines each, W1AW 6, G3ABC 7. "3" sorts before
  // "6" and "7" as a number, and the tie keeps K1X ahead of NOCALL.
  click(LogTableModel::kQsoLines);
  EXPECT_EQ(shown(LogTableModel::kQsoLines), (Cells{"3", "3", "6", "7"}));
  EXPECT_EQ(shown(LogTableModel::kFile)[0], "K1X.log") << "equal counts keep the run's order";
  // Second click, descending: 7, 6, 3, 3. K1X is still ahead of NOCALL at index 2, so ties keep
  // the run's order in both directions.
  click(LogTableModel::kQsoLines);
  EXPECT_EQ(shown(LogTableModel::kQsoLines), (Cells{"7", "6", "3", "3"}));
  EXPECT_EQ(shown(LogTableModel::kFile)[2], "K1X.log") << "in either direction";
  click(LogTableModel::kQsoLines);
  EXPECT_EQ(shown(LogTableModel::kFile), runOrder);
  // By call, the log without a call sign, whose call is empty, comes first.
  click(LogTableModel::kCall);
  EXPECT_EQ(shown(LogTableModel::kCall), (Cells{"", "G3ABC", "K1X", "W1AW"}));
}

TEST_F(WindowRunTest, EnterOrADoubleClickOpensTheLogAndTheButtonsTheirFiles) {
  WriteFile(dir / "logs/K1X.log", Log("K1X", kThreeQsos + kOutOfBand));
  WriteFile(dir / "logs/sub/G3ABC.log", Log("G3ABC", kThreeQsos));
  const auto w = Open();
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  // Before any run there is no output folder, errors file or report to open or save.
  EXPECT_FALSE(w->bnOpenOutputFolder->isEnabled()) << "no run yet";
  EXPECT_FALSE(w->bnOpenErrorsFile->isEnabled()) << "no errors file yet";
  EXPECT_FALSE(w->bnSaveReport->isEnabled());
  ProcessAndWait(*w);
  // The handler is installed only after the run, so only the opens below are recorded.
  DesktopOpener desktop;

  QTableView* table = w->tvLogs;
  // Row 1 in the run's order is K1X.log, because sub/G3ABC.log comes first; the double-click
  // therefore opens K1X.log.
  const QModelIndex second = w->LogFilter->index(1, LogTableModel::kCall);
  const QPoint place = table->visualRect(second).center();

  // A double-click is a click, then a second press that the system reports as a double-click.
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, place);
  QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, place);
  // Row 0 is sub/G3ABC.log, so Return opens that log second.
  table->setCurrentIndex(w->LogFilter->index(0, 0));
  table->setFocus();
  QTest::keyClick(table, Qt::Key_Return);
  ASSERT_TRUE(w->bnOpenOutputFolder->isEnabled());
  w->bnOpenOutputFolder->click();
  ASSERT_TRUE(w->bnOpenErrorsFile->isEnabled());
  w->bnOpenErrorsFile->click();

  // One open per action, in the order done: double-click, Return, output folder, errors file.
  EXPECT_EQ(desktop.Opened,
            (std::vector<std::string>{dir / "logs/K1X.log", dir / "logs/sub/G3ABC.log", dir / "out",
                                      ErrorsFile()}));
  EXPECT_TRUE(dialogs.Errors.empty());
}

TEST_F(WindowRunTest, CopyGivesTheSelectedRowsAsTabSeparatedText) {
  WriteFile(dir / "logs/K1X.log", Log("K1X", kThreeQsos + kOutOfBand));
  WriteFile(dir / "logs/sub/G3ABC.log", Log("G3ABC", kThreeQsos));
  WriteFile(dir / "logs/W1AW.log", Log("W1AW", kThreeQsos));
  const auto w = Open();
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  ProcessAndWait(*w);

  // Sorted by call sign, the first and the third row shown.
  w->tvLogs->sortByColumn(LogTableModel::kCall, Qt::AscendingOrder);
  QItemSelectionModel* selection = w->tvLogs->selectionModel();
  for (int row : {2, 0})
    selection->select(w->LogFilter->index(row, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // Clearing the clipboard first means text left over from before cannot satisfy the check.
  QApplication::clipboard()->clear();
  w->tvLogs->setFocus();
  QTest::keyClick(w->tvLogs, Qt::Key_C, Qt::ControlModifier);
  // Rows come in the order shown, not the order selected. The empty folder of a top-level log
  // leaves the line starting with a tab, counts are written without separators, and each row ends
  // with a newline.
  EXPECT_EQ(S(QApplication::clipboard()->text()),
            "sub\tG3ABC.log\tG3ABC\t3\t1\t1\t1\t0\t0\t0\t0\t\tread\n"
            "\tW1AW.log\tW1AW\t3\t1\t1\t1\t0\t0\t0\t0\t\tread\n");
}

// With the cross-check, the table gains its nine columns: their sums are the figures of its status
// line, and "Save report..." holds them as the batch command's report does.
TEST_F(WindowRunTest, TheCrossCheckColumnsAddUpToItsStatusLine) {
  // G3ABC logs two QSOs back to K1X, so the cross-check has entries it can confirm. NOCALL.log has
  // no call sign.
  WriteFile(dir / "logs/K1X.log", Log("K1X", kThreeQsos + kOutOfBand));
  WriteFile(dir / "logs/G3ABC.log",
            Log("G3ABC",
                "QSO: 14025 CW 2011-08-20 1202 G3ABC 599 TN K1X 599 MA\r\n"
                "QSO:  7025 CW 2011-08-20 2130 G3ABC 599 TN K1X 599 MA\r\n"));
  WriteFile(dir / "logs/NOCALL.log", Log("", kThreeQsos));
  const auto w = Open();
  w->ckbCrossCheck->setChecked(true);
  w->ebXcheckWriteTo->setText(Q(dir / "out/xcheck.csv"));
  ProcessAndWait(*w);
  EXPECT_EQ(S(w->pbProgress->text()), "3 of 3 logs");
  // The cross-check columns run from kChecked up to kCrossCheckEnd, which is also the total column
  // count.
  ASSERT_EQ(w->LogRows->columnCount(), LogTableModel::kCrossCheckEnd);

  std::vector<std::size_t> line;
  // Collects every run of digits on the "Cross-check: " line, in the order they appear there. That
  // order matches the column order shown in the report header below.
  for (const QString& text : w->moStatus->toPlainText().split('\n')) {
    if (!text.startsWith("Cross-check: ")) continue;
    for (const QString& word : text.split(QRegularExpression("[^0-9]+"), Qt::SkipEmptyParts))
      line.push_back(word.toULongLong());
  }
  EXPECT_EQ(line, (std::vector<std::size_t>{5, 2, 0, 3, 0, 0, 0, 0, 3}));
  // One sum per cross-check column. Count gives the plain number a report holds in that column, so
  // the formatting in the display does not matter.
  std::vector<std::size_t> sums(LogTableModel::kCrossCheckEnd - LogTableModel::kChecked, 0);
  for (const LogReport& report : w->LogRows->Reports()) {
    for (int column = LogTableModel::kChecked; column < LogTableModel::kCrossCheckEnd; ++column)
      sums[static_cast<std::size_t>(column - LogTableModel::kChecked)] +=
          LogTableModel::Count(report, column);
  }
  EXPECT_EQ(sums, line);

  dialogs.Files = {Q(dir / "report.csv")};
  w->bnSaveReport->click();
  // SaveSettings writes the settings file that the batch command is pointed to, so both runs read
  // the same tree with the same choices.
  w->SaveSettings();
  // The batch command writes its own errors file and report, then must finish within 30 seconds.
  QProcess batch;
  batch.start(HARVANE_BATCH_EXE,
              {"--settings", Q(dir / "app/OstrelLogProcess.rst"), "--errors",
               Q(dir / "batch-errors.txt"), "--report", Q(dir / "batch-report.csv")});
  ASSERT_TRUE(batch.waitForFinished(30000));
  const std::string saved = ReadFile(dir / "report.csv");
  EXPECT_NE(saved.find(",Checked,Confirmed,Exchange,Not in log,Busted call,Unique,Unverified,"
                       "Dupes,Not checked\r\n"),
            std::string::npos)
      << saved;
  // Whole files are compared byte for byte; on a mismatch only the batch report is printed.
  EXPECT_TRUE(ReadFile(dir / "batch-report.csv") == saved) << ReadFile(dir / "batch-report.csv");
}

// "Save report..." writes the bytes the batch command writes with --report, and never over a
// file the run reads or keeps.
TEST_F(WindowRunTest, SavedReportIsTheEnginesReportAndRefusesTheRunsOwnFiles) {
  WriteFile(dir / "logs/K1X.log", Log("K1X", kThreeQsos + kOutOfBand));
  // The comma and the quote in the file name, and a call that starts with '=', test how the report
  // quotes its fields.
  WriteFile(dir / "logs/sub/G3,A\"BC.log", Log("=G3ABC", kThreeQsos));
  WriteFile(dir / "logs/NOCALL.log", Log("", kThreeQsos));
  const auto w = Open();
  ProcessAndWait(*w);
  ASSERT_TRUE(w->bnSaveReport->isEnabled());

  const std::string log = dir / "logs/K1X.log";
  const std::string before = ReadFile(log);
  // The first file chosen is a log of the run. It is refused and left as it was; the second click
  // takes report.csv from the queue.
  dialogs.Files = {Q(log), Q(dir / "report.csv")};
  w->bnSaveReport->click();
  EXPECT_EQ(ReadFile(log), before);
  ASSERT_EQ(dialogs.Errors.size(), 1u);
  EXPECT_EQ(dialogs.Errors.front(), "The report was not saved: " + log +
                                        " is a log, the errors file or the settings file.");
  // Only one dialog has been shown so far, for the refused choice. It opens on the output folder
  // and asks before replacing a file.
  ASSERT_EQ(dialogs.SaveStates.size(), 1u);
  EXPECT_EQ(S(dialogs.SaveStates[0].Title), "Save Report To ");
  EXPECT_EQ(S(dialogs.SaveStates[0].InitialDir), dir / "out");
  EXPECT_TRUE(dialogs.SaveStates[0].OverwritePrompt);

  w->bnSaveReport->click();
  const std::string saved = ReadFile(dir / "report.csv");
  // A field holding a comma or a quote is wrapped in quotes with each inner quote doubled, and the
  // call starting with '=' gets an apostrophe in front.
  EXPECT_NE(saved.find("\"G3,A\"\"BC.log\",'=G3ABC"), std::string::npos) << saved;

  // The batch command over the same tree with the window's settings.
  w->SaveSettings();
  QProcess batch;
  batch.start(HARVANE_BATCH_EXE,
              {"--settings", Q(dir / "app/OstrelLogProcess.rst"), "--errors",
               Q(dir / "batch-errors.txt"), "--report", Q(dir / "batch-report.csv")});
  ASSERT_TRUE(batch.waitForFinished(30000));
  EXPECT_TRUE(ReadFile(dir / "batch-report.csv") == saved)
      << ReadFile(dir / "batch-report.csv") << "\n"
      << saved;
}

// The window's size, place and splitter come back at the next start, from a file of their own;
// the settings file keeps its 33 keys.
TEST_F(WindowRunTest, SizePlaceAndSplitterAreKeptAcrossARestart) {
  // Geometry and splitter sizes are read back from the first window after the changes take effect,
  // then compared once the window is reopened.
  QRect geometry;
  QList<int> sizes;
  {
    const auto w = Open();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    // The window is moved and shrunk, then events are processed so the new geometry takes effect
    // before it is read.
    w->setGeometry(w->geometry().adjusted(10, 20, -30, -40));
    QCoreApplication::processEvents();
    const QList<int> before = w->splSteps->sizes();
    // 50 pixels move from the second pane to the first, so the saved sizes differ from the opening
    // ones.
    w->splSteps->setSizes({before[0] + 50, before[1] - 50});
    QCoreApplication::processEvents();
    geometry = w->geometry();
    sizes = w->splSteps->sizes();
    // Closing the window writes app/window.ini; leaving the block destroys the window before the
    // file is checked.
    w->close();
  }
  const std::string state = dir / "app/window.ini";
  ASSERT_TRUE(fs::exists(state));
  const std::string settings = ReadFile(dir / "app/OstrelLogProcess.rst");
  // The settings file keeps its usual line count, and no window geometry is written into it.
  EXPECT_EQ(std::count(settings.begin(), settings.end(), '\n'), 38);
  EXPECT_EQ(settings.find("geometry"), std::string::npos);

  const auto w = Open();
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  QCoreApplication::processEvents();
  EXPECT_EQ(w->geometry(), geometry);
  EXPECT_EQ(w->splSteps->sizes(), sizes);

  // A file that holds nothing usable leaves the window as it opens without one.
  w->close();
  // An unusable geometry value is written, and a window opens on it.
  WriteFile(state, "[window]\ngeometry=nonsense\n");
  const auto fresh = Open();
  // A second window opens with no state file at all, for comparison with the first.
  const auto unsaved = [this] {
    fs::remove(dir / "app/window.ini");
    return Open();
  }();
  EXPECT_EQ(fresh->size(), unsaved->size());
  EXPECT_EQ(fresh->splSteps->sizes(), unsaved->splSteps->sizes());
}

// The pure parts: the line's words and the failure box's list.
TEST(OutcomeTextTest, WordsAndNumbersOfEachKind) {
  // Errors are the lines not in any period plus the out-of-band lines: 9000 + 872 = 9,872 in every
  // case built from big.
  RunOutcome big;
  big.Totals.LogsRead = 4870;
  big.Totals.InProcessedPeriods = 1203664;
  big.Totals.NotInAnyPeriod = 9000;
  big.Totals.OutOfBand = 872;
  big.Warnings = 12;
  // With every count at 1 the words become singular. Its one error comes from Incomplete.
  RunOutcome one;
  one.Totals.LogsRead = 1;
  one.Totals.InProcessedPeriods = 1;
  one.Totals.Incomplete = 1;
  one.Warnings = 1;
  // NotWritten adds its own "not written (no file)" clause between the QSO lines and the errors.
  RunOutcome unwritten = big;
  unwritten.Totals.NotWritten = 1500;
  const struct {
    RunOutcome Outcome;
    RunEnd End;
    const char* Locale;
    const char* Text;
  } cases[] = {
      {big, RunEnd::kDoneWithWarnings, "en_US",
       "Done with warnings: 4,870 logs, 1,203,664 QSO lines in processed periods, 9,872 errors, "
       "12 warnings"},
      {big, RunEnd::kDone, "C",
       "Done: 4,870 logs, 1,203,664 QSO lines in processed periods, 9,872 errors, 12 warnings"},
      {big, RunEnd::kFailed, "de_DE",
       "Failed: 4.870 logs, 1.203.664 QSO lines in processed periods, 9.872 errors, 12 warnings"},
      {one, RunEnd::kDone, "C", "Done: 1 log, 1 QSO line in processed periods, 1 error, 1 warning"},
      {unwritten, RunEnd::kDone, "C",
       "Done: 4,870 logs, 1,203,664 QSO lines in processed periods, 1,500 not written (no file), "
       "9,872 errors, 12 warnings"},
      {big, RunEnd::kStopped, "C", "Stopped: no output file was replaced (4,870 logs read)"},
  };
  // Each case is copied so that End can be set on the copy.
  for (auto c : cases) {
    SCOPED_TRACE(c.Text);
    c.Outcome.End = c.End;
    QLocale locale(c.Locale);
    // Clearing OmitGroupSeparator forces group separators, even in the C locale; de_DE groups
    // digits with dots.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    EXPECT_EQ(OutcomeText(c.Outcome, locale).toStdString(), c.Text);
  }
}

// At most five failures are listed; beyond that the rest are counted. Seven failures give five
// lines and "and 2 more".
TEST(OutcomeTextTest, FailureBoxListsFiveAndCountsTheRest) {
  std::vector<std::string> failures;
  for (int i = 1; i <= 7; ++i)
    failures.push_back("Could not open: /logs/L" + std::to_string(i) + ".log");
  const struct {
    std::size_t Count;
    const char* Text;
  } cases[] = {
      {1, "The run failed:\n\nCould not open: /logs/L1.log"},
      {5,
       "The run failed:\n\nCould not open: /logs/L1.log\nCould not open: /logs/L2.log\n"
       "Could not open: /logs/L3.log\nCould not open: /logs/L4.log\nCould not open: /logs/L5.log"},
      {7,
       "The run failed:\n\nCould not open: /logs/L1.log\nCould not open: /logs/L2.log\n"
       "Could not open: /logs/L3.log\nCould not open: /logs/L4.log\nCould not open: /logs/L5.log\n"
       "and 2 more"},
  };
  for (const auto& c : cases) {
    // The first Count failures, so the cases cover one, exactly five, and more than five.
    const std::vector<std::string> some(failures.begin(), failures.begin() + c.Count);
    EXPECT_EQ(FailureMessage(some).toStdString(), c.Text);
  }
}

// Only period 1 is filled in. QsoLines is the in-period count plus the out-of-band count, and the
// path is put under /logs/.
LogReport Report(std::string file, std::string call, std::size_t inPeriod,
                 std::size_t outOfBand = 0) {
  LogReport r;
  r.FileName = std::move(file);
  r.Path = "/logs/" + r.FileName;
  r.Call = std::move(call);
  r.InPeriod[0] = inPeriod;
  r.OutOfBand = outOfBand;
  r.QsoLines = inPeriod + outOfBand;
  return r;
}

// The model shows the reports as they come: counts right-aligned with separators, each state in
// words, a row of problems from a warning, an error record or a state other than read.
TEST(LogTableModelTest, ShowsTheReportsAsTheyCome) {
  LogTableModel model;
  LogReport warned = Report("W1AW.log", "W1AW", 12345);
  // Warnings are shown in one cell, joined with "; ".
  warned.Warnings = {"no CALLSIGN: line, so no header record", "header lines beyond 1 MiB ignored"};
  LogReport unopened = Report("X.log", "", 0);
  unopened.What = LogReport::State::kCouldNotOpen;
  unopened.Reason = "Permission denied";
  LogReport skipped = Report("x.LOG", "", 0);
  skipped.What = LogReport::State::kSkipped;
  skipped.Reason = "same name as an earlier log";
  // Two Append calls add five rows in the order given.
  model.Append({Report("K1X.log", "K1X", 3), warned});
  model.Append({unopened, skipped, Report("G3ABC.log", "G3ABC", 2, 1)});
  ASSERT_EQ(model.rowCount(), 5);

  const auto cell = [&model](int row, int column, int role = Qt::DisplayRole) {
    return model.index(row, column).data(role);
  };
  // NumberLocale is the locale the model formats with, so the expected text matches on any system.
  QLocale locale = NumberLocale();
  EXPECT_EQ(cell(1, LogTableModel::kQsoLines).toString(), locale.toString(12345));
  EXPECT_EQ(cell(1, LogTableModel::kPeriod1, Qt::TextAlignmentRole).value<Qt::Alignment>(),
            Qt::AlignRight | Qt::AlignVCenter);
  EXPECT_EQ(cell(1, LogTableModel::kCall, Qt::TextAlignmentRole).value<Qt::Alignment>(),
            Qt::AlignLeft | Qt::AlignVCenter);
  EXPECT_EQ(cell(1, LogTableModel::kWarnings).toString(),
            "no CALLSIGN: line, so no header record; header lines beyond 1 MiB ignored");
  const char* states[] = {"read", "read", "could not open: Permission denied",
                          "skipped: same name as an earlier log", "read"};
  for (int row = 0; row < 5; ++row)
    EXPECT_EQ(cell(row, LogTableModel::kState).toString(), states[row]) << row;
  // Row 0 has no problem. Row 1 warns, rows 2 and 3 are in a state other than read, and row 4 has
  // one out-of-band line.
  const bool problems[] = {false, true, true, true, true};
  for (int row = 0; row < 5; ++row)
    EXPECT_EQ(LogTableModel::IsProblem(model.Report(row)), problems[row]) << row;
  // PlainText gives the bare digits without separators, as in the copied rows.
  EXPECT_EQ(LogTableModel::PlainText(model.Report(1), LogTableModel::kQsoLines), "12345");
}

// Rows appended while the table is sorted and filtered land in their places.
TEST(LogTableModelTest, RowsAppendedWhileSortedAndFilteredLandInPlace) {
  LogTableModel model;
  LogFilterModel filter(&model);
  // Sorting and filtering are set before any row exists, so each appended row must find its own
  // place.
  filter.sort(LogTableModel::kPeriod1, Qt::DescendingOrder);
  filter.SetProblemsOnly(true);
  std::vector<LogReport> batch;
  for (int i = 0; i < 1000; ++i)
    batch.push_back(Report("L" + std::to_string(i) + ".log", "", (i * 37) % 101, i % 3 == 0));
  // Appended 64 rows at a time; the last batch holds the remaining 40.
  for (std::size_t at = 0; at < batch.size(); at += 64) {
    model.Append(std::vector<LogReport>(batch.begin() + at,
                                        batch.begin() + std::min(at + 64, batch.size())));
  }
  ASSERT_EQ(filter.rowCount(), 334);
  // Each shown row has at most its predecessor's period-1 count, and every one of them has its
  // out-of-band line.
  for (int row = 1; row < filter.rowCount(); ++row) {
    const LogReport& a = model.Report(filter.mapToSource(filter.index(row - 1, 0)).row());
    const LogReport& b = model.Report(filter.mapToSource(filter.index(row, 0)).row());
    EXPECT_GE(a.InPeriod[0], b.InPeriod[0]);
    EXPECT_EQ(b.OutOfBand, 1u);
  }
}

}  // namespace
}  // namespace harvane

#include "ui_outcome_test.moc"
