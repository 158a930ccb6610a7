// The logbook screen: dive cards, the rows of both divers, the cursor marker,
// the side panel and the sliding of a row.
#include "screens/logbook_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/logbook.h"
#include "tables/dive_tables.h"
#include "tests/support/dive_fixture.h"
#include "tests/support/logbook_fixture.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/test_terminal.h"

namespace {

using Rows = std::vector<std::string>;

class LogbookScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_program_state(); }
};

TEST_F(LogbookScreenTest, CompleteDiveCardShowsEveryFigureAtItsPlaceInItsColours) {
  // The numbers passed are, in order, the surface interval as hours times 100 plus minutes, the
  // residual nitrogen time, the depth and the bottom time. So 130 prints as 1:30, 0 as (  0'), 5
  // as 5m and 120 as 120'.
  draw_dive_card(14, 2, make_dive(130, 0, 5, 120, EDIT_STATE_COMPLETE, 'C', 'F'));
  EXPECT_EQ(glyph_rows(14, 2, 15, 7), (Rows{
                                          " 1:30 C     F  ",
                                          "■■■■■■■     ■■■",
                                          "(  0')■     ■  ",
                                          "      ■     ■  ",
                                          "      ■     ■  ",
                                          "      ■ 120'■  ",
                                          "   5m ■■■■■■■  ",
                                      }));
  // Grey frame with the gap over the dive on black; the residual nitrogen
  // time in red; nothing highlighted.
  EXPECT_EQ(attribute_rows(14, 2, 15, 7), (Rows{
                                              "...............",
                                              "ggggggg.....ggg",
                                              "rrrrrrg.....g..",
                                              "......g.....g..",
                                              "......g.....g..",
                                              "......g.....g..",
                                              "......ggggggg..",
                                          }));
  // Nothing outside the card's 15 x 7 cells was written.
  EXPECT_EQ(screen_row(1), "");
  // The card covers columns 14 to 28 and rows 2 to 8, so rows 1 and 9 and the cells left and right
  // of its top row are its direct neighbours.
  EXPECT_EQ(screen_row(9), "");
  EXPECT_EQ(screen_text(1, 2, 13), std::string(13, ' '));
  EXPECT_EQ(screen_text(29, 2, 10), std::string(10, ' '));
}

TEST_F(LogbookScreenTest, FiguresFollowTheirFormats) {
  // dx and dy are offsets from the card's top left corner, so the expected places hold wherever
  // the card is drawn.
  struct Case {
    DiveRecord dive;
    int dx, dy;
    std::string text;
    uint8_t attr;
  } cases[] = {
      {make_dive(0, 0, 0, 0, 0), 0, 0, " 0:00", 0x07},
      {make_dive(130, 0, 0, 0, 0), 0, 0, " 1:30", 0x07},
      {make_dive(2359, 0, 0, 0, 0), 0, 0, "23:59", 0x07},
      {make_dive(175, 0, 0, 0, 0), 0, 0, " 1:75", 0x07},  // minutes are not checked
      {make_dive(9999, 0, 0, 0, 0), 0, 0, "99:99", 0x07},
      {make_dive(0, 0, 0, 0, 0), 0, 2, "(  0')", 0x04},
      {make_dive(0, 999, 0, 0, 0), 0, 2, "(999')", 0x04},
      {make_dive(0, 36, 0, 0, 0), 0, 2, "( 36')", 0x04},
      {make_dive(0, 0, 5, 0, 0), 2, 6, " 5m", 0x07},
      {make_dive(0, 0, 99, 0, 0), 2, 6, "99m", 0x07},
      {make_dive(0, 0, 0, 120, 0), 8, 5, "120'", 0x07},
      {make_dive(0, 0, 0, 7, 0), 8, 5, " 7'", 0x07},
  };
  for (const Case& c : cases) {
    // Each case draws at the same place, so the screen is cleared first; otherwise a figure left
    // by the previous case could satisfy the check.
    reset_test_terminal();
    draw_dive_card(32, 12, c.dive);
    const int n = static_cast<int>(c.text.size());
    EXPECT_EQ(screen_text(32 + c.dx, 12 + c.dy, n), c.text);
    // The colour is checked on padding cells too: the leading blank of " 0:00" must carry the
    // figure's attribute just like its digits.
    for (int i = 0; i < n; ++i) EXPECT_EQ(attr_at(32 + c.dx + i, 12 + c.dy), c.attr) << c.text;
  }
}

