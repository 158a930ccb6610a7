// Reading the three table files: layouts, letter checks with their messages
// and codes, the rules of unchecked numbers, and the files being closed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tables/dive_tables.h"
#include "tests/support/logbook_fixture.h"
#include "tests/support/table_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_terminal.h"

namespace {

using fixture::Lines;

// Flattens Table 1 for one comparison by value: the 12 depths come first, then the 26 group rows
// of 12 times, 324 numbers in all. The time of group index g in depth column i stands at 12 + 12 *
// g + i, so a mismatch gtest reports at element 47 is row C (g = 2), column 11.
std::vector<int> table1_entries(const DiveTables& t) {
  std::vector<int> v(std::begin(t.table1_depths), std::end(t.table1_depths));
  for (const auto& row : t.table1_times) v.insert(v.end(), std::begin(row), std::end(row));
  return v;
}
// Table 2 has no depths, so the list is just the 26 rows of 26 intervals, 676 numbers. The
// interval of row r, column c stands at 26 * r + c, where column c belongs to end group 'Z' - c.
std::vector<int> table2_entries(const DiveTables& t) {
  std::vector<int> v;
  for (const auto& row : t.table2_intervals) v.insert(v.end(), std::begin(row), std::end(row));
  return v;
}
// Same order as Table 1's list: 12 depths first, then 12 depth rows of 26 times. The total is
// again 324, so a mismatch at 12 + 26 * r + c names row r, column c.
std::vector<int> table3_entries(const DiveTables& t) {
  std::vector<int> v(std::begin(t.table3_depths), std::end(t.table3_depths));
  for (const auto& row : t.table3_times) v.insert(v.end(), std::begin(row), std::end(row));
  return v;
}

// Loads the expected values through the global tables, copies them out and then zeroes the global,
// so that a reader which stores nothing cannot pass on values left there. Call it before the
// readers under test: called after them, it would wipe their result.
DiveTables fixture_tables() {
  fixture::load_tables();
  const DiveTables t = dive_tables;
  dive_tables = DiveTables{};
  return t;
}

// Each test works on the table name "t", so the readers look for t1.tab, t2.tab and t3.tab. Tests
// with several cases call SetUp again by hand between them, as gtest runs it only once per test.
// That resets the program state but does not renew dir_, so files written for an earlier case are
// still there unless the next case writes over them.
class TableFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_program_state();
    std::strcpy(logbook.table_name, "t");
  }
  // What the readers printed, as code page 437 bytes.
  static std::string printed() { return screen_dump(); }

  TempDir dir_;
};

// ---- Layouts -----------------------------------------------------------------

struct Layout {
  // token_gap goes between the tokens of one line, line_gap between one line and the next. Both
  // are white space in each layout used here, so changing them moves tokens to other lines without
  // changing the tokens.
  const char* name;
  const char* token_gap;
  const char* line_gap;
};

// Line ends carry no meaning for the readers: a row is found by its letter and by counting
// numbers, not by where its line stops. So the whole table on one line and one token per line must
// give the same values as the usual form, with nothing printed.
TEST_F(TableFiles, EveryLayoutOfTheSameTokensReadsTheSame) {
  const Layout layouts[] = {
      {"conventional", " ", "\n"},
      {"one line", " ", " "},
      {"one token per line", "\n", "\n"},
      {"tabs, CR LF, blank lines", "\t", "\r\n\n"},
  };
  const DiveTables expected = fixture_tables();
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    // Needed on each pass, since the output is compared with an empty screen and the tables are
    // filled anew.
    SetUp();
    write_file("t1.tab", fixture::join(fixture::table1_lines(), layout.token_gap, layout.line_gap));
    write_file("t2.tab", fixture::join(fixture::table2_lines(), layout.token_gap, layout.line_gap));
    write_file("t3.tab", fixture::join(fixture::table3_lines(), layout.token_gap, layout.line_gap));
    EXPECT_EQ(read_table1(), TableRead::READ);
    EXPECT_EQ(read_table2(), TableRead::READ);
    EXPECT_EQ(read_table3(), TableRead::READ);
    EXPECT_EQ(table1_entries(dive_tables), table1_entries(expected));
    EXPECT_EQ(table2_entries(dive_tables), table2_entries(expected));
    EXPECT_EQ(table3_entries(dive_tables), table3_entries(expected));
    EXPECT_EQ(printed(), "");
  }
}

