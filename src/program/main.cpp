#include "commands/commands.h"
#include "commands/table_commands.h"
#include "program/program.h"
#include "terminal/terminal.h"

// The commands end as the program does when the same file cannot be read.
static_assert(exit_status_of(CommandStatus::CONFIGURATION_NOT_READ) ==
              EXIT_CONFIGURATION_OR_SAVE_FAILED);
static_assert(exit_status_of(CommandStatus::DIVE_DATA_NOT_READ) == EXIT_DIVE_DATA_NOT_READ);
static_assert(exit_status_of(CommandStatus::TABLE1_NOT_READ) == EXIT_TABLE1_NOT_READ);
static_assert(exit_status_of(CommandStatus::TABLE2_NOT_READ) == EXIT_TABLE2_NOT_READ);
static_assert(exit_status_of(CommandStatus::TABLE3_NOT_READ) == EXIT_TABLE3_NOT_READ);
static_assert(exit_status_of(CommandStatus::LOGBOOK_IN_USE) == EXIT_LOGBOOK_IN_USE);

static_assert(exit_status_of(CommandStatus::INPUT_ENDED) == EXIT_INPUT_ENDED);
static_assert(exit_status_of(CommandStatus::NO_TERMINAL) == EXIT_NO_TERMINAL);
static_assert(exit_status_of(CommandStatus::LOGBOOK_IN_USE) == EXIT_LOGBOOK_IN_USE);

namespace {

// tavro tables takes the terminal over as the logbook does.
bool open_terminal_for_command() {
  return open_terminal(EXIT_INPUT_ENDED);
}

}  // namespace

// Without arguments the logbook in the terminal; with any, a command, which
// opens the terminal only for the table editor.
int main(int argc, char** argv) {
  if (argc > 1) {
    command_terminal = CommandTerminal{open_terminal_for_command, close_terminal};
    return run_command_line(argc, argv);
  }
  if (!open_terminal(EXIT_INPUT_ENDED)) return EXIT_NO_TERMINAL;
  const int status = run_program();
  close_terminal();
  return status;
}
