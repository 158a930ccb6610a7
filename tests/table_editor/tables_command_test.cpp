// tavro tables in-process: the table editor on the files of a directory,
// with the test terminal's keys.
#include "table_editor/tables_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/logbook.h"
#include "files/logbook_lock.h"
#include "files/safe_file.h"
#include "table_editor/table_editor.h"
#include "tables/dive_tables.h"
#include "tables/table_check.h"
#include "tables/table_text.h"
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
  check_tables(dive_tables, TablesToCheck{{true, true, true}, {}}, findings);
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

// The file of a table as a save writes it from dive_tables.
std::string table_as_saved(int k) {
  char text[TABLE_TEXT_SIZE];
  const int length = table_file_text(dive_tables, k, text, sizeof text);
  return length < 0 ? "" : std::string(text, static_cast<std::size_t>(length));
}

// The fixture's table file k with one entry changed as the editor changes it.
std::string fixture_table_with(int k, int row, int column, int value) {
  fixture::load_tables();
  if (k == 1) dive_tables.table1_times[row][column] = static_cast<int16_t>(value);
  if (k == 2) dive_tables.table2_intervals[row][column] = static_cast<int16_t>(value);
  return table_as_saved(k);
}

// The input ending (a hang-up, a termination signal at a key wait, the end of
// the keys) with edits not saved: each changed table goes to a recovery file
// beside its file, numbered where one is there already, the entry being typed
// taken; the table files stay. The next tavro tables offers the newest of
// each, and a save of the edits removes the files it loaded.
TEST(Tables, EditsNotSavedAreKeptAndOfferedAtTheNextStart) {
  TempDir dir;
  write_fixture_config("t");
  write_fixture_tables("t");
  const std::string t1 = read_file("t1.tab");
  const std::string t2 = read_file("t2.tab");
  CommandRun r = run_tables({'7', KC_ENTER, KC_TAB, '8'});
  EXPECT_EQ(r.status, exit_status_of(ExitStatus::NOT_ALL_DONE));
  EXPECT_EQ(r.err,
            "tavro tables: the input ended\n"
            "The unsaved edits of 't1.tab' are kept in 't1.tab.unsaved' (tavro tables offers "
            "them).\n"
            "The unsaved edits of 't2.tab' are kept in 't2.tab.unsaved' (tavro tables offers "
            "them).\n");
  EXPECT_EQ(read_file("t1.tab"), t1);
  EXPECT_EQ(read_file("t2.tab"), t2);
  EXPECT_EQ(read_file("t1.tab.unsaved"), fixture_table_with(1, 0, 0, 7));
  EXPECT_EQ(read_file("t2.tab.unsaved"), fixture_table_with(2, 0, 25, 8)) << "the typing lost";
  EXPECT_FALSE(file_exists("t3.tab.unsaved")) << "an unchanged table kept";

  // Offered, declined, and another hang-up: a file of its own.
  r = run_tables({'n', '6', KC_ENTER}, true);
  record_screens_at_key_reads(false);
  ASSERT_FALSE(screens_at_key_reads().empty());
  const std::string& offer = screens_at_key_reads()[0];
  EXPECT_NE(
      offer.find("Unsaved table edits of an earlier run:\n  t1.tab.unsaved\n  t2.tab.unsaved"),
      std::string::npos)
      << to_utf8(offer);
  EXPECT_NE(offer.find("Unsaved table edits of an earlier run: load them? (Y/N)"),
            std::string::npos);
  EXPECT_EQ(read_file("t1.tab.unsaved.2"), fixture_table_with(1, 0, 0, 6));
  EXPECT_EQ(read_file("t1.tab.unsaved"), fixture_table_with(1, 0, 0, 7)) << "written over";

  // Loaded: the newest of each, shown as changes; saved, they are in the
  // table files and the files loaded go.
  r = run_tables({'y', KC_F2, 'y', KC_ESC}, true);
  record_screens_at_key_reads(false);
  EXPECT_EQ(r.status, exit_status_of(ExitStatus::DONE)) << r.err;
  ASSERT_GE(screens_at_key_reads().size(), 2u);
  const std::string& loaded = screens_at_key_reads()[1];
  EXPECT_NE(loaded.find("The edits of t1.tab.unsaved.2, t2.tab.unsaved loaded: save them to keep "
                        "them."),
            std::string::npos)
      << to_utf8(loaded);
  EXPECT_NE(loaded.find("changed"), std::string::npos);
  ASSERT_TRUE(read_tables_as_the_logbook("t"));
  EXPECT_EQ(dive_tables.table1_times[0][0], 6);
  EXPECT_EQ(dive_tables.table2_intervals[0][25], 8);
  EXPECT_FALSE(file_exists("t1.tab.unsaved.2"));
  EXPECT_FALSE(file_exists("t2.tab.unsaved"));
  EXPECT_TRUE(file_exists("t1.tab.unsaved")) << "an older one stays";
  EXPECT_NE(r.out.find("Saved t1.tab (t1.tab.unsaved.2 removed), t2.tab (t2.tab.unsaved removed)."),
            std::string::npos)
      << r.out;
}

