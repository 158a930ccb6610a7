// tavro init: a new logbook in the current directory, its tables empty.
#pragma once

#include "access/reading.h"
#include "commands/command_line.h"

// Writes tavro.cfg naming the two divers and the table name, and the three
// table files that do not exist yet, every entry 0.
ExitStatus init_logbook_here(const CommandLine& line, CommandOutput& output);
