// tavro import uddf FILE DIVER and tavro import csv FILE: dives from another
// program's UDDF file, or from a CSV file that export csv wrote, merged into
// the logs and saved.
//
// The command takes the logbook lock, reads tavro.cfg, the tables and the
// data files (a diver without one begins a new log), merges, recalculates
// the chain and saves each changed log through replace_file, the old file
// kept beside it as NAME.dat.bak. With --dry-run it prints the same report
// and writes nothing. When nothing is new, nothing is written.
#pragma once

#include "commands/command_line.h"
#include "commands/reading.h"

// Exit statuses of the imports beside those in reading.h.
constexpr int COMMAND_LOGBOOK_IN_USE = 3;   // another TAVRO has the logbook open
constexpr int COMMAND_INPUT_NOT_READ = 65;  // the file to import is no UDDF or CSV it can read
constexpr int COMMAND_DIVES_LEFT_OUT = 1;   // some dives left out, or they do not fit

int import_uddf(const CommandLine& line, CommandOutput& output);
int import_csv(const CommandLine& line, CommandOutput& output);
