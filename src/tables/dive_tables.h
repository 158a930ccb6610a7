// The three dive tables, their lookups and the recalculation of a diver's
// chain of repetitive-dive figures.
#pragma once

#include <cstdint>

#include "core/logbook.h"

constexpr int DEPTH_COLUMNS = 12;
constexpr int GROUP_COUNT = 26;

// Pressure group values besides 'A'..'Z'.
constexpr char GROUP_NONE = '-';
constexpr char GROUP_NOT_WORKED_OUT = ' ';
constexpr char GROUP_OFF_DEPTH = 25;  // deeper than Table 1's deepest column
constexpr char GROUP_OFF_TIME = 15;   // longer than Table 1's 'Z' entry
constexpr int RNT_OFF_TABLE = 999;

// Columns c of Tables 2 and 3 belong to group 'Z' - c.
struct DiveTables {
  int16_t table1_depths[DEPTH_COLUMNS];
  int16_t table1_times[GROUP_COUNT][DEPTH_COLUMNS];
  int16_t table2_intervals[GROUP_COUNT][GROUP_COUNT];
  int16_t table3_depths[DEPTH_COLUMNS];
  int16_t table3_times[DEPTH_COLUMNS][GROUP_COUNT];
};

// The one set of tables of the program.
extern DiveTables dive_tables;

// Table 1, 2 or 3 of from into to, the other tables left as they are.
void copy_table(DiveTables& to, const DiveTables& from, int table);

// What the table readers return: READ, or the code of the failure after its
// message has been reported (core/report_sink.h). A missing Table 3 file has
// Table 2's code.
enum class TableRead {
  READ = 0,
  TABLE1_NOT_OPENED = 31,
  TABLE2_OR_3_NOT_OPENED = 32,
  TABLE1_WRONG_ROW_LETTER = 41,   // a letter of the first column
  TABLE2_WRONG_HEAD_LETTER = 42,  // a letter of the first line
  TABLE3_WRONG_HEAD_LETTER = 43,
  TABLE2_WRONG_ROW_LETTER = 52,
};

// Read table_name + "1.tab", "2.tab", "3.tab". A file that ends where a
// letter is expected shows '?' as the letter found.
TableRead read_table1();
TableRead read_table2();
TableRead read_table3();
// The reader of Table 1, 2 or 3.
TableRead read_table(int table);
// Table 1, 2 or 3 read from the file at path (a recovery file of its table
// file, say) in place of its own file, as that table's reader reads it.
TableRead read_table_at(int table, const char* path);

// ---- What the readers saw of a file ---------------------------------------------------

// The first fault in the make of a table file. Numbers are never checked: a
// reader reads on past some faults (a row one number short leaves its last
// entry 0) and stops at the letter check that others upset.
enum class TableFault : uint8_t {
  NONE,
  NOT_A_NUMBER,         // a token that is no number where one was due
  NUMBERS_TOO_FEW,      // a letter came before the row had all its numbers
  NUMBERS_TOO_MANY,     // more numbers where the next row's letter was due
  NUMBERS_AFTER_TABLE,  // numbers after the last row, which are not read
  ENDS_IN_ROW,          // the file ends among a row's numbers
  ENDS_BEFORE_ROW,      // the file ends where a row's letter was due
  ENDS_IN_FIRST_LINE,   // the file ends among the letters of the first line
};

// The bytes of a token that is no number kept for a message.
constexpr int TABLE_TOKEN_KEPT = 20;

struct TableFileFault {
  TableFault kind;
  int line;
  // The row it concerns: in Table 1 -1 for the depth row and 0..25 for the
  // rows of the groups A..Z, in Table 2 0..25, in Table 3 the depth rows
  // 0..11. NUMBERS_TOO_MANY names the row that has them.
  int8_t row;
  // What the row has (numbers, or letters of the first line) and what it
  // should have. NUMBERS_TOO_MANY and NUMBERS_AFTER_TABLE count the numbers
  // that follow the row as its own.
  int found;
  int expected;
  char token[TABLE_TOKEN_KEPT + 1];  // NOT_A_NUMBER: the token, cut short
};

