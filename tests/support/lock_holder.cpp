/*
 * Holds and probes a flock from forked children: hold_lock returns only after its child has
 * reported the lock through a pipe, and the process number it returns goes to end_holder, which
 * kills and reaps that child.
 */
#include "tests/support/lock_holder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

pid_t hold_lock(const char* path) {
  int ready[2];
  if (pipe(ready) != 0) std::abort();
  const pid_t holder = fork();
  if (holder == 0) {
    const int fd = open(path, O_RDONLY);
    if (fd < 0 || flock(fd, LOCK_EX) != 0 || write(ready[1], "r", 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  // With the parent's write end still open, the read below would wait forever if the child exited
  // without sending its byte.
  close(ready[1]);
  char byte;
  if (read(ready[0], &byte, 1) != 1) std::abort();
  close(ready[0]);
  return holder;
}

void end_holder(pid_t holder) {
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
}

bool lock_is_free(const char* path) {
  const pid_t child = fork();
  if (child == 0) {
    const int fd = open(path, O_RDONLY);
    _exit(fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
