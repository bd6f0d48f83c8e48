// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: six numbered steps, below them the run's pane (progress, outcome, the table of
// logs and the status lines), "Process" and "Cancel".
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "engine/assembly.h"
#include "engine/log_discovery.h"
#include "platform/clock.h"
#include "setup/run_checks.h"
#include "ui/user_dialogs.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QSplitter;
class QTabWidget;

namespace harvane {

class BackgroundChecks;
class BackgroundRun;
class LogFilterModel;
class LogTableModel;
class LogTableView;
class OutcomeLine;
class StatusBox;
class TRadioGroup;
class TfmCalendar;
class WindowControls;
struct FormState;
struct PeriodTexts;

// What the window takes from its surroundings; tests replace the dialogs, the clock and the
// executable's path (which decides where the settings and errors files are).
struct MainWindowOptions {
  UserDialogs* Dialogs = nullptr;   // nullptr: the real message boxes and file dialog
  ClockFunction Clock;              // empty: the system clock
  std::string ExecutablePath;       // empty: the running executable
  TfmCalendar* Calendar = nullptr;  // nullptr: the application's calendar dialog (fmCalendar)
};

class TfmMain : public QWidget {
  Q_OBJECT

 public:
  explicit TfmMain(MainWindowOptions options = {}, QWidget* parent = nullptr);
  ~TfmMain() override;

  // Step 1.
  QGroupBox* gbPeriods = nullptr;
  QCheckBox* ckbUseDefaultPeriods = nullptr;
  QCheckBox* ckbAllowTime = nullptr;
  QComboBox* cbAllowTime = nullptr;
  QLabel* Label10 = nullptr;
  QGroupBox* gbPeriod1 = nullptr;
  QGroupBox* gbPeriod2 = nullptr;
  QGroupBox* gbPeriod3 = nullptr;
  QLineEdit* ebPeriod1StartDate = nullptr;
  QLineEdit* ebPeriod1EndDate = nullptr;
  QLineEdit* ebPeriod2StartDate = nullptr;
  QLineEdit* ebPeriod2EndDate = nullptr;
  QLineEdit* ebPeriod3StartDate = nullptr;
  QLineEdit* ebPeriod3EndDate = nullptr;
  QComboBox* cbPeriod1StartTime = nullptr;
  QComboBox* cbPeriod1EndTime = nullptr;
  QComboBox* cbPeriod2StartTime = nullptr;
  QComboBox* cbPeriod2EndTime = nullptr;
  QComboBox* cbPeriod3StartTime = nullptr;
  QComboBox* cbPeriod3EndTime = nullptr;
  TRadioGroup* rgProcessPeriods = nullptr;
  // Step 2.
  QGroupBox* gbSourceLogs = nullptr;
  QLabel* Label11 = nullptr;
  QLineEdit* ebSourceDir = nullptr;
  QPushButton* bnSourceBrowse = nullptr;
  QLabel* Label12 = nullptr;
  QLineEdit* ebExt = nullptr;
  QLabel* Label14 = nullptr;
  QLineEdit* ebDestinationDir = nullptr;
  QPushButton* bnDestBrowse = nullptr;
  // Step 3.
  QGroupBox* gbHeaderOutput = nullptr;
  QComboBox* cbHeader1 = nullptr;
  QComboBox* cbHeader2 = nullptr;
  QComboBox* cbHeader3 = nullptr;
  QComboBox* cbHeader4 = nullptr;
  QComboBox* cbHeader5 = nullptr;
  TRadioGroup* rgSeparator = nullptr;
  QGroupBox* gbHeaderOut = nullptr;
  QLineEdit* ebHeaderWriteTo = nullptr;
  QPushButton* bnBrowseHeaderOut = nullptr;
  // Step 4.
  QGroupBox* gbSoapbox = nullptr;
  QLineEdit* ebSoapboxWriteTo = nullptr;
  QPushButton* bnBrowseSoapbox = nullptr;
  // Step 5.
  QGroupBox* gbQso = nullptr;
  QCheckBox* ckbWantsPeriods = nullptr;
  QCheckBox* ckbConvertKHz = nullptr;
  QCheckBox* ckbIncludeMode = nullptr;
  QLabel* lblQso1 = nullptr;
  QLabel* lblQso2 = nullptr;
  QLabel* lblQso3 = nullptr;
  QLineEdit* ebQsoWriteTo = nullptr;
  QLineEdit* ebQsoWriteTo2 = nullptr;
  QLineEdit* ebQsoWriteTo3 = nullptr;
  QPushButton* bnBrowseQso = nullptr;
  QPushButton* bnBrowseQso2 = nullptr;
  QPushButton* bnBrowseQso3 = nullptr;
  QCheckBox* ckbBandDesignators = nullptr;
  // Step 6.
  QGroupBox* gbCrossCheck = nullptr;
  QCheckBox* ckbCrossCheck = nullptr;
  QLabel* lblXcheckMinutes = nullptr;
  QSpinBox* sbXcheckMinutes = nullptr;
  QCheckBox* ckbXcheckMatchMode = nullptr;
  QLabel* lblXcheckWriteTo = nullptr;
  QLineEdit* ebXcheckWriteTo = nullptr;
  QPushButton* bnBrowseXcheck = nullptr;
  // The steps, scrolled when the window is smaller than they need.
  QScrollArea* StepsArea = nullptr;
  // Between the steps and the run's pane; the user drags it.
  QSplitter* splSteps = nullptr;
  // The run's pane, never scrolled away.
  QGroupBox* gbStatus = nullptr;
  // "n of N logs" of the run going or the last run; hidden (its place kept) until the first run.
  QProgressBar* pbProgress = nullptr;
  // How the last run ended.
  OutcomeLine* lblOutcome = nullptr;
  // "Logs" and "Messages".
  QTabWidget* pcResults = nullptr;
  QWidget* tsLogs = nullptr;
  QWidget* tsMessages = nullptr;
  QLineEdit* ebSearch = nullptr;
  QCheckBox* ckbProblemsOnly = nullptr;
  LogTableView* tvLogs = nullptr;
  QPushButton* bnOpenOutputFolder = nullptr;
  QPushButton* bnOpenErrorsFile = nullptr;
  QPushButton* bnSaveReport = nullptr;
  StatusBox* moStatus = nullptr;
  // The rows of the table: every log the last run reported, and those the search lets through.
  LogTableModel* LogRows = nullptr;
  LogFilterModel* LogFilter = nullptr;
  QPushButton* bnProcess = nullptr;
  QPushButton* bnCancel = nullptr;

