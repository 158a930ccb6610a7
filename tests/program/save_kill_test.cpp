// The program killed at random moments of its save, hundreds of times, on
// logs of nearly 100 dives. Saved through temporary files, every data file is
// afterwards whole: the old log or the new one, never anything between. Saved
// in place (each file has a second name), a file is the old log, the new one,
// or, only where the kill came in the middle of the writing, a beginning of
// the new one written over the old, never shorter than either. Under a limit
// on the size of files and on a full disk, every file stays the old log. The
// temporary files that the kills leave are removed by the next save. The
// counts are printed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "tests/program/process_support.h"
#include "tests/support/dive_fixture.h"
#include "tests/support/kill_during_save.h"
#include "tests/support/logbook_fixture.h"
#include "tests/support/skip_or_fail.h"
#include "tests/support/temp_dir.h"

namespace {

// A dive inserted in each diver's log, then quit with saving.
const std::vector<int> EDIT_BOTH_AND_SAVE = {KC_INS, KC_DOWN, KC_INS, 'q', 'Y'};

// Dives inserted in each diver's log, then quit with saving.
std::vector<int> insert_and_save(int dives) {
  std::vector<int> keys(static_cast<size_t>(dives), KC_INS);
  keys.push_back(KC_DOWN);
  keys.insert(keys.end(), static_cast<size_t>(dives), KC_INS);
  keys.push_back('q');
  keys.push_back('Y');
  return keys;
}

// The keys of the runs.
std::vector<int> save_keys = EDIT_BOTH_AND_SAVE;

using Clock = std::chrono::steady_clock;

struct KilledRun {
  bool killed;                // ended by the kill, not by itself
  int status;                 // the exit status, or 128 + the signal that ended it
  Clock::duration save_time;  // from the save's first file call to the end
};

// Runs the probe and kills it delay after its save has begun (never, for a
// negative delay).
KilledRun run_and_kill(std::chrono::microseconds delay) {
  int out[2], signal[2];
  if (pipe(out) != 0 || pipe(signal) != 0) std::abort();
  const pid_t pid = start_probe(save_keys, false, out[1], signal[1]);
  close(out[1]);
  close(signal[1]);
  const Clock::time_point begun = kill_after_save_begins(pid, signal[0], delay);
  read_all(out[0]);
  close(out[0]);
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  return {WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == SIGKILL, status_of(wait_status),
          Clock::now() - begun};
}

std::vector<std::string> temporaries() {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) found.push_back(name);
  }
  return found;
}

class SaveKillTest : public ::testing::Test {
 protected:
  void SetUp() override { prepare(98, 95, EDIT_BOTH_AND_SAVE); }
  void TearDown() override {
    save_keys = EDIT_BOTH_AND_SAVE;
    probe_file_size_limit() = -1;
  }

  // The logbook, and the new logs that an undisturbed save of the keys writes.
  void prepare(int ann_dives, int bob_dives, const std::vector<int>& keys) {
    save_keys = keys;
    write_fixture_logbook(ann_dives, bob_dives);
    old_[0] = read_file("Ann.dat");
    old_[1] = read_file("Bob.dat");
    const ProbeResult run = run_probe(keys);
    ASSERT_EQ(run.status, 0) << run.screen;
    new_[0] = read_file("Ann.dat");
    new_[1] = read_file("Bob.dat");
    ASSERT_NE(new_[0], old_[0]);
    ASSERT_NE(new_[1], old_[1]);
  }

  // The old logs back, each with a second name when in place.
  void restore(bool in_place) {
    const char* names[2] = {"Ann.dat", "Bob.dat"};
    std::filesystem::remove("filler");
    for (int d = 0; d < 2; ++d) {
      std::filesystem::remove(names[d]);
      std::filesystem::remove(std::string(names[d]) + ".other");
      write_file(names[d], old_[d]);
      if (in_place) std::filesystem::create_hard_link(names[d], std::string(names[d]) + ".other");
    }
    if (after_restore_) after_restore_();
  }

  // The median time from the beginning of a save to the end of the program.
  std::chrono::microseconds save_time(bool in_place) {
    std::vector<Clock::duration> times;
    for (int i = 0; i < 7; ++i) {
      restore(in_place);
      times.push_back(run_and_kill(std::chrono::microseconds(-1)).save_time);
    }
    std::sort(times.begin(), times.end());
    return std::chrono::duration_cast<std::chrono::microseconds>(times[times.size() / 2]);
  }

  struct Counts {
    int runs = 0, killed = 0;
    int files_old = 0, files_new = 0, files_torn = 0;  // torn: killed mid-write
    int ann_new_bob_old = 0;                           // killed between the two files
    int runs_with_temporary = 0;  // runs that left a temporary file of their own
    int stale_removed = 0;        // temporary files of earlier runs removed by a run
  };

