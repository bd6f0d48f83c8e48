// SPDX-License-Identifier: GPL-3.0-or-later
// Saves pictures of the main window and its two dialogs for the user guide, at the standard 9-point
// font and at 12 points, one of the window during a run, and two of the window after a run on a
// 1366 x 768 screen: one that did its job and one that failed, with its message box; and one after
// the cross-check of a simulated contest, the table showing the step's columns.
// Usage: harvane-snapshots OUTDIR   (run under a display, e.g. xvfb-run)
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "contest_sim.h"
#include "platform/datetime.h"
#include "ui/calendar_dialog.h"
#include "ui/directory_dialog.h"
#include "ui/log_table.h"
#include "ui/main_window.h"
#include "ui/user_dialogs.h"

namespace {

// Lets the window system show what was just laid out.
void Settle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Answers the run's questions with Yes, silently.
class YesDialogs : public harvane::UserDialogs {
 public:
  void ShowMessage(QWidget*, const QString&) override {}
  bool AskYesNo(QWidget*, const QString&, const QString&) override { return true; }
  void ShowError(QWidget*, const QString&) override {}
  bool ChooseSaveFile(QWidget*, harvane::SaveDialogState&, QString&) override { return false; }
};

harvane::MainWindowOptions Options(const QString& scratch, harvane::UserDialogs* dialogs) {
  // A portable copy in a scratch folder: the settings, errors and window files stay there, so
  // that a developer's own are neither read nor written.
  QFile(scratch + "/portable").open(QIODevice::WriteOnly);
  harvane::MainWindowOptions options;
  options.ExecutablePath = (scratch + "/logprocess").toStdString();
  options.Dialogs = dialogs;
  return options;
}

void Pictures(const QString& out, const QString& scratch, int points, const QString& suffix) {
  QFont font = QApplication::font();
  font.setPointSize(points);
  QApplication::setFont(font);
  YesDialogs dialogs;
  harvane::TfmMain main(Options(scratch, &dialogs));
  main.show();
  // The whole window, even where the screen would make its steps scroll.
  main.resize(main.NaturalSize());
  main.PlaceSplitter();
  Settle(400);
  main.grab().save(out + "/window" + suffix + ".png");

  harvane::TfmCalendar calendar(&main);
  calendar.setWindowTitle("Setting Period 1 End Date");
  calendar.show();
  harvane::TfmBackUp backUp(nullptr);
  backUp.OpenDirectory(QDir::currentPath());
  backUp.show();
  Settle(400);
  calendar.grab().save(out + "/calendar" + suffix + ".png");
  backUp.grab().save(out + "/directory" + suffix + ".png");
  main.setAttribute(Qt::WA_DontShowOnScreen);
}

// A run over a few thousand generated logs, caught a third of the way through.
void RunPicture(const QString& out, const QString& scratch) {
  const QString logs = scratch + "/logs";
  QDir().mkpath(logs);
  for (int n = 0; n < 3000; ++n) {
    QFile file(QString("%1/W%2ABC.log").arg(logs).arg(n));
    if (!file.open(QIODevice::WriteOnly)) continue;
    QByteArray text = QString("START-OF-LOG: 3.0\r\nCALLSIGN: W%1ABC\r\n").arg(n).toUtf8();
    for (int q = 0; q < 400; ++q)
      text += "QSO: 14025 CW 2011-08-20 1201 W1ABC 599 MA G3ABC 599 TN\r\n";
    file.write(text + "END-OF-LOG:\r\n");
  }
  YesDialogs dialogs;
  harvane::MainWindowOptions options = Options(scratch, &dialogs);
  // The logs' contest: the default periods of 2011.
  options.Clock = [] { return harvane::EncodeDate(2011, 9, 1); };
  harvane::TfmMain main(std::move(options));
  QDir().mkpath(scratch + "/out");
  main.ebSourceDir->setText(logs);
  main.ebHeaderWriteTo->setText(scratch + "/out/header.txt");
  main.ebSoapboxWriteTo->setText(scratch + "/out/soapbox.txt");
  main.ebQsoWriteTo->setText(scratch + "/out/qso1.txt");
  main.ebQsoWriteTo2->setText(scratch + "/out/qso2.txt");
  main.ebQsoWriteTo3->setText(scratch + "/out/qso3.txt");
  main.show();
  Settle(400);
  bool saved = false;
  QObject::connect(main.pbProgress, &QProgressBar::valueChanged, [&](int value) {
    if (saved || value < main.pbProgress->maximum() / 3) return;
    saved = true;
    main.grab().save(out + "/run.png");
  });
  main.bnProcess->click();
  while (main.RunInProgress())
    Settle(20);
  if (!saved) main.grab().save(out + "/run.png");
  main.setAttribute(Qt::WA_DontShowOnScreen);
}

// Shows the real error box, saves a picture of the screen area of the main window with the box
// over it, and closes the box.
class PictureOfErrorDialogs : public YesDialogs {
 public:
  QWidget* Main = nullptr;
  QString Path;

