/*
 * Supplies two sets of dive tables to the tests. The first comes from the small formulas below,
 * which feed both load_tables, straight into dive_tables, and the token lines that join turns into
 * file text, so memory and files agree. The second is literal text, which load_printed_tables
 * writes out and takes in through the program's own readers. Both loaders overwrite the global
 * dive_tables; the second also borrows logbook.table_name for the time of the reading.
 */
#include "tests/support/table_fixture.h"

#include <cstdio>
#include <cstring>

#include "core/logbook.h"
#include "tables/dive_tables.h"
#include "tests/support/temp_dir.h"

namespace fixture {

int table1_depth(int i) {
  return 10 + 2 * i;
}
int table1_time(int g, int i) {
  // Group C at 14 m (g = 2, i = 2) has 3 * 10 = 30. Times grow with the group and shrink with the
  // depth, so within a row or a column no two entries are equal.
  return (g + 1) * (12 - i);
}
int table2_interval(int r, int c) {
  // The columns run from Z down to A, so the row's own group stands at 25 - r. For C (r = 2) that
  // is column 23: column 22 holds 9999, and 23, 24 and 25 hold 100, 200 and 300 for C, B and A.
  const int own_column = 25 - r;
  return c < own_column ? 9999 : 100 * (c - own_column + 1);
}
int table3_depth(int r) {
  return 10 + 2 * r;
}
int table3_time(int r, int c) {
  // Column 0 is Z, so the group index counts backwards: column 23 is C (g = 2), which at 12 m (r =
  // 1) has 3 * 2 = 6.
  const int g = 25 - c;
  // The formula would give 26 * 12 = 312 for Z at 32 m; the 0 there gives lookups one missing
  // entry to meet.
  return (r == 11 && c == 0) ? 0 : (g + 1) * (r + 1);
}

void load_tables() {
  // Starts from an empty set, so nothing from tables loaded earlier stays in fields that the loops
  // below do not fill.
  dive_tables = DiveTables{};
  for (int i = 0; i < DEPTH_COLUMNS; ++i) {
    // The casts lose nothing: the largest value in the three tables is the 9999 of Table 2, well
    // within int16_t.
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
  // Z comes first because column c of Tables 2 and 3 stands for the group 'Z' - c; another order
  // would put the entries under the wrong letters.
  for (char c = 'Z'; c >= 'A'; --c) line.push_back(std::string(1, c));
  return line;
}

Lines table1_lines() {
  // The first line holds the depths alone, with no token above the letter column: 12 tokens, where
  // each group's line has 13.
  Lines lines(1);
  for (int i = 0; i < DEPTH_COLUMNS; ++i) lines[0].push_back(std::to_string(table1_depth(i)));
  for (int g = 0; g < GROUP_COUNT; ++g) {
    // The letter opens the line and the times follow by rising depth: A's line reads A 12 11 10
    // and so on down to 1.
    std::vector<std::string> row{std::string(1, static_cast<char>('A' + g))};
    for (int i = 0; i < DEPTH_COLUMNS; ++i) row.push_back(std::to_string(table1_time(g, i)));
    lines.push_back(row);
  }
  return lines;
}

Lines table2_lines() {
  Lines lines{head_line()};
  for (int r = 0; r < GROUP_COUNT; ++r) {
    // The letter is the starting group. Line A has 9999 in all columns but its last, which is 100.
    std::vector<std::string> row{std::string(1, static_cast<char>('A' + r))};
    for (int c = 0; c < GROUP_COUNT; ++c) row.push_back(std::to_string(table2_interval(r, c)));
    lines.push_back(row);
  }
  return lines;
}

Lines table3_lines() {
  Lines lines{head_line()};
  for (int r = 0; r < DEPTH_COLUMNS; ++r) {
    // Here a depth opens the line, not a letter: Table 3 has depths down and groups across, the
    // other way round from Table 1.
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
      // The token gap stands only between tokens, but the line gap follows every line, the last
      // one too: {A, 1} and {B} give "A 1\nB\n" with the default gaps.
      if (t > 0) text += token_gap;
      text += line[t];
    }
    text += line_gap;
  }
  return text;
}

namespace printed {

// clang-format off
const char* const TABLE1 = R"(
     10  12  15  18  21  24  27  30  33  36  39  42
A    10   8   0   0   0   0   0   0   0   0   0   0
B    20  16  12   9   7   6   5   4   0   0   0   0
C    30  25  18  14  11   9   8   7   6   5   0   0
D    40  33  25  19  15  13  11   9   8   7   6   5
E    55  44  32  25  20  17  14  12  10   9   8   7
F    70  55  40  30  24  21  18  15  13  11  10   9
G    85  66  48  36  29  25  21  18  15   0   0   0
H   100  78  56  42  34  29  24  20   0   0   0   0
I   120  90  64  48  40  33   0   0   0   0   0   0
J   140 104  72  54  45   0   0   0   0   0   0   0
K   160 118  82  60   0   0   0   0   0   0   0   0
L   185 133  92   0   0   0   0   0   0   0   0   0
M   210 150 100   0   0   0   0   0   0   0   0   0
N   240 168   0   0   0   0   0   0   0   0   0   0
O   270 190   0   0   0   0   0   0   0   0   0   0
P     0   0   0   0   0   0   0   0   0   0   0   0
Q     0   0   0   0   0   0   0   0   0   0   0   0
R     0   0   0   0   0   0   0   0   0   0   0   0
S     0   0   0   0   0   0   0   0   0   0   0   0
T     0   0   0   0   0   0   0   0   0   0   0   0
U     0   0   0   0   0   0   0   0   0   0   0   0
V     0   0   0   0   0   0   0   0   0   0   0   0
W     0   0   0   0   0   0   0   0   0   0   0   0
X     0   0   0   0   0   0   0   0   0   0   0   0
Y     0   0   0   0   0   0   0   0   0   0   0   0
Z     0   0   0   0   0   0   0   0   0   0   0   0
)";

// Intervals are written as hours and minutes run together, not as a count of minutes: row C has 50
// under C, 120 under B and 1200 under A, for 0:50, 1:20 and 12:00.
const char* const TABLE2 = R"(
      Z    Y    X    W    V    U    T    S    R    Q    P    O    N    M    L    K    J    I    H    G    F    E    D    C    B    A
A     0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0 1200
B     0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0   40 1200
C     0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0   50  120 1200
D     0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0  100  130  200 1200
E     0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0  110  140  210  240 1200
F     0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0  120  150  220  250  320 1200
G     0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0  130  200  230  300  330  400 1200
H     0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0  140  210  240  310  340  410  440 1200
I     0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0  150  220  250  320  350  420  450  520 1200
J     0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0  200  230  300  330  400  430  500  530  600 1200
K     0    0    0    0    0    0    0    0    0    0    0    0    0    0    0  210  240  310  340  410  440  510  540  610  640 1200
L     0    0    0    0    0    0    0    0    0    0    0    0    0    0  220  250  320  350  420  450  520  550  620  650  720 1200
M     0    0    0    0    0    0    0    0    0    0    0    0    0  230  300  330  400  430  500  530  600  630  700  730  800 1200
N     0    0    0    0    0    0    0    0    0    0    0    0  240  310  340  410  440  510  540  610  640  710  740  810  840 1200
O     0    0    0    0    0    0    0    0    0    0    0  250  320  350  420  450  520  550  620  650  720  750  820  850  920 1200
P     0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0
Q     0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0
R     0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0
S     0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0
T     0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0
U     0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0
V     0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0
W     0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0
X     0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0
Y     0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0
Z  1200    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0
)";

