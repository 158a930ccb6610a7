// The three table lookups. Pure functions of their arguments and the tables;
// off-table cases come back as marker values, never as errors. A group
// character that is no group (a damaged data file can bring any byte) is
// treated as no group, so no table is ever read outside its bounds.
#include "tables/dive_tables.h"

namespace {

bool is_group_letter(char group) {
  return group >= 'A' && group <= 'Z';
}

// The first of the 12 depths that is at least depth, or DEPTH_COLUMNS.
int depth_index(const int16_t (&depths)[DEPTH_COLUMNS], int16_t depth) {
  int i = 0;
  while (i < DEPTH_COLUMNS && depths[i] < depth) ++i;
  return i;
}

}  // namespace

char lookup_table1(const DiveRecord& dive) {
  const int column = depth_index(dive_tables.table1_depths, dive.depth);
  if (column == DEPTH_COLUMNS) return GROUP_OFF_DEPTH;
  // Added in int: a huge bottom time from a data file must not wrap round
  // into a small one.
  const int time = dive.bottom_time + dive.residual_nitrogen_time;
  for (int g = 0; g < GROUP_COUNT; ++g)
    if (dive_tables.table1_times[g][column] >= time) return static_cast<char>('A' + g);
  return GROUP_OFF_TIME;
}

char lookup_table2(char group, int16_t surface_interval) {
  // A dive that went off Table 1 counts as group 'Z' for the next interval.
  if (group == GROUP_OFF_DEPTH || group == GROUP_OFF_TIME) group = 'Z';
  if (!is_group_letter(group)) return GROUP_NONE;  // '-', ' ' and anything else
  const int row = group - 'A';
  // From the starting group's own column towards 'A'; the columns of higher
  // groups are never read.
  int c = 'Z' - group;
  while (c < GROUP_COUNT && dive_tables.table2_intervals[row][c] < surface_interval) ++c;
  return c == GROUP_COUNT ? GROUP_NONE : static_cast<char>('Z' - c);
}

int lookup_table3(char group, int16_t depth) {
  if (!is_group_letter(group)) return 0;  // '-', ' ' and anything else
  const int row = depth_index(dive_tables.table3_depths, depth);
  if (row == DEPTH_COLUMNS) return RNT_OFF_TABLE;
  const int16_t minutes = dive_tables.table3_times[row]['Z' - group];
  return minutes == 0 ? RNT_OFF_TABLE : minutes;
}
