#include "commands/check_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>

#include "tests/commands/commands_support.h"
#include "tests/support/table_fixture.h"

namespace {

// A table set that passes every check, one row to a line, each entry easy to
// find and to work out:
//   Table 1: depths 10 12 14 16 18 20 22 25 30 35 40 42; group index g in
//            column i allows 2 (g + 1) (13 - i) minutes.
//   Table 2: starting group index r, k groups below it: (k + 1):50 - 2r
//            minutes, i.e. (k + 1) * 100 + 50 - 2r.
//   Table 3: the same depths; group index g in depth row r carries
//            (g + 1) (13 - r) minutes, half its time in Table 1.
using Lines = std::vector<std::vector<std::string>>;

const int DEPTHS[12] = {10, 12, 14, 16, 18, 20, 22, 25, 30, 35, 40, 42};

struct Tables {
  Lines t1, t2, t3;
};

std::vector<std::string> head() {
  std::vector<std::string> letters;
  for (char c = 'Z'; c >= 'A'; --c) letters.push_back(std::string(1, c));
  return letters;
}

Tables consistent_tables() {
  Tables t;
  t.t1.emplace_back();
  for (int d : DEPTHS) t.t1[0].push_back(std::to_string(d));
  for (int g = 0; g < 26; ++g) {
    std::vector<std::string> row{std::string(1, static_cast<char>('A' + g))};
    for (int i = 0; i < 12; ++i) row.push_back(std::to_string(2 * (g + 1) * (13 - i)));
    t.t1.push_back(row);
  }
  t.t2.push_back(head());
  for (int r = 0; r < 26; ++r) {
    std::vector<std::string> row{std::string(1, static_cast<char>('A' + r))};
    for (int c = 0; c < 26; ++c) {
      const int k = c - (25 - r);
      row.push_back(std::to_string(k < 0 ? 0 : (k + 1) * 100 + 50 - 2 * r));
    }
    t.t2.push_back(row);
  }
  t.t3.push_back(head());
  for (int r = 0; r < 12; ++r) {
    std::vector<std::string> row{std::to_string(DEPTHS[r])};
    for (int c = 0; c < 26; ++c) row.push_back(std::to_string((25 - c + 1) * (13 - r)));
    t.t3.push_back(row);
  }
  return t;
}

// Entries by their place in the tables; Tables 2 and 3 by group letter.
std::string& t1_depth(Tables& t, int i) {
  return t.t1[0][i];
}
std::string& t1_time(Tables& t, char group, int i) {
  return t.t1[1 + group - 'A'][1 + i];
}
std::string& t2_interval(Tables& t, char start, char end) {
  return t.t2[1 + start - 'A'][1 + 'Z' - end];
}
std::string& t3_depth(Tables& t, int r) {
  return t.t3[1 + r][0];
}
std::string& t3_time(Tables& t, int r, char group) {
  return t.t3[1 + r][1 + 'Z' - group];
}

std::string text_of(const Lines& lines) {
  std::string text;
  for (const auto& line : lines) {
    for (std::size_t i = 0; i < line.size(); ++i) text += (i ? " " : "") + line[i];
    text += "\n";
  }
  return text;
}

void write_tables(const Tables& t) {
  write_file("tavro.cfg", "TABLE: t\nDIVER: Ann\nDIVER: Bob\n");
  write_file("t1.tab", text_of(t.t1));
  write_file("t2.tab", text_of(t.t2));
  write_file("t3.tab", text_of(t.t3));
}

TEST(Check, ConsistentTablesAreClean) {
  TempDir dir;
  write_tables(consistent_tables());
  const CommandRun r = run({"check"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

// `tavro check` on the consistent set with one fault planted.
CommandRun check_planted(const std::function<void(Tables&)>& plant) {
  Tables tables = consistent_tables();
  plant(tables);
  write_tables(tables);
  return run({"check"});
}

TEST(Check, DemonstrationTablesAreClean) {
  TempDir dir;
  copy_files_of(SAMPLE_DIR);
  const CommandRun r = run({"check"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

// A finding at each kind of place (a depth of Table 1 or 3, a time of each,
// an interval, a time compared across the tables) and each fault in the make
// of a file: reported once, at the line of the number in question, and
// nothing else; the rules themselves are tested in tests/tables. (Entries
// are given as std::string: g++ 12 at -O3 warns falsely, -Wrestrict, where a
// short string is assigned a literal.)
TEST(Check, EachKindOfFaultOnceAtItsLine) {
  const struct {
    const char* kind;
    std::function<void(Tables&)> plant;
    const char* report;
  } cases[] = {
      {"Table 1 depth not positive", [](Tables& t) { t1_depth(t, 0) = std::string("0"); },
       "t1.tab:1: error: depth 0 of column 1 is not positive"},
      {"Table 1 time less than a lower group's",
       [](Tables& t) { t1_time(t, 'H', 11) = std::string("27"); },
       "t1.tab:9: error: at 42 m, group H allows 27 min, less than the 28 min of group G below it"},
      {"Table 2 row falling", [](Tables& t) { t2_interval(t, 'Z', 'Z') = std::string("250"); },
       "t2.tab:27: error: starting group Z: the interval for group Y, 2:00, is shorter than the "
       "2:50 for group Z"},
      {"Table 3 depths not increasing", [](Tables& t) { t3_depth(t, 5) = std::string("18"); },
       "t3.tab:7: error: depth 18 m of row 6 is not deeper than the 18 m before it"},
      {"Table 3 time less than a lower group's",
       [](Tables& t) { t3_time(t, 11, 'F') = std::string("9"); },
       "t3.tab:13: error: at 42 m, group F gives 9 min, less than the 10 min of group E below it"},
      {"a number beyond 16 bits",
       [](Tables& t) { t1_time(t, 'Z', 0) = std::string("99999999999999999999"); },
       "t1.tab:27: error: 99999999999999999999 is beyond the largest value 32767"},
      {"Table 1 row too short", [](Tables& t) { t.t1[4].pop_back(); },
       "t1.tab:5: error: row D has 11 times, 12 expected"},
      {"Table 1 ends early", [](Tables& t) { t.t1[26].resize(6); },
       "t1.tab:27: error: the file ends in row Z, after 5 of its 12 times; the missing ones read "
       "as 0"},
      {"Table 2 row too short", [](Tables& t) { t.t2[3].pop_back(); },
       "t2.tab:4: error: row C has 25 intervals, 26 expected"},
      {"Table 3 token no number", [](Tables& t) { t3_time(t, 2, 'Q') = std::string("x5"); },
       "t3.tab:4: error: 'x5' is not a number; it and every entry after it read as 0"},
      {"Table 3 ends early", [](Tables& t) { t.t3.pop_back(); },
       "t3.tab:12: error: the file ends in depth row 12, after 0 of its 27 numbers; the missing "
       "ones "
       "read as 0"},
      // Faults of structure in the tables with letters: at their own line,
      // not as the letter check that they upset.
      {"Table 1 word for a number", [](Tables& t) { t1_time(t, 'D', 5) = std::string("eleven"); },
       "t1.tab:5: error: 'eleven' is not a number"},
      {"Table 1 row with a number too many", [](Tables& t) { t.t1[2].push_back("99"); },
       "t1.tab:3: error: row B has 13 times, 12 expected"},
      {"Table 1 depth row with a number too many", [](Tables& t) { t.t1[0].push_back("45"); },
       "t1.tab:1: error: the depth row has 13 depths, 12 expected"},
      {"Table 1 last row with numbers too many",
       [](Tables& t) {
         t.t1[26].push_back("999");
         t.t1.push_back({"5"});
       },
       "t1.tab:27: error: row Z has 14 times, 12 expected"},
      {"Table 1 ends after a row", [](Tables& t) { t.t1.resize(14); },
       "t1.tab:14: error: the file ends before row N"},
      {"Table 2 word for a number", [](Tables& t) { t2_interval(t, 'C', 'Z') = std::string("ab"); },
       "t2.tab:4: error: 'ab' is not a number"},
      {"Table 2 row with a number too many", [](Tables& t) { t.t2[5].push_back("9999"); },
       "t2.tab:6: error: row E has 27 intervals, 26 expected"},
      {"Table 2 ends after a row", [](Tables& t) { t.t2.resize(10); },
       "t2.tab:10: error: the file ends before row J"},
      {"Table 2 ends in the first line",
       [](Tables& t) {
         t.t2 = {{"Z", "Y", "X"}};
       },
       "t2.tab:1: error: the file ends before the first line is complete, after 3 of its 26 "
       "letters"},
      // Table 3 has no letters between its rows: a row one to a line that is
      // short or long is found by its line, and nothing after it is judged.
      {"Table 3 row one number short", [](Tables& t) { t.t3[3].pop_back(); },
       "t3.tab:4: error: depth row 3 has 26 numbers, 27 expected"},
      {"Table 3 row one number long", [](Tables& t) { t.t3[3].push_back("1"); },
       "t3.tab:4: error: depth row 3 has 28 numbers, 27 expected"},
      {"Table 3 two rows at fault",
       [](Tables& t) {
         t.t3[3].pop_back();
         t.t3[8].push_back("7");
       },
       "t3.tab:4: error: depth row 3 has 26 numbers, 27 expected\n"
       "t3.tab:9: error: depth row 8 has 28 numbers, 27 expected"},
      {"Table 3 numbers after the last row, rows not one to a line",
       [](Tables& t) {
         t.t3[1].insert(t.t3[1].begin() + 10, std::string("\n"));
         t.t3.push_back({"8"});
       },
       "t3.tab:15: error: 1 number after the last depth row: a row has too many"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const CommandRun r = check_planted(c.plant);
    EXPECT_EQ(r.status, 1) << c.kind;
    EXPECT_EQ(r.out, std::string(c.report) + "\n") << c.kind;
    EXPECT_EQ(r.err, "") << c.kind;
  }
}

// The errors first, then the notes, each in file order; a note alone
// leaves the status 0.
TEST(Check, ErrorsComeFirstThenNotesEachInFileOrder) {
  TempDir dir;
  Tables t = consistent_tables();
  t3_time(t, 11, 'A') = std::string("4");
  t1_time(t, 'H', 11) = std::string("28");  // as G below it: a note
  t2_interval(t, 'Z', 'Z') = std::string("250");
  t1_time(t, 'A', 11) = std::string("7");
  write_tables(t);
  const CommandRun r = run({"check"});
  EXPECT_EQ(r.status, 1);
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 4u) << r.out;
  EXPECT_EQ(lines[0].substr(0, 16), "t1.tab:2: error:");
  EXPECT_EQ(lines[1].substr(0, 17), "t2.tab:27: error:");
  EXPECT_EQ(lines[2].substr(0, 17), "t3.tab:13: error:");
  EXPECT_EQ(lines[3],
            "t1.tab:9: note: at 42 m, group H allows 28 min, the same as group G below "
            "it, so no dive ends in H there");

  TempDir only_notes;
  t = consistent_tables();
  t1_time(t, 'H', 11) = std::string("28");
  write_tables(t);
  const CommandRun notes = run({"check"});
  EXPECT_EQ(notes.status, 0) << "a note is no error";
  EXPECT_EQ(lines_of(notes.out).size(), 1u) << notes.out;
}

// A set typed in from a printed table (groups A to O, deep columns that
// begin at B, C or D, residual times above Table 1's, row Z holding Z for
// 12:00) checks clean. Each typing mistake in it is an error at its line.
TEST(Check, APrintedSetChecksCleanAndEachTypingMistakeIsAnErrorAtItsLine) {
  {
    TempDir dir;
    write_file("tavro.cfg", "TABLE: p\nDIVER: Ann\nDIVER: Bob\n");
    write_printed_tables("p");
    const CommandRun r = run({"check"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
  }
  // Each mistake as a change of one line of a file: the file, the line as
  // printed, the number in it and what it becomes.
  const struct {
    const char* kind;
    int table;
    const char* line_begins;
    const char* from;
    const char* to;
    const char* report;
  } cases[] = {
      {"a time out of order in a column", 1, "E    55  44", "  44", "  32",
       "p1.tab:6: error: at 12 m, group E allows 32 min, less than the 33 min of group D below "
       "it"},
      {"a hole inside a column", 1, "F    70  55  40  30", "  30", "   0",
       "p1.tab:7: error: at 18 m, group F has no time (0) between the times of lower and higher "
       "groups: a hole in the column"},
      {"a Table 2 interval that falls along its row", 2, "E ", "  210  240", "  130  240",
       "p2.tab:6: error: starting group E: the interval for group C, 1:30, is shorter than the "
       "1:40 for group D"},
      {"a residual time that rises with depth", 3, "15 ", "  32  24", "  41  24",
       "p3.tab:4: error: group D gives 41 min at 15 m, more than the 40 min at the shallower 12 "
       "m"},
      {"row Z left at 0", 2, "Z  1200", "Z  1200", "Z     0",
       "p2.tab:27: error: row Z: a dive off the tables counts as group Z for the next dive; with "
       "row Z at 0 the next dive starts with no group after any interval. Put the longest "
       "interval of the table (12:00 here) in column Z."},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_file("tavro.cfg", "TABLE: p\nDIVER: Ann\nDIVER: Bob\n");
    write_printed_tables("p");
    const std::string name = "p" + std::to_string(c.table) + ".tab";
    std::string text = read_file(name);
    const std::size_t line = text.find(std::string("\n") + c.line_begins);
    ASSERT_NE(line, std::string::npos) << c.kind;
    const std::size_t at = text.find(c.from, line + 1);
    ASSERT_LT(at, text.find('\n', line + 1)) << c.kind;
    text.replace(at, std::strlen(c.from), c.to);
    write_file(name, text);
    const CommandRun r = run({"check"});
    EXPECT_EQ(r.status, 1) << c.kind;
    EXPECT_EQ(r.out, std::string(c.report) + "\n") << c.kind;
    EXPECT_EQ(r.err, "") << c.kind;
  }
}

// A letter out of place that no fault of structure explains (a wrong letter,
// a row without its letter) ends the check as it ends the program's start:
// the reader's message, at the line where it stopped, and the program's
// status for that table.
TEST(Check, ReaderFailuresEndWithTheProgramsStatus) {
  const struct {
    const char* kind;
    std::function<void(Tables&)> plant;
    int status;
    const char* err;
  } cases[] = {
      {"Table 1 row letter", [](Tables& t) { t.t1[3][0] = std::string("c"); }, 7,
       "t1.tab:4: ERROR! Expected pressure group 'C' but found 'c' in first column\n"},
      {"Table 1 row letter missing", [](Tables& t) { t.t1[3].erase(t.t1[3].begin()); }, 7,
       "t1.tab:4: ERROR! Expected pressure group 'C' but found '7' in first column\n"},
      {"Table 2 head", [](Tables& t) { std::reverse(t.t2[0].begin(), t.t2[0].end()); }, 8,
       "t2.tab:1: ERROR! Expected pressure group 'Z' but found 'A' in first line\n"},
      {"Table 3 head", [](Tables& t) { t.t3[0][4] = std::string("Q"); }, 9,
       "t3.tab:1: ERROR! Expected pressure group 'V' but found 'Q' in first line\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const CommandRun r = check_planted(c.plant);
    EXPECT_EQ(r.status, c.status) << c.kind;
    EXPECT_EQ(r.out, "") << c.kind;
    EXPECT_EQ(r.err, c.err) << c.kind;
  }
}

// tavro.cfg is read as code page 437. A name whose bytes are UTF-8 beyond
// ASCII shows as other letters; each is a note at its line (the files are
// found under its bytes all the same). A name in code page 437 or bytes that
// are no UTF-8 are left alone.
TEST(Check, NamesWrittenInUtf8AreNotes) {
  const struct {
    const char* config;
    const char* table;
    const char* report;
  } cases[] = {
      {"TABLE: t\nDIVER: Ann\nDIVER: J\xC3\xB6rg\n", "t",
       "tavro.cfg:3: note: diver name 'Jörg' is UTF-8, but tavro.cfg is read as code page 437: the "
       "logbook reads the name as 'J├╢rg'; its data file is 'Jörg.dat'\n"},
      {"TABLE: T\xC3\xA4\nDIVER: Ann DIVER: Bob\n", "T\xC3\xA4",
       "tavro.cfg:1: note: table name 'Tä' is UTF-8, but tavro.cfg is read as code page 437: the "
       "logbook reads the name as 'T├ñ'; its table files are 'Tä1.tab', 'Tä2.tab' and "
       "'Tä3.tab'\n"},
      {"TABLE: t DIVER: K\x94nig\n\n DIVER: \xE2\x82\xAC\n", "t",
       "tavro.cfg:3: note: diver name '€' is UTF-8, but tavro.cfg is read as code page 437: the "
       "logbook reads the name as 'Γé¼'; its data file is '€.dat'\n"},
      {"TABLE: t DIVER: K\x94nig DIVER: \xC3(\n", "t", ""},
      {"TABLE: t DIVER: \xC0\xAF DIVER: \xED\xA0\x80\n", "t", ""},  // overlong, surrogate
  };
  for (const auto& c : cases) {
    TempDir dir;
    const Tables tables = consistent_tables();
    write_file("tavro.cfg", c.config);
    write_file(std::string(c.table) + "1.tab", text_of(tables.t1));
    write_file(std::string(c.table) + "2.tab", text_of(tables.t2));
    write_file(std::string(c.table) + "3.tab", text_of(tables.t3));
    const CommandRun r = run({"check"});
    EXPECT_EQ(r.out, c.report) << c.config;
    EXPECT_EQ(r.status, 0) << c.config;
    EXPECT_EQ(r.err, "") << c.config;
  }
}

TEST(Check, MissingFiles) {
  TempDir dir;
  CommandRun r = run({"check"});
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.err, "tavro: tavro.cfg: ERROR: Unable to open file!\n");
  write_tables(consistent_tables());
  std::filesystem::remove("t3.tab");
  r = run({"check"});
  EXPECT_EQ(r.status, 9);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "tavro: ERROR: Could not open file 't3.tab' for reading!\n");
}

// A table file that is no regular file is one that cannot be opened, as
// for the program: the check neither hangs on a pipe or a device nor stops on
// a directory.
TEST(Check, ATableFileThatIsNoRegularFileCannotBeOpened) {
  const struct {
    const char* kind;
    std::function<void()> make;
  } cases[] = {
      {"a directory", [] { std::filesystem::create_directory("t2.tab"); }},
      {"a named pipe", [] { ASSERT_EQ(mkfifo("t2.tab", 0644), 0); }},
      {"a link to /dev/zero", [] { std::filesystem::create_symlink("/dev/zero", "t2.tab"); }},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_tables(consistent_tables());
    std::filesystem::remove("t2.tab");
    c.make();
    const CommandRun r = run({"check"});
    EXPECT_EQ(r.status, 8) << c.kind;
    EXPECT_EQ(r.out, "") << c.kind;
    EXPECT_EQ(r.err, "tavro: ERROR: Could not open file 't2.tab' for reading!\n") << c.kind;
  }
}

}  // namespace
