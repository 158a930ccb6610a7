// The whole program in-process: start-up, the main loop's navigation and
// prompts, the help screen, and the ways the program ends.
#include "program/program.h"

#include <gtest/gtest.h>

#include "core/logbook.h"
#include "tests/support/dive_fixture.h"
#include "tests/support/logbook_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_terminal.h"

namespace {

// GoogleTest builds a new fixture object for each test, so every test starts with its own TempDir
// and a reset terminal. SetUp runs once per test, not once per case: a test that loops over cases
// has to reset the terminal and write the logbook again itself.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_test_terminal(); }
  TempDir dir_;
};

// Searches only the screens recorded at key reads, so recording must be switched on before
// run_program(). With no screens recorded it returns false, which would let an EXPECT_FALSE on it
// pass without proof.
bool any_screen_contains(const std::string& text) {
  for (const std::string& s : screens_at_key_reads())
    if (s.find(text) != std::string::npos) return true;
  return false;
}

// Table 3 is the last loader, so removing its file lets the earlier steps print their "ok." first.
// Its own line must stop after "Reading Table 3... ", with the error on the next row.
TEST_F(ProgramTest, StartUpPrintsItsLinesInOrderAndStopsAtTheFirstFailingLoader) {
  write_fixture_logbook(2, 2);
  std::remove("t3.tab");
  EXPECT_EQ(run_program(), ExitStatus::TABLE3_NOT_READ);
  // A plain struct, not std::pair: clang 14 crashes on a "..."_cp literal
  // given to a constructor that it tries to evaluate at compile time.
  const struct {
    int y;
    std::string text;
  } rows[] = {
      {3, "║ Programm 'TAVRO-LX' Version 1.02 (15.10.1998) "_cp},
      {4, "║ Press F1 for help"_cp},
      {6, "║ Reading configuration file 'tavro.cfg'..."_cp},
      {7, "║   Table: 't'"_cp},
      {8, "║   Diver: 'Ann'"_cp},
      {9, "║   Diver: 'Bob'"_cp},
      {10, "║ Configuration file ok."_cp},
      {11, "║ Reading dive data... ok."_cp},
      {12, "║ Reading Table 1... ok."_cp},
      {13, "║ Reading Table 2... ok."_cp},
      {14, "║ Reading Table 3... "_cp},
      {15, "ERROR: Could not open file 't3.tab' for reading!"},
  };
  // Compares just as many cells as the expected text has bytes, so the rest of the row is not
  // checked. This works because the _cp texts hold one byte per cell; in UTF-8 the "║" alone would
  // count as three.
  for (const auto& [y, text] : rows)
    EXPECT_EQ(screen_text(1, y, static_cast<int>(text.size())), text)
        << "row " << y << ": " << to_utf8(screen_row(y));
  EXPECT_EQ(screen_text(1, 5, 2), "║ "_cp);  // the blank line after the F1 hint
  // The frame stays around the lines.
  EXPECT_EQ(char_at(1, 1), 0xC9);
  // Code page 437 box drawing: 0xC9 is the top left corner, 0xBB the top right, 0xBA a side and
  // 0xC8 the bottom left. Row 9 is one of the rows printed on, so its right side shows that the
  // text did not wipe the frame.
  EXPECT_EQ(char_at(64, 1), 0xBB);
  EXPECT_EQ(char_at(64, 9), 0xBA);
  EXPECT_EQ(char_at(1, 18), 0xC8);
  EXPECT_EQ(virtual_clock_ms(), 0) << "no pause after a failure";
}

TEST_F(ProgramTest, MissingConfigurationEndsWithStatusFive) {
  // No logbook was written to the fresh directory, so tavro.cfg does not exist.
  EXPECT_EQ(run_program(), ExitStatus::CONFIGURATION_OR_SAVE_FAILED);
  const std::string reading = "║ Reading configuration file 'tavro.cfg'..."_cp;
  EXPECT_EQ(screen_text(1, 6, static_cast<int>(reading.size())), reading);
  EXPECT_EQ(screen_text(1, 8, 27), "ERROR: Unable to open file!");
}