// The first eleven columns, Z to P, are 0, so the times begin at the twelfth, O. Times above the
// group's own in Table 1 occur here: C at 21 m has 17, where Table 1 gives it 11.
const char* const TABLE3 = R"(
     Z   Y   X   W   V   U   T   S   R   Q   P   O   N   M   L   K   J   I   H   G   F   E   D   C   B   A
10   0   0   0   0   0   0   0   0   0   0   0 295 262 232 205 180 157 135 115  97  80  64  49  36  24  12
12   0   0   0   0   0   0   0   0   0   0   0 245 218 193 170 150 130 112  95  80  66  53  40  30  20  10
15   0   0   0   0   0   0   0   0   0   0   0 196 174 154 136 120 104  90  76  64  53  42  32  24  16   8
18   0   0   0   0   0   0   0   0   0   0   0 163 145 128 113 100  87  75  63  53  44  35  27  20  13   6
21   0   0   0   0   0   0   0   0   0   0   0 140 124 110  97  85  74  64  54  46  38  30  23  17  11   5
24   0   0   0   0   0   0   0   0   0   0   0 122 109  96  85  75  65  56  47  40  33  26  20  15  10   5
27   0   0   0   0   0   0   0   0   0   0   0 109  97  85  75  66  58  50  42  35  29  23  18  13   8   4
30   0   0   0   0   0   0   0   0   0   0   0  98  87  77  68  60  52  45  38  32  26  21  16  12   8   4
33   0   0   0   0   0   0   0   0   0   0   0  89  79  70  62  54  47  40  34  29  24  19  14  10   7   3
36   0   0   0   0   0   0   0   0   0   0   0  81  72  64  56  50  43  37  31  26  22  17  13  10   6   3
39   0   0   0   0   0   0   0   0   0   0   0  75  67  59  52  46  40  34  29  24  20  16  12   9   6   3
42   0   0   0   0   0   0   0   0   0   0   0  70  62  55  48  42  37  32  27  23  19  15  11   8   5   2
)";
// clang-format on

