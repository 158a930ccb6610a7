// A new diver logs the first three dives from the keyboard: Enter on the
// empty card, the digits of the profile, Tab between the fields, Esc. The
// logbook screen then shows the figures that the tests' table set gives by
// hand (table_fixture.h), and 'q' 'Y' saves them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/logbook.h"
#include "program/program.h"
#include "tests/support/dive_fixture.h"
#include "tests/support/logbook_fixture.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/table_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_terminal.h"

namespace {

// Bob already has a log: one complete dive and the empty card after it.
const std::string BOB_FILE =
    "Bob 2\n"
    "100 0 10 20 0 - D\n:lc: Pier\n:dt: 2.5.98\n:tm: 9:00\n:Ann\n10 200 50\n:5mm\n6 24 19 12\n"
    ":Calm\n" +
    block_text(fresh_dive()) + ".\n";

std::vector<int> keys_of(const std::string& text) {
  return std::vector<int>(text.begin(), text.end());
}

class KeyboardLogging : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_test_terminal();
    write_fixture_config();
    write_file("Bob.dat", BOB_FILE);
    write_fixture_tables();
  }

  // Appends keys to the script and returns the index of the first of them
  // among all key reads.
  size_t add(const std::vector<int>& keys) {
    const size_t at = script_.size();
    script_.insert(script_.end(), keys.begin(), keys.end());
    return at;
  }

  std::vector<int> script_;
  TempDir dir_;
};

using Rows = std::vector<std::string>;

