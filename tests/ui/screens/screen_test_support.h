// Small helpers shared by the screen tests: logbooks built in memory and
// pictures of screen areas.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "core/logbook.h"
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

// The glyphs of a rectangle, one UTF-8 string per row.
inline std::vector<std::string> glyph_rows(int x, int y, int width, int height) {
  std::vector<std::string> rows;
  for (int r = 0; r < height; ++r) rows.push_back(to_utf8(screen_text(x, y + r, width)));
  return rows;
}

// The attributes of a rectangle, one letter per cell: '.' normal (0x07),
// 'g' grey frame (0x77), 'r' red (0x04), 'h' highlight (0xF0), 'n' number
// colours (0x70), 'M' marker on (0x8F), 'm' marker off (0x00), '?' other.
inline char attribute_letter(uint8_t a) {
  switch (a) {
    case 0x07:
      return '.';
    case 0x77:
      return 'g';
    case 0x04:
      return 'r';
    case 0xF0:
      return 'h';
    case 0x70:
      return 'n';
    case 0x8F:
      return 'M';
    case 0x00:
      return 'm';
    default:
      return '?';
  }
}

inline std::vector<std::string> attribute_rows(int x, int y, int width, int height) {
  std::vector<std::string> rows;
  for (int r = 0; r < height; ++r) {
    std::string row;
    for (int c = 0; c < width; ++c) row += attribute_letter(attr_at(x + c, y + r));
    rows.push_back(row);
  }
  return rows;
}

// Every cell of the screen that shows the highlight (blinking black on light grey).
inline std::vector<std::pair<int, int>> highlighted_cells() {
  std::vector<std::pair<int, int>> cells;
  for (int y = 1; y <= SCREEN_ROWS; ++y)
    for (int x = 1; x <= SCREEN_COLUMNS; ++x)
      if (attr_at(x, y) == 0xF0) cells.emplace_back(x, y);
  return cells;
}
