// The command line of the commands beside the logbook: which command, its
// diver, its output file and the order of the numbers in a date.
#pragma once

#include <string>
#include <vector>

#include "commands/print_command.h"
#include "exchange/dive_values.h"

enum class CommandKind {
  USAGE_ERROR,  // unknown command or option, or a missing or extra argument
  HELP,
  VERSION,
  EXPORT_CSV,
  EXPORT_UDDF,
  CHECK,
  STATS,
  INIT,
  TABLES,
  IMPORT_UDDF,
  IMPORT_CSV,
  RECOVER,
  PRINT,
};

struct CommandLine {
  CommandKind kind = CommandKind::USAGE_ERROR;
  std::string diver;  // export and import uddf, recover: the diver whose log it is; init: the first
  std::string second_diver;           // init
  std::string table_name = "tables";  // init: --table NAME
  std::string output_file;            // -o FILE; empty for standard output
  std::string input_file;             // import: the file whose dives are brought in
  bool dry_run = false;               // import --dry-run: the report only, nothing written
  DateOrder date_order = DateOrder::DMY;
  PrintOptions print;  // print: its options
  std::string error;   // for USAGE_ERROR: what was wrong, one line
};

// The arguments after the program name.
CommandLine parse_command_line(const std::vector<std::string>& arguments);

// dmy, mdy or ymd; false for any other text.
bool read_date_order(const std::string& value, DateOrder& order);

// The usage text, lines ending in "\n".
extern const char USAGE_TEXT[];
// What --version prints, without the line end.
extern const char VERSION_TEXT[];
