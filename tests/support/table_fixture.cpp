#include "tests/support/table_fixture.h"

#include "tables/dive_tables.h"
#include "tests/support/temp_dir.h"

namespace fixture {

int table1_depth(int i) {
  return 10 + 2 * i;
}
int table1_time(int g, int i) {
  return (g + 1) * (12 - i);
}
int table2_interval(int r, int c) {
  const int own_column = 25 - r;
  return c < own_column ? 9999 : 100 * (c - own_column + 1);
}
int table3_depth(int r) {
  return 10 + 2 * r;
}
int table3_time(int r, int c) {
  const int g = 25 - c;
  return (r == 11 && c == 0) ? 0 : (g + 1) * (r + 1);
}

void load_tables() {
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

std::vector<std::string> head_line() {
  std::vector<std::string> line;
  for (char c = 'Z'; c >= 'A'; --c) line.push_back(std::string(1, c));
  return line;
}

Lines table1_lines() {
  Lines lines(1);
  for (int i = 0; i < DEPTH_COLUMNS; ++i) lines[0].push_back(std::to_string(table1_depth(i)));
  for (int g = 0; g < GROUP_COUNT; ++g) {
    std::vector<std::string> row{std::string(1, static_cast<char>('A' + g))};
    for (int i = 0; i < DEPTH_COLUMNS; ++i) row.push_back(std::to_string(table1_time(g, i)));
    lines.push_back(row);
  }
  return lines;
}

Lines table2_lines() {
  Lines lines{head_line()};
  for (int r = 0; r < GROUP_COUNT; ++r) {
    std::vector<std::string> row{std::string(1, static_cast<char>('A' + r))};
    for (int c = 0; c < GROUP_COUNT; ++c) row.push_back(std::to_string(table2_interval(r, c)));
    lines.push_back(row);
  }
  return lines;
}

Lines table3_lines() {
  Lines lines{head_line()};
  for (int r = 0; r < DEPTH_COLUMNS; ++r) {
    std::vector<std::string> row{std::to_string(table3_depth(r))};
    for (int c = 0; c < GROUP_COUNT; ++c) row.push_back(std::to_string(table3_time(r, c)));
    lines.push_back(row);
  }
  return lines;
}

std::string join(const Lines& lines, const std::string& token_gap, const std::string& line_gap) {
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

void write_fixture_tables(const std::string& table) {
  write_file(table + "1.tab", fixture::join(fixture::table1_lines()));
  write_file(table + "2.tab", fixture::join(fixture::table2_lines()));
  write_file(table + "3.tab", fixture::join(fixture::table3_lines()));
}
