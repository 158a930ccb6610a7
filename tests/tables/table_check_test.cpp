// The rules of the table check on table values in memory: a set of the
// printed shape (groups A to O) and a set of all 26 groups break none; each
// rule broken once is found at its cell, as an error or a note, in its words.
#include "tables/table_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "tests/support/table_fixture.h"

namespace {

const int16_t DEPTHS[DEPTH_COLUMNS] = {10, 12, 14, 16, 18, 20, 22, 25, 30, 35, 40, 42};

// A set of all 26 groups that breaks no rule, each entry easy to work out:
//   Table 1: group index g in depth column i allows 2 (g + 1) (13 - i) minutes.
//   Table 2: starting group index r, k groups below it: (k + 1):50 - 2r,
//            that is (k + 1) * 100 + 50 - 2r.
//   Table 3: group index g in depth row r carries (g + 1) (13 - r) minutes,
//            half its time in Table 1.
DiveTables full_tables() {
  DiveTables t{};
  for (int i = 0; i < DEPTH_COLUMNS; ++i) t.table1_depths[i] = t.table3_depths[i] = DEPTHS[i];
  for (int g = 0; g < GROUP_COUNT; ++g)
    for (int i = 0; i < DEPTH_COLUMNS; ++i)
      t.table1_times[g][i] = static_cast<int16_t>(2 * (g + 1) * (13 - i));
  for (int r = 0; r < GROUP_COUNT; ++r)
    for (int c = 0; c < GROUP_COUNT; ++c) {
      const int k = c - (GROUP_COUNT - 1 - r);
      t.table2_intervals[r][c] = static_cast<int16_t>(k < 0 ? 0 : (k + 1) * 100 + 50 - 2 * r);
    }
  for (int r = 0; r < DEPTH_COLUMNS; ++r)
    for (int c = 0; c < GROUP_COUNT; ++c)
      t.table3_times[r][c] = static_cast<int16_t>((GROUP_COUNT - c) * (13 - r));
  return t;
}

// The printed-shape set of the test support, as its files read.
DiveTables printed_tables() {
  fixture::load_printed_tables();
  return dive_tables;
}

// Entries by group letter; columns of Tables 2 and 3 belong to 'Z' - c.
int16_t& t1_time(DiveTables& t, char group, int i) {
  return t.table1_times[group - 'A'][i];
}
int16_t& t2_interval(DiveTables& t, char start, char end) {
  return t.table2_intervals[start - 'A']['Z' - end];
}
int16_t& t3_time(DiveTables& t, int r, char group) {
  return t.table3_times[r]['Z' - group];
}

const TablesToCheck ALL = {{true, true, true}, {}};

TableFindings& check(const DiveTables& t, const TablesToCheck& which = ALL) {
  static TableFindings findings;
  check_tables(t, which, findings);
  return findings;
}

std::string text_of(const TableFinding& f) {
  char text[400];
  finding_text(f, text, sizeof text);
  return text;
}

std::string all_texts(const TableFindings& found) {
  std::string texts;
  for (int i = 0; i < found.count; ++i) texts += text_of(found.found[i]) + "\n";
  return texts;
}

TEST(TableRules, APrintedSetAndAFullSetBreakNone) {
  const DiveTables printed = printed_tables();
  EXPECT_EQ(highest_table_group(printed), 'O' - 'A');
  // What the old rules refused is all there: columns that begin at B, C and
  // D, residual times above Table 1's, the groups P to Z at 0.
  DiveTables t = printed;
  EXPECT_EQ(t1_time(t, 'A', 2), 0);
  EXPECT_NE(t1_time(t, 'B', 2), 0);
  EXPECT_EQ(t1_time(t, 'B', 8), 0);
  EXPECT_NE(t1_time(t, 'D', 10), 0);
  EXPECT_GT(t3_time(t, 1, 'D'), t1_time(t, 'D', 1));
  EXPECT_EQ(t2_interval(t, 'Z', 'Z'), 1200);
  const TableFindings& found = check(printed);
  EXPECT_EQ(found.count, 0) << all_texts(found);
  EXPECT_EQ(check(full_tables()).count, 0) << all_texts(check(full_tables()));
  // A set of fewer depths: the last two columns and rows 0 through.
  for (int i = 10; i < DEPTH_COLUMNS; ++i) {
    t.table1_depths[i] = t.table3_depths[i] = 0;
    for (int g = 0; g < GROUP_COUNT; ++g) t.table1_times[g][i] = t.table3_times[i][g] = 0;
  }
  EXPECT_EQ(check(t).count, 0) << all_texts(check(t));
}

struct RuleCase {
  const char* kind;
  bool printed;  // on the printed set, else on the full one
  std::function<void(DiveTables&)> plant;
  TableRule rule;
  TableCell cell;
  TableSeverity severity;
  const char* text;
};

constexpr TableSeverity ERROR = TableSeverity::ERROR;
constexpr TableSeverity NOTE = TableSeverity::NOTE;

TEST(TableRules, EachRuleBrokenOnceIsFoundAtItsCellInItsWords) {
  const RuleCase cases[] = {
      // The four typing mistakes of a printed set, and its row Z.
      {"a time out of order in a column",
       true,
       [](DiveTables& t) { t1_time(t, 'E', 1) = 32; },
       TableRule::TIME_LESS_THAN_BELOW,
       {1, 4, 1},
       ERROR,
       "at 12 m, group E allows 32 min, less than the 33 min of group D below it"},
      {"a hole inside a column",
       true,
       [](DiveTables& t) { t1_time(t, 'F', 3) = 0; },
       TableRule::TIME_HOLE,
       {1, 5, 3},
       ERROR,
       "at 18 m, group F has no time (0) between the times of lower and higher groups: a hole "
       "in the column"},
      {"an interval that falls along its row",
       true,
       [](DiveTables& t) { t2_interval(t, 'E', 'C') = 130; },
       TableRule::INTERVAL_LESS_THAN_BEFORE,
       {2, 4, 'Z' - 'C'},
       ERROR,
       "starting group E: the interval for group C, 1:30, is shorter than the 1:40 for group D"},
      {"a residual time that rises with depth",
       true,
       [](DiveTables& t) { t3_time(t, 2, 'D') = 41; },
       TableRule::TIME_MORE_THAN_SHALLOWER,
       {3, 2, 'Z' - 'D'},
       ERROR,
       "group D gives 41 min at 15 m, more than the 40 min at the shallower 12 m"},
      {"row Z at 0",
       true,
       [](DiveTables& t) { t2_interval(t, 'Z', 'Z') = 0; },
       TableRule::ROW_Z_SHORT,
       {2, 25, 0},
       ERROR,
       "row Z: a dive off the tables counts as group Z for the next dive; with row Z at 0 the "
       "next dive starts with no group after any interval. Put the longest interval of the table "
       "(12:00 here) in column Z."},
      {"row Z short of the longest interval",
       true,
       [](DiveTables& t) { t2_interval(t, 'Z', 'Z') = 600; },
       TableRule::ROW_Z_SHORT,
       {2, 25, 0},
       ERROR,
       "row Z: a dive off the tables counts as group Z for the next dive; with 6:00 in column Z "
       "the next dive starts with no group after 6:00. Put the longest interval of the table "
       "(12:00 here) in column Z."},
      {"row Z beyond column Z",
       true,
       [](DiveTables& t) { t2_interval(t, 'Z', 'A') = 1300; },
       TableRule::INTERVAL_OF_NO_GROUP,
       {2, 25, 25},
       ERROR,
       "row Z, group A: a dive off the tables holds group Z up to the interval in column Z and no "
       "group after it; the rest of row Z is 0 (Table 1 ends at group O)"},
      {"Table 3 column Z not 0",
       true,
       [](DiveTables& t) { t3_time(t, 0, 'Z') = 300; },
       TableRule::TIME_OF_NO_GROUP,
       {3, 0, 0},
       ERROR,
       "group Z at 10 m: a dive off the tables counts as group Z for the next dive, which must "
       "get no residual time here (999): make it 0"},
      {"Table 3 time of a group the set lacks",
       true,
       [](DiveTables& t) { t3_time(t, 4, 'P') = 150; },
       TableRule::TIME_OF_NO_GROUP,
       {3, 4, 'Z' - 'P'},
       ERROR,
       "group P at 21 m gives 150 min, but the tables have no group P (Table 1 ends at group O)"},
      {"Table 2 row of a group the set lacks",
       true,
       [](DiveTables& t) { t2_interval(t, 'P', 'A') = 1200; },
       TableRule::INTERVAL_OF_NO_GROUP,
       {2, 15, 25},
       ERROR,
       "starting group P, group A: 12:00, but the tables have no group P (Table 1 ends at group "
       "O)"},
      {"Table 2 interval 0 where it is read",
       true,
       [](DiveTables& t) { t2_interval(t, 'F', 'D') = 0; },
       TableRule::INTERVAL_ZERO,
       {2, 5, 'Z' - 'D'},
       ERROR,
       "starting group F, group D: no interval (0), but the row is read from F down to A"},
      {"Table 1 equal times in a column",
       true,
       [](DiveTables& t) { t1_time(t, 'G', 7) = 15; },
       TableRule::TIME_SAME_AS_BELOW,
       {1, 6, 7},
       NOTE,
       "at 30 m, group G allows 15 min, the same as group F below it, so no dive ends in G there"},
      {"Table 2 equal intervals along a row",
       true,
       [](DiveTables& t) { t2_interval(t, 'D', 'C') = 100; },
       TableRule::INTERVAL_SAME_AS_BEFORE,
       {2, 3, 'Z' - 'C'},
       NOTE,
       "starting group D: the interval for group C, 1:00, is the same as for group D, so no "
       "interval gives C"},
      {"a depth of 0 before depths in use",
       true,
       [](DiveTables& t) { t.table3_depths[4] = 0; },
       TableRule::DEPTH_NOT_POSITIVE,
       {3, 4, -1},
       ERROR,
       "depth 0 of row 5 is not positive"},
      {"a last depth of 0 with times",
       true,
       [](DiveTables& t) { t.table1_depths[11] = 0; },
       TableRule::DEPTH_NOT_POSITIVE,
       {1, -1, 11},
       ERROR,
       "depth 0 of column 12 is not positive"},
      // The other rules, on the full set: its row Z is a row like the others.
      {"Table 1 depths not increasing",
       false,
       [](DiveTables& t) { t.table1_depths[2] = 12; },
       TableRule::DEPTH_NOT_DEEPER,
       {1, -1, 2},
       ERROR,
       "depth 12 m of column 3 is not deeper than the 12 m before it"},
      {"Table 1 negative time",
       false,
       [](DiveTables& t) { t1_time(t, 'A', 0) = -5; },
       TableRule::TIME_NEGATIVE,
       {1, 0, 0},
       ERROR,
       "at 10 m, group A allows -5 min, a negative time"},
      {"Table 1 deeper column allows more",
       false,
       [](DiveTables& t) { t1_time(t, 'A', 11) = 7; },
       TableRule::TIME_MORE_THAN_SHALLOWER,
       {1, 0, 11},
       ERROR,
       "group A allows 7 min at 42 m, more than the 6 min at the shallower 40 m"},
      {"Table 2 no h:mm",
       false,
       [](DiveTables& t) { t2_interval(t, 'Z', 'A') = 2560; },
       TableRule::INTERVAL_NOT_H_MM,
       {2, 25, 25},
       ERROR,
       "starting group Z, group A: 2560 is no interval h:mm (hours * 100 + minutes 0-59)"},
      {"Table 2 row Z of a full set falls",
       false,
       [](DiveTables& t) { t2_interval(t, 'Z', 'Y') = 350; },
       TableRule::INTERVAL_LESS_THAN_BEFORE,
       {2, 25, 2},
       ERROR,
       "starting group Z: the interval for group X, 3:00, is shorter than the 3:50 for group Y"},
      {"Table 2 higher group needs less",
       false,
       [](DiveTables& t) { t2_interval(t, 'Z', 'Y') = 101; },
       TableRule::INTERVAL_LESS_THAN_LOWER,
       {2, 25, 1},
       ERROR,
       "end group Y: starting group Z needs 1:01, less than the 1:02 of starting group Y"},
      {"Table 3 time less than a lower group's",
       false,
       [](DiveTables& t) { t3_time(t, 11, 'F') = 9; },
       TableRule::TIME_LESS_THAN_BELOW,
       {3, 11, 'Z' - 'F'},
       ERROR,
       "at 42 m, group F gives 9 min, less than the 10 min of group E below it"},
      {"Table 3 negative time",
       false,
       [](DiveTables& t) { t3_time(t, 0, 'A') = -3; },
       TableRule::TIME_NEGATIVE,
       {3, 0, 25},
       ERROR,
       "at 10 m, group A gives -3 min, a negative time"},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.kind);
    DiveTables t = c.printed ? printed_tables() : full_tables();
    c.plant(t);
    const TableFindings& found = check(t);
    ASSERT_EQ(found.count, 1) << all_texts(found);
    const TableFinding& f = found.found[0];
    EXPECT_EQ(f.rule, c.rule);
    EXPECT_EQ(f.cell.table, c.cell.table);
    EXPECT_EQ(f.cell.row, c.cell.row);
    EXPECT_EQ(f.cell.column, c.cell.column);
    EXPECT_EQ(f.severity, c.severity);
    EXPECT_EQ(found.errors, c.severity == ERROR ? 1 : 0);
    EXPECT_EQ(found.notes, c.severity == NOTE ? 1 : 0);
    EXPECT_EQ(text_of(f), c.text);
  }
}

