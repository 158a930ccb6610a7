// The configuration file: the table name and the two diver names.
#pragma once

#include "core/logbook.h"

// Results of read_configuration_file; start-up only tells OK from the rest.
enum class ConfigRead {
  OK = 0,
  NOT_OPENED = 1,
  NAME_MISSING = 2,  // the file ends where a name belongs
  NAME_TOO_LONG = 3,
  NAME_UNSAFE = 4,
  NO_TABLE_KEYWORD = 5,
  NO_DIVER_KEYWORD = 6,
  NO_SECOND_DIVER_KEYWORD = 7,
  SAME_DIVER_NAMES = 8,
};

// Reads tavro.cfg into table_name and both diver names. OK, or the failure
// after its message.
ConfigRead read_configuration_file();

// Whether a token can serve as a table or diver name. length is the whole
// length of the token as scan_token counted it; holder holds its first
// NAME_SIZE - 1 characters.
enum class NameCheck {
  OK = 0,
  TOO_LONG = 1,       // more than NAME_SIZE - 1 characters
  NOT_A_FILE = 2,     // empty or holding '/': no file in this directory
  HAS_ZERO_BYTE = 3,  // the token holds a zero byte
};
// A diver name: its data file is written, so it must name a plain file in
// the current directory.
NameCheck check_name(const char* holder, int length);
// A table name: its files are only read, so it may lead into another
// directory ("tables/demo" reads tables/demo1.tab ...).
NameCheck check_table_name(const char* holder, int length);
