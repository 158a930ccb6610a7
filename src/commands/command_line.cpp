#include "commands/command_line.h"

#include <cstddef>

const char VERSION_TEXT[] = "tavro 1.02";

const char USAGE_TEXT[] =
    "Usage: tavro                            the logbook (in a terminal)\n"
    "       tavro export csv [-o FILE] [--date-order dmy|mdy|ymd]\n"
    "                                        every logged dive of both divers as CSV\n"
    "       tavro export uddf DIVER [-o FILE] [--date-order dmy|mdy|ymd]\n"
    "                                        one diver's log as UDDF 3.2.2\n"
    "       tavro init DIVER1 DIVER2 [--table NAME]\n"
    "                                        a new logbook here, its tables empty\n"
    "       tavro tables                     the tables of tavro.cfg, in an editor\n"
    "       tavro check                      the tables named in tavro.cfg, checked\n"
    "       tavro stats [--date-order dmy|mdy|ymd]\n"
    "                                        a summary per diver\n"
    "       tavro import uddf FILE DIVER [--dry-run] [--date-order dmy|mdy|ymd]\n"
    "                                        a UDDF file's dives into a diver's log\n"
    "       tavro import csv FILE [--dry-run]\n"
    "                                        dives from a CSV file of export csv\n"
    "       tavro recover [DIVER]            the recovery files of unsaved dives;\n"
    "                                        DIVER's newest one in place of the log\n"
    "       tavro print [DIVER...] [-o FILE] [--paper a4|a5|letter]\n"
    "                   [--layout pages|list|summary|all] [--dives N-M]\n"
    "                   [--first-number N] [--earlier-time H:MM]\n"
    "                   [--date-order dmy|mdy|ymd]\n"
    "                                        the logbook as PDF: a summary, a list\n"
    "                                        of the dives, a page per dive to sign\n"
    "       tavro --help | -h                this text\n"
    "       tavro --version                  the version\n"
    "\n"
    "The commands read the files of the current directory; only import and\n"
    "recover DIVER (a diver's data file, the old one kept as NAME.dat.bak), init\n"
    "(new files only) and tables (the table files you save) change any. Output\n"
    "goes to standard output (-o FILE: to FILE, replaced whole;\n"
    "-o - is standard output), messages to standard error; -- ends the options.\n"
    "print writes no PDF to a terminal.\n"
    "Dates are read as D.M.YY, D.M.YYYY, D/M/YY, D/M/YYYY or YYYY-MM-DD;\n"
    "--date-order mdy or ymd reorders the numeric forms.\n"
    "\n"
    "Exit status: 0 done; 1 check found faults, export uddf left out a dive whose\n"
    "date cannot be read, import left dives out or found no room for them, or\n"
    "recover found no recovery file of DIVER; tables: 1 the terminal hung up\n"
    "(nothing more saved), 2 no terminal; 3 the logbook is in use; 5 tavro.cfg\n"
    "not read; 6 dive data not read; 7, 8, 9 Table 1, 2, 3 not read;\n"
    "64 wrong command line (print: also an output that is a terminal); 65 the\n"
    "file to import not read; 70 the command failed; 73 init: a file exists or\n"
    "cannot be created; 74 output not written (import: the log not saved).\n";

