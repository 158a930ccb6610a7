// Closing an edit and recomputing a diver's chain, on whole logs and the
// hand-checkable tables of table_fixture.h (Table 1 entry (g + 1) * (12 - i)
// at 10 + 2i metres; Table 2 keeps a group for 1:00 and drops one per further
// hour; Table 3 time (g + 1) * (r + 1) at 10 + 2r metres, none for 'Z' at 32 m).
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "tables/dive_tables.h"
#include "tests/support/dive_fixture.h"
#include "tests/support/logbook_fixture.h"
#include "tests/support/table_fixture.h"

namespace {

struct Dive {
  int16_t surface_interval, depth, bottom_time;
};

// Stale figures, so that a dive the recalculation must not touch shows it.
constexpr char STALE_BEFORE = 'X';
constexpr int16_t STALE_RESIDUAL = 77;
constexpr char STALE_AFTER = 'Y';

// A log of complete dives, each with stale figures, in the diver's slots 0..n-1.
void make_log(int diver, const std::vector<Dive>& dives) {
  std::vector<DiveRecord> log;
  for (const Dive& d : dives)
    log.push_back(make_dive(d.surface_interval, STALE_RESIDUAL, d.depth, d.bottom_time,
                            EDIT_STATE_COMPLETE, STALE_BEFORE, STALE_AFTER));
  set_log(diver, log);
}

struct Figures {
  char group_before;
  int residual;
  char group_after;
  bool operator==(const Figures&) const = default;
};

Figures figures_of(const DiveRecord& d) {
  return {d.group_before, d.residual_nitrogen_time, d.group_after};
}

std::ostream& operator<<(std::ostream& out, const Figures& f) {
  auto group = [](char g) -> std::string {
    if (g == GROUP_OFF_DEPTH) return "OFF_DEPTH";
    if (g == GROUP_OFF_TIME) return "OFF_TIME";
    return std::string("'") + g + "'";
  };
  return out << "{" << group(f.group_before) << ", " << f.residual << ", " << group(f.group_after)
             << "}";
}

// A fresh empty dive but for its figures, which the walk of the chain has
// worked out.
bool is_fresh_but_for_figures(const DiveRecord& d) {
  DiveRecord fresh = fresh_dive();
  fresh.group_before = d.group_before;
  fresh.residual_nitrogen_time = d.residual_nitrogen_time;
  fresh.group_after = d.group_after;
  return same_dive(d, fresh);
}

class Recalculation : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_program_state();
    fixture::load_tables();
  }
  DiverLog& log(int diver = 0) { return logbook.divers[diver]; }
};

TEST_F(Recalculation, CompletingTheFirstDiveOfANewLogAppendsTheNextCard) {
  init_empty_dive(0, 0);
  log().dive_count = 1;
  DiveRecord& first = log().dives[0];
  first.surface_interval = 100;
  first.depth = 12;
  first.bottom_time = 33;
  first.edit_state = EDIT_STATE_NEW + 4;  // the editor's mark: field 4 of a new dive

  finish_dive_edit(0, 0, true);

  EXPECT_EQ(first.edit_state, EDIT_STATE_COMPLETE);
  // No lookup for the first dive; 33 min at 12 m is exactly C's entry.
  EXPECT_EQ(figures_of(first), (Figures{GROUP_NONE, 0, 'C'}));
  EXPECT_EQ(log().dive_count, 2);
  const DiveRecord& next = log().dives[1];
  EXPECT_EQ(next.edit_state, EDIT_STATE_NEW);
  EXPECT_STREQ(next.location, "lc: ");
  // The appended card is worked out as the second dive: C kept over no
  // interval, 3 min of C at 0 m (first row), 0 + 3 min at 10 m is A.
  EXPECT_EQ(figures_of(next), (Figures{'C', 3, 'A'}));
  EXPECT_TRUE(is_free_slot(log().dives[2]));
}

