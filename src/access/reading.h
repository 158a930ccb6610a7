// Reading the logbook's files for a command, through the program's own
// readers and without a terminal.
//
// The readers report through the commands' own sink (core/report_sink.h):
// each error or warning becomes one plain line of UTF-8 on standard error.
// Start-up's account of its progress is left out, and a reader that would
// wait for a key or ask a question does not wait and gets no answer.
#pragma once

#include <string>
#include <vector>

#include "core/cp437.h"
#include "core/exit_status.h"

// What a command gives back: its output and its messages (UTF-8 lines).
struct CommandOutput {
  std::string out;
  std::string err;
};

// Empties the logbook and the tables, as at the program's start.
void reset_for_command();

// Has the readers report to the command from here on, and forgets what they
// reported so far, so that what a reader says next can be told apart.
void clear_reader_messages();
// The messages reported since clear_reader_messages, each a line turned from
// code page 437 into UTF-8.
std::vector<std::string> reader_messages();
// Adds those messages to err, each as a line "tavro: ...".
void add_reader_messages(CommandOutput& output);

// The whole of a regular file, opened as the readers open a data file (a
// directory, a pipe or a device is refused, and nothing blocks); false with
// the reason in why otherwise.
bool read_regular_file(const std::string& path, std::string& bytes, std::string& why);

// Whether anything stands under the name: a file, a directory, a link (also
// one that points nowhere); true also where it cannot be told.
bool name_taken(const std::string& name);

// Reads tavro.cfg into the logbook. ExitStatus::DONE, or
// ExitStatus::CONFIGURATION_OR_SAVE_FAILED after the reader's message on err.
ExitStatus read_configuration_for_command(CommandOutput& output);

// Reads tavro.cfg and both divers' data files into the logbook. A data file
// that is missing or cannot be opened ends the command here, before the
// reader would offer to begin a new diver: ExitStatus::DIVE_DATA_NOT_READ with a
// message. A warning about a damaged file goes to err and reading goes on.
ExitStatus read_logbook_for_command(CommandOutput& output);

// Reads the three tables named in tavro.cfg (read first). ExitStatus::DONE,
// or the status of the first table not read after the reader's message on err.
ExitStatus read_tables_for_command(CommandOutput& output);

// The logbook's own files that the command has read or would write when it
// saved (tavro.cfg, the data files under the configured names and under the
// names their headers give, the tables), which no command ever writes.
const std::vector<std::string>& logbook_file_names();