  void ShowError(QWidget* parent, const QString& text) override {
    QTimer::singleShot(600, [this] {
      const QRect area = Main->frameGeometry();
      QGuiApplication::primaryScreen()
          ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
          .save(Path);
      if (QWidget* box = QApplication::activeModalWidget()) box->close();
    });
    harvane::QtUserDialogs().ShowError(parent, text);
  }
};

// Logs of a small contest in the periods of August 2011, a few in a folder of their own.
QString ContestLogs(const QString& scratch) {
  const QString logs = scratch + "/contest";
  const char* calls[] = {"G3ABC",  "K1AR", "DL1XYZ", "VE3QRP", "JA1BRK", "W2GD",   "OH2BH",
                         "PA3EWP", "N1MM", "F5VHJ",  "EA3DU",  "I2WIJ",  "SM5AQD", "ON4UN"};
  int n = 0;
  for (const char* call : calls) {
    const QString folder = n % 5 == 4 ? logs + "/late" : logs;
    QDir().mkpath(folder);
    QFile file(QString("%1/%2.log").arg(folder, call));
    if (!file.open(QIODevice::WriteOnly)) continue;
    QByteArray text = QString(
                          "START-OF-LOG: 3.0\r\nCALLSIGN: %1\r\nCATEGORY-POWER: LOW\r\n"
                          "NAME: Op %2\r\n")
                          .arg(call)
                          .arg(n)
                          .toUtf8();
    const int qsos = 40 + 37 * n;
    for (int q = 0; q < qsos; ++q) {
      const char* when[] = {"2011-08-20 1201", "2011-08-20 2101", "2011-08-21 0501"};
      text +=
          QString("QSO: 14025 CW %1 %2 599 MA G3ABC 599 TN\r\n").arg(when[q % 3], call).toUtf8();
    }
    file.write(text + "END-OF-LOG:\r\n");
    ++n;
  }
  return logs;
}

// The window at 9 points fitted to a 1366 x 768 laptop screen, after a run.
void OutcomePicture(const QString& out, const QString& scratch, bool failed) {
  PictureOfErrorDialogs dialogs;
  harvane::MainWindowOptions options = Options(scratch, &dialogs);
  options.Clock = [] { return harvane::EncodeDate(2011, 9, 1); };
  harvane::TfmMain main(std::move(options));
  dialogs.Main = &main;
  dialogs.Path = out + "/outcome-failed.png";
  main.ebSourceDir->setText(ContestLogs(scratch));
  QDir().mkpath(scratch + "/out");
  main.ebHeaderWriteTo->setText(scratch + "/out/header.txt");
  main.ebSoapboxWriteTo->setText(scratch + "/out/soapbox.txt");
  main.ebQsoWriteTo->setText(scratch + "/out/qso1.txt");
  main.ebQsoWriteTo2->setText(scratch + "/out/qso2.txt");
  main.ebQsoWriteTo3->setText(scratch + "/out/qso3.txt");
  // The contest of 2011; for the failed run, periods typed a year late.
  if (failed) {
    main.ckbUseDefaultPeriods->setChecked(false);
    for (QLineEdit* date : {main.ebPeriod1StartDate, main.ebPeriod1EndDate, main.ebPeriod2StartDate,
                            main.ebPeriod2EndDate, main.ebPeriod3StartDate, main.ebPeriod3EndDate})
      date->setText(date->text().left(7) + "2012");
  }
  main.show();
  main.FitToScreen(QRect(0, 32, 1366, 736));
  Settle(400);
  main.bnProcess->click();
  while (main.RunInProgress())
    Settle(20);
  Settle(300);
  if (!failed) main.grab().save(out + "/outcome-done.png");
  main.setAttribute(Qt::WA_DontShowOnScreen);
}

// The window at 9 points on a 1366 x 768 screen after the cross-check of a simulated contest with
// faults far more often than in a real one; the table shows the file, the call sign and the step's
// columns.
void CrossCheckPicture(const QString& out, const QString& scratch) {
  harvane::bench::ContestPlan plan;
  plan.Logs = 60;
  plan.QsoLines = 20000;
  plan.Missing = plan.Busted = plan.Exchange = 0.02;
  plan.Dupe = plan.Unique = 0.01;
  const QString logs = scratch + "/cross-check";
  harvane::bench::WriteContest(plan, logs.toStdString(), (scratch + "/truth.csv").toStdString());
  YesDialogs dialogs;
  harvane::MainWindowOptions options = Options(scratch, &dialogs);
  options.Clock = [] { return harvane::EncodeDate(2011, 9, 1); };
  harvane::TfmMain main(std::move(options));
  main.ebSourceDir->setText(logs);
  QDir().mkpath(scratch + "/out");
  main.ebHeaderWriteTo->setText(scratch + "/out/header.txt");
  main.ebSoapboxWriteTo->setText(scratch + "/out/soapbox.txt");
  main.ebQsoWriteTo->setText(scratch + "/out/qso1.txt");
  main.ebQsoWriteTo2->setText(scratch + "/out/qso2.txt");
  main.ebQsoWriteTo3->setText(scratch + "/out/qso3.txt");
  main.ckbCrossCheck->setChecked(true);
  main.ebXcheckWriteTo->setText(scratch + "/out/cross-check.csv");
  main.show();
  main.FitToScreen(QRect(0, 32, 1366, 736));
  Settle(400);
  main.bnProcess->click();
  while (main.RunInProgress())
    Settle(20);
  for (int column = harvane::LogTableModel::kQsoLines; column < harvane::LogTableModel::kChecked;
       ++column)
    main.tvLogs->setColumnHidden(column, true);
  Settle(300);
  main.grab().save(out + "/cross-check.png");
  main.setAttribute(Qt::WA_DontShowOnScreen);
}

}  // namespace
int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("docs");
  QDir().mkpath(out);
  QDir scratch(QDir::tempPath() + "/harvane-snapshots");
  scratch.removeRecursively();
  QDir().mkpath(scratch.path());
  Pictures(out, scratch.path(), 9, "");
  Pictures(out, scratch.path(), 12, "-12pt");
  QApplication::setFont(QFont(QApplication::font().family(), 9));
  RunPicture(out, scratch.path());
  OutcomePicture(out, scratch.path(), false);
  OutcomePicture(out, scratch.path(), true);
  CrossCheckPicture(out, scratch.path());
  scratch.removeRecursively();
  return 0;
}
