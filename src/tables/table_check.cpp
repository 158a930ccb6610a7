#include "tables/table_check.h"

#include <cstdio>

namespace {

class Collector {
 public:
  explicit Collector(TableFindings& findings) : findings_(findings) { findings_.count = 0; }

  TableFinding& add(int table, int row, int column, TableRule rule, int value) {
    static TableFinding spare;
    if (findings_.count >= TABLE_FINDINGS_CAPACITY) return spare = TableFinding{};
    TableFinding& f = findings_.found[findings_.count++];
    f = TableFinding{};
    f.cell = TableCell{static_cast<int8_t>(table), static_cast<int8_t>(row),
                       static_cast<int8_t>(column)};
    f.rule = rule;
    f.value = static_cast<int16_t>(value);
    return f;
  }

 private:
  TableFindings& findings_;
};

// Depths positive and strictly increasing, each compared with the positive
// depth before it. Returns whether they are.
bool check_depths(Collector& out, int table, const int16_t* depths) {
  bool sound = true;
  int previous = 0;
  bool have_previous = false;
  for (int i = 0; i < DEPTH_COLUMNS; ++i) {
    const int d = depths[i];
    const int row = table == 1 ? -1 : i;
    const int column = table == 1 ? i : -1;
    if (d <= 0) {
      out.add(table, row, column, TableRule::DEPTH_NOT_POSITIVE, d).other_index =
          static_cast<int8_t>(i);
      sound = false;
      continue;
    }
    if (have_previous && d <= previous) {
      TableFinding& f = out.add(table, row, column, TableRule::DEPTH_NOT_DEEPER, d);
      f.other = static_cast<int16_t>(previous);
      f.other_index = static_cast<int8_t>(i);
      sound = false;
    }
    previous = d;
    have_previous = true;
  }
  return sound;
}

void check_table1(Collector& out, const DiveTables& t) {
  for (int i = 0; i < DEPTH_COLUMNS; ++i) {
    int previous = 0;
    int previous_group = -1;
    int highest_non_zero = -1;
    for (int g = 0; g < GROUP_COUNT; ++g) {
      const int time = t.table1_times[g][i];
      if (time == 0) continue;
      // A negative time is a fault of its own; the order around it is judged
      // without it.
      if (time < 0) {
        out.add(1, g, i, TableRule::TIME_NEGATIVE, time).depth = t.table1_depths[i];
        continue;
      }
      highest_non_zero = g;
      // An equal time is a fault too: the higher group could never be reached.
      if (previous_group >= 0 && time <= previous) {
        TableFinding& f = out.add(
            1, g, i,
            time < previous ? TableRule::TIME_LESS_THAN_BELOW : TableRule::TIME_SAME_AS_BELOW,
            time);
        f.other = static_cast<int16_t>(previous);
        f.other_index = static_cast<int8_t>(previous_group);
        f.depth = t.table1_depths[i];
      }
      previous = time;
      previous_group = g;
    }
    for (int g = 0; g < highest_non_zero; ++g)
      if (t.table1_times[g][i] == 0)
        out.add(1, g, i, TableRule::TIME_HOLE, 0).depth = t.table1_depths[i];
  }
  for (int g = 0; g < GROUP_COUNT; ++g) {
    int previous = 0;
    int previous_column = -1;
    for (int i = 0; i < DEPTH_COLUMNS; ++i) {
      const int time = t.table1_times[g][i];
      if (time <= 0) continue;
      if (previous_column >= 0 && time > previous) {
        TableFinding& f = out.add(1, g, i, TableRule::TIME_MORE_THAN_SHALLOWER, time);
        f.other = static_cast<int16_t>(previous);
        f.other_index = static_cast<int8_t>(previous_column);
        f.depth = t.table1_depths[i];
        f.other_depth = t.table1_depths[previous_column];
      }
      previous = time;
      previous_column = i;
    }
  }
}

void check_table2(Collector& out, const DiveTables& t) {
  for (int r = 0; r < GROUP_COUNT; ++r) {
    const int own = GROUP_COUNT - 1 - r;  // the starting group's own column
    for (int c = own; c < GROUP_COUNT; ++c) {
      const int v = t.table2_intervals[r][c];
      if (v < 0 || v % 100 > 59) out.add(2, r, c, TableRule::INTERVAL_NOT_H_MM, v);
      if (c > own && v <= t.table2_intervals[r][c - 1]) {
        TableFinding& f = out.add(2, r, c, TableRule::INTERVAL_NOT_LONGER, v);
        f.other = t.table2_intervals[r][c - 1];
        f.other_index = static_cast<int8_t>(c - 1);
      }
    }
  }
  for (int c = 0; c < GROUP_COUNT; ++c) {
    for (int r = GROUP_COUNT - c; r < GROUP_COUNT; ++r) {
      const int v = t.table2_intervals[r][c];
      const int lower = t.table2_intervals[r - 1][c];
      if (v < lower) {
        TableFinding& f = out.add(2, r, c, TableRule::INTERVAL_LESS_THAN_LOWER, v);
        f.other = static_cast<int16_t>(lower);
        f.other_index = static_cast<int8_t>(r - 1);
      }
    }
  }
}

void check_table3(Collector& out, const DiveTables& t) {
  for (int r = 0; r < DEPTH_COLUMNS; ++r) {
    int previous = 0;
    int previous_column = -1;
    for (int c = GROUP_COUNT - 1; c >= 0; --c) {
      const int time = t.table3_times[r][c];
      if (time == 0) continue;
      if (time < 0) {
        out.add(3, r, c, TableRule::TIME_NEGATIVE, time).depth = t.table3_depths[r];
        continue;
      }
      if (previous_column >= 0 && time < previous) {
        TableFinding& f = out.add(3, r, c, TableRule::TIME_LESS_THAN_BELOW, time);
        f.other = static_cast<int16_t>(previous);
        f.other_index = static_cast<int8_t>(previous_column);
        f.depth = t.table3_depths[r];
      }
      previous = time;
      previous_column = c;
    }
  }
  for (int c = 0; c < GROUP_COUNT; ++c) {
    int previous = 0;
    int previous_row = -1;
    for (int r = 0; r < DEPTH_COLUMNS; ++r) {
      const int time = t.table3_times[r][c];
      if (time <= 0) continue;
      if (previous_row >= 0 && time > previous) {
        TableFinding& f = out.add(3, r, c, TableRule::TIME_MORE_THAN_SHALLOWER, time);
        f.other = static_cast<int16_t>(previous);
        f.other_index = static_cast<int8_t>(previous_row);
        f.depth = t.table3_depths[r];
        f.other_depth = t.table3_depths[previous_row];
      }
      previous = time;
      previous_row = r;
    }
  }
}

void check_across(Collector& out, const DiveTables& t) {
  for (int r = 0; r < DEPTH_COLUMNS; ++r) {
    for (int i = 0; i < DEPTH_COLUMNS; ++i) {
      if (t.table1_depths[i] != t.table3_depths[r]) continue;
      for (int g = 0; g < GROUP_COUNT; ++g) {
        const int c = GROUP_COUNT - 1 - g;
        const int rnt = t.table3_times[r][c];
        const int longest = t.table1_times[g][i];
        if (rnt > 0 && longest > 0 && rnt > longest) {
          TableFinding& f = out.add(3, r, c, TableRule::RESIDUAL_MORE_THAN_TABLE1, rnt);
          f.other = static_cast<int16_t>(longest);
          f.other_index = static_cast<int8_t>(i);
          f.depth = t.table3_depths[r];
        }
      }
    }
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
Interval interval(int v) {
  Interval i{};
  const int a = v < 0 ? -v : v;
  std::snprintf(i.text, sizeof i.text, "%s%d:%02d", v < 0 ? "-" : "", a / 100, a % 100);
  return i;
}

}  // namespace

void check_tables(const DiveTables& tables, const TablesToCheck& which, TableFindings& findings) {
  Collector out(findings);
  bool depths_in_order = true;
  if (which.table[0]) {
    depths_in_order &= check_depths(out, 1, tables.table1_depths);
    check_table1(out, tables);
  }
  if (which.table[1]) check_table2(out, tables);
  if (which.table[2]) {
    depths_in_order &= check_depths(out, 3, tables.table3_depths);
    check_table3(out, tables);
  }
  // Depths out of order cannot be matched across the tables.
  if (which.table[0] && which.table[2] && depths_in_order) check_across(out, tables);
}

int finding_text(const TableFinding& f, const char* table1_file, char* text, int size) {
  const int table = f.cell.table;
  const int row = f.cell.row;
  const int column = f.cell.column;
  // The group of the entry and of the entry it is compared with.
  const char group = table == 1 ? group_letter(row) : column_group(column);
  const char other_group = table == 1 ? group_letter(f.other_index) : column_group(f.other_index);
  int n = 0;
  switch (f.rule) {
    case TableRule::DEPTH_NOT_POSITIVE:
      n = std::snprintf(text, size, "depth %d of %s %d is not positive", f.value,
                        table == 1 ? "column" : "row", f.other_index + 1);
      break;
    case TableRule::DEPTH_NOT_DEEPER:
      n = std::snprintf(text, size, "depth %d m of %s %d is not deeper than the %d m before it",
                        f.value, table == 1 ? "column" : "row", f.other_index + 1, f.other);
      break;
    case TableRule::TIME_LESS_THAN_BELOW:
      n = std::snprintf(
          text, size, "at %d m, group %c %s %d min, less than the %d min of group %c below it",
          f.depth, group, table == 1 ? "allows" : "gives", f.value, f.other, other_group);
      break;
    case TableRule::TIME_SAME_AS_BELOW:
      n = std::snprintf(text, size,
                        "at %d m, group %c allows %d min, no more than group %c below it, so it "
                        "can never be reached",
                        f.depth, group, f.value, other_group);
      break;
    case TableRule::TIME_HOLE:
      n = std::snprintf(text, size,
                        "at %d m, group %c has no time (0) below the times of higher groups: a "
                        "hole in the column",
                        f.depth, group);
      break;
    case TableRule::TIME_NEGATIVE:
      n = std::snprintf(text, size, "at %d m, group %c %s %d min, a negative time", f.depth, group,
                        table == 1 ? "allows" : "gives", f.value);
      break;
    case TableRule::TIME_MORE_THAN_SHALLOWER:
      n = std::snprintf(
          text, size, "group %c %s %d min at %d m, more than the %d min at the shallower %d m",
          group, table == 1 ? "allows" : "gives", f.value, f.depth, f.other, f.other_depth);
      break;
    case TableRule::INTERVAL_NOT_H_MM:
      n = std::snprintf(text, size,
                        "starting group %c, group %c: %d is no interval h:mm (hours * 100 + "
                        "minutes 0-59)",
                        group_letter(row), column_group(column), f.value);
      break;
    case TableRule::INTERVAL_NOT_LONGER:
      n = std::snprintf(text, size,
                        "starting group %c: the interval for group %c, %s, is not longer than the "
                        "%s for group %c",
                        group_letter(row), column_group(column), interval(f.value).text,
                        interval(f.other).text, column_group(f.other_index));
      break;
    case TableRule::INTERVAL_LESS_THAN_LOWER:
      n = std::snprintf(text, size,
                        "end group %c: starting group %c needs %s, less than the %s of starting "
                        "group %c",
                        column_group(column), group_letter(row), interval(f.value).text,
                        interval(f.other).text, group_letter(f.other_index));
      break;
    case TableRule::RESIDUAL_MORE_THAN_TABLE1:
      n = std::snprintf(text, size,
                        "group %c at %d m: %d min of residual nitrogen time is more than the %d "
                        "min that %s allows group %c there",
                        group, f.depth, f.value, f.other, table1_file, group);
      break;
  }
  if (n < 0) n = 0;
  if (size > 0 && n >= size) n = size - 1;
  return n;
}
