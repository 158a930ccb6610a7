// The check of a set of tables: the orders that the lookups rely on, over
// the groups that the set has. It works on table values in memory, so that
// the check of the files and the table editor find the same faults.
//
// A set's groups run from A to the highest group that has a time in Table
// 1; a set printed with fewer than 26 groups leaves the others 0 and holds
// in row Z, column Z of Table 2 its longest interval, so that a dive after
// a dive off the tables (which counts as group Z) gets no residual time
// from Table 3 until that interval has passed.
#pragma once

#include <cstdint>

#include "tables/dive_tables.h"

// Which rule a finding breaks.
enum class TableRule : uint8_t {
  DEPTH_NOT_POSITIVE,         // a depth of Table 1 or 3 in use is 0 or below
  DEPTH_NOT_DEEPER,           // a depth is not deeper than the one before it
  TIME_LESS_THAN_BELOW,       // Table 1 or 3: a time below that of the group under it
  TIME_SAME_AS_BELOW,         // Table 1: a time that a lower group already has (a note)
  TIME_HOLE,                  // Table 1: a 0 between two times of a column
  TIME_NEGATIVE,              // Table 1 or 3: a time below 0
  TIME_MORE_THAN_SHALLOWER,   // Table 1 or 3: a time above that of a shallower depth
  TIME_OF_NO_GROUP,           // Table 3: a time of a group the set does not have
  INTERVAL_NOT_H_MM,          // Table 2: no hours * 100 + minutes 0-59
  INTERVAL_ZERO,              // Table 2: no interval where the lookups need one
  INTERVAL_LESS_THAN_BEFORE,  // Table 2: shorter than the group before in its row
  INTERVAL_SAME_AS_BEFORE,    // Table 2: as long as the group before in its row (a note)
  INTERVAL_LESS_THAN_LOWER,   // Table 2: less than a lower starting group's
  INTERVAL_OF_NO_GROUP,       // Table 2: an interval in a row of a group the set does not have
  ROW_Z_SHORT,                // Table 2: row Z, column Z below the set's longest interval
  VALUE_BEYOND_16_BITS,       // a number of a file that the reader held at the 16-bit limit
};

// An error makes a lookup give a wrong or an impossible result; a note is
// a value that is allowed but unusual, worth a second look.
enum class TableSeverity : uint8_t { ERROR, NOTE };

TableSeverity severity_of(TableRule rule);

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
  TableSeverity severity;
  int16_t value;        // the entry itself
  int16_t other;        // the entry it is compared with; ROW_Z_SHORT: the longest interval
  int8_t other_index;   // that entry's group index, depth column or depth row;
                        // TIME_OF_NO_GROUP, INTERVAL_OF_NO_GROUP: the set's highest group
  int16_t depth;        // the depth of the entry's column or row
  int16_t other_depth;  // Tables 1 and 3: the shallower depth compared with
  // VALUE_BEYOND_16_BITS: the number as the file has it, in the reader's
  // record (which lives until the next read of that table).
  const char* written;
};

// Room for every finding the rules can give on one set of tables.
constexpr int TABLE_FINDINGS_CAPACITY = 4096;

struct TableFindings {
  int count;
  int errors;
  int notes;
  TableFinding found[TABLE_FINDINGS_CAPACITY];
};

// Which tables to check: a table whose file could not be read in its order
// is left out. Without Table 1 the set's groups are not known: the rules on
// the groups a set lacks are left out then, and the rows of Table 2 that
// hold an interval are judged as rows of the set.
struct TablesToCheck {
  bool table[3];
  // The readers' records of the files the tables were read from, for the
  // numbers that they held at the 16-bit limit (each one an error as long as
  // its cell holds that limit); null where a table was not read from a file.
  const TableReadRecord* read[3];
};

// Runs every rule over the tables; the findings come table by table.
void check_tables(const DiveTables& tables, const TablesToCheck& which, TableFindings& findings);

// The highest group index that has a time in Table 1; -1 when none has.
int highest_table_group(const DiveTables& tables);

// The finding in words, one line without a line end. Returns the length
// written.
int finding_text(const TableFinding& finding, char* text, int size);