TEST_F(KeyboardLogging, NewDiverLogsThreeDivesAndSavesThem) {
  ASSERT_FALSE(file_exists("Ann.dat"));
  add({'Y'});  // "Create new diver 'Ann'? (Y/N)"
  // Dive 1 on the empty card: 12:00 on the surface, 18 m, 30 min, at the reef.
  add({KC_ENTER, '1', '2'});
  const size_t after_two_digits = add(keys_of("00"));
  add({KC_TAB});
  add(keys_of("18"));
  add({KC_TAB});
  add(keys_of("30"));
  add({KC_TAB});
  add(keys_of("Reef"));
  add({KC_ESC});
  // Dive 2 on the card that the first one appended: 1:30, 12 m, 20 min.
  const size_t after_first_dive = add({KC_RIGHT});
  add({KC_ENTER});
  add(keys_of("130"));
  add({KC_TAB});
  add(keys_of("12"));
  add({KC_TAB});
  add(keys_of("20"));
  add({KC_ESC});
  // Dive 3: 0:45, 25 m, 15 min.
  add({KC_RIGHT, KC_ENTER});
  add(keys_of("45"));
  add({KC_TAB});
  add(keys_of("25"));
  add({KC_TAB});
  add(keys_of("15"));
  add({KC_ESC});
  const size_t at_quit = add({'q'});
  add({'Y'});
  for (int k : script_) script_key(k);

  record_screens_at_key_reads(true);
  EXPECT_EQ(run_program(), ExitStatus::DONE);
  EXPECT_EQ(keys_left(), 0);
  const std::vector<ScreenModel>& screens = models_at_key_reads();
  ASSERT_EQ(screens.size(), script_.size());

  // Every digit redraws the card: after "12" the surface interval reads 0:12.
  const ScreenModel& typing = screens[after_two_digits];
  EXPECT_EQ(glyph_rows(typing, 14, 7, 5, 1), Rows{" 0:12"});
  EXPECT_EQ(attribute_rows(typing, 14, 7, 5, 1), Rows{"hhhhh"});

  // After the first dive: its card is complete (grey frame), and the empty
  // card appended behind it already carries figures worked out from it:
  //   dive 1: first of the log, so '-' and (  0'); 18 m is depth column 4
  //     (10, 12, .. 18), whose entries run 8, 16, 24, 32: 30 min ends in D.
  //   the empty card: D after 0:00 stays D (0 <= 1:00); D at 0 m (the first
  //     row, 10 m) carries 4 * 1 = 4 min; 0 + 4 min in column 0 (12, 24, ..)
  //     is A.
  const ScreenModel& first = screens[after_first_dive];
  EXPECT_EQ(glyph_rows(first, 14, 2, 15, 1), Rows{"12:00 -     D  "});
  EXPECT_EQ(attribute_rows(first, 14, 3, 7, 1), Rows{"ggggggg"});
  EXPECT_EQ(glyph_rows(first, 32, 2, 15, 7), (Rows{
                                                 " 0:00 D     A  ",
                                                 "■■■■■■■     ■■■",
                                                 "(  4')■     ■  ",
                                                 "      ■     ■  ",
                                                 "      ■     ■  ",
                                                 "      ■  0' ■  ",
                                                 "   0m ■■■■■■■  ",
                                             }));
  EXPECT_EQ(attribute_rows(first, 32, 3, 7, 1), Rows{"......."});  // a new dive's frame

  // The logbook screen before 'q', worked out by hand:
  //   dive 2: D after 1:30 -> D's own entry 1:00 < 1:30, C's 2:00 >= 1:30:
  //     C. C at 12 m (row 1) carries 3 * 2 = 6 min. 20 + 6 = 26 min in
  //     column 1 (12 m: 11, 22, 33) ends in C.
  //   dive 3: C after 0:45 stays C (0:45 <= 1:00). C at 25 m takes the 26 m
  //     row (row 8), 3 * 9 = 27 min. 15 + 27 = 42 min in column 8 (26 m:
  //     4, 8, .., 40, 44) ends in K.
  const ScreenModel& logbook_screen = screens[at_quit];
  EXPECT_EQ(glyph_rows(logbook_screen, 1, 2, 13, 1), Rows{"  Ann        "});
  EXPECT_EQ(glyph_rows(logbook_screen, 14, 2, 15, 7), (Rows{
                                                          "12:00 -     D  ",
                                                          "■■■■■■■     ■■■",
                                                          "(  0')■     ■  ",
                                                          "      ■     ■  ",
                                                          "      ■     ■  ",
                                                          "      ■ 30' ■  ",
                                                          "  18m ■■■■■■■  ",
                                                      }));
  EXPECT_EQ(glyph_rows(logbook_screen, 32, 2, 15, 7), (Rows{
                                                          " 1:30 C     C  ",
                                                          "■■■■■■■     ■■■",
                                                          "(  6')■     ■  ",
                                                          "      ■     ■  ",
                                                          "      ■     ■  ",
                                                          "      ■ 20' ■  ",
                                                          "  12m ■■■■■■■  ",
                                                      }));
  // The cursor marker stands in the third card.
  EXPECT_EQ(glyph_rows(logbook_screen, 50, 2, 15, 7), (Rows{
                                                          " 0:45 C     K  ",
                                                          "■■■■■■■  ■  ■■■",
                                                          "( 27')■ ■■■ ■  ",
                                                          "      ■  ■  ■  ",
                                                          "      ■     ■  ",
                                                          "      ■ 15' ■  ",
                                                          "  25m ■■■■■■■  ",
                                                      }));
  EXPECT_EQ(attribute_rows(logbook_screen, 50, 2, 15, 7), (Rows{
                                                              "...............",
                                                              "ggggggg..M..ggg",
                                                              "rrrrrrg.MMM.g..",
                                                              "......g..M..g..",
                                                              "......g.....g..",
                                                              "......g.....g..",
                                                              "......ggggggg..",
                                                          }));
  // The side panel of dive 3 and Bob's row, loaded from his file.
  EXPECT_EQ(
      glyph_rows(logbook_screen, 1, 3, 13, 5),
      (Rows{"    3        ", "             ", "lc:          ", "dt:          ", "tm:          "}));
  EXPECT_EQ(glyph_rows(logbook_screen, 1, 12, 36, 1), Rows{"  Bob         1:00 -     D      0:00"});

  EXPECT_EQ(screen_row(8), "Saving dive data... ok.");
  // Ann's first file: the three dives with their figures, then the empty
  // card, which the last walk of the chain also worked out: K after 0:00
  // stays K, K at 0 m carries 11 * 1 = 11 min, 11 min at 10 m is A.
  EXPECT_EQ(read_file("Ann.dat"),
            "Ann 4\n"
            "1200 0 18 30 0 - D\n:lc: Reef\n:dt: \n:tm: \n:\n0 0 0\n:\n0 0 0 0\n:\n" +
                block_text(make_dive(130, 6, 12, 20, EDIT_STATE_COMPLETE, 'C', 'C')) +
                block_text(make_dive(45, 27, 25, 15, EDIT_STATE_COMPLETE, 'C', 'K')) +
                block_text(make_dive(0, 11, 0, 0, EDIT_STATE_NEW, 'K', 'A')) + ".\n");
  EXPECT_EQ(read_file("Bob.dat"), BOB_FILE);
}

}  // namespace
