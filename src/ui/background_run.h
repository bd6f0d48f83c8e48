// SPDX-License-Identifier: GPL-3.0-or-later
// One assembly run on a worker thread. The run's status lines, figures and progress are collected
// under a lock and handed to the window's thread in batches, a few times a second, in the order
// written. However fast the run goes, one turn of the window's event loop hands on only what a few
// milliseconds can show; the rest follows on the next turns, and the run counts as ended only once
// everything has been handed on.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <vector>

#include "engine/assembly.h"

class QThread;

namespace harvane {

class BatchedStatusLines;

class BackgroundRun : public QObject {
  Q_OBJECT

 public:
  // The inputs are copied; logFiles must outlive the run and stay untouched while it goes. A
  // listed search that is Done is taken over instead of searching again.
  BackgroundRun(RunInputs inputs, TLogList& logFiles, LogSearch listed = {},
                QObject* parent = nullptr);
  // Stops a run still going and waits for it.
  ~BackgroundRun() override;

  void Start();
  // Asks the run to stop after the log being read.
  void RequestStop();
  bool StopRequested() const;
  bool Running() const { return running_; }

 signals:
  void Cleared();
  void LinesAdded(const QStringList& lines);
  // The figures of the next logs, in status-line order; delivered with (right after) their lines.
  void LogsReported(const std::vector<harvane::LogReport>& reports);
  // done of total logs; total is 0 until the logs are listed. done counts no further than the
  // logs whose rows have been handed on.
  void ProgressChanged(int done, int total);
  // The logs are read and the cross-check has begun; delivered after the last progress.
  void CrossChecking();
  // What the cross-check found in each log (its row, counted from 0 in the order the logs were
  // reported); delivered once every row has been handed on.
  void LogsCrossChecked(const harvane::LogCrossChecks& counts);
  // The run has ended; error holds the text of an error that ended it early, or nothing.
  void Finished(harvane::RunOutcome outcome, const QString& error);

 private:
  void Deliver();
  void OnThreadFinished();
  // Hands on the next lines and reports of the backlog; true when some are left.
  bool HandOn();

  RunInputs inputs_;
  LogSearch listed_;
  TLogList& logFiles_;
  std::unique_ptr<BatchedStatusLines> status_;
  std::unique_ptr<QThread> thread_;
  QTimer delivery_;
  // Taken from the worker, not yet handed on: from the read positions to the end.
  std::vector<std::string> lines_;
  std::size_t linesAt_ = 0;
  std::vector<LogReport> reports_;
  std::size_t reportsAt_ = 0;
  std::size_t reportsHandedOn_ = 0;
  bool crossChecking_ = false;
  LogCrossChecks crossChecked_;
  // The run's own count, and what was last shown of it.
  std::size_t done_ = 0;
  std::size_t total_ = 0;
  std::size_t doneShown_ = 0;
  bool threadEnded_ = false;
  RunOutcome outcome_;
  QString error_;
  bool running_ = false;
};

}  // namespace harvane

Q_DECLARE_METATYPE(std::vector<harvane::LogReport>)
Q_DECLARE_METATYPE(harvane::LogCrossChecks)