// Letters are read as single characters, not as tokens split at white space. Table 1 is written
// with each row letter joined to its first number, Tables 2 and 3 with the 26 letters of the first
// line run together; the rows of Table 2 keep their gap after the letter.
TEST_F(TableFiles, ALetterIsOneCharacterEvenWhenANumberOrLetterFollowsAtOnce) {
  Lines t1 = fixture::table1_lines();
  std::string t1_text = fixture::join({t1[0]});
  for (std::size_t g = 1; g < t1.size(); ++g) {  // "A12 11 10 ..."
    // The letter is put in front of the first number before its own token is erased; in the other
    // order the letter would be lost. A row of 13 tokens becomes one of 12 with the same content.
    t1[g][1] = t1[g][0] + t1[g][1];
    t1[g].erase(t1[g].begin());
    t1_text += fixture::join({t1[g]});
  }
  const std::string head = "ZYXWVUTSRQPONMLKJIHGFEDCBA\n";
  Lines t2 = fixture::table2_lines();
  Lines t3 = fixture::table3_lines();
  t2.erase(t2.begin());
  t3.erase(t3.begin());
  write_file("t1.tab", t1_text);
  write_file("t2.tab", head + fixture::join(t2));
  write_file("t3.tab", head + fixture::join(t3));

  const DiveTables expected = fixture_tables();
  EXPECT_EQ(read_table1(), TableRead::READ);
  EXPECT_EQ(read_table2(), TableRead::READ);
  EXPECT_EQ(read_table3(), TableRead::READ);
  EXPECT_EQ(table1_entries(dive_tables), table1_entries(expected));
  EXPECT_EQ(table2_entries(dive_tables), table2_entries(expected));
  EXPECT_EQ(table3_entries(dive_tables), table3_entries(expected));
}

// Reading ends with the last number the table needs, so a comment, a second copy of the table or
// stray numbers behind it change neither the result nor the values. Table 3 gets "999 x" as well,
// to have a number directly after its last row.
TEST_F(TableFiles, TextAfterTheLastNeededTokenIsIgnored) {
  const std::string tail = "\n; demonstration set, second copy follows\nA B C 1 2 3\n";
  write_file("t1.tab", fixture::join(fixture::table1_lines()) + tail);
  write_file("t2.tab", fixture::join(fixture::table2_lines()) + tail +
                           fixture::join(fixture::table2_lines()));
  write_file("t3.tab", fixture::join(fixture::table3_lines()) + "999 x" + tail);
  const DiveTables expected = fixture_tables();
  EXPECT_EQ(read_table1(), TableRead::READ);
  EXPECT_EQ(read_table2(), TableRead::READ);
  EXPECT_EQ(read_table3(), TableRead::READ);
  EXPECT_EQ(table1_entries(dive_tables), table1_entries(expected));
  EXPECT_EQ(table2_entries(dive_tables), table2_entries(expected));
  EXPECT_EQ(table3_entries(dive_tables), table3_entries(expected));
  // The record says where the table ends: all after it is the file's own.
  for (int k = 1; k <= 3; ++k) {
    const std::string text = read_file("t" + std::to_string(k) + ".tab");
    const long end = table_read_record(k).table_end;
    // Stops the test before substr: a negative end turned into size_t would be a huge position,
    // and substr would throw instead of giving a readable failure.
    ASSERT_GT(end, 0) << k;
    const std::string after = text.substr(static_cast<std::size_t>(end));
    const std::string own = k == 3 ? "\n999 x" + tail : "\n" + tail;
    // The table ends right behind its last digit, so the line break after that number already
    // belongs to the rest. Only the start of the rest is compared, because in t2.tab the second
    // copy of the table follows the tail.
    EXPECT_EQ(after.substr(0, own.size()), own) << k;
  }
}

// ---- Files that cannot be opened ---------------------------------------------

