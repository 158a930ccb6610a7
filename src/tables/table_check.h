// The check of a set of tables: the orders that the lookups rely on, and the
// agreement of Table 3 with Table 1. It works on table values in memory, so
// that the check of the files and the table editor find the same faults.
#pragma once

#include <cstdint>

#include "tables/dive_tables.h"

// Which rule a finding breaks.
enum class TableRule : uint8_t {
  DEPTH_NOT_POSITIVE,         // a depth of Table 1 or 3 is 0 or below
  DEPTH_NOT_DEEPER,           // a depth is not deeper than the one before it
  TIME_LESS_THAN_BELOW,       // Table 1 or 3: a time below that of the group under it
  TIME_SAME_AS_BELOW,         // Table 1: a time that a lower group already has
  TIME_HOLE,                  // Table 1: a 0 under the times of higher groups
  TIME_NEGATIVE,              // Table 1 or 3: a time below 0
  TIME_MORE_THAN_SHALLOWER,   // Table 1 or 3: a time above that of a shallower depth
  INTERVAL_NOT_H_MM,          // Table 2: no hours * 100 + minutes 0-59
  INTERVAL_NOT_LONGER,        // Table 2: not longer than the group before in its row
  INTERVAL_LESS_THAN_LOWER,   // Table 2: less than the lower starting group's
  RESIDUAL_MORE_THAN_TABLE1,  // Table 3: more than Table 1 allows the group there
};

// Where a finding stands, in the tables' own indices. table is 1, 2 or 3.
// Table 1: row -1 is the depth row (column = depth column), rows 0..25 the
// groups A..Z. Table 2: row = starting group index, column c = group 'Z' - c.
// Table 3: column -1 is a row's depth, columns 0..25 the groups 'Z' - c.
struct TableCell {
  int8_t table;
  int8_t row;
  int8_t column;
};

// One fault, with the values its message names.
struct TableFinding {
  TableCell cell;
  TableRule rule;
  int16_t value;        // the entry itself
  int16_t other;        // the entry it is compared with
  int8_t other_index;   // that entry's group index, depth column or depth row
  int16_t depth;        // the depth of the entry's column or row
  int16_t other_depth;  // Tables 1 and 3: the shallower depth compared with
};

// Room for every finding the rules can give on one set of tables.
constexpr int TABLE_FINDINGS_CAPACITY = 4096;

struct TableFindings {
  int count;
  TableFinding found[TABLE_FINDINGS_CAPACITY];
};

// Which tables to check: a table whose file could not be read in its order
// is left out, and Table 3 is compared with Table 1 only when both are
// checked and their depths are in order.
struct TablesToCheck {
  bool table[3];
};

// Runs every rule over the tables; the findings come table by table.
void check_tables(const DiveTables& tables, const TablesToCheck& which, TableFindings& findings);

// The finding in words, one line without a line end. table1_file names
// Table 1 where Table 3 is compared with it. Returns the length written.
int finding_text(const TableFinding& finding, const char* table1_file, char* text, int size);