  // Names of the logs of the last run.
  std::unique_ptr<TLogList> LogFiles;
  std::string AppDir;
  std::string SettingsPath;
  std::string ErrorsPath;
  // The period limits of the last checks, kept when they refuse; also under one name each.
  PeriodLimits Periods = {};
  TDateTime &Period1Start = Periods[0].Start, &Period1End = Periods[0].End;
  TDateTime &Period2Start = Periods[1].Start, &Period2End = Periods[1].End;
  TDateTime &Period3Start = Periods[2].Start, &Period3End = Periods[2].End;
  // The shared save dialog's remembered state.
  SaveDialogState SaveDialog1;

  // Handlers.
  void FormCreate();
  void FormClose();
  void FormDestroy();
  void ebPeriod1StartDateDblClick();
  void ebPeriod1EndDateDblClick();
  void ebPeriod2StartDateDblClick();
  void ebPeriod2EndDateDblClick();
  void ebPeriod3StartDateDblClick();
  void ebPeriod3EndDateDblClick();
  void ckbUseDefaultPeriodsClick();
  void rgProcessPeriodsClick();
  void bnSourceBrowseClick();
  void bnDestBrowseClick();
  void bnBrowseHeaderOutClick();
  void bnBrowseSoapboxClick();
  void bnBrowseQsoClick();
  void bnBrowseQso2Click();
  void bnBrowseQso3Click();
  void bnBrowseXcheckClick();
  void bnProcessClick();
  void bnCancelClick();
  void bnOpenOutputFolderClick();
  void bnOpenErrorsFileClick();
  void bnSaveReportClick();
  // Enter or a double-click on a row of the table.
  void tvLogsOpen(int row);

