/*
 * Checks the three dive tables for entries that contradict their neighbours or that the lookups
 * could not use as meant, and puts a finding into words. check_tables works out from Table 1 how
 * far the groups go, then runs the checks table by table; they report through one Collector, which
 * fills the caller's TableFindings. Where Table 1 is checked, Tables 2 and 3 are judged against
 * its groups, so a change in Table 1 can bring or remove findings in the others. A finding carries
 * bare numbers and indices whose meaning depends on its rule, and finding_text reads them by that
 * rule, so a check and its message must change together.
 */
#include "tables/table_check.h"

#include <cstdio>

namespace {

// Writes straight into the caller's findings. Constructing one sets the counts to 0, which
// discards an earlier run's result, so a run of the checks shares a single Collector.
class Collector {
 public:
  explicit Collector(TableFindings& findings) : findings_(findings) {
    findings_.count = findings_.errors = findings_.notes = 0;
  }

  // Returns the new finding so that the caller can fill in what its rule needs beyond the value.
  // When the array is full it hands out a blank spare instead: the caller may still write to it,
  // but the finding is dropped and none of the counts move.
  TableFinding& add(int table, int row, int column, TableRule rule, int value) {
    static TableFinding spare;
    if (findings_.count >= TABLE_FINDINGS_CAPACITY) return spare = TableFinding{};
    TableFinding& f = findings_.found[findings_.count++];
    f = TableFinding{};
    f.cell = TableCell{static_cast<int8_t>(table), static_cast<int8_t>(row),
                       static_cast<int8_t>(column)};
    f.rule = rule;
    f.severity = severity_of(rule);
    f.value = static_cast<int16_t>(value);
    ++(f.severity == TableSeverity::NOTE ? findings_.notes : findings_.errors);
    return f;
  }

  // A finding that compares the entry with another one.
  TableFinding& add(int table, int row, int column, TableRule rule, int value, int other,
                    int other_index) {
    // What other_index points at is up to the rule: a group in a column of Table 1, a column or a
    // row in other comparisons, and for depths the place of the depth itself.
    TableFinding& f = add(table, row, column, rule, value);
    f.other = static_cast<int16_t>(other);
    f.other_index = static_cast<int8_t>(other_index);
    return f;
  }

