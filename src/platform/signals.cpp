// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/signals.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <initializer_list>

namespace harvane {
namespace {

// The first of SIGHUP, SIGINT and SIGTERM received, 0 before any.
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void OnStopSignal(int signal) {
  if (stopSignal == 0) stopSignal = signal;
}

}  // namespace

void InstallStopSignals() {
  std::signal(SIGPIPE, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND: the second signal finds the system's own action, which ends the process.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (const int signal : {SIGHUP, SIGINT, SIGTERM})
    ::sigaction(signal, &action, nullptr);
}

int StopSignal() {
  return stopSignal;
}

int ExitStatusForSignal(int signal) {
  return 128 + signal;
}

bool StandardErrorIsTerminal() {
  return ::isatty(STDERR_FILENO) == 1;
}

}  // namespace harvane
