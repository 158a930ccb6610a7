// Nothing typed in is lost: a run that ends before it could save a changed
// log (the input ending, a save that fails, a file that another program
// changed meanwhile) keeps that log in a recovery file, and the next start
// warns of it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/logbook.h"
#include "files/recovery_file.h"
#include "files/safe_file.h"
#include "program/program.h"
#include "tests/support/dive_fixture.h"
#include "tests/support/logbook_fixture.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/state_home.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_terminal.h"

namespace {

// The cursor starts on Ann's last dive, a fresh one: Enter opens it on the
// surface interval.
const std::vector<int> EDIT_ANN = {KC_ENTER, '4', '5', KC_ESC};

class RecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_test_terminal();
    write_fixture_logbook(3, 2);
    old_ann_ = read_file("Ann.dat");
    old_bob_ = read_file("Bob.dat");
  }
  // The diver's log as the program holds it, in a data file's words.
  static std::string log_text(int diver) {
    const DiverLog& log = logbook.divers[diver];
    return file_text(log.diver_name,
                     std::vector<DiveRecord>(log.dives, log.dives + log.dive_count));
  }
  TempDir dir_;
  std::string old_ann_, old_bob_;
};

TEST_F(RecoveryTest, AnInputThatEndsKeepsTheChangedLogsAndNothingElse) {
  const struct {
    const char* what;
    std::vector<int> keys;
    ExitStatus status;
    bool ann_kept;
  } cases[] = {
      {"a hang-up after an edit", EDIT_ANN, ExitStatus::NOT_ALL_DONE, true},
      {"a hang-up in the editor", {KC_ENTER, '4', '5'}, ExitStatus::NOT_ALL_DONE, true},
      {"a hang-up at the quit question",
       {KC_ENTER, '4', KC_ESC, 'q'},
       ExitStatus::NOT_ALL_DONE,
       true},
      {"a hang-up after a deletion", {KC_HOME, KC_DEL, 'y'}, ExitStatus::NOT_ALL_DONE, true},
      {"a hang-up without an edit",
       {KC_RIGHT, KC_DOWN, KC_F1, 'x'},
       ExitStatus::NOT_ALL_DONE,
       false},
      {"an edit the user quits without saving",
       {KC_ENTER, '4', KC_ESC, KC_ESC, 'Y'},
       ExitStatus::DONE,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    for (int key : c.keys) script_key(key);
    EXPECT_EQ(run_program(), c.status);
    EXPECT_EQ(read_file("Ann.dat"), old_ann_);
    EXPECT_EQ(read_file("Bob.dat"), old_bob_);
    EXPECT_FALSE(file_exists("Bob.dat.unsaved")) << "Bob's log was not changed";
    ASSERT_EQ(file_exists("Ann.dat.unsaved"), c.ann_kept);
    if (!c.ann_kept) continue;
    EXPECT_EQ(read_file("Ann.dat.unsaved"), log_text(0));
    EXPECT_NE(read_file("Ann.dat.unsaved"), old_ann_);
    EXPECT_TRUE(printed_line("Data not saved."));
    EXPECT_TRUE(
        printed_line("The unsaved dives of 'Ann' are kept in 'Ann.dat.unsaved' (tavro recover)."))
        << to_utf8(screen_dump());
  }
}

// A directory that takes no new files (refused through the seam: root may
// write anywhere).
int open_refusing_here(const char* path, int flags, mode_t mode) {
  if ((flags & O_CREAT) != 0 && path[0] != '/') return errno = EACCES, -1;
  return POSIX_FILE_SYSTEM_CALLS.open(path, flags, mode);
}

// The screen at the first key read, its rows run together (a warning's
// line may be longer than a row).
std::string screen_at_first_key() {
  if (models_at_key_reads().empty()) return "";
  std::string text;
  for (const auto& row : models_at_key_reads()[0].cells)
    for (const ScreenCell& cell : row) text += static_cast<char>(cell.ch);
  return text;
}

// Where the recovery file cannot be written beside the data file, it goes to
// the state directory under a name made of the data file's whole path.
TEST_F(RecoveryTest, ARecoveryFileThatCannotGoBesideTheLogGoesToTheStateDirectory) {
  const StateHome state(dir_.path() / "state");
  file_system_calls.open = open_refusing_here;
  for (int key : EDIT_ANN) script_key(key);
  EXPECT_EQ(run_program(), ExitStatus::NOT_ALL_DONE);
  file_system_calls = POSIX_FILE_SYSTEM_CALLS;

  std::string encoded;
  for (char c : (dir_.path() / "Ann.dat").string())
    encoded += c == '/' ? std::string("%2F") : c == '%' ? std::string("%25") : std::string(1, c);
  const std::string kept = state.directory() + "/" + encoded + ".unsaved";
  EXPECT_EQ(read_file(kept), log_text(0));
  EXPECT_EQ(std::filesystem::status(state.directory()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  EXPECT_TRUE(printed_anywhere("The unsaved dives of 'Ann' are kept in '" + kept + "'"));

  // The next start finds it there.
  reset_test_terminal();
  record_screens_at_key_reads(true);
  script_keys({'x'});
  EXPECT_EQ(run_program(), ExitStatus::NOT_ALL_DONE);
  EXPECT_NE(screen_at_first_key().find("WARNING: Unsaved dives of an earlier run: '" + kept + "'"),
            std::string::npos)
      << to_utf8(screen_at_first_key());
}

// A path under a directory named in UTF-8 is shown as it is named, in code
// page 437 on the screen (not its UTF-8 bytes as code page 437 glyphs).
TEST_F(RecoveryTest, APathUnderADirectoryNamedInUtf8IsShownAsNamed) {
  const StateHome state(dir_.path() / "zuständig");
  file_system_calls.open = open_refusing_here;
  for (int key : EDIT_ANN) script_key(key);
  EXPECT_EQ(run_program(), ExitStatus::NOT_ALL_DONE);
  file_system_calls = POSIX_FILE_SYSTEM_CALLS;
  std::string shown = to_utf8(screen_dump());
  std::erase(shown, '\n');  // the line is longer than a row
  EXPECT_NE(shown.find("are kept in '" + state.directory() + "/"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("zust├"), std::string::npos) << shown;
}

// A link planted at the recovery file's name (in a directory that others
// may write) is not written through: its target stays, the log goes to the
// next name, and a line tells of the link.
TEST_F(RecoveryTest, APlantedRecoveryFileLinkLeavesItsTargetUntouched) {
  write_file("victim", "someone's file");
  ASSERT_EQ(symlink("victim", "Ann.dat.unsaved"), 0);
  for (int key : EDIT_ANN) script_key(key);
  EXPECT_EQ(run_program(), ExitStatus::NOT_ALL_DONE);
  EXPECT_EQ(read_file("victim"), "someone's file");
  EXPECT_EQ(read_file("Ann.dat.unsaved.2"), log_text(0));
  EXPECT_TRUE(printed_anywhere("'Ann.dat.unsaved' is a link; no recovery file is written there."))
      << to_utf8(screen_dump());
  EXPECT_TRUE(printed_anywhere("are kept in 'Ann.dat.unsaved.2'"));
}

// Four hang-ups in a row, each after an edit and a key at the start-up
// warning: four recovery files, none written over, and the warning names how
// many there are and the newest.
TEST_F(RecoveryTest, EachHangUpLeavesARecoveryFileOfItsOwn) {
  const StateHome state(dir_.path() / "state");
  std::vector<std::string> kept;
  for (int run = 1; run <= 4; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    reset_test_terminal();
    record_screens_at_key_reads(true);
    if (run > 1) script_key('x');  // for the warning
    script_keys({KC_ENTER, '1', static_cast<int>('0' + run), KC_ESC});
    EXPECT_EQ(run_program(), ExitStatus::NOT_ALL_DONE);
    const std::string name =
        run == 1 ? "Ann.dat.unsaved" : "Ann.dat.unsaved." + std::to_string(run);
    ASSERT_TRUE(file_exists(name));
    kept.push_back(read_file(name));
    EXPECT_EQ(kept.back(), log_text(0));
    // The newest by its time, whatever the clock's tick.
    const timespec times[2] = {{1000000 + run, 0}, {1000000 + run, 0}};
    utimensat(AT_FDCWD, name.c_str(), times, 0);
    if (run == 2) {
      EXPECT_NE(screen_at_first_key().find(
                    "WARNING: Unsaved dives of an earlier run: 'Ann.dat.unsaved' (tavro recover)."),
                std::string::npos)
          << to_utf8(screen_at_first_key());
    }
    if (run == 4) {
      EXPECT_NE(screen_at_first_key().find(
                    "WARNING: 3 recovery files of Ann, the newest 'Ann.dat.unsaved.3' (tavro "
                    "recover)."),
                std::string::npos)
          << to_utf8(screen_at_first_key());
    }
  }
  for (std::size_t i = 1; i < kept.size(); ++i) EXPECT_NE(kept[i], kept[i - 1]);
  EXPECT_EQ(read_file("Ann.dat"), old_ann_);
  EXPECT_FALSE(std::filesystem::exists(state.directory())) << "nothing went elsewhere";
}

TEST_F(RecoveryTest, AStartWithARecoveryFileWarnsAndWaitsForOneKey) {
  write_file("Ann.dat.unsaved", old_ann_);
  record_screens_at_key_reads(true);
  script_keys({'x', KC_ESC, 'Y'});
  EXPECT_EQ(run_program(), ExitStatus::DONE);
  ASSERT_FALSE(screens_at_key_reads().empty());
  const std::string at_warning = screens_at_key_reads()[0];
  EXPECT_NE(at_warning.find("WARNING: Unsaved dives of an earlier run: 'Ann.dat.unsaved' (tavro "
                            "recover)."),
            std::string::npos)
      << to_utf8(at_warning);
  EXPECT_EQ(at_warning.find("Reading Table 1"), std::string::npos) << "start-up waits there";
  EXPECT_EQ(keys_left(), 0) << "'x' went to the warning, Esc and Y quit";
  EXPECT_EQ(read_file("Ann.dat.unsaved"), old_ann_) << "the recovery file stays";

  // Without one, the same start asks nothing.
  reset_test_terminal();
  std::filesystem::remove("Ann.dat.unsaved");
  script_keys({KC_ESC, 'Y'});
  EXPECT_EQ(run_program(), ExitStatus::DONE);
  EXPECT_FALSE(printed_anywhere("Unsaved dives"));
}

// What another program does to Ann's file while the logbook is open.
const std::string OTHER_LOG = "Ann 0\n.\n";
const struct Change {
  const char* what;
  void (*make)();
} CHANGES[] = {
    {"rewritten in place, as long as before",
     [] {
       // A change time of its own, later than the one the program read.
       wait_until_change_time_passes("Ann.dat");
       std::string text = read_file("Ann.dat");
       text[text.find("dive1")] = 'D';
       std::FILE* f = std::fopen("Ann.dat", "r+");
       std::fwrite(text.data(), 1, text.size(), f);
       std::fclose(f);
     }},
    {"replaced by a new file",
     [] {
       write_file("Ann.dat.new", OTHER_LOG);
       std::filesystem::rename("Ann.dat.new", "Ann.dat");
     }},
    {"removed", [] { std::filesystem::remove("Ann.dat"); }},
};
const Change* change;

TEST_F(RecoveryTest, AFileChangedByAnotherProgramIsReplacedOnlyOnYes) {
  const struct {
    const char* what;
    int answer;  // 0: the input ends at the question
    bool replaced;
  } answers[] = {{"Y", 'Y', true}, {"n", 'n', false}, {"no answer", 0, false}};
  for (const Change& c : CHANGES)
    for (const auto& a : answers) {
      SCOPED_TRACE(std::string(c.what) + ", " + a.what);
      SetUp();
      change = &c;
      before_key(0, [] { change->make(); });
      script_keys({'q', 'Y'});
      if (a.answer != 0) script_key(a.answer);
      EXPECT_EQ(run_program(), a.answer != 0 ? ExitStatus::DONE : ExitStatus::NOT_ALL_DONE);
      EXPECT_TRUE(printed_line(
          "'Ann.dat' was changed by another program since it was read. Replace it? (Y/N)"))
          << to_utf8(screen_dump());
      const std::string others = file_exists("Ann.dat") ? read_file("Ann.dat") : "(none)";
      EXPECT_EQ(read_file("Bob.dat"), old_bob_) << "Bob's file is saved as ever";
      if (a.replaced) {
        EXPECT_EQ(read_file("Ann.dat"), old_ann_);
        EXPECT_FALSE(file_exists("Ann.dat.unsaved"));
        continue;
      }
      EXPECT_NE(others, old_ann_) << "the other program's file stays";
      EXPECT_EQ(read_file("Ann.dat.unsaved"), old_ann_) << "this run's log";
      EXPECT_TRUE(
          printed_line("'Ann.dat' stays as the other program left it; this log is in "
                       "'Ann.dat.unsaved'."))
          << to_utf8(screen_dump());
    }
}

TEST_F(RecoveryTest, AFileAsItWasReadIsReplacedWithoutAQuestion) {
  for (const Change& c : {Change{"read only", [] { (void)read_file("Ann.dat"); }},
                          Change{"copied", [] { write_file("copy", read_file("Ann.dat")); }},
                          Change{"touched",
                                 [] {
                                   std::this_thread::sleep_for(std::chrono::milliseconds(30));
                                   utimensat(AT_FDCWD, "Ann.dat", nullptr, 0);
                                 }},
                          Change{"written over with its own bytes",
                                 [] { write_file("Ann.dat", read_file("Ann.dat")); }},
                          Change{"replaced by a copy of itself", [] {
                                   write_file("Ann.copy", read_file("Ann.dat"));
                                   std::filesystem::rename("Ann.copy", "Ann.dat");
                                 }}}) {
    SCOPED_TRACE(c.what);
    SetUp();
    change = &c;
    before_key(0, [] { change->make(); });
    for (int key : EDIT_ANN) script_key(key);
    script_keys({'q', 'Y'});
    EXPECT_EQ(run_program(), ExitStatus::DONE);
    EXPECT_EQ(keys_left(), 0);
    EXPECT_FALSE(printed_anywhere("changed by another program"));
    EXPECT_EQ(read_file("Ann.dat"), log_text(0));
    EXPECT_FALSE(file_exists("Ann.dat.unsaved"));
  }
}

// The question about a file that another program changed takes no key typed
// before it appeared: neither Ys typed with the quit (q Y Y in one go), nor a
// Y held down, which repeats. The question waits, and N keeps the other
// program's file.
TEST_F(RecoveryTest, KeysTypedAheadDoNotAnswerWhetherToReplaceAChangedFile) {
  const struct {
    const char* what;
    void (*type)();
  } cases[] = {
      {"q Y Y typed together",
       [] {
         script_keys({'q'});
         script_typed_ahead({'Y', 'Y'});
       }},
      {"Y held down",
       [] {
         script_keys({'q'});
         script_typed_ahead({'Y', 'Y', 'Y'});
         script_burst({'Y', 'Y', 'Y', 'Y'});  // its repeats, still coming
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    before_key(0, [] {
      write_file("Ann.new", OTHER_LOG);
      std::filesystem::rename("Ann.new", "Ann.dat");
    });
    c.type();
    script_key('N');
    EXPECT_EQ(run_program(), ExitStatus::DONE);
    EXPECT_EQ(keys_left(), 0) << "N answered";
    EXPECT_EQ(read_file("Ann.dat"), OTHER_LOG) << "the other program's file stays";
    EXPECT_EQ(read_file("Ann.dat.unsaved"), old_ann_) << "this run's log";
    EXPECT_EQ(read_file("Bob.dat"), old_bob_);
  }
}

// A new diver's file that another program made before the save counts as a
// change too.
TEST_F(RecoveryTest, ANewDiversFileMadeMeanwhileIsAChange) {
  std::filesystem::remove("Bob.dat");
  before_key(1, [] { write_file("Bob.dat", "Bob 0\n.\n"); });
  script_keys({'y', 'q', 'Y', 'N'});
  EXPECT_EQ(run_program(), ExitStatus::DONE);
  EXPECT_EQ(read_file("Bob.dat"), "Bob 0\n.\n");
  EXPECT_EQ(read_file("Bob.dat.unsaved"), file_text("Bob", fixture_dives(0)));
}

}  // namespace