// Each text begins with the line end after its R"(, which is not the file's.
std::string table_text(int table) {
  // Skipping that character makes the head line the first line of the text. Any number but 1 and 2
  // selects TABLE3.
  return (table == 1 ? TABLE1 : table == 2 ? TABLE2 : TABLE3) + 1;
}

}  // namespace printed

void load_printed_tables() {
  char table_name[NAME_SIZE];
  // The readers take no argument: the name of the table reaches them through the logbook, so the
  // test's own name is put aside here.
  std::memcpy(table_name, logbook.table_name, NAME_SIZE);
  {
    // Has to come before the writing, as the files get the bare names p1.tab to p3.tab; its block
    // ends once they have been read.
    TempDir dir;
    write_printed_tables("p");
    std::snprintf(logbook.table_name, NAME_SIZE, "p");
    // The first table that does not read stops the chain, so those after it are not tried. The
    // caller gets no result to check: the message on stderr is the only sign.
    if (read_table1() != TableRead::READ || read_table2() != TableRead::READ ||
        read_table3() != TableRead::READ)
      std::fprintf(stderr, "the printed-shape tables do not read\n");
  }
  // Reached whether or not the tables were read, so a test finds its logbook naming the same table
  // as before.
  std::memcpy(logbook.table_name, table_name, NAME_SIZE);
}

}  // namespace fixture

void write_printed_tables(const std::string& table) {
  // k serves as the digit in the file name and as the number of the text: "p" gives p1.tab with
  // Table 1, and so on.
  for (int k = 1; k <= 3; ++k)
    write_file(table + std::to_string(k) + ".tab", fixture::printed::table_text(k));
}

void write_fixture_tables(const std::string& table) {
  // With the default name, t1.tab begins with the line "10 12 14" up to 32, followed by the line
  // of group A.
  write_file(table + "1.tab", fixture::join(fixture::table1_lines()));
  write_file(table + "2.tab", fixture::join(fixture::table2_lines()));
  write_file(table + "3.tab", fixture::join(fixture::table3_lines()));
}
