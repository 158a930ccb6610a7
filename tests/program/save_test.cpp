// The whole program around its files: a save that fails in any step ends with
// status 5 and leaves every data file old or whole; configuration and data
// file failures end start-up with their statuses.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/logbook.h"
#include "files/safe_file.h"
#include "program/program.h"
#include "tests/support/dive_fixture.h"
#include "tests/support/logbook_fixture.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/skip_or_fail.h"
#include "tests/support/table_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_terminal.h"

namespace {

// The occurrence-th call of one kind through the file seam fails.
struct Fault {
  std::string call;  // "write", "fsync", "close", "rename", or "fsync directory"
  int occurrence;
};
Fault fault;
std::map<std::string, int> seen;
std::map<int, bool> is_directory;

bool fail_now(const std::string& call) {
  return call == fault.call && ++seen[call] == fault.occurrence;
}

int open_call(const char* path, int flags, mode_t mode) {
  const int fd = POSIX_FILE_SYSTEM_CALLS.open(path, flags, mode);
  if (fd >= 0) is_directory[fd] = (flags & O_DIRECTORY) != 0;
  return fd;
}
ssize_t write_call(int fd, const void* bytes, size_t count) {
  if (fail_now("write")) return errno = ENOSPC, -1;
  return POSIX_FILE_SYSTEM_CALLS.write(fd, bytes, count);
}
int fsync_call(int fd) {
  if (fail_now(is_directory[fd] ? "fsync directory" : "fsync")) return errno = EIO, -1;
  return POSIX_FILE_SYSTEM_CALLS.fsync(fd);
}
int close_call(int fd) {
  const int closed = POSIX_FILE_SYSTEM_CALLS.close(fd);
  if (!is_directory[fd] && fail_now("close")) return errno = EIO, -1;
  return closed;
}
int rename_call(const char* from, const char* to) {
  // EIO: a rename that fails outright (EXDEV or EBUSY would have the file
  // written in place instead).
  if (fail_now("rename")) return errno = EIO, -1;
  return POSIX_FILE_SYSTEM_CALLS.rename(from, to);
}

class SaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_test_terminal();
    fault = Fault{};
    seen.clear();
    is_directory.clear();
    file_system_calls = POSIX_FILE_SYSTEM_CALLS;
    file_system_calls.open = open_call;
    file_system_calls.write = write_call;
    file_system_calls.fsync = fsync_call;
    file_system_calls.close = close_call;
    file_system_calls.rename = rename_call;
  }
  void TearDown() override { file_system_calls = POSIX_FILE_SYSTEM_CALLS; }
  TempDir dir_;
};

std::string with_cr_lf(const std::string& text) {
  std::string dos;
  for (char c : text) dos += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return dos;
}

// The fixture logbook, its data files written on DOS: they read as the
// program's own, and a save rewrites them with plain line ends, so an old
// file is told from a new one by its bytes.
struct Logs {
  std::string old_ann, old_bob, new_ann, new_bob;
};

Logs write_dos_logbook() {
  write_fixture_logbook(3, 2);
  Logs logs;
  logs.new_ann = read_file("Ann.dat");
  logs.new_bob = read_file("Bob.dat");
  logs.old_ann = with_cr_lf(logs.new_ann);
  logs.old_bob = with_cr_lf(logs.new_bob);
  write_file("Ann.dat", logs.old_ann);
  write_file("Bob.dat", logs.old_bob);
  return logs;
}

const std::vector<std::string> FIXTURE_NAMES = {"Ann.dat", "Bob.dat", "t1.tab",
                                                "t2.tab",  "t3.tab",  "tavro.cfg"};