TEST_F(LogbookScreenTest, RowShowsThreeCardsFromFirstVisibleAndTheName) {
  // The last argument makes slot 1 the first visible one, so slot 0 with its 12:00 is scrolled off
  // to the left and slots 1 to 3 take columns 14, 32 and 50.
  set_log(0, "Ann",
          {make_dive(1200, 0, 18, 30, 0), make_dive(0, 0, 0, 0, 0), make_dive(130, 0, 0, 0, 0),
           make_dive(2359, 999, 0, 0, 0), make_dive(175, 0, 0, 0, 0)},
          1);
  draw_logbook_screen();
  EXPECT_EQ(screen_text(3, 2, 3), "Ann");
  EXPECT_EQ(screen_text(14, 2, 5), " 0:00");  // slot 1
  EXPECT_EQ(screen_text(32, 2, 5), " 1:30");  // slot 2
  EXPECT_EQ(screen_text(50, 2, 5), "23:59");  // slot 3
  EXPECT_EQ(screen_text(50, 4, 6), "(999')");
  EXPECT_EQ(attr_at(50, 4), 0x04);
  EXPECT_EQ(screen_text(65, 2, 16), std::string(16, ' '));  // slot 4 is not shown
  // Diver 1 has no dives: no name and no cards in rows 12 to 18.
  for (int y = 12; y <= 18; ++y) EXPECT_EQ(screen_row(y), "") << y;
}

TEST_F(LogbookScreenTest, ShortRowsShowOnlyTheirCards) {
  // Without a first visible slot given, the row starts at slot 0. The second dive is still new,
  // yet it gets a card as well, with its zeros printed.
  set_log(1, "Bob", {make_dive(100, 0, 10, 20, 0), make_dive(0, 0, 0, 0, EDIT_STATE_NEW)});
  draw_logbook_screen();
  EXPECT_EQ(screen_text(3, 12, 3), "Bob");
  EXPECT_EQ(screen_text(14, 12, 5), " 1:00");
  EXPECT_EQ(screen_text(32, 12, 5), " 0:00");
  for (int y = 12; y <= 18; ++y) EXPECT_EQ(screen_text(50, y, 15), std::string(15, ' ')) << y;
  // Diver 0 has no dives here, so the whole upper band stays empty; drawing diver 1 must not spill
  // upwards.
  for (int y = 1; y <= 10; ++y) EXPECT_EQ(screen_row(y), "") << y;
}

TEST_F(LogbookScreenTest, FreshDiveShowsNoGroupsAndANormalFrame) {
  draw_dive_card(14, 2, make_dive(0, 0, 0, 0, EDIT_STATE_NEW, '-', ' '));
  EXPECT_EQ(char_at(20, 2), '-');
  EXPECT_EQ(char_at(26, 2), ' ');
  EXPECT_EQ(attribute_rows(14, 2, 15, 7), (Rows{
                                              "...............",
                                              "...............",
                                              "rrrrrr.........",
                                              "...............",
                                              "...............",
                                              "...............",
                                              "...............",
                                          }));
  // The attribute picture shows a normal-coloured frame and plain blanks alike, so the block
  // glyph, 0xFE in code page 437, is checked separately to prove that the frame was drawn.
  EXPECT_EQ(char_at(20, 3), 0xFE);
}

