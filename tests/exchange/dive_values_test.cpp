/*
 * Checks which dive records count as logged, how results that lie off the dive tables are worded,
 * and when a CSV value is put in quotes. The record checks start from the fixture's fresh_dive()
 * and change a few fields, so that a failure points at the field that decided it. Records set up
 * this way pass through logged_dives(), whose shown texts and off_table notes are then compared;
 * the CSV test needs no record.
 */
#include "exchange/dive_values.h"

#include <gtest/gtest.h>

#include <cstring>

#include "exchange/csv_export.h"
#include "tables/dive_tables.h"
#include "tests/support/dive_fixture.h"

namespace {

TEST(DiveValues, OnlyAFreshEmptyDiveIsNoLoggedDive) {
  EXPECT_FALSE(is_logged_dive(fresh_dive()));
  DiveRecord no_prefixes = fresh_dive();
  no_prefixes.location[0] = no_prefixes.date[0] = no_prefixes.time_of_day[0] = '\0';
  EXPECT_FALSE(is_logged_dive(no_prefixes));

  DiveRecord d = fresh_dive();
  d.edit_state = EDIT_STATE_COMPLETE;
  EXPECT_TRUE(is_logged_dive(d)) << "a complete dive";
  d = fresh_dive();
  d.visibility = 5;
  EXPECT_TRUE(is_logged_dive(d)) << "a number";
  d = fresh_dive();
  std::strcpy(d.date, "dt: 3.6.24");
  EXPECT_TRUE(is_logged_dive(d)) << "a date";
  d = fresh_dive();
  std::strcpy(d.comment, "x");
  EXPECT_TRUE(is_logged_dive(d)) << "a comment";
  d = fresh_dive();
  // Neither the fresh location nor an empty one counts, so a bare "lc:" has to differ from both to
  // make the dive a logged one.
  std::strcpy(d.location, "lc:");
  EXPECT_TRUE(is_logged_dive(d)) << "a location edited";
}

TEST(DiveValues, FiguresOffTheTablesAreWordsNotCodes) {
  DiverLog log{};
  log.dive_count = 3;
  log.dives[0] = fresh_dive();
  log.dives[0].edit_state = EDIT_STATE_COMPLETE;
  log.dives[0].group_after = GROUP_OFF_DEPTH;
  // Copied after the state and group_after are set, so all three dives are complete; dives 1 and 2
  // then replace the copied GROUP_OFF_DEPTH with their own end.
  log.dives[1] = log.dives[0];
  log.dives[1].group_before = 'M';
  log.dives[1].residual_nitrogen_time = RNT_OFF_TABLE;
  log.dives[1].group_after = GROUP_OFF_TIME;
  log.dives[2] = log.dives[0];
  log.dives[2].group_before = '\0';  // as a damaged file leaves it
  log.dives[2].group_after = 'Q';
  const std::vector<DiveValues> dives = logged_dives(log, DateOrder::DMY);
  ASSERT_EQ(dives.size(), 3u);
  EXPECT_EQ(dives[0].group_start.shown, "-");
  EXPECT_EQ(dives[0].group_end.shown, "");
  EXPECT_EQ(dives[0].off_table, std::vector<std::string>{"deeper than Table 1"});
  EXPECT_EQ(dives[1].group_start.shown, "M");
  EXPECT_EQ(dives[1].residual_nitrogen_time, "");
  EXPECT_EQ(dives[1].off_table,
            (std::vector<std::string>{"no entry in Table 3", "longer than the last group"}));
  EXPECT_EQ(dives[2].group_start.shown, "");
  EXPECT_EQ(dives[2].group_end.shown, "Q");
  EXPECT_EQ(dives[2].off_table, std::vector<std::string>{"start group: not a group (code 0)"});
}

// A quote inside is doubled and the whole is wrapped: a lone quote becomes four, one at each end
// and two for itself.
TEST(Csv, FieldsQuotedOnlyWhereNeeded) {
  const struct {
    const char* value;
    const char* field;
  } cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {" blanks kept ", " blanks kept "},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"line\nend", "\"line\nend\""},
      {"cr\r", "\"cr\r\""},
      {"Grüße", "Grüße"},
  };
  for (const auto& c : cases) EXPECT_EQ(csv_field(c.value), c.field) << c.value;
}

}  // namespace