TEST_F(SaveTest, ASaveThatFailsInAnyStepEndsWithStatusFiveAndDamagesNoLog) {
  const struct {
    const char* what;
    Fault fault;
    bool ann_new, bob_new;
    const char* message;  // the writer's own
    const char* reason;   // the line after the program's
  } cases[] = {
      {"a write of Ann's file",
       {"write", 1},
       false,
       true,
       "WARNING: Problems when writing to file 'Ann.dat' (press any key).",
       "Ann.dat: No space left on device"},
      {"the sync of Ann's file",
       {"fsync", 1},
       false,
       true,
       "WARNING: Problems when writing to file 'Ann.dat' (press any key).",
       "Ann.dat: Input/output error"},
      {"the close of Ann's file",
       {"close", 1},
       false,
       true,
       "WARNING: Problems when writing to file 'Ann.dat' (press any key).",
       "Ann.dat: Input/output error"},
      {"the rename of Ann's file",
       {"rename", 1},
       false,
       false,
       "ERROR: Could not open file 'Ann.dat' for writing!",
       "Ann.dat: Input/output error"},
      {"a write of Bob's file",
       {"write", 2},
       true,
       false,
       "WARNING: Problems when writing to file 'Bob.dat' (press any key).",
       "Bob.dat: No space left on device"},
      {"the sync of Bob's file",
       {"fsync", 2},
       true,
       false,
       "WARNING: Problems when writing to file 'Bob.dat' (press any key).",
       "Bob.dat: Input/output error"},
      {"the rename of Bob's file",
       {"rename", 2},
       true,
       false,
       "ERROR: Could not open file 'Bob.dat' for writing!",
       "Bob.dat: Input/output error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const Logs logs = write_dos_logbook();
    fault = c.fault;
    const bool warns = std::string(c.message).rfind("WARNING", 0) == 0;
    script_keys({'q', 'Y', 'k'});  // 'k' answers the warning
    EXPECT_EQ(run_program(), ExitStatus::CONFIGURATION_OR_SAVE_FAILED);
    EXPECT_EQ(keys_left(), warns ? 0 : 1) << "a warning waits for one key, an error for none";
    EXPECT_EQ(read_file("Ann.dat"), c.ann_new ? logs.new_ann : logs.old_ann);
    EXPECT_EQ(read_file("Bob.dat"), c.bob_new ? logs.new_bob : logs.old_bob);
    EXPECT_EQ(directory_names(), FIXTURE_NAMES) << "no temporary file is left";
    EXPECT_EQ(screen_row(8), "Saving dive data...");
    EXPECT_TRUE(printed_line(c.message)) << to_utf8(screen_dump());
    int error_row = 0;
    for (int y = 1; y <= 25; ++y)
      if (screen_row(y) == "ERROR! Dive-data could not saved!") error_row = y;
    ASSERT_NE(error_row, 0) << to_utf8(screen_dump());
    EXPECT_EQ(screen_row(error_row + 1), c.reason) << "why, on a line of its own";
    EXPECT_EQ(screen_row(error_row + 2), "");
    EXPECT_EQ(all_cells().find("Bye bye"), std::string::npos);
  }
}

TEST_F(SaveTest, WithoutAFaultTheSameLogbookSavesWhole) {
  const Logs logs = write_dos_logbook();
  script_keys({'q', 'Y'});
  EXPECT_EQ(run_program(), ExitStatus::DONE);
  EXPECT_EQ(read_file("Ann.dat"), logs.new_ann);
  EXPECT_EQ(read_file("Bob.dat"), logs.new_bob);
  EXPECT_EQ(directory_names(), FIXTURE_NAMES);
  EXPECT_EQ(screen_row(8), "Saving dive data... ok.");
}

// Each file is whole and synced under its name; that the directory could
// not be synced after the rename is no failed save.
TEST_F(SaveTest, ADirectoryThatCannotBeSyncedLeavesASaveThatSucceeded) {
  for (const int file : {1, 2}) {
    SCOPED_TRACE(file);
    SetUp();
    const Logs logs = write_dos_logbook();
    fault = {"fsync directory", file};
    script_keys({'q', 'Y'});
    EXPECT_EQ(run_program(), ExitStatus::DONE);
    EXPECT_EQ(read_file("Ann.dat"), logs.new_ann);
    EXPECT_EQ(read_file("Bob.dat"), logs.new_bob);
    EXPECT_EQ(screen_row(8), "Saving dive data... ok.");
    EXPECT_EQ(all_cells().find("Problems"), std::string::npos);
  }
}

TEST_F(SaveTest, ADataFileThatCannotBeReadEndsStartUpAndNothingIsWritten) {
  // Before, a directory in place of Bob's file was offered as a new diver,
  // and a save would then have replaced it.
  const Logs logs = write_dos_logbook();
  std::filesystem::remove("Bob.dat");
  ASSERT_EQ(mkdir("Bob.dat", 0755), 0);
  script_keys({'Y', 'q', 'Y'});
  EXPECT_EQ(run_program(), ExitStatus::DIVE_DATA_NOT_READ);
  EXPECT_EQ(keys_left(), 3) << "nothing is asked";
  EXPECT_EQ(read_file("Ann.dat"), logs.old_ann);
  EXPECT_TRUE(std::filesystem::is_directory("Bob.dat"));
  EXPECT_EQ(directory_names(), FIXTURE_NAMES);
  EXPECT_TRUE(printed_line("║ WARNING: Could not open file 'Bob.dat' for reading!"_cp));
  EXPECT_TRUE(printed_line("║ Cannot be read (Is a directory); nothing was changed."_cp));
}

// Two divers' files that are one file (one a link to the other, or hard
// links) would overwrite each other at the save, and each save asked whether
// the other's write was another program's: start-up refuses them once the
// logs are read, as it refuses a file it cannot read.
TEST_F(SaveTest, TwoDiversFilesThatAreOneFileEndStartUp) {
  for (const bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "hard links" : "a symbolic link");
    SetUp();
    write_fixture_logbook(3, 2);
    const std::string ann = read_file("Ann.dat");
    std::filesystem::remove("Bob.dat");
    if (hard) {
      std::filesystem::create_hard_link("Ann.dat", "Bob.dat");
    } else {
      std::filesystem::create_symlink("Ann.dat", "Bob.dat");
    }
    script_keys({'x', 'q', 'Y'});  // the first for the warning about Bob's header
    EXPECT_EQ(run_program(), ExitStatus::DIVE_DATA_NOT_READ);
    EXPECT_TRUE(printed_line("ERROR: 'Bob.dat' and 'Ann.dat' are one file!"))
        << to_utf8(screen_dump());
    EXPECT_FALSE(printed_anywhere("Reading Table 1"));
    EXPECT_EQ(keys_left(), 2);
    EXPECT_EQ(read_file("Ann.dat"), ann);
  }
}

