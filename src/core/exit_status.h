// The exit statuses of tavro and of its commands: one list, one name for
// each number. The program ends with the status of the step that failed;
// a command with its own, in the manner of sysexits.h from 64 on.
#pragma once

enum class ExitStatus : int {
  // A normal end, with or without saving; a command done.
  DONE = 0,
  // Not all was done as asked: the input ended before the user quit, so
  // nothing was saved (tavro, tavro tables); check found errors; export or
  // import left dives out, or they do not fit; recover found nothing.
  NOT_ALL_DONE = 1,
  // Started without a terminal.
  NO_TERMINAL = 2,
  // Another TAVRO has the logbook open; nothing was read or written.
  LOGBOOK_IN_USE = 3,
  // tavro.cfg could not be read, or the dive data could not be saved.
  CONFIGURATION_OR_SAVE_FAILED = 5,
  DIVE_DATA_NOT_READ = 6,
  TABLE1_NOT_READ = 7,
  TABLE2_NOT_READ = 8,
  TABLE3_NOT_READ = 9,
  // A command: a wrong command line.
  USAGE_ERROR = 64,
  // import: the file is no UDDF or CSV that can be read.
  INPUT_NOT_READ = 65,
  // A failure of the command itself, or the commands could not be started.
  INTERNAL_ERROR = 70,
  // init: a file exists or cannot be created.
  FILE_EXISTS = 73,
  // A command's output (or, for import and recover, the log) not written.
  OUTPUT_NOT_WRITTEN = 74,
};

// The status of Table 1, 2 or 3 not read.
constexpr ExitStatus table_not_read(int table) {
  return table == 1   ? ExitStatus::TABLE1_NOT_READ
         : table == 2 ? ExitStatus::TABLE2_NOT_READ
                      : ExitStatus::TABLE3_NOT_READ;
}

// The status as the process ends with it.
constexpr int exit_status_of(ExitStatus status) {
  return static_cast<int>(status);
}
