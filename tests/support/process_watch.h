// What another process is doing, as /proc shows it: for tests that wait for
// a state of a process rather than sleeping (the program waits for a key,
// a reader waits for a lock). Header only, so that the terminal figures can
// use it without the support library.
#pragma once

#include <sys/syscall.h>
#include <sys/types.h>

#include <cstdio>
#include <cstring>
#include <string>

// The state letter of /proc/PID/stat: R running, S sleeping, T stopped, Z a
// zombie; '?' when there is no such process.
inline char process_state(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return '?';
  char line[1024] = {};
  const bool got = std::fgets(line, sizeof line, f) != nullptr;
  std::fclose(f);
  const char* after_name = got ? std::strrchr(line, ')') : nullptr;
  return after_name != nullptr && after_name[1] == ' ' ? after_name[2] : '?';
}

// The system call the process is blocked in and its first three arguments
// (/proc/PID/syscall); false while it runs, or when there is no such process.
struct BlockedCall {
  long number = -1;
  unsigned long long args[3] = {};
};
inline bool blocked_call(pid_t pid, BlockedCall& call) {
  const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
  FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return false;
  const int got = std::fscanf(f, "%ld %llx %llx %llx", &call.number, &call.args[0], &call.args[1],
                              &call.args[2]);
  std::fclose(f);
  return got == 4;  // "running" while on a CPU
}

// Whether it sleeps in a wait without a time limit (ppoll without a
// timespec, poll with a negative timeout): it has done all it had to do and
// waits for its terminal or a signal.
inline bool waits_without_limit(pid_t pid) {
  BlockedCall call;
  if (!blocked_call(pid, call)) return false;
  if (call.number == SYS_ppoll) return call.args[2] == 0;
  if (call.number == SYS_poll) return static_cast<int>(call.args[2]) < 0;
  return false;
}

// Whether it sleeps for a set time (nanosleep, clock_nanosleep): a pause
// between tries, for instance.
inline bool naps(pid_t pid) {
  BlockedCall call;
  return blocked_call(pid, call) &&
         (call.number == SYS_nanosleep || call.number == SYS_clock_nanosleep);
}

// How many bytes it has read so far (rchar of /proc/PID/io); -1 when unknown.
inline long long bytes_read(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/io";
  FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return -1;
  long long result = -1;
  char name[32];
  long long value = 0;
  while (std::fscanf(f, "%31s %lld", name, &value) == 2)
    if (std::strcmp(name, "rchar:") == 0) result = value;
  std::fclose(f);
  return result;
}
