// tavro import uddf FILE DIVER and tavro import csv FILE: dives from another
// program's UDDF file, or from a CSV file that export csv wrote, merged into
// the logs and saved.
//
// The command opens the logbook for writing (access/logbook_writing.h): the
// locks, tavro.cfg, the tables and the data files (a diver without one
// begins a new log); it merges, recalculates the chain and saves each
// changed log through replace_file, the old file kept beside it as
// NAME.dat.bak. With --dry-run it prints the same report
// and writes nothing. When nothing is new, nothing is written.
#pragma once

#include "access/reading.h"
#include "commands/command_line.h"

// The statuses (reading.h): DONE, also when nothing was new; DIVES_LEFT_OUT
// when dives were left out or do not fit; LOGBOOK_IN_USE; those of the files
// the program reads; USAGE_ERROR; INPUT_NOT_READ; OUTPUT_NOT_WRITTEN.
ExitStatus import_uddf(const CommandLine& line, CommandOutput& output);
ExitStatus import_csv(const CommandLine& line, CommandOutput& output);
