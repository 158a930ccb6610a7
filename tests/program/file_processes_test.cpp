// The program as a process of its own on the files a user really has: rights
// of an ordinary user (these run as user 65534 when the tests run as root),
// symbolic and hard links, files of another owner or group, a directory that
// takes no new files, and a logbook that another process holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "tests/program/process_support.h"
#include "tests/support/dive_fixture.h"
#include "tests/support/lock_holder.h"
#include "tests/support/logbook_fixture.h"
#include "tests/support/skip_or_fail.h"
#include "tests/support/temp_dir.h"

namespace {

// Ins on Ann's last card, then quit with saving: Ann's log gains a dive.
const std::vector<int> INSERT_AND_SAVE = {KC_INS, 'q', 'Y'};
// The answer Y to a new diver, then the same.
const std::vector<int> YES_INSERT_AND_SAVE = {'Y', KC_INS, 'q', 'Y'};

// Uses lstat, so a symbolic link is described itself and not the file it points to. The tests
// compare st_ino before and after a run: the same number means the file was written in place or
// left alone, another number means a new file took its name.
struct stat status_of_file(const std::string& name) {
  struct stat status {};
  lstat(name.c_str(), &status);
  return status;
}

// Looks at one directory only, not below it, so a test with several directories asks for each. The
// directory must be readable, or the iterator throws: tests that take rights from "." give them
// back before they call this.
std::vector<std::string> temporaries_in(const std::string& directory) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    // The name must be longer than the ending: "a.tmp" has 5 characters and is compared from
    // position 1, while a bare ".tmp" does not count.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) found.push_back(name);
  }
  return found;
}

// A plain search through the bytes of the screen, so expected texts with frame characters must be
// given in the screen's own encoding, through the _cp suffix.
bool screen_has(const ProbeResult& run, const std::string& text) {
  return run.screen.find(text) != std::string::npos;
}

// Each test starts in a directory of its own with a fresh logbook of Ann and Bob, and measures a
// run against the texts kept here. The files are named relative to the current directory.
class FileProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_fixture_logbook(4, 3);
    // The old texts are read back from disk before any run, so that "unchanged" means the same
    // bytes and not just the same dives.
    old_ann_ = read_file("Ann.dat");
    old_bob_ = read_file("Bob.dat");
    std::vector<DiveRecord> ann = fixture_dives(3);
    ann.insert(ann.begin() + 3, fresh_dive());  // the inserted one
    new_ann_ = file_text("Ann", ann);
    for (const auto& entry : std::filesystem::directory_iterator("."))
      give_to_probe_user(entry.path().string());
    // The iterator does not yield "." itself, so the directory is handed over separately. Without
    // this the ordinary user could not create or rename files in it, and the tests of a normal
    // save would meet the wrong obstacle.
    give_to_probe_user(".");
  }

  // The log files as the probe's user owns them, in a directory it owns.
  TempDir dir_;
  // What the files hold before a run, and what Ann's holds after INSERT_AND_SAVE. Bob has no new
  // text because those keys change only Ann's log.
  std::string old_ann_, old_bob_, new_ann_;
};

// A macro and not a function, because a GoogleTest skip returns from the function it stands in,
// and here that must be the test body. The do/while makes it a single statement.
#define SKIP_WITHOUT_ORDINARY_USER()                                  \
  do {                                                                \
    const std::string missing = ordinary_user_missing();              \
    if (!missing.empty()) SKIP_OR_FAIL_UNDER_CI("needs " << missing); \
  } while (false)

