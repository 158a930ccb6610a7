// The invariants of the logbook model that random keys must never break:
// checked after each session of the in-process key fuzz, and on the saved
// logbook after the key fuzz through the real terminal.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/logbook.h"
#include "tests/support/dive_fixture.h"

namespace logbook_invariants {

struct NumberField {
  const char* name;
  int16_t DiveRecord::*field;
  int limit;
};

// The number fields of the editor and their upper limits.
inline const NumberField NUMBER_FIELDS[] = {
    {"surface_interval", &DiveRecord::surface_interval, 9999},
    {"depth", &DiveRecord::depth, 99},
    {"bottom_time", &DiveRecord::bottom_time, 999},
    {"weight_belt", &DiveRecord::weight_belt, 99},
    {"tank_volume", &DiveRecord::tank_volume, 99},
    {"start_pressure", &DiveRecord::start_pressure, 999},
    {"end_pressure", &DiveRecord::end_pressure, 999},
    {"air_temperature", &DiveRecord::air_temperature, 99},
    {"water_temperature", &DiveRecord::water_temperature, 99},
    {"visibility", &DiveRecord::visibility, 99},
};

struct TextField {
  const char* name;
  size_t offset, size;
};

#define TEXT_FIELD(f) \
  { #f, offsetof(DiveRecord, f), sizeof(DiveRecord::f) }
inline const TextField TEXT_FIELDS[] = {TEXT_FIELD(location),    TEXT_FIELD(date),
                                        TEXT_FIELD(time_of_day), TEXT_FIELD(buddy),
                                        TEXT_FIELD(suit),        TEXT_FIELD(comment)};
#undef TEXT_FIELD

inline const char* text_of(const DiveRecord& dive, const TextField& t) {
  return reinterpret_cast<const char*>(&dive) + t.offset;
}

inline bool is_group(char c) {
  return c >= 'A' && c <= 'Z';
}

// Every invariant of the logbook model, outside the handling of a key.
inline void expect_logbook_invariants() {
  EXPECT_EQ(logbook.diver_count, 2);
  ASSERT_TRUE(logbook.current_diver == 0 || logbook.current_diver == 1) << logbook.current_diver;
  EXPECT_GE(logbook.cursor_column, 0);
  EXPECT_LE(logbook.cursor_column, 2);
  EXPECT_LT(strnlen(logbook.table_name, NAME_SIZE), static_cast<size_t>(NAME_SIZE));
  for (int d = 0; d < 2; ++d) {
    const DiverLog& log = logbook.divers[d];
    SCOPED_TRACE("diver " + std::to_string(d));
    EXPECT_LT(strnlen(log.diver_name, NAME_SIZE), static_cast<size_t>(NAME_SIZE));
    ASSERT_GE(log.dive_count, 0);
    ASSERT_LE(log.dive_count, DIVE_CAPACITY);
    EXPECT_GE(log.first_visible, 0);
    EXPECT_LE(log.first_visible, std::max(0, log.dive_count - 3));
    if (d == logbook.current_diver && log.dive_count >= 1) {
      EXPECT_LT(cursor_slot(), log.dive_count) << "the cursor slot is a dive of the log";
    }
    for (int slot = 0; slot < DIVE_CAPACITY; ++slot) {
      const DiveRecord& dive = log.dives[slot];
      SCOPED_TRACE("slot " + std::to_string(slot));
      for (const TextField& t : TEXT_FIELDS)
        EXPECT_LT(strnlen(text_of(dive, t), t.size), t.size) << t.name << " has no terminator";
      if (slot >= log.dive_count) {
        // Free, but for slot 0 of a log without dives, which Del makes a
        // fresh empty dive.
        if (!(slot == 0 && log.dive_count == 0)) {
          EXPECT_EQ(dive.edit_state, EDIT_STATE_FREE) << "a slot beyond the dive count is used";
        } else if (dive.edit_state != EDIT_STATE_FREE) {
          EXPECT_TRUE(is_fresh_empty_dive(dive)) << "a dive typed outside the log";
        }
        if (dive.edit_state == EDIT_STATE_FREE) continue;
      }
      EXPECT_TRUE(dive.edit_state == EDIT_STATE_COMPLETE || dive.edit_state == EDIT_STATE_NEW)
          << "edit_state " << dive.edit_state;
      for (const NumberField& n : NUMBER_FIELDS) {
        EXPECT_GE(dive.*n.field, 0) << n.name;
        EXPECT_LE(dive.*n.field, n.limit) << n.name;
      }
      for (const TextField& t : TEXT_FIELDS)
        for (const char* c = text_of(dive, t); *c != '\0'; ++c)
          EXPECT_GE(static_cast<unsigned char>(*c), 32) << t.name << " holds a control code";
      EXPECT_TRUE(is_group(dive.group_before) || dive.group_before == '-')
          << "group_before " << static_cast<int>(dive.group_before);
      EXPECT_TRUE(is_group(dive.group_after) || dive.group_after == ' ' || dive.group_after == 25 ||
                  dive.group_after == 15)
          << "group_after " << static_cast<int>(dive.group_after);
    }
  }
}

// The fixture logbook with n dives for a diver (the last a fresh empty one),
// every figure within the editor's limits.
inline std::vector<DiveRecord> sample_log(int n) {
  std::vector<DiveRecord> dives;
  for (int i = 0; i + 1 < n; ++i) {
    dives.push_back(
        make_dive(100 + i, 0, 10 + i % 30, 20 + i, EDIT_STATE_COMPLETE, i == 0 ? '-' : 'C', 'B'));
    set_text(dives.back().location, "lc: dive" + std::to_string(i + 1));
  }
  if (n > 0) dives.push_back(fresh_dive());
  return dives;
}

}  // namespace logbook_invariants
