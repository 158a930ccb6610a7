// The details panel: labels, values, the three comment rows, the frame, and
// the label of the field being edited.
#include "screens/details_panel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/logbook.h"
#include "tests/support/dive_fixture.h"
#include "tests/support/logbook_fixture.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/test_terminal.h"

namespace {

using Rows = std::vector<std::string>;

// The tests draw the panel straight from the logbook, with no keys involved. SetUp gives the dive
// in slot 1 a value in every field the panel shows, and leaves slot 0 a plain dive without them,
// so a panel drawn from the wrong slot would show other text.
class DetailsPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_program_state();
    DiveRecord d = make_dive(100, 0, 10, 20, 0);
    std::strcpy(d.buddy, "Anna");
    d.weight_belt = 7;
    d.tank_volume = 12;
    d.start_pressure = 200;
    d.end_pressure = 50;
    std::strcpy(d.suit, "7mm wet");
    d.air_temperature = 25;
    d.water_temperature = 18;
    d.visibility = 15;
    std::strcpy(d.comment, "Turtle at the wreck");
    set_log(0, "Ann", {make_dive(100, 0, 10, 20, 0), d}, 0);
    logbook.cursor_column = 1;  // the panel shows the cursor slot, slot 1
  }
  // A reference into the logbook, not a copy: a test changes the stored dive through it and the
  // next draw_details_panel() picks the change up.
  DiveRecord& dive() { return logbook.divers[0].dives[1]; }
};

TEST_F(DetailsPanelTest, ShowsEveryLabelAndValueInsideItsFrame) {
  draw_details_panel(0);
  // The panel covers columns 30 to 64 and rows 1 to 18. Its frame is made of blanks with another
  // attribute, so the text picture shows spaces there and the attribute picture below has to prove
  // the frame.
  EXPECT_EQ(glyph_rows(30, 1, 35, 18), (Rows{
                                           "                                   ",
                                           "                                   ",
                                           "  Buddy: Anna                      ",
                                           "                                   ",
                                           "  Weightbelt: 7 kg, Tank: 12 l     ",
                                           "  Start: 200 bar, end: 50 bar      ",
                                           "                                   ",
                                           "  Suit: 7mm wet                    ",
                                           "                                   ",
                                           "  Temp. air: 25 °C, water: 18 °C   ",
                                           "  Visibility: 15 m                 ",
                                           "                                   ",
                                           "  Comment:                         ",
                                           "  Turtle at the wreck              ",
                                           "                                   ",
                                           "                                   ",
                                           "                                   ",
                                           "                                   ",
                                       }));
  EXPECT_EQ(char_at(46, 10), 0xF8);  // the degree sign is the code page 437 byte
  // One row of the attribute picture: a frame cell, 33 inner cells, a frame cell, 35 in all. Field
  // 0 belongs to no label, so no inner cell may differ.
  const std::string inside = "n" + std::string(33, '.') + "n";
  const std::string edge(35, 'n');
  Rows attributes(18, inside);
  attributes.front() = edge;
  attributes.back() = edge;
  EXPECT_EQ(attribute_rows(30, 1, 35, 18), attributes);
  EXPECT_EQ(screen_model().cursor_x, 1);
  EXPECT_EQ(screen_model().cursor_y, 1);
  // Nothing left of the frame was drawn.
  for (int y = 1; y <= 25; ++y) EXPECT_EQ(screen_text(1, y, 29), std::string(29, ' ')) << y;
}

TEST_F(DetailsPanelTest, HighlightsOnlyTheLabelOfTheCurrentField) {
  // Fields 2 to 7 are not in the panel and must highlight nothing here. The columns depend on the
  // values from SetUp: in "Start: 200 bar, end:" the label "end:" begins 16 characters after
  // column 32, so at 48.
  struct Case {
    int field;
    int x, y, width;  // width 0: nothing highlighted
  } cases[] = {
      {0, 0, 0, 0},     {2, 0, 0, 0},    {5, 0, 0, 0},     {7, 0, 0, 0},    {8, 32, 3, 6},
      {9, 32, 5, 11},   {10, 50, 5, 5},  {11, 32, 6, 6},   {12, 48, 6, 4},  {13, 32, 8, 5},
      {14, 32, 10, 10}, {15, 50, 10, 6}, {16, 32, 11, 11}, {17, 32, 13, 8}, {18, 0, 0, 0},
  };
  for (const Case& c : cases) {
    reset_test_terminal();
    draw_details_panel(c.field);
    std::vector<std::pair<int, int>> expected;
    // One pair for each cell, from left to right: x 32 and width 6 give columns 32 to 37. Width 0
    // leaves the list empty, which then demands that no cell is highlighted.
    for (int i = 0; i < c.width; ++i) expected.emplace_back(c.x + i, c.y);
    EXPECT_EQ(highlighted_cells(), expected) << "field " << c.field;
  }
}