 private:
  TableFindings& findings_;
};

constexpr int LAST_GROUP = GROUP_COUNT - 1;

// The groups of the set: A up to top. Where Table 1 is not checked they are
// not known.
struct Groups {
  bool known;
  // -1 where Table 1 holds no time at all; set_has then turns down every group. Not used while
  // known is false.
  int top;
};

// With groups A to L, top is 11: group 11 is in the set and 12 is not. Where the groups are not
// known every group passes, so no entry is blamed for belonging to a missing group.
bool set_has(const Groups& groups, int group) {
  return !groups.known || group <= groups.top;
}

// Depths positive and strictly increasing, each compared with the positive
// depth before it. A depth is in use where it or its cells are not 0, or a
// later depth is in use: trailing depths of 0 whose cells are all 0 make a
// table of fewer depths. The first depth is always in use.
void check_depths(Collector& out, int table, const int16_t* depths, const bool* cells_used) {
  // Finds the last depth in use first, so that unused columns or rows at the end are not reported.
  // With 10, 0, 20 and zeros after them, last is 2: the 0 in the middle is reported, the trailing
  // ones are not.
  int last = 0;
  for (int i = 0; i < DEPTH_COLUMNS; ++i)
    if (depths[i] != 0 || cells_used[i]) last = i;
  int previous = 0;
  bool have_previous = false;
  for (int i = 0; i <= last; ++i) {
    const int d = depths[i];
    // A depth is addressed by -1 in the direction it does not have: row -1 in Table 1, where
    // depths head the columns, and column -1 in Table 3, where they head the rows.
    const int row = table == 1 ? -1 : i;
    const int column = table == 1 ? i : -1;
    if (d <= 0) {
      // other_index holds the depth's own index here, because the message counts columns or rows
      // with it.
      out.add(table, row, column, TableRule::DEPTH_NOT_POSITIVE, d).other_index =
          static_cast<int8_t>(i);
      continue;
    }
    if (have_previous && d <= previous)
      out.add(table, row, column, TableRule::DEPTH_NOT_DEEPER, d, previous, i);
    // Taken over even after a finding, so one wrong depth does not mark all those after it: in 30,
    // 20, 25 only the 20 is reported.
    previous = d;
    have_previous = true;
  }
}

// Two passes: down each depth column, where a higher group must allow more time, then along each
// group's row, where a greater depth must not allow more time than a shallower one.
void check_table1(Collector& out, const DiveTables& t) {
  bool used[DEPTH_COLUMNS] = {};
  for (int g = 0; g < GROUP_COUNT; ++g)
    for (int i = 0; i < DEPTH_COLUMNS; ++i) used[i] |= t.table1_times[g][i] != 0;
  check_depths(out, 1, t.table1_depths, used);
  for (int i = 0; i < DEPTH_COLUMNS; ++i) {
    const int depth = t.table1_depths[i];
    int previous = 0;
    int previous_group = -1;
    int first = -1;
    int last = -1;
    for (int g = 0; g < GROUP_COUNT; ++g) {
      const int time = t.table1_times[g][i];
      if (time == 0) continue;
      // first and last also take in negative times, as those are not 0. In a column without times
      // both stay -1, and the search for holes below then runs over nothing.
      if (first < 0) first = g;
      last = g;
      // A negative time is a fault of its own; the order around it is judged
      // without it.
      if (time < 0) {
        out.add(1, g, i, TableRule::TIME_NEGATIVE, time).depth = static_cast<int16_t>(depth);
        continue;
      }
      // An equal time is allowed, but the higher group never comes out.
      if (previous_group >= 0 && time <= previous)
        out.add(1, g, i,
                time < previous ? TableRule::TIME_LESS_THAN_BELOW : TableRule::TIME_SAME_AS_BELOW,
                time, previous, previous_group)
            .depth = static_cast<int16_t>(depth);
      // The next time is compared with this one even if this one was at fault: in 50, 40, 45 the
      // 40 is reported and the 45 is not.
      previous = time;
      previous_group = g;
    }
    // Zeros before the column's first time and after its last mean groups
    // that the depth does not reach.
    for (int g = first + 1; g < last; ++g)
      if (t.table1_times[g][i] == 0)
        out.add(1, g, i, TableRule::TIME_HOLE, 0).depth = static_cast<int16_t>(depth);
  }
  // Zero and negative times are passed over, so a time is compared with the nearest shallower
  // column that has a positive one. Equal times at two depths are accepted.
  for (int g = 0; g < GROUP_COUNT; ++g) {
    int previous = 0;
    int previous_column = -1;
    for (int i = 0; i < DEPTH_COLUMNS; ++i) {
      const int time = t.table1_times[g][i];
      if (time <= 0) continue;
      if (previous_column >= 0 && time > previous) {
        TableFinding& f =
            out.add(1, g, i, TableRule::TIME_MORE_THAN_SHALLOWER, time, previous, previous_column);
        f.depth = t.table1_depths[i];
        f.other_depth = t.table1_depths[previous_column];
      }
      previous = time;
      previous_column = i;
    }
  }
}

// 159 is 1:59 and passes; 160 would be 60 minutes and fails. 0 passes too, so callers that need an
// interval test for it separately.
bool is_h_mm(int v) {
  return v >= 0 && v % 100 <= 59;
}

// The column of Tables 2 and 3 of a group, and the group of a column.
int column_of(int group) {
  // The mapping is its own inverse: group 0 (A) is column 25 and column 25 is group 0. That is why
  // the same function also turns a column into its group.
  return LAST_GROUP - group;
}

// Whether row r of Table 2 is judged as a row of the set. Row Z of a set
// with fewer groups is one of its own. Where the groups are not known, a row
// is judged that holds an interval where it is read (row Z beyond its
// column Z, as a set of 26 groups has it).
bool judged_row(const DiveTables& t, const Groups& groups, int r) {
  // With fewer than 26 groups this leaves row Z out; check_table2 then judges that row by its own
  // rule.
  if (groups.known) return r <= groups.top;
  // Row Z starts one column later because an interval in its column Z alone is also what a set
  // with fewer groups holds, and so does not show that the set reaches Z.
  for (int c = column_of(r) + (r == LAST_GROUP ? 1 : 0); c < GROUP_COUNT; ++c)
    if (t.table2_intervals[r][c] != 0) return true;
  return false;
}

// The rows of the set, each read from the starting group's own column
// towards A: valid h:mm, not 0, not falling. Returns the longest interval.
int check_table2_rows(Collector& out, const DiveTables& t, const bool* judged) {
  int longest = 0;
  for (int r = 0; r < GROUP_COUNT; ++r) {
    if (!judged[r]) continue;
    int previous = 0;
    int previous_column = -1;
    // The range that lookup_table2 reads: starting group C is row 2 and begins at column 23, then
    // goes on to B and A. Entries left of it are not looked at.
    for (int c = column_of(r); c < GROUP_COUNT; ++c) {
      const int v = t.table2_intervals[r][c];
      if (!is_h_mm(v)) {
        out.add(2, r, c, TableRule::INTERVAL_NOT_H_MM, v);
        continue;
      }
      if (v == 0) {
        out.add(2, r, c, TableRule::INTERVAL_ZERO, v);
        continue;
      }
      // Only valid intervals above 0 count towards the longest, which row Z of a smaller set must
      // reach.
      if (v > longest) longest = v;
      if (previous_column >= 0 && v <= previous)
        out.add(2, r, c,
                v < previous ? TableRule::INTERVAL_LESS_THAN_BEFORE
                             : TableRule::INTERVAL_SAME_AS_BEFORE,
                v, previous, previous_column);
      // A faulty h:mm or a 0 never gets here, so the next interval is compared with the last
      // usable one and its previous_column.
      previous = v;
      previous_column = c;
    }
  }
  return longest;
}

// For a group held, a higher starting group of the set never needs less.
void check_table2_columns(Collector& out, const DiveTables& t, const bool* judged) {
  for (int c = 0; c < GROUP_COUNT; ++c) {
    int previous = 0;
    int previous_row = -1;
    // Starts at the first row that reads this column: column 23, group C, is read from row 2 on.
    // Equal intervals are accepted; rows not judged and entries that check_table2_rows reports on
    // their own are skipped.
    for (int r = column_of(c); r < GROUP_COUNT; ++r) {
      const int v = t.table2_intervals[r][c];
      if (!judged[r] || v <= 0 || !is_h_mm(v)) continue;
      if (previous_row >= 0 && v < previous)
        out.add(2, r, c, TableRule::INTERVAL_LESS_THAN_LOWER, v, previous, previous_row);
      previous = v;
      previous_row = r;
    }
  }
}

void check_table2(Collector& out, const DiveTables& t, const Groups& groups) {
  bool judged[GROUP_COUNT];
  for (int r = 0; r < GROUP_COUNT; ++r) judged[r] = judged_row(t, groups, r);
  const int longest = check_table2_rows(out, t, judged);
  check_table2_columns(out, t, judged);
  // Without known groups there is nothing to compare the rows with, and in a set of 26 groups row
  // Z has been judged as an ordinary row above.
  if (!groups.known || groups.top == LAST_GROUP) return;
  // The rows of the groups that the set lacks are never reached, but row Z
  // is: a dive off the tables counts as group Z for the next interval.
  for (int r = groups.top + 1; r < GROUP_COUNT; ++r)
    for (int c = column_of(r) + (r == LAST_GROUP ? 1 : 0); c < GROUP_COUNT; ++c)
      if (t.table2_intervals[r][c] != 0)
        out.add(2, r, c, TableRule::INTERVAL_OF_NO_GROUP, t.table2_intervals[r][c], 0, groups.top);
  // lookup_table2 takes an off-table dive to this entry first. With the rest of the row 0, a
  // longer surface interval finds no group, so the entry must be no shorter than the longest
  // interval of the set. With 1000 here and 1200 as the longest, a dive off the tables would lose
  // its group before some dives on them.
  const int z = t.table2_intervals[LAST_GROUP][0];
  if (!is_h_mm(z)) {
    out.add(2, LAST_GROUP, 0, TableRule::INTERVAL_NOT_H_MM, z);
  } else if (z < longest) {
    out.add(2, LAST_GROUP, 0, TableRule::ROW_Z_SHORT, z, longest, LAST_GROUP);
  }
}

void check_table3(Collector& out, const DiveTables& t, const Groups& groups) {
  bool used[DEPTH_COLUMNS] = {};
  for (int r = 0; r < DEPTH_COLUMNS; ++r)
    for (int c = 0; c < GROUP_COUNT; ++c) used[r] |= t.table3_times[r][c] != 0;
  check_depths(out, 3, t.table3_depths, used);
  for (int r = 0; r < DEPTH_COLUMNS; ++r) {
    const int16_t depth = t.table3_depths[r];
    int previous = 0;
    int previous_column = -1;
    // From column 25, group A, to column 0, group Z, so the times must not fall along the way. A 0
    // is no finding: lookup_table3 gives RNT_OFF_TABLE for it.
    for (int c = LAST_GROUP; c >= 0; --c) {
      const int time = t.table3_times[r][c];
      if (time == 0) continue;
      // Tested before the sign, so a negative time of a group outside the set gets this finding
      // alone, and it takes no part in the comparisons.
      if (!set_has(groups, column_of(c))) {
        out.add(3, r, c, TableRule::TIME_OF_NO_GROUP, time, 0, groups.top).depth = depth;
        continue;
      }
      if (time < 0) {
        out.add(3, r, c, TableRule::TIME_NEGATIVE, time).depth = depth;
        continue;
      }
      if (previous_column >= 0 && time < previous)
        out.add(3, r, c, TableRule::TIME_LESS_THAN_BELOW, time, previous, previous_column).depth =
            depth;
      previous = time;
      previous_column = c;
    }
  }
  for (int c = 0; c < GROUP_COUNT; ++c) {
    // Columns of groups outside the set were reported above; comparing them by depth as well would
    // only add findings on the same cells.
    if (!set_has(groups, column_of(c))) continue;
    int previous = 0;
    int previous_row = -1;
    for (int r = 0; r < DEPTH_COLUMNS; ++r) {
      const int time = t.table3_times[r][c];
      if (time <= 0) continue;
      if (previous_row >= 0 && time > previous) {
        TableFinding& f =
            out.add(3, r, c, TableRule::TIME_MORE_THAN_SHALLOWER, time, previous, previous_row);
        f.depth = t.table3_depths[r];
        f.other_depth = t.table3_depths[previous_row];
      }
      previous = time;
      previous_row = r;
    }
  }
}

// Takes the cell addresses used in findings and in TableClampedNumber: row -1 is a depth in Table
// 1, column -1 a depth in Table 3. Table 2 has no such row or column.
int16_t entry_at(const DiveTables& t, int table, int row, int column) {
  if (table == 1) return row < 0 ? t.table1_depths[column] : t.table1_times[row][column];
  if (table == 2) return t.table2_intervals[row][column];
  return column < 0 ? t.table3_depths[row] : t.table3_times[row][column];
}

// The numbers of a file that did not fit, as long as their cells hold the
// limit they were held at.
void check_clamped(Collector& out, const DiveTables& t, int table, const TableReadRecord& read) {
  // The count is held to the size of the array, so the loop stays inside clamped whatever the
  // record says.
  const int count =
      read.clamped_count < TABLE_CLAMPED_CAPACITY ? read.clamped_count : TABLE_CLAMPED_CAPACITY;
  for (int i = 0; i < count; ++i) {
    const TableClampedNumber& n = read.clamped[i];
    // The sign as written tells which limit the reader held the number at: 40000 became 32767,
    // -40000 became -32768.
    const int limit = n.written[0] == '-' ? INT16_MIN : INT16_MAX;
    // Another value means that the cell has been typed over, which ends the finding. Typing the
    // limit itself does not end it.
    if (entry_at(t, table, n.row, n.column) != limit) continue;
    // The finding points into the record and keeps no copy of the digits, so the record must stay
    // unchanged for as long as the findings are used.
    out.add(table, n.row, n.column, TableRule::VALUE_BEYOND_16_BITS, limit).written = n.written;
  }
}

char group_letter(int g) {
  return static_cast<char>('A' + g);
}

// Column c of Tables 2 and 3 is the group 'Z' - c.
char column_group(int c) {
  return static_cast<char>('Z' - c);
}

// An interval as h:mm, its sign in front.
struct Interval {
  char text[16];
};
// 130 gives 1:30, 5 gives 0:05 and -130 gives -1:30. The text is returned by value, so two
// intervals can stand in one snprintf call without sharing a buffer; each lasts until that call is
// done.
Interval interval(int v) {
  Interval i{};
  const int a = v < 0 ? -v : v;
  std::snprintf(i.text, sizeof i.text, "%s%d:%02d", v < 0 ? "-" : "", a / 100, a % 100);
  return i;
}

// Where the set's groups end, for the findings on groups it lacks.
struct GroupsEnd {
  char text[40];
};
GroupsEnd groups_end(int top) {
  GroupsEnd e{};
  // The findings on missing groups carry top in other_index, -1 included, which is no letter and
  // needs words of its own.
  if (top < 0) {
    std::snprintf(e.text, sizeof e.text, "Table 1 holds no time");
  } else {
    std::snprintf(e.text, sizeof e.text, "Table 1 ends at group %c", group_letter(top));
  }
  return e;
}

}  // namespace

