// One program per logbook: the lock on the logbook's directory is taken
// before anything is read, held for the whole run and dropped at its end; a
// logbook that is in use ends start-up with status 3, the holder named.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "files/safe_file.h"
#include "program/program.h"
#include "tests/support/dive_fixture.h"
#include "tests/support/logbook_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_terminal.h"

namespace {

class LogbookLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_test_terminal();
    write_fixture_logbook(2, 2);
  }
  void TearDown() override { file_system_calls = POSIX_FILE_SYSTEM_CALLS; }
  TempDir dir_;
};

// Whether another open file description of the directory can take the lock
// (the way a second program would try it).
bool directory_lockable() {
  const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return locked;
}

// The holder here is this test, no TAVRO (as a flock(1) or a backup tool
// holding the directory would be): the message calls it another program.
TEST_F(LogbookLockTest, ALogbookInUseEndsStartUpBeforeAnythingIsRead) {
  const int holder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  const std::string ann = read_file("Ann.dat");
  script_keys({'q', 'Y'});
  EXPECT_EQ(run_program(), ExitStatus::LOGBOOK_IN_USE);
  close(holder);
  const std::string message = "ERROR: This logbook is in use by another program (process " +
                              std::to_string(getpid()) + ")!";
  EXPECT_EQ(screen_text(1, 7, static_cast<int>(message.size())), message) << to_utf8(screen_dump());
  EXPECT_EQ(screen_dump().find("Reading"), std::string::npos) << "nothing was read";
  EXPECT_EQ(keys_left(), 2);
  EXPECT_EQ(read_file("Ann.dat"), ann);
  EXPECT_EQ(virtual_clock_ms(), 0);
}

bool locked_during_save = false;
int lstat_checking_the_lock(const char* path, struct stat* status) {
  locked_during_save = !directory_lockable();
  return POSIX_FILE_SYSTEM_CALLS.lstat(path, status);
}

TEST_F(LogbookLockTest, TheLockIsHeldUntilTheSaveIsDoneAndDroppedAtTheEnd) {
  file_system_calls.lstat = lstat_checking_the_lock;
  script_keys({'q', 'Y'});
  EXPECT_EQ(run_program(), ExitStatus::DONE);
  EXPECT_TRUE(locked_during_save);
  EXPECT_TRUE(directory_lockable()) << "dropped when the program ends";
  // Also after a start that failed.
  std::remove("t2.tab");
  EXPECT_EQ(run_program(), ExitStatus::TABLE2_NOT_READ);
  EXPECT_TRUE(directory_lockable());
}

// tavro.cfg stands for the logbook only where it is its own: one that is a
// link to, or another name of, a file that other logbooks share would keep
// their programs out.
TEST_F(LogbookLockTest, ATavroCfgSharedWithAnotherLogbookInUseKeepsNothingOut) {
  ASSERT_EQ(mkdir("other", 0755), 0);
  ASSERT_EQ(rename("tavro.cfg", "other/tavro.cfg"), 0);
  for (const bool hard_link : {false, true}) {
    SCOPED_TRACE(hard_link ? "another name" : "a link");
    std::remove("tavro.cfg");
    ASSERT_EQ(
        hard_link ? link("other/tavro.cfg", "tavro.cfg") : symlink("other/tavro.cfg", "tavro.cfg"),
        0);
    // The other logbook's TAVRO holds the file.
    const int other = open("other/tavro.cfg", O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    reset_test_terminal();
    script_keys({'q', 'Y'});
    EXPECT_EQ(run_program(), ExitStatus::DONE) << to_utf8(screen_dump());
    close(other);
  }
}

}  // namespace
