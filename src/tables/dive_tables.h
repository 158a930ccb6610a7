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
// The line of the file where the last of them stopped at a letter that
// failed its check (at the end of the file, the line of its last token); 0
// when it stopped at none.
int table_read_stop_line();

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