// A number that the reader held at the 16-bit limit is an error as long as
// its cell holds the limit, in the number's own digits.
TEST(TableRules, ANumberBeyond16BitsIsAnErrorWhileItsCellHoldsTheLimit) {
  DiveTables t = printed_tables();
  static TableReadRecord read;
  read = TableReadRecord{};
  read.clamped_count = 2;
  read.clamped[0] = TableClampedNumber{-1, 3, "99999999999999999999"};
  read.clamped[1] = TableClampedNumber{2, 1, "-40000"};
  t.table1_depths[3] = INT16_MAX;
  t1_time(t, 'C', 1) = INT16_MIN;
  TablesToCheck which = ALL;
  which.read[0] = &read;
  const TableFindings& found = check(t, which);
  int beyond = 0;
  std::string texts;
  for (int i = 0; i < found.count; ++i)
    if (found.found[i].rule == TableRule::VALUE_BEYOND_16_BITS) {
      ++beyond;
      texts += text_of(found.found[i]) + "\n";
      EXPECT_EQ(found.found[i].severity, ERROR);
    }
  EXPECT_EQ(beyond, 2);
  EXPECT_EQ(texts,
            "99999999999999999999 is beyond the largest value 32767\n"
            "-40000 is beyond the smallest value -32768\n");
  // Typed over, the cells hold other values: the numbers are gone.
  t.table1_depths[3] = 18;
  t1_time(t, 'C', 1) = 25;
  EXPECT_EQ(check(t, which).count, 0) << all_texts(check(t, which));
}

