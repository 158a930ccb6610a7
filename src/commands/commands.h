// The commands beside the logbook, started by arguments: tavro export,
// init, tables, check, stats, import, recover, --help and --version, each a
// row of the command table (COMMANDS in commands.cpp, command_line.h).
//
// They read the files of the current directory through the program's own
// readers and write no data file, but for the imports (import_command.h),
// which save the logs they bring dives into, recover DIVER (recover.h),
// tavro init, which writes new files only, and tavro tables, which saves the
// table files (table_editor/tables_command.h). Their output goes to standard
// output (or, with -o, replaces FILE whole, as a save replaces a data file),
// their messages to standard error. Except tavro tables, the table editor,
// they never ask a question, never wait for a key and never take the
// terminal over. The exit statuses are in core/exit_status.h.
#pragma once

#include <string>
#include <vector>

#include "access/reading.h"

// tavro tables: the table editor, which needs the terminal and lives beside
// the logbook program (table_editor/tables_command.h). The executable that
// has it sets this in its main.cpp; the batch commands know no terminal.
extern ExitStatus (*run_table_editor_command)(CommandOutput& output);

struct CommandLine;
// The command's output: without -o into output.out, else replacing the file
// of -o, as a save replaces a data file (a temporary file beside it, synced,
// renamed over it). One of the logbook's own files is refused
// (ExitStatus::USAGE_ERROR); a failed write is ExitStatus::OUTPUT_NOT_WRITTEN,
// with the reason on err.
ExitStatus write_output(const CommandLine& line, const std::string& text, CommandOutput& output);

// Runs the command of the arguments (those after the program's name); the
// output and the messages are left in output, except that -o FILE writes
// FILE. Returns the exit status.
ExitStatus run_command(const std::vector<std::string>& arguments, CommandOutput& output);

// run_command on the real standard output and standard error.
int run_command_line(int argc, char** argv);
