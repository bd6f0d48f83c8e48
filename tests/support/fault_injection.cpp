// SPDX-License-Identifier: GPL-3.0-or-later
// Linked into logprocess-batch-faults in place of the platform's FaultPoint, which does nothing:
// the environment names one point and what happens the Nth time the program passes it.
//
//   HARVANE_FAULT_AT=NAME:N   the point and the pass (1 for the first)
//   HARVANE_FAULT_DO=WHAT     kill     the process is killed (SIGKILL), as by a power cut to it
//                             stop     the process stops itself (SIGSTOP) until it is continued
//                             interrupt  a SIGINT, as from Ctrl-C
//                             fail-allocations  every later allocation of memory fails
//                             run:COMMAND  the shell runs COMMAND, and the process goes on
//   HARVANE_FAULT_TRACE=FILE  every point passed is added to FILE as a line
//
// Nothing here allocates while a point is passed, so that a point may lie where the program
// must not allocate either.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "platform/fault_point.h"

namespace {

std::atomic<bool> failAllocations{false};

struct Fault {
  char Point[64] = {};
  long Pass = 0;
  const char* What = "";
  const char* Trace = nullptr;

  Fault() {
    Trace = std::getenv("HARVANE_FAULT_TRACE");
    const char* what = std::getenv("HARVANE_FAULT_DO");
    What = what ? what : "";
    const char* at = std::getenv("HARVANE_FAULT_AT");
    if (!at) return;
    const char* colon = std::strrchr(at, ':');
    if (!colon || static_cast<std::size_t>(colon - at) >= sizeof Point) return;
    std::memcpy(Point, at, static_cast<std::size_t>(colon - at));
    Pass = std::strtol(colon + 1, nullptr, 10);
  }
};

const Fault fault;
long passed = 0;

void Record(std::string_view where) {
  if (!fault.Trace) return;
  const int fd = ::open(fault.Trace, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  char line[80];
  const std::size_t size = std::min(where.size(), sizeof line - 1);
  std::memcpy(line, where.data(), size);
  line[size] = '\n';
  (void)!::write(fd, line, size + 1);
  ::close(fd);
}

}  // namespace

namespace harvane {

void FaultPoint(std::string_view where) {
  Record(where);
  if (fault.Pass <= 0 || where != fault.Point || ++passed != fault.Pass) return;
  const std::string_view what = fault.What;
  if (what == "kill") {
    ::raise(SIGKILL);
  } else if (what == "stop") {
    ::raise(SIGSTOP);
  } else if (what == "interrupt") {
    ::raise(SIGINT);
  } else if (what == "fail-allocations") {
    failAllocations = true;
  } else if (what.starts_with("run:")) {
    if (std::system(fault.What + 4) != 0) std::abort();
  }
}

}  // namespace harvane

void* operator new(std::size_t size) {
  if (failAllocations) throw std::bad_alloc();
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
  return ::operator new(size);
}

// Every form that the library may pair with the ones above is replaced too, so that each block is
// taken and given back the same way (the address sanitizer checks it).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (failAllocations) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept {
  return ::operator new(size, nothrow);
}

void operator delete(void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}

void operator delete(void* block) noexcept {
  std::free(block);
}

void operator delete[](void* block) noexcept {
  std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept {
  std::free(block);
}