TEST_F(DetailsPanelTest, NumbersTakeTheirFormats) {
  // The tank volume is padded to two places, while the weight belt takes as many places as it has
  // digits.
  dive().tank_volume = 7;
  dive().weight_belt = 5;
  draw_details_panel(0);
  EXPECT_EQ(screen_text(32, 5, 28), "Weightbelt: 5 kg, Tank:  7 l");
  dive().weight_belt = 12;  // one place more moves "Tank:" one column on
  draw_details_panel(0);
  EXPECT_EQ(screen_text(32, 5, 30), "Weightbelt: 12 kg, Tank:  7 l ");
  // The longer row must still end before the right edge of the frame, column 64.
  EXPECT_EQ(attr_at(64, 5), 0x70);
}

TEST_F(DetailsPanelTest, CommentRunsOverThreeRowsOf31Characters) {
  const std::string a(31, 'a'), b(31, 'b'), c(31, 'c');
  // A row that the comment does not reach gets two blanks only; the rest of
  // the stale text stays.
  const std::string untouched = "  " + std::string(30, '#');
  // A row takes 31 characters and a blank after them. With 32 characters the last one goes to row
  // 15 and the rest of that row is blanked; 93 characters fill all three rows.
  struct Case {
    std::string comment;
    std::string row14, row15, row16;
  } cases[] = {
      {"", std::string(32, ' '), untouched, untouched},
      {a, a + " ", untouched, untouched},
      {a + "B", a + " ", "B" + std::string(31, ' '), untouched},
      {a + b, a + " ", b + " ", untouched},
      {a + b + c, a + " ", b + " ", c + " "},
  };
  for (const Case& k : cases) {
    reset_test_terminal();
    // Stale text where the rows go, to see what the panel writes over.
    for (int y = 14; y <= 16; ++y) {
      // The marks cover columns 32 to 63, up to the frame. They have to be written after the reset
      // and before the draw, or there would be nothing stale to find.
      move_cursor(32, y);
      print_plain("%s", std::string(32, '#').c_str());
    }
    std::strcpy(dive().comment, k.comment.c_str());
    draw_details_panel(17);
    EXPECT_EQ(screen_text(32, 14, 32), k.row14) << k.comment.size();
    // The length comes from the expected text, since an untouched row is described by its two
    // blanks and the 30 marks after them.
    EXPECT_EQ(screen_text(32, 15, static_cast<int>(k.row15.size())), k.row15) << k.comment.size();
    EXPECT_EQ(screen_text(32, 16, static_cast<int>(k.row16.size())), k.row16) << k.comment.size();
  }
}

// The panel is drawn repeatedly without a reset between the draws, so each shorter value has to
// cover the end of the longer one itself.
TEST_F(DetailsPanelTest, ShorterValuesLeaveNothingStaleBehind) {
  draw_details_panel(0);
  std::strcpy(dive().buddy, "Ann");
  dive().start_pressure = 20;
  // The 32nd 'x' lands alone at the start of row 15. The next draw, with 31, must remove it by the
  // two blanks given to a row that the comment does not reach.
  std::strcpy(dive().comment, std::string(32, 'x').c_str());
  draw_details_panel(0);
  std::strcpy(dive().comment, std::string(31, 'x').c_str());
  draw_details_panel(0);
  EXPECT_EQ(screen_text(32, 3, 12), "Buddy: Ann  ");
  // "200" becoming "20" pulls the whole line one column to the left, so the old last 'r', in
  // column 58, needs a blank over it.
  EXPECT_EQ(screen_text(32, 6, 28), "Start: 20 bar, end: 50 bar  ");
  EXPECT_EQ(screen_text(32, 15, 2), "  ");
}

}  // namespace
