// A small set of dive tables whose every entry can be worked out by hand,
// both as table files (token lines) and loaded straight into dive_tables.
//
//   Table 1: depths 10, 12, 14, ..., 32 (column i is 10 + 2i metres);
//            the entry of group index g in column i is (g + 1) * (12 - i),
//            so at 10 m A..Z are 12, 24, ..., 312 and at 32 m 1, 2, ..., 26.
//   Table 2: the row of a starting group keeps it for up to 1:00 (100) and
//            drops one group per further hour: own group 100, the next lower
//            200, ..., 'A' last. The columns of higher groups hold 9999,
//            which only a lookup that wrongly reads them would ever match.
//   Table 3: depths 10, 12, ..., 32; the time of group index g in depth row r
//            is (g + 1) * (r + 1), except 'Z' at 32 m, which is 0 (no entry).
#pragma once

#include <string>
#include <vector>

#include "tables/dive_tables.h"

namespace fixture {

inline int table1_depth(int i) {
  return 10 + 2 * i;
}
inline int table1_time(int g, int i) {
  return (g + 1) * (12 - i);
}
// Row r is the starting group 'A' + r; column c is the group 'Z' - c.
inline int table2_interval(int r, int c) {
  const int own_column = 25 - r;
  return c < own_column ? 9999 : 100 * (c - own_column + 1);
}
inline int table3_depth(int r) {
  return 10 + 2 * r;
}
inline int table3_time(int r, int c) {
  const int g = 25 - c;
  return (r == 11 && c == 0) ? 0 : (g + 1) * (r + 1);
}

inline void load_tables() {
  dive_tables = DiveTables{};
  for (int i = 0; i < DEPTH_COLUMNS; ++i) {
    dive_tables.table1_depths[i] = static_cast<int16_t>(table1_depth(i));
    for (int g = 0; g < GROUP_COUNT; ++g)
      dive_tables.table1_times[g][i] = static_cast<int16_t>(table1_time(g, i));
  }
  for (int r = 0; r < GROUP_COUNT; ++r)
    for (int c = 0; c < GROUP_COUNT; ++c)
      dive_tables.table2_intervals[r][c] = static_cast<int16_t>(table2_interval(r, c));
  for (int r = 0; r < DEPTH_COLUMNS; ++r) {
    dive_tables.table3_depths[r] = static_cast<int16_t>(table3_depth(r));
    for (int c = 0; c < GROUP_COUNT; ++c)
      dive_tables.table3_times[r][c] = static_cast<int16_t>(table3_time(r, c));
  }
}

// A table file as lines of tokens, in the conventional layout.
using Lines = std::vector<std::vector<std::string>>;

inline std::vector<std::string> head_line() {
  std::vector<std::string> line;
  for (char c = 'Z'; c >= 'A'; --c) line.push_back(std::string(1, c));
  return line;
}

inline Lines table1_lines() {
  Lines lines(1);
  for (int i = 0; i < DEPTH_COLUMNS; ++i) lines[0].push_back(std::to_string(table1_depth(i)));
  for (int g = 0; g < GROUP_COUNT; ++g) {
    std::vector<std::string> row{std::string(1, static_cast<char>('A' + g))};
    for (int i = 0; i < DEPTH_COLUMNS; ++i) row.push_back(std::to_string(table1_time(g, i)));
    lines.push_back(row);
  }
  return lines;
}

inline Lines table2_lines() {
  Lines lines{head_line()};
  for (int r = 0; r < GROUP_COUNT; ++r) {
    std::vector<std::string> row{std::string(1, static_cast<char>('A' + r))};
    for (int c = 0; c < GROUP_COUNT; ++c) row.push_back(std::to_string(table2_interval(r, c)));
    lines.push_back(row);
  }
  return lines;
}

inline Lines table3_lines() {
  Lines lines{head_line()};
  for (int r = 0; r < DEPTH_COLUMNS; ++r) {
    std::vector<std::string> row{std::to_string(table3_depth(r))};
    for (int c = 0; c < GROUP_COUNT; ++c) row.push_back(std::to_string(table3_time(r, c)));
    lines.push_back(row);
  }
  return lines;
}

// Tokens joined by token_gap within a line and line_gap between lines.
inline std::string join(const Lines& lines, const std::string& token_gap = " ",
                        const std::string& line_gap = "\n") {
  std::string text;
  for (const auto& line : lines) {
    for (std::size_t t = 0; t < line.size(); ++t) {
      if (t > 0) text += token_gap;
      text += line[t];
    }
    text += line_gap;
  }
  return text;
}

}  // namespace fixture