TEST_F(LogbookScreenTest, OffTableGroupsShowAsTheirGlyphs) {
  draw_dive_card(14, 2, make_dive(100, 0, 50, 20, 0, 'B', GROUP_OFF_DEPTH));
  draw_dive_card(32, 2, make_dive(100, 0, 10, 900, 0, 'B', GROUP_OFF_TIME));
  // The group after the dive sits 12 columns into the card, hence 14 + 12 = 26 here and 32 + 12 =
  // 44 for the second card. Codes 25 and 15 are control characters in ASCII but have glyphs in
  // code page 437, so they must reach the screen as cells.
  EXPECT_EQ(char_at(26, 2), 25);
  EXPECT_EQ(to_utf8(screen_text(26, 2, 1)), "↓");
  EXPECT_EQ(char_at(44, 2), 15);
  EXPECT_EQ(to_utf8(screen_text(44, 2, 1)), "☼");
  // A line end, which only a damaged data file holds, takes its one cell too.
  draw_dive_card(50, 2, make_dive(100, 0, 10, 20, 0, '\n', '\n'));
  // Both group cells, at offsets 6 and 12, come out blank and the rest of the row keeps its
  // columns.
  EXPECT_EQ(screen_text(50, 2, 15), " 1:00          ");
  // A line end that really moved the cursor could put later output at the left of the next row, so
  // that stretch must still be blank.
  EXPECT_EQ(screen_text(1, 3, 13), std::string(13, ' '));
}

TEST_F(LogbookScreenTest, GroupBeforeKeepsTheColoursOfItsCell) {
  // An attribute holds the background in its high four bits and the text colour in the low four:
  // background 2 and colour 4 give 0x24. The x puts this attribute into the very cell where the
  // group before the dive will go.
  set_text_colour(4);
  set_background(2);
  move_cursor(20, 2);
  print_coloured("x");
  draw_dive_card(14, 2, make_dive(100, 0, 10, 20, 0, 'K', 'L'));
  EXPECT_EQ(char_at(20, 2), 'K');
  // Only the character was replaced. The group before the dive is written without touching the
  // attribute, so it takes on whatever colours the cell had.
  EXPECT_EQ(attr_at(20, 2), 0x24);
  EXPECT_EQ(char_at(26, 2), 'L');
  EXPECT_EQ(attr_at(26, 2), 0x07);  // group_after is coloured output
}

TEST_F(LogbookScreenTest, FreeSlotLeavesItsCardPositionEmpty) {
  set_log(0, "Ann",
          {make_dive(100, 0, 10, 20, 0), make_dive(200, 0, 10, 20, EDIT_STATE_FREE),
           make_dive(300, 0, 10, 20, 0)});
  draw_logbook_screen();
  EXPECT_EQ(screen_text(14, 2, 5), " 1:00");
  // The free slot still uses up its position: the dive behind it stays at column 50 instead of
  // closing up to 32.
  for (int y = 2; y <= 8; ++y) EXPECT_EQ(screen_text(32, y, 15), std::string(15, ' ')) << y;
  EXPECT_EQ(screen_text(50, 2, 5), " 3:00");
}

