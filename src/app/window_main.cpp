// SPDX-License-Identifier: GPL-3.0-or-later
// The window's program: the main window, the calendar dialog and the directory dialog, then the
// message loop until the main window closes.
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QIcon>
#include <QMessageBox>
#include <QStringList>
#include <QtGlobal>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/version_text.h"
#include "ui/calendar_dialog.h"
#include "ui/main_window.h"

namespace {

constexpr int kExitNoDisplay = 1;
constexpr int kExitUsage = 2;

constexpr const char* kNoDisplay =
    "logprocess: the window needs a graphical session, and no display could be opened; for "
    "headless use, run logprocess-batch (see logprocess-batch --help)\n";

void Print(std::FILE* stream, const QString& text) {
  std::fputs(text.toLocal8Bit().constData(), stream);
}

// After the help or the version: a standard output that could not take them is an error.
int FinishPrinting() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "logprocess: write error on standard output: %s\n", std::strerror(errno));
  return 1;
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

  // The parser reads every argument even when one is wrong, so --help wins over any problem.
  const bool parsed = parser.parse(QCoreApplication::arguments());
  if (parser.isSet(help)) {
    Print(stdout, parser.helpText());
    return FinishPrinting();
  }
  QString problem;
  if (!parsed) {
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
  if (parser.isSet(version)) {
    std::string qt = std::string("Qt ") + qVersion();
    if (std::strcmp(qVersion(), QT_VERSION_STR) != 0) qt += " (built with " QT_VERSION_STR ")";
    Print(stdout, QString::fromStdString(harvane::VersionText("logprocess", {qt})));
    return FinishPrinting();
  }
  return std::nullopt;
}

// Whether an argument or the environment chooses Qt's platform (offscreen, vnc ...).
bool PlatformChosen(int argc, char** argv) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && *platform != '\0') return true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-platform" || arg == "--platform" || arg.starts_with("-platform=") ||
        arg.starts_with("--platform=")) {
      return true;
    }
  }
  return false;
}

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Qt's messages while the application object connects to the display are held back: when it
// cannot connect, Qt ends the program with advice to reinstall it, and one line of ours replaces
// them all. When it connects, the held messages are passed on.
struct HeldMessage {
  QtMsgType Type;
  // Where Qt said it: texts of static storage in Qt's own code.
  const char* File;
  int Line;
  const char* Function;
  const char* Category;
  QString Text;
};
std::vector<HeldMessage> heldMessages;
QtMessageHandler qtHandler = nullptr;

void HoldStartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    std::fputs(kNoDisplay, stderr);
    std::_Exit(kExitNoDisplay);
  }
  heldMessages.push_back(
      {type, context.file, context.line, context.function, context.category, text});
}

void PassHeldMessages() {
  qInstallMessageHandler(qtHandler);
  for (const HeldMessage& m : heldMessages) {
    const QMessageLogContext context(m.File, m.Line, m.Function, m.Category);
    if (qtHandler != nullptr) {
      qtHandler(m.Type, context, m.Text);
    } else {
      std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(m.Type, context, m.Text)));
    }
  }
  heldMessages.clear();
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
  if (!PlatformChosen(argc, argv) && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) {
    std::fputs(kNoDisplay, stderr);
    return kExitNoDisplay;
  }

  qtHandler = qInstallMessageHandler(HoldStartupMessage);
  QApplication application(argc, argv);
  PassHeldMessages();
  // The name only: a display name would be appended to the main window's caption.
  QApplication::setApplicationName("Harvane Log Pre-Processor");
  QApplication::setWindowIcon(ApplicationIcon());
  // Lets Wayland desktops match the window with the installed desktop entry and its icon.
  QGuiApplication::setDesktopFileName("org.harvane.LogProcess");
  try {
    harvane::TfmMain main;
    harvane::TfmCalendar calendar(&main);
    harvane::fmCalendar = &calendar;
    main.show();
    QApplication::exec();
    harvane::fmCalendar = nullptr;
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, "Harvane Log Pre-Processor", QString::fromUtf8(e.what()) + ".");
  }
  return 0;
}
