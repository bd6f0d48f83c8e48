// SPDX-License-Identifier: GPL-3.0-or-later
// Requests to stop that come from outside the process, and the terminal.
#pragma once

namespace harvane {

// Records the first request to stop (on POSIX: SIGHUP, SIGINT or SIGTERM) for StopSignal(); a
// second request ends the process at once. A reader of the output that goes away (SIGPIPE) ends
// only the writing, as a failed write, never the process.
void InstallStopSignals();
// The number of the first stop request's signal; 0 before any.
int StopSignal();
// The exit status a shell shows for a process ended by that signal.
int ExitStatusForSignal(int signal);
// True when standard error is a terminal that a person watches.
bool StandardErrorIsTerminal();

}  // namespace harvane
