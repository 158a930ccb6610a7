// Drawing the console's 80x25 model on a terminal with few bytes: only cells
// that look different from what the terminal shows are sent, runs of them
// are drawn in an order that changes colours seldom, and colour changes are
// sent as one combined sequence where the terminal's colour capabilities are
// the usual ANSI ones. Pure code over terminfo capability strings, so tests
// can check the bytes without a terminal.
#pragma once

#include <cstddef>

#include "console/console.h"

// The terminfo strings the drawing uses (null where the terminal has none).
struct TerminalCapabilities {
  const char* cursor_address;    // cup
  const char* cursor_right;      // cuf
  const char* cursor_left;       // cub
  const char* cursor_left_one;   // cub1
  const char* cursor_down;       // cud
  const char* cursor_down_one;   // cud1 (null where it would also return the carriage)
  const char* cursor_up;         // cuu
  const char* cursor_up_one;     // cuu1
  const char* cursor_right_one;  // cuf1
  const char* carriage_return;   // cr
  const char* clear_screen;      // clear
  const char* reset_attributes;  // sgr0
  const char* set_foreground;    // setaf
  const char* set_background;    // setab
  const char* bold;              // bold
  const char* blink;             // blink
  const char* reverse;           // rev, for terminals without colours
  const char* margins_off;       // rmam
  const char* margins_on;        // smam
  int colours;                   // colors; 0: none
  bool back_colour_erase;        // bce: clearing fills with the current background
  bool corner_scrolls;           // am without xenl: the bottom-right cell scrolls
  bool ansi;                     // set by finish_capabilities
};

// Works out whether colours can be sent as combined ANSI sequences
// ("\e[0;5;97;40m") in place of one capability after the other.
void finish_capabilities(TerminalCapabilities& caps);

// The attributes in effect on the terminal. With reverse video on, cells show
// the background colour set as their foreground and the other way round
// (used only where that is the shorter sequence, and never with bold).
struct TerminalPen {
  bool known;
  int foreground;  // as set
  int background;  // as set
  bool bold;
  bool blink;
  bool reverse;
};

// What the program believes the terminal shows.
struct TerminalCanvas {
  int columns;  // the terminal's size
  int lines;
  ScreenCell shown[SCREEN_ROWS][SCREEN_COLUMNS];
  bool valid;  // false: the next drawing starts from a cleared screen
  TerminalPen pen;
  int cursor_x;  // 0-based; -1: unknown
  int cursor_y;
};

// Bytes on their way to the terminal, collected in a fixed buffer that is
// handed to drain when it is full and by output_flush.
struct TerminalOutput {
  char bytes[16384];
  size_t length;
  void (*drain)(const char* bytes, size_t length);
};

void output_append(TerminalOutput& out, const char* bytes, size_t length);
void output_flush(TerminalOutput& out);

// Something else wrote to the terminal: nothing it shows is known any more.
void canvas_forget(TerminalCanvas& canvas);

// Makes the terminal show the model (the canvas size must hold 80x25). On a
// terminal without colours a cell whose foreground is its background shows
// as a blank, as it looks where the colours can be shown.
void render_model(TerminalCanvas& canvas, const TerminalCapabilities& caps,
                  const ScreenModel& model, TerminalOutput& out);

// Clears the terminal and shows the lines of text (ASCII), each wrapped to
// the terminal's width; the model then has to be drawn anew.
void render_message(TerminalCanvas& canvas, const TerminalCapabilities& caps,
                    const char* const* lines, int count, TerminalOutput& out);

// Normal attributes and the cursor on the bottom row, column 1: how curses
// expects the terminal when it gives it back.
void render_leave(TerminalCanvas& canvas, const TerminalCapabilities& caps, TerminalOutput& out);

// The model as lines of text with their colours (blinking left out), for the
// terminal's own screen after the program: trailing blank rows and the blanks
// on black at the end of each row are left out.
void render_last_screen(const TerminalCapabilities& caps, const ScreenModel& model,
                        TerminalOutput& out);
