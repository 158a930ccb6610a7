// The table files as text, and their names.
#pragma once

#include "tables/dive_tables.h"

// Room for a table file's name: the table name, the digit, ".tab" and the
// terminator.
constexpr int TABLE_FILE_NAME_SIZE = NAME_SIZE + 6;

// table_name (at most NAME_SIZE bytes, a terminator not needed) followed by
// the digit (1, 2 or 3) and ".tab", into name (TABLE_FILE_NAME_SIZE bytes).
void table_file_name(const char* table_name, int table, char* name);

// Room for the longest table file text.
constexpr int TABLE_TEXT_SIZE = 8192;

// Table 1, 2 or 3 as its file holds it, in the order the reader reads it:
// one row a line, the numbers right-aligned in columns as wide as the widest
// of the table, Tables 2 and 3 under their line of letters Z..A. Returns the
// length written into text (size bytes), or -1 when it does not fit.
int table_file_text(const DiveTables& tables, int table, char* text, int size);
