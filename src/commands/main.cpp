// The commands' own executable, tavro-commands, which tavro COMMAND runs: the
// batch commands, and the table editor (tavro tables), which takes the
// terminal over as the logbook does.
#include "commands/commands.h"
#include "core/exit_status.h"
#include "table_editor/tables_command.h"
#include "terminal/terminal.h"

namespace {

bool open_terminal_for_command() {
  return open_terminal(ExitStatus::NOT_ALL_DONE);
}

}  // namespace

int main(int argc, char** argv) {
  command_terminal = CommandTerminal{open_terminal_for_command, close_terminal};
  run_table_editor_command = edit_tables;
  return run_command_line(argc, argv);
}
