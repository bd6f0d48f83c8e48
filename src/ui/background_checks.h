// SPDX-License-Identifier: GPL-3.0-or-later
// The run checks on a worker thread, so that the search for logs they make (a noticeable time on a
// large tree) does not hold up the window. Their refusals and questions are shown on the window's
// thread while the worker waits for the answer.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "setup/form_state.h"
#include "setup/run_checks.h"

class QThread;

namespace harvane {

class PromptBridge;
class UserDialogs;

class BackgroundChecks : public QObject {
  Q_OBJECT

 public:
  // The state and files are copied; dialogs must outlive the checks. The prompts are shown over
  // parent.
  BackgroundChecks(FormState state, RunFiles files, PeriodLimits limits, UserDialogs* dialogs,
                   QWidget* parent);
  // A question still open is answered No; waits for the worker.
  ~BackgroundChecks() override;

  void Start();
  bool Running() const { return running_; }
  // The user stopped: a prompt not yet shown never is, and every prompt is answered No, so that
  // the checks end refusing the run.
  void Abandon();
  // The search for logs the checks made, once they have ended; the run takes it over, so that it
  // reads the logs as they were listed when "Process" was pressed and does not list them again.
  LogSearch TakeSearch() { return std::move(search_); }

 signals:
  // The checks have ended: passed or not, the limits as far as they were converted, and the text
  // of an error that ended them early (empty for none).
  void Finished(bool passed, const harvane::PeriodLimits& limits, const QString& error);

 private:
  void OnThreadFinished();

  FormState state_;
  RunFiles files_;
  PeriodLimits limits_;
  LogSearch search_;
  std::unique_ptr<PromptBridge> bridge_;
  std::unique_ptr<QThread> thread_;
  bool passed_ = false;
  QString error_;
  bool running_ = false;
};

}  // namespace harvane
