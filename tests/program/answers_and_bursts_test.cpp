// Keys that come in ahead of the screen: a question or a wait for any key is
// shown, sounds its tone and then takes the next key, one typed ahead
// included, and one whole key, which does nothing else; keys that come in
// together (a paste, a held key, a slow link catching up) act one by one as
// if typed one at a time, but the screen is shown once, after the last of
// them; printed lines of start-up and saving are shown as they are printed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/logbook.h"
#include "program/program.h"
#include "tests/support/logbook_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_terminal.h"

namespace {

class AnswersTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_test_terminal(); }
  TempDir dir_;
};

bool shows(const std::string& screen, const std::string& text) {
  return screen.find(text) != std::string::npos;
}

// ---- Questions take the next key, one typed ahead included ---------------------

bool tone_sounded(int hz) {
  for (const ToneEvent& t : tone_events())
    if (t.hz == hz) return true;
  return false;
}

TEST_F(AnswersTest, AKeyTypedAheadAnswersTheQuestionItsBurstOpened) {
  struct Case {
    const char* what;
    std::vector<int> before;  // keys scripted one at a time before the burst
    std::vector<int> burst;   // its first key opens the question, the next answers it
    ExitStatus status;
    int ann_dives_after;
    bool saved;
  } cases[] = {
      {"'q' and 'Y' at once save and end", {}, {'q', 'Y'}, ExitStatus::DONE, 3, true},
      {"Esc and 'y' at once end without saving", {}, {KC_ESC, 'y'}, ExitStatus::DONE, 3, false},
      {"Del and 'y' at once delete the dive",
       {KC_HOME},
       {KC_DEL, 'y'},
       ExitStatus::NOT_ALL_DONE,
       2,
       false},
      {"'q' and 'n' at once go on", {}, {'q', 'n', KC_LEFT}, ExitStatus::NOT_ALL_DONE, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_test_terminal();
    write_fixture_logbook(3, 2);
    const std::string ann = read_file("Ann.dat");
    for (int k : c.before) script_key(k);
    script_burst(c.burst);
    EXPECT_EQ(run_program(), c.status);
    EXPECT_EQ(keys_read(), static_cast<int>(c.before.size() + c.burst.size()));
    EXPECT_TRUE(tone_sounded(880)) << "the question's tone";
    EXPECT_EQ(logbook.divers[0].dive_count, c.ann_dives_after);
    EXPECT_EQ(shows(screen_dump(), "Saving dive data... ok."), c.saved);
    if (!c.saved) {
      EXPECT_EQ(read_file("Ann.dat"), ann);
    }
  }
}

TEST_F(AnswersTest, KeysTypedAheadAnswerBothNewDiverQuestions) {
  write_fixture_logbook(3, 2);
  std::remove("Ann.dat");
  std::remove("Bob.dat");
  script_typed_ahead({'y', 'Y'});
  EXPECT_EQ(run_program(), ExitStatus::NOT_ALL_DONE) << "both answered: the program ran";
  EXPECT_EQ(keys_read(), 2);
  EXPECT_EQ(logbook.divers[0].dive_count, 1);
  EXPECT_EQ(logbook.divers[1].dive_count, 1);
}

TEST_F(AnswersTest, AKeyTypedAheadOfTheHelpScreenClosesItAndTheNextActs) {
  write_fixture_logbook(3, 2);
  script_burst({KC_F1, 'x', KC_LEFT});
  record_screens_at_key_reads(true);
  EXPECT_EQ(run_program(), ExitStatus::NOT_ALL_DONE);
  EXPECT_FALSE(shows(screens_at_key_reads().back(), "*  TAVRO - Diver's log -  *"));
  EXPECT_EQ(logbook.cursor_column, 1) << "'x' closed the help screen, Left moved the cursor";
}

// ---- One whole key, which does nothing else --------------------------------------

TEST_F(AnswersTest, AnExtendedKeyAnsweringAWaitLeavesNothingBehind) {
  // Page Down is 0 and then 81, the code of 'Q': taken as two keys, its
  // second half would open the quit question.
  struct Case {
    const char* what;
    std::vector<int> keys;
  } cases[] = {
      {"closing the help screen", {KC_F1, KC_PAGE_DOWN}},
      {"answering the quit question", {KC_ESC, KC_PAGE_DOWN}},
      {"answering the delete question", {KC_HOME, KC_DEL, KC_PAGE_DOWN}},
      {"answering with Shift-F6, whose code is 'Y'", {KC_HOME, KC_DEL, KC_EXTENDED + 89}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_test_terminal();
    write_fixture_logbook(3, 2);
    for (int k : c.keys) script_key(k);
    record_screens_at_key_reads(true);
    EXPECT_EQ(run_program(), ExitStatus::NOT_ALL_DONE);
    EXPECT_EQ(logbook.divers[0].dive_count, 3);
    const std::string last = screens_at_key_reads().back();
    EXPECT_FALSE(shows(last, "(Y/N)")) << "the key's second half acted:\n" << to_utf8(last);
    EXPECT_TRUE(shows(last, "Ann")) << "back on the logbook screen";
  }
}

// ---- Printed lines are shown as they are printed ---------------------------------

bool printed_once_without(const std::string& line, const std::string& after) {
  for (const std::string& s : printed_screens()) {
    const size_t at = s.find(line);
    if (at != std::string::npos && s.compare(at + line.size(), after.size(), after) != 0)
      return true;
  }
  return false;
}

TEST_F(AnswersTest, StartUpAndSavingLinesAreShownBeforeTheWorkTheyAnnounce) {
  write_fixture_logbook(3, 2);
  record_printed_screens(true);
  script_keys({'q', 'y'});
  EXPECT_EQ(run_program(), ExitStatus::DONE);
  EXPECT_TRUE(printed_once_without("Reading configuration file 'tavro.cfg'...",
                                   "\n" + std::string("║   Table"_cp)));
  EXPECT_TRUE(printed_once_without("Reading dive data... ", "ok."));
  EXPECT_TRUE(printed_once_without("Reading Table 3... ", "ok."));
  EXPECT_TRUE(printed_once_without("Saving dive data...", " ok."));
}

TEST_F(AnswersTest, NothingIsShownAtOnceOnTheLogbookScreen) {
  write_fixture_logbook(3, 2);
  script_keys({KC_LEFT, KC_ENTER, '1', KC_TAB, KC_ESC});
  record_printed_screens(true);
  EXPECT_EQ(run_program(), ExitStatus::NOT_ALL_DONE);
  for (const std::string& s : printed_screens())
    EXPECT_FALSE(shows(s, "Buddy")) << "the editor was shown piece by piece:\n" << to_utf8(s);
}

// ---- A termination signal outside a key wait -----------------------------------

int ended_with_lines = 0;

TEST_F(AnswersTest, ATerminationDuringStartUpEndsTheProgramAtTheNextPrintedLine) {
  write_fixture_logbook(3, 2);
  ended_with_lines = 0;
  request_termination([] {
    ended_with_lines = 0;
    for (int y = 1; y <= SCREEN_ROWS; ++y) ended_with_lines += !screen_row(y).empty();
  });
  run_program();
  EXPECT_EQ(terminations_at_once(), 1);
  EXPECT_EQ(keys_read(), 0);
  EXPECT_LT(ended_with_lines, 5) << "it ended at once, not after loading";
}

// ---- Bursts ----------------------------------------------------------------------

const std::vector<int> WANDERING = {
    KC_LEFT, KC_LEFT, KC_LEFT,  KC_DOWN, KC_UP, KC_END,       KC_HOME, KC_RIGHT, KC_ENTER, '1',
    '2',     KC_TAB,  '3',      KC_TAB,  '4',   '9',          '9',     KC_ESC,   KC_RIGHT, KC_INS,
    KC_LEFT, KC_DOWN, KC_RIGHT, KC_TAB,  'a',   KC_BACKSPACE, KC_ESC,  KC_UP};

struct Outcome {
  ScreenModel last_model;
  Logbook logbook;
  int presents;
  int sounds;
};

Outcome run_keys(const std::vector<int>& keys, bool as_one_burst) {
  reset_test_terminal();
  write_fixture_logbook(5, 4);
  if (as_one_burst) {
    script_burst(keys);
  } else {
    for (int k : keys) script_key(k);
  }
  record_screens_at_key_reads(true);
  EXPECT_EQ(run_program(), ExitStatus::NOT_ALL_DONE);
  EXPECT_EQ(keys_read(), static_cast<int>(keys.size()));
  return Outcome{models_at_key_reads().back(), logbook, presents(), sounds_started()};
}

TEST_F(AnswersTest, ABurstEndsOnTheSameModelAsTheSameKeysOneAtATime) {
  const Outcome one_by_one = run_keys(WANDERING, false);
  const Outcome burst = run_keys(WANDERING, true);
  EXPECT_EQ(std::memcmp(&burst.last_model, &one_by_one.last_model, sizeof(ScreenModel)), 0);
  // The logs and the view (the names' buffers may hold other bytes after
  // their terminators).
  for (int d = 0; d < 2; ++d) {
    const DiverLog& a = burst.logbook.divers[d];
    const DiverLog& b = one_by_one.logbook.divers[d];
    EXPECT_EQ(a.dive_count, b.dive_count);
    EXPECT_EQ(a.first_visible, b.first_visible);
    EXPECT_EQ(std::memcmp(a.dives, b.dives, sizeof a.dives), 0) << "diver " << d;
  }
  EXPECT_EQ(burst.logbook.current_diver, one_by_one.logbook.current_diver);
  EXPECT_EQ(burst.logbook.cursor_column, one_by_one.logbook.cursor_column);
  EXPECT_EQ(burst.sounds, one_by_one.sounds) << "each refused digit still sounds";
  EXPECT_GT(burst.sounds, 0);
  // One showing before the first key and one after the last, where one key
  // at a time shows the screen before every key (and for every tone pause);
  // and at the end the line that names the recovery file of the changed logs.
  const Outcome no_keys = run_keys({}, false);
  EXPECT_LE(burst.presents - no_keys.presents, 2);
  EXPECT_GT(one_by_one.presents - no_keys.presents, static_cast<int>(WANDERING.size()));
}

TEST_F(AnswersTest, ABurstGoesOnThroughAQuestionItAnswers) {
  write_fixture_logbook(5, 2);
  script_burst({KC_HOME, KC_DEL, 'y', KC_RIGHT, KC_RIGHT});
  script_key('n');
  EXPECT_EQ(run_program(), ExitStatus::NOT_ALL_DONE);
  EXPECT_EQ(logbook.divers[0].dive_count, 4) << "the 'y' of the burst deleted the dive";
  EXPECT_EQ(logbook.cursor_column, 2) << "the keys after the answer acted";
}

TEST_F(AnswersTest, ARefusedDigitInABurstStillSounds) {
  write_fixture_logbook(2, 2);
  script_key(KC_ENTER);  // the editor on the surface interval, up to 9999
  script_burst({'9', '9', '9', '9', '9', '9', KC_TAB, '9', '9', '9'});  // then the depth, up to 99
  EXPECT_EQ(run_program(), ExitStatus::NOT_ALL_DONE);
  EXPECT_EQ(sounds_started(), 3);
  EXPECT_EQ(tone_events().back().hz, 0);
  const DiveRecord& dive = logbook.divers[0].dives[1];
  EXPECT_EQ(dive.surface_interval, 9999);
  EXPECT_EQ(dive.depth, 99);
}

}  // namespace
