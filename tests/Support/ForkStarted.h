#pragma once
// Forks a child for a kill test and returns once the child is running. A kill timed from the fork lands too
// early where starting the child is slow (a loaded machine, a sanitizer's large address space), so most kills
// would fall before the child's first write and prove nothing; timed from here they land inside its work.

#include <sys/types.h>
#include <unistd.h>

namespace Kiln::Testing {

// Runs body() in the child (it must not return; if it does the child exits with 0). Returns the child's pid,
// or -1 when the pipe or the fork failed or the child never started.
template <typename Body>
pid_t ForkStarted(Body&& body) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    const char started = 1;
    if (::write(ready[1], &started, 1) != 1) ::_exit(4);
    ::close(ready[1]);
    body();
    ::_exit(0);
  }
  ::close(ready[1]);
  char started = 0;
  const bool running = child > 0 && ::read(ready[0], &started, 1) == 1;
  ::close(ready[0]);
  return running ? child : -1;
}

}  // namespace Kiln::Testing
