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

// Read table_name + "1.tab", "2.tab", "3.tab". 0 on success, else the code of
// the failure after printing its message.
int read_table1();
int read_table2();
int read_table3();

char lookup_table1(const DiveRecord& dive);
char lookup_table2(char group, int16_t surface_interval);
int lookup_table3(char group, int16_t depth);

// Closes an edit of slot k of the diver: marks the dive complete or
// incomplete, appends a fresh empty dive after a completed new one, and
// recomputes the chain from k on.
void finish_dive_edit(int diver, int k, bool was_new);
void recalculate_dive_chain(int diver, int k);