TEST_F(Recalculation, ADiveLeftWithoutSurfaceIntervalStaysIncompleteAndNothingIsWorkedOut) {
  init_empty_dive(0, 0);
  log().dive_count = 1;
  log().dives[0].depth = 12;
  log().dives[0].bottom_time = 33;
  log().dives[0].edit_state = EDIT_STATE_NEW + 2;

  finish_dive_edit(0, 0, true);

  EXPECT_EQ(log().dives[0].edit_state, EDIT_STATE_NEW);
  EXPECT_EQ(figures_of(log().dives[0]), (Figures{GROUP_NONE, 0, ' '}));
  EXPECT_EQ(log().dive_count, 1);
  EXPECT_TRUE(is_free_slot(log().dives[1]));
}

TEST_F(Recalculation, AnEditInTheMiddleRecomputesFromThereOnAndLeavesEarlierDives) {
  make_log(0, {{100, 10, 10}, {100, 10, 10}, {130, 14, 20}, {300, 20, 10}, {1000, 10, 5}});
  log().dives[1].group_after = 'E';  // what dive 2 starts from
  log().dives[2].edit_state = 4;     // open on field 4, was complete
  const DiveRecord dive0 = log().dives[0];
  const DiveRecord dive1 = log().dives[1];

  finish_dive_edit(0, 2, false);

  EXPECT_TRUE(same_record_bytes(log().dives[0], dive0));
  EXPECT_TRUE(same_record_bytes(log().dives[1], dive1));
  EXPECT_EQ(log().dives[2].edit_state, EDIT_STATE_COMPLETE);
  // E after 1:30 is D; D at 14 m carries 4 * 3 = 12 min; 20 + 12 = 32 at 14 m is D.
  EXPECT_EQ(figures_of(log().dives[2]), (Figures{'D', 12, 'D'}));
  // D after 3:00 is B; B at 20 m carries 2 * 6 = 12; 10 + 12 = 22 at 20 m (7, 14, 21, 28) is D.
  EXPECT_EQ(figures_of(log().dives[3]), (Figures{'B', 12, 'D'}));
  // D after 10:00 has no group left; nothing carried; 5 min at 10 m is A.
  EXPECT_EQ(figures_of(log().dives[4]), (Figures{GROUP_NONE, 0, 'A'}));
  EXPECT_EQ(log().dive_count, 5);  // not new: nothing appended
  EXPECT_TRUE(is_free_slot(log().dives[5]));
}

TEST_F(Recalculation, ANewDiveWhoseNextSlotIsTakenAppendsNothing) {
  make_log(0, {{100, 10, 10}, {100, 10, 10}, {100, 10, 10}});
  log().dives[0].group_after = 'A';
  log().dives[1].edit_state = EDIT_STATE_NEW + 3;
  const DiveRecord third = log().dives[2];

  finish_dive_edit(0, 1, true);

  EXPECT_EQ(log().dive_count, 3);
  EXPECT_TRUE(is_free_slot(log().dives[3]));
  EXPECT_EQ(log().dives[2].edit_state, third.edit_state);
  EXPECT_EQ(figures_of(log().dives[2]), (Figures{'A', 1, 'A'}));  // recomputed all the same
}

TEST_F(Recalculation, AnIncompleteDiveIsOnlyMarkedAndLaterCompletingItAppends) {
  make_log(0, {{100, 10, 10}, {100, 10, 10}, {100, 10, 10}});
  recalculate_dive_chain(0, 0);
  const Logbook worked_out = logbook;

  // Clearing the depth of the middle dive: marked new, no figure changes.
  log().dives[1].depth = 0;
  log().dives[1].edit_state = 3;
  finish_dive_edit(0, 1, false);
  EXPECT_EQ(log().dives[1].edit_state, EDIT_STATE_NEW);
  for (int i = 0; i < DIVE_CAPACITY; ++i) {
    if (i == 1) continue;
    EXPECT_TRUE(same_record_bytes(log().dives[i], worked_out.divers[0].dives[i])) << i;
  }
  EXPECT_EQ(figures_of(log().dives[1]), figures_of(worked_out.divers[0].dives[1]));

  // The last dive, cleared and left, then completed again: now it was new.
  log().dives[2].bottom_time = 0;
  log().dives[2].edit_state = 5;
  finish_dive_edit(0, 2, false);
  EXPECT_EQ(log().dives[2].edit_state, EDIT_STATE_NEW);
  EXPECT_EQ(log().dive_count, 3);
  log().dives[2].bottom_time = 10;
  log().dives[2].edit_state = EDIT_STATE_NEW + 5;
  finish_dive_edit(0, 2, true);
  EXPECT_EQ(log().dives[2].edit_state, EDIT_STATE_COMPLETE);
  EXPECT_EQ(log().dive_count, 4);
  EXPECT_TRUE(is_fresh_but_for_figures(log().dives[3]));
}

