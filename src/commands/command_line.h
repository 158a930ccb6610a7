// The command line of the commands beside the logbook. Every command is a
// row of one table (COMMANDS, in commands.cpp): its name, its arguments, its
// options, its line of the usage and its function. The usage that --help
// prints, the dispatch and the reading of the options all come from it:
// adding a command is adding its row.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "access/reading.h"
#include "exchange/dive_values.h"
#include "print/print_logbook.h"

struct CommandRow;

// What the command line says, for the command's function.
struct CommandLine {
  const CommandRow* command = nullptr;  // none: error says what was wrong
  std::string diver;  // export and import uddf, recover: the diver whose log it is; init: the first
  std::string second_diver;           // init
  std::string table_name = "tables";  // init: --table NAME
  std::string output_file;            // -o FILE; empty for standard output
  std::string input_file;             // import: the file whose dives are brought in
  bool dry_run = false;               // import --dry-run: the report only, nothing written
  DateOrder date_order = DateOrder::DMY;
  // print: --paper (else the locale's), --layout, --dives N-M (the log's
  // numbers), --first-number, --earlier-time (in minutes)
  bool paper_given = false;
  Paper paper = Paper::A4;
  PrintLayout layout = PrintLayout::ALL;
  bool dives_given = false;
  int first_dive = 1, last_dive = DIVE_CAPACITY;
  int first_number = 1;
  long earlier_bottom_time = 0;
  std::string error;        // without a command: what was wrong, one line
  bool show_usage = false;  // with error: the usage follows it
};

// One argument of a command that is no option: "FILE", or "[DIVER]" for one
// that may be left out (only at the end). An optional argument given empty
// is refused as missing.
struct OperandRow {
  const char* name;
  std::string CommandLine::*value;
  const char* needs;  // "import uddf needs the file to import"
};

constexpr int MOST_OPERANDS = 2;

struct CommandRow {
  // The command's words, "stats" or "export csv"; "--help | -h" for a name
  // with another one.
  const char* name;
  OperandRow operands[MOST_OPERANDS];
  // The options it takes, by name, in the order the usage shows them: "-o
  // --date-order" (the options themselves are in command_line.cpp).
  const char* options;
  // Its line of the usage, after the synopsis; '\n' between the lines.
  const char* purpose;
  ExitStatus (*run)(const CommandLine& line, CommandOutput& output);
  // What an argument too many is told, if not "unexpected argument 'X' for NAME".
  const char* too_many = nullptr;
  // The command wherever it stands before "--", whatever the other words are.
  bool anywhere = false;
};

// The table itself (commands.cpp): the commands in the order of the usage.
extern const CommandRow COMMANDS[];
extern const std::size_t COMMAND_COUNT;
// What --help prints after the commands (commands.cpp).
extern const char USAGE_NOTES[];

// Reads the arguments after the program's name.
CommandLine parse_command_line(const std::vector<std::string>& arguments);

// The usage text, each line ending in "\n".
std::string usage_text();
