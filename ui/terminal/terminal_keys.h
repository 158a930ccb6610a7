// Turning what curses reads from the terminal into the program's key codes,
// and DOS attributes into curses colours. Kept apart from the terminal
// backend so that tests can check them without a terminal.
#pragma once

#include <cstdint>

// translate_terminal_key results that are not keys.
constexpr int TERMINAL_KEY_IGNORED = -2;  // nothing the program knows
constexpr int TERMINAL_KEY_RESIZE = -3;   // the terminal changed its size
constexpr int TERMINAL_KEY_SUSPEND = -4;  // Ctrl-Z: the user wants a shell

// One result of wget_wch: status is OK (value is a character) or KEY_CODE_YES
// (value is a KEY_ code); anything else is no key. Gives the key code of
// ui/console/console.h (a code page 437 character, or 256 + DOS scan code) or one of
// the values above.
int translate_terminal_key(int status, unsigned value);

// How a DOS attribute byte is shown by a curses terminal.
struct TerminalLook {
  int foreground;  // curses colour number
  int background;  // curses colour number 0..7
  bool bold;       // bright foreground on a terminal of only 8 colours
  bool blink;
};

// DOS colours run black, blue, green, cyan, red, magenta, brown, light grey;
// curses (ANSI) colours run black, red, green, yellow, blue, magenta, cyan,
// white: swapping bits 0 and 2 turns one into the other.
constexpr int curses_colour_of_dos(int dos) {
  return ((dos & 1) << 2) | (dos & 2) | ((dos & 4) >> 2);
}

// colours: the number of colours the terminal has (COLORS).
TerminalLook terminal_look(uint8_t attribute, int colours);