// Only the two rules on equal neighbours give notes: such an entry leaves a group that never comes
// out of the lookup, but the order still holds. A new rule counts as an error unless it is named
// here.
TableSeverity severity_of(TableRule rule) {
  return rule == TableRule::TIME_SAME_AS_BELOW || rule == TableRule::INTERVAL_SAME_AS_BEFORE
             ? TableSeverity::NOTE
             : TableSeverity::ERROR;
}

// Searches from Z down and stops at the first row with an entry that is not 0. A negative time
// counts as well, so a mistyped sign does not shorten the set. Returns -1 when all times are 0.
int highest_table_group(const DiveTables& tables) {
  for (int g = LAST_GROUP; g >= 0; --g)
    for (int i = 0; i < DEPTH_COLUMNS; ++i)
      if (tables.table1_times[g][i] != 0) return g;
  return -1;
}

void check_tables(const DiveTables& tables, const TablesToCheck& which, TableFindings& findings) {
  Collector out(findings);
  // The groups are taken from Table 1 only when it is itself to be checked; otherwise Tables 2 and
  // 3 are judged without an upper end.
  const Groups groups =
      which.table[0] ? Groups{true, highest_table_group(tables)} : Groups{false, LAST_GROUP};
  for (int k = 0; k < 3; ++k) {
    // Depends on the record alone, so it also runs for a table that is not to be checked. A cell
    // can get two findings: 32767 in Table 2 is beyond the range as written and, ending in 67, no
    // h:mm either.
    if (which.read[k] != nullptr) check_clamped(out, tables, k + 1, *which.read[k]);
    if (!which.table[k]) continue;
    if (k == 0) check_table1(out, tables);
    if (k == 1) check_table2(out, tables, groups);
    if (k == 2) check_table3(out, tables, groups);
  }
}

