// The three lookups as tables of cases on the hand-checkable fixture of
// table_fixture.h (depths 10, 12, ..., 32 in Tables 1 and 3).
#include <gtest/gtest.h>

#include <string>

#include "tables/dive_tables.h"
#include "tests/support/table_fixture.h"

namespace {

// Makes a group readable in a failure message, since the two off-table marks are codes rather than
// letters. Tests pass both the expected and the actual group through it, so a mismatch prints as
// names or quoted letters.
std::string shown(char group) {
  if (group == GROUP_OFF_DEPTH) return "OFF_DEPTH";
  if (group == GROUP_OFF_TIME) return "OFF_TIME";
  return std::string("'") + group + "'";
}

// The tables are loaded afresh before each test. No logbook state is reset, because the lookups
// here get their input as arguments or from a local record.
class Lookups : public ::testing::Test {
 protected:
  void SetUp() override { fixture::load_tables(); }
};

TEST_F(Lookups, Table1GroupAtTheEndOfADive) {
  // Column entries: 10 m 12, 24, 36, ...; 12 m 11, 22, 33, ...; 14 m 10, 20,
  // 30, ...; 32 m 1, 2, ..., 26.
  struct Case {
    // The lookup works on bottom_time plus residual, so most cases leave residual at 0 to test the
    // column entries alone.
    int16_t depth, bottom_time, residual;
    char group;
    const char* why;
  };
  const Case cases[] = {
      {12, 33, 0, 'C', "12 m is the 12 m column; a time equal to C's entry is C"},
      {12, 34, 0, 'D', "one minute more is D"},
      {13, 30, 0, 'C', "13 m uses the 14 m column: C is 30"},
      {13, 31, 0, 'D', "13 m uses the 14 m column: D is 40 (12 m would give C)"},
      {0, 12, 0, 'A', "0 m uses the first column"},
      {0, 13, 0, 'B', "0 m uses the first column"},
      {-4, 24, 0, 'B', "a negative depth also uses the first column"},
      {10, 0, 0, 'A', "no time at all is A"},
      {10, 312, 0, 'Z', "Z's entry at 10 m"},
      {10, 313, 0, GROUP_OFF_TIME, "above Z's entry"},
      {32, 26, 0, 'Z', "the deepest column still counts"},
      {32, 27, 0, GROUP_OFF_TIME, "above Z's entry at the deepest column"},
      {33, 1, 0, GROUP_OFF_DEPTH, "deeper than the last column"},
      {99, 0, 0, GROUP_OFF_DEPTH, "deeper than the last column, whatever the time"},
      {33, 999, 0, GROUP_OFF_DEPTH, "off depth wins over off time"},
      {12, 20, 13, 'C', "the time is bottom time + residual nitrogen time: 33"},
      {12, 20, 14, 'D', "34"},
      {10, 1, RNT_OFF_TABLE, GROUP_OFF_TIME, "a residual time of 999 is off the table"},
      {10, 32767, 999, GROUP_OFF_TIME, "a sum beyond 16 bits does not wrap round"},
  };
  for (const Case& c : cases) {
    // Zero-initialised for each case, so that nothing carries over from the previous one; only the
    // three fields set below vary.
    DiveRecord dive{};
    dive.depth = c.depth;
    dive.bottom_time = c.bottom_time;
    dive.residual_nitrogen_time = c.residual;
    // The sum in the last case is 32767 + 999 = 33766, above the int16_t maximum of 32767. Wrapped
    // round it would be negative and fall under A's entry instead of being off time.
    EXPECT_EQ(shown(lookup_table1(dive)), shown(c.group))
        << c.depth << " m, " << c.bottom_time << " + " << c.residual << " min: " << c.why;
  }
}

TEST_F(Lookups, Table2GroupAfterASurfaceInterval) {
  // A group is kept for up to 1:00 and drops one group per further hour.
  struct Case {
    char group;
    // Hours and minutes written as one number, hours * 100 + minutes: 130 is 1:30, not 130
    // minutes. For D the entries are 100 for D, 200 for C, 300 for B and 400 for A, and the first
    // one not below the interval gives the result.
    int16_t interval;
    char result;
    const char* why;
  };
  const Case cases[] = {
      {'D', 0, 'D', "no interval keeps the group"},
      {'D', 100, 'D', "equal to the group's own entry keeps it"},
      {'D', 101, 'C', "one minute more"},
      {'D', 200, 'C', "equal to C's entry"},
      {'D', 400, 'A', "equal to A's entry"},
      {'D', 401, GROUP_NONE, "longer than every entry of the row"},
      {'Z', 100, 'Z', "the top group"},
      {'Z', 130, 'Y', "1:30"},
      {'Z', 2600, 'A', "the whole row"},
      {'Z', 2601, GROUP_NONE, "longer than the whole row"},
      {'A', 100, 'A', "the lowest group"},
      {'A', 101, GROUP_NONE, "the lowest group used up"},
      {'M', -5, 'M', "a negative interval keeps the group"},
      {GROUP_NONE, 0, GROUP_NONE, "no group stays no group"},
      {GROUP_NONE, 9999, GROUP_NONE, "no group stays no group"},
      {' ', 0, GROUP_NONE, "a group not yet worked out gives none"},
      {' ', 250, GROUP_NONE, "a group not yet worked out gives none"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shown(lookup_table2(c.group, c.interval)), shown(c.result))
        << shown(c.group) << " after " << c.interval << ": " << c.why;
}

TEST_F(Lookups, Table2TakesTheOffTableGroupsAsZ) {
  // The values sit on both sides of the row's first and last limits, 100/101 and 2600/2601, with
  // some in between.
  for (int16_t interval : {0, 100, 101, 130, 1250, 2600, 2601, 9999}) {
    EXPECT_EQ(lookup_table2(GROUP_OFF_DEPTH, interval), lookup_table2('Z', interval)) << interval;
    EXPECT_EQ(lookup_table2(GROUP_OFF_TIME, interval), lookup_table2('Z', interval)) << interval;
  }
  // Pins a concrete letter, as the comparisons above would also hold if all three groups were
  // wrong in the same way. The first entry of Z's row not below 12:50 is 13:00, twelve groups down
  // from Z.
  EXPECT_EQ(lookup_table2(GROUP_OFF_TIME, 1250), 'N');  // 13 hours: 'Z' - 12
}

TEST_F(Lookups, Table3ResidualNitrogenTime) {
  // The time of group index g at depth row r is (g + 1) * (r + 1); 'Z' at
  // 32 m has no entry.
  struct Case {
    char group;
    int16_t depth;
    int minutes;
    const char* why;
  };
  // Worked example: 13 m rounds up to the 14 m row, r = 2, and C is g = 2, so the time is 3 * 3 =
  // 9. The cases without a group at 33 m show that a missing group is decided before the depth,
  // giving 0 and not RNT_OFF_TABLE.
  const Case cases[] = {
      {'A', 10, 1, "first row, first group"},
      {'C', 12, 6, "12 m is the 12 m row"},
      {'C', 13, 9, "13 m uses the 14 m row"},
      {'C', 0, 3, "0 m uses the first row"},
      {'Y', 32, 300, "the deepest row"},
      {'Z', 30, 286, "Z at 30 m"},
      {'Z', 32, RNT_OFF_TABLE, "an entry of 0 means no entry"},
      {'A', 33, RNT_OFF_TABLE, "deeper than the last row"},
      {'Z', 99, RNT_OFF_TABLE, "deeper than the last row"},
      {GROUP_NONE, 10, 0, "no group carries nothing"},
      {GROUP_NONE, 33, 0, "no group carries nothing, even beyond the table"},
      {' ', 10, 0, "a group not yet worked out carries nothing"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(lookup_table3(c.group, c.depth), c.minutes)
        << shown(c.group) << " at " << c.depth << " m: " << c.why;
}

// A damaged data file can put any byte into group_after; anything that is no
// group reads no table (the sanitizer build would catch a stray index).
TEST_F(Lookups, ACharacterThatIsNoGroupGivesNoGroupAndNoMinutes) {
  // The counter is an int because a signed char could never exceed 127 and the loop would not end.
  // The cast yields every byte value once, whether char is signed or not.
  for (int v = -128; v <= 127; ++v) {
    const char c = static_cast<char>(v);
    if (c >= 'A' && c <= 'Z') continue;
    const bool off_table = c == GROUP_OFF_DEPTH || c == GROUP_OFF_TIME;
    // Table 2 reads the off-table marks as Z, so at 1:00 they would give 'Z' rather than
    // GROUP_NONE; they are left out of this check only.
    if (!off_table) {
      EXPECT_EQ(lookup_table2(c, 100), GROUP_NONE) << v;
    }
    EXPECT_EQ(lookup_table3(c, 10), 0) << v;  // 25 and 15 are no groups to Table 3
  }
}

}  // namespace