  bool ValidateRun();
  std::string DescribeQsoOutput(std::size_t size) const;
  void SetFilePaths();
  void LoadSettings();
  void SaveSettings();
  // Places a dialog centred over the main window.
  void CenterOnMainForm(QWidget* form) const;

  // The controls' state as plain values, as the run checks and the run take it.
  FormState Snapshot() const;
  int CurrentYear() const;

  // True from "Process" until the run's last status line is shown, or until the run checks have
  // refused the run.
  bool RunInProgress() const;
  // True from "Process" until the run checks have passed or refused the run.
  bool ChecksInProgress() const;
  // The size at which every step shows whole, never below the classic size.
  QSize NaturalSize() const;
  // The smallest size at which the window is usable: the steps scroll, the buttons show.
  QSize UsableMinimumSize() const;
  // Sizes the window to fit the available area (the steps scroll when they do not fit) and
  // centres it there.
  void FitToScreen(const QRect& available);
  // Gives the run's pane the height that shows its rows (at most that of the steps' natural
  // size less), the steps the rest.
  void PlaceSplitter();
  // The window's own file beside the settings file: its size, place and splitter.
  std::string WindowStatePath() const;
  // Restores what WindowStatePath holds; false when it holds nothing usable.
  bool LoadWindowState();
  void SaveWindowState();
  // The folder "Open output folder" opens: that of the last run's first output file.
  QString OutputFolder() const { return outputFolder_; }

 signals:
  // A click on "Process" has ended, with a run or with a refusal, and the controls are usable
  // again.
  void RunFinished();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildLayout();
  // Every control as the state holds it, with the period fields' lock and the QSO rows shown.
  void ApplyFormState(FormState state);
  // The six date fields and six time selections.
  void ShowPeriodTexts(const PeriodTexts& periods);
  void ShowQsoRows(const std::array<bool, 3>& rows);
  void SetPeriodFieldsEnabled(bool enabled);
  void Connect();
  // Runs a handler; an error it raises is shown in an error box and the window stays usable.
  void Guarded(const std::function<void()>& handler);
  void PickDate(QLineEdit* field, const char* caption);
  void BrowseDirectory(QLineEdit* target, QLineEdit* other);
  void BrowseOutput(QLineEdit* target, const QString* title);
  TfmCalendar* CalendarDialog() const;
  void ReturnFocusTo(QWidget* control);
  // Locks every control that would change the run while it goes, and unlocks them after.
  void SetRunning(bool running);
  void ShowProgress(int done, int total);
  void ShowCrossChecking();
  void OnChecksFinished(bool passed, const PeriodLimits& limits, const QString& error);
  // The run takes over the search the checks made when "Process" was pressed.
  void StartRun(const FormState& state, LogSearch listed);
  void OnRunFinished(const RunOutcome& outcome, const QString& error);
  // Asks the checks or the run going to stop.
  void StopRun();
  void ConnectPane();
  void UpdatePaneButtons();
  // Opens a local file or folder in the desktop's own application.
  void OpenInDesktop(const QString& path);

  MainWindowOptions options_;
  std::unique_ptr<UserDialogs> ownDialogs_;
  UserDialogs* dialogs_;
  std::unique_ptr<WindowControls> controls_;
  std::unique_ptr<BackgroundChecks> checks_;
  // What the checks going were given; the run takes it.
  std::unique_ptr<FormState> checkedState_;
  // "Stop" was pressed while the checks went: no run starts.
  bool stopBeforeRun_ = false;
  std::unique_ptr<BackgroundRun> run_;
  QPointer<QWidget> focusBeforeRun_;
  QString outputFolder_;
  // The shared save dialog is the five Browse buttons'; the report has one of its own.
  SaveDialogState reportDialog_;
  // The user chose to stop the run and close: the window closes when the run has stopped.
  bool closeAfterRun_ = false;
  // The bar's last count of logs, shown again when the cross-check that followed it ends.
  int progressDone_ = 0;
  int progressTotal_ = 0;
  bool crossCheckingShown_ = false;
};

// The calendar dialog the period date fields open; the window program makes it.
extern TfmCalendar* fmCalendar;

}  // namespace harvane
