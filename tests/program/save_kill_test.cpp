// The program killed at random moments of its save, hundreds of times, on
// logs of nearly 100 dives. Saved through temporary files, every data file is
// afterwards whole: the old log or the new one, never anything between. Saved
// in place (each file has a second name), a file is the old log, the new one,
// or a beginning of the new one. The temporary files that the kills leave are
// removed by the next save. The counts are printed.
#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "tests/program/process_support.h"
#include "tests/support/dive_fixture.h"
#include "tests/support/logbook_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// A dive inserted in each diver's log, then quit with saving.
const std::vector<int> EDIT_BOTH_AND_SAVE = {KC_INS, KC_DOWN, KC_INS, 'q', 'Y'};

using Clock = std::chrono::steady_clock;

struct KilledRun {
  bool killed;                // ended by the kill, not by itself
  Clock::duration save_time;  // from the save's first file call to the end
};

// Runs the probe and kills it delay after its save has begun (never, for a
// negative delay).
KilledRun run_and_kill(std::chrono::microseconds delay) {
  int out[2], signal[2];
  if (pipe(out) != 0 || pipe(signal) != 0) std::abort();
  const pid_t pid = start_probe(EDIT_BOTH_AND_SAVE, false, out[1], signal[1]);
  close(out[1]);
  close(signal[1]);
  char byte;
  const bool saving = read(signal[0], &byte, 1) == 1;
  const Clock::time_point begun = Clock::now();
  close(signal[0]);
  if (saving && delay.count() >= 0) {
    const timespec pause{0, static_cast<long>(delay.count()) * 1000};
    nanosleep(&pause, nullptr);
    kill(pid, SIGKILL);
  }
  read_all(out[0]);
  close(out[0]);
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  return {WIFSIGNALED(wait_status), Clock::now() - begun};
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
  void SetUp() override {
    write_fixture_logbook(98, 95);
    old_[0] = read_file("Ann.dat");
    old_[1] = read_file("Bob.dat");
    // The new logs: what an undisturbed save writes.
    const ProbeResult run = run_probe(EDIT_BOTH_AND_SAVE);
    ASSERT_EQ(run.status, 0) << run.screen;
    new_[0] = read_file("Ann.dat");
    new_[1] = read_file("Bob.dat");
    ASSERT_NE(new_[0], old_[0]);
    ASSERT_NE(new_[1], old_[1]);
  }

  // The old logs back, each with a second name when in place.
  void restore(bool in_place) {
    const char* names[2] = {"Ann.dat", "Bob.dat"};
    for (int d = 0; d < 2; ++d) {
      std::filesystem::remove(names[d]);
      std::filesystem::remove(std::string(names[d]) + ".other");
      write_file(names[d], old_[d]);
      if (in_place) std::filesystem::create_hard_link(names[d], std::string(names[d]) + ".other");
    }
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

TEST_F(SaveKillTest, AFileRewrittenInPlaceIsTheOldLogTheNewOneOrABeginningOfIt) {
  const Counts counts = kill_runs(true, 300, 34);
  EXPECT_GT(counts.killed, 0) << "no kill landed before the end of a save";
}

}  // namespace