TEST_F(LogbookScreenTest, FieldMarkHighlightsExactlyOneFigure) {
  // The edit state combines two things: a field number, where 2, 3 and 4 pick the surface
  // interval, the depth and the bottom time, and EDIT_STATE_NEW, which decides the frame colour.
  // Other field numbers, such as 5 and 17, highlight nothing on the card.
  struct Case {
    int edit_state;
    int x, y, width;  // the highlighted figure; width 0: none
    bool grey_frame;
  } cases[] = {
      {EDIT_STATE_NEW + 2, 14, 2, 5, false},
      {EDIT_STATE_NEW + 3, 16, 8, 3, false},
      {EDIT_STATE_NEW + 4, 22, 7, 4, false},
      {2, 14, 2, 5, true},
      {3, 16, 8, 3, true},  // not new: grey frame
      {4, 22, 7, 4, true},
      {EDIT_STATE_NEW + 5, 0, 0, 0, false},
      {EDIT_STATE_NEW + 17, 0, 0, 0, false},
      {EDIT_STATE_NEW, 0, 0, 0, false},
      {0, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    reset_test_terminal();
    draw_dive_card(14, 2, make_dive(130, 12, 18, 120, c.edit_state, 'C', 'F'));
    std::vector<std::pair<int, int>> expected;
    for (int i = 0; i < c.width; ++i) expected.emplace_back(c.x + i, c.y);
    // The complete list of highlighted cells is compared, so a second highlighted figure or one
    // cell too many fails as well as a missing one.
    EXPECT_EQ(highlighted_cells(), expected) << "edit_state " << c.edit_state;
    // Cell (14, 3) is the left end of the frame's top edge and stands for the whole frame: 0x77 is
    // grey on grey, 0x07 the normal colour.
    EXPECT_EQ(attr_at(14, 3), c.grey_frame ? 0x77 : 0x07) << "edit_state " << c.edit_state;
  }
}

TEST_F(LogbookScreenTest, MarkerIsAPlusOfFiveBlocksInTheCursorCard) {
  set_log(0, "Ann", {make_dive(100, 0, 10, 20, 0)});
  set_log(1, "Bob",
          {make_dive(100, 0, 10, 20, 0), make_dive(200, 0, 10, 20, 0), make_dive(0, 0, 0, 0, 256)});
  logbook.current_diver = 1;
  logbook.cursor_column = 1;
  draw_logbook_screen();
  // The snapshot has to be taken before the first marker call, because the loop at the end
  // compares the screen against it.
  const ScreenModel before = screen_model();

  // The marker's 3 x 3 box starts 8 columns and 1 row into the card: 32 + 8 = 40 and 12 + 1 = 13.
  // That centres it between the frame's sides at columns 38 and 44.
  draw_cursor_marker(1);
  // Card column 1 of diver 1: corner (32, 12).
  EXPECT_EQ(glyph_rows(40, 13, 3, 3), (Rows{" ■ ", "■■■", " ■ "}));
  EXPECT_EQ(attribute_rows(40, 13, 3, 3), (Rows{".M.", "MMM", ".M."}));

  // Passing 0 does not erase the marker: the five blocks stay and only their attribute changes.
  draw_cursor_marker(0);
  EXPECT_EQ(glyph_rows(40, 13, 3, 3), (Rows{" ■ ", "■■■", " ■ "}));
  EXPECT_EQ(attribute_rows(40, 13, 3, 3), (Rows{".m.", "mmm", ".m."}));

  // Only those five cells differ from the screen before the marker.
  const std::vector<std::pair<int, int>> plus = {{41, 13}, {40, 14}, {41, 14}, {42, 14}, {41, 15}};
  for (int y = 1; y <= SCREEN_ROWS; ++y)
    for (int x = 1; x <= SCREEN_COLUMNS; ++x) {
      if (std::find(plus.begin(), plus.end(), std::make_pair(x, y)) != plus.end()) continue;
      // The model's arrays count from 0 while screen coordinates count from 1, hence the
      // subtraction.
      EXPECT_EQ(char_at(x, y), before.cells[y - 1][x - 1].ch) << x << "," << y;
      EXPECT_EQ(attr_at(x, y), before.cells[y - 1][x - 1].attr) << x << "," << y;
    }
}

TEST_F(LogbookScreenTest, SidePanelShowsTheCursorDiveAndBlanksAgain) {
  std::vector<DiveRecord> dives;
  for (int i = 0; i < 5; ++i) dives.push_back(make_dive(100, 0, 10, 20, 0));
  std::strcpy(dives[3].location, "lc: Reef");
  std::strcpy(dives[3].date, "dt: 1.5.98");
  std::strcpy(dives[3].time_of_day, "tm: 10:15");
  // With slot 2 first visible and the cursor in column 1, the panel has to show slot 2 + 1 = 3.
  // The texts were therefore put into dives[3], and the number shown is 4, since dives are
  // numbered from 1.
  set_log(1, "Bob", dives, 2);
  logbook.current_diver = 1;
  logbook.cursor_column = 1;  // slot 3: dive number 4
  draw_logbook_screen();

  // The first argument is the panel's top row. The number goes there, the next row stays blank,
  // and place, date and time follow at 2, 3 and 4 rows below.
  draw_side_panel(13, 1, 0);
  EXPECT_EQ(screen_text(1, 13, 13), "    4        ");
  EXPECT_EQ(attribute_rows(4, 13, 3, 1), (Rows{"nnn"}));
  EXPECT_EQ(screen_text(1, 15, 13), "lc: Reef     ");
  EXPECT_EQ(screen_text(1, 16, 13), "dt: 1.5.98   ");
  EXPECT_EQ(screen_text(1, 17, 13), "tm: 10:15    ");
  EXPECT_EQ(screen_text(1, 14, 13), std::string(13, ' '));
  EXPECT_TRUE(highlighted_cells().empty());

  // A 0 as second argument blanks the same five rows over columns 1 to 13 and must also set the
  // number's special colours back to normal.
  draw_side_panel(13, 0, 0);
  for (int y = 13; y <= 17; ++y) {
    EXPECT_EQ(screen_text(1, y, 13), std::string(13, ' ')) << y;
    for (int x = 1; x <= 13; ++x) EXPECT_EQ(attr_at(x, y), 0x07) << x << "," << y;
  }
  EXPECT_EQ(screen_text(3, 12, 3), "Bob");  // the name row above is untouched
  // Column 14 is the first cell right of the panel and belongs to the frame of Bob's first card;
  // blanking one column too far would cut into it.
  EXPECT_EQ(screen_text(14, 13, 1), "■"_cp);
}

TEST_F(LogbookScreenTest, SidePanelHighlightsItsLineForFieldsFiveToSeven) {
  set_log(0, "Ann", {make_dive(100, 0, 10, 20, 0)});
  for (int field : {0, 2, 5, 6, 7, 8}) {
    reset_test_terminal();
    draw_side_panel(8, 1, field);
    std::vector<std::pair<int, int>> expected;
    // With the panel's top at row 8, the place line is row 10, so fields 5, 6 and 7 map to rows
    // 10, 11 and 12. The other fields leave the expected list empty.
    if (field >= 5 && field <= 7)
      for (int x = 1; x <= 5; ++x) expected.emplace_back(x, 10 + field - 5);  // "lc: " + blank
    EXPECT_EQ(highlighted_cells(), expected) << "field " << field;
  }
}

TEST_F(LogbookScreenTest, EmptyRowGetsTheMarkerAndTheSidePanelOfSlotOne) {
  set_log(0, "Ann", {make_dive(100, 0, 10, 20, 0)});
  // The name is written directly, without adding a dive, which gives a diver who has a name but an
  // empty row.
  std::strcpy(logbook.divers[1].diver_name, "Bob");
  logbook.current_diver = 1;
  logbook.cursor_column = 0;
  draw_logbook_screen();
  draw_cursor_marker(1);
  draw_side_panel(13, 1, 0);
  // Cursor column 0 puts the marker at 14 + 8 = 22 even though there is no card underneath it.
  EXPECT_EQ(glyph_rows(22, 13, 3, 3), (Rows{" ■ ", "■■■", " ■ "}));
  EXPECT_EQ(attr_at(23, 13), 0x8F);
  EXPECT_EQ(screen_text(1, 13, 8), "    1   ");
  for (int y = 15; y <= 17; ++y) EXPECT_EQ(screen_text(1, y, 13), std::string(13, ' ')) << y;
  EXPECT_EQ(screen_text(3, 12, 3), "   ");  // no name without a card
}

// Each test starts from a screen already drawn with slots 1 to 3, then slides it and draws the
// entering card itself, because the slide only moves cells that are on the screen.
class SlideTest : public LogbookScreenTest {
 protected:
  // Diver 0 with five complete dives whose surface intervals tell them apart.
  void SetUp() override {
    // This override replaces the base version, so the reset has to be called explicitly, and
    // before the logbook is filled.
    LogbookScreenTest::SetUp();
    std::vector<DiveRecord> dives;
    // Slot i shows i + 1 hours, i minutes of residual nitrogen time, 10 + i metres and 20 + i
    // minutes; slot 4, for example, reads 5:00, (  4'), 14m and 24'.
    for (int i = 0; i < 5; ++i) dives.push_back(make_dive(100 * (i + 1), i, 10 + i, 20 + i, 0));
    // Starting at slot 1 leaves one hidden dive on each side, slot 0 and slot 4, so both
    // directions have a card to bring in.
    set_log(0, "Ann", dives, 1);
    set_log(1, "Bob", {make_dive(900, 0, 10, 20, 0)});
    draw_logbook_screen();
  }
  // The seven rows of a card, glyphs and attributes.
  static std::pair<Rows, Rows> card_at(int x) {
    return {glyph_rows(x, 2, 15, 7), attribute_rows(x, 2, 15, 7)};
  }
};

TEST_F(SlideTest, LeftMovesTheTwoLaterCardsAndLeavesRoomForTheNextDive) {
  // The cards are recorded before the slide, since afterwards their old places hold something
  // else.
  const auto second = card_at(32);
  const auto third = card_at(50);
  const Rows lower = glyph_rows(1, 12, 80, 7);
  scroll_card_row(0, -1);
  EXPECT_EQ(card_at(14), second);
  EXPECT_EQ(card_at(32), third);
  EXPECT_EQ(screen_text(3, 2, 3), "Ann");  // column 13 and left of it stay
  EXPECT_EQ(glyph_rows(1, 12, 80, 7), lower);
  // The entering card, drawn by the caller after the slide.
  draw_dive_card(50, 2, logbook.divers[0].dives[4]);
  EXPECT_EQ(screen_text(50, 2, 5), " 5:00");
  EXPECT_EQ(screen_text(50, 4, 6), "(  4')");
  EXPECT_EQ(card_at(50).second, third.second);  // same colours as any complete card
}

TEST_F(SlideTest, RightMovesTheTwoEarlierCardsAndLeavesRoomForThePreviousDive) {
  const auto first = card_at(14);
  const auto second = card_at(32);
  scroll_card_row(0, +1);
  EXPECT_EQ(card_at(32), first);
  EXPECT_EQ(card_at(50), second);
  // A card moved right from column 50 would start at 68; nothing of it may show up beyond column
  // 64, where the last card position ends.
  for (int y = 2; y <= 8; ++y) EXPECT_EQ(screen_text(65, y, 16), std::string(16, ' ')) << y;
  draw_dive_card(14, 2, logbook.divers[0].dives[0]);
  EXPECT_EQ(screen_text(14, 2, 5), " 1:00");
  EXPECT_EQ(screen_text(16, 8, 3), "10m");
  EXPECT_EQ(screen_text(3, 2, 3), "Ann");
}

// An eleven-letter name fills columns 3 to 13, up to the first card. A slide
// in either direction, on either row, copies none of its letters along the
// row: the cards' band holds only the cards that stay and blanks, and the
// name and what lies left of it stay as they were.
TEST_F(SlideTest, AnElevenLetterNameStaysWholeAndIsNotCopiedByASlide) {
  for (int diver = 0; diver < 2; ++diver) {
    for (int direction : {-1, +1}) {
      SCOPED_TRACE("diver " + std::to_string(diver) + ", direction " + std::to_string(direction));
      // The base reset is called by name so that each of the four combinations starts on an empty
      // screen, without the names and cards SlideTest would draw.
      LogbookScreenTest::SetUp();
      std::vector<DiveRecord> dives;
      for (int i = 0; i < 5; ++i) dives.push_back(make_dive(100 * (i + 1), i, 10 + i, 20 + i, 0));
      set_log(0, "Maximiliana", dives, 1);
      set_log(1, "Bartholomew", dives, 1);
      const std::string name = diver == 0 ? "Maximiliana" : "Bartholomew";
      const int top = card_row_of(diver);
      draw_logbook_screen();
      EXPECT_EQ(screen_text(1, top, 13), "  " + name);
      const Rows other = glyph_rows(1, card_row_of(1 - diver), 80, 7);
      // Two cards and the gap between them are 15 + 3 + 15 = 33 columns. A slide to the left keeps
      // columns 32 to 64, one to the right keeps 14 to 46.
      const Rows staying = glyph_rows(direction < 0 ? 32 : 14, top, 33, 7);

      scroll_card_row(diver, direction);

      EXPECT_EQ(glyph_rows(direction < 0 ? 14 : 32, top, 33, 7), staying);
      // The freed room is one card plus one gap, 18 columns: 47 to 64 after a slide to the left,
      // 14 to 31 after one to the right.
      const int freed = direction < 0 ? 47 : 14;  // the room for the entering card
      for (int y = top; y < top + 7; ++y) {
        EXPECT_EQ(screen_text(freed, y, 18), std::string(18, ' ')) << y;
        EXPECT_EQ(screen_text(65, y, 16), std::string(16, ' ')) << y;
        // Blank characters alone could still hide grey frame cells or other leftover colours, so
        // the attributes must be normal too.
        EXPECT_EQ(attribute_rows(freed, y, 18, 1), Rows{std::string(18, '.')}) << y;
      }
      EXPECT_EQ(screen_text(1, top, 13), "  " + name);
      EXPECT_EQ(glyph_rows(1, card_row_of(1 - diver), 80, 7), other);
    }
  }
}

// Names of 12 or more characters and figures wider than their places would
// run into the card: the name is cut to columns 3 to 13 and a figure that does
// not fit shows its place filled with '*'.
TEST_F(LogbookScreenTest, LongNamesAndWideFiguresStayInTheirPlaces) {
  // The values lie on both sides of what fits: 999 minutes fits its three places while 1000 does
  // not, -5 fits while 1200 does not, and 12345 would need three digits for the hours.
  set_log(0, "Bartholomew-Smith-Jones",
          {make_dive(12345, 1200, 100, 999, 0, 'A', 'B'),
           make_dive(-130, -5, -20, 1000, 0, 'C', 'D'), make_dive(32767, -32768, 1234, -32768, 0)});
  draw_logbook_screen();
  // The name ends at column 13 and the first card begins at 14, so the cut name and the starred
  // interval touch without overlapping.
  EXPECT_EQ(screen_text(1, 2, 18), "  Bartholomew**:**");
  EXPECT_EQ(glyph_rows(14, 2, 15, 7), (Rows{
                                          "**:** A     B  ",
                                          "■■■■■■■     ■■■",
                                          "(***')■     ■  ",
                                          "      ■     ■  ",
                                          "      ■     ■  ",
                                          "      ■ 999'■  ",
                                          "  100m■■■■■■■  ",
                                      }));
  EXPECT_EQ(screen_text(32, 2, 5), "**:**");
  EXPECT_EQ(screen_text(32, 4, 6), "( -5')");
  // A depth normally ends one column short of the frame. A three-character number such as -20 or
  // 100 uses that spare column, and 1234 is the first here to be starred.
  EXPECT_EQ(screen_text(34, 8, 4), "-20m");
  // The frame block is read along with the figure, at 32 + 12 = 44, to show that the overflow did
  // not overwrite it.
  EXPECT_EQ(screen_text(40, 7, 5), "***'"_cp + std::string("■"_cp));
  EXPECT_EQ(screen_text(50, 4, 7), "(***')"_cp + std::string("■"_cp));
  EXPECT_EQ(screen_text(52, 8, 5), "***m"_cp + std::string("■"_cp));
  EXPECT_EQ(screen_text(58, 7, 5), "***'"_cp + std::string("■"_cp));
  EXPECT_EQ(screen_text(65, 2, 16), std::string(16, ' '));
}

}  // namespace