// Writes the message for a finding and returns its length without the closing null. A message that
// does not fit is cut, and the length returned is then size - 1.
int finding_text(const TableFinding& f, char* text, int size) {
  const int table = f.cell.table;
  const int row = f.cell.row;
  const int column = f.cell.column;
  // The group of the entry and of the entry it is compared with.
  const char group = table == 1 ? group_letter(row) : column_group(column);
  // Worked out for every finding but used only by rules that compare two groups. Elsewhere
  // other_index may be a depth's place or a row, and this letter means nothing.
  const char other_group = table == 1 ? group_letter(f.other_index) : column_group(f.other_index);
  const char* allows = table == 1 ? "allows" : "gives";
  int n = 0;
  switch (f.rule) {
    case TableRule::DEPTH_NOT_POSITIVE:
      // other_index + 1 is the number of the column or row as a reader counts it, from 1.
      n = std::snprintf(text, size, "depth %d of %s %d is not positive", f.value,
                        table == 1 ? "column" : "row", f.other_index + 1);
      break;
    case TableRule::DEPTH_NOT_DEEPER:
      n = std::snprintf(text, size, "depth %d m of %s %d is not deeper than the %d m before it",
                        f.value, table == 1 ? "column" : "row", f.other_index + 1, f.other);
      break;
    case TableRule::TIME_LESS_THAN_BELOW:
      n = std::snprintf(text, size,
                        "at %d m, group %c %s %d min, less than the %d min of group %c below it",
                        f.depth, group, allows, f.value, f.other, other_group);
      break;
    case TableRule::TIME_SAME_AS_BELOW:
      n = std::snprintf(text, size,
                        "at %d m, group %c allows %d min, the same as group %c below it, so no "
                        "dive ends in %c there",
                        f.depth, group, f.value, other_group, group);
      break;
    case TableRule::TIME_HOLE:
      n = std::snprintf(text, size,
                        "at %d m, group %c has no time (0) between the times of lower and higher "
                        "groups: a hole in the column",
                        f.depth, group);
      break;
    case TableRule::TIME_NEGATIVE:
      n = std::snprintf(text, size, "at %d m, group %c %s %d min, a negative time", f.depth, group,
                        allows, f.value);
      break;
    case TableRule::TIME_MORE_THAN_SHALLOWER:
      n = std::snprintf(text, size,
                        "group %c %s %d min at %d m, more than the %d min at the shallower %d m",
                        group, allows, f.value, f.depth, f.other, f.other_depth);
      break;
    case TableRule::TIME_OF_NO_GROUP:
      // Z differs from other missing groups because lookup_table2 can still return it after a dive
      // off the tables. A 0 here makes lookup_table3 answer 999, so that dive's successor gets no
      // ordinary residual time.
      if (group == 'Z') {
        n = std::snprintf(text, size,
                          "group Z at %d m: a dive off the tables counts as group Z for the next "
                          "dive, which must get no residual time here (999): make it 0",
                          f.depth);
      } else {
        n = std::snprintf(text, size,
                          "group %c at %d m gives %d min, but the tables have no group %c (%s)",
                          group, f.depth, f.value, group, groups_end(f.other_index).text);
      }
      break;
    case TableRule::INTERVAL_NOT_H_MM:
      n = std::snprintf(text, size,
                        "starting group %c, group %c: %d is no interval h:mm (hours * 100 + "
                        "minutes 0-59)",
                        group_letter(row), column_group(column), f.value);
      break;
    case TableRule::INTERVAL_ZERO:
      n = std::snprintf(text, size,
                        "starting group %c, group %c: no interval (0), but the row is read from %c "
                        "down to A",
                        group_letter(row), column_group(column), group_letter(row));
      break;
    case TableRule::INTERVAL_LESS_THAN_BEFORE:
      n = std::snprintf(text, size,
                        "starting group %c: the interval for group %c, %s, is shorter than the %s "
                        "for group %c",
                        group_letter(row), column_group(column), interval(f.value).text,
                        interval(f.other).text, column_group(f.other_index));
      break;
    case TableRule::INTERVAL_SAME_AS_BEFORE:
      n = std::snprintf(text, size,
                        "starting group %c: the interval for group %c, %s, is the same as for "
                        "group %c, so no interval gives %c",
                        group_letter(row), column_group(column), interval(f.value).text,
                        column_group(f.other_index), column_group(column));
      break;
    case TableRule::INTERVAL_LESS_THAN_LOWER:
      n = std::snprintf(text, size,
                        "end group %c: starting group %c needs %s, less than the %s of starting "
                        "group %c",
                        column_group(column), group_letter(row), interval(f.value).text,
                        interval(f.other).text, group_letter(f.other_index));
      break;
    case TableRule::INTERVAL_OF_NO_GROUP:
      if (row == LAST_GROUP) {
        n = std::snprintf(text, size,
                          "row Z, group %c: a dive off the tables holds group Z up to the interval "
                          "in column Z and no group after it; the rest of row Z is 0 (%s)",
                          column_group(column), groups_end(f.other_index).text);
      } else {
        n = std::snprintf(text, size,
                          "starting group %c, group %c: %s, but the tables have no group %c (%s)",
                          group_letter(row), column_group(column), interval(f.value).text,
                          group_letter(row), groups_end(f.other_index).text);
      }
      break;
    case TableRule::ROW_Z_SHORT:
      // A 0 gets its own wording, as "after 0:00" would not tell the user that row Z has not been
      // filled in. f.other is the longest interval found in the rows of the set.
      if (f.value == 0) {
        n = std::snprintf(text, size,
                          "row Z: a dive off the tables counts as group Z for the next dive; with "
                          "row Z at 0 the next dive starts with no group after any interval. Put "
                          "the longest interval of the table (%s here) in column Z.",
                          interval(f.other).text);
      } else {
        n = std::snprintf(text, size,
                          "row Z: a dive off the tables counts as group Z for the next dive; with "
                          "%s in column Z the next dive starts with no group after %s. Put the "
                          "longest interval of the table (%s here) in column Z.",
                          interval(f.value).text, interval(f.value).text, interval(f.other).text);
      }
      break;
    case TableRule::VALUE_BEYOND_16_BITS:
      n = std::snprintf(text, size, "%s is beyond the %s value %d",
                        f.written != nullptr ? f.written : "a number",
                        f.value < 0 ? "smallest" : "largest", f.value);
      break;
  }
  if (n < 0) n = 0;
  // snprintf returns the length the whole message would have had, so a cut message is brought back
  // to what is really in the buffer.
  if (size > 0 && n >= size) n = size - 1;
  return n;
}
