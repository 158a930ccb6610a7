// The fresh empty card behind a diver's last dive is no dive for any command,
// also once leaving the editor on an earlier dive has recalculated the chain
// and given the empty card figures of its own.
#include <gtest/gtest.h>

#include "access/reading.h"
#include "core/logbook.h"
#include "exchange/dive_values.h"
#include "files/config_file.h"
#include "files/dive_data_file.h"
#include "tables/dive_tables.h"
#include "tests/commands/commands_support.h"
#include "tests/support/dive_fixture.h"

namespace {

TEST(EmptyCard, FiguresFromTheRecalculationMakeNoDive) {
  DiveRecord figured = fresh_dive();
  figured.group_before = 'G';
  figured.residual_nitrogen_time = RNT_OFF_TABLE;
  figured.group_after = GROUP_OFF_TIME;
  EXPECT_FALSE(is_logged_dive(figured));
  figured.group_after = 'Z';
  figured.residual_nitrogen_time = 17;
  EXPECT_FALSE(is_logged_dive(figured));
  figured.edit_state = EDIT_STATE_COMPLETE;
  EXPECT_TRUE(is_logged_dive(figured)) << "a complete dive is a dive whatever it holds";

  DiveRecord free_slot = complete_dive(3);
  free_slot.edit_state = EDIT_STATE_FREE;
  EXPECT_FALSE(is_logged_dive(free_slot)) << "a free slot is no dive";

  // Anything the user typed makes it a dive, whatever its groups.
  const struct {
    const char* what;
    void (*change)(DiveRecord&);
  } typed[] = {
      {"surface interval", [](DiveRecord& d) { d.surface_interval = 30; }},
      {"depth", [](DiveRecord& d) { d.depth = 12; }},
      {"bottom time", [](DiveRecord& d) { d.bottom_time = 40; }},
      {"tank", [](DiveRecord& d) { d.tank_volume = 12; }},
      {"water temperature", [](DiveRecord& d) { d.water_temperature = 18; }},
      {"buddy", [](DiveRecord& d) { set_text(d.buddy, "Jonas"); }},
      {"location", [](DiveRecord& d) { set_text(d.location, "lc: Reef"); }},
  };
  for (const auto& t : typed) {
    DiveRecord d = fresh_dive();
    d.group_after = 'Z';
    d.residual_nitrogen_time = RNT_OFF_TABLE;
    t.change(d);
    EXPECT_TRUE(is_logged_dive(d)) << t.what;
  }
}

// What the commands print for the sample logbook in the current directory.
std::vector<CommandRun> command_outputs() {
  return {run({"stats"}), run({"export", "csv"}), run({"export", "uddf", "Marta"}),
          run({"export", "uddf", "Jonas"})};
}

// The sample as the program leaves it after the editor was opened on a
// complete dive of each diver and left with Esc, and the logbook saved.
void edit_first_dives_and_save() {
  reset_for_command();
  reset_test_terminal();
  ASSERT_EQ(read_configuration_file(), ConfigRead::OK);
  ASSERT_EQ(read_dive_data_files(), DataRead::READ);
  ASSERT_EQ(read_table1(), TableRead::READ);
  ASSERT_EQ(read_table2(), TableRead::READ);
  ASSERT_EQ(read_table3(), TableRead::READ);
  for (int diver = 0; diver < DIVER_CAPACITY; ++diver) {
    ASSERT_EQ(logbook.divers[diver].dives[0].edit_state, EDIT_STATE_COMPLETE);
    finish_dive_edit(diver, 0, false);
  }
  ASSERT_EQ(write_dive_data_files(), DataWrite::WRITTEN);
}

// The sample with fresh empty cards, as a log whose cards no walk has reached.
void sample_with_fresh_cards() {
  copy_files_of(SAMPLE_DIR);
  reset_for_command();
  reset_test_terminal();
  ASSERT_EQ(read_configuration_file(), ConfigRead::OK);
  ASSERT_EQ(read_dive_data_files(), DataRead::READ);
  for (int diver = 0; diver < DIVER_CAPACITY; ++diver)
    init_empty_dive(diver, logbook.divers[diver].dive_count - 1);
  ASSERT_EQ(write_dive_data_files(), DataWrite::WRITTEN);
}

TEST(EmptyCard, TheCommandsGiveTheSameDivesBeforeAndAfterAnEdit) {
  TempDir dir;
  sample_with_fresh_cards();
  const std::vector<CommandRun> before = command_outputs();
  const std::string marta_before = read_file("Marta.dat");
  edit_first_dives_and_save();
  ASSERT_NE(read_file("Marta.dat"), marta_before) << "the edit gave the empty card no figures";
  const std::vector<CommandRun> after = command_outputs();
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(before[i].status, 0) << i;
    EXPECT_EQ(after[i].status, 0) << i << ": " << after[i].err;
    EXPECT_EQ(after[i].out, before[i].out) << i;
  }
}

}  // namespace
