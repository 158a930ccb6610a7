#include "exchange/dive_values.h"

#include <gtest/gtest.h>

#include <cstring>

#include "exchange/csv_export.h"
#include "tables/dive_tables.h"
#include "tests/support/dive_fixture.h"

namespace {

std::string date_of(const std::string& text, DateOrder order = DateOrder::DMY) {
  const auto date = read_date(text, order);
  return date ? iso_date(*date) : "none";
}

TEST(DiveValues, DatesInEachFormAndOrder) {
  const struct {
    const char* text;
    DateOrder order;
    const char* iso;
  } cases[] = {
      {"3.6.24", DateOrder::DMY, "2024-06-03"},
      {"03.06.24", DateOrder::DMY, "2024-06-03"},
      {"3.6.2024", DateOrder::DMY, "2024-06-03"},
      {"3/6/24", DateOrder::DMY, "2024-06-03"},
      {"03/06/2024", DateOrder::DMY, "2024-06-03"},
      {"2024-06-03", DateOrder::DMY, "2024-06-03"},
      {"  3.6.24 ", DateOrder::DMY, "2024-06-03"},
      {"3.6.24", DateOrder::MDY, "2024-03-06"},
      {"12/31/1999", DateOrder::MDY, "1999-12-31"},
      {"24.6.3", DateOrder::YMD, "2024-06-03"},
      {"2024/6/3", DateOrder::YMD, "2024-06-03"},
      {"2024-06-03", DateOrder::MDY, "2024-06-03"},  // the ISO form is never reordered
      {"2024-06-03", DateOrder::YMD, "2024-06-03"},
      // Two-digit years: 69 to 99 are 19xx, 00 to 68 20xx.
      {"1.1.69", DateOrder::DMY, "1969-01-01"},
      {"1.1.99", DateOrder::DMY, "1999-01-01"},
      {"1.1.00", DateOrder::DMY, "2000-01-01"},
      {"1.1.68", DateOrder::DMY, "2068-01-01"},
      // Real days only.
      {"29.2.24", DateOrder::DMY, "2024-02-29"},
      {"29.2.2000", DateOrder::DMY, "2000-02-29"},
      {"29.2.23", DateOrder::DMY, "none"},
      {"29.2.1900", DateOrder::DMY, "none"},
      {"31.4.24", DateOrder::DMY, "none"},
      {"0.6.24", DateOrder::DMY, "none"},
      {"3.13.24", DateOrder::DMY, "none"},
      {"2024-02-30", DateOrder::DMY, "none"},
      {"0000-01-01", DateOrder::DMY, "none"},
      // Other texts.
      {"", DateOrder::DMY, "none"},
      {"later", DateOrder::DMY, "none"},
      {"3.6", DateOrder::DMY, "none"},
      {"3.6.24.", DateOrder::DMY, "none"},
      {"3.6/24", DateOrder::DMY, "none"},
      {"3.6.124", DateOrder::DMY, "none"},
      {"003.6.24", DateOrder::DMY, "none"},
      {"3.-6.24", DateOrder::DMY, "none"},
      {"2024-6-03", DateOrder::DMY, "none"},
      {"3 6 24", DateOrder::DMY, "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(date_of(c.text, c.order), c.iso) << "'" << c.text << "'";
}

TEST(DiveValues, TimesOfDay) {
  const struct {
    const char* text;
    int hour, minute;  // -1: not read
  } cases[] = {
      {"9:40", 9, 40},  {"09:40", 9, 40}, {"9.40", 9, 40},   {" 23:59 ", 23, 59}, {"0:00", 0, 0},
      {"24:00", -1, 0}, {"9:60", -1, 0},  {"9:5", -1, 0},    {"940", -1, 0},      {"noon", -1, 0},
      {"", -1, 0},      {":40", -1, 0},   {"123:00", -1, 0}, {"9:40h", -1, 0},
  };
  for (const auto& c : cases) {
    const auto time = read_time(c.text);
    if (c.hour < 0) {
      EXPECT_FALSE(time) << c.text;
    } else {
      ASSERT_TRUE(time) << c.text;
      EXPECT_EQ(time->hour, c.hour) << c.text;
      EXPECT_EQ(time->minute, c.minute) << c.text;
    }
  }
}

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
  std::strcpy(d.location, "lc:");
  EXPECT_TRUE(is_logged_dive(d)) << "a location edited";
}

TEST(DiveValues, FiguresOffTheTablesAreWordsNotCodes) {
  DiverLog log{};
  log.dive_count = 3;
  log.dives[0] = fresh_dive();
  log.dives[0].edit_state = EDIT_STATE_COMPLETE;
  log.dives[0].group_after = GROUP_OFF_DEPTH;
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

TEST(DiveValues, SurfaceIntervalsAndHours) {
  EXPECT_EQ(surface_interval_text(130), "1:30");
  EXPECT_EQ(surface_interval_minutes(130), 90);
  EXPECT_EQ(surface_interval_text(5), "0:05");
  EXPECT_EQ(surface_interval_text(9999), "99:99");  // as typed: the editor does not check minutes
  EXPECT_EQ(surface_interval_minutes(9999), 6039);
  EXPECT_EQ(surface_interval_text(-130), "-1:30");
  EXPECT_EQ(surface_interval_minutes(-130), -90);
  EXPECT_EQ(minutes_as_hours(173), "2:53");
  EXPECT_EQ(minutes_as_hours(0), "0:00");
  EXPECT_EQ(minutes_as_hours(100000), "1666:40");
}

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
