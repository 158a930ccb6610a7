// tavro init: a new logbook in the current directory, its tables empty; and
// tavro tables: the table editor on the tables that tavro.cfg names.
#pragma once

#include "commands/command_line.h"
#include "commands/reading.h"

// Statuses of these two beside those of reading.h.
constexpr int COMMAND_INPUT_ENDED = 1;     // tables: the terminal hung up; nothing more saved
constexpr int COMMAND_NO_TERMINAL = 2;     // tables: started without a terminal
constexpr int COMMAND_LOGBOOK_IN_USE = 3;  // another TAVRO runs on this logbook
constexpr int COMMAND_FILE_EXISTS = 73;    // init: a file exists or cannot be created

// How tavro tables takes the terminal over and gives it back: the program's
// terminal, set by main; in the tests the test terminal, always open.
struct CommandTerminal {
  bool (*open)();
  void (*close)();
};
extern CommandTerminal command_terminal;

// Writes tavro.cfg naming the two divers and the table name, and the three
// table files that do not exist yet, every entry 0.
CommandStatus init_logbook_here(const CommandLine& line, CommandOutput& output);

// Runs the table editor in the terminal, with the logbook locked.
CommandStatus edit_tables(CommandOutput& output);
