// SPDX-License-Identifier: GPL-3.0-or-later
// The window's run against the batch command's on one corpus: how long the event loop waits while
// the run goes and the table fills, and the run's time as a ratio to the batch command's.
//
//   harvane-window-bench --settings CORPUS.rst --batch PATH [--runs N] [--scratch DIR]
//
// The window loads CORPUS.rst as its settings (from a portable copy in the scratch folder), is
// shown, and "Process" is pressed with every question answered Yes. A 5 ms timer measures the
// longest wait between two turns of the event loop from the click to the run's end. The batch
// command runs on the same settings, A B A B ..., after one unmeasured round of each; the errors
// file is removed before every run so that both append to an empty one. Prints the medians and
// the largest wait; asserts nothing (exit 0 when every run completed).
#include <sys/resource.h>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ui/log_table.h"
#include "ui/main_window.h"
#include "ui/outcome_line.h"
#include "ui/user_dialogs.h"

namespace {

// CPU seconds (user and system) of this process's threads, or of its ended children.
double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

class YesDialogs : public harvane::UserDialogs {
 public:
  int Refusals = 0;
  void ShowMessage(QWidget*, const QString& text) override {
    std::fprintf(stderr, "refused: %s\n", qPrintable(text));
    ++Refusals;
  }
  bool AskYesNo(QWidget*, const QString&, const QString&) override { return true; }
  void ShowError(QWidget*, const QString& text) override {
    std::fprintf(stderr, "error box: %s\n", qPrintable(text));
  }
  bool ChooseSaveFile(QWidget*, harvane::SaveDialogState&, QString&) override { return false; }
};

struct WindowRun {
  bool Completed = false;
  double Seconds = 0;
  // From the click to the end of the run checks (their search for logs included).
  double CheckSeconds = 0;
  // The CPU time of both threads from the click to the end.
  double CpuSeconds = 0;
  double LongestWaitMs = 0;
  int Rows = 0;
  int Turns = 0;
  QString Outcome;
  // After the run: sorting the table by call sign, a search as typed, "Problems only".
  double SortMs = 0;
  double SearchMs = 0;
  double ProblemsMs = 0;
};

WindowRun RunWindow(const QString& scratch, const QString& settings) {
  QDir().mkpath(scratch + "/app");
  QFile(scratch + "/app/portable").open(QIODevice::WriteOnly);
  QFile::remove(scratch + "/app/OstrelLogProcess.rst");
  QFile::copy(settings, scratch + "/app/OstrelLogProcess.rst");
  QFile::remove(scratch + "/app/OstrelLogProcErrors.txt");
  QFile::remove(scratch + "/app/window.ini");

  YesDialogs dialogs;
  harvane::MainWindowOptions options;
  options.Dialogs = &dialogs;
  options.ExecutablePath = (scratch + "/app/logprocess").toStdString();
  harvane::TfmMain window(std::move(options));
  window.show();
  QApplication::processEvents();

  WindowRun result;
  QElapsedTimer run;
  QElapsedTimer sinceTurn;
  qint64 longest = 0;
  QTimer pulse;
  pulse.setTimerType(Qt::PreciseTimer);
  pulse.setInterval(5);
  QObject::connect(&pulse, &QTimer::timeout, [&] {
    const qint64 ns = sinceTurn.nsecsElapsed();
    longest = std::max(longest, ns);
    if (qEnvironmentVariableIsSet("HARVANE_BENCH_WAITS") && ns > 30000000)
      std::fprintf(stderr, "  wait %.0f ms ending at %.3f s, %d rows\n", ns / 1e6,
                   run.nsecsElapsed() / 1e9, window.LogRows->rowCount());
    sinceTurn.restart();
    ++result.Turns;
    if (result.CheckSeconds == 0 && !window.ChecksInProgress())
      result.CheckSeconds = static_cast<double>(run.nsecsElapsed()) / 1e9;
  });
  bool finished = false;
  QObject::connect(&window, &harvane::TfmMain::RunFinished, [&] { finished = true; });

  const double cpuBefore = CpuSeconds(RUSAGE_SELF);
  run.start();
  sinceTurn.start();
  pulse.start();
  window.bnProcess->click();
  if (!window.RunInProgress() || dialogs.Refusals > 0) return result;
  while (!finished)
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  result.Seconds = static_cast<double>(run.nsecsElapsed()) / 1e9;
  result.CpuSeconds = CpuSeconds(RUSAGE_SELF) - cpuBefore;
  pulse.stop();
  // The wait includes the timer's own 5 ms.
  result.LongestWaitMs = static_cast<double>(longest) / 1e6;
  result.Rows = window.LogRows->rowCount();
  result.Outcome = window.lblOutcome->Text();
  // Each step timed with the repaint it causes.
  const auto timed = [](const std::function<void()>& step) {
    QElapsedTimer t;
    t.start();
    step();
    QApplication::processEvents();
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
  };
  result.SortMs = timed(
      [&] { window.tvLogs->sortByColumn(harvane::LogTableModel::kCall, Qt::AscendingOrder); });
  result.SearchMs = timed([&] { window.ebSearch->setText("K1"); });
  result.ProblemsMs = timed([&] { window.ckbProblemsOnly->setChecked(true); });
  result.Completed = true;
  window.setAttribute(Qt::WA_DontShowOnScreen);
  return result;
}

struct BatchRun {
  double Seconds = -1;
  double CpuSeconds = 0;
};

BatchRun RunBatch(const QString& batch, const QString& settings, const QString& scratch) {
  const QString errors = scratch + "/batch-errors.txt";
  QFile::remove(errors);
  QProcess process;
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  QElapsedTimer timer;
  const double cpuBefore = CpuSeconds(RUSAGE_CHILDREN);
  timer.start();
  process.start(batch, {"--settings", settings, "--errors", errors});
  BatchRun result;
  if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit) return result;
  result.Seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  result.CpuSeconds = CpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
  return result;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QString settings, batch, scratch = QDir::tempPath() + "/harvane-window-bench";
  int runs = 3;
  const QStringList args = QApplication::arguments();
  for (int i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == "--settings") settings = args[i + 1];
    if (args[i] == "--batch") batch = args[i + 1];
    if (args[i] == "--runs") runs = std::max(1, args[i + 1].toInt());
    if (args[i] == "--scratch") scratch = args[i + 1];
  }
  if (settings.isEmpty() || batch.isEmpty()) {
    std::fprintf(stderr,
                 "usage: harvane-window-bench --settings CORPUS.rst --batch PATH [--runs N] "
                 "[--scratch DIR]\n");
    return 2;
  }
  settings = QFileInfo(settings).absoluteFilePath();

  std::vector<double> windowTimes, batchTimes, waits, windowCpu, batchCpu;
  for (int round = 0; round <= runs; ++round) {
    const WindowRun w = RunWindow(scratch, settings);
    const BatchRun b = RunBatch(batch, settings, scratch);
    if (!w.Completed || b.Seconds < 0) {
      std::fprintf(stderr, "a run did not complete\n");
      return 1;
    }
    std::printf(
        "%s window %.2f s (CPU %.2f s, checks %.2f s, longest wait %.1f ms, %d turns, %d rows), "
        "batch %.2f s (CPU %.2f s)\n",
        round == 0 ? "warm-up " : "measured", w.Seconds, w.CpuSeconds, w.CheckSeconds,
        w.LongestWaitMs, w.Turns, w.Rows, b.Seconds, b.CpuSeconds);
    std::printf(
        "         table of %d rows: sort by call sign %.0f ms, search \"K1\" %.0f ms, "
        "problems only %.0f ms\n",
        w.Rows, w.SortMs, w.SearchMs, w.ProblemsMs);
    if (round == 0) {
      std::printf("outcome: %s\n", qPrintable(w.Outcome));
      continue;
    }
    windowTimes.push_back(w.Seconds);
    batchTimes.push_back(b.Seconds);
    windowCpu.push_back(w.CpuSeconds);
    batchCpu.push_back(b.CpuSeconds);
    waits.push_back(w.LongestWaitMs);
  }
  const double ratio = Median(windowTimes) / Median(batchTimes);
  const double wait = *std::max_element(waits.begin(), waits.end());
  std::printf("\nmedian of %d: window %.2f s, batch %.2f s, window/batch %.2f (goal <= 1.3)\n",
              runs, Median(windowTimes), Median(batchTimes), ratio);
  std::printf("CPU time: window %.2f s (both threads), batch %.2f s, window/batch %.2f\n",
              Median(windowCpu), Median(batchCpu), Median(windowCpu) / Median(batchCpu));
  std::printf("longest event-loop wait over the measured runs: %.1f ms (goal <= 100 ms)\n", wait);
  return 0;
}
