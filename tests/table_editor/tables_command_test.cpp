// tavro tables in-process: the table editor on the files of a directory,
// with the test terminal's keys.
#include "table_editor/tables_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/logbook.h"
#include "files/safe_file.h"
#include "table_editor/table_editor.h"
#include "tables/dive_tables.h"
#include "tables/table_check.h"
#include "tests/support/lock_holder.h"
#include "tests/support/logbook_fixture.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/table_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_terminal.h"

namespace {

struct CommandRun {
  int status;
  std::string out;
  std::string err;
};

// Reads the three tables of the table name as the logbook does.
bool read_tables_as_the_logbook(const std::string& table) {
  reset_for_command();
  std::snprintf(logbook.table_name, NAME_SIZE, "%s", table.c_str());
  return read_table1() == TableRead::READ && read_table2() == TableRead::READ &&
         read_table3() == TableRead::READ;
}

// tavro tables with these keys; the input ends after them.
CommandRun run_tables(const std::vector<int>& keys, bool record_screens = false) {
  reset_test_terminal();
  record_screens_at_key_reads(record_screens);
  for (int k : keys) script_key(k);
  CommandOutput output;
  const int status = exit_status_of(edit_tables(output));
  return CommandRun{status, output.out, output.err};
}

// The names and contents of the files in the current directory.
std::vector<std::pair<std::string, std::string>> directory_contents() {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    files.emplace_back(entry.path().filename().string(), read_file(entry.path().string()));
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<int> typed(const std::string& text) {
  std::vector<int> keys;
  for (char c : text) keys.push_back(static_cast<unsigned char>(c));
  return keys;
}

TEST(Tables, MissingFilesOpenEmptyAndASaveWritesThemForTheReaders) {
  TempDir dir;
  write_file("tavro.cfg", "TABLE: mine DIVER: Ann DIVER: Bob\n");
  // Table 1's depths across, then the 10 m column down.
  std::vector<int> keys{KC_UP};
  for (int i = 0; i < DEPTH_COLUMNS; ++i) {
    for (int k : typed(std::to_string(10 + 3 * i))) keys.push_back(k);
    keys.push_back(KC_RIGHT);
  }
  keys.push_back(KC_HOME);
  keys.push_back(KC_DOWN);
  for (int g = 0; g < GROUP_COUNT; ++g) {
    for (int k : typed(std::to_string(10 * (g + 1)))) keys.push_back(k);
    keys.push_back(KC_ENTER);
  }
  for (int k : {KC_F2, static_cast<int>('y'), KC_ESC}) keys.push_back(k);
  const CommandRun r = run_tables(keys);
  EXPECT_EQ(r.status, exit_status_of(ExitStatus::DONE)) << r.err;
  EXPECT_NE(r.out.find("Saved mine1.tab, mine2.tab, mine3.tab."), std::string::npos) << r.out;
  ASSERT_TRUE(read_tables_as_the_logbook("mine"));
  for (int i = 0; i < DEPTH_COLUMNS; ++i) EXPECT_EQ(dive_tables.table1_depths[i], 10 + 3 * i);
  for (int g = 0; g < GROUP_COUNT; ++g) EXPECT_EQ(dive_tables.table1_times[g][0], 10 * (g + 1));
  EXPECT_EQ(dive_tables.table1_times[0][1], 0);
  // The check of the tables read back finds what the editor showed: the
  // other columns are empty, so nothing in Table 1; Table 2 still all 0.
  static TableFindings findings;
  check_tables(dive_tables, TablesToCheck{{true, true, true}}, findings);
  int in_table[4] = {};
  for (int i = 0; i < findings.count; ++i) ++in_table[findings.found[i].cell.table];
  EXPECT_EQ(in_table[1], 0);
  EXPECT_GT(in_table[2], 0);
}

TEST(Tables, AnUnreadableFileOpensWithWhereItStoppedAndStaysUnlessSaved) {
  TempDir dir;
  write_fixture_config("t");
  write_fixture_tables("t");
  std::string t1 = read_file("t1.tab");
  t1.replace(t1.find("\nD"), 2, "\nd");
  write_file("t1.tab", t1);
  const int line = 5;  // the depths, A, B, C, then d
  const CommandRun r = run_tables({'7', KC_ENTER, KC_ESC, 'y'}, true);
  record_screens_at_key_reads(false);
  EXPECT_EQ(r.status, exit_status_of(ExitStatus::DONE)) << r.err;
  ASSERT_FALSE(screens_at_key_reads().empty());
  const std::string first = screens_at_key_reads()[0];
  EXPECT_NE(first.find("t1.tab:" + std::to_string(line) +
                       ": ERROR! Expected pressure group 'D' but found 'd' in first column"),
            std::string::npos)
      << first;
  // What was read before the fault is there to edit.
  EXPECT_NE(first.find(" C     36"), std::string::npos) << first;
  EXPECT_EQ(read_file("t1.tab"), t1) << "left without saving, yet written";
}

TEST(Tables, ATableThatIsNoRegularFileOpensAsOneThatCannotBeRead) {
  TempDir dir;
  write_fixture_config("t");
  write_fixture_tables("t");
  std::filesystem::remove("t2.tab");
  ASSERT_EQ(mkfifo("t2.tab", 0600), 0);  // no writer: a read would wait for ever
  const CommandRun r = run_tables({KC_TAB, KC_ESC}, true);
  EXPECT_EQ(r.status, exit_status_of(ExitStatus::DONE)) << r.err;
  ASSERT_GE(screens_at_key_reads().size(), 2u);
  EXPECT_NE(screens_at_key_reads()[1].find("t2.tab: ERROR: Could not open file 't2.tab'"),
            std::string::npos)
      << screens_at_key_reads()[1];
}

TEST(Tables, ASaveThatFailsSaysWhyLeavesTheFileAndTheChangesStayUnsaved) {
  TempDir dir;
  write_fixture_config("t");
  write_fixture_tables("t");
  const auto before = directory_contents();
  file_system_calls.open = [](const char* path, int flags, mode_t mode) {
    if ((flags & (O_WRONLY | O_RDWR)) != 0 && std::strstr(path, "t1.tab") != nullptr) {
      errno = EACCES;
      return -1;
    }
    return POSIX_FILE_SYSTEM_CALLS.open(path, flags, mode);
  };
  // Saved without success, then Esc asks, and n stays: the input ends there.
  const CommandRun r = run_tables({'7', KC_ENTER, KC_F2, 'y', KC_ESC, 'n'}, true);
  file_system_calls = POSIX_FILE_SYSTEM_CALLS;
  EXPECT_EQ(r.status, exit_status_of(ExitStatus::NOT_ALL_DONE));
  const std::vector<std::string>& screens = screens_at_key_reads();
  // The screens as each key was read: the first, after 7, after Enter, at
  // the question, after the save, at the question on leaving, after it.
  ASSERT_GE(screens.size(), 6u);
  EXPECT_NE(screens[4].find("t1.tab not saved (Permission denied; left as it was)"),
            std::string::npos)
      << screens[4];
  EXPECT_NE(screens[5].find("Leave without saving the changes? (Y/N)"), std::string::npos)
      << screens[5];
  EXPECT_EQ(directory_contents(), before);
}

TEST(Tables, AHangUpWithUnsavedChangesWritesNothing) {
  TempDir dir;
  write_fixture_config("t");
  write_fixture_tables("t");
  const auto before = directory_contents();
  const CommandRun r = run_tables({'7', KC_ENTER, KC_TAB, '8'});
  EXPECT_EQ(r.status, exit_status_of(ExitStatus::NOT_ALL_DONE));
  EXPECT_EQ(directory_contents(), before);
}

TEST(Tables, NoLogbookHereSaysHowToBeginOne) {
  TempDir dir;
  const CommandRun r = run_tables({KC_ESC});
  EXPECT_EQ(r.status, exit_status_of(ExitStatus::CONFIGURATION_OR_SAVE_FAILED));
  EXPECT_NE(r.err.find("tavro init DIVER1 DIVER2"), std::string::npos) << r.err;
  EXPECT_EQ(keys_read(), 0);
  EXPECT_TRUE(directory_names().empty());
}

TEST(Tables, ALogbookInUseIsNotOpened) {
  TempDir dir;
  write_fixture_config("t");
  write_fixture_tables("t");
  const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  const CommandRun r = run_tables({'7', KC_ENTER, KC_F2, 'y'});
  close(fd);
  EXPECT_EQ(r.status, exit_status_of(ExitStatus::LOGBOOK_IN_USE));
  EXPECT_EQ(keys_read(), 0);
  EXPECT_FALSE(r.err.empty());
}

// The table files lie, through links, in a directory that another logbook's
// table editor holds: nothing is read and no key taken. Once it is free, the
// editor runs, and the locks are given back when it ends.
TEST(Tables, ATableFileInADirectoryInUseIsNotOpened) {
  TempDir dir;
  write_fixture_config("t");
  write_fixture_tables("t");
  std::filesystem::create_directory("shared");
  std::filesystem::rename("t1.tab", "shared/t1.tab");
  std::filesystem::create_symlink("shared/t1.tab", "t1.tab");
  write_file("shared/t1.tab", "x\n");  // not read: no word of its wrong letter
  const pid_t holder = hold_lock("shared");
  const CommandRun r = run_tables({KC_ESC});
  end_holder(holder);
  EXPECT_EQ(r.status, exit_status_of(ExitStatus::LOGBOOK_IN_USE));
  EXPECT_EQ(r.err, "tavro: ERROR: The table file 't1.tab' is in use by another TAVRO (process " +
                       std::to_string(holder) + ")!\n");
  EXPECT_EQ(keys_read(), 0);

  const CommandRun free = run_tables({KC_ESC});
  EXPECT_EQ(free.status, exit_status_of(ExitStatus::DONE)) << free.err;
  EXPECT_EQ(keys_read(), 1);
  EXPECT_TRUE(lock_is_free("."));
  EXPECT_TRUE(lock_is_free("shared"));
}

}  // namespace
