// The console operations on the 80x25 screen model.
#include "console/console.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_terminal.h"

namespace {

// The screen, keys, clock and tones are reached through free functions and outlive a test, so each
// test starts by resetting them.
class ScreenModelTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_test_terminal(); }
};

int cursor_x() {
  return screen_model().cursor_x;
}
int cursor_y() {
  return screen_model().cursor_y;
}
uint8_t current_attribute() {
  return screen_model().attribute;
}

// Fills the screen with a different character on every row ('A' on row 1...).
void fill_rows() {
  for (int y = 1; y <= SCREEN_ROWS; ++y) {
    move_cursor(1, y);
    // One column short of the full width: a character in column 80 would move the cursor on to the
    // next row, and on row 25 that would scroll row 1 away. Column 80 stays blank, and row 25
    // holds 'Y' ('A' + 24).
    print_coloured("%s", std::string(SCREEN_COLUMNS - 1, static_cast<char>('A' + y - 1)).c_str());
  }
}

TEST_F(ScreenModelTest, StartsBlankInLightGreyOnBlackWithTheCursorHome) {
  EXPECT_EQ(current_attribute(), 0x07);
  EXPECT_EQ(cursor_x(), 1);
  EXPECT_EQ(cursor_y(), 1);
  for (int y = 1; y <= SCREEN_ROWS; ++y)
    for (int x = 1; x <= SCREEN_COLUMNS; ++x) {
      // ASSERT rather than EXPECT, so a wrong screen stops at its first bad cell instead of
      // reporting up to 2000.
      ASSERT_EQ(char_at(x, y), ' ');
      ASSERT_EQ(attr_at(x, y), 0x07);
    }
}

TEST_F(ScreenModelTest, PrintColouredWritesInTheCurrentAttributeAndMovesTheCursor) {
  set_text_colour(4);
  move_cursor(10, 5);
  print_coloured("(%3d')", 7);
  EXPECT_EQ(screen_text(10, 5, 6), "(  7')");
  for (int x = 10; x < 16; ++x) EXPECT_EQ(attr_at(x, 5), 0x04) << x;
  EXPECT_EQ(attr_at(9, 5), 0x07);
  EXPECT_EQ(attr_at(16, 5), 0x07);
  EXPECT_EQ(cursor_x(), 16);
  EXPECT_EQ(cursor_y(), 5);
}

TEST_F(ScreenModelTest, FormatsTheUsualConversions) {
  move_cursor(1, 1);
  // "%.2d" pads 5 with a zero to "05"; "%5.2s" first cuts "xyz" to "xy", then sets it
  // right-aligned in five columns.
  print_coloured("%2d:%.2d|%-5s|%c|%5.2s|%-3d|%d", 1, 5, "ab", 'x', "xyz", 7, -12);
  EXPECT_EQ(screen_row(1), " 1:05|ab   |x|   xy|7  |-12");
}

TEST_F(ScreenModelTest, PrintPlainKeepsTheAttributesOfTheCells) {
  // Background 15 is cut to three bits, 7, and stands in the high half of the attribute; with
  // foreground 0 the five cells get 0x70.
  set_background(15);
  set_text_colour(0);
  move_cursor(3, 2);
  print_coloured("     ");  // black on light grey
  set_text_colour(4);       // plain output ignores this
  move_cursor(3, 2);
  print_plain("ab");
  EXPECT_EQ(screen_text(3, 2, 5), "ab   ");
  EXPECT_EQ(attr_at(3, 2), 0x70);
  EXPECT_EQ(attr_at(4, 2), 0x70);
  // Cells that were never coloured keep the normal attribute.
  move_cursor(20, 2);
  print_plain("cd");
  EXPECT_EQ(attr_at(20, 2), 0x07);
}

TEST_F(ScreenModelTest, LineFeedGoesToColumnOneOfTheNextRow) {
  move_cursor(30, 4);
  print_coloured("ab\ncd");
  EXPECT_EQ(screen_text(30, 4, 2), "ab");
  EXPECT_EQ(screen_text(1, 5, 2), "cd");
  EXPECT_EQ(cursor_x(), 3);
  EXPECT_EQ(cursor_y(), 5);
  move_cursor(7, 9);
  // Two line feeds from row 9 lead to row 11, and the column goes back from 7 to 1 without a
  // carriage return.
  print_plain("\n\nx");
  EXPECT_EQ(char_at(1, 11), 'x');
}