TEST_F(ProgramTest, StartUpPausesOneSecondBeforeTheFirstKey) {
  write_fixture_logbook(2, 2);
  // No key is scripted, so the input ends at once and the clock holds the start-up pause alone.
  EXPECT_EQ(run_program(), ExitStatus::NOT_ALL_DONE);
  EXPECT_EQ(virtual_clock_ms(), 1000);
}

// Ann has 5 dives (first_visible 2 after loading), Bob the count given.
struct NavigationCase {
  const char* name;
  int bob_dives;
  std::vector<int> keys;
  // The state expected once the input has ended. cursor_column is the card within the row, 0 to 2,
  // and first_visible the index of the dive on the first card, so the cursor is on dive
  // first_visible + cursor_column: 2 + 2 = 4, the last of Ann's five.
  int current_diver, cursor_column, ann_first_visible, bob_first_visible;
};

TEST_F(ProgramTest, NavigationFollowsTheSettlingRules) {
  // The column moves first and the row scrolls only at its edge: from column 2 with first_visible
  // 2, three Lefts give columns 1 and 0, then first_visible 1. Changing rows limits the column to
  // the dives there: Down from column 2 into Bob's two dives gives 1, and Up keeps that 1 rather
  // than returning to 2.
  const NavigationCase cases[] = {
      {"start on the last dive of diver 0", 2, {}, 0, 2, 2, 0},
      {"right on the last dive stays", 2, {KC_RIGHT}, 0, 2, 2, 0},
      {"left within the row", 2, {KC_LEFT}, 0, 1, 2, 0},
      {"left past the first card scrolls", 2, {KC_LEFT, KC_LEFT, KC_LEFT}, 0, 0, 1, 0},
      {"left at the start of the log stays",
       2,
       {KC_LEFT, KC_LEFT, KC_LEFT, KC_LEFT, KC_LEFT},
       0,
       0,
       0,
       0},
      {"home", 2, {KC_HOME}, 0, 0, 0, 0},
      {"right past the third card scrolls", 2, {KC_HOME, KC_RIGHT, KC_RIGHT, KC_RIGHT}, 0, 2, 1, 0},
      {"end", 2, {KC_HOME, KC_END}, 0, 2, 2, 0},
      {"down into a shorter row", 2, {KC_DOWN}, 1, 1, 2, 0},
      {"down in the lower row changes nothing", 2, {KC_DOWN, KC_DOWN}, 1, 1, 2, 0},
      {"up in the upper row changes nothing", 2, {KC_UP}, 0, 2, 2, 0},
      {"up carries the column", 2, {KC_DOWN, KC_UP}, 0, 1, 2, 0},
      {"down into an empty row: first card", 0, {KC_DOWN}, 1, 0, 2, 0},
      {"end on two dives", 2, {KC_DOWN, KC_HOME, KC_END}, 1, 1, 2, 0},
      {"end on ten dives", 10, {KC_DOWN, KC_HOME, KC_END}, 1, 2, 2, 7},
      {"unknown keys are ignored", 2, {'x', 3, KC_PAGE_UP, KC_F10}, 0, 2, 2, 0},
  };
  for (const NavigationCase& c : cases) {
    reset_test_terminal();
    write_fixture_logbook(5, c.bob_dives);
    for (int k : c.keys) script_key(k);
    EXPECT_EQ(run_program(), ExitStatus::NOT_ALL_DONE) << c.name;
    EXPECT_EQ(logbook.current_diver, c.current_diver) << c.name;
    EXPECT_EQ(logbook.cursor_column, c.cursor_column) << c.name;
    EXPECT_EQ(logbook.divers[0].first_visible, c.ann_first_visible) << c.name;
    EXPECT_EQ(logbook.divers[1].first_visible, c.bob_first_visible) << c.name;
  }
}