TEST_F(TableFiles, AMissingFileIsNamedAndLeavesTheTablesUntouched) {
  // Code 31 stands for Table 1, while Tables 2 and 3 share 32, so only the file name in the
  // message tells those two apart.
  struct Case {
    TableRead (*reader)();
    const char* file;
    int code;
  };
  const Case cases[] = {
      {read_table1, "t1.tab", 31}, {read_table2, "t2.tab", 32}, {read_table3, "t3.tab", 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    SetUp();
    // Fills each 16-bit entry with 0x1111 (4369), a pattern that differs from zero. A reader that
    // cleared its table before it tried to open the file would then show up in the memcmp below.
    std::memset(&dive_tables, 0x11, sizeof dive_tables);
    const DiveTables before = dive_tables;
    EXPECT_EQ(static_cast<int>(c.reader()), c.code);
    EXPECT_EQ(printed(), std::string("\nERROR: Could not open file '") + c.file + "' for reading!");
    EXPECT_EQ(std::memcmp(&dive_tables, &before, sizeof before), 0);
  }
}

// Each reader meets one kind of path that exists but is no regular file. It must answer as for a
// missing file, with the same message and code, and return at all: a reader that waited on the
// pipe or read the device to its end would hang the test.
TEST_F(TableFiles, APipeDirectoryOrDeviceIsNoTableFile) {
  // A named pipe without a writer would block the start; a device may never end.
  ASSERT_EQ(mkfifo("t1.tab", 0644), 0);
  ASSERT_EQ(mkdir("t2.tab", 0755), 0);
  ASSERT_EQ(symlink("/dev/zero", "t3.tab"), 0);
  const struct {
    TableRead (*reader)();
    const char* file;
    int code;
  } cases[] = {
      {read_table1, "t1.tab", 31}, {read_table2, "t2.tab", 32}, {read_table3, "t3.tab", 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Clears only the terminal between the cases; the table name "t" from SetUp has to stay, or
    // the readers would look for other files.
    reset_test_terminal();
    EXPECT_EQ(static_cast<int>(c.reader()), c.code);
    EXPECT_EQ(printed(), std::string("\nERROR: Could not open file '") + c.file + "' for reading!");
  }
}

// The longest name the field holds still needs room for the digit and ".tab": 39 + 5 = 44
// characters. The value 312 is row Z's first time, which shows that the file was found and read to
// its last row.
TEST_F(TableFiles, TheFileNameTakesATableNameAsLongAsItsField) {
  const std::string name(NAME_SIZE - 1, 'n');  // 39 characters, as long as table_name holds
  std::strcpy(logbook.table_name, name.c_str());
  write_file(name + "1.tab", fixture::join(fixture::table1_lines()));
  EXPECT_EQ(read_table1(), TableRead::READ);
  EXPECT_EQ(dive_tables.table1_times[25][0], 312);

  EXPECT_EQ(read_table2(), TableRead::TABLE2_OR_3_NOT_OPENED);
  std::string shown = printed();  // the long line wraps at column 80
  // The message has 28 + 39 + 5 + 14 = 86 characters and so breaks at column 80. Removing the line
  // ends also takes away the one that opens the message, which is why the expected text begins at
  // "ERROR".
  std::erase(shown, '\n');
  EXPECT_EQ(shown, "ERROR: Could not open file '" + name + "2.tab' for reading!");
}

// ---- Letter checks -------------------------------------------------------------

// One damaged file: which table, how it is made, and what the reader says.
struct LetterCase {
  // The code tells which check failed: 41 is the first column of Table 1, 42 and 43 are the first
  // lines of Tables 2 and 3, and 52 is the first column of Table 2. The text is a function, so a
  // damaged file is built only when its case runs.
  const char* name;
  int table;
  std::function<std::string()> text;
  int code;
  std::string message;
};

// Takes the lines by value, so the change is made to a copy and the result can be passed straight
// to join.
Lines with(Lines lines, const std::function<void(Lines&)>& change) {
  change(lines);
  return lines;
}
// The character found is put in as the raw byte. Where the file has ended and there is no
// character to show, the reader prints '?', and the cases below expect just that.
std::string first_column(char expected, char found) {
  return std::string("\nERROR! Expected pressure group '") + expected + "' but found '" + found +
         "' in first column";
}
std::string first_line(char expected, char found) {
  return std::string("\nERROR! Expected pressure group '") + expected + "' but found '" + found +
         "' in first line";
}

// The readers do not check how many numbers a row has; a wrong count surfaces at the next letter
// check, under the next row's letter. With 13 numbers in row C the extra "77" stands where D is
// due, so the message says 'D' was expected and '7' found. A token that is no number does the
// same: "x5" in row E is reported as 'x' in place of F. Table 3 has letters only in its first
// line, hence no first-column cases.
TEST_F(TableFiles, AWrongOrMissingLetterIsReportedWithWhatTheCheckDemanded) {
  using fixture::join;
  using fixture::table1_lines;
  using fixture::table2_lines;
  using fixture::table3_lines;
  // The tokens below are replaced by a std::string, and the file name begins
  // with one: g++ 12 at -O3 warns falsely (-Wrestrict) where a short string
  // is assigned a literal or a literal is put before a string.
  const LetterCase cases[] = {
      // Table 1: first column
      {"lower case first row", 1,
       [] { return join(with(table1_lines(), [](Lines& l) { l[1][0] = std::string("a"); })); }, 41,
       first_column('A', 'a')},
      {"row M labelled N", 1,
       [] { return join(with(table1_lines(), [](Lines& l) { l[13][0] = std::string("N"); })); }, 41,
       first_column('M', 'N')},
      {"a byte above 127 as letter", 1,
       [] { return join(with(table1_lines(), [](Lines& l) { l[2][0] = std::string("\xE9"); })); },
       41, first_column('B', '\xE9')},
      {"13 numbers in row C", 1,
       [] { return join(with(table1_lines(), [](Lines& l) { l[3].push_back("77"); })); }, 41,
       first_column('D', '7')},
      {"non-number in row E", 1,
       [] { return join(with(table1_lines(), [](Lines& l) { l[5][6] = std::string("x5"); })); }, 41,
       first_column('F', 'x')},
      {"file ends after row K", 1,
       [] { return join(with(table1_lines(), [](Lines& l) { l.resize(12); })); }, 41,
       first_column('L', '?')},
      // Table 2: first line, then first column
      {"head A to Z", 2,
       [] {
         return join(
             with(table2_lines(), [](Lines& l) { std::reverse(l[0].begin(), l[0].end()); }));
       },
       42, first_line('Z', 'A')},
      {"lower case q in the head", 2,
       [] { return join(with(table2_lines(), [](Lines& l) { l[0][9] = std::string("q"); })); }, 42,
       first_line('Q', 'q')},
      {"empty file", 2, [] { return std::string(); }, 42, first_line('Z', '?')},
      {"lower case row c", 2,
       [] { return join(with(table2_lines(), [](Lines& l) { l[3][0] = std::string("c"); })); }, 52,
       first_column('C', 'c')},
      {"27 numbers in row F", 2,
       [] { return join(with(table2_lines(), [](Lines& l) { l[6].push_back("55"); })); }, 52,
       first_column('G', '5')},
      {"non-number in row J", 2,
       [] { return join(with(table2_lines(), [](Lines& l) { l[10][3] = std::string("n/a"); })); },
       52, first_column('K', 'n')},
      {"file ends after row B", 2,
       [] { return join(with(table2_lines(), [](Lines& l) { l.resize(3); })); }, 52,
       first_column('C', '?')},
      // Table 3: first line only
      {"head A to Z", 3,
       [] {
         return join(
             with(table3_lines(), [](Lines& l) { std::reverse(l[0].begin(), l[0].end()); }));
       },
       43, first_line('Z', 'A')},
      {"lower case z", 3,
       [] { return join(with(table3_lines(), [](Lines& l) { l[0][0] = std::string("z"); })); }, 43,
       first_line('Z', 'z')},
      {"head of ten letters only", 3, [] { return std::string("Z Y X W V U T S R Q\n"); }, 43,
       first_line('P', '?')},
  };
  // Index 0 is left null so that the table number itself picks the reader.
  TableRead (*const readers[])() = {nullptr, read_table1, read_table2, read_table3};
  for (const LetterCase& c : cases) {
    SCOPED_TRACE(std::string("Table ") + std::to_string(c.table) + ": " + c.name);
    SetUp();
    write_file(std::string("t") + std::to_string(c.table) + ".tab", c.text());
    EXPECT_EQ(static_cast<int>(readers[c.table]()), c.code);
    // The comparison is on code page 437 bytes, which matters for the letter '\xE9'; the
    // conversion to UTF-8 only makes a failure readable.
    EXPECT_EQ(printed(), c.message) << to_utf8(printed());
  }
}

// ---- Unchecked numbers -----------------------------------------------------------

TEST_F(TableFiles, ARowWithANumberTooFewIsAcceptedWithItsLastEntryZero) {
  write_file("t1.tab",
             fixture::join(with(fixture::table1_lines(), [](Lines& l) { l[3].pop_back(); })));
  write_file("t2.tab",
             fixture::join(with(fixture::table2_lines(), [](Lines& l) { l[3].pop_back(); })));
  const DiveTables expected_full = fixture_tables();
  EXPECT_EQ(read_table1(), TableRead::READ);
  EXPECT_EQ(read_table2(), TableRead::READ);
  EXPECT_EQ(printed(), "");

  DiveTables expected = expected_full;
  expected.table1_times[2][11] = 0;      // row C, 32 m
  expected.table2_intervals[2][25] = 0;  // row C, column of 'A'
  EXPECT_EQ(table1_entries(dive_tables), table1_entries(expected));
  EXPECT_EQ(table2_entries(dive_tables), table2_entries(expected));
  // The entry not read stands where the row ended, not at the next letter.
  EXPECT_EQ(table_read_record(1).entry_line[2][11], 4);
  EXPECT_EQ(table_read_record(2).entry_line[2][25], 4);
}

// No letter check follows row Z, so a file that ends inside it is accepted, unlike one that ends
// after row K. Ten tokens are the letter and nine numbers: entries 0 to 8 are read, and 9 to 11
// stay 0.
TEST_F(TableFiles, AFileThatEndsAmongNumbersLeavesTheRestZero) {
  Lines t1 = fixture::table1_lines();
  t1[26].resize(10);  // row Z loses its last three entries
  write_file("t1.tab", fixture::join(t1));
  EXPECT_EQ(read_table1(), TableRead::READ);
  EXPECT_EQ(dive_tables.table1_times[25][8], fixture::table1_time(25, 8));
  EXPECT_EQ(dive_tables.table1_times[25][9], 0);
  EXPECT_EQ(dive_tables.table1_times[25][10], 0);
  EXPECT_EQ(dive_tables.table1_times[25][11], 0);
}

// Token 6 of row E is its entry 5, as token 0 is the letter. Entries 0 to 4 are stored before the
// stop, so a failed read leaves a partly filled table: callers must go by the returned code, not
// by the values.
TEST_F(TableFiles, ANonNumberStopsTheRowAndTable1And2ReadTheirEntriesUpToIt) {
  write_file("t1.tab", fixture::join(with(fixture::table1_lines(),
                                          [](Lines& l) { l[5][6] = std::string("x5"); })));
  EXPECT_EQ(read_table1(), TableRead::TABLE1_WRONG_ROW_LETTER);
  for (int i = 0; i < DEPTH_COLUMNS; ++i)  // row E: entries 0..4 read, the rest 0
    EXPECT_EQ(dive_tables.table1_times[4][i], i < 5 ? fixture::table1_time(4, i) : 0) << i;
}

TEST_F(TableFiles, Table3ReadsOnPastANonNumberWithEveryLaterEntryZero) {
  write_file("t3.tab", fixture::join(with(fixture::table3_lines(),
                                          [](Lines& l) { l[4][11] = std::string("n/a"); })));
  EXPECT_EQ(read_table3(), TableRead::READ);
  EXPECT_EQ(printed(), "");
  // Row 3 (16 m): columns 0..9 read; from column 10 on everything stays 0.
  EXPECT_EQ(dive_tables.table3_depths[3], 16);
  EXPECT_EQ(dive_tables.table3_times[3][9], fixture::table3_time(3, 9));
  EXPECT_EQ(dive_tables.table3_times[3][10], 0);
  for (int r = 4; r < DEPTH_COLUMNS; ++r) {
    EXPECT_EQ(dive_tables.table3_depths[r], 0) << r;
    for (int c = 0; c < GROUP_COUNT; ++c) EXPECT_EQ(dive_tables.table3_times[r][c], 0);
  }
}

// Table 3 is read as one run of 12 * 27 = 324 numbers, so one too few or too many moves each later
// number by a place. With row 0 short, its last time takes 12, the depth of row 1, and the final
// entry finds no number. With 555 added, that becomes row 1's depth and the real depth 12 its
// first time. Neither gives a message, so READ alone does not mean the rows are aligned.
TEST_F(TableFiles, Table3RowWithANumberTooFewOrTooManyShiftsTheRestSilently) {
  write_file("t3.tab",
             fixture::join(with(fixture::table3_lines(), [](Lines& l) { l[1].pop_back(); })));
  EXPECT_EQ(read_table3(), TableRead::READ);
  EXPECT_EQ(dive_tables.table3_times[0][25], 12);  // took row 1's depth
  EXPECT_EQ(dive_tables.table3_depths[1], fixture::table3_time(1, 0));
  EXPECT_EQ(dive_tables.table3_times[11][25], 0);  // the file ended one number early

  SetUp();
  write_file("t3.tab",
             fixture::join(with(fixture::table3_lines(), [](Lines& l) { l[1].push_back("555"); })));
  EXPECT_EQ(read_table3(), TableRead::READ);
  EXPECT_EQ(dive_tables.table3_times[0][25], fixture::table3_time(0, 25));
  EXPECT_EQ(dive_tables.table3_depths[1], 555);
  EXPECT_EQ(dive_tables.table3_times[1][0], 12);
  EXPECT_EQ(printed(), "");
}

// The first line passes its letter check and no number follows, which counts as a table of zeros:
// 12 depths and 12 * 26 times.
TEST_F(TableFiles, Table3WithOnlyItsFirstLineIsAcceptedAndHasNoEntryForAnyGroup) {
  fixture::load_tables();  // a Table 3 read before must not shine through
  write_file("t3.tab", fixture::join({fixture::head_line()}));
  EXPECT_EQ(read_table3(), TableRead::READ);
  EXPECT_EQ(printed(), "");
  EXPECT_EQ(table3_entries(dive_tables), std::vector<int>(12 + 12 * 26, 0));
  for (char group = 'A'; group <= 'Z'; ++group) {
    // The argument 0 equals the zeros left in the depths, and 10 is greater than them. Neither may
    // be answered with a residual time of 0 from the empty rows.
    EXPECT_EQ(lookup_table3(group, 0), RNT_OFF_TABLE) << group;
    EXPECT_EQ(lookup_table3(group, 10), RNT_OFF_TABLE) << group;
  }
}

// ---- What the readers note -------------------------------------------------------

// The line of each token of the joined text, in reading order, worked out
// from the layout rather than from the file.
std::vector<int> token_lines(const Lines& lines, const Layout& layout) {
  const auto line_ends = [](const std::string& gap) {
    return static_cast<int>(std::count(gap.begin(), gap.end(), '\n'));
  };
  std::vector<int> result;
  int line = 1;
  for (const auto& tokens : lines) {
    for (std::size_t t = 0; t < tokens.size(); ++t) {
      if (t > 0) line += line_ends(layout.token_gap);
      result.push_back(line);
    }
    line += line_ends(layout.line_gap);
  }
  return result;
}

// The lines a record holds, in the order in which the reader meets them
// (the first line of Tables 2 and 3 has none).
std::vector<int> recorded_lines(int table, const TableReadRecord& r) {
  std::vector<int> v;
  if (table == 1) {
    v.assign(std::begin(r.depth_line), std::end(r.depth_line));
    for (int g = 0; g < GROUP_COUNT; ++g) {
      v.push_back(r.row_line[g]);
      v.insert(v.end(), r.entry_line[g], r.entry_line[g] + DEPTH_COLUMNS);
    }
  } else if (table == 2) {
    for (int g = 0; g < GROUP_COUNT; ++g) {
      v.push_back(r.row_line[g]);
      v.insert(v.end(), std::begin(r.entry_line[g]), std::end(r.entry_line[g]));
    }
  } else {
    for (int row = 0; row < DEPTH_COLUMNS; ++row) {
      v.push_back(r.depth_line[row]);
      v.insert(v.end(), r.entry_line[row], r.entry_line[row] + GROUP_COUNT);
    }
  }
  return v;
}

// An intact file must also leave no fault and no stop in its record, whatever its layout.
TEST_F(TableFiles, TheRecordHoldsTheLineOfEveryEntryInEveryLayout) {
  const Layout layouts[] = {
      {"conventional", " ", "\n"},
      {"one line", " ", " "},
      {"one token per line", "\n", "\n"},
      {"tabs, CR LF, blank lines", "\t", "\r\n\n"},
  };
  const Lines tables[] = {fixture::table1_lines(), fixture::table2_lines(),
                          fixture::table3_lines()};
  TableRead (*const readers[])() = {read_table1, read_table2, read_table3};
  for (const Layout& layout : layouts) {
    for (int k = 1; k <= 3; ++k) {
      SCOPED_TRACE(std::string(layout.name) + ", Table " + std::to_string(k));
      SetUp();
      const Lines& lines = tables[k - 1];
      write_file("t" + std::to_string(k) + ".tab",
                 fixture::join(lines, layout.token_gap, layout.line_gap));
      ASSERT_EQ(readers[k - 1](), TableRead::READ);
      std::vector<int> expected = token_lines(lines, layout);
      // The 26 letters of the first line are tokens of the file, but the record keeps no line for
      // them.
      if (k != 1) expected.erase(expected.begin(), expected.begin() + GROUP_COUNT);
      const TableReadRecord& record = table_read_record(k);
      EXPECT_EQ(recorded_lines(k, record), expected);
      EXPECT_EQ(record.fault.kind, TableFault::NONE);
      EXPECT_EQ(record.stop, TableStop::NONE);
      EXPECT_EQ(record.stop_line, 0);
    }
  }
}

// One fault in the make of a file: what the reader notes of it, and where
// and why it stopped, if it did.
struct NotedCase {
  const char* name;
  int table;
  std::function<void(Lines&)> change;
  TableFault fault;
  int line, row, found, expected;
  const char* token;
  TableStop stop;
  int stop_line;
};

// found and expected count the numbers of a row: 12 in Table 1, without the letter, but 27 in
// Table 3, where the depth is one of them. Numbers after the table are added to the last row, so
// two behind row Z make 14. Table 3 with row 3 one short has 323 = 11 * 27 + 26 numbers, so the
// record blames row 11 with 26 found, not the row that is short. Of a token that is no number, the
// first 20 characters are kept.
TEST_F(TableFiles, TheRecordSaysWhereAndWhyTheMakeOfTheFileWentWrong) {
  using F = TableFault;
  using S = TableStop;
  // (Tokens are put in as std::string: g++ 12 at -O3 warns falsely,
  // -Wrestrict, where a short string is assigned a literal.)
  const NotedCase cases[] = {
      {"Table 1 row D one number short", 1, [](Lines& l) { l[4].pop_back(); }, F::NUMBERS_TOO_FEW,
       5, 3, 11, 12, "", S::NONE, 0},
      {"Table 1 row C with 13 numbers", 1, [](Lines& l) { l[3].push_back(std::string("77")); },
       F::NUMBERS_TOO_MANY, 4, 2, 13, 12, "", S::NUMBER_TOO_MANY, 4},
      {"Table 1 depth row with 14 numbers, on a line of its own", 1,
       [](Lines& l) {
         // The two depths go on a line of their own to show that the record names the line of the
         // first surplus number, 2, not the line where the row began.
         l.insert(l.begin() + 1, {std::string("45"), std::string("50")});
       },
       F::NUMBERS_TOO_MANY, 2, -1, 14, 12, "", S::NUMBER_TOO_MANY, 2},
      {"Table 1 token no number in row E", 1, [](Lines& l) { l[5][6] = std::string("x5"); },
       F::NOT_A_NUMBER, 6, 4, 0, 0, "x5", S::NOT_A_NUMBER, 6},
      {"Table 1 ends after row K", 1, [](Lines& l) { l.resize(12); }, F::ENDS_BEFORE_ROW, 12, 11, 0,
       0, "", S::EARLY_END, 12},
      {"Table 1 ends in row Z", 1, [](Lines& l) { l[26].resize(6); }, F::ENDS_IN_ROW, 27, 25, 5, 12,
       "", S::NONE, 0},
      {"Table 1 numbers after row Z", 1,
       [](Lines& l) {
         l.push_back({std::string("999"), std::string("5")});
       },
       F::NUMBERS_AFTER_TABLE, 28, 25, 14, 12, "", S::NONE, 0},
      {"Table 1 row M labelled N", 1, [](Lines& l) { l[13][0] = std::string("N"); }, F::NONE, 0, 0,
       0, 0, "", S::WRONG_LETTER, 14},
      {"Table 2 head A to Z", 2, [](Lines& l) { std::reverse(l[0].begin(), l[0].end()); }, F::NONE,
       0, 0, 0, 0, "", S::WRONG_LETTER, 1},
      {"Table 2 ends in its first line", 2,
       [](Lines& l) {
         l.resize(1);
         l[0].resize(3);
       },
       F::ENDS_IN_FIRST_LINE, 1, -1, 3, 26, "", S::EARLY_END, 1},
      {"Table 2 a long token cut short", 2,
       [](Lines& l) { l[4][2] = std::string("abcdefghijklmnopqrstuvwxyz"); }, F::NOT_A_NUMBER, 5, 3,
       0, 0, "abcdefghijklmnopqrst", S::NOT_A_NUMBER, 5},
      {"Table 3 token no number", 3, [](Lines& l) { l[3][12] = std::string("n/a"); },
       F::NOT_A_NUMBER, 4, 2, 0, 0, "n/a", S::NONE, 0},
      // The rows after a short one each take a number of the next: only the
      // last one lacks it.
      {"Table 3 row 3 one number short", 3, [](Lines& l) { l[3].pop_back(); }, F::ENDS_IN_ROW, 13,
       11, 26, 27, "", S::NONE, 0},
      {"Table 3 numbers after the last row", 3, [](Lines& l) { l.push_back({std::string("8")}); },
       F::NUMBERS_AFTER_TABLE, 14, 11, 28, 27, "", S::NONE, 0},
      {"Table 3 text after the last row that begins with a sign", 3,
       [](Lines& l) {
         // A sign with no digit behind it is not a number, so this must not be noted as numbers
         // after the table.
         l.push_back({std::string("-"), std::string("note")});
       },
       F::NONE, 0, 0, 0, 0, "", S::NONE, 0},
  };
  TableRead (*const readers[])() = {nullptr, read_table1, read_table2, read_table3};
  const Lines intact[] = {
      {}, fixture::table1_lines(), fixture::table2_lines(), fixture::table3_lines()};
  for (const NotedCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // A copy, so that the damage of one case does not reach the next case of the same table.
    Lines lines = intact[c.table];
    c.change(lines);
    write_file("t" + std::to_string(c.table) + ".tab", fixture::join(lines));
    readers[c.table]();
    const TableReadRecord& record = table_read_record(c.table);
    const TableFileFault& f = record.fault;
    EXPECT_EQ(f.kind, c.fault);
    // Where no fault is expected, the other fields are not compared, and the zeros listed in those
    // cases say nothing about the record.
    if (c.fault != TableFault::NONE) {
      EXPECT_EQ(f.line, c.line);
      EXPECT_EQ(f.row, c.row);
      EXPECT_EQ(f.found, c.found);
      EXPECT_EQ(f.expected, c.expected);
      EXPECT_STREQ(f.token, c.token);
    }
    EXPECT_EQ(record.stop, c.stop);
    EXPECT_EQ(record.stop_line, c.stop_line);
  }
}

// Table 3 has no letters between its rows, so the record also tells how the
// lines below its first line hold its tokens, up to one line more than rows.
TEST_F(TableFiles, Table3sRecordCountsTheTokensOfEachLineBelowItsFirst) {
  Lines lines = fixture::table3_lines();
  lines[3].pop_back();
  lines[8].push_back(std::string("7"));
  write_file("t3.tab", fixture::join(lines) + "\n  \n");  // blank lines hold no tokens
  ASSERT_EQ(read_table3(), TableRead::READ);
  const TableReadRecord& record = table_read_record(3);
  ASSERT_EQ(record.body_line_count, DEPTH_COLUMNS);
  for (int r = 0; r < DEPTH_COLUMNS; ++r) {
    EXPECT_EQ(record.body_lines[r].line, r + 2) << r;
    EXPECT_EQ(record.body_lines[r].tokens, r == 2 ? 26 : r == 7 ? 28 : 27) << r;
  }

  SetUp();  // a comment after the table: more lines than rows
  write_file("t3.tab", fixture::join(fixture::table3_lines()) + "; demonstration set\n; end\n");
  ASSERT_EQ(read_table3(), TableRead::READ);
  // There are 14 lines with tokens, but the record stops at 13. One more than the number of rows
  // is enough to tell that lines and rows do not match.
  EXPECT_EQ(table_read_record(3).body_line_count, DEPTH_COLUMNS + 1);

  SetUp();  // the rows begin on the first line, after its last letter
  write_file("t3.tab", fixture::join({fixture::head_line()}, " ", " ") +
                           fixture::join({fixture::table3_lines()[1]}));
  ASSERT_EQ(read_table3(), TableRead::READ);
  EXPECT_EQ(table_read_record(3).body_line_count, 1);
  // The rest of the first line counts as a body line of its own, with only the 27 tokens behind
  // the last letter.
  EXPECT_EQ(table_read_record(3).body_lines[0].line, 1);
  EXPECT_EQ(table_read_record(3).body_lines[0].tokens, 27);
}

// A number beyond the 16-bit range is held at the limit, and the record
// keeps where it stands and how the file has it.
TEST_F(TableFiles, TheRecordKeepsEveryNumberBeyond16BitsAsWritten) {
  Lines t1 = fixture::table1_lines();
  t1[0][3] = std::string("99999999999999999999");
  t1[3][2] = std::string("-40000");
  Lines t3 = fixture::table3_lines();
  t3[2][0] = std::string("+123456789012345678901234567890");
  t3[5][26] = std::string("32768");
  write_file("t1.tab", fixture::join(t1));
  write_file("t3.tab", fixture::join(t3));
  ASSERT_EQ(read_table1(), TableRead::READ);
  ASSERT_EQ(read_table3(), TableRead::READ);
  EXPECT_EQ(dive_tables.table1_depths[3], INT16_MAX);
  EXPECT_EQ(dive_tables.table1_times[2][1], INT16_MIN);
  EXPECT_EQ(dive_tables.table3_depths[1], INT16_MAX);
  const struct {
    int table;
    int index;
    int row;
    int column;
    const char* written;
  } expected[] = {
      {1, 0, -1, 3, "99999999999999999999"},
      {1, 1, 2, 1, "-40000"},
      {3, 0, 1, -1, "+12345678901234567890123..."},
      {3, 1, 4, 25, "32768"},
  };
  for (const auto& e : expected) {
    const TableReadRecord& record = table_read_record(e.table);
    ASSERT_EQ(record.clamped_count, 2) << e.table;
    const TableClampedNumber& n = record.clamped[e.index];
    EXPECT_EQ(n.row, e.row) << e.written;
    EXPECT_EQ(n.column, e.column) << e.written;
    EXPECT_STREQ(n.written, e.written);
  }
  EXPECT_EQ(table_read_record(1).fault.kind, TableFault::NONE) << "a number held is no fault";
}

// ---- Closing ------------------------------------------------------------------

TEST_F(TableFiles, EveryReaderClosesItsFileOnEveryPath) {
  const int before = open_descriptors();
  write_file("t1.tab", fixture::join(fixture::table1_lines()));
  write_file("t2.tab", fixture::join(fixture::table2_lines()));
  write_file("t3.tab", fixture::join(fixture::table3_lines()));
  EXPECT_EQ(read_table1(), TableRead::READ);
  EXPECT_EQ(read_table2(), TableRead::READ);
  EXPECT_EQ(read_table3(), TableRead::READ);
  write_file("t1.tab", "10 a");
  write_file("t2.tab", "Z Y a");
  write_file("t3.tab", "Z a");
  EXPECT_EQ(read_table1(), TableRead::TABLE1_WRONG_ROW_LETTER);
  EXPECT_EQ(read_table2(), TableRead::TABLE2_WRONG_HEAD_LETTER);
  EXPECT_EQ(read_table3(), TableRead::TABLE3_WRONG_HEAD_LETTER);
  write_file("t2.tab", fixture::join({fixture::head_line(), {"B"}}));
  EXPECT_EQ(read_table2(), TableRead::TABLE2_WRONG_ROW_LETTER);
  std::filesystem::remove("t1.tab");
  EXPECT_EQ(read_table1(), TableRead::TABLE1_NOT_OPENED);
  EXPECT_EQ(open_descriptors(), before);
}

}  // namespace