TEST_F(ScreenModelTest, TextWrapsAfterColumnEighty) {
  set_text_colour(2);
  move_cursor(78, 3);
  print_coloured("abcde");
  EXPECT_EQ(screen_text(78, 3, 3), "abc");
  EXPECT_EQ(screen_text(1, 4, 2), "de");
  EXPECT_EQ(attr_at(1, 4), 0x02);
  EXPECT_EQ(cursor_x(), 3);
  EXPECT_EQ(cursor_y(), 4);
}

TEST_F(ScreenModelTest, WritingColumnEightyLeavesTheCursorAtTheStartOfTheNextRow) {
  move_cursor(80, 3);
  // The wrap happens as soon as column 80 is written, not when the next character comes.
  print_plain("z");
  EXPECT_EQ(char_at(80, 3), 'z');
  EXPECT_EQ(cursor_x(), 1);
  EXPECT_EQ(cursor_y(), 4);
}

TEST_F(ScreenModelTest, ALineFeedOnTheLastRowScrollsTheScreenUp) {
  fill_rows();
  // Only the background changes; the start foreground 7 stays, so the row scrolled in has
  // attribute 0x17.
  set_background(1);
  move_cursor(5, 25);
  print_coloured("\nnew");
  EXPECT_EQ(screen_text(1, 1, 3), "BBB");  // row 1 is gone
  EXPECT_EQ(screen_text(1, 24, 3), "YYY");
  EXPECT_EQ(screen_text(1, 25, 4), "new ");
  // The row that came in is blank in the current attribute.
  EXPECT_EQ(attr_at(80, 25), 0x17);
  EXPECT_EQ(cursor_x(), 4);
  EXPECT_EQ(cursor_y(), 25);
}

TEST_F(ScreenModelTest, WrappingPastTheBottomRightCellScrolls) {
  fill_rows();
  move_cursor(79, 25);
  // "12" fills columns 79 and 80 of row 25. Passing the last cell scrolls the screen, which lifts
  // "12" to row 24 beside the Ys, and "345" starts the new bottom row.
  print_coloured("12345");
  EXPECT_EQ(screen_text(79, 24, 2), "12");
  EXPECT_EQ(screen_text(1, 25, 3), "345");
  EXPECT_EQ(screen_text(1, 24, 3), "YYY");
  EXPECT_EQ(screen_text(1, 23, 3), "XXX");
  EXPECT_EQ(screen_text(1, 1, 3), "BBB");
}

TEST_F(ScreenModelTest, SetTextColourTakesForegroundAndBlinkAndKeepsTheBackground) {
  // The attribute byte holds the foreground in bits 0 to 3, the background in bits 4 to 6 and
  // blink in bit 7. Colour 143 is 128 + 15, so over background 7 it gives 0xFF.
  set_background(15);
  set_text_colour(128);  // blinking black
  EXPECT_EQ(current_attribute(), 0xF0);
  set_text_colour(143);  // blinking white
  EXPECT_EQ(current_attribute(), 0xFF);
  set_text_colour(4);  // red, blink off
  EXPECT_EQ(current_attribute(), 0x74);
  set_text_colour(0x1C);  // only the low four bits and bit 7 count
  EXPECT_EQ(current_attribute(), 0x7C);
}

TEST_F(ScreenModelTest, SetBackgroundTakesThreeBitsSoFifteenIsLightGrey) {
  set_text_colour(128 + 14);
  // A change of background leaves the foreground 14 and the blink bit as they were.
  set_background(15);
  EXPECT_EQ(current_attribute(), 0x80 | 0x70 | 14);
  set_background(0);
  EXPECT_EQ(current_attribute(), 0x80 | 14);
  set_background(9);  // 9 & 7 is blue
  EXPECT_EQ(current_attribute(), 0x80 | 0x10 | 14);
}

TEST_F(ScreenModelTest, NormalVideoGivesTheStartAttribute) {
  set_text_colour(143);
  set_background(15);
  normal_video();
  EXPECT_EQ(current_attribute(), NORMAL_ATTRIBUTE);
}

