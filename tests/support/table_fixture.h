// The tests' one set of dive tables, small enough that every entry can be
// worked out by hand: as token lines, as table files, and loaded straight
// into dive_tables.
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

namespace fixture {

int table1_depth(int i);
int table1_time(int g, int i);
// Row r is the starting group 'A' + r; column c is the group 'Z' - c.
int table2_interval(int r, int c);
int table3_depth(int r);
int table3_time(int r, int c);

// The three tables into dive_tables, as if read from their files.
void load_tables();

// A table file as lines of tokens, in the conventional layout.
using Lines = std::vector<std::vector<std::string>>;
// The first line of Tables 2 and 3: the letters Z to A.
std::vector<std::string> head_line();
Lines table1_lines();
Lines table2_lines();
Lines table3_lines();

// Tokens joined by token_gap within a line and line_gap between lines.
std::string join(const Lines& lines, const std::string& token_gap = " ",
                 const std::string& line_gap = "\n");

}  // namespace fixture

// The three tables as the files table1..3.tab of that table name, in the
// working directory, in the conventional layout.
void write_fixture_tables(const std::string& table = "t");
