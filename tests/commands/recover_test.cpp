// tavro recover: the recovery files of the logbook listed with the dives in
// which they differ from the logs, and one put in place of its log under the
// logbook's lock.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "files/logbook_lock.h"
#include "tests/commands/commands_support.h"
#include "tests/support/state_home.h"

namespace {

// Ann's fixture log with dive 2's location changed and a dive added.
std::string changed_ann() {
  std::string text = read_file("Ann.dat");
  text.replace(text.find("Nordwand"), 8, "Suedwand");
  text.replace(0, text.find('\n'), "Ann 8");
  const std::string fresh = "0 0 0 0 256 -  \n:lc: \n:dt: \n:tm: \n:\n0 0 0\n:\n0 0 0 0\n:\n";
  text.insert(text.rfind(".\n"), fresh);
  return text;
}

// A line with the time after "written " as its pattern, where it has one.
std::string without_time(std::string line) {
  const std::string pattern = "YYYY-MM-DD HH:MM";
  const std::size_t at = line.find(", written ");
  if (at == std::string::npos || line.size() < at + 10 + pattern.size()) return line;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = line[at + 10 + i];
    const bool digit = pattern[i] != '-' && pattern[i] != ' ' && pattern[i] != ':';
    if (digit ? c < '0' || c > '9' : c != pattern[i]) return line;
  }
  return line.replace(at + 10, pattern.size(), pattern);
}

class Recover : public ::testing::Test {
 protected:
  void SetUp() override { copy_files_of(FIXTURE_DIR); }
  TempDir dir_;
};

TEST_F(Recover, ListsEachRecoveryFileWithTheDivesThatDiffer) {
  const CommandRun none = run({"recover"});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "There are no recovery files of this logbook.\n");

  write_file("Ann.dat.unsaved", changed_ann());
  write_file("Bob.dat.unsaved", read_file("Bob.dat"));
  const CommandRun r = run({"recover"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_EQ(without_time(lines[0]),
            "Ann: Ann.dat.unsaved, written YYYY-MM-DD HH:MM, 2 dives differ from Ann.dat: 2, 8");
  EXPECT_EQ(without_time(lines[1]),
            "Bob: Bob.dat.unsaved, written YYYY-MM-DD HH:MM, the same dives as Bob.dat");
  EXPECT_EQ(lines[2],
            "tavro recover DIVER puts the diver's newest recovery file in place of the log.");
  EXPECT_EQ(read_file("Ann.dat.unsaved"), changed_ann()) << "listing changes nothing";
}

TEST_F(Recover, PutsTheRecoveryFileInPlaceOfTheLogAndKeepsTheOldOne) {
  const std::string old_ann = read_file("Ann.dat");
  const std::string old_bob = read_file("Bob.dat");
  const std::string recovered = changed_ann();
  write_file("Ann.dat.unsaved", recovered);
  const CommandRun r = run({"recover", "Ann"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Ann.dat now holds the log of Ann.dat.unsaved; the old log is kept as Ann.dat.bak.\n");
  EXPECT_EQ(read_file("Ann.dat"), recovered);
  EXPECT_EQ(read_file("Ann.dat.bak"), old_ann);
  EXPECT_FALSE(file_exists("Ann.dat.unsaved"));
  EXPECT_EQ(read_file("Bob.dat"), old_bob);
  EXPECT_EQ(run({"recover"}).out, "There are no recovery files of this logbook.\n");
}

// One beside the log and one in the state directory: both are listed, and
// the newer one is put in place; the other stays.
TEST_F(Recover, TakesTheNewerOfTwoRecoveryFiles) {
  const ScopedStateHome state((dir_.path() / "state").string());
  const std::string in_state = state.recovery_file_of((dir_.path() / "Ann.dat").string());
  std::filesystem::create_directories(state.directory() + "/tavro");
  const std::string newer = changed_ann();
  write_file("Ann.dat.unsaved", read_file("Ann.dat"));
  write_file(in_state, newer);
  const auto an_hour_ago = std::filesystem::last_write_time(in_state) - std::chrono::hours(1);
  std::filesystem::last_write_time("Ann.dat.unsaved", an_hour_ago);

  const std::vector<std::string> lines = lines_of(run({"recover"}).out);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(without_time(lines[0]), "Ann: " + in_state +
                                        ", written YYYY-MM-DD HH:MM, 2 dives differ from "
                                        "Ann.dat: 2, 8");
  EXPECT_EQ(without_time(lines[1]),
            "Ann: Ann.dat.unsaved, written YYYY-MM-DD HH:MM, the same dives as Ann.dat");
  const CommandRun r = run({"recover", "Ann"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file("Ann.dat"), newer);
  EXPECT_FALSE(file_exists(in_state));
  EXPECT_TRUE(file_exists("Ann.dat.unsaved"));
}

// A new diver's log that was never saved: there is no old log to keep.
TEST_F(Recover, ANewDiversLogComesIntoBeing) {
  const std::string bob = read_file("Bob.dat");
  std::filesystem::remove("Bob.dat");
  write_file("Bob.dat.unsaved", bob);
  EXPECT_NE(run({"recover"}).out.find("2 dives differ from Bob.dat, which is not there: 1, 2"),
            std::string::npos);
  const CommandRun r = run({"recover", "Bob"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file("Bob.dat"), bob);
  EXPECT_FALSE(file_exists("Bob.dat.bak"));
}

TEST_F(Recover, RefusesWhatItCannotDoAndChangesNothing) {
  const auto before = directory_contents();
  const CommandRun unknown = run({"recover", "Carl"});
  EXPECT_EQ(unknown.status, 64);
  EXPECT_EQ(unknown.err, "tavro: there is no diver 'Carl'; the divers are 'Ann' and 'Bob'\n");
  const CommandRun nothing = run({"recover", "Bob"});
  EXPECT_EQ(nothing.status, 1);
  EXPECT_EQ(nothing.err, "tavro: there is no recovery file of diver 'Bob'\n");
  write_file("Bob.dat.unsaved", "Bob 5\n");  // cut short
  const CommandRun damaged = run({"recover", "Bob"});
  EXPECT_EQ(damaged.status, 6);
  EXPECT_EQ(damaged.err, "tavro: Bob.dat.unsaved is not put in place: it looks damaged\n");
  std::filesystem::remove("Bob.dat.unsaved");
  EXPECT_EQ(directory_contents(), before);
}

// While the program runs on the logbook (here a process that holds its
// lock), nothing is done.
TEST_F(Recover, DoesNothingWhileTheLogbookIsInUse) {
  write_file("Ann.dat.unsaved", changed_ann());
  const auto before = directory_contents();
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    const bool locked = lock_logbook() == LogbookLock::LOCKED;
    const char byte = locked ? 'L' : 'F';
    (void)!write(ready[1], &byte, 1);
    char wait;
    (void)!read(done[0], &wait, 1);
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'L');
  const CommandRun r = run({"recover", "Ann"});
  (void)!write(done[1], "x", 1);
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("ERROR: This logbook is in use by another TAVRO (process " +
                       std::to_string(holder) + ")!"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(directory_contents(), before);
}

}  // namespace