TEST_F(ScreenModelTest, ClearScreenBlanksInTheCurrentAttributeAndHomesTheCursor) {
  fill_rows();
  set_background(15);
  set_text_colour(0);
  move_cursor(40, 20);
  clear_screen();
  EXPECT_EQ(cursor_x(), 1);
  EXPECT_EQ(cursor_y(), 1);
  for (int y = 1; y <= SCREEN_ROWS; ++y)
    for (int x = 1; x <= SCREEN_COLUMNS; ++x) {
      ASSERT_EQ(char_at(x, y), ' ') << x << "," << y;
      ASSERT_EQ(attr_at(x, y), 0x70) << x << "," << y;
    }
}

TEST_F(ScreenModelTest, MoveCursorStaysOnTheScreen) {
  move_cursor(0, 0);
  EXPECT_EQ(cursor_x(), 1);
  EXPECT_EQ(cursor_y(), 1);
  // A position off the screen is held at the nearest edge, not ignored: the cursor was at 1,1 and
  // goes to 80,25.
  move_cursor(81, 26);
  EXPECT_EQ(cursor_x(), 80);
  EXPECT_EQ(cursor_y(), 25);
}

TEST_F(ScreenModelTest, CharactersAboveAsciiAndControlCodesAreStoredAsBytes) {
  move_cursor(1, 1);
  // The _cp suffix turns the UTF-8 literal into code page 437, one byte for each frame character,
  // so the five characters take five cells and the cursor ends in column 6.
  print_coloured("%s%c%c", "╔═╗"_cp, 25, 15);
  EXPECT_EQ(char_at(1, 1), 0xC9);
  EXPECT_EQ(char_at(2, 1), 0xCD);
  EXPECT_EQ(char_at(3, 1), 0xBB);
  EXPECT_EQ(char_at(4, 1), 25);  // shown as the arrow, not acted on
  EXPECT_EQ(char_at(5, 1), 15);
  EXPECT_EQ(cursor_x(), 6);
}

// ---- move_rectangle ------------------------------------------------------------

// Row y as "char+attribute-digit" pairs over columns left..right.
std::string cells(int left, int right, int y) {
  std::string s;
  for (int x = left; x <= right; ++x) {
    s.push_back(static_cast<char>(char_at(x, y)));
    // Only the foreground's four bits are taken, and they make a digit only for colours up to 9;
    // the tests here use 1 to 5.
    s.push_back(static_cast<char>('0' + (attr_at(x, y) & 15)));
  }
  return s;
}

void put(int x, int y, const char* text, int colour) {
  set_text_colour(colour);
  move_cursor(x, y);
  print_coloured("%s", text);
}

TEST_F(ScreenModelTest, MoveRectangleOneColumnRightOverItself) {
  put(13, 2, "abcdef", 1);
  put(13, 3, "ghijkl", 2);
  // Source and target overlap by five columns. Copying from left to right would read cells already
  // overwritten and smear 'a' along the row. Column 13 is not blanked, so 'a' and 'g' stand twice.
  move_rectangle(13, 2, 18, 3, 14, 2);
  EXPECT_EQ(cells(13, 19, 2), "a1a1b1c1d1e1f1");
  EXPECT_EQ(cells(13, 19, 3), "g2g2h2i2j2k2l2");
}

TEST_F(ScreenModelTest, MoveRectangleOneColumnLeftOverItself) {
  put(15, 2, "abcdef", 1);
  put(15, 3, "ghijkl", 2);
  // The opposite overlap: here copying from right to left would smear the last letter. Column 20
  // keeps its old 'f' and 'l'.
  move_rectangle(15, 2, 20, 3, 14, 2);
  EXPECT_EQ(cells(14, 20, 2), "a1b1c1d1e1f1f1");
  EXPECT_EQ(cells(14, 20, 3), "g2h2i2j2k2l2l2");
}

TEST_F(ScreenModelTest, MoveRectangleUpAndDownOverItself) {
  put(1, 10, "one", 3);
  put(1, 11, "two", 4);
  put(1, 12, "six", 5);
  // The same hazard between rows: copied from the top down, "one" would overwrite "two" before
  // that was moved.
  move_rectangle(1, 10, 3, 12, 1, 11);  // down by one
  EXPECT_EQ(cells(1, 3, 10), "o3n3e3");
  EXPECT_EQ(cells(1, 3, 11), "o3n3e3");
  EXPECT_EQ(cells(1, 3, 12), "t4w4o4");
  EXPECT_EQ(cells(1, 3, 13), "s5i5x5");
  move_rectangle(1, 11, 3, 13, 1, 10);  // and back up
  EXPECT_EQ(cells(1, 3, 10), "o3n3e3");
  EXPECT_EQ(cells(1, 3, 11), "t4w4o4");
  EXPECT_EQ(cells(1, 3, 12), "s5i5x5");
  EXPECT_EQ(cells(1, 3, 13), "s5i5x5");
}