// With no dive there is no last card to start on, so the column must settle at 0 and not below it.
// Bob's four dives make no difference.
TEST_F(ProgramTest, StartsOnTheFirstCardWhenDiverZeroHasNoDive) {
  write_fixture_logbook(0, 4);
  EXPECT_EQ(run_program(), ExitStatus::NOT_ALL_DONE);
  EXPECT_EQ(logbook.cursor_column, 0);
  EXPECT_EQ(cursor_slot(), 0);
}

TEST_F(ProgramTest, EscAsksBeforeQuittingWithoutSaving) {
  write_fixture_logbook(2, 2);
  const std::string ann = read_file("Ann.dat");
  record_screens_at_key_reads(true);
  // Each Esc opens the prompt and the key after it is the answer. 'n', Enter and Down all return
  // to the logbook; only the final 'y' quits.
  script_keys({KC_ESC, 'n', KC_ESC, KC_ENTER, KC_ESC, KC_DOWN, KC_ESC, 'y'});
  EXPECT_EQ(run_program(), ExitStatus::DONE);
  EXPECT_EQ(keys_left(), 0);
  // The box: blinking black on light grey from column 14 of row 10.
  const std::string prompt = " Quit program without saving data??? (Y/N)";
  EXPECT_TRUE(any_screen_contains(prompt));
  EXPECT_EQ(screen_row(1), "Data not saved.");
  EXPECT_EQ(screen_row(4), " *** Bye bye ***");
  EXPECT_EQ(read_file("Ann.dat"), ann);
  // One 880 Hz tone of 100 ms for each of the four prompts.
  int tones = 0;
  // Counts only the 880 Hz events, because the end of a tone is an event too, with 0 Hz.
  for (const ToneEvent& e : tone_events()) tones += e.hz == 880;
  EXPECT_EQ(tones, 4);
}

TEST_F(ProgramTest, PromptBoxColoursAndToneBeforeTheAnswer) {
  write_fixture_logbook(2, 2);
  record_screens_at_key_reads(true);
  script_keys({'Q', 'N'});
  EXPECT_EQ(run_program(), ExitStatus::NOT_ALL_DONE);
  ASSERT_GE(models_at_key_reads().size(), 2u);
  // Index 0 is the read that took 'Q', index 1 the prompt waiting for its answer.
  const ScreenModel& at_prompt = models_at_key_reads()[1];
  const std::string box = " Quit program ? (Y/N) ";
  for (int i = 0; i < static_cast<int>(box.size()); ++i) {
    // The cells count from 0, so [9][13] is row 10, column 14.
    EXPECT_EQ(at_prompt.cells[9][13 + i].ch, static_cast<unsigned char>(box[i])) << i;
    // Attribute 0xF0 is the blink bit 0x80, background 7 (light grey) and foreground 0 (black).
    EXPECT_EQ(at_prompt.cells[9][13 + i].attr, 0xF0) << i;
  }
  ASSERT_EQ(tone_events().size(), 2u);
  EXPECT_EQ(tone_events()[0].hz, 880);
  EXPECT_EQ(tone_events()[1].hz, 0);
  EXPECT_EQ(tone_events()[1].at_ms - tone_events()[0].at_ms, 100);
}

TEST_F(ProgramTest, QuitWithSavingWritesTheFilesAndSaysBye) {
  write_fixture_logbook(2, 2);
  script_keys({'q', 'Y'});
  EXPECT_EQ(run_program(), ExitStatus::DONE);
  EXPECT_EQ(screen_row(8), "Saving dive data... ok.");
  EXPECT_EQ(screen_row(11), " *** Bye bye ***");
  EXPECT_EQ(read_file("Ann.dat"), file_text("Ann", fixture_dives(1)));
}