// A data file bind-mounted in place, as a container's volume is (docker -v
// FILE:FILE): renaming over it fails with EBUSY, and the save writes it in
// place instead, with its reserve. As root, in a mount namespace of its own
// (unshare -m), so that the mount leaks nowhere.
TEST_F(SaveTest, ABindMountedDataFileIsSaved) {
  if (geteuid() != 0) SKIP_OR_FAIL_UNDER_CI("a bind mount needs root");
  write_fixture_logbook(3, 2);
  const std::string old_ann = read_file("Ann.dat");
  std::filesystem::create_directory("volume");
  std::filesystem::copy_file("Ann.dat", "volume/Ann.dat");
  const pid_t child = fork();
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      _exit(100);
    if (mount("volume/Ann.dat", "Ann.dat", nullptr, MS_BIND, nullptr) != 0) _exit(101);
    reset_test_terminal();
    script_keys({KC_ENTER, '4', '5', KC_ESC, 'q', 'Y'});
    const ExitStatus status = run_program();
    if (!printed_line("Saving dive data... ok.")) _exit(102);
    _exit(exit_status_of(status));
  }
  int wait_status = 0;
  ASSERT_EQ(waitpid(child, &wait_status, 0), child);
  ASSERT_TRUE(WIFEXITED(wait_status));
  if (WEXITSTATUS(wait_status) == 100 || WEXITSTATUS(wait_status) == 101)
    SKIP_OR_FAIL_UNDER_CI("no mount namespace or bind mount can be made here");
  EXPECT_EQ(WEXITSTATUS(wait_status), 0) << "102: the save did not say ok";
  const std::string saved = read_file("volume/Ann.dat");
  EXPECT_NE(saved, old_ann);
  EXPECT_EQ(saved.substr(0, 6), "Ann 3\n");
  EXPECT_NE(saved.find("\n45 0 0 0 256 "), std::string::npos) << saved;
  EXPECT_EQ(read_file("Ann.dat"), old_ann) << "the file under the mount is not the one saved";
}