TEST_F(ScreenModelTest, EighteenSingleColumnMovesSlideACardRowByOneCard) {
  // Cards of 15 columns stand 18 apart; the slide the logbook screen makes.
  put(14, 2, "card-zero......", 1);
  put(32, 2, "card-one.......", 2);
  put(50, 2, "card-two.......", 3);
  // Columns 15 to 68 are 54 wide, three card steps of 18. Each move overwrites column 14, so card
  // zero disappears cell by cell, while the blanks right of card two follow it in and leave
  // columns 50 to 68 empty.
  for (int i = 0; i < 18; ++i) move_rectangle(15, 2, 68, 8, 14, 2);
  EXPECT_EQ(screen_text(14, 2, 15), "card-one.......");
  EXPECT_EQ(attr_at(14, 2), 0x02);
  EXPECT_EQ(screen_text(32, 2, 15), "card-two.......");
  EXPECT_EQ(attr_at(32, 2), 0x03);
  EXPECT_EQ(screen_text(50, 2, 19), std::string(19, ' '));
}

TEST_F(ScreenModelTest, MoveRectangleOffTheScreenMovesNothing) {
  fill_rows();
  const std::string before = screen_dump();
  // A rectangle that does not fit is refused whole, not clipped: a move cut off at the bottom edge
  // would put the Xs of row 24 over the Ys of row 25.
  move_rectangle(70, 1, 80, 2, 71, 1);  // would reach column 81
  move_rectangle(1, 24, 5, 25, 1, 25);  // would reach row 26
  move_rectangle(0, 1, 5, 2, 1, 1);     // starts off the screen
  move_rectangle(5, 1, 4, 2, 1, 1);     // right of its left edge
  EXPECT_EQ(screen_dump(), before);
}

// ---- Keys, tones and time --------------------------------------------------------

TEST_F(ScreenModelTest, AnExtendedKeyIsReadAsZeroThenItsScanCode) {
  script_keys({KC_F1, 'a', KC_DEL});
  EXPECT_EQ(read_key_code(), 0);
  EXPECT_EQ(read_key_code(), 59);
  EXPECT_EQ(read_key_code(), 'a');
  EXPECT_EQ(read_key_code(), 0);
  EXPECT_EQ(read_key_code(), 83);
  // Five reads but three keys: an extended key counts once although it is read in two halves.
  EXPECT_EQ(keys_read(), 3);
  EXPECT_FALSE(console_input_ended());
}

TEST_F(ScreenModelTest, TheEndOfInputReadsAsEscFromThenOn) {
  script_keys({'x'});
  EXPECT_EQ(read_key_code(), 'x');
  EXPECT_FALSE(console_input_ended());
  EXPECT_EQ(read_key_code(), KC_ESC);
  EXPECT_TRUE(console_input_ended());
  // The end of input holds once it is reached, so the new key stays in the script and is still
  // counted as left.
  script_keys({'y'});  // a key arriving afterwards is never read
  EXPECT_EQ(read_key_code(), KC_ESC);
  EXPECT_EQ(keys_left(), 1);
}

TEST_F(ScreenModelTest, ReadingAKeyAndPausingShowTheScreenFirst) {
  script_keys({'a'});
  const int before = presents();
  read_key_code();
  EXPECT_EQ(presents(), before + 1);
  // The pause advances the virtual clock only, so the test does not wait a second.
  pause_ms(1000);
  EXPECT_EQ(presents(), before + 2);
  EXPECT_EQ(virtual_clock_ms(), 1000);
}

