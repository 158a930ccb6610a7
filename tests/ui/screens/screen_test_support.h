// Small helpers shared by the screen tests: logbooks built in memory and
// pictures of screen areas.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "core/logbook.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/test_terminal.h"

inline DiveRecord make_dive(int surface_interval, int residual_nitrogen_time, int depth,
                            int bottom_time, int edit_state, char group_before = '-',
                            char group_after = ' ') {
  DiveRecord d{};
  d.surface_interval = static_cast<int16_t>(surface_interval);
  d.residual_nitrogen_time = static_cast<int16_t>(residual_nitrogen_time);
  d.depth = static_cast<int16_t>(depth);
  d.bottom_time = static_cast<int16_t>(bottom_time);
  d.edit_state = static_cast<int16_t>(edit_state);
  d.group_before = group_before;
  d.group_after = group_after;
  std::strcpy(d.location, "lc: ");
  std::strcpy(d.date, "dt: ");
  std::strcpy(d.time_of_day, "tm: ");
  return d;
}

// A fresh console and an empty logbook (both logs without dives, all slots free).
inline void reset_screen_and_logbook() {
  reset_test_terminal();
  logbook = Logbook{};
  init_logbook();
}

inline void set_log(int diver, const char* name, const std::vector<DiveRecord>& dives,
                    int first_visible = 0) {
  DiverLog& log = logbook.divers[diver];
  std::strcpy(log.diver_name, name);
  for (size_t i = 0; i < dives.size(); ++i) log.dives[i] = dives[i];
  log.dive_count = static_cast<int16_t>(dives.size());
  log.first_visible = static_cast<int16_t>(first_visible);
}
