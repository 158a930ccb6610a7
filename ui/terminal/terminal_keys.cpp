#include "ui/terminal/terminal_keys.h"

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS
#include <curses.h>

#include "ui/console/console.h"
#include "ui/console/cp437.h"

namespace {

constexpr int CTRL_Z = 26;
constexpr int DEL = 127;

// Keys that terminfo decodes (wget_wch gave KEY_CODE_YES).
int translate_function_key(unsigned code) {
  const int c = static_cast<int>(code);
  if (c >= KEY_F(1) && c <= KEY_F(10)) return KC_F1 + (c - KEY_F(1));
  switch (c) {
    case KEY_F(11):
      return KC_F11;
    case KEY_F(12):
      return KC_F12;
    case KEY_BTAB:
      return KC_SHIFT_TAB;
    case KEY_HOME:
    case KEY_FIND:  // what VT220-style terminals send for Home
    case KEY_A1:    // keypad 7
      return KC_HOME;
    case KEY_END:
    case KEY_SELECT:  // VT220-style End
    case KEY_C1:      // keypad 1
      return KC_END;
    case KEY_UP:
      return KC_UP;
    case KEY_DOWN:
      return KC_DOWN;
    case KEY_LEFT:
      return KC_LEFT;
    case KEY_RIGHT:
      return KC_RIGHT;
    case KEY_PPAGE:
    case KEY_A3:  // keypad 9
      return KC_PAGE_UP;
    case KEY_NPAGE:
    case KEY_C3:  // keypad 3
      return KC_PAGE_DOWN;
    case KEY_IC:
      return KC_INS;
    case KEY_DC:
      return KC_DEL;
    case KEY_BACKSPACE:
      return KC_BACKSPACE;
    case KEY_ENTER:
      return KC_ENTER;
    case KEY_RESIZE:
      return TERMINAL_KEY_RESIZE;
    default:
      return TERMINAL_KEY_IGNORED;
  }
}

// A character typed (wget_wch gave OK).
int translate_character(unsigned ch) {
  switch (ch) {
    case 0:
      // Ctrl-@ (Ctrl-Space): the DOS keyboard gives 0 and then 3 for it. A
      // bare 0 would be taken as the first half of an extended key.
      return KC_EXTENDED + 3;
    case '\r':
    case '\n':
      return KC_ENTER;
    case DEL:
      return KC_BACKSPACE;
    case CTRL_Z:
      return TERMINAL_KEY_SUSPEND;
    default:
      break;
  }
  if (ch < 0x80) return static_cast<int>(ch);  // ASCII and the other control codes
  if (ch > 0x10FFFF) return TERMINAL_KEY_IGNORED;
  // The graphic glyphs of the control codes (a typed "♪" is 13) would act as
  // Enter, Tab, Backspace and the like: only the characters 128..255 count.
  const int code = cp437_from_unicode(static_cast<char32_t>(ch));
  return code >= 0x80 ? code : TERMINAL_KEY_IGNORED;
}

}  // namespace

int translate_terminal_key(int status, unsigned value) {
  if (status == KEY_CODE_YES) return translate_function_key(value);
  if (status == OK) return translate_character(value);
  return TERMINAL_KEY_IGNORED;
}

TerminalLook terminal_look(uint8_t attribute, int colours) {
  const int fg = attribute_foreground(attribute);
  const bool bright = (fg & 8) != 0;
  TerminalLook look{};
  look.foreground = curses_colour_of_dos(fg & 7);
  if (bright) {
    if (colours >= 16) {
      look.foreground += 8;
    } else {
      look.bold = true;
    }
  }
  look.background = curses_colour_of_dos(attribute_background(attribute));
  look.blink = attribute_blinks(attribute);
  return look;
}
