// Saves pictures of the main window and its two dialogs for the user guide.
// Usage: harvane-snapshots OUTDIR   (run under a display, e.g. xvfb-run)
#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QPixmap>
#include <QTimer>

#include "ui/Calendar.h"
#include "ui/MainUnit.h"
#include "ui/fmBack.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("docs");
  QDir().mkpath(out);
  // Settings beside a scratch path, so a developer's own settings are neither read nor written.
  harvane::MainWindowOptions options;
  options.ExecutablePath = (QDir::tempPath() + "/harvane-snapshots/logprocess").toStdString();
  harvane::TfmMain main(options);
  main.show();
  harvane::TfmCalendar calendar(&main);
  calendar.setWindowTitle("Setting Period 1 End Date");
  harvane::TfmBackUp backUp(nullptr);
  backUp.OpenDirectory(QDir::currentPath());

  QTimer::singleShot(500, [&] {
    main.grab().save(out + "/window.png");
    calendar.show();
    backUp.show();
    QTimer::singleShot(500, [&] {
      calendar.grab().save(out + "/calendar.png");
      backUp.grab().save(out + "/directory.png");
      main.setAttribute(Qt::WA_DontShowOnScreen);
      QApplication::exit(0);
    });
  });
  QApplication::exec();
  return 0;
}
