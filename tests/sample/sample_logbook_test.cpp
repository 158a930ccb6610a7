// The sample logbook in data/ is what a new user sees first, so it must load
// cleanly and show figures the program itself would work out from its tables.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/logbook.h"
#include "files/config_file.h"
#include "files/dive_data_file.h"
#include "tables/dive_tables.h"
#include "tests/support/dive_fixture.h"
#include "tests/support/logbook_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_terminal.h"

namespace {

namespace fs = std::filesystem;

class SampleLogbook : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& entry : fs::directory_iterator(TAVRO_SAMPLE_DIR))
      fs::copy_file(entry.path(), dir_.path() / entry.path().filename());
    reset_program_state();
  }

  // Loads everything as start-up does; no key is scripted, so a reader that
  // stopped to ask or to warn would find the input ended.
  void load_all() {
    ASSERT_EQ(read_configuration_file(), ConfigRead::OK) << to_utf8(screen_dump());
    ASSERT_EQ(read_dive_data_files(), DataRead::READ) << to_utf8(screen_dump());
    ASSERT_EQ(read_table1(), TableRead::READ) << to_utf8(screen_dump());
    ASSERT_EQ(read_table2(), TableRead::READ) << to_utf8(screen_dump());
    ASSERT_EQ(read_table3(), TableRead::READ) << to_utf8(screen_dump());
    EXPECT_EQ(keys_read(), 0) << "a reader waited for a key:\n" << to_utf8(screen_dump());
  }

  TempDir dir_;
};

TEST_F(SampleLogbook, LoadsWithoutAQuestionOrAWarning) {
  load_all();
  EXPECT_STREQ(logbook.table_name, "demo");
  for (int d = 0; d < 2; ++d) {
    const DiverLog& log = logbook.divers[d];
    EXPECT_GE(log.dive_count, 4) << log.diver_name;
    EXPECT_EQ(log.first_visible, log.dive_count - 3) << log.diver_name;
  }
}

TEST_F(SampleLogbook, TablesAreOrderedTheWayTheLookupsReadThem) {
  load_all();
  const DiveTables& t = dive_tables;
  for (int i = 1; i < DEPTH_COLUMNS; ++i) {
    EXPECT_LT(t.table1_depths[i - 1], t.table1_depths[i]) << "Table 1 depth " << i;
    EXPECT_LT(t.table3_depths[i - 1], t.table3_depths[i]) << "Table 3 depth " << i;
  }
  // A column's times rise strictly from A; above its longest time it has no
  // entry (0), as a real table has no group beyond its no-stop limit.
  for (int i = 0; i < DEPTH_COLUMNS; ++i) {
    EXPECT_GT(t.table1_times[0][i], 0) << "Table 1 column " << i;
    for (int g = 1; g < GROUP_COUNT; ++g) {
      if (t.table1_times[g - 1][i] == 0) {
        EXPECT_EQ(t.table1_times[g][i], 0) << "Table 1 column " << i << " group " << g;
      } else if (t.table1_times[g][i] != 0) {
        EXPECT_LT(t.table1_times[g - 1][i], t.table1_times[g][i])
            << "Table 1 column " << i << " group " << g;
      }
    }
  }
  for (int g = 0; g < GROUP_COUNT; ++g) {
    const int own = 25 - g;  // the starting group's own column
    EXPECT_GT(t.table2_intervals[g][own], 0) << "Table 2 row " << char('A' + g);
    for (int c = own + 1; c < GROUP_COUNT; ++c)
      EXPECT_LT(t.table2_intervals[g][c - 1], t.table2_intervals[g][c])
          << "Table 2 row " << char('A' + g) << " column " << c;
    for (int c = own; c < GROUP_COUNT; ++c)
      EXPECT_LT(t.table2_intervals[g][c] % 100, 60) << "Table 2 minutes, row " << char('A' + g);
  }
  int table3_blanks = 0;
  for (int r = 0; r < DEPTH_COLUMNS; ++r)
    for (int c = 0; c < GROUP_COUNT; ++c) table3_blanks += t.table3_times[r][c] == 0;
  EXPECT_GT(table3_blanks, 0);
}

TEST_F(SampleLogbook, EveryTableFileWarnsAfterItsLastToken) {
  for (const char* name : {"demo1.tab", "demo2.tab", "demo3.tab"}) {
    const std::string text = read_file(name);
    EXPECT_NE(text.find("DEMONSTRATION DATA - NOT FOR PLANNING DIVES."), std::string::npos) << name;
  }
}

// The data files are what the program writes after each dive was completed
// in the editor in order, from the first: every figure is what the walk of
// the whole chain gives, the fresh empty card's at the end included, so that
// leaving the editor on any complete dive changes nothing.
TEST_F(SampleLogbook, DataFilesAreWhatTheWalkFromTheFirstDiveGives) {
  load_all();
  const Logbook stored = logbook;
  int complete = 0, incomplete = 0, off_depth = 0, off_time = 0, off_table3 = 0;
  for (int d = 0; d < 2; ++d) {
    DiverLog& log = logbook.divers[d];
    const int last = log.dive_count - 1;
    DiveRecord fresh;
    init_empty_dive(fresh);
    DiveRecord card = log.dives[last];
    card.group_before = fresh.group_before;
    card.residual_nitrogen_time = fresh.residual_nitrogen_time;
    card.group_after = fresh.group_after;
    EXPECT_TRUE(same_dive(card, fresh))
        << log.diver_name << ": the last card is no fresh empty dive but for its figures\n"
        << dive_differences(card, fresh);
    for (int k = 0; k <= last; ++k)
      if (is_complete_dive(log.dives[k])) finish_dive_edit(d, k, false);
    for (int i = 0; i <= last; ++i) {
      const DiveRecord& have = stored.divers[d].dives[i];
      SCOPED_TRACE(std::string(log.diver_name) + ", dive " + std::to_string(i + 1));
      EXPECT_TRUE(same_dive(have, log.dives[i])) << dive_differences(have, log.dives[i]);
      if (i == last) continue;
      complete += have.edit_state == EDIT_STATE_COMPLETE;
      incomplete += have.edit_state == EDIT_STATE_NEW;
      off_depth += have.group_after == GROUP_OFF_DEPTH;
      off_time += have.group_after == GROUP_OFF_TIME;
      off_table3 += have.residual_nitrogen_time == RNT_OFF_TABLE;
    }
    EXPECT_EQ(log.dive_count, stored.divers[d].dive_count) << "no card was added";
  }
  EXPECT_GE(complete, 6);
  EXPECT_GE(incomplete, 1);
  EXPECT_GE(off_depth, 1);
  EXPECT_GE(off_time, 1);
  EXPECT_GE(off_table3, 1);

  // And the files written from the walked logbook are the files, byte for byte.
  const std::string marta = read_file("Marta.dat"), jonas = read_file("Jonas.dat");
  ASSERT_EQ(write_dive_data_files(), DataWrite::WRITTEN);
  EXPECT_EQ(read_file("Marta.dat"), marta);
  EXPECT_EQ(read_file("Jonas.dat"), jonas);
}

}  // namespace