// A termination signal during the save waits for the whole save: here it
// comes while Ann's file is synced, and the program ends once both files
// took their places, with the save's own lines and its status, 0. (It ended
// after Ann's file with status 1, Bob's log in a recovery file, and only
// "Saving dive data..." on the screen.)
Logs logs_at_termination;
std::string ann_when_ended, bob_when_ended;
std::vector<std::string> names_when_ended;
std::string screen_when_ended;
int fsync_terminating(int fd) {
  if (!is_directory[fd] && ++seen["fsync"] == 1)
    request_termination([] {
      ann_when_ended = read_file("Ann.dat");
      bob_when_ended = read_file("Bob.dat");
      names_when_ended = directory_names();
      screen_when_ended = screen_dump();
    });
  return POSIX_FILE_SYSTEM_CALLS.fsync(fd);
}

TEST_F(SaveTest, ATerminationDuringTheSaveEndsTheProgramOnceTheSaveIsDone) {
  const Logs logs = write_dos_logbook();
  file_system_calls.fsync = fsync_terminating;
  names_when_ended.clear();
  script_keys({'q', 'Y'});
  EXPECT_EQ(run_program(), ExitStatus::DONE);
  EXPECT_EQ(terminations_at_once(), 1);
  EXPECT_EQ(status_at_once(), ExitStatus::DONE);
  EXPECT_EQ(ann_when_ended, logs.new_ann);
  EXPECT_EQ(bob_when_ended, logs.new_bob);
  EXPECT_EQ(names_when_ended, FIXTURE_NAMES) << "no temporary file, no recovery file";
  EXPECT_NE(screen_when_ended.find("Saving dive data... ok."), std::string::npos)
      << screen_when_ended;
  EXPECT_NE(screen_when_ended.find("*** Bye bye ***"), std::string::npos);
}

// One that comes during a save that then fails ends with the failed save's
// status, the logs it did not write in their recovery files.
TEST_F(SaveTest, ATerminationDuringASaveThatFailsEndsWithItsStatus) {
  write_dos_logbook();
  file_system_calls.fsync = fsync_terminating;
  fault = {"rename", 2};  // Bob's
  names_when_ended.clear();
  script_keys({KC_ENTER, '5', KC_ESC, KC_DOWN, KC_ENTER, '6', KC_ESC, 'q', 'Y'});
  EXPECT_EQ(run_program(), ExitStatus::CONFIGURATION_OR_SAVE_FAILED);
  EXPECT_EQ(terminations_at_once(), 1);
  EXPECT_EQ(status_at_once(), ExitStatus::CONFIGURATION_OR_SAVE_FAILED);
  EXPECT_EQ(std::count(names_when_ended.begin(), names_when_ended.end(), "Ann.dat.unsaved"), 0)
      << "Ann's file was written";
  EXPECT_EQ(std::count(names_when_ended.begin(), names_when_ended.end(), "Bob.dat.unsaved"), 1);
  EXPECT_NE(screen_when_ended.find("ERROR! Dive-data could not saved!"), std::string::npos)
      << screen_when_ended;
}

