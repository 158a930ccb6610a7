/*
 * Runs the program as a child on a pseudo-terminal and plays the terminal for it. start forks the
 * child and leaves its pid and the terminal's descriptor in Run, which the other functions share.
 * drain is the reading loop: it hands each chunk to take_output, which feeds the emulator and
 * sends its replies back through send. The waiting functions are loops around drain, since a
 * program whose output nobody reads can block on a full terminal. A run ends with stop, because
 * exit_status reaps the process but leaves the descriptor open.
 */
#include "tests/support/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace pty_terminal {

double now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

void take_output(Run& run, const char* bytes, size_t size) {
  run.terminal.feed(bytes, size);
  run.captured.append(bytes, size);
  run.total_bytes += static_cast<long>(size);
  run.last_output_ms = now_ms();
  const std::string replies = run.terminal.take_replies();
  if (run.hold_replies) {
    run.held_replies += replies;
  } else if (!replies.empty()) {
    send(run, replies);
  }
}

void send_split(Run& run, const std::string& first, int gap_ms, const std::string& rest) {
  // Replies produced while drain runs must not land between the two halves of the key, so
  // take_output puts them aside from here on.
  run.hold_replies = true;
  send(run, first);
  // The gap is a minimum: with 50 ms, output arriving at 40 ms keeps drain reading until 90 ms, as
  // gap_ms is its quiet time too.
  const double until = now_ms() + gap_ms;
  while (now_ms() < until && !run.ended) drain(run, static_cast<int>(until - now_ms()), gap_ms);
  send(run, rest);
  run.hold_replies = false;
  std::string held;
  held.swap(run.held_replies);
  if (!held.empty()) send(run, held);
}

long drain(Run& run, int first_wait_ms, int quiet_ms) {
  long bytes = 0;
  const double start = now_ms();
  for (;;) {
    if (run.ended) return bytes;
    const double now = now_ms();
    // With waits of 20 and 10 ms, silence ends the call after 20 ms; a chunk at 15 ms moves the
    // deadline to 25 ms, and each later chunk moves it again.
    const double deadline = bytes == 0 ? start + first_wait_ms : run.last_output_ms + quiet_ms;
    if (now >= deadline) return bytes;
    pollfd p{run.fd, POLLIN, 0};
    // The cast cuts fractions off, so without the 1 a remainder of 0.4 ms would make poll return
    // at once and the loop spin.
    const int ready = poll(&p, 1, static_cast<int>(deadline - now) + 1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(run.fd, buffer, sizeof buffer);
    if (got <= 0) {
      if (got < 0 && errno == EINTR) continue;
      run.ended = true;  // EIO once the program has closed the terminal
      return bytes;
    }
    take_output(run, buffer, static_cast<size_t>(got));
    bytes += got;
  }
}

bool wait_until(Run& run, const std::function<bool()>& ready, int ms) {
  const double until = now_ms() + ms;
  while (!ready()) {
    // ready() is tested before this line, so a state reached with the program's last output still
    // counts although run.ended is set.
    if (run.ended || now_ms() > until) return false;
    drain(run, 20, 10);
  }
  return true;
}

bool wait_for(Run& run, const std::string& text, int ms) {
  return wait_until(
      run, [&] { return run.terminal.shows(text); }, ms);
}

int exit_status(Run& run, int ms) {
  const double until = now_ms() + ms;
  int wait_status = 0;
  for (;;) {
    if (run.fd >= 0) drain(run, 20, 10);
    const pid_t done = waitpid(run.pid, &wait_status, WNOHANG);
    if (done == run.pid) break;
    if (now_ms() > until) {
      // SIGKILL cannot be caught, so the blocking waitpid that follows gets its child and leaves
      // no zombie.
      kill(run.pid, SIGKILL);
      waitpid(run.pid, &wait_status, 0);
      run.pid = -1;
      return -1;
    }
  }
  // The pid is reaped and may be given to another process; -1 keeps stop from killing that one.
  run.pid = -1;
  // A program ended by SIGKILL (9) gives 137.
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

bool wait_until_waiting_without_limit(pid_t pid, int ms) {
  const double until = now_ms() + ms;
  while (!waits_without_limit(pid)) {
    if (now_ms() > until) return false;
    const timespec pause{0, 2 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  return true;
}

void send(Run& run, const std::string& keys) {
  size_t done = 0;
  while (done < keys.size()) {
    const ssize_t put = write(run.fd, keys.data() + done, keys.size() - done);
    if (put < 0 && errno == EINTR) continue;
    // An error ends the sending without a report; bytes_sent counts only what the terminal
    // accepted.
    if (put <= 0) return;
    done += static_cast<size_t>(put);
    run.bytes_sent += put;
  }
}

void stop(Run& run) {
  if (run.pid > 0) kill(run.pid, SIGKILL);
  if (run.pid > 0) waitpid(run.pid, nullptr, 0);
  if (run.fd >= 0) close(run.fd);
  run.pid = -1;
  run.fd = -1;
}

bool start(Run& run, const std::filesystem::path& binary, const std::filesystem::path& dir,
           const std::string& term, void (*prepare)(), const char* command) {
  winsize size{};
  size.ws_row = ROWS;
  size.ws_col = COLUMNS;
  run.started_ms = now_ms();
  run.pid = forkpty(&run.fd, nullptr, nullptr, &size);
  if (run.pid < 0) {
    std::perror("forkpty");
    return false;
  }
  if (run.pid == 0) {
    // _exit leaves out the exit handlers and the stdio buffers copied from the parent. The 127 is
    // seen through exit_status, as start has already returned true in the parent.
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("TERM", term.c_str(), 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("TMUX");
    if (prepare != nullptr) prepare();
    // A null command ends the argument list itself, so the program then runs without arguments.
    execl(binary.c_str(), "tavro", command, static_cast<char*>(nullptr));
    _exit(127);
  }
  return true;
}

}  // namespace pty_terminal
