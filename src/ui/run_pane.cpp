// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's run pane: the table of logs and its buttons, and the window's own state file
// (size, place and splitter) beside the settings file.
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSettings>
#include <QSplitter>
#include <QUrl>
#include <filesystem>
#include <system_error>

#include "engine/run_report.h"
#include "ui/log_table.h"
#include "ui/main_window.h"
#include "ui/qt_text.h"

namespace harvane {
namespace {

// Keys in the window state file; the splitter and column values are the opaque byte arrays that
// saveState returns.
const QString kGeometryKey = QStringLiteral("window/geometry");
const QString kSplitterKey = QStringLiteral("window/splitter");
const QString kColumnsKey = QStringLiteral("logs/columns");

// The same file as an existing path, by device and inode.
bool SameFile(const std::filesystem::path& a, const std::string& b) {
  // The error_code overload does not throw; a path that does not exist sets the error and counts
  // as a different file, and an empty b is refused before any check.
  std::error_code error;
  return !b.empty() && std::filesystem::equivalent(a, b, error) && !error;
}

}  // namespace

void TfmMain::ConnectPane() {
  connect(ebSearch, &QLineEdit::textChanged, LogFilter, &LogFilterModel::SetSearch);
  connect(ckbProblemsOnly, &QCheckBox::toggled, LogFilter, &LogFilterModel::SetProblemsOnly);
  connect(tvLogs, &LogTableView::OpenRequested, this,
          [this](int row) { Guarded([this, row] { tvLogsOpen(row); }); });
  // Each button paired with the member function its click calls; the init-capture copies that
  // pointer-to-member into each lambda.
  const std::pair<QPushButton*, void (TfmMain::*)()> clicks[] = {
      {bnOpenOutputFolder, &TfmMain::bnOpenOutputFolderClick},
      {bnOpenErrorsFile, &TfmMain::bnOpenErrorsFileClick},
      {bnSaveReport, &TfmMain::bnSaveReportClick},
  };
  for (const auto& [button, handler] : clicks) {
    connect(button, &QPushButton::clicked, this,
            [this, handler = handler] { Guarded([this, handler] { (this->*handler)(); }); });
  }
  UpdatePaneButtons();
}

void TfmMain::UpdatePaneButtons() {
  const bool running = RunInProgress();
  // The errors button needs the file on disk, not only a path; the report needs a finished run
  // with at least one row.
  bnOpenOutputFolder->setEnabled(!outputFolder_.isEmpty());
  bnOpenErrorsFile->setEnabled(!ErrorsPath.empty() && QFileInfo::exists(Q(ErrorsPath)));
  bnSaveReport->setEnabled(!running && LogRows->rowCount() > 0);
}

void TfmMain::OpenInDesktop(const QString& path) {
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
    dialogs_->ShowError(this, "No application could open " + path + ".");
}

void TfmMain::tvLogsOpen(int row) {
  if (row < 0 || row >= LogRows->rowCount()) return;
  OpenInDesktop(Q(LogRows->Report(row).Path));
}

void TfmMain::bnOpenOutputFolderClick() {
  if (!outputFolder_.isEmpty()) OpenInDesktop(outputFolder_);
}

void TfmMain::bnOpenErrorsFileClick() {
  // Rechecks the file first: it may have been removed since the buttons were last updated, and
  // then the click does nothing.
  UpdatePaneButtons();
  if (bnOpenErrorsFile->isEnabled()) OpenInDesktop(Q(ErrorsPath));
}

void TfmMain::bnSaveReportClick() {
  if (LogRows->rowCount() == 0 || RunInProgress()) return;
  // Set up once; reportDialog_ lives on between uses, so the next save offers the last name
  // chosen.
  if (!reportDialog_.Configured) {
    reportDialog_.Configured = true;
    reportDialog_.Title = "Save Report To ";
    reportDialog_.OverwritePrompt = true;
    reportDialog_.KeepWorkingDir = true;
  }
  // The folder of the last run wins over the destination field's text.
  const QString folder = outputFolder_.isEmpty() ? ebDestinationDir->text() : outputFolder_;
  reportDialog_.InitialDir = folder;
  // report.csv is proposed only before any name has been chosen, since ChooseSaveFile stores the
  // chosen path in LastFileName.
  if (reportDialog_.LastFileName.isEmpty() && !folder.isEmpty())
    reportDialog_.LastFileName = QDir(folder).filePath("report.csv");
  QString chosen;
  if (!dialogs_->ChooseSaveFile(this, reportDialog_, chosen)) return;

  // The report never takes the place of a file the run reads or keeps.
  const std::filesystem::path target = S(chosen);
  std::error_code error;
  // Only an existing target can be one of these files; if exists fails it returns false and the
  // report is written as for a new file.
  if (std::filesystem::exists(target, error)) {
    bool kept = SameFile(target, SettingsPath) || SameFile(target, ErrorsPath);
    // The loop stops at the first match, and at once when the settings or errors file already
    // matched.
    for (const LogReport& report : LogRows->Reports()) {
      if (kept) break;
      kept = SameFile(target, report.Path);
    }
    if (kept) {
      dialogs_->ShowError(this, "The report was not saved: " + chosen +
                                    " is a log, the errors file or the settings file.");
      return;
    }
  }
  const std::string csv = RunReportCsv(LogRows->Reports());
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
  // short write leaves any earlier file as it was.
  QSaveFile file(chosen);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(csv.data(), static_cast<qint64>(csv.size())) != static_cast<qint64>(csv.size()) ||
      !file.commit()) {
    dialogs_->ShowError(this, "The report could not be saved: " + file.errorString() + ".");
  }
}

std::string TfmMain::WindowStatePath() const {
  if (SettingsPath.empty()) return {};
  // The state file lies beside the settings file: settings at /x/s.rst give /x/window.ini. No
  // settings path means no state file, and both load and save do nothing.
  return (std::filesystem::path(SettingsPath).parent_path() / "window.ini").string();
}

bool TfmMain::LoadWindowState() {
  const std::string path = WindowStatePath();
  if (path.empty() || !std::filesystem::exists(path)) return false;
  const QSettings state(Q(path), QSettings::IniFormat);
  const QByteArray geometry = state.value(kGeometryKey).toByteArray();
  // Geometry gates the rest: without it neither splitter nor columns are restored, and false is
  // returned.
  if (geometry.isEmpty() || !restoreGeometry(geometry)) return false;
  // A splitter place that no longer fits (a larger font) leaves the pane its rows.
  if (!splSteps->restoreState(state.value(kSplitterKey).toByteArray())) PlaceSplitter();
  // The header's restoreState result is not checked.
  tvLogs->horizontalHeader()->restoreState(state.value(kColumnsKey).toByteArray());
  return true;
}

void TfmMain::SaveWindowState() {
  const std::string path = WindowStatePath();
  if (path.empty()) return;
  // The window's look is not worth a message: a file that cannot be written is left as it is.
  QSettings state(Q(path), QSettings::IniFormat);
  state.setValue(kGeometryKey, saveGeometry());
  state.setValue(kSplitterKey, splSteps->saveState());
  state.setValue(kColumnsKey, tvLogs->horizontalHeader()->saveState());
  state.sync();
}

}  // namespace harvane
