// The configuration file: the table name and the two diver names.
#pragma once

#include "core/logbook.h"

// Results of read_configuration_file; start-up only tells 0 from the rest.
constexpr int CONFIG_OK = 0;
constexpr int CONFIG_NOT_OPENED = 1;
constexpr int CONFIG_NAME_MISSING = 2;  // the file ends where a name belongs
constexpr int CONFIG_NAME_TOO_LONG = 3;
constexpr int CONFIG_NAME_UNSAFE = 4;
constexpr int CONFIG_NO_TABLE_KEYWORD = 5;
constexpr int CONFIG_NO_DIVER_KEYWORD = 6;
constexpr int CONFIG_NO_SECOND_DIVER_KEYWORD = 7;
constexpr int CONFIG_SAME_DIVER_NAMES = 8;

// Reads tavro.cfg into table_name and both diver names. 0 on success, else
// non-zero after printing its own message on the start-up screen.
int read_configuration_file();

// Whether a token can serve as a table or diver name. length is the whole
// length of the token as scan_token counted it; holder holds its first
// NAME_SIZE - 1 characters.
constexpr int NAME_OK = 0;
constexpr int NAME_TOO_LONG = 1;       // more than NAME_SIZE - 1 characters
constexpr int NAME_NOT_A_FILE = 2;     // empty or holding '/': no file in this directory
constexpr int NAME_HAS_ZERO_BYTE = 3;  // the token holds a zero byte
// A diver name: its data file is written, so it must name a plain file in
// the current directory.
int check_name(const char* holder, int length);
// A table name: its files are only read, so it may lead into another
// directory ("tables/demo" reads tables/demo1.tab ...).
int check_table_name(const char* holder, int length);
