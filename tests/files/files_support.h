// Shared pieces of the file tests: a fresh logbook and console in an empty
// directory, what was printed, open descriptors, and dives with the text the
// data file holds for them (built here, independently of the writer).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/logbook.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_terminal.h"

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_test_terminal();
    logbook = Logbook{};
    init_logbook();
  }
  TempDir dir_;
};

inline void set_name(char* field, const std::string& name) {
  std::memset(field, 0, NAME_SIZE);
  std::memcpy(field, name.data(), name.size());
}

// ---- Dives and their text, built here independently of the writer ----------

inline DiveRecord fresh_dive() {
  DiveRecord d{};
  d.edit_state = EDIT_STATE_NEW;
  d.group_before = '-';
  d.group_after = ' ';
  std::strcpy(d.location, "lc: ");
  std::strcpy(d.date, "dt: ");
  std::strcpy(d.time_of_day, "tm: ");
  return d;
}

inline DiveRecord complete_dive(int k) {
  DiveRecord d{};
  d.surface_interval = static_cast<int16_t>(130 + k);
  d.residual_nitrogen_time = static_cast<int16_t>(12 + k);
  d.depth = static_cast<int16_t>(18 + k % 20);
  d.bottom_time = static_cast<int16_t>(35 + k);
  d.edit_state = EDIT_STATE_COMPLETE;
  d.group_before = static_cast<char>('A' + k % 26);
  d.group_after = static_cast<char>('C' + k % 24);
  std::strcpy(d.location, " Dahab  ");
  std::snprintf(d.date, sizeof d.date, "%02d.05.1998", k % 31 + 1);
  std::strcpy(d.time_of_day, "10:30");
  std::strcpy(d.buddy, "  Anna Berg ");
  d.tank_volume = 12;
  d.start_pressure = 200;
  d.end_pressure = static_cast<int16_t>(50 + k);
  std::strcpy(d.suit, "7mm \xFF wet");
  d.weight_belt = 8;
  d.air_temperature = 28;
  d.water_temperature = 24;
  d.visibility = 30;
  std::snprintf(d.comment, sizeof d.comment, "dive %d: reef, turtle \xFF\xFF ", k + 1);
  return d;
}

// Every text at its limit, numbers at the ends of their range, the off-table
// group codes, an editor mark.
inline DiveRecord extreme_dive() {
  DiveRecord d{};
  d.surface_interval = -32768;
  d.residual_nitrogen_time = 999;
  d.depth = 32767;
  d.bottom_time = -1;
  d.edit_state = 259;
  d.group_before = 25;
  d.group_after = 15;
  std::strcpy(d.location, " 12345678901");
  std::strcpy(d.date, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF");
  std::strcpy(d.time_of_day, "           x");
  std::strcpy(d.buddy, std::string(23, '\xFF').c_str());
  d.tank_volume = -5;
  d.start_pressure = 0;
  d.end_pressure = 32767;
  std::strcpy(d.suit, ("  " + std::string(19, 's') + "  ").c_str());
  d.weight_belt = 99;
  d.air_temperature = -40;
  d.water_temperature = -2;
  d.visibility = 0;
  std::strcpy(d.comment, (" " + std::string(91, 'c') + " ").c_str());
  return d;
}

inline std::string number_text(int v) {
  return std::to_string(v);
}

inline std::string block_text(const DiveRecord& d) {
  return number_text(d.surface_interval) + " " + number_text(d.residual_nitrogen_time) + " " +
         number_text(d.depth) + " " + number_text(d.bottom_time) + " " + number_text(d.edit_state) +
         " " + d.group_before + " " + d.group_after + "\n:" + d.location + "\n:" + d.date +
         "\n:" + d.time_of_day + "\n:" + d.buddy + "\n" + number_text(d.tank_volume) + " " +
         number_text(d.start_pressure) + " " + number_text(d.end_pressure) + "\n:" + d.suit + "\n" +
         number_text(d.weight_belt) + " " + number_text(d.air_temperature) + " " +
         number_text(d.water_temperature) + " " + number_text(d.visibility) + "\n:" + d.comment +
         "\n";
}

inline std::string file_text(const std::string& name, const std::vector<DiveRecord>& dives) {
  std::string s = name + " " + number_text(static_cast<int>(dives.size())) + "\n";
  for (const DiveRecord& d : dives) s += block_text(d);
  return s + ".\n";
}

inline void set_log(int diver, const std::vector<DiveRecord>& dives) {
  DiverLog& log = logbook.divers[diver];
  for (size_t i = 0; i < dives.size(); ++i) log.dives[i] = dives[i];
  log.dive_count = static_cast<int16_t>(dives.size());
}

inline void expect_same_dive(const DiveRecord& a, const DiveRecord& b) {
  EXPECT_EQ(a.surface_interval, b.surface_interval);
  EXPECT_EQ(a.residual_nitrogen_time, b.residual_nitrogen_time);
  EXPECT_EQ(a.depth, b.depth);
  EXPECT_EQ(a.bottom_time, b.bottom_time);
  EXPECT_EQ(a.edit_state, b.edit_state);
  EXPECT_EQ(a.group_before, b.group_before);
  EXPECT_EQ(a.group_after, b.group_after);
  EXPECT_EQ(std::string(a.location), std::string(b.location));
  EXPECT_EQ(std::string(a.date), std::string(b.date));
  EXPECT_EQ(std::string(a.time_of_day), std::string(b.time_of_day));
  EXPECT_EQ(std::string(a.buddy), std::string(b.buddy));
  EXPECT_EQ(a.tank_volume, b.tank_volume);
  EXPECT_EQ(a.start_pressure, b.start_pressure);
  EXPECT_EQ(a.end_pressure, b.end_pressure);
  EXPECT_EQ(std::string(a.suit), std::string(b.suit));
  EXPECT_EQ(a.weight_belt, b.weight_belt);
  EXPECT_EQ(a.air_temperature, b.air_temperature);
  EXPECT_EQ(a.water_temperature, b.water_temperature);
  EXPECT_EQ(a.visibility, b.visibility);
  EXPECT_EQ(std::string(a.comment), std::string(b.comment));
}

// A slot that reading never reached: its start-up state.
inline void expect_untouched(const DiveRecord& d) {
  EXPECT_EQ(d.edit_state, EDIT_STATE_FREE);
  EXPECT_EQ(d.depth, 0);
  EXPECT_EQ(d.group_before, 0);
  EXPECT_EQ(d.group_after, 0);
  EXPECT_STREQ(d.location, "");
  EXPECT_STREQ(d.comment, "");
}
