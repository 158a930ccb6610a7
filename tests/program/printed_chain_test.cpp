// A chain of dives typed in the dive editor, in the whole program, on a set
// in the shape of a printed table (groups A to O, row Z holding Z for
// 12:00): a dive off the tables counts as group Z, so the next dive within
// 12:00 carries 999 minutes and ends off the tables in turn; after a longer
// interval the chain starts clean.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/logbook.h"
#include "program/program.h"
#include "tables/dive_tables.h"
#include "tests/support/dive_fixture.h"
#include "tests/support/table_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_terminal.h"

namespace {

struct Dive {
  const char* interval;  // as typed: hours * 100 + minutes
  const char* depth;
  const char* bottom_time;
};

// Enter opens the editor on the surface interval; Tab to the depth and the
// bottom time; Esc leaves, the chain is worked out and a fresh dive follows;
// Right goes on to it.
void type_dive(const Dive& dive) {
  script_key(KC_ENTER);
  script_text(dive.interval);
  script_key(KC_TAB);
  script_text(dive.depth);
  script_key(KC_TAB);
  script_text(dive.bottom_time);
  script_key(KC_ESC);
  script_key(KC_RIGHT);
}

TEST(PrintedChain, ADiveOffTheTablesCarries999UntilTheLongestIntervalHasPassed) {
  TempDir dir;
  reset_test_terminal();
  write_file("tavro.cfg", "TABLE: p\nDIVER: Ann\nDIVER: Bob\n");
  write_printed_tables("p");
  write_file("Ann.dat", file_text("Ann", {fresh_dive()}));
  write_file("Bob.dat", file_text("Bob", {fresh_dive()}));
  const Dive dives[] = {
      {"4800", "42", "30"},  // longer than F's 9 min at 42 m, the column's last
      {"200", "12", "20"},   // 2:00 later
      {"1200", "15", "10"},  // 12:00 later, still within row Z's interval
      {"1201", "15", "10"},  // 12:01 later
      {"100", "18", "20"},   // 1:00 later
  };
  for (const Dive& d : dives) type_dive(d);
  script_key(KC_LEFT);  // back to the last dive, for the screen
  record_screens_at_key_reads(true);
  EXPECT_EQ(run_program(), ExitStatus::NOT_ALL_DONE);  // the input ended
  record_screens_at_key_reads(false);

  // Each dive as Tables 2, 3 and 1 give it, by hand from the set:
  const struct {
    char group_before;
    int residual;
    char group_after;
  } expected[] = {
      // The first dive: no group before; 30 min at 42 m is beyond the column.
      {GROUP_NONE, 0, GROUP_OFF_TIME},
      // Row Z: Z for up to 12:00; Table 3 has no time for Z: 999, and
      // 20 + 999 min at 12 m is beyond the column.
      {'Z', RNT_OFF_TABLE, GROUP_OFF_TIME},
      {'Z', RNT_OFF_TABLE, GROUP_OFF_TIME},
      // After 12:01 row Z holds no group: no residual time, and 10 min at
      // 15 m ends in B (12 min).
      {GROUP_NONE, 0, 'B'},
      // Row B: B up to 0:40, A up to 12:00; A at 18 m carries 6 min, and
      // 20 + 6 min at 18 m ends in F (30 min; E ends at 25).
      {'A', 6, 'F'},
  };
  const DiverLog& log = logbook.divers[0];
  ASSERT_EQ(log.dive_count, 6) << "five dives and a fresh one after them";
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE("dive " + std::to_string(i + 1));
    const DiveRecord& d = log.dives[i];
    EXPECT_EQ(d.edit_state, EDIT_STATE_COMPLETE);
    EXPECT_EQ(d.group_before, expected[i].group_before);
    EXPECT_EQ(d.residual_nitrogen_time, expected[i].residual);
    EXPECT_EQ(d.group_after, expected[i].group_after);
  }
  // The cards show it: the residual time of 999 on the dives within 12:00.
  bool shown = false;
  for (const std::string& screen : screens_at_key_reads())
    shown |= screen.find("(999')") != std::string::npos;
  EXPECT_TRUE(shown);
}

}  // namespace
