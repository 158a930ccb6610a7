// tavro init in-process: the files it writes or refuses to write.
#include "commands/init_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/logbook.h"
#include "files/safe_file.h"
#include "tables/dive_tables.h"
#include "tests/commands/commands_support.h"

namespace {

// Reads the three tables of the table name as the logbook does.
bool read_tables_as_the_logbook(const std::string& table) {
  // The readers take no argument and go by the global logbook, so the name is set before them, and
  // after the reset so that the reset cannot undo it.
  reset_for_command();
  std::snprintf(logbook.table_name, NAME_SIZE, "%s", table.c_str());
  // The && stops at the first table that fails, so after a false the later tables have not been
  // read.
  return read_table1() == TableRead::READ && read_table2() == TableRead::READ &&
         read_table3() == TableRead::READ;
}

bool all_zero(const DiveTables& t) {
  // Static storage is zeroed before anything else, padding included; memcmp compares the padding
  // bytes too.
  static const DiveTables zero{};
  return std::memcmp(&t, &zero, sizeof t) == 0;
}

TEST(Init, WritesTheConfigurationAndEmptyTables) {
  TempDir dir;
  const CommandRun r = run({"init", "Ann", "Bob"});
  EXPECT_EQ(r.status, exit_status_of(ExitStatus::DONE)) << r.err;
  EXPECT_EQ(read_file("tavro.cfg"), "TABLE: tables\nDIVER: Ann\nDIVER: Bob\n");
  // An ASSERT, because dive_tables says nothing about init's files unless all three were read.
  ASSERT_TRUE(read_tables_as_the_logbook("tables"));
  EXPECT_TRUE(all_zero(dive_tables)) << "init wrote a value of its own";
  EXPECT_NE(r.out.find("tavro tables"), std::string::npos);
  EXPECT_NE(r.out.find("tavro check"), std::string::npos);
  // The logbook reads the configuration it wrote.
  EXPECT_EQ(run({"check"}).status, exit_status_of(ExitStatus::NOT_ALL_DONE));
}

TEST(Init, NamesAsTheLogbookReadsThemAndTablesThatExistAreKept) {
  TempDir dir;
  // These four letters would not survive a rewrite. An existing table does not stop init, which
  // still ends with DONE; an existing tavro.cfg does.
  write_file("own1.tab", "kept");
  const CommandRun r = run({"init", "J\xC3\xB6rg", "Eva", "--table", "own"});
  EXPECT_EQ(r.status, exit_status_of(ExitStatus::DONE)) << r.err;
  // The two UTF-8 bytes C3 B6 (ö) are stored as the one byte 94 of code page 437. The hex escape
  // ends there because 'r' is no hex digit.
  EXPECT_EQ(read_file("tavro.cfg"), "TABLE: own\nDIVER: J\x94rg\nDIVER: Eva\n");
  EXPECT_EQ(read_file("own1.tab"), "kept");
  EXPECT_TRUE(file_exists("own2.tab") && file_exists("own3.tab"));
  EXPECT_NE(r.out.find("own1.tab"), std::string::npos) << r.out;
}

TEST(Init, RefusesAndWritesNothing) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int status;
  };
  // The byte cases break different rules of UTF-8: E0 81 81 carries the bits of 0x41 in three
  // bytes, ED A0 80 would be U+D800, and a final C3 lacks its second byte. E5 90 8D is well
  // formed, but code page 437 has no such character.
  const Case cases[] = {
      {"one diver", {"init", "Ann"}, exit_status_of(ExitStatus::USAGE_ERROR)},
      {"three divers", {"init", "Ann", "Bob", "Cy"}, exit_status_of(ExitStatus::USAGE_ERROR)},
      {"a slash", {"init", "a/b", "Bob"}, exit_status_of(ExitStatus::USAGE_ERROR)},
      {"a blank", {"init", "Ann Lee", "Bob"}, exit_status_of(ExitStatus::USAGE_ERROR)},
      {"the same name twice", {"init", "Ann", "Ann"}, exit_status_of(ExitStatus::USAGE_ERROR)},
      {"40 characters",
       {"init", std::string(40, 'a'), "Bob"},
       exit_status_of(ExitStatus::USAGE_ERROR)},
      {"no code page 437",
       {"init", "\xE5\x90\x8D", "Bob"},
       exit_status_of(ExitStatus::USAGE_ERROR)},
      {"no UTF-8", {"init", "\xFF", "Bob"}, exit_status_of(ExitStatus::USAGE_ERROR)},
      // "Ann" with its 'A' in three bytes, which a lax decoder reads as 'A'.
      {"an overlong form",
       {"init", "\xE0\x81\x81nn", "Bob"},
       exit_status_of(ExitStatus::USAGE_ERROR)},
      {"a surrogate", {"init", "Ann", "\xED\xA0\x80"}, exit_status_of(ExitStatus::USAGE_ERROR)},
      {"a character cut short",
       {"init", "Ann\xC3", "Bob"},
       exit_status_of(ExitStatus::USAGE_ERROR)},
      {"an empty table name",
       {"init", "Ann", "Bob", "--table="},
       exit_status_of(ExitStatus::USAGE_ERROR)},
      {"a table name with a blank",
       {"init", "Ann", "Bob", "--table", "a b"},
       exit_status_of(ExitStatus::USAGE_ERROR)},
  };
  for (const Case& c : cases) {
    // A new directory for each case, so that a file left by one cannot fail the next.
    TempDir dir;
    const CommandRun r = run(c.arguments);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_TRUE(directory_names().empty()) << c.name;
    EXPECT_FALSE(r.err.empty()) << c.name;
  }
  // A logbook here already.
  TempDir dir;
  write_file("tavro.cfg", "mine");
  const CommandRun r = run({"init", "Ann", "Bob"});
  EXPECT_EQ(r.status, exit_status_of(ExitStatus::FILE_EXISTS));
  // The tables must be missing too: the refusal leaves no half-made logbook beside the old
  // configuration.
  EXPECT_EQ(directory_names(), std::vector<std::string>{"tavro.cfg"});
  EXPECT_EQ(read_file("tavro.cfg"), "mine");
}

TEST(Init, AFileThatCannotBeMadeLeavesNothingBehind) {
  TempDir dir;
  // The third file cannot be made: the two before it go again.
  static int opens;
  // Set anew because the static keeps its count when the test is repeated in one process.
  opens = 0;
  // The lambda captures nothing, and can still count in opens because that is static.
  file_system_calls.open = [](const char* path, int flags, mode_t mode) {
    // Only an open that may create the file fails; strstr also matches a longer name that contains
    // "tables3".
    if ((flags & O_CREAT) != 0 && std::strstr(path, "tables3") != nullptr) {
      errno = EACCES;
      return -1;
    }
    ++opens;
    return POSIX_FILE_SYSTEM_CALLS.open(path, flags, mode);
  };
  const CommandRun r = run({"init", "Ann", "Bob"});
  // Restored before the checks, since the replacement is global and would reach later tests.
  file_system_calls = POSIX_FILE_SYSTEM_CALLS;
  // The status is the one for an existing file, so only the message tells the real cause, the
  // EACCES set above.
  EXPECT_EQ(r.status, exit_status_of(ExitStatus::FILE_EXISTS)) << r.err;
  EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
  // Counts only the calls passed on to the real open, so the replacement was in use for more than
  // the refused file.
  EXPECT_GT(opens, 0);
  EXPECT_TRUE(directory_names().empty());
}

}  // namespace