// A termination signal while the editor saves ends the program once the
// file being written is complete: that table is in its file, the edits of
// the others are kept, and the last screen says where.
std::vector<std::string> names_when_ended;
std::string screen_when_ended;
int fsync_terminating(int fd) {
  static int calls = 0;
  if (++calls == 1)
    request_termination([] {
      names_when_ended = directory_names();
      screen_when_ended = screen_dump();
    });
  return POSIX_FILE_SYSTEM_CALLS.fsync(fd);
}

TEST(Tables, ATerminationDuringASaveKeepsTheTablesItDidNotWrite) {
  TempDir dir;
  write_fixture_config("t");
  write_fixture_tables("t");
  file_system_calls.fsync = fsync_terminating;
  run_tables({'7', KC_ENTER, KC_TAB, KC_TAB, '5', KC_ENTER, KC_F2, 'y'});
  file_system_calls = POSIX_FILE_SYSTEM_CALLS;
  EXPECT_EQ(terminations_at_once(), 1);
  EXPECT_EQ(names_when_ended, (std::vector<std::string>{"t1.tab", "t2.tab", "t3.tab",
                                                        "t3.tab.unsaved", "tavro.cfg"}));
  EXPECT_NE(screen_when_ended.find("The unsaved edits of 't3.tab' are kept in 't3.tab.unsaved'"),
            std::string::npos)
      << to_utf8(screen_when_ended);
  EXPECT_EQ(fixture_table_with(1, 0, 0, 7), read_file("t1.tab"));
}

// Another program changed a table file after the editor read it: the save
// asks before it replaces the file, and only a key pressed after the
// question appeared answers. No: the file stays as the other program left
// it, the edits stay in the editor. A file that was only touched, or that
// holds the bytes as read, asks nothing.
std::string other_programs_t1;
void other_program_writes_t1() {
  write_file("t1.tab", other_programs_t1);
}
void other_program_touches_t1() {
  const std::string bytes = read_file("t1.tab");
  std::filesystem::remove("t1.tab");
  write_file("t1.tab", bytes);  // another inode, the same bytes
}