// The dives typed in before a save that failed are not lost: the changed
// logs that the save did not write go to their recovery files, said in a
// line after the program's own.
TEST_F(SaveTest, AFailedSaveKeepsTheChangedLogsItDidNotWrite) {
  const struct {
    const char* what;
    Fault fault;
    bool ann_kept, bob_kept;
  } cases[] = {
      {"Ann's file not replaced", {"rename", 1}, true, true},  // and Bob's not tried
      {"Ann's file not written", {"write", 1}, true, false},
      {"Bob's file not written", {"write", 2}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const Logs logs = write_dos_logbook();
    fault = c.fault;
    // An edit of each diver's last dive (a fresh one), then q and Y; 'k'
    // answers the warning about a file not written.
    script_keys({KC_ENTER, '5', KC_ESC, KC_DOWN, KC_ENTER, '6', KC_ESC, 'q', 'Y', 'k'});
    EXPECT_EQ(run_program(), ExitStatus::CONFIGURATION_OR_SAVE_FAILED);
    const auto text_of = [](int diver) {
      const DiverLog& log = logbook.divers[diver];
      return file_text(log.diver_name,
                       std::vector<DiveRecord>(log.dives, log.dives + log.dive_count));
    };
    EXPECT_EQ(read_file("Ann.dat"), c.ann_kept ? logs.old_ann : text_of(0));
    EXPECT_EQ(read_file("Bob.dat"), c.bob_kept ? logs.old_bob : text_of(1));
    ASSERT_EQ(file_exists("Ann.dat.unsaved"), c.ann_kept);
    ASSERT_EQ(file_exists("Bob.dat.unsaved"), c.bob_kept);
    if (c.ann_kept) {
      EXPECT_EQ(read_file("Ann.dat.unsaved"), text_of(0));
    }
    if (c.bob_kept) {
      EXPECT_EQ(read_file("Bob.dat.unsaved"), text_of(1));
    }
    int error_row = 0;
    for (int y = 1; y <= 25; ++y)
      if (screen_row(y) == "ERROR! Dive-data could not saved!") error_row = y;
    ASSERT_NE(error_row, 0) << to_utf8(screen_dump());
    int row = error_row + 2;  // after the line that says why
    for (const char* diver : {"Ann", "Bob"}) {
      if ((diver[0] == 'A' && !c.ann_kept) || (diver[0] == 'B' && !c.bob_kept)) continue;
      EXPECT_EQ(screen_row(row++), std::string("The unsaved dives of '") + diver +
                                       "' are kept in '" + diver +
                                       ".dat.unsaved' (tavro recover).");
    }
  }
}

// A termination during the save keeps the logs not yet written, once the
// file being written is whole.
TEST_F(SaveTest, ANewDiversFileComesIntoBeingAtTheSave) {
  write_fixture_logbook(3, 2);
  std::remove("Bob.dat");
  script_keys({'y', 'q', 'Y'});
  EXPECT_EQ(run_program(), ExitStatus::DONE);
  EXPECT_EQ(read_file("Bob.dat"), file_text("Bob", fixture_dives(0)));
}

TEST_F(SaveTest, FileProblemsAtStartUpEndWithTheirStatuses) {
  const struct {
    const char* what;
    std::string config;
    std::string ann;  // the data file, "" for none
    std::vector<int> keys;
    ExitStatus status;
    std::string message;
  } cases[] = {
      {"a table name over 39 characters",
       "TABLE: " + std::string(40, 't') + " DIVER: Ann DIVER: Bob",
       "",
       {},
       ExitStatus::CONFIGURATION_OR_SAVE_FAILED,
       "ERROR: Table name '" + std::string(39, 't') + "...' is longer than 39 characters!"},
      {"a diver name that leaves the directory",
       "TABLE: t DIVER: ../Ann DIVER: Bob",
       "",
       {},
       ExitStatus::CONFIGURATION_OR_SAVE_FAILED,
       "ERROR: Diver name '../Ann' must not contain '/'!"},
      {"a configuration that ends early",
       "TABLE: t DIVER: Ann",
       "",
       {},
       ExitStatus::CONFIGURATION_OR_SAVE_FAILED,
       "ERROR: Expected second keyword 'DIVER:', but the file ended!"},
      {"a dive count out of range",
       "TABLE: t DIVER: Ann DIVER: Bob",
       "Ann 101\n.\n",
       {},
       ExitStatus::DIVE_DATA_NOT_READ,
       "ERROR: number of dives 'Ann' out of range (101)!"},
      {"no new diver",
       "TABLE: t DIVER: Ann DIVER: Bob",
       "",
       {'N'},
       ExitStatus::DIVE_DATA_NOT_READ,
       "║ Create new diver 'Ann'? (Y/N)"_cp},
      // A hang-up is no answer: the status of an input that ended.
      {"the input ends at the question",
       "TABLE: t DIVER: Ann DIVER: Bob",
       "",
       {'x'},
       ExitStatus::NOT_ALL_DONE,
       "║ Create new diver 'Ann'? (Y/N)"_cp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    std::filesystem::remove("Ann.dat");
    write_fixture_tables();
    write_file("Bob.dat", file_text("Bob", fixture_dives(0)));
    write_file("tavro.cfg", c.config);
    if (!c.ann.empty()) write_file("Ann.dat", c.ann);
    for (int key : c.keys) script_key(key);
    EXPECT_EQ(run_program(), c.status);
    EXPECT_NE(all_cells().find(c.message), std::string::npos) << to_utf8(screen_dump());
    EXPECT_FALSE(file_exists("Ann.dat") && c.ann.empty()) << "nothing is written";
  }
}

}  // namespace
