// The whole program as a process of its own, on the test terminal, for the
// tests that need a real process: another user's rights, a lock held by
// another process, a kill in the middle of a save.
//
//   program_probe [--signal-fd N] KEY...
//
// Runs the program in the current directory with the keys given as decimal
// key codes (then the input ends), prints how many keys were left and the
// screen as it was at the end (code page 437), and exits with the program's
// status. With --signal-fd N it writes one byte to descriptor N when the save
// begins (at its first file call), so that a test can time a kill.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/safe_file.h"
#include "program/program.h"
#include "tests/support/test_terminal.h"

namespace {

int signal_fd = -1;

int signalling_lstat(const char* path, struct stat* status) {
  if (signal_fd >= 0) {
    const char byte = 's';
    if (write(signal_fd, &byte, 1) != 1) std::abort();
    close(signal_fd);
    signal_fd = -1;
  }
  return POSIX_FILE_SYSTEM_CALLS.lstat(path, status);
}

}  // namespace

int main(int argc, char** argv) {
  reset_test_terminal();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--signal-fd") == 0 && i + 1 < argc) {
      signal_fd = std::atoi(argv[++i]);
      file_system_calls.lstat = signalling_lstat;
    } else {
      script_key(std::atoi(argv[i]));
    }
  }
  const int status = exit_status_of(run_program());
  std::printf("keys left: %d\n%s\n", keys_left(), screen_dump().c_str());
  return status;
}