// A table left out is not judged. Without Table 1 the set's groups are not
// known: the rules on the groups a set lacks are left out, and Table 2's
// rows are judged where they hold intervals.
TEST(TableRules, TablesLeftOutAndASetWhoseGroupsAreNotKnown) {
  DiveTables t = full_tables();
  t1_time(t, 'H', 11) = 27;
  t2_interval(t, 'Z', 'Z') = 300;
  t3_time(t, 11, 'A') = 4;
  EXPECT_EQ(check(t).count, 3);
  EXPECT_EQ(check(t, {{false, true, true}, {}}).count, 2);
  EXPECT_EQ(check(t, {{true, false, false}, {}}).count, 1);
  const TableFindings& found = check(t);
  EXPECT_EQ(found.found[0].cell.table, 1) << "the findings come table by table";
  EXPECT_EQ(found.found[2].cell.table, 3);

  DiveTables printed = printed_tables();
  const TablesToCheck without_table1 = {{false, true, true}, {}};
  EXPECT_EQ(check(printed, without_table1).count, 0)
      << "the empty rows P to Y and row Z judged as rows of the set";
  t2_interval(printed, 'E', 'C') = 130;
  t2_interval(printed, 'Z', 'Z') = 0;
  t3_time(printed, 0, 'Z') = 300;
  const TableFindings& judged = check(printed, without_table1);
  ASSERT_EQ(judged.count, 1) << all_texts(judged);
  EXPECT_EQ(judged.found[0].rule, TableRule::INTERVAL_LESS_THAN_BEFORE);
}

}  // namespace