  // Kills runs of the given kind at random moments; checks every file after
  // each run. Returns the counts.
  Counts kill_runs(bool in_place, int runs, unsigned seed) {
    const std::chrono::microseconds typical = save_time(in_place);
    std::mt19937 random(seed);
    // Up to a fifth past the typical end, so that the whole save is covered.
    std::uniform_int_distribution<long> delay(0, typical.count() * 6 / 5);
    Counts counts;
    for (int run = 0; run < runs; ++run) {
      SCOPED_TRACE("run " + std::to_string(run));
      restore(in_place);
      const std::vector<std::string> before = temporaries();
      const KilledRun result = run_and_kill(std::chrono::microseconds(delay(random)));
      const std::vector<std::string> after = temporaries();
      ++counts.runs;
      if (result.killed) ++counts.killed;
      if (!result.killed) {
        EXPECT_EQ(result.status, unkilled_status_) << "a save that ran to its end";
      }
      bool is_new[2];
      for (int d = 0; d < 2; ++d) {
        const std::string name = d == 0 ? "Ann.dat" : "Bob.dat";
        const std::string now = read_file(name);
        if (in_place) {
          EXPECT_EQ(read_file(name + ".other"), now) << "one file under two names";
        }
        is_new[d] = now == new_[d];
        if (is_new[d]) {
          ++counts.files_new;
        } else if (now == old_[d]) {
          ++counts.files_old;
        } else if (in_place && result.killed && new_written_over_old(now, old_[d], new_[d])) {
          ++counts.files_torn;
        } else {
          ADD_FAILURE() << "diver " << d << ": neither the old log nor the new one"
                        << (in_place ? " nor a beginning of the new one over the old" : "") << " ("
                        << now.size() << " bytes)";
        }
      }
      EXPECT_FALSE(!is_new[0] && is_new[1]) << "Bob's file is saved after Ann's";
      if (is_new[0] && !is_new[1]) ++counts.ann_new_bob_old;
      for (const std::string& name : before)
        if (std::find(after.begin(), after.end(), name) == after.end()) ++counts.stale_removed;
      for (const std::string& name : after) {
        if (std::find(before.begin(), before.end(), name) == before.end()) {
          ++counts.runs_with_temporary;
          break;
        }
      }
      if (HasFailure()) break;
    }
    std::printf(
        "%s: %d runs, %d killed during the save (typical save %ld us); files afterwards: %d "
        "old, %d new, %d part new over old; %d runs with Ann's new log and Bob's old one; %d runs "
        "left "
        "a temporary file, %d left by earlier runs were removed\n",
        in_place ? "rewritten in place" : "replaced through temporary files", counts.runs,
        counts.killed, static_cast<long>(typical.count()), counts.files_old, counts.files_new,
        counts.files_torn, counts.ann_new_bob_old, counts.runs_with_temporary,
        counts.stale_removed);
    return counts;
  }

  TempDir dir_;
  std::string old_[2], new_[2];
  std::function<void()> after_restore_;  // what each run meets beside the old logs
  int unkilled_status_ = 0;              // of a run that the kill came too late for
};

TEST_F(SaveKillTest, AReplacedFileIsAlwaysTheOldLogOrTheNewOne) {
  const Counts counts = kill_runs(false, 400, 12);
  EXPECT_GT(counts.killed, 0) << "no kill landed before the end of a save";
  // What the kills left is cleared by the next save that runs to its end.
  restore(false);
  const int left = static_cast<int>(temporaries().size());
  EXPECT_EQ(run_and_kill(std::chrono::microseconds(-1)).killed, false);
  EXPECT_EQ(temporaries(), std::vector<std::string>{}) << left << " were there before";
  EXPECT_EQ(read_file("Ann.dat"), new_[0]);
  EXPECT_EQ(read_file("Bob.dat"), new_[1]);
}

TEST_F(SaveKillTest,
       AFileRewrittenInPlaceIsTheOldLogTheNewOneOrOnlyAfterAKillPartOfTheNewOverTheOld) {
  const Counts counts = kill_runs(true, 300, 34);
  EXPECT_GT(counts.killed, 0) << "no kill landed before the end of a save";
}

// A limit on the size of files (ulimit -f) below both new logs: the
// writes fail (they do not end the program), every save ends with the
// write warning and status 5, and each file is the old log, killed or not.
TEST_F(SaveKillTest, UnderAFileSizeLimitEveryFileStaysTheOldLog) {
  probe_file_size_limit() = static_cast<long>(std::min(new_[0].size(), new_[1].size())) - 1;
  unkilled_status_ = 5;
  for (const bool in_place : {false, true}) {
    SCOPED_TRACE(in_place ? "in place" : "through temporary files");
    const Counts counts = kill_runs(in_place, 100, in_place ? 56 : 78);
    EXPECT_EQ(counts.files_old, 2 * counts.runs);
  }
}

// The logbook on a small file system of its own, full before each save.
class FullDiskKillTest : public SaveKillTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0) SKIP_OR_FAIL_UNDER_CI("needs root to mount a small file system");
    ASSERT_EQ(mkdir("disk", 0755), 0);
    ASSERT_EQ(mount("tavro-test", "disk", "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
    mounted_ = true;
    ASSERT_EQ(chdir("disk"), 0);
    // Each log grows by more than a page (90 new dives), so that the save
    // needs room that the full disk does not have.
    prepare(5, 5, insert_and_save(90));
    after_restore_ = [] { fill_the_disk(); };
    unkilled_status_ = 5;
  }
  void TearDown() override {
    SaveKillTest::TearDown();
    if (!mounted_) return;
    EXPECT_EQ(chdir(dir_.path().c_str()), 0);
    EXPECT_EQ(umount("disk"), 0) << std::strerror(errno);
  }

  static void fill_the_disk() {
    const int fd = open("filler", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    while (write(fd, "f", 1) > 0) {
    }
    EXPECT_EQ(errno, ENOSPC);
    close(fd);
    struct statvfs disk;
    ASSERT_EQ(statvfs(".", &disk), 0);
    ASSERT_EQ(disk.f_bavail, 0u);
  }

  bool mounted_ = false;
};

// On a full disk a log rewritten in place is never cut short: the room for
// the new log is reserved before an old byte is changed, the save ends with
// the write warning and status 5, and each file is the old log.
TEST_F(FullDiskKillTest, AFileRewrittenInPlaceOnAFullDiskStaysTheOldLog) {
  const Counts counts = kill_runs(true, 100, 90);
  EXPECT_EQ(counts.files_old, 2 * counts.runs);
}

}  // namespace