TEST_F(ProgramTest, AnyAnswerButYesReturnsToTheLogbook) {
  // Esc is among the answers: at the prompt it means no, although in the main loop it asks to
  // quit.
  const std::vector<int> answers[] = {{'n'}, {'N'}, {KC_ENTER}, {KC_ESC}, {KC_DOWN}, {'x'}};
  for (const std::vector<int>& answer : answers) {
    reset_test_terminal();
    write_fixture_logbook(2, 2);
    script_key('q');
    for (int k : answer) script_key(k);
    // The input ends after the answer, which gives NOT_ALL_DONE; an answer taken as yes would have
    // given DONE.
    EXPECT_EQ(run_program(), ExitStatus::NOT_ALL_DONE) << "answer " << answer[0];
    EXPECT_EQ(keys_left(), 0);
  }
}

TEST_F(ProgramTest, HelpScreenWaitsForOneKey) {
  write_fixture_logbook(2, 2);
  record_screens_at_key_reads(true);
  script_keys({KC_F1, 'z'});
  EXPECT_EQ(run_program(), ExitStatus::NOT_ALL_DONE);
  ASSERT_GE(screens_at_key_reads().size(), 2u);  // F1, then the wait
  const std::string help = screens_at_key_reads()[1];
  for (const char* text :
       {"*  TAVRO - Diver's log -  *", "* Use only to verify your own calculation!",
        "* Diver names are defined in file 'tavro.cfg',",
        "  (only alphanumeric letters, no space (' '))."})
    EXPECT_NE(help.find(text), std::string::npos) << text;
  EXPECT_NE(help.find("║ Programm 'TAVRO-LX' ver.1.02 (15.10.1998)"_cp), std::string::npos);
}

TEST_F(ProgramTest, DelAsksAndInsAddsAtTheCursor) {
  struct Case {
    std::vector<int> keys;
    // Deleting the first of five dives leaves four and moves the dive of depth 11 into slot 0. An
    // insert there makes six, with a fresh dive of depth 0 in front. Without Home the cursor is on
    // the last dive, where Del keeps the count at five.
    int ann_count;
    int first_depth;  // depth of slot 0 afterwards
  } cases[] = {
      {{KC_HOME, KC_DEL, 'y'}, 4, 11},  // the first dive removed
      {{KC_HOME, KC_DEL, 'n'}, 5, 10},
      {{KC_DEL, 'y'}, 5, 10},  // the last dive is emptied, not removed
      {{KC_HOME, KC_INS}, 6, 0},
  };
  for (const Case& c : cases) {
    reset_test_terminal();
    write_fixture_logbook(5, 2);
    for (int k : c.keys) script_key(k);
    EXPECT_EQ(run_program(), ExitStatus::NOT_ALL_DONE);
    EXPECT_EQ(logbook.divers[0].dive_count, c.ann_count);
    EXPECT_EQ(logbook.divers[0].dives[0].depth, c.first_depth);
  }
}

// The Esc that closes the editor must be used up there. If it reached the main loop as well, it
// would open the quit prompt.
TEST_F(ProgramTest, LeavingTheEditorNeverReachesTheQuitPrompt) {
  for (int opener : {KC_ENTER, KC_TAB, KC_SHIFT_TAB}) {
    reset_test_terminal();
    write_fixture_logbook(2, 2);
    record_screens_at_key_reads(true);
    script_keys({opener, KC_ESC});
    EXPECT_EQ(run_program(), ExitStatus::NOT_ALL_DONE);
    EXPECT_FALSE(any_screen_contains("Quit program")) << opener;
  }
}

TEST_F(ProgramTest, EndOfInputLeavesTheDataFilesUntouched) {
  write_fixture_logbook(3, 3);
  const std::string ann = read_file("Ann.dat");
  // Changes the log by a deletion and an insertion, then lets the input end at the quit question:
  // a missing answer must not count as a yes, so nothing is written to Ann.dat.
  script_keys({KC_HOME, KC_DEL, 'y', KC_INS, 'q'});
  EXPECT_EQ(run_program(), ExitStatus::NOT_ALL_DONE);
  EXPECT_EQ(read_file("Ann.dat"), ann);
  EXPECT_EQ(screen_row(1), "Data not saved.");
}

}  // namespace