// Why a reader stopped at a letter check that failed.
enum class TableStop : uint8_t {
  NONE,             // it did not (or the file could not be opened)
  WRONG_LETTER,     // another character stood where the letter was due
  NOT_A_NUMBER,     // a token that is no number, which stopped the numbers before it
  NUMBER_TOO_MANY,  // a number of a row that has too many
  EARLY_END,        // the end of the file
};

// A line below the first line of Table 3 that holds tokens, and how many.
struct TableFileLine {
  int line;
  int tokens;
};

// A number of the file beyond the 16-bit range, which the reader held at
// the limit, as the file has it: its sign and digits, the first
// TABLE_NUMBER_KEPT of them, "..." after them where there are more.
constexpr int TABLE_NUMBER_KEPT = 24;
struct TableClampedNumber {
  int8_t row;     // as TableCell in tables/table_check.h: Table 1 row -1 and
  int8_t column;  // Table 3 column -1 are the depths
  char written[TABLE_NUMBER_KEPT + 4];
};
// Room for every entry of the largest table.
constexpr int TABLE_CLAMPED_CAPACITY = GROUP_COUNT * GROUP_COUNT;

// What a reader noted of its file as it read it; lines count from 1.
struct TableReadRecord {
  // The line of every entry: Table 1's depths by column, Table 3's by row.
  int depth_line[DEPTH_COLUMNS];
  // The line of each row's letter (Tables 1 and 2) or depth (Table 3).
  int row_line[GROUP_COUNT];
  // Table 1 [group][depth column], Table 2 [starting group][column], Table
  // 3 [depth row][column]. An entry that could not be read (it stays 0) has
  // the line of the last token read before it.
  int entry_line[GROUP_COUNT][GROUP_COUNT];
  TableFileFault fault;  // the first one
  TableStop stop;
  // The line of the letter check that failed: of the character read, at the
  // end of the file of the last token read; 0 when none failed.
  int stop_line;
  // Table 3, once its first line is read: the lines from there to the end of
  // the file that hold tokens, body_line_count of them (one more than its
  // rows where there are more), the first DEPTH_COLUMNS of them in body_lines.
  int body_line_count;
  TableFileLine body_lines[DEPTH_COLUMNS];
  // The numbers beyond the 16-bit range, in reading order.
  int clamped_count;
  TableClampedNumber clamped[TABLE_CLAMPED_CAPACITY];
  // Where the table's last entry ends in the file, in bytes; what follows it
  // is not the table's (a note, say). -1 where the reader did not get there.
  long table_end;
};

// The record of the last read of Table 1, 2 or 3; all zeros before one.
const TableReadRecord& table_read_record(int table);

// The group at the end of the dive from its depth and bottom_time +
// residual_nitrogen_time: 'A'..'Z', GROUP_OFF_DEPTH or GROUP_OFF_TIME.
char lookup_table1(const DiveRecord& dive);
// The group still held after the surface interval: 'A'..'Z' or GROUP_NONE.
// The off-table groups count as 'Z'; anything that is no group gives GROUP_NONE.
char lookup_table2(char group, int16_t surface_interval);
// Residual nitrogen minutes of the group at the depth, RNT_OFF_TABLE when the
// table has no entry, 0 for '-', ' ' and anything else that is no letter.
int lookup_table3(char group, int16_t depth);

// Closes an edit of slot k of the diver: marks the dive complete or
// incomplete, appends a fresh empty dive after a completed new one, and
// recomputes the chain from k on. A diver or slot outside the logbook is
// ignored.
void finish_dive_edit(int diver, int k, bool was_new);
// Recomputes slots k, k + 1, ... up to the first free slot or slot 99.
void recalculate_dive_chain(int diver, int k);
