// Killing a process at a chosen moment of its save. The process writes one
// byte to a pipe when its save begins (its first file call of the save); the
// test waits for that byte and kills the process a given time after it.
#pragma once

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <chrono>

// Waits for the byte on signal_fd, closes it, and kills pid with SIGKILL
// delay after the byte came (never, for a negative delay, nor when the pipe
// closed without a byte). Returns the moment the byte came.
inline std::chrono::steady_clock::time_point kill_after_save_begins(
    pid_t pid, int signal_fd, std::chrono::microseconds delay) {
  char byte;
  const bool saving = read(signal_fd, &byte, 1) == 1;
  const std::chrono::steady_clock::time_point begun = std::chrono::steady_clock::now();
  close(signal_fd);
  if (saving && delay.count() >= 0) {
    const long long us = delay.count();
    const timespec pause{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
    nanosleep(&pause, nullptr);
    kill(pid, SIGKILL);
  }
  return begun;
}
