// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/run_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "support/temp_dir.h"

// The test process's own environment, handed to the child when no environment is given, so the
// child sees the same variables as the test.
extern char** environ;

namespace harvane::testing {

Outcome RunProgram(std::vector<std::string> words, const std::vector<std::string>* environment,
                   std::chrono::milliseconds timeLimit) {
  TempDir io;
  const std::string outPath = io / "stdout";
  const std::string errPath = io / "stderr";
  // The argv entries point into the strings of words, so words is taken by value and must outlive
  // the spawn; the list ends with the null pointer posix_spawnp requires.
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  // A private copy whose buffers can be handed out as char*; with no environment given it stays
  // empty and envp goes unused.
  std::vector<std::string> variables = environment ? *environment : std::vector<std::string>{};
  std::vector<char*> envp;
  for (std::string& variable : variables)
    envp.push_back(variable.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input is /dev/null, so a program that reads input meets end of file at once; both
  // outputs go to files in io, truncated and readable only by the owner.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(),
                                     environment ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  Outcome outcome;
  // A program that cannot be started leaves Exit at -1, Hung false and both outputs empty.
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << words[0];
    return outcome;
  }
  int status = 0;
  if (timeLimit == std::chrono::milliseconds::zero()) {
    ::waitpid(pid, &status, 0);
  } else {
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    // WNOHANG makes waitpid return 0 while the child runs, so this polls every 5 ms. Example: with
    // a 2000 ms limit and the child still running at 2005 ms, it is killed, reaped and marked
    // hung.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        outcome.Hung = true;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // A child ended by a signal, including the kill above, gives -1.
  outcome.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // The files are read after the child is reaped and before io removes them on return.
  outcome.Out = ReadFile(outPath);
  outcome.Err = ReadFile(errPath);
  return outcome;
}

}  // namespace harvane::testing
