// One assembly run on a worker thread. The run's status lines and progress are collected under a
// lock and handed to the window's thread in batches, a few times a second, in the order written.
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
  // The inputs are copied; logFiles must outlive the run and stay untouched while it goes.
  BackgroundRun(RunInputs inputs, TLogList& logFiles, QObject* parent = nullptr);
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
  // The figures of the logs reported since the last batch, in status-line order; delivered with
  // (right after) the lines of the same batch.
  void LogsReported(const std::vector<harvane::LogReport>& reports);
  // done of total logs; total is 0 until the logs are listed.
  void ProgressChanged(int done, int total);
  // The run has ended; error holds the text of an error that ended it early, or nothing.
  void Finished(harvane::RunOutcome outcome, const QString& error);

 private:
  void Deliver();
  void OnThreadFinished();

  RunInputs inputs_;
  TLogList& logFiles_;
  std::unique_ptr<BatchedStatusLines> status_;
  std::unique_ptr<QThread> thread_;
  QTimer delivery_;
  RunOutcome outcome_;
  QString error_;
  bool running_ = false;
};

}  // namespace harvane

Q_DECLARE_METATYPE(std::vector<harvane::LogReport>)
