// The console: the program's only door to screen, keyboard, speaker and
// timer. Everything is drawn into an 80x25 model of code page 437 cells with
// DOS attributes; a backend (the terminal, or the test terminal) shows the
// model and supplies keys, tones and time.
//
// Positions are 1-based: column 1..80, row 1..25.
#pragma once

#include <cstdint>

#include "core/cp437.h"

constexpr int SCREEN_COLUMNS = 80;
constexpr int SCREEN_ROWS = 25;

// An attribute byte as on the DOS screen: bits 0-3 foreground, bits 4-6
// background, bit 7 blink. The program starts in light grey on black.
constexpr uint8_t NORMAL_ATTRIBUTE = 0x07;
constexpr uint8_t ATTRIBUTE_BLINK = 0x80;

// The values the screens pass to set_text_colour and set_background.
constexpr int COLOUR_BLACK = 0;
constexpr int COLOUR_RED = 4;
constexpr int COLOUR_BLINKING_BLACK = 128;
constexpr int COLOUR_BLINKING_WHITE = 143;
constexpr int BACKGROUND_BLACK = 0;
constexpr int BACKGROUND_LIGHT_GREY = 15;  // taken & 7, as every background

inline int attribute_foreground(uint8_t a) {
  return a & 15;
}
inline int attribute_background(uint8_t a) {
  return (a >> 4) & 7;
}
inline bool attribute_blinks(uint8_t a) {
  return (a & ATTRIBUTE_BLINK) != 0;
}

struct ScreenCell {
  uint8_t ch;    // code page 437
  uint8_t attr;  // attribute byte
};

struct ScreenModel {
  ScreenCell cells[SCREEN_ROWS][SCREEN_COLUMNS];  // [row - 1][column - 1]
  int cursor_x;                                   // 1..80
  int cursor_y;                                   // 1..25
  uint8_t attribute;                              // the current attribute
};

// Key codes as read_key_code delivers them: a character code, or 0 and then a
// scan code, which callers combine into 256 + scan code.
constexpr int KC_BACKSPACE = 8;
constexpr int KC_TAB = 9;
constexpr int KC_ENTER = 13;
constexpr int KC_ESC = 27;
constexpr int KC_EXTENDED = 256;
constexpr int KC_SHIFT_TAB = 256 + 15;
constexpr int KC_F1 = 256 + 59;
constexpr int KC_F2 = 256 + 60;
constexpr int KC_F3 = 256 + 61;
constexpr int KC_F4 = 256 + 62;
constexpr int KC_F5 = 256 + 63;
constexpr int KC_F6 = 256 + 64;
constexpr int KC_F10 = 256 + 68;
constexpr int KC_HOME = 256 + 71;
constexpr int KC_UP = 256 + 72;
constexpr int KC_PAGE_UP = 256 + 73;
constexpr int KC_LEFT = 256 + 75;
constexpr int KC_RIGHT = 256 + 77;
constexpr int KC_END = 256 + 79;
constexpr int KC_DOWN = 256 + 80;
constexpr int KC_PAGE_DOWN = 256 + 81;
constexpr int KC_INS = 256 + 82;
constexpr int KC_DEL = 256 + 83;
constexpr int KC_F11 = 256 + 133;
constexpr int KC_F12 = 256 + 134;

// ---- The console operations ------------------------------------------------

// All cells blank in the current attribute; cursor at (1, 1).
void clear_screen();
// Cursor to column x, row y (clamped to the screen).
void move_cursor(int x, int y);
// Foreground := v & 15, blink := v & 128.
void set_text_colour(int v);
// Background := v & 7 (so 15 gives light grey).
void set_background(int v);
// The attribute in effect at program start.
void normal_video();
// Formatted text at the cursor in the current attribute. "\n" goes to column
// 1 of the next row, text wraps after column 80 and scrolls below row 25.
void print_coloured(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same, but the cells keep the attributes they have.
void print_plain(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Shows what was drawn, then waits for a key without echo: its code, or 0 and
// on the next call its scan code. Once the input has ended (the terminal hung
// up, a termination signal, or a test script ran out) it returns Esc at once.
// While more keys have already come in, what was drawn is not sent to the
// terminal yet: a burst of keys costs one paint, after its last key.
int read_key_code();
// One whole key: read_key_code, and for an extended key the second code too,
// as 256 + scan code. Characters that come in a paste are no keys here: a
// paste is dropped whole.
int read_command_key();
// The same where text is typed: a paste comes as its characters, as if
// typed, its line ends and tabs as blanks (never Enter or Tab).
int read_text_key();
// Copies the rectangle's characters and attributes so that its top-left cell
// lands on (dest_left, dest_top); overlapping areas are copied correctly.
// A rectangle that does not lie on the screen is not moved.
void move_rectangle(int left, int top, int right, int bottom, int dest_left, int dest_top);
// Starts a tone of hz Hz / stops it.
void tone_on(int hz);
void tone_off();
// Shows what was drawn (unless keys have come in), then waits ms milliseconds.
void pause_ms(int ms);

// ---- Beyond the DOS operations -----------------------------------------------

// A question or a wait for any key has been drawn: shows it at once, even in
// the middle of a burst of keys. The next key answers it, one typed ahead
// included; the second half of an extended key read before it is dropped
// (it belongs to a key already taken).
void show_question();
// Whether a key has come in that the next read would have at once (a look,
// without waiting).
bool key_waiting();
// Drops every key that has come in and not been read yet, the second half
// of an extended key included: typed ahead, they are kept from a question
// that only a key pressed after it appeared may answer (ask_before_replacing
// in screens/prompts.h). Every other question takes them.
void drop_waiting_keys();
// A wait for any key or for an answer: show_question, then one whole key (an
// extended key with both its codes), which does nothing else.
int read_answer_key();
// While on, printed output is shown as it is printed (the lines of start-up
// and of saving): each piece of text that ends a line, or ends in a blank as
// "Reading dive data... " does, goes to the screen at once. Off, what was
// drawn is shown when the program waits.
void show_output_at_once(bool on);
// A section that a termination signal does not cut short, such as the
// replacing of a file: a termination that comes meanwhile ends the program
// when the section is left, with the file complete or untouched. Nested
// sections count.
void hold_termination();
void release_termination();
// What the program does when a termination signal ends it at once (while it
// loads or saves), before the terminal is given back: it keeps what it has
// not saved. Run in the program's own flow, never inside a signal handler;
// nullptr for nothing.
void set_work_before_ending(void (*work)());

// The screen as drawn so far.
const ScreenModel& screen_model();
// True once the input has ended; the program then ends without saving.
bool console_input_ended();
// Back to the state of program start: blank screen in the normal attribute,
// cursor at (1, 1), no half-read key, input not ended.
void reset_console();
