// A log without dives (a data file can say so) still lets the editor work on
// its slot 0. Leaving the editor there must bring that dive into the log:
// otherwise the logbook screen does not show it, a save drops it, and a
// completed one appends the next dive beyond the dive count.
#include <gtest/gtest.h>

#include <cstring>

#include "tables/dive_tables.h"
#include "tests/support/logbook_fixture.h"
#include "tests/support/table_fixture.h"

namespace {

class EmptyLogEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_program_state();
    fixture::load_tables();
  }
  // Slot 0 as the editor leaves it: its field mark, and the profile typed.
  void type_profile(int16_t surface_interval, int16_t depth, int16_t bottom_time) {
    DiveRecord& dive = logbook.divers[0].dives[0];
    dive.edit_state = 4;
    dive.surface_interval = surface_interval;
    dive.depth = depth;
    dive.bottom_time = bottom_time;
  }
  const DiverLog& log() const { return logbook.divers[0]; }
};

TEST_F(EmptyLogEditTest, ACompletedDiveInTheFreeSlotJoinsTheLogWithANewDiveAfterIt) {
  type_profile(100, 10, 12);  // was free: the editor passes was_new false
  finish_dive_edit(0, 0, false);
  ASSERT_EQ(log().dive_count, 2);
  EXPECT_EQ(log().dives[0].edit_state, EDIT_STATE_COMPLETE);
  EXPECT_EQ(log().dives[0].group_after, 'A') << "worked out like the first dive of any log";
  EXPECT_EQ(log().dives[1].edit_state, EDIT_STATE_NEW);
  EXPECT_STREQ(log().dives[1].location, "lc: ");
  EXPECT_EQ(log().dives[2].edit_state, EDIT_STATE_FREE);
}

TEST_F(EmptyLogEditTest, AnIncompleteDiveInTheFreeSlotJoinsTheLogAsNew) {
  type_profile(0, 10, 12);
  finish_dive_edit(0, 0, false);
  EXPECT_EQ(log().dive_count, 1);
  EXPECT_EQ(log().dives[0].edit_state, EDIT_STATE_NEW);
  EXPECT_EQ(log().dives[0].group_before, GROUP_NONE) << "the groups of a new dive";
  EXPECT_EQ(log().dives[0].group_after, GROUP_NOT_WORKED_OUT);
  EXPECT_EQ(log().dives[0].depth, 10) << "what was typed stays";
  EXPECT_EQ(log().dives[1].edit_state, EDIT_STATE_FREE);
}

TEST_F(EmptyLogEditTest, AfterDelTheCompletedDiveAndItsSuccessorAreBothInTheLog) {
  // Del on a log without dives makes slot 0 a fresh empty dive, count 0.
  init_empty_dive(0, 0);
  type_profile(100, 10, 12);
  finish_dive_edit(0, 0, true);
  ASSERT_EQ(log().dive_count, 2) << "the appended dive lies within the count";
  EXPECT_EQ(log().dives[0].edit_state, EDIT_STATE_COMPLETE);
  EXPECT_EQ(log().dives[1].edit_state, EDIT_STATE_NEW);
}

TEST_F(EmptyLogEditTest, TheOtherDiverAndTheUsualLogAreNotAffected) {
  // A log of one fresh dive: the edit of its slot 0 appends as before.
  init_empty_dive(1, 0);
  logbook.divers[1].dive_count = 1;
  DiveRecord& dive = logbook.divers[1].dives[0];
  dive.surface_interval = 100;
  dive.depth = 10;
  dive.bottom_time = 12;
  finish_dive_edit(1, 0, true);
  EXPECT_EQ(logbook.divers[1].dive_count, 2);
  EXPECT_EQ(log().dive_count, 0);
  EXPECT_EQ(log().dives[0].edit_state, EDIT_STATE_FREE);
}

}  // namespace
