// tavro recover: the recovery files of the logbook listed with the dives in
// which they differ from the logs, and one put in place of its log under the
// logbook's lock.
#include "commands/recover.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "files/logbook_lock.h"
#include "files/recovery_file.h"
#include "files/safe_file.h"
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

// Sets a file's time of writing, so that which is newer does not hang on
// the clock's tick.
void set_written(const std::string& path, time_t when) {
  const timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_F(Recover, ListsEachRecoveryFileWithTheDivesThatDiffer) {
  const CommandRun none = run({"recover"});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "There are no recovery files of this logbook.\n");

  write_file("Ann.dat.unsaved", changed_ann());
  write_file("Bob.dat.unsaved", read_file("Bob.dat"));
  set_written("Ann.dat.unsaved", 1000000);
  set_written("Bob.dat.unsaved", 1000001);
  const CommandRun r = run({"recover"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_EQ(without_time(lines[0]),
            "Bob: Bob.dat.unsaved, written YYYY-MM-DD HH:MM, the same dives as Bob.dat");
  EXPECT_EQ(without_time(lines[1]),
            "Ann: Ann.dat.unsaved, written YYYY-MM-DD HH:MM, 2 dives differ from Ann.dat: 2, 8");
  EXPECT_EQ(lines[2],
            "tavro recover DIVER puts the diver's newest recovery file in place of the log.");
  EXPECT_EQ(read_file("Ann.dat.unsaved"), changed_ann()) << "listing changes nothing";
}

// The edits of a table that tavro tables kept are listed among the logs'
// recovery files, for tavro tables to offer; recover DIVER is no way to them.
TEST_F(Recover, ListsTheKeptEditsOfTheTablesTooNewestFirst) {
  const std::string table = "t";  // the fixture's tavro.cfg
  write_file(table + "2.tab.unsaved", "Z Y X");
  set_written(table + "2.tab.unsaved", 1000002);
  const CommandRun only_table = run({"recover"});
  EXPECT_EQ(only_table.status, 0);
  EXPECT_EQ(without_time(only_table.out), "Table 2 (" + table + "2.tab): " + table +
                                              "2.tab.unsaved, written YYYY-MM-DD HH:MM; "
                                              "tavro tables offers to load it\n");

  write_file("Bob.dat.unsaved", read_file("Bob.dat"));
  write_file(table + "1.tab.unsaved", "A");
  set_written("Bob.dat.unsaved", 1000001);
  set_written(table + "1.tab.unsaved", 1000003);
  const std::vector<std::string> lines = lines_of(run({"recover"}).out);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].rfind("Table 1 (", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("Table 2 (", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("Bob: ", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3].rfind("tavro recover DIVER", 0), 0u) << lines[3];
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

// What the question of --discard-older was, and the answer it gets.
std::string asked;
bool answer = false;
bool answer_as_set(const std::string& question, CommandOutput&) {
  asked = question;
  return answer;
}

// Recovery files beside the log and in the state directory, numbered: all
// are listed, the newest first across both places; the newest is put in
// place, the others stay, or go with --discard-older on yes.
TEST_F(Recover, TakesTheNewestOfManyAndKeepsTheOthersUnlessAskedToDiscardThem) {
  const ScopedStateHome state((dir_.path() / "state").string());
  const std::string in_state = state.recovery_file_of((dir_.path() / "Ann.dat").string());
  std::filesystem::create_directories(state.directory() + "/tavro");
  std::filesystem::permissions(state.directory() + "/tavro", std::filesystem::perms::owner_all);
  const std::string newest = changed_ann();
  write_file("Ann.dat.unsaved", read_file("Ann.dat"));
  write_file("Ann.dat.unsaved.2", read_file("Ann.dat"));
  write_file(in_state, newest);
  set_written("Ann.dat.unsaved", 1000000);
  set_written(in_state, 1000002);
  set_written("Ann.dat.unsaved.2", 1000001);

  const std::vector<std::string> lines = lines_of(run({"recover"}).out);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(without_time(lines[0]), "Ann: " + in_state + ", kept for " +
                                        (dir_.path() / "Ann.dat").string() +
                                        ", written YYYY-MM-DD HH:MM, 2 dives differ from "
                                        "Ann.dat: 2, 8");
  EXPECT_EQ(without_time(lines[1]),
            "Ann: Ann.dat.unsaved.2, written YYYY-MM-DD HH:MM, the same dives as Ann.dat");
  EXPECT_EQ(without_time(lines[2]),
            "Ann: Ann.dat.unsaved, written YYYY-MM-DD HH:MM, the same dives as Ann.dat");

  const CommandRun r = run({"recover", "Ann"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file("Ann.dat"), newest);
  EXPECT_FALSE(file_exists(in_state));
  EXPECT_EQ(lines_of(r.out).at(1),
            "2 older recovery files of Ann stay: Ann.dat.unsaved.2 and Ann.dat.unsaved (tavro "
            "recover Ann --discard-older removes them).");
  EXPECT_TRUE(file_exists("Ann.dat.unsaved"));
  EXPECT_TRUE(file_exists("Ann.dat.unsaved.2"));

  const auto ask_before = ask_user;
  ask_user = answer_as_set;
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    write_file("Ann.dat.unsaved.3", newest);
    set_written("Ann.dat.unsaved.3", 1000003);
    answer = yes;
    asked.clear();
    const CommandRun discard = run({"recover", "Ann", "--discard-older"});
    EXPECT_EQ(discard.status, 0) << discard.err;
    EXPECT_EQ(asked,
              "Remove the 2 older recovery files of Ann (Ann.dat.unsaved.2 and Ann.dat.unsaved)? "
              "(y/N)");
    EXPECT_FALSE(file_exists("Ann.dat.unsaved.3")) << "the newest is put in place either way";
    EXPECT_EQ(file_exists("Ann.dat.unsaved"), !yes);
    EXPECT_EQ(file_exists("Ann.dat.unsaved.2"), !yes);
    EXPECT_EQ(lines_of(discard.out).at(1), yes ? "Removed Ann.dat.unsaved.2 and Ann.dat.unsaved."
                                               : "The 2 older recovery files of Ann stay.");
  }
  ask_user = ask_before;
  EXPECT_EQ(run({"recover"}).out, "There are no recovery files of this logbook.\n");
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

// recover DIVER reads that diver's file alone: another diver's file that
// cannot be read is no reason to stop. The list says why it cannot compare.
TEST_F(Recover, ReadsOnlyTheDiverItRestores) {
  const std::string recovered = changed_ann();
  write_file("Ann.dat.unsaved", recovered);
  write_file("Bob.dat.unsaved", read_file("Bob.dat"));
  std::filesystem::remove("Bob.dat");
  std::filesystem::create_directory("Bob.dat");  // there, but no file to read
  const CommandRun list = run({"recover"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("Ann: Ann.dat.unsaved, written "), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("; the dives that differ are not known: cannot read the data file "
                          "'Bob.dat': it is not a regular file\n"),
            std::string::npos)
      << list.out;
  const CommandRun r = run({"recover", "Ann"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file("Ann.dat"), recovered);
  EXPECT_TRUE(std::filesystem::is_directory("Bob.dat"));
  EXPECT_EQ(run({"recover", "Bob"}).status, 6) << "Bob's own log cannot be kept as Bob.dat.bak";
}

// A recovery file with data after the log's end, one larger than any log
// can be (a valid log and 1 GB of zero bytes, sparse), one cut short: each is
// listed as damaged and put in place only with --force, and then as the log
// it holds, written as a save writes it.
TEST_F(Recover, ADamagedRecoveryFileIsPutInPlaceOnlyWithForce) {
  const std::string log = changed_ann();
  const struct {
    const char* what;
    void (*make)(const std::string& log);
    const char* fault;
  } cases[] = {
      {"data after the end", [](const std::string& l) { write_file("Ann.dat.unsaved", l + "x\n"); },
       "it looks damaged (data after the log's end)"},
      {"1 GB of zero bytes after the log",
       [](const std::string& l) {
         write_file("Ann.dat.unsaved", l);
         ASSERT_EQ(truncate("Ann.dat.unsaved", 1L << 30), 0);
       },
       "it looks damaged (larger than a log of 100 dives can be)"},
      {"cut short",
       [](const std::string& l) { write_file("Ann.dat.unsaved", l.substr(0, l.size() - 2)); },
       "it looks damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    copy_files_of(FIXTURE_DIR);
    const std::string old_ann = read_file("Ann.dat");
    c.make(log);
    const CommandRun list = run({"recover"});
    EXPECT_NE(list.out.find(std::string("; ") + c.fault +
                            " (tavro recover Ann --force puts the log it holds in place)\n"),
              std::string::npos)
        << list.out;
    const CommandRun refused = run({"recover", "Ann"});
    EXPECT_EQ(refused.status, 6);
    EXPECT_EQ(refused.err, std::string("tavro: Ann.dat.unsaved is not put in place: ") + c.fault +
                               "; --force puts the log it holds in place\n");
    EXPECT_EQ(read_file("Ann.dat"), old_ann);
    const CommandRun forced = run({"recover", "Ann", "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_FALSE(file_exists("Ann.dat.unsaved"));
    EXPECT_LE(read_file("Ann.dat").size(), log.size()) << "only the log it holds";
    EXPECT_EQ(read_file("Ann.dat").substr(0, 6), "Ann 8\n");
  }
}

TEST_F(Recover, RefusesWhatItCannotDoAndChangesNothing) {
  const auto before = directory_contents();
  const CommandRun unknown = run({"recover", "Carl"});
  EXPECT_EQ(unknown.status, 64);
  EXPECT_EQ(unknown.err, "tavro: there is no diver 'Carl'; the divers are 'Ann' and 'Bob'\n");
  const CommandRun nothing = run({"recover", "Bob"});
  EXPECT_EQ(nothing.status, 1);
  EXPECT_EQ(nothing.err, "tavro: there is no recovery file of diver 'Bob'\n");
  for (const char* option : {"--force", "--discard-older"}) {
    const CommandRun without_diver = run({"recover", option});
    EXPECT_EQ(without_diver.status, 64);
    EXPECT_EQ(without_diver.err,
              "tavro: --force and --discard-older go with a diver: tavro recover DIVER\n");
  }
  EXPECT_EQ(directory_contents(), before);
}

// A state directory under a directory named in UTF-8, and a logbook at a
// path too long for a name: the list shows each path as the file system has
// it, the whole path of the log kept for from the index.
TEST_F(Recover, ShowsPathsAsTheFileSystemHasThem) {
  const ScopedStateHome state((dir_.path() / "zuständig").string());
  std::string deep = (dir_.path() / "logbooks").string();
  while (deep.size() < 200) deep += "/" + std::string(30, 'd');
  std::filesystem::create_directories(deep);
  std::filesystem::current_path(deep);
  copy_files_of(FIXTURE_DIR);
  // The program's own way of keeping one there (the logbook directory is
  // taken to take no files).
  const std::string log = changed_ann();
  file_system_calls.open = [](const char* path, int flags, mode_t mode) {
    if ((flags & O_CREAT) != 0 && path[0] != '/') return errno = EACCES, -1;
    return POSIX_FILE_SYSTEM_CALLS.open(path, flags, mode);
  };
  char where[RECOVERY_PATH_SIZE];
  const bool kept = keep_recovery_file("Ann.dat", log.data(), log.size(), where);
  file_system_calls = POSIX_FILE_SYSTEM_CALLS;
  ASSERT_TRUE(kept);
  const std::vector<std::string> lines = lines_of(run({"recover"}).out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(without_time(lines[0]), "Ann: " + std::string(where) + ", kept for " + deep +
                                        "/Ann.dat, written YYYY-MM-DD HH:MM, 2 dives differ "
                                        "from Ann.dat: 2, 8");
  EXPECT_EQ(lines[0].find("zust├"), std::string::npos);
  std::filesystem::current_path(dir_.path());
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
    prctl(PR_SET_NAME, "tavro-commands");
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