namespace {

bool is_help(const std::string& argument) {
  return argument == "-h" || argument == "--help";
}

CommandLine usage_error(const std::string& error) {
  CommandLine line;
  line.kind = CommandKind::USAGE_ERROR;
  line.error = error;
  return line;
}

// The options and arguments after the command's own words.
CommandLine read_options(CommandLine line, const std::vector<std::string>& arguments,
                         std::size_t first, const std::string& command) {
  const bool exports =
      line.kind == CommandKind::EXPORT_CSV || line.kind == CommandKind::EXPORT_UDDF;
  const bool imports =
      line.kind == CommandKind::IMPORT_UDDF || line.kind == CommandKind::IMPORT_CSV;
  const bool reads_dates =
      exports || line.kind == CommandKind::STATS || line.kind == CommandKind::IMPORT_UDDF;
  bool have_dry_run = false;
  bool have_input = false;
  bool have_output = false;
  bool have_date_order = false;
  bool have_diver = false;
  bool have_second_diver = false;
  bool have_table = false;
  bool options_ended = false;
  for (std::size_t i = first; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (!options_ended) {
      if (a == "--") {  // what follows is no option: a diver's name may begin with '-'
        options_ended = true;
        continue;
      }
      if (a == "-o" && exports) {
        if (have_output) return usage_error("-o is given twice");
        if (i + 1 >= arguments.size() || arguments[i + 1].empty())
          return usage_error("-o needs a file name");
        line.output_file = arguments[++i];
        if (line.output_file == "-") line.output_file.clear();  // standard output
        have_output = true;
        continue;
      }
      if ((a == "--date-order" || a.rfind("--date-order=", 0) == 0) && reads_dates) {
        if (have_date_order) return usage_error("--date-order is given twice");
        std::string value;
        if (a == "--date-order") {
          if (i + 1 >= arguments.size()) return usage_error("--date-order needs dmy, mdy or ymd");
          value = arguments[++i];
        } else {
          value = a.substr(a.find('=') + 1);
        }
        if (!read_date_order(value, line.date_order))
          return usage_error("--date-order takes dmy, mdy or ymd, not '" + value + "'");
        have_date_order = true;
        continue;
      }
      if ((a == "--table" || a.rfind("--table=", 0) == 0) && line.kind == CommandKind::INIT) {
        if (have_table) return usage_error("--table is given twice");
        if (a == "--table") {
          if (i + 1 >= arguments.size()) return usage_error("--table needs a name");
          line.table_name = arguments[++i];
        } else {
          line.table_name = a.substr(a.find('=') + 1);
        }
        if (line.table_name.empty()) return usage_error("--table needs a name");
        have_table = true;
        continue;
      }
      if (a == "--dry-run" && imports) {
        if (have_dry_run) return usage_error("--dry-run is given twice");
        line.dry_run = have_dry_run = true;
        continue;
      }
      if (!a.empty() && a[0] == '-')
        return usage_error("unknown option '" + a + "' for " + command);
    }
    if (imports && !have_input) {
      line.input_file = a;
      have_input = true;
    } else if ((line.kind == CommandKind::EXPORT_UDDF || line.kind == CommandKind::IMPORT_UDDF ||
                line.kind == CommandKind::INIT) &&
               !have_diver) {
      line.diver = a;
      have_diver = true;
    } else if (line.kind == CommandKind::INIT && !have_second_diver) {
      line.second_diver = a;
      have_second_diver = true;
    } else {
      return usage_error("unexpected argument '" + a + "' for " + command);
    }
  }
  if (line.kind == CommandKind::EXPORT_UDDF && !have_diver)
    return usage_error("export uddf needs the name of a diver");
  if (line.kind == CommandKind::INIT && !have_second_diver)
    return usage_error("init needs the names of two divers");
  if (imports && !have_input) return usage_error(command + " needs the file to import");
  if (line.kind == CommandKind::IMPORT_UDDF && !have_diver)
    return usage_error("import uddf needs the name of the diver whose log takes the dives");
  return line;
}

}  // namespace

bool read_date_order(const std::string& value, DateOrder& order) {
  if (value == "dmy") {
    order = DateOrder::DMY;
  } else if (value == "mdy") {
    order = DateOrder::MDY;
  } else if (value == "ymd") {
    order = DateOrder::YMD;
  } else {
    return false;
  }
  return true;
}

CommandLine parse_command_line(const std::vector<std::string>& arguments) {
  for (const std::string& a : arguments) {
    if (a == "--") break;  // what follows is no option
    if (is_help(a)) {
      CommandLine line;
      line.kind = CommandKind::HELP;
      return line;
    }
  }
  if (arguments.empty()) return usage_error("no command");
  const std::string& command = arguments[0];
  CommandLine line;
  if (command == "--version") {
    if (arguments.size() > 1) return usage_error("--version takes no arguments");
    line.kind = CommandKind::VERSION;
    return line;
  }
  if (command == "check") {
    line.kind = CommandKind::CHECK;
    return read_options(line, arguments, 1, "check");
  }
  if (command == "init" || command == "tables") {
    line.kind = command == "init" ? CommandKind::INIT : CommandKind::TABLES;
    return read_options(line, arguments, 1, command);
  }
  if (command == "stats") {
    line.kind = CommandKind::STATS;
    return read_options(line, arguments, 1, "stats");
  }
  if (command == "recover") {
    line.kind = CommandKind::RECOVER;
    if (arguments.size() > 2) return usage_error("recover takes at most one diver");
    if (arguments.size() == 2) {
      if (arguments[1].empty() || arguments[1][0] == '-')
        return usage_error("unknown option '" + arguments[1] + "' for recover");
      line.diver = arguments[1];
    }
    return line;
  }
  if (command == "print") {
    line.kind = CommandKind::PRINT;
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    if (!read_print_arguments(rest, line.print, line.error)) return usage_error(line.error);
    return line;
  }
  if (command == "export") {
    if (arguments.size() < 2) return usage_error("export needs a format: csv or uddf");
    if (arguments[1] == "csv") {
      line.kind = CommandKind::EXPORT_CSV;
      return read_options(line, arguments, 2, "export csv");
    }
    if (arguments[1] == "uddf") {
      line.kind = CommandKind::EXPORT_UDDF;
      return read_options(line, arguments, 2, "export uddf");
    }
    return usage_error("unknown export format '" + arguments[1] + "' (csv or uddf)");
  }
  if (command == "import") {
    if (arguments.size() < 2) return usage_error("import needs a format: uddf or csv");
    if (arguments[1] == "uddf") {
      line.kind = CommandKind::IMPORT_UDDF;
      return read_options(line, arguments, 2, "import uddf");
    }
    if (arguments[1] == "csv") {
      line.kind = CommandKind::IMPORT_CSV;
      return read_options(line, arguments, 2, "import csv");
    }
    return usage_error("unknown import format '" + arguments[1] + "' (uddf or csv)");
  }
  if (!command.empty() && command[0] == '-') return usage_error("unknown option '" + command + "'");
  return usage_error("unknown command '" + command + "'");
}
