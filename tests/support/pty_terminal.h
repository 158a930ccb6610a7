// The real tavro binary in an 80x25 pseudo-terminal, with the tests'
// terminal (terminal_emulator.h) on the other side: fed everything the
// program writes, its answers to the program's requests sent back at once.
// What the pseudo-terminal tests (tests/e2e/pty_terminal_test.cpp) and the
// benchmark bench/terminal_figures drive and look at.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/process_watch.h"
#include "tests/support/terminal_emulator.h"

namespace pty_terminal {

using namespace terminal_emulator;

double now_ms();  // a monotonic clock

struct Run {
  pid_t pid = -1;
  int fd = -1;
  bool ended = false;  // the program has closed its terminal
  EmulatedTerminal terminal;
  long total_bytes = 0;
  double last_output_ms = 0;
  std::string captured;  // what the program wrote since it was last cleared
  double started_ms = 0;
  // The terminal's answers wait here while a key's bytes are on their way
  // (send_split): the line carries the terminal's bytes in order.
  bool hold_replies = false;
  std::string held_replies;
  long long bytes_sent = 0;  // all that was written to the program
};

// Starts the program in an 80x25 pseudo-terminal in dir, with TERM=term and
// LC_ALL=C.UTF-8. False when it could not be started. prepare, if given,
// runs in the child just before the program starts (to set up signals or
// the terminal as a parent might); command is the program's one argument.
bool start(Run& run, const std::filesystem::path& binary, const std::filesystem::path& dir,
           const std::string& term, void (*prepare)() = nullptr, const char* command = nullptr);

// Writes bytes to the program as the terminal's keyboard would.
void send(Run& run, const std::string& keys);

// Writes a key's bytes as a slow link delivers them: first, then after
// gap_ms (reading the program's output meanwhile) the rest, and then what
// the terminal answered meanwhile, which it wrote after the key.
void send_split(Run& run, const std::string& first, int gap_ms, const std::string& rest);

// Feeds what the program wrote to the terminal and sends its answers back.
void take_output(Run& run, const char* bytes, size_t size);

// Reads what the program writes, feeding the terminal, until nothing has
// come for quiet_ms after the first byte (or first_wait_ms passed without
// any). Returns the number of bytes read.
long drain(Run& run, int first_wait_ms, int quiet_ms);

// Reads the program's output until the terminal shows text, at most ms.
bool wait_for(Run& run, const std::string& text, int ms);

// Reads the program's output until ready() holds, at most ms.
bool wait_until(Run& run, const std::function<bool()>& ready, int ms);

// The program's exit status once it has ended within ms (128 + the signal
// for a signal); -1 when it had to be killed.
int exit_status(Run& run, int ms);

// Polls, without reading the terminal, until the process waits without a
// time limit (process_watch.h); false when it did not within ms.
bool wait_until_waiting_without_limit(pid_t pid, int ms);

// Kills the program if it still runs and closes the terminal.
void stop(Run& run);

}  // namespace pty_terminal