TEST_F(Recalculation, TheNinetyNinthDiveGetsNoEmptyDiveBehindIt) {
  // 98 dives: completing the new last one still appends, making 99.
  make_log(0, std::vector<Dive>(98, Dive{100, 10, 10}));
  log().dives[97].edit_state = EDIT_STATE_NEW + 2;
  finish_dive_edit(0, 97, true);
  EXPECT_EQ(log().dive_count, 99);
  EXPECT_TRUE(is_fresh_but_for_figures(log().dives[98]));

  // 99 dives: nothing more is appended.
  log().dives[98] = log().dives[97];
  log().dives[98].edit_state = EDIT_STATE_NEW + 2;
  finish_dive_edit(0, 98, true);
  EXPECT_EQ(log().dives[98].edit_state, EDIT_STATE_COMPLETE);
  EXPECT_EQ(log().dive_count, 99);
  EXPECT_TRUE(is_free_slot(log().dives[99]));
  // Dive 97 ended in C (from the stale Y of dive 96: 10 + 25 min at 10 m);
  // C kept over 1:00, 3 min at 10 m, 10 + 3 = 13 min is B.
  EXPECT_EQ(figures_of(log().dives[97]).group_after, 'C');
  EXPECT_EQ(figures_of(log().dives[98]), (Figures{'C', 3, 'B'}));
}

TEST_F(Recalculation, AFullLogIsWalkedToSlot99AndTheOtherDiverIsUntouched) {
  // 100 dives of 20 min at 12 m, 1:00 apart: the first ends in B, the second
  // starts in B, carries 2 * 2 = 4 min and ends in C (24 min), and from then
  // on every dive starts in C, carries 6 min and ends in C (26 min).
  make_log(0, std::vector<Dive>(100, Dive{100, 12, 20}));
  make_log(1, std::vector<Dive>(100, Dive{100, 12, 20}));
  std::strcpy(logbook.table_name, "t");
  const Logbook before = logbook;

  log().dives[99].edit_state = EDIT_STATE_NEW + 2;
  finish_dive_edit(0, 99, true);
  EXPECT_EQ(log().dive_count, 100);
  EXPECT_EQ(log().dives[99].edit_state, EDIT_STATE_COMPLETE);
  // From the stale 'Y' of dive 98: Y kept over 1:00, 25 * 2 = 50 min at 12 m,
  // 20 + 50 = 70 min at 12 m is G (66 < 70 <= 77).
  EXPECT_EQ(figures_of(log().dives[99]), (Figures{'Y', 50, 'G'}));
  EXPECT_TRUE(same_record_bytes(log().dives[98], before.divers[0].dives[98]));

  recalculate_dive_chain(0, 0);
  EXPECT_EQ(figures_of(log().dives[0]), (Figures{GROUP_NONE, 0, 'B'}));
  EXPECT_EQ(figures_of(log().dives[1]), (Figures{'B', 4, 'C'}));
  for (int i = 2; i < DIVE_CAPACITY; ++i)
    EXPECT_EQ(figures_of(log().dives[i]), (Figures{'C', 6, 'C'})) << i;

  EXPECT_EQ(std::memcmp(&logbook.divers[1], &before.divers[1], sizeof(DiverLog)), 0);
  recalculate_dive_chain(1, 0);  // the last log: nothing after it is written either
  EXPECT_EQ(logbook.diver_count, before.diver_count);
  EXPECT_EQ(logbook.current_diver, before.current_diver);
  EXPECT_EQ(logbook.cursor_column, before.cursor_column);
  EXPECT_STREQ(logbook.table_name, "t");
}

