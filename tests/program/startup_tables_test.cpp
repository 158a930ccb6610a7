// Start-up and the three table files: each table's line, what follows it, and
// the exit status when a table cannot be read.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "program/program.h"
#include "tables/dive_tables.h"
#include "tests/support/table_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_terminal.h"

namespace {

// Each test starts from a full set of files, a configuration, a data file for each of its two
// divers and three good tables, then spoils or moves what it needs before run_program(). dir_ is a
// member, so it is constructed before SetUp writes these files by relative name.
class StartupTables : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_test_terminal();
    write_file("tavro.cfg", "TABLE: t\nDIVER: Ann\nDIVER: Bob\n");
    write_file("Ann.dat", "Ann 0\n.\n");
    write_file("Bob.dat", "Bob 0\n.\n");
    write_fixture_tables("t");
  }
  TempDir dir_;
};

// The row whose text begins with the given code page 437 bytes, or 0.
int row_starting_with(const std::string& text) {
  // Rows count from 1, so 0 is free to mean "not found"; the topmost match wins.
  for (int y = 1; y <= SCREEN_ROWS; ++y)
    if (screen_text(1, y, static_cast<int>(text.size())) == text) return y;
  return 0;
}

std::string table_line(int n) {
  // _cp makes the frame character one code page 437 byte, so size() is also a count of screen
  // columns: table_line(1) has 21.
  return std::string("║ Reading Table "_cp) + std::to_string(n) + "... ";
}

TEST_F(StartupTables, EachMissingFileEndsStartUpAfterItsLineWithItsStatus) {
  struct Case {
    int table;
    const char* file;
    ExitStatus status;
  };
  const Case cases[] = {{1, "t1.tab", ExitStatus::TABLE1_NOT_READ},
                        {2, "t2.tab", ExitStatus::TABLE2_NOT_READ},
                        {3, "t3.tab", ExitStatus::TABLE3_NOT_READ}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // gtest calls SetUp once for the whole test; calling it again puts back the table that the
    // case before removed. Otherwise the case for t2.tab would already stop at Table 1.
    SetUp();
    std::remove(c.file);
    EXPECT_EQ(run_program(), c.status);

    for (int earlier = 1; earlier < c.table; ++earlier)
      EXPECT_NE(row_starting_with(table_line(earlier) + "ok."), 0) << "Table " << earlier;
    const int y = row_starting_with(table_line(c.table));
    ASSERT_NE(y, 0) << to_utf8(screen_dump());
    // The line takes 21 columns, so its "ok." would stand in columns 22 to 24.
    const int after = static_cast<int>(table_line(c.table).size()) + 1;
    EXPECT_EQ(screen_text(after, y, 3), "   ") << "no ok. after a failure";
    const std::string message =
        std::string("ERROR: Could not open file '") + c.file + "' for reading!";
    EXPECT_EQ(screen_text(1, y + 1, static_cast<int>(message.size())), message)
        << to_utf8(screen_dump());
    for (int later = c.table + 1; later <= 3; ++later)
      EXPECT_EQ(row_starting_with(table_line(later)), 0) << "Table " << later;
    EXPECT_EQ(virtual_clock_ms(), 0) << "no pause after a failure";
  }
}

TEST_F(StartupTables, AWrongLetterEndsStartUpWithTheStatusOfItsTable) {
  // The letters must run down from 'Z', so the first three pass and the fourth, where 'W' is due,
  // is refused.
  write_file("t2.tab", "Z Y X A");
  EXPECT_EQ(run_program(), ExitStatus::TABLE2_NOT_READ);
  const int y = row_starting_with(table_line(2));
  ASSERT_NE(y, 0) << to_utf8(screen_dump());
  const std::string message = "ERROR! Expected pressure group 'W' but found 'A' in first line";
  EXPECT_EQ(screen_text(1, y + 1, static_cast<int>(message.size())), message);
}

TEST_F(StartupTables, TablesInASubDirectoryAreRead) {
  std::filesystem::create_directory("tables");
  // The TABLE: entry is a prefix to which the digit and ".tab" are added, so a directory in it
  // carries over: tables/demo1.tab.
  for (const char* digit : {"1", "2", "3"})
    std::filesystem::rename(std::string("t") + digit + ".tab",
                            std::string("tables/demo") + digit + ".tab");
  write_file("tavro.cfg", "TABLE: tables/demo\nDIVER: Ann\nDIVER: Bob\n");
  EXPECT_EQ(run_program(), ExitStatus::NOT_ALL_DONE) << to_utf8(screen_dump());
  const DiveTables read = dive_tables;
  fixture::load_tables();
  EXPECT_EQ(std::memcmp(&read, &dive_tables, sizeof read), 0);
}

TEST_F(StartupTables, ThreeGoodFilesAreReadAndStartUpGoesOn) {
  EXPECT_EQ(run_program(), ExitStatus::NOT_ALL_DONE);  // no keys scripted: the input ends at once
  EXPECT_EQ(virtual_clock_ms(), 1000);                 // the pause after the last ok.
  // load_tables() fills the same global, so what the program read is copied first and then
  // compared byte for byte.
  const DiveTables read = dive_tables;
  fixture::load_tables();
  EXPECT_EQ(std::memcmp(&read, &dive_tables, sizeof read), 0);
}

}  // namespace
