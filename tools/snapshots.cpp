// SPDX-License-Identifier: GPL-3.0-or-later
// Saves pictures of the main window and its two dialogs for the user guide, at the standard 9-point
// font and at 12 points, and one of the window during a run.
// Usage: harvane-snapshots OUTDIR   (run under a display, e.g. xvfb-run)
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "ui/Calendar.h"
#include "ui/MainUnit.h"
#include "ui/fmBack.h"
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
  // Settings beside a scratch path, so a developer's own settings are neither read nor written.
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
    for (int q = 0; q < 60; ++q)
      text += "QSO: 14025 CW 2011-08-20 1201 W1ABC 599 MA G3ABC 599 TN\r\n";
    file.write(text + "END-OF-LOG:\r\n");
  }
  YesDialogs dialogs;
  harvane::TfmMain main(Options(scratch, &dialogs));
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
  scratch.removeRecursively();
  return 0;
}
