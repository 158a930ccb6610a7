// The calendar of the exchange formats: the date and time texts read and
// written, the moments of dives and the days they fall on, and the surface
// interval's hours and minutes.
#include "exchange/calendar.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

std::string date_of(const std::string& text, DateOrder order = DateOrder::DMY) {
  const auto date = read_date(text, order);
  return date ? iso_date(*date) : "none";
}

TEST(Calendar, DatesInEachFormAndOrder) {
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

TEST(Calendar, TimesOfDay) {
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

TEST(Calendar, SurfaceIntervalsAndHours) {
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

  const struct {
    long long minutes;
    int surface_interval;
  } intervals[] = {{-1, 0}, {0, 0}, {90, 130}, {5999, 9959}, {6000, 9959}, {LLONG_MAX, 9959}};
  for (const auto& c : intervals)
    EXPECT_EQ(surface_interval_of_minutes(c.minutes), c.surface_interval) << c.minutes;
  // Unheld, as far as the number takes it, and without overflowing.
  EXPECT_EQ(hours_and_minutes(-90), -130);
  EXPECT_EQ(hours_and_minutes(6000), 10000);
  EXPECT_GT(hours_and_minutes(LLONG_MAX), 0);
  EXPECT_LT(hours_and_minutes(LLONG_MIN), 0);
}

// The date that the UDDF import writes into the log is the one that the log
// reads back, in every order, over the whole span of two-digit years; one
// outside it would come back a century off.
TEST(Calendar, TheLogsDateTextsReadBackAsTheirDates) {
  const CalendarDate dates[] = {
      {FIRST_TWO_DIGIT_YEAR, 1, 1}, {LAST_TWO_DIGIT_YEAR, 12, 31}, {2000, 2, 29}, {1999, 12, 31}};
  for (const DateOrder order : {DateOrder::DMY, DateOrder::MDY, DateOrder::YMD}) {
    for (const CalendarDate& date : dates) {
      const std::string text = date_text(date, order);
      const auto read = read_date(text, order);
      ASSERT_TRUE(read) << text;
      EXPECT_EQ(iso_date(*read), iso_date(date)) << text;
    }
    const auto before = read_date(date_text({FIRST_TWO_DIGIT_YEAR - 1, 6, 1}, order), order);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->year, LAST_TWO_DIGIT_YEAR);
  }
  EXPECT_EQ(date_text({2024, 6, 3}, DateOrder::DMY), "03.06.24");
  EXPECT_EQ(date_text({2024, 6, 3}, DateOrder::MDY), "06/03/24");
  EXPECT_EQ(date_text({2024, 6, 3}, DateOrder::YMD), "24-06-03");
  EXPECT_EQ(time_text({9, 5}), "09:05");
}

TEST(Calendar, MomentsCountWholeDaysAcrossLeapYearsAndBefore1970) {
  const auto at = [](int year, int month, int day, int hour = 0, int minute = 0) {
    return local_seconds({year, month, day}, {hour, minute});
  };
  EXPECT_EQ(at(1970, 1, 1), 0);
  EXPECT_EQ(at(2024, 3, 1) - at(2024, 2, 28), 2 * SECONDS_PER_DAY);
  EXPECT_EQ(at(2023, 3, 1) - at(2023, 2, 28), SECONDS_PER_DAY);
  EXPECT_EQ(at(2000, 3, 1) - at(2000, 2, 28), 2 * SECONDS_PER_DAY);
  EXPECT_EQ(at(2100, 3, 1) - at(2100, 2, 28), SECONDS_PER_DAY);
  EXPECT_EQ(at(2025, 1, 1) - at(2024, 1, 1), 366 * SECONDS_PER_DAY);
  EXPECT_EQ(at(2024, 6, 3, 9, 40) - at(2024, 6, 3), (9 * 60 + 40) * 60);
  EXPECT_EQ(local_seconds({2024, 6, 3}, {9, 40}, 59.9), at(2024, 6, 3, 9, 40) + 59);

  // The days the moments fall on, also in 1969, before the clock's 0.
  EXPECT_EQ(day_number(at(2024, 6, 3)), day_number(at(2024, 6, 3, 23, 59)));
  EXPECT_EQ(day_number(at(2024, 6, 4)), day_number(at(2024, 6, 3)) + 1);
  EXPECT_EQ(day_number(at(1970, 1, 1)), 0);
  EXPECT_EQ(day_number(at(1969, 12, 31, 23, 59)), -1);
  EXPECT_EQ(day_number(at(1969, 12, 31)), -1);
  EXPECT_EQ(day_number(at(1969, 12, 30, 23, 59)), -2);
}

}  // namespace
