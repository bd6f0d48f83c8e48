// The window's program: the main window, the calendar dialog and the directory dialog, then the
// message loop until the main window closes.
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QIcon>
#include <QMessageBox>
#include <QStringList>
#include <cstdio>
#include <exception>
#include <optional>

#include "ui/Calendar.h"
#include "ui/MainUnit.h"
#include "ui/fmBack.h"

#ifndef HARVANE_VERSION
#define HARVANE_VERSION "1.0.0"
#endif

namespace {

constexpr int kExitUsage = 2;

void Print(std::FILE* stream, const QString& text) {
  std::fputs(text.toLocal8Bit().constData(), stream);
}

// Settles --help, --version and wrong arguments before any window exists, so that they need no
// display. Returns the exit code when the program should stop here.
std::optional<int> HandleCommandLine(int argc, char** argv) {
  int probeArgc = argc;
  QCoreApplication probe(probeArgc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Harvane Log Pre-Processor: assembles Cabrillo contest logs into the header summary,\n"
      "soapbox and QSO files. Opens the window; logprocess-batch does the same run without it.\n"
      "See logprocess(1) for the files it keeps.");
  // Qt's own options are single-dash words (-platform, -style); they are QApplication's to take.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help({"h", "help"}, "Show this help and exit.");
  const QCommandLineOption version({"V", "version"}, "Show the version and exit.");
  parser.addOption(help);
  parser.addOption(version);
  for (const char* name :
       {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
        "qwindowicon", "qwindowtitle", "display", "geometry", "style", "stylesheet", "session"}) {
    QCommandLineOption qtOption(name, {}, "value");
    qtOption.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(qtOption);
  }
  for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
    QCommandLineOption qtOption(name);
    qtOption.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(qtOption);
  }

  QString problem;
  if (!parser.parse(QCoreApplication::arguments())) {
    problem = parser.errorText();
  } else if (!parser.positionalArguments().isEmpty()) {
    problem = "Unexpected argument '" + parser.positionalArguments().first() + "'.";
  }
  if (!problem.isEmpty()) {
    Print(stderr, "logprocess: " + problem +
                      "\nUsage: logprocess [-h | --help] [-V | --version]\n" +
                      "Try 'logprocess --help' for more information.\n");
    return kExitUsage;
  }
  if (parser.isSet(help)) {
    Print(stdout, parser.helpText());
    return 0;
  }
  if (parser.isSet(version)) {
    Print(stdout, "logprocess " HARVANE_VERSION "\n");
    return 0;
  }
  return std::nullopt;
}

// Drawn as an SVG; the window takes the PNG renderings so that it needs no SVG plugin.
QIcon ApplicationIcon() {
  QIcon icon;
  for (const int size : {16, 32, 48, 64, 128, 256})
    icon.addFile(QString(":/icons/%1.png").arg(size), QSize(size, size));
  return icon;
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> exitCode = HandleCommandLine(argc, argv)) return *exitCode;

  QApplication application(argc, argv);
  // The name only: a display name would be appended to the main window's caption.
  QApplication::setApplicationName("Harvane Log Pre-Processor");
  QApplication::setWindowIcon(ApplicationIcon());
  // Lets Wayland desktops match the window with the installed desktop entry and its icon.
  QGuiApplication::setDesktopFileName("org.harvane.LogProcess");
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