TEST_F(ScreenModelTest, KeysThatCameInTogetherAreReadWithoutShowingTheScreenInBetween) {
  script_burst({'a', 'b', 'c'});
  script_key('d');
  const int before = presents();
  EXPECT_EQ(read_key_code(), 'a');  // the screen is shown, then the burst comes in
  EXPECT_EQ(presents(), before + 1);
  EXPECT_EQ(read_key_code(), 'b');
  // 'c' is still waiting here, so the pause does not show the screen either.
  pause_ms(10);
  EXPECT_EQ(read_key_code(), 'c');
  EXPECT_EQ(presents(), before + 1) << "shown while keys were waiting";
  EXPECT_EQ(read_key_code(), 'd');  // nothing waits: shown before the wait
  EXPECT_EQ(presents(), before + 2);
}

TEST_F(ScreenModelTest, AQuestionIsShownInABurstAndTakesTheNextWholeKeyTypedAhead) {
  script_burst({'q', KC_PAGE_DOWN, 'y'});
  EXPECT_EQ(read_key_code(), 'q');
  const int before = presents();
  // Unlike read_key_code(), this gives an extended key as one code, so no scan code is left behind
  // to be read as the next key.
  EXPECT_EQ(read_answer_key(), KC_PAGE_DOWN) << "the key typed ahead answers";
  EXPECT_EQ(presents(), before + 1) << "the question is shown though keys wait";
  EXPECT_EQ(read_key_code(), 'y') << "the whole extended key was taken";
}

TEST_F(ScreenModelTest, APasteIsTextWhereTextIsTypedAndDroppedWholeElsewhere) {
  script_paste("y 1");
  script_key('n');
  // The pasted 'y' must not count as a yes: the whole paste is skipped up to the first key really
  // typed.
  EXPECT_EQ(read_command_key(), 'n') << "the paste answered nothing";
  script_paste("y 1");
  script_key(KC_DEL);
  EXPECT_EQ(read_text_key(), 'y');
  EXPECT_EQ(read_text_key(), ' ');
  EXPECT_EQ(read_text_key(), '1');
  EXPECT_EQ(read_text_key(), KC_DEL) << "keys after the paste are keys";
}

TEST_F(ScreenModelTest, AQuestionDropsTheSecondHalfOfAKeyReadBeforeIt) {
  script_keys({KC_UP, 'n'});
  // This takes only the leading 0 of KC_UP. Its scan code is still pending and would otherwise be
  // taken for the answer to the question.
  EXPECT_EQ(read_key_code(), 0);
  EXPECT_EQ(read_answer_key(), 'n');
}

TEST_F(ScreenModelTest, PrintedOutputIsShownAsItIsPrintedOnlyWhileAskedFor) {
  const int before = presents();
  print_plain("a");
  print_coloured("b");
  EXPECT_EQ(presents(), before);
  show_output_at_once(true);
  print_plain("c\n");
  print_coloured("Reading... ");
  // One showing for each of the two prints: the finished line, and the text ending in a blank,
  // which has no line feed.
  EXPECT_EQ(presents(), before + 2);
  print_plain("%s", "═"_cp);  // a piece of a frame: shown with the next line
  EXPECT_EQ(presents(), before + 2);
  show_output_at_once(false);
  print_plain("e\n");
  EXPECT_EQ(presents(), before + 2);
}

TEST_F(ScreenModelTest, TonesReachTheBackendAsOnAndOff) {
  tone_on(880);
  pause_ms(100);
  tone_off();
  ASSERT_EQ(tone_events().size(), 2u);
  EXPECT_EQ(tone_events()[0].hz, 880);
  EXPECT_EQ(tone_events()[0].at_ms, 0);
  // Turning the tone off is recorded as an event of 0 Hz, stamped with the virtual clock after the
  // pause; only the first event counts as a sound started.
  EXPECT_EQ(tone_events()[1].hz, 0);
  EXPECT_EQ(tone_events()[1].at_ms, 100);
  EXPECT_EQ(sounds_started(), 1);
}

TEST_F(ScreenModelTest, ResetConsoleForgetsAHalfReadKeyAndTheEndOfInput) {
  script_keys({KC_UP});
  EXPECT_EQ(read_key_code(), 0);
  // Without the reset the next read would give the scan code of KC_UP instead of Esc.
  reset_console();
  EXPECT_EQ(read_key_code(), KC_ESC);  // no scan code left over; the script is empty
  EXPECT_TRUE(console_input_ended());
  reset_console();
  EXPECT_FALSE(console_input_ended());
}

}  // namespace