TEST(Tables, ATableFileChangedByAnotherProgramIsReplacedOnlyAfterAQuestion) {
  const struct {
    const char* kind;
    void (*other)();
    std::vector<int> ahead;  // typed with the answer to "Save the tables?"
    std::vector<int> answer;
    bool asked;
    bool replaced;
  } cases[] = {
      {"changed, no", other_program_writes_t1, {}, {'n'}, true, false},
      {"changed, yes", other_program_writes_t1, {}, {'y'}, true, true},
      {"changed, other keys ignored",
       other_program_writes_t1,
       {},
       {'x', KC_ENTER, 'Y'},
       true,
       true},
      {"changed, a Y typed ahead answers nothing",
       other_program_writes_t1,
       {'Y'},
       {'n'},
       true,
       false},
      {"the same bytes anew", other_program_touches_t1, {}, {}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    TempDir dir;
    write_fixture_config("t");
    write_fixture_tables("t");
    other_programs_t1 = fixture_table_with(1, 5, 5, 99);
    reset_test_terminal();
    record_screens_at_key_reads(true);
    before_key(2, c.other);  // before F2
    for (int k : {static_cast<int>('7'), KC_ENTER, KC_F2, static_cast<int>('y')}) script_key(k);
    script_typed_ahead(c.ahead);
    for (int k : c.answer) script_key(k);
    script_key(KC_ESC);
    if (!c.replaced) script_key('y');  // leave without saving
    CommandOutput output;
    const ExitStatus status = edit_tables(output);
    record_screens_at_key_reads(false);
    EXPECT_EQ(status, ExitStatus::DONE) << output.err;
    bool asked = false;
    for (const std::string& screen : screens_at_key_reads())
      asked |= screen.find(
                   "'t1.tab' was changed by another program since it was read. Replace "
                   "it? (Y/N)") != std::string::npos;
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(read_file("t1.tab"), c.replaced ? fixture_table_with(1, 0, 0, 7) : other_programs_t1);
    if (!c.replaced) {
      EXPECT_NE(output.out.find("t1.tab not saved: it stays as the other program left it."),
                std::string::npos)
          << output.out;
    }
  }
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

// What a table file holds after the table's last value (the demonstration
// tables' warning, a note of the diver's) is written back after the table
// on a save, byte for byte.
TEST(Tables, TextAfterTheLastValueIsKeptOnSave) {
  TempDir dir;
  write_file("tavro.cfg", "TABLE: p\nDIVER: Ann\nDIVER: Bob\n");
  write_printed_tables("p");
  const std::string tails[3] = {
      "\n\nTyped from the printed pages; blank cells are 0.\n",
      "   ; the 12:00 of row Z is the table's longest interval\nDONE",
      "\n",
  };
  for (int k = 1; k <= 3; ++k) {
    const std::string name = "p" + std::to_string(k) + ".tab";
    write_file(name, read_file(name) + tails[k - 1].substr(k == 2 ? 0 : 1));
  }
  // Table 2's tail begins on its last line: the table's line end goes.
  std::string t2 = read_file("p2.tab");
  t2.erase(t2.size() - tails[1].size() - 1, 1);
  write_file("p2.tab", t2);
  const CommandRun r = run_tables({'1', '1', KC_ENTER, KC_TAB, '9', KC_ENTER, KC_TAB, KC_HOME, '1',
                                   '1', KC_ENTER, KC_F2, 'y', KC_ESC});
  EXPECT_EQ(r.status, exit_status_of(ExitStatus::DONE)) << r.err;
  ASSERT_TRUE(read_tables_as_the_logbook("p"));
  EXPECT_EQ(dive_tables.table1_times[0][0], 11) << r.out << r.err;
  EXPECT_EQ(dive_tables.table2_intervals[0][25], 9);
  EXPECT_EQ(dive_tables.table3_depths[0], 11);
  for (int k = 1; k <= 3; ++k) {
    char text[TABLE_TEXT_SIZE];
    const int length = table_file_text(dive_tables, k, text, sizeof text);
    ASSERT_GT(length, 0);
    EXPECT_EQ(read_file("p" + std::to_string(k) + ".tab"),
              std::string(text, static_cast<std::size_t>(length - 1)) + tails[k - 1])
        << k;
  }
}

// A number beyond 16 bits in a file: the editor shows it as an error in the
// file's own digits, at its cell, until it is typed over and saved.
TEST(Tables, ANumberBeyond16BitsInAFileIsAnErrorUntilTypedOver) {
  TempDir dir;
  write_file("tavro.cfg", "TABLE: p\nDIVER: Ann\nDIVER: Bob\n");
  write_printed_tables("p");
  std::string t1 = read_file("p1.tab");
  t1.replace(t1.find("A    10"), 7, "A 99999999999999999999");
  write_file("p1.tab", t1);
  const CommandRun r = run_tables({'1', '2', KC_ENTER, KC_F2, 'y', KC_ESC}, true);
  record_screens_at_key_reads(false);
  EXPECT_EQ(r.status, exit_status_of(ExitStatus::DONE)) << r.err;
  const std::vector<std::string>& screens = screens_at_key_reads();
  ASSERT_GE(screens.size(), 5u);
  // And B's 20 min below the limit there.
  EXPECT_NE(screens[0].find("2 errors\n"), std::string::npos) << to_utf8(screens[0]);
  EXPECT_NE(screens[0].find("99999999999999999999 is beyond the largest value 32767"),
            std::string::npos)
      << to_utf8(screens[0]);
  EXPECT_NE(screens[3].find("no errors  changed"), std::string::npos) << to_utf8(screens[3]);
  ASSERT_TRUE(read_tables_as_the_logbook("p"));
  EXPECT_EQ(dive_tables.table1_times[0][0], 12);
}

// Two logbooks whose tavro.cfg names the same table files ("TABLE:
// ../shared/p"): while the table editor of one runs, that of the other does
// not open, whether the files are there yet or not. The other runs in a
// process of its own, as a second TAVRO would.
int other_status;
std::string other_err;

void edit_the_other_logbooks_tables() {
  const pid_t child = fork();
  if (child == 0) {
    unlock_logbook();  // the locks this process holds are the parent's
    if (chdir("../b") != 0) _exit(99);
    CommandOutput output;
    const int status = exit_status_of(edit_tables(output));
    write_file("err.txt", output.err);
    _exit(status);
  }
  int status = 0;
  waitpid(child, &status, 0);
  other_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  other_err = read_file("../b/err.txt");
}

TEST(Tables, TwoLogbooksNamingTheSameTableFilesCannotBothEditThem) {
  for (const bool files_there : {true, false}) {
    SCOPED_TRACE(files_there ? "the files there" : "no files yet");
    TempDir dir;
    for (const char* d : {"a", "b", "shared"}) std::filesystem::create_directory(d);
    write_file("a/tavro.cfg", "TABLE: ../shared/p\nDIVER: Ann\nDIVER: Bob\n");
    write_file("b/tavro.cfg", "TABLE: ../shared/p\nDIVER: Cid\nDIVER: Dan\n");
    if (files_there) {
      std::filesystem::current_path("shared");
      write_printed_tables("p");
      std::filesystem::current_path("..");
    }
    std::filesystem::current_path("a");
    other_status = -1;
    reset_test_terminal();
    before_key(0, edit_the_other_logbooks_tables);
    CommandOutput output;
    script_key(KC_ESC);
    const ExitStatus status = edit_tables(output);
    std::filesystem::current_path("..");
    EXPECT_EQ(status, ExitStatus::DONE) << output.err;
    EXPECT_EQ(other_status, exit_status_of(ExitStatus::LOGBOOK_IN_USE)) << other_err;
    EXPECT_NE(other_err.find("ERROR: The table file '../shared/p1.tab' is in use by another "
                             "TAVRO (process " +
                             std::to_string(getpid()) + ")!"),
              std::string::npos)
        << other_err;
    EXPECT_TRUE(lock_is_free("shared")) << "the lock was not given back";
  }
}

}  // namespace
