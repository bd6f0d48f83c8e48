// The window's program: the main window, the calendar dialog and the directory dialog, then the
// message loop until the main window closes.
#include <QApplication>
#include <QMessageBox>
#include <exception>

#include "ui/Calendar.h"
#include "ui/MainUnit.h"
#include "ui/fmBack.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // The name only: a display name would be appended to the main window's caption.
  QApplication::setApplicationName("Harvane Log Pre-Processor");
  try {
    harvane::TfmMain main;
    harvane::fmMain = &main;
    harvane::TfmCalendar calendar(&main);
    harvane::fmCalendar = &calendar;
    harvane::TfmBackUp backUp(nullptr);
    harvane::fmBackUp = &backUp;
    main.show();
    QApplication::exec();
    harvane::fmBackUp = nullptr;
    harvane::fmCalendar = nullptr;
    harvane::fmMain = nullptr;
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, "Harvane Log Pre-Processor", QString::fromUtf8(e.what()) + ".");
  }
  return 0;
}
