// SPDX-License-Identifier: GPL-3.0-or-later
// Runs started from the main window end on their own time: helpers that wait for them.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPushButton>

#include "ui/main_window.h"

namespace harvane::testing {

// Turns the event loop until the window's run has ended; false (and a failure) after the timeout.
inline bool WaitForRun(const TfmMain& window, int timeoutMs = 60000) {
  const QDeadlineTimer deadline(timeoutMs);
  while (window.RunInProgress()) {
    if (deadline.hasExpired()) {
      ADD_FAILURE() << "the run did not end within " << timeoutMs << " ms";
      return false;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}

// Turns the event loop until the run checks of a "Process" click have passed or refused the run.
inline bool WaitForChecks(const TfmMain& window, int timeoutMs = 60000) {
  const QDeadlineTimer deadline(timeoutMs);
  while (window.ChecksInProgress()) {
    if (deadline.hasExpired()) {
      ADD_FAILURE() << "the run checks did not end within " << timeoutMs << " ms";
      return false;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
  }
  return true;
}

// Presses "Process" and waits for the run it starts, if the checks let one start.
inline void ProcessAndWait(TfmMain& window) {
  window.bnProcess->click();
  WaitForRun(window);
}

}  // namespace harvane::testing
