// Insert and delete on the fixed slots of a diver's log.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/logbook.h"
#include "tests/support/dive_fixture.h"
#include "tests/support/logbook_fixture.h"

namespace {

// A log of n distinguishable complete dives (depth = slot + 1).
void make_log(int diver, int n, int first_visible, int cursor_column) {
  // The logbook is global and shared by the tests, so each log is built from a reset state.
  reset_program_state();
  std::vector<DiveRecord> dives;
  for (int i = 0; i < n; ++i)
    dives.push_back(make_dive(0, 10 + i, i + 1, 0, EDIT_STATE_COMPLETE, 'C'));
  set_log(diver, dives);
  // The cursor slot is first_visible + cursor_column, so these two arguments choose the dive that
  // insert_dive and delete_dive act on.
  logbook.divers[diver].first_visible = static_cast<int16_t>(first_visible);
  logbook.current_diver = static_cast<int16_t>(diver);
  logbook.cursor_column = static_cast<int16_t>(cursor_column);
}

TEST(Logbook, ResetLeavesEveryoneFreeAndEmpty) {
  logbook = Logbook{};
  // Set to the other diver first, so that the 0 expected below must come from init_logbook.
  logbook.current_diver = 1;
  init_logbook();
  EXPECT_EQ(logbook.diver_count, 2);
  EXPECT_EQ(logbook.current_diver, 0);
  for (const DiverLog& log : logbook.divers) {
    EXPECT_EQ(log.dive_count, 0);
    // Goes over the whole array, since a dive count of 0 alone would not show that the slots are
    // free.
    for (const DiveRecord& d : log.dives) EXPECT_TRUE(is_free_slot(d));
  }
}

TEST(Logbook, EmptyDiveOverwritesACompleteOneAndNothingElse) {
  make_log(0, 3, 0, 0);
  // Gives the slot texts and a group that must be gone afterwards; the depths 1 and 3 of its
  // neighbours show they were not touched.
  std::strcpy(logbook.divers[0].dives[1].buddy, "Anna");
  std::strcpy(logbook.divers[0].dives[1].comment, "long comment");
  logbook.divers[0].dives[1].group_after = 'F';
  init_empty_dive(0, 1);
  EXPECT_TRUE(is_fresh_empty_dive(logbook.divers[0].dives[1]));
  EXPECT_EQ(logbook.divers[0].dive_count, 3);
  EXPECT_EQ(logbook.divers[0].dives[0].depth, 1);
  EXPECT_EQ(logbook.divers[0].dives[2].depth, 3);
}

TEST(Logbook, EditStateWordIsReadThreeWays) {
  DiveRecord d{};
  // 259 is 256 + 3: the 256 marks a new dive and the rest is the editor field. The plain 3 below
  // names the same field in a dive that is not new.
  d.edit_state = 259;
  EXPECT_TRUE(is_new_dive(d));
  EXPECT_EQ(edit_field_of(d), 3);
  d.edit_state = 3;
  EXPECT_FALSE(is_new_dive(d));
  EXPECT_EQ(edit_field_of(d), 3);
  d.edit_state = -1;
  EXPECT_TRUE(is_free_slot(d));
}

TEST(Logbook, LimitIntGivesLoWhenHiIsBelowIt) {
  // The lower limit wins when the range is empty. An upper limit of count - 3, for instance, is -2
  // for a single dive.
  EXPECT_EQ(limit_int(5, 0, -2), 0);
  EXPECT_EQ(limit_int(-3, 0, 7), 0);
  EXPECT_EQ(limit_int(9, 0, 7), 7);
  EXPECT_EQ(limit_int(4, 0, 7), 4);
}

TEST(InsertDive, AtSlotZeroShiftsEveryDiveUp) {
  make_log(0, 5, 0, 0);
  insert_dive();
  const DiverLog& log = logbook.divers[0];
  EXPECT_EQ(log.dive_count, 6);
  EXPECT_TRUE(is_fresh_empty_dive(log.dives[0]));
  // Depth i was made in slot i - 1, so finding it in slot i proves a shift by one with the order
  // kept.
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(log.dives[i].depth, i) << "slot " << i;
  // Nothing is recalculated: the former first dive keeps its figures.
  EXPECT_EQ(log.dives[1].group_before, 'C');
  EXPECT_EQ(log.dives[1].residual_nitrogen_time, 10);
  // View and column stay put, which leaves the cursor on the new dive.
  EXPECT_EQ(log.first_visible, 0);
  EXPECT_EQ(logbook.cursor_column, 0);
}

TEST(InsertDive, FullLogIsLeftAlone) {
  // The cursor is on slot 97 + 2 = 99, the last one; an insertion would have to push a dive out.
  make_log(1, 100, 97, 2);
  const Logbook before = logbook;
  insert_dive();
  EXPECT_EQ(std::memcmp(&before, &logbook, sizeof logbook), 0);
}

TEST(InsertDive, NinetyNineDivesBecomeAHundred) {
  make_log(0, 99, 96, 2);
  insert_dive();  // cursor slot 98
  const DiverLog& log = logbook.divers[0];
  EXPECT_EQ(log.dive_count, 100);
  EXPECT_TRUE(is_fresh_empty_dive(log.dives[98]));
  // The dive from slot 98 now fills the last slot, the furthest a shift may reach.
  EXPECT_EQ(log.dives[99].depth, 99);
  EXPECT_EQ(logbook.divers[1].dive_count, 0);
}

TEST(DeleteDive, InTheMiddleShiftsDownAndPullsTheViewBack) {
  make_log(0, 4, 1, 0);  // cursor on slot 1
  delete_dive();
  const DiverLog& log = logbook.divers[0];
  EXPECT_EQ(log.dive_count, 3);
  EXPECT_EQ(log.dives[0].depth, 1);
  EXPECT_EQ(log.dives[1].depth, 3);
  EXPECT_EQ(log.dives[2].depth, 4);
  EXPECT_TRUE(is_free_slot(log.dives[3]));
  EXPECT_EQ(log.dives[3].depth, 4);  // only its edit_state is touched
  // Four dives allow a first visible slot of 1, three only 3 - 3 = 0. The column stays 0, so the
  // cursor moves from slot 1 to slot 0.
  EXPECT_EQ(log.first_visible, 0);
  EXPECT_EQ(logbook.cursor_column, 0);
  EXPECT_EQ(cursor_slot(), 0);
}

TEST(DeleteDive, TheLastOrOnlyDiveIsEmptiedNotRemoved) {
  struct Case {
    int dives, first_visible, column;
  } cases[] = {{4, 1, 2}, {1, 0, 0}};
  // Both cases put the cursor on the last dive: 1 + 2 = 3 of four dives, and 0 of one.
  for (const Case& c : cases) {
    make_log(0, c.dives, c.first_visible, c.column);
    delete_dive();
    EXPECT_EQ(logbook.divers[0].dive_count, c.dives);
    EXPECT_TRUE(is_fresh_empty_dive(logbook.divers[0].dives[c.dives - 1])) << c.dives << " dives";
  }
}

TEST(DeleteDive, OnAnEmptyLogMakesSlotZeroAFreshDive) {
  make_log(0, 0, 0, 0);
  delete_dive();
  // The count stays 0 although slot 0 now holds a fresh dive, so this slot is in use without being
  // counted.
  EXPECT_EQ(logbook.divers[0].dive_count, 0);
  EXPECT_TRUE(is_fresh_empty_dive(logbook.divers[0].dives[0]));
}

}  // namespace