TEST_F(FileProcessTest, ALogThatIsThereButCannotBeReadIsKeptAndStartUpEnds) {
  SKIP_WITHOUT_ORDINARY_USER();
  const struct {
    const char* what;
    mode_t mode;
    bool root_owned;  // another user's file (needs root to make)
  } cases[] = {
      {"a file with no rights at all", 0000, false},
      {"another user's file", 0600, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Only this case is passed over without root; the loop goes on, so the other one is still
    // tested.
    if (c.root_owned && !probe_runs_as_other_user()) {
      SKIP_CASE_OR_FAIL_UNDER_CI(std::string(c.what) +
                                 " needs root to give a file to another user");
      continue;
    }
    // Each pass puts back contents and owner, because the pass before changed the mode and may
    // have changed the owner.
    write_file("Ann.dat", old_ann_);
    give_to_probe_user("Ann.dat");
    if (c.root_owned) {
      // With root as owner, mode 0600 leaves the ordinary user no right to the file, although that
      // user still owns the directory.
      ASSERT_EQ(chown("Ann.dat", 0, 0), 0);
    }
    ASSERT_EQ(chmod("Ann.dat", c.mode), 0);
    const ino_t inode = status_of_file("Ann.dat").st_ino;

    const ProbeResult run = run_probe(YES_INSERT_AND_SAVE, true);
    EXPECT_EQ(run.status, 6);
    // The script has four keys (Y, Ins, q, Y). All four left over shows that not even the question
    // about a new diver was put, which the first Y would have answered.
    EXPECT_EQ(run.keys_left, 4) << "no question is asked";
    EXPECT_TRUE(screen_has(run, "║ WARNING: Could not open file 'Ann.dat' for reading!"_cp))
        << run.screen;
    EXPECT_TRUE(screen_has(run, "║ Cannot be read (Permission denied); nothing was changed."_cp))
        << run.screen;
    const struct stat now = status_of_file("Ann.dat");
    EXPECT_EQ(now.st_ino, inode);
    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky.
    EXPECT_EQ(now.st_mode & 07777, c.mode);
    ASSERT_EQ(chmod("Ann.dat", 0600), 0);  // to read it here, whoever this is
    EXPECT_EQ(read_file("Ann.dat"), old_ann_) << "the log is whole";
    EXPECT_EQ(read_file("Bob.dat"), old_bob_);
  }
}

// Renaming a new file over an old one needs rights to the directory, not to the old file, so the
// owner of this directory could replace even a 0444 file. The test requires that the file's own
// mode is respected, hence the check of the inode besides the text.
TEST_F(FileProcessTest, AReadOnlyLogIsNotReplaced) {
  SKIP_WITHOUT_ORDINARY_USER();
  ASSERT_EQ(chmod("Ann.dat", 0444), 0);
  const ino_t ann_inode = status_of_file("Ann.dat").st_ino;
  const ino_t bob_inode = status_of_file("Bob.dat").st_ino;
  const ProbeResult run = run_probe(INSERT_AND_SAVE, true);
  EXPECT_EQ(run.status, 5);
  EXPECT_TRUE(screen_has(run, "ERROR: Could not open file 'Ann.dat' for writing!")) << run.screen;
  EXPECT_TRUE(screen_has(run, "ERROR! Dive-data could not saved!")) << run.screen;
  EXPECT_EQ(read_file("Ann.dat"), old_ann_);
  EXPECT_EQ(status_of_file("Ann.dat").st_ino, ann_inode);
  EXPECT_EQ(status_of_file("Ann.dat").st_mode & 07777, 0444u);
  EXPECT_EQ(status_of_file("Bob.dat").st_ino, bob_inode) << "the save stopped at Ann";
  EXPECT_EQ(temporaries_in("."), std::vector<std::string>{});
}

// Sets or clears the immutable flag of a file; false where that is not allowed.
bool set_immutable(const std::string& name, bool on) {
  // Opening for reading is enough for both ioctl calls, and it is the only way in when the flag is
  // to be cleared: an immutable file cannot be opened for writing, even by root.
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    // Changes one bit and keeps the other flags as read: 0x80000 becomes 0x80010 when set, and
    // 0x80000 again when cleared.
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return done;
}

// Root passes over permission bits but not over the immutable flag, so this is how a save by root
// can be made to fail.
TEST_F(FileProcessTest, AnImmutableLogIsNotReplacedEvenByRoot) {
  if (geteuid() != 0) SKIP_OR_FAIL_UNDER_CI("needs root to make a file immutable");
  if (!set_immutable("Ann.dat", true))
    GTEST_SKIP() << "the file system or this process cannot make a file immutable";
  const ProbeResult run = run_probe(INSERT_AND_SAVE);  // as root
  // Cleared before the first check, since an immutable file cannot be deleted and would stay
  // behind with its directory.
  set_immutable("Ann.dat", false);
  EXPECT_EQ(run.status, 5);
  EXPECT_TRUE(screen_has(run, "ERROR: Could not open file 'Ann.dat' for writing!")) << run.screen;
  EXPECT_EQ(read_file("Ann.dat"), old_ann_);
  EXPECT_EQ(temporaries_in("."), std::vector<std::string>{});
}

TEST_F(FileProcessTest, ASaveFollowsLinksAndLeavesThemInPlace) {
  SKIP_WITHOUT_ORDINARY_USER();
  // Ann.dat -> store/Ann.dat; Bob.dat -> links/bob -> <absolute>/store/Bob.dat.
  for (const char* directory : {"store", "links"}) {
    // The target directories must belong to the ordinary user too, because a save that replaces a
    // file needs to create the new one beside the target.
    std::filesystem::create_directory(directory);
    give_to_probe_user(directory);
  }
  std::filesystem::rename("Ann.dat", "store/Ann.dat");
  std::filesystem::rename("Bob.dat", "store/Bob.dat");
  // Absolute, because a relative link is resolved from the directory it lies in: "store/Bob.dat"
  // inside links/bob would lead to links/store/Bob.dat.
  const std::string bob_target = (dir_.path() / "store/Bob.dat").string();
  std::filesystem::create_symlink("store/Ann.dat", "Ann.dat");
  std::filesystem::create_symlink(bob_target, "links/bob");
  std::filesystem::create_symlink("links/bob", "Bob.dat");
  for (const char* link : {"Ann.dat", "Bob.dat", "links/bob"}) give_to_probe_user(link);

  const ProbeResult run = run_probe(INSERT_AND_SAVE, true);
  EXPECT_EQ(run.status, 0) << run.screen;
  // read_symlink gives the stored text of the link without following it, so these checks fail if a
  // link was replaced by a file or pointed elsewhere.
  EXPECT_EQ(std::filesystem::read_symlink("Ann.dat"), "store/Ann.dat");
  EXPECT_EQ(std::filesystem::read_symlink("Bob.dat"), "links/bob");
  EXPECT_EQ(std::filesystem::read_symlink("links/bob"), bob_target);
  EXPECT_EQ(read_file("store/Ann.dat"), new_ann_);
  EXPECT_EQ(read_file("store/Bob.dat"), old_bob_) << "rewritten with what it held";
  EXPECT_EQ(temporaries_in("."), std::vector<std::string>{});
  EXPECT_EQ(temporaries_in("store"), std::vector<std::string>{});
}

// Opening such a link gives the same error as a file that does not exist, which would normally
// lead to the question about a new diver. The run must end with status 6 instead, keep the link
// and not create the missing directory.
TEST_F(FileProcessTest, ALinkThatPointsNowhereIsNoNewDiver) {
  SKIP_WITHOUT_ORDINARY_USER();
  std::filesystem::remove("Ann.dat");
  std::filesystem::create_symlink("gone/Ann.dat", "Ann.dat");
  give_to_probe_user("Ann.dat");
  const ProbeResult run = run_probe(YES_INSERT_AND_SAVE, true);
  EXPECT_EQ(run.status, 6);
  EXPECT_TRUE(
      screen_has(run, "║ Cannot be read (a link that points nowhere); nothing was changed."_cp))
      << run.screen;
  EXPECT_TRUE(std::filesystem::is_symlink("Ann.dat"));
  EXPECT_FALSE(std::filesystem::exists("gone"));
}

TEST_F(FileProcessTest, AFileWithOtherNamesIsRewrittenInPlaceSoThatAllShowTheNewLog) {
  SKIP_WITHOUT_ORDINARY_USER();
  std::filesystem::create_directory("backup");
  give_to_probe_user("backup");
  // Both names now share one inode. Replacing Ann.dat through a rename would give only that name
  // the new log and leave the backup with the old one, so inode and link count must stay as they
  // are.
  ASSERT_EQ(link("Ann.dat", "backup/Ann.dat"), 0);
  const ino_t inode = status_of_file("Ann.dat").st_ino;
  const ProbeResult run = run_probe(INSERT_AND_SAVE, true);
  EXPECT_EQ(run.status, 0) << run.screen;
  EXPECT_EQ(read_file("Ann.dat"), new_ann_);
  EXPECT_EQ(read_file("backup/Ann.dat"), new_ann_);
  EXPECT_EQ(status_of_file("Ann.dat").st_ino, inode);
  EXPECT_EQ(status_of_file("Ann.dat").st_nlink, 2u);
}

// A file newly created by root belongs to root, and with mode 0640 the user would be locked out of
// the log. Owner, group and mode must therefore be carried over to the replacement.
TEST_F(FileProcessTest, ASaveByRootKeepsTheOwnerAndGroupOfTheUsersFile) {
  if (geteuid() != 0) SKIP_OR_FAIL_UNDER_CI("needs root: the save of a user's file by root (sudo)");
  ASSERT_EQ(chown("Ann.dat", OTHER_USER, OTHER_USER), 0);
  ASSERT_EQ(chmod("Ann.dat", 0640), 0);
  const ino_t inode = status_of_file("Ann.dat").st_ino;
  const ProbeResult run = run_probe(INSERT_AND_SAVE);  // as root
  EXPECT_EQ(run.status, 0) << run.screen;
  const struct stat now = status_of_file("Ann.dat");
  EXPECT_EQ(read_file("Ann.dat"), new_ann_);
  EXPECT_EQ(now.st_uid, OTHER_USER) << "the user can still read it";
  EXPECT_EQ(now.st_gid, OTHER_USER);
  EXPECT_EQ(now.st_mode & 07777, 0640u);
  EXPECT_NE(now.st_ino, inode) << "replaced through a new file";
}

TEST_F(FileProcessTest, AGroupThatTheSaverCannotGiveIsKeptByRewritingInPlace) {
  // Two conditions: root is needed to set group 0 on the file, and the probe must be able to run
  // as the ordinary user.
  if (!probe_runs_as_other_user() || !ordinary_user_missing().empty())
    SKIP_OR_FAIL_UNDER_CI("needs root to give a user's file a group the user is not in");
  ASSERT_EQ(chown("Ann.dat", OTHER_USER, 0), 0);
  ASSERT_EQ(chmod("Ann.dat", 0664), 0);
  const ino_t inode = status_of_file("Ann.dat").st_ino;
  const ProbeResult run = run_probe(INSERT_AND_SAVE, true);
  EXPECT_EQ(run.status, 0) << run.screen;
  const struct stat now = status_of_file("Ann.dat");
  EXPECT_EQ(read_file("Ann.dat"), new_ann_);
  EXPECT_EQ(now.st_gid, 0u);
  // The opposite of the save by root: the same inode shows that the file was rewritten, as a new
  // file could not have been given group 0 by this user.
  EXPECT_EQ(now.st_ino, inode);
  EXPECT_EQ(temporaries_in("."), std::vector<std::string>{});
}

TEST_F(FileProcessTest, ADirectoryThatTakesNoNewFilesIsSavedInPlace) {
  SKIP_WITHOUT_ORDINARY_USER();
  const ino_t inode = status_of_file("Ann.dat").st_ino;
  // Mode 0555 lets the user enter and list the directory but create nothing in it. Ann.dat itself
  // stays writable, which leaves rewriting in place as the way to save.
  ASSERT_EQ(chmod(".", 0555), 0);
  const ProbeResult run = run_probe(INSERT_AND_SAVE, true);
  // Restored before any check on the run, so that the directory can be cleaned up whatever the
  // result.
  ASSERT_EQ(chmod(".", 0755), 0);
  EXPECT_EQ(run.status, 0) << run.screen;
  EXPECT_EQ(read_file("Ann.dat"), new_ann_);
  EXPECT_EQ(read_file("Bob.dat"), old_bob_);
  EXPECT_EQ(status_of_file("Ann.dat").st_ino, inode);
  EXPECT_EQ(temporaries_in("."), std::vector<std::string>{});
}

TEST_F(FileProcessTest, ASecondProgramOnALogbookInUseEndsWithoutTouchingIt) {
  // Another process holds the logbook's lock, as a running TAVRO does.
  int ready[2];
  // The pipe tells the parent when the lock is held; without it the probe could start first and
  // find the logbook free.
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    const int fd = open(".", O_RDONLY | O_DIRECTORY);
    // If a step fails the child exits, its end of the pipe closes and the parent's read returns 0,
    // which fails the test at once. _exit leaves out the exit handlers and buffers inherited from
    // the test process.
    if (fd < 0 || flock(fd, LOCK_EX) != 0 || write(ready[1], "r", 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  // The parent must close its own writing end, or its read would wait forever after a child that
  // died without sending its byte.
  close(ready[1]);
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  const struct stat ann_before = status_of_file("Ann.dat");

  const ProbeResult run = run_probe(INSERT_AND_SAVE);
  EXPECT_EQ(run.status, 3);
  EXPECT_TRUE(screen_has(run, "ERROR: This logbook is in use by another TAVRO (process " +
                                  std::to_string(holder) + ")!"))
      << run.screen;
  EXPECT_FALSE(screen_has(run, "Reading configuration file")) << "nothing was read";
  EXPECT_EQ(run.keys_left, 3);
  const struct stat ann_after = status_of_file("Ann.dat");
  EXPECT_EQ(ann_after.st_ino, ann_before.st_ino);
  EXPECT_EQ(ann_after.st_mtim.tv_nsec, ann_before.st_mtim.tv_nsec);
  EXPECT_EQ(read_file("Ann.dat"), old_ann_);

  // The system drops the lock when its holder dies, however it ends.
  kill(holder, SIGKILL);
  // Waits until the holder has really ended and its descriptor is closed; only then is the lock
  // sure to be free for the next run.
  waitpid(holder, nullptr, 0);
  const ProbeResult after = run_probe(INSERT_AND_SAVE);
  EXPECT_EQ(after.status, 0) << after.screen;
  EXPECT_EQ(read_file("Ann.dat"), new_ann_);
}

// A logbook directory that its user may enter and write but not list: the
// lock is had through tavro.cfg, and a save (which cannot sync the directory
// it cannot open) succeeds.
TEST_F(FileProcessTest, ALogbookThatCannotBeListedIsLockedAndSavedWithoutFault) {
  SKIP_WITHOUT_ORDINARY_USER();
  const pid_t holder = hold_lock("tavro.cfg");
  // Mode 0300 is set only after the holder has its lock, and stays for both runs: the first meets
  // the lock, the second has the logbook to itself.
  ASSERT_EQ(chmod(".", 0300), 0);
  const ProbeResult in_use = run_probe(INSERT_AND_SAVE, true);
  end_holder(holder);
  const ProbeResult run = run_probe(INSERT_AND_SAVE, true);
  ASSERT_EQ(chmod(".", 0755), 0);
  EXPECT_EQ(in_use.status, 3) << in_use.screen;
  EXPECT_TRUE(screen_has(in_use, "ERROR: This logbook is in use by another TAVRO (process " +
                                     std::to_string(holder) + ")!"))
      << in_use.screen;
  EXPECT_EQ(run.status, 0) << run.screen;
  EXPECT_TRUE(screen_has(run, "Saving dive data... ok.")) << run.screen;
  EXPECT_FALSE(screen_has(run, "Problems")) << run.screen;
  EXPECT_EQ(read_file("Ann.dat"), new_ann_);
  EXPECT_EQ(temporaries_in("."), std::vector<std::string>{});
}

// Where nothing can be locked, a warning says so and waits for a key.
TEST_F(FileProcessTest, ALogbookThatCannotBeLockedIsSaidSo) {
  SKIP_WITHOUT_ORDINARY_USER();
  // With no rights to tavro.cfg and no right to read the directory, neither can be opened to be
  // locked. The single key in the script answers the warning.
  ASSERT_EQ(chmod("tavro.cfg", 0), 0);
  ASSERT_EQ(chmod(".", 0300), 0);
  const ProbeResult run = run_probe({'k'}, true);
  ASSERT_EQ(chmod(".", 0755), 0);
  EXPECT_EQ(run.status, 5) << run.screen;  // tavro.cfg cannot be read either
  EXPECT_TRUE(screen_has(run, "WARNING: Could not lock this logbook (press any key)."))
      << run.screen;
  EXPECT_EQ(run.keys_left, 0) << "the warning waited for its key";
}

// Two logbooks whose data files are links to one shared file: the directory
// where the file lies is locked by the one that runs, and the other ends
// before it reads or writes anything.
TEST_F(FileProcessTest, ADataFileSharedWithAnotherLogbookInUseEndsStartUp) {
  std::filesystem::create_directory("shared");
  std::filesystem::rename("Ann.dat", "shared/Ann.dat");
  std::filesystem::create_symlink("shared/Ann.dat", "Ann.dat");
  // The other logbook's TAVRO, whose Ann.dat links to the same file.
  const pid_t holder = hold_lock("shared");
  const ProbeResult in_use = run_probe(INSERT_AND_SAVE);
  end_holder(holder);
  EXPECT_EQ(in_use.status, 3) << in_use.screen;
  EXPECT_TRUE(screen_has(in_use,
                         "ERROR: The data file 'Ann.dat' is in use by another TAVRO "
                         "(process " +
                             std::to_string(holder) + ")!"))
      << in_use.screen;
  EXPECT_FALSE(screen_has(in_use, "Reading dive data")) << "no log was read";
  EXPECT_EQ(read_file("shared/Ann.dat"), old_ann_);
  // The lock is held by this one while it runs.
  const ProbeResult run = run_probe(INSERT_AND_SAVE);
  EXPECT_EQ(run.status, 0) << run.screen;
  EXPECT_EQ(read_file("shared/Ann.dat"), new_ann_);
}

}  // namespace
