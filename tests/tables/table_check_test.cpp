// The rules of the table check on table values in memory: each rule found
// once where it is broken, with its cell and its words, and nothing on a
// consistent set.
#include "tables/table_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

const int16_t DEPTHS[DEPTH_COLUMNS] = {10, 12, 14, 16, 18, 20, 22, 25, 30, 35, 40, 42};

// A set that breaks no rule, each entry easy to work out:
//   Table 1: group index g in depth column i allows 2 (g + 1) (13 - i) minutes.
//   Table 2: starting group index r, k groups below it: (k + 1):50 - 2r,
//            that is (k + 1) * 100 + 50 - 2r.
//   Table 3: group index g in depth row r carries (g + 1) (13 - r) minutes,
//            half its time in Table 1.
DiveTables consistent_tables() {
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

TableFindings& check(const DiveTables& t, TablesToCheck which = {{true, true, true}}) {
  static TableFindings findings;
  check_tables(t, which, findings);
  return findings;
}

std::string text_of(const TableFinding& f) {
  char text[256];
  finding_text(f, "t1.tab", text, sizeof text);
  return text;
}

TEST(TableRules, AConsistentSetBreaksNone) {
  EXPECT_EQ(check(consistent_tables()).count, 0);
}

TEST(TableRules, EachRuleBrokenOnceIsFoundAtItsCellInItsWords) {
  const struct {
    const char* kind;
    std::function<void(DiveTables&)> plant;
    TableRule rule;
    TableCell cell;
    const char* text;
  } cases[] = {
      {"Table 1 depth not positive",
       [](DiveTables& t) { t.table1_depths[0] = 0; },
       TableRule::DEPTH_NOT_POSITIVE,
       {1, -1, 0},
       "depth 0 of column 1 is not positive"},
      {"Table 1 depths not increasing",
       [](DiveTables& t) { t.table1_depths[2] = 12; },
       TableRule::DEPTH_NOT_DEEPER,
       {1, -1, 2},
       "depth 12 m of column 3 is not deeper than the 12 m before it"},
      {"Table 1 time less than a lower group's",
       [](DiveTables& t) { t1_time(t, 'H', 11) = 27; },
       TableRule::TIME_LESS_THAN_BELOW,
       {1, 7, 11},
       "at 42 m, group H allows 27 min, less than the 28 min of group G below it"},
      {"Table 1 time equal to a lower group's",
       [](DiveTables& t) { t1_time(t, 'H', 11) = 28; },
       TableRule::TIME_SAME_AS_BELOW,
       {1, 7, 11},
       "at 42 m, group H allows 28 min, no more than group G below it, so it can never be "
       "reached"},
      {"Table 1 hole",
       [](DiveTables& t) { t1_time(t, 'B', 11) = 0; },
       TableRule::TIME_HOLE,
       {1, 1, 11},
       "at 42 m, group B has no time (0) below the times of higher groups: a hole in the column"},
      {"Table 1 negative time",
       [](DiveTables& t) { t1_time(t, 'A', 0) = -5; },
       TableRule::TIME_NEGATIVE,
       {1, 0, 0},
       "at 10 m, group A allows -5 min, a negative time"},
      {"Table 1 deeper column allows more",
       [](DiveTables& t) { t1_time(t, 'A', 11) = 7; },
       TableRule::TIME_MORE_THAN_SHALLOWER,
       {1, 0, 11},
       "group A allows 7 min at 42 m, more than the 6 min at the shallower 40 m"},
      {"Table 2 no h:mm",
       [](DiveTables& t) { t2_interval(t, 'Z', 'A') = 2560; },
       TableRule::INTERVAL_NOT_H_MM,
       {2, 25, 25},
       "starting group Z, group A: 2560 is no interval h:mm (hours * 100 + minutes 0-59)"},
      {"Table 2 row not increasing",
       [](DiveTables& t) { t2_interval(t, 'Z', 'Z') = 200; },
       TableRule::INTERVAL_NOT_LONGER,
       {2, 25, 1},
       "starting group Z: the interval for group Y, 2:00, is not longer than the 2:00 for group "
       "Z"},
      {"Table 2 higher group needs less",
       [](DiveTables& t) { t2_interval(t, 'Z', 'Y') = 101; },
       TableRule::INTERVAL_LESS_THAN_LOWER,
       {2, 25, 1},
       "end group Y: starting group Z needs 1:01, less than the 1:02 of starting group Y"},
      {"Table 3 depth not positive",
       [](DiveTables& t) { t.table3_depths[0] = -10; },
       TableRule::DEPTH_NOT_POSITIVE,
       {3, 0, -1},
       "depth -10 of row 1 is not positive"},
      {"Table 3 depths not increasing",
       [](DiveTables& t) { t.table3_depths[5] = 18; },
       TableRule::DEPTH_NOT_DEEPER,
       {3, 5, -1},
       "depth 18 m of row 6 is not deeper than the 18 m before it"},
      {"Table 3 time less than a lower group's",
       [](DiveTables& t) { t3_time(t, 11, 'F') = 9; },
       TableRule::TIME_LESS_THAN_BELOW,
       {3, 11, 'Z' - 'F'},
       "at 42 m, group F gives 9 min, less than the 10 min of group E below it"},
      {"Table 3 negative time",
       [](DiveTables& t) { t3_time(t, 0, 'A') = -3; },
       TableRule::TIME_NEGATIVE,
       {3, 0, 25},
       "at 10 m, group A gives -3 min, a negative time"},
      {"Table 3 deeper row gives more",
       [](DiveTables& t) { t3_time(t, 11, 'A') = 4; },
       TableRule::TIME_MORE_THAN_SHALLOWER,
       {3, 11, 25},
       "group A gives 4 min at 42 m, more than the 3 min at the shallower 40 m"},
      {"Table 3 more than Table 1",
       [](DiveTables& t) { t3_time(t, 0, 'Z') = 700; },
       TableRule::RESIDUAL_MORE_THAN_TABLE1,
       {3, 0, 0},
       "group Z at 10 m: 700 min of residual nitrogen time is more than the 676 min that t1.tab "
       "allows group Z there"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    DiveTables t = consistent_tables();
    c.plant(t);
    const TableFindings& found = check(t);
    ASSERT_EQ(found.count, 1);
    const TableFinding& f = found.found[0];
    EXPECT_EQ(f.rule, c.rule);
    EXPECT_EQ(f.cell.table, c.cell.table);
    EXPECT_EQ(f.cell.row, c.cell.row);
    EXPECT_EQ(f.cell.column, c.cell.column);
    EXPECT_EQ(text_of(f), c.text);
  }
}

// A table left out is not judged, and Table 3 is compared with Table 1 only
// where both are judged and their depths are in order.
TEST(TableRules, TablesLeftOutAndDepthsOutOfOrderAreNotComparedAcross) {
  DiveTables t = consistent_tables();
  t1_time(t, 'H', 11) = 27;
  t2_interval(t, 'Z', 'Z') = 200;
  t3_time(t, 0, 'Z') = 700;  // more than Table 1 allows
  EXPECT_EQ(check(t).count, 3);
  EXPECT_EQ(check(t, {{false, true, true}}).count, 1);  // Table 2's; nothing across
  EXPECT_EQ(check(t, {{true, false, false}}).count, 1);
  const TableFindings& found = check(t, {{true, true, true}});
  EXPECT_EQ(found.found[0].cell.table, 1) << "the findings come table by table";
  EXPECT_EQ(found.found[2].cell.table, 3);

  t.table3_depths[5] = 18;  // out of order: no depth of Table 3 is matched
  const TableFindings& out_of_order = check(t);
  ASSERT_EQ(out_of_order.count, 3);
  EXPECT_EQ(out_of_order.found[2].rule, TableRule::DEPTH_NOT_DEEPER);
}

}  // namespace