TEST_F(Recalculation, OffTableResultsAreStoredAndFlowIntoTheNextDive) {
  make_log(0, {{100, 40, 10}, {130, 32, 10}, {100, 32, 5}, {2601, 10, 10}});
  init_empty_dive(0, 4);  // the card for the next dive, still incomplete
  log().dive_count = 5;
  log().dives[0].edit_state = 3;

  finish_dive_edit(0, 0, false);

  // 40 m is deeper than the table.
  EXPECT_EQ(figures_of(log().dives[0]), (Figures{GROUP_NONE, 0, GROUP_OFF_DEPTH}));
  // Off depth counts as Z: 1:30 gives Y; Y at 32 m carries 300; 310 min is off time.
  EXPECT_EQ(figures_of(log().dives[1]), (Figures{'Y', 300, GROUP_OFF_TIME}));
  // Off time counts as Z: 1:00 keeps Z; Z at 32 m has no entry: 999; off time again.
  EXPECT_EQ(figures_of(log().dives[2]), (Figures{'Z', RNT_OFF_TABLE, GROUP_OFF_TIME}));
  // 26:01 uses up every group of Z's row.
  EXPECT_EQ(figures_of(log().dives[3]), (Figures{GROUP_NONE, 0, 'A'}));
  // The incomplete card is worked out from what it holds: A kept, 1 min at 0 m, A.
  EXPECT_EQ(figures_of(log().dives[4]), (Figures{'A', 1, 'A'}));
  EXPECT_EQ(log().dives[4].edit_state, EDIT_STATE_NEW);
}

TEST_F(Recalculation, TheWalkEndsAtTheFirstFreeSlotWhateverTheDiveCountSays) {
  make_log(0, {{100, 10, 10}, {100, 10, 10}, {100, 10, 10}, {100, 10, 10}});
  log().dives[2].edit_state = EDIT_STATE_FREE;  // a damaged file: counted but never read
  recalculate_dive_chain(0, 0);
  EXPECT_EQ(figures_of(log().dives[1]), (Figures{'A', 1, 'A'}));
  EXPECT_EQ(figures_of(log().dives[2]), (Figures{STALE_BEFORE, STALE_RESIDUAL, STALE_AFTER}));
  EXPECT_EQ(figures_of(log().dives[3]), (Figures{STALE_BEFORE, STALE_RESIDUAL, STALE_AFTER}));
}

TEST_F(Recalculation, AGroupThatIsNoGroupStartsTheNextDiveWithNone) {
  make_log(0, {{100, 10, 10}, {100, 10, 10}});
  log().dives[0].group_after = static_cast<char>(200);  // from a damaged data file
  recalculate_dive_chain(0, 1);
  EXPECT_EQ(figures_of(log().dives[1]), (Figures{GROUP_NONE, 0, 'A'}));
}

TEST_F(Recalculation, ASlotOrDiverOutsideTheLogbookChangesNothing) {
  make_log(0, std::vector<Dive>(100, Dive{100, 10, 10}));
  make_log(1, std::vector<Dive>(100, Dive{100, 10, 10}));
  const Logbook before = logbook;
  const int bad[][2] = {{0, -1}, {0, 100}, {0, 32767}, {0, INT_MIN}, {-1, 0}, {2, 0}, {INT_MAX, 5}};
  for (const auto& [diver, k] : bad) {
    finish_dive_edit(diver, k, true);
    recalculate_dive_chain(diver, k);
    EXPECT_EQ(std::memcmp(&logbook, &before, sizeof before), 0) << diver << ", " << k;
  }

  // The last slot of a log that claims fewer dives: there is no slot 100 to
  // append. Diver 1's record begins right after diver 0's slot 99; its name
  // is made to read as a free slot there.
  std::memset(logbook.divers[1].diver_name, 0xFF, 12);
  const DiverLog other = logbook.divers[1];
  log().dive_count = 50;
  log().dives[99].edit_state = EDIT_STATE_NEW + 2;
  finish_dive_edit(0, 99, true);
  EXPECT_EQ(log().dive_count, 50);
  EXPECT_EQ(std::memcmp(&logbook.divers[1], &other, sizeof other), 0);
}

}  // namespace
