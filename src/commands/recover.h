// tavro recover [DIVER] [--force] [--discard-older]: the recovery files of
// this logbook (the logs that runs changed and could not save,
// files/recovery_file.h).
//
// Without a diver it lists them all, the newest first (by the time each was
// written, beside the data files and in the state directory alike): whose log
// each holds, when it was written, and which dives differ from the diver's
// data file, or that it looks damaged. With one it puts that diver's newest
// recovery file in place of the data file, reading no other diver's: the old
// data file is kept as NAME.dat.bak, the log written as a save writes it, and
// that recovery file removed; the older ones stay, unless --discard-older
// removes them after a question. A recovery file that looks damaged (data
// after the log's end, more than a log of 100 dives can be) is put in place
// only with --force, and then the log it holds, as the program reads it. All
// of it under the logbook's lock, so nothing is done while the program runs
// on the logbook.
#pragma once

#include <string>

#include "access/reading.h"
#include "commands/command_line.h"

ExitStatus recover_command(const CommandLine& line, CommandOutput& output);

// Asks the user a question to be answered yes or no, once what the command
// has to say so far is out: true for yes. The command's own (the default)
// writes the output and the question, and reads a line from standard input,
// y or yes answering yes; an input that ends is no. Tests put their own.
extern bool (*ask_user)(const std::string& question, CommandOutput& output);
