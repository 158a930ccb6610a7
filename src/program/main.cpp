// tavro: without arguments the logbook in the terminal; with any, a command,
// which the commands' own executable runs (tavro-commands, beside this one in
// the build tree, in libexec/tavro/ once installed), so that the logbook
// loads none of the libraries only the commands need.
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "program/program.h"
#include "terminal/terminal.h"

namespace {

// The directory of this executable, as the kernel has it: never PATH or the
// environment, which another user could point elsewhere. 0, or why not (an
// errno value).
int own_directory(char* directory, std::size_t size) {
  const ssize_t n = readlink("/proc/self/exe", directory, size - 1);
  if (n < 0) return errno;
  directory[n] = '\0';
  char* slash = std::strrchr(directory, '/');
  if (slash == nullptr) return ENOENT;  // no path the kernel gives
  *slash = '\0';
  return 0;
}

// Runs the commands' executable with these arguments; returns only when it
// could not be started.
int run_commands_executable(char** argv) {
  char directory[PATH_MAX];
  const int unknown = own_directory(directory, sizeof directory);
  if (unknown != 0) {
    std::fprintf(stderr, "tavro: cannot find where tavro is installed: %s\n",
                 std::strerror(unknown));
    return exit_status_of(ExitStatus::INTERNAL_ERROR);
  }
  const char* const places[] = {"/" TAVRO_COMMANDS_NAME, "/" TAVRO_COMMANDS_FROM_BINDIR};
  int why = ENOENT;
  char path[PATH_MAX + 64];
  for (const char* place : places) {
    std::snprintf(path, sizeof path, "%s%s", directory, place);
    if (access(path, X_OK) != 0) continue;
    execv(path, argv);
    why = errno;
  }
  std::fprintf(stderr, "tavro: cannot run the commands (%s%s): %s\n", directory, places[1],
               std::strerror(why));
  return exit_status_of(ExitStatus::INTERNAL_ERROR);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) return run_commands_executable(argv);
  if (!open_terminal(ExitStatus::NOT_ALL_DONE)) return exit_status_of(ExitStatus::NO_TERMINAL);
  const ExitStatus status = run_program();
  close_terminal();
  return exit_status_of(status);
}
