// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a command, waits for it and writes its peak resident memory (KiB) to a report file.
//
//   rss-launch REPORT_FILE COMMAND [ARGS...]
//
// The kernel carries a process's peak resident memory across exec, so a command that the
// Python harness spawns directly reports at least the harness's own size. Forked from this
// small program instead, the command's peak is its own. Exit status: the command's, or 128
// plus the signal that ended it; 125 when this program fails, 127 when the command cannot run.
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

int Launch(const char* report_path, char** command) {
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("rss-launch: fork");
    return 125;
  }
  if (pid == 0) {
    execvp(command[0], command);
    std::perror(command[0]);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("rss-launch: wait4");
      return 125;
    }
  }
  std::FILE* report = std::fopen(report_path, "w");
  if (report == nullptr) {
    std::perror(report_path);
    return 125;
  }
  const bool written = std::fprintf(report, "%ld\n", usage.ru_maxrss) >= 0;
  if (std::fclose(report) != 0 || !written) {
    std::perror(report_path);
    return 125;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: rss-launch REPORT_FILE COMMAND [ARGS...]\n", stderr);
    return 125;
  }
  return Launch(argv[1], argv + 2);
}
