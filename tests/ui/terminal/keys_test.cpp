// What the terminal backend makes of curses' results and of DOS attributes.
#include <gtest/gtest.h>

// Both macros have to be set before curses.h is read, or they have no effect on it: the first
// turns on the wide-character declarations, the second keeps curses from defining its functions as
// macros too, which could rewrite the same names in other code.
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS
#include <curses.h>

#include "ui/console/console.h"
#include "ui/terminal/terminal_keys.h"

namespace {

// One result of a curses wide read and the key code it must become. The status decides how the
// value is read: with KEY_CODE_YES it is a KEY_ constant, with OK a Unicode character, with ERR
// nothing was read. backend_next_key passes the same pair on from wget_wch.
struct KeyCase {
  const char* what;
  int status;
  unsigned value;
  int expected;
};

// The expected codes are written as sums, so that the table does not lean on the KC_ names. F1 to
// F10 follow on from each other, 256 + 58 + n, so F10 is 324; F11 does not continue the run but
// jumps to 256 + 133. A character gives its code page byte, below 256, so the two kinds of result
// cannot collide.
const KeyCase key_cases[] = {
    // Function keys: 256 + DOS scan code.
    {"F1", KEY_CODE_YES, KEY_F(1), 256 + 59},
    {"F2", KEY_CODE_YES, KEY_F(2), 256 + 60},
    {"F10", KEY_CODE_YES, KEY_F(10), 256 + 68},
    {"F11", KEY_CODE_YES, KEY_F(11), 256 + 133},
    {"F12", KEY_CODE_YES, KEY_F(12), 256 + 134},
    {"F13 has no DOS key", KEY_CODE_YES, KEY_F(13), TERMINAL_KEY_IGNORED},
    {"Shift-Tab", KEY_CODE_YES, KEY_BTAB, 256 + 15},
    // Cursor block.
    {"Home", KEY_CODE_YES, KEY_HOME, 256 + 71},
    {"Find (VT220 Home)", KEY_CODE_YES, KEY_FIND, 256 + 71},
    {"keypad 7", KEY_CODE_YES, KEY_A1, 256 + 71},
    {"Up", KEY_CODE_YES, KEY_UP, 256 + 72},
    {"Page Up", KEY_CODE_YES, KEY_PPAGE, 256 + 73},
    {"Left", KEY_CODE_YES, KEY_LEFT, 256 + 75},
    {"Right", KEY_CODE_YES, KEY_RIGHT, 256 + 77},
    {"End", KEY_CODE_YES, KEY_END, 256 + 79},
    {"Select (VT220 End)", KEY_CODE_YES, KEY_SELECT, 256 + 79},
    {"keypad 1", KEY_CODE_YES, KEY_C1, 256 + 79},
    {"Down", KEY_CODE_YES, KEY_DOWN, 256 + 80},
    {"Page Down", KEY_CODE_YES, KEY_NPAGE, 256 + 81},
    {"Ins", KEY_CODE_YES, KEY_IC, 256 + 82},
    {"Del", KEY_CODE_YES, KEY_DC, 256 + 83},
    // Editing keys, in every form terminals send them.
    {"Backspace key", KEY_CODE_YES, KEY_BACKSPACE, 8},
    {"Backspace as DEL", OK, 127, 8},
    {"Backspace as Ctrl-H", OK, 8, 8},
    {"keypad Enter", KEY_CODE_YES, KEY_ENTER, 13},
    {"Enter as CR", OK, '\r', 13},
    {"Enter as LF", OK, '\n', 13},
    {"Tab", OK, '\t', 9},
    {"Esc", OK, 27, 27},
    // Control codes are ordinary keys; Ctrl-C does not end anything.
    {"Ctrl-C", OK, 3, 3},
    {"Ctrl-A", OK, 1, 1},
    {"Ctrl-S (no flow control)", OK, 19, 19},
    {"Ctrl-Z asks for a suspension", OK, 26, TERMINAL_KEY_SUSPEND},
    {"Ctrl-@ as DOS gives it, never a bare 0", OK, 0, 256 + 3},
    // Typed characters: their code page 437 code.
    {"digit", OK, '7', '7'},
    {"letter", OK, 'q', 'q'},
    {"blank", OK, ' ', ' '},
    {"tilde", OK, '~', '~'},
    {"u umlaut", OK, 0x00FC, 0x81},
    {"e acute", OK, 0x00E9, 0x82},
    {"degree", OK, 0x00B0, 0xF8},
    {"sharp s", OK, 0x00DF, 0xE1},
    {"pound", OK, 0x00A3, 0x9C},
    {"no-break space", OK, 0x00A0, 0xFF},
    {"box drawing", OK, 0x2551, 0xBA},
    {"euro sign is not in code page 437", OK, 0x20AC, TERMINAL_KEY_IGNORED},
    {"CJK is not either", OK, 0x4E2D, TERMINAL_KEY_IGNORED},
    {"beyond Unicode", OK, 0x110000, TERMINAL_KEY_IGNORED},
    // Not keys.
    {"resize", KEY_CODE_YES, KEY_RESIZE, TERMINAL_KEY_RESIZE},
    {"mouse", KEY_CODE_YES, KEY_MOUSE, TERMINAL_KEY_IGNORED},
    {"shifted Home", KEY_CODE_YES, KEY_SHOME, TERMINAL_KEY_IGNORED},
    {"an extended code from terminfo (Ctrl-Left)", KEY_CODE_YES, KEY_MAX + 10,
     TERMINAL_KEY_IGNORED},
    {"no key read", ERR, 0, TERMINAL_KEY_IGNORED},
};

TEST(TerminalKeys, TranslatesCursesResultsToKeyCodes) {
  for (const KeyCase& c : key_cases)
    EXPECT_EQ(translate_terminal_key(c.status, c.value), c.expected) << c.what;
}

// Ties the KC_ names to the numbers of the table above: its F1 row wants 256 + 59, so KC_F1 must
// be 315. Changing only the name or only the translation fails here.
TEST(TerminalKeys, KeyCodeNamesMatchTheTranslation) {
  EXPECT_EQ(translate_terminal_key(KEY_CODE_YES, KEY_F(1)), KC_F1);
  EXPECT_EQ(translate_terminal_key(KEY_CODE_YES, KEY_F(10)), KC_F10);
  EXPECT_EQ(translate_terminal_key(KEY_CODE_YES, KEY_BTAB), KC_SHIFT_TAB);
  EXPECT_EQ(translate_terminal_key(KEY_CODE_YES, KEY_DC), KC_DEL);
}

// A round trip from byte to glyph and back. It holds only while no glyph of the upper half stands
// for two bytes, since a typed character can give just one of them.
TEST(TerminalKeys, EveryCharacterOfCodePage437ComesBackAsItsCode) {
  for (int byte = 128; byte < 256; ++byte)
    EXPECT_EQ(translate_terminal_key(OK, static_cast<unsigned>(CP437_GLYPHS[byte])), byte) << byte;
}

TEST(TerminalKeys, GlyphsOfControlCodesTypedAreNoKeys) {
  // "♪" is what byte 13 shows, but typing it must not act as Enter.
  for (int byte = 1; byte < 32; ++byte)
    EXPECT_EQ(translate_terminal_key(OK, static_cast<unsigned>(CP437_GLYPHS[byte])),
              TERMINAL_KEY_IGNORED)
        << byte;
  // 127 lies outside the loop's range but follows the same rule: its glyph is dropped, while
  // character 127 itself is Backspace in the table above.
  EXPECT_EQ(translate_terminal_key(OK, static_cast<unsigned>(CP437_GLYPHS[127])),
            TERMINAL_KEY_IGNORED);
}

// ---- Colours -----------------------------------------------------------------

TEST(TerminalColours, DosOrderBecomesCursesOrder) {
  // DOS has blue in bit 0 and red in bit 2, curses the other way round. So DOS 1 becomes
  // COLOR_BLUE, which is 4, and DOS 6 becomes COLOR_YELLOW, which is 3; 0, 2, 5 and 7 stay as they
  // are.
  const int expected[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                           COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  for (int dos = 0; dos < 8; ++dos) EXPECT_EQ(curses_colour_of_dos(dos), expected[dos]) << dos;
}

// The colour count is part of the input because it settles how a bright foreground is shown: as
// colour + 8 where there are 16 or more, as bold where there are 8.
struct LookCase {
  const char* what;
  uint8_t attribute;
  int colours;
  TerminalLook expected;
};

// The low four bits are the foreground, the next three the background, the top bit blink. For 0x5E
// the foreground is 14, brown 6 made bright by 8, so COLOR_YELLOW + 8; the background is 5,
// magenta, and blink is off.
const LookCase look_cases[] = {
    {"normal", 0x07, 256, {COLOR_WHITE, COLOR_BLACK, false, false}},
    {"red on black", 0x04, 256, {COLOR_RED, COLOR_BLACK, false, false}},
    {"blue on black", 0x01, 256, {COLOR_BLUE, COLOR_BLACK, false, false}},
    {"brown on cyan", 0x36, 256, {COLOR_YELLOW, COLOR_CYAN, false, false}},
    {"blinking black on light grey", 0xF0, 256, {COLOR_BLACK, COLOR_WHITE, false, true}},
    {"blinking white (bright) on black, 16 colours",
     0x8F,
     16,
     {COLOR_WHITE + 8, COLOR_BLACK, false, true}},
    {"blinking white on black, 8 colours: bold", 0x8F, 8, {COLOR_WHITE, COLOR_BLACK, true, true}},
    {"light red, 256 colours", 0x0C, 256, {COLOR_RED + 8, COLOR_BLACK, false, false}},
    {"light red, 8 colours", 0x0C, 8, {COLOR_RED, COLOR_BLACK, true, false}},
    {"dark grey on blue", 0x18, 256, {COLOR_BLACK + 8, COLOR_BLUE, false, false}},
    {"yellow on magenta", 0x5E, 256, {COLOR_YELLOW + 8, COLOR_MAGENTA, false, false}},
};

// Fields are compared one at a time, so a failure tells which part of the look is wrong.
TEST(TerminalColours, AttributeBytesBecomeCursesLooks) {
  for (const LookCase& c : look_cases) {
    const TerminalLook got = terminal_look(c.attribute, c.colours);
    EXPECT_EQ(got.foreground, c.expected.foreground) << c.what;
    EXPECT_EQ(got.background, c.expected.background) << c.what;
    EXPECT_EQ(got.bold, c.expected.bold) << c.what;
    EXPECT_EQ(got.blink, c.expected.blink) << c.what;
  }
}

}  // namespace
