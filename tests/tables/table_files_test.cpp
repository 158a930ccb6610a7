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

std::vector<int> table1_entries(const DiveTables& t) {
  std::vector<int> v(std::begin(t.table1_depths), std::end(t.table1_depths));
  for (const auto& row : t.table1_times) v.insert(v.end(), std::begin(row), std::end(row));
  return v;
}
std::vector<int> table2_entries(const DiveTables& t) {
  std::vector<int> v;
  for (const auto& row : t.table2_intervals) v.insert(v.end(), std::begin(row), std::end(row));
  return v;
}
std::vector<int> table3_entries(const DiveTables& t) {
  std::vector<int> v(std::begin(t.table3_depths), std::end(t.table3_depths));
  for (const auto& row : t.table3_times) v.insert(v.end(), std::begin(row), std::end(row));
  return v;
}

DiveTables fixture_tables() {
  fixture::load_tables();
  const DiveTables t = dive_tables;
  dive_tables = DiveTables{};
  return t;
}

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
  const char* name;
  const char* token_gap;
  const char* line_gap;
};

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

TEST_F(TableFiles, ALetterIsOneCharacterEvenWhenANumberOrLetterFollowsAtOnce) {
  Lines t1 = fixture::table1_lines();
  std::string t1_text = fixture::join({t1[0]});
  for (std::size_t g = 1; g < t1.size(); ++g) {  // "A12 11 10 ..."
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
}

// ---- Files that cannot be opened ---------------------------------------------

TEST_F(TableFiles, AMissingFileIsNamedAndLeavesTheTablesUntouched) {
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
    std::memset(&dive_tables, 0x11, sizeof dive_tables);
    const DiveTables before = dive_tables;
    EXPECT_EQ(static_cast<int>(c.reader()), c.code);
    EXPECT_EQ(printed(), std::string("\nERROR: Could not open file '") + c.file + "' for reading!");
    EXPECT_EQ(std::memcmp(&dive_tables, &before, sizeof before), 0);
  }
}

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
    reset_test_terminal();
    EXPECT_EQ(static_cast<int>(c.reader()), c.code);
    EXPECT_EQ(printed(), std::string("\nERROR: Could not open file '") + c.file + "' for reading!");
  }
}

TEST_F(TableFiles, TheFileNameTakesATableNameAsLongAsItsField) {
  const std::string name(NAME_SIZE - 1, 'n');  // 39 characters, as long as table_name holds
  std::strcpy(logbook.table_name, name.c_str());
  write_file(name + "1.tab", fixture::join(fixture::table1_lines()));
  EXPECT_EQ(read_table1(), TableRead::READ);
  EXPECT_EQ(dive_tables.table1_times[25][0], 312);

  EXPECT_EQ(read_table2(), TableRead::TABLE2_OR_3_NOT_OPENED);
  std::string shown = printed();  // the long line wraps at column 80
  std::erase(shown, '\n');
  EXPECT_EQ(shown, "ERROR: Could not open file '" + name + "2.tab' for reading!");
}

// ---- Letter checks -------------------------------------------------------------

// One damaged file: which table, how it is made, and what the reader says.
struct LetterCase {
  const char* name;
  int table;
  std::function<std::string()> text;
  int code;
  std::string message;
};

Lines with(Lines lines, const std::function<void(Lines&)>& change) {
  change(lines);
  return lines;
}
std::string first_column(char expected, char found) {
  return std::string("\nERROR! Expected pressure group '") + expected + "' but found '" + found +
         "' in first column";
}
std::string first_line(char expected, char found) {
  return std::string("\nERROR! Expected pressure group '") + expected + "' but found '" + found +
         "' in first line";
}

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
  TableRead (*const readers[])() = {nullptr, read_table1, read_table2, read_table3};
  for (const LetterCase& c : cases) {
    SCOPED_TRACE(std::string("Table ") + std::to_string(c.table) + ": " + c.name);
    SetUp();
    write_file(std::string("t") + std::to_string(c.table) + ".tab", c.text());
    EXPECT_EQ(static_cast<int>(readers[c.table]()), c.code);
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
}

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

TEST_F(TableFiles, Table3WithOnlyItsFirstLineIsAcceptedAndHasNoEntryForAnyGroup) {
  fixture::load_tables();  // a Table 3 read before must not shine through
  write_file("t3.tab", fixture::join({fixture::head_line()}));
  EXPECT_EQ(read_table3(), TableRead::READ);
  EXPECT_EQ(printed(), "");
  EXPECT_EQ(table3_entries(dive_tables), std::vector<int>(12 + 12 * 26, 0));
  for (char group = 'A'; group <= 'Z'; ++group) {
    EXPECT_EQ(lookup_table3(group, 0), RNT_OFF_TABLE) << group;
    EXPECT_EQ(lookup_table3(group, 10), RNT_OFF_TABLE) << group;
  }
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
