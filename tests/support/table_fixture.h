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

// ---- A set in the shape of a printed table ------------------------------------------
//
// Made up for the tests in the shape of the published air tables typed in
// from their pages (no publisher's numbers): groups A to O only, in metres.
//   Table 1: depths 10 12 15 18 21 24 27 30 33 36 39 42. The shallow
//            columns run A to O; deeper ones end earlier, and the deep ones
//            begin at B (15 m to 30 m), C (33 m, 36 m) or D (39 m, 42 m):
//            0 before a column's first time and after its last. Rows P to Z
//            are 0.
//   Table 2: rows A to O read from their own group to A, A always 12:00;
//            rows P to Y are 0; row Z holds Z for 12:00, the rest of it 0.
//   Table 3: the same depths; residual times of A to O, some above the
//            group's time in Table 1 (group D at 12 m: 40 min, where Table 1
//            ends D at 33 min); columns P to Z are 0.
// In each file the rows stand one to a line under a head line, so that the
// entry of Table 1's group g is on line g + 2, Table 2's starting group r
// on line r + 2 and Table 3's depth row r on line r + 2.
namespace printed {

extern const char* const TABLE1;
extern const char* const TABLE2;
extern const char* const TABLE3;

// The three files' texts, Table 1, 2 or 3.
std::string table_text(int table);

}  // namespace printed

// The printed-shape set as it reads from its files, into dive_tables (and
// the readers' records), through a scratch directory.
void load_printed_tables();

}  // namespace fixture

// The three tables as the files table1..3.tab of that table name, in the
// working directory, in the conventional layout.
void write_fixture_tables(const std::string& table = "t");
// The printed-shape set as the files table1..3.tab in the working directory.
void write_printed_tables(const std::string& table = "p");
