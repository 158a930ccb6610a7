// A new diver logs the first three dives from the keyboard: Enter on the
// empty card, the digits of the profile, Tab between the fields, Esc. The
// logbook screen then shows the figures that the test's own tables give by
// hand, and 'q' 'Y' saves them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/logbook.h"
#include "core/program/program.h"
#include "tests/support/dive_fixture.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_terminal.h"

namespace {

// The tables "reef", small enough to work out by hand:
//   Table 1: depth columns 3, 6, ..., 36 m; group index g (A = 0) ends a dive
//            of up to (g + 1) * (12 - i) minutes in depth column i.
//   Table 2: from starting group index r, the group k steps lower is held
//            after an interval of up to k * 100 + 30 (0:30, 1:30, 2:30, ...).
//   Table 3: depth rows 3, 6, ..., 36 m; group index g carries
//            (g + 1) * (12 - r) minutes into a dive of depth row r.
void write_reef_tables() {
  std::string t1, t2, t3, letters;
  for (int i = 0; i < 12; ++i) t1 += std::to_string(3 * (i + 1)) + " ";
  t1 += "\n";
  for (int g = 0; g < 26; ++g) {
    t1 += static_cast<char>('A' + g);
    for (int i = 0; i < 12; ++i) t1 += " " + std::to_string((g + 1) * (12 - i));
    t1 += "\n";
  }
  for (int c = 0; c < 26; ++c) letters += std::string(1, static_cast<char>('Z' - c)) + " ";
  t2 = letters + "\n";
  for (int r = 0; r < 26; ++r) {
    t2 += static_cast<char>('A' + r);
    for (int c = 0; c < 26; ++c) {
      const int k = c - (25 - r);  // steps below the starting group
      t2 += " " + std::to_string(k < 0 ? 0 : k * 100 + 30);
    }
    t2 += "\n";
  }
  t3 = letters + "\n";
  for (int r = 0; r < 12; ++r) {
    t3 += std::to_string(3 * (r + 1));
    for (int c = 0; c < 26; ++c) t3 += " " + std::to_string((25 - c + 1) * (12 - r));
    t3 += "\n";
  }
  write_file("reef1.tab", t1);
  write_file("reef2.tab", t2);
  write_file("reef3.tab", t3);
}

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
    write_file("tavro.cfg", "TABLE: reef\nDIVER: Ann\nDIVER: Bob\n");
    write_file("Bob.dat", BOB_FILE);
    write_reef_tables();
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
  EXPECT_EQ(run_program(), EXIT_NORMAL);
  EXPECT_EQ(keys_left(), 0);
  const std::vector<ScreenModel>& screens = models_at_key_reads();
  ASSERT_EQ(screens.size(), script_.size());

  // Every digit redraws the card: after "12" the surface interval reads 0:12.
  const ScreenModel& typing = screens[after_two_digits];
  EXPECT_EQ(glyph_rows(typing, 14, 7, 5, 1), Rows{" 0:12"});
  EXPECT_EQ(attribute_rows(typing, 14, 7, 5, 1), Rows{"hhhhh"});

  // After the first dive: its card is complete (grey frame), and the empty
  // card appended behind it already carries figures worked out from it:
  //   dive 1: first of the log, so '-' and (  0'); 18 m is depth column 5
  //     (3, 6, .. 18), whose entries run 7, 14, 21, 28, 35: 30 min ends in E.
  //   the empty card: E after 0:00 stays E (0 <= 0:30); E at 0 m (row 0)
  //     carries 5 * 12 = 60 min; 0 + 60 min in column 0 (12, 24, .., 60) is E.
  const ScreenModel& first = screens[after_first_dive];
  EXPECT_EQ(glyph_rows(first, 14, 2, 15, 1), Rows{"12:00 -     E  "});
  EXPECT_EQ(attribute_rows(first, 14, 3, 7, 1), Rows{"ggggggg"});
  EXPECT_EQ(glyph_rows(first, 32, 2, 15, 7), (Rows{
                                                 " 0:00 E     E  ",
                                                 "■■■■■■■     ■■■",
                                                 "( 60')■     ■  ",
                                                 "      ■     ■  ",
                                                 "      ■     ■  ",
                                                 "      ■  0' ■  ",
                                                 "   0m ■■■■■■■  ",
                                             }));
  EXPECT_EQ(attribute_rows(first, 32, 3, 7, 1), Rows{"......."});  // a new dive's frame

  // The logbook screen before 'q', worked out by hand:
  //   dive 2: E after 1:30 -> column of E is 0:30 < 1:30, next 1:30 >= 1:30:
  //     D. D at 12 m (row 3) carries 4 * 9 = 36 min. 20 + 36 = 56 min in
  //     column 3 (9, 18, .., 54, 63) ends in G.
  //   dive 3: G after 0:45 -> 0:30 < 0:45, 1:30 >= 0:45: F. F at 25 m is row
  //     8 (27 m), 6 * 4 = 24 min. 15 + 24 = 39 min in column 8 (27 m:
  //     4, 8, .., 36, 40) ends in J.
  const ScreenModel& logbook_screen = screens[at_quit];
  EXPECT_EQ(glyph_rows(logbook_screen, 1, 2, 13, 1), Rows{"  Ann        "});
  EXPECT_EQ(glyph_rows(logbook_screen, 14, 2, 15, 7), (Rows{
                                                          "12:00 -     E  ",
                                                          "■■■■■■■     ■■■",
                                                          "(  0')■     ■  ",
                                                          "      ■     ■  ",
                                                          "      ■     ■  ",
                                                          "      ■ 30' ■  ",
                                                          "  18m ■■■■■■■  ",
                                                      }));
  EXPECT_EQ(glyph_rows(logbook_screen, 32, 2, 15, 7), (Rows{
                                                          " 1:30 D     G  ",
                                                          "■■■■■■■     ■■■",
                                                          "( 36')■     ■  ",
                                                          "      ■     ■  ",
                                                          "      ■     ■  ",
                                                          "      ■ 20' ■  ",
                                                          "  12m ■■■■■■■  ",
                                                      }));
  // The cursor marker stands in the third card.
  EXPECT_EQ(glyph_rows(logbook_screen, 50, 2, 15, 7), (Rows{
                                                          " 0:45 F     J  ",
                                                          "■■■■■■■  ■  ■■■",
                                                          "( 24')■ ■■■ ■  ",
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
  // card, which the last walk of the chain also worked out: J after 0:00
  // stays J, J at 0 m carries 10 * 12 = 120 min, 120 min at 3 m is J.
  EXPECT_EQ(read_file("Ann.dat"),
            "Ann 4\n"
            "1200 0 18 30 0 - E\n:lc: Reef\n:dt: \n:tm: \n:\n0 0 0\n:\n0 0 0 0\n:\n" +
                block_text(make_dive(130, 36, 12, 20, EDIT_STATE_COMPLETE, 'D', 'G')) +
                block_text(make_dive(45, 24, 25, 15, EDIT_STATE_COMPLETE, 'F', 'J')) +
                block_text(make_dive(0, 120, 0, 0, EDIT_STATE_NEW, 'J', 'J')) + ".\n");
  EXPECT_EQ(read_file("Bob.dat"), BOB_FILE);
}

}  // namespace
