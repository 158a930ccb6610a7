// tavro tables: the table editor on the tables that tavro.cfg names, in the
// terminal, with the logbook locked.
#pragma once

#include "access/reading.h"

// How tavro tables takes the terminal over and gives it back: the program's
// terminal, set by main; in the tests the test terminal, always open.
struct CommandTerminal {
  bool (*open)();
  void (*close)();
};
extern CommandTerminal command_terminal;

// Runs the table editor in the terminal, with the logbook locked.
ExitStatus edit_tables(CommandOutput& output);
