// Turning the bytes a terminal sends into the program's key codes, and DOS
// attributes into curses colours. Kept apart from the terminal backend so
// that tests can check them without a terminal.
//
// The key decoder reads the bytes themselves rather than trusting a terminfo
// entry: terminals send the cursor keys, Home/End and F1-F4 in more than one
// form whatever their entry says, the keypad in application mode sends
// sequences that few entries name, and a decoder that gives up on a sequence
// must drop it whole instead of handing out its ESC and its letters as keys.
//
// What the decoder makes of the bytes:
//  - UTF-8 characters with a code page 437 code from 128 to 255 are that
//    code; ASCII is itself. A character split over several reads is put
//    together however long the gap. A byte or sequence that is no character
//    (not UTF-8, a character outside code page 437, the glyph of a control
//    code) is dropped.
//  - Control codes are keys of their own (Ctrl-C is 3), but CR and LF are
//    Enter, DEL is Backspace, NUL is Ctrl-@ (0 and 3 on the DOS keyboard, never
//    a bare 0) and Ctrl-Z asks for a suspension.
//  - ESC starts an escape sequence. The cursor keys, Home and End come in
//    their CSI and SS3 forms ("\e[A", "\eOA", "\e[H", "\e[1~", ...), F1-F4 as
//    "\eOP".."\eOS", "\e[11~".."\e[14~" or "\e[[A".."\e[[E" (F5 too), F5-F12 as
//    "\e[15~".."\e[24~", Ins, Del, Page Up and Page Down as "\e[2~".."\e[6~",
//    Shift-Tab as "\e[Z", and the keypad in application mode as the digits,
//    Enter, + - * / . , = it stands for. A key with Shift, Ctrl or Alt
//    ("\e[1;5A") is no key.
//  - A sequence that is no key we know (a mouse report, a focus event, a
//    reply to a query, a string) is dropped as a whole. So is an Alt chord:
//    ESC followed at once by a character or by another key.
//  - Only a lone ESC, with nothing after it within the escape delay, is Esc.
//    The caller keeps the time: while key_decoder_open is true it calls
//    key_decoder_timeout once key_decoder_wait_ms have passed without a
//    further byte.
//  - A key's sequence cut off by the escape delay (a slow link that splits
//    "\e[1;5A" after "\e[1;") is no key, and neither is its tail: the bytes
//    that arrive within CUT_TAIL_MS and go on with the sequence are dropped,
//    up to and including its final byte. A byte that cannot go on with it (a
//    control code, ESC, a byte beyond ASCII) is taken as it comes.
//  - A bracketed paste ("\e[200~" ... "\e[201~") is text: its characters
//    come with TERMINAL_PASTED set, its line ends (CR, LF or CR LF) and tabs
//    as one blank each; its other control codes and escape sequences are
//    dropped. A paste whose end marker does not come within PASTE_GAP_MS
//    of its last byte is taken as ended.
//  - The terminal's answer to a status report request ("\e[0n") is counted in
//    status_replies. It may come right after a lone Esc typed (the user and
//    the terminal write at the same time): ESC and an answer is Esc and the
//    answer, never an Alt chord.
#pragma once

#include <cstdint>

#include "console/console_backend.h"
#include "core/utf8.h"

// A lone Esc is told from the start of a key's escape sequence by waiting
// this long for more.
constexpr int ESCAPE_DELAY_MS = 40;
// How long after a sequence was cut off by the escape delay its tail is
// still taken for the tail.
constexpr int CUT_TAIL_MS = 1000;
// How long a paste may pause before its end marker is given up for.
constexpr int PASTE_GAP_MS = 1000;

// key_decoder_feed and key_decoder_timeout results that are not keys.
constexpr int TERMINAL_NO_KEY = -1;       // nothing (yet)
constexpr int TERMINAL_KEY_SUSPEND = -4;  // Ctrl-Z: the user wants a shell
// Set in a character that came in a paste (as the console takes it).
constexpr int TERMINAL_PASTED = BACKEND_PASTED;

struct KeyDecoder {
  int state;               // where in a sequence the decoder is
  bool alt;                // the sequence under way follows an ESC: an Alt chord
  bool cut;                // the sequence under way was cut off: the tail of no key
  bool pasting;            // inside a bracketed paste
  bool paste_after_cr;     // the paste's last byte was CR: an LF now ends the same line
  char parameters[16];     // of a CSI or SS3 sequence
  int parameter_length;    // may run past the buffer: the sequence is then no key
  bool private_parameter;  // "<", "=", ">" or "?" among the parameters
  bool intermediate;       // a byte from 0x20 to 0x2F before the final one
  int bytes_left;          // of an X10 mouse report
  Utf8Decoder utf8;        // a character under way
  int status_replies;      // answers to status report requests decoded so far
};

void key_decoder_reset(KeyDecoder& decoder);

// One byte from the terminal. Gives a key code of console/console.h (a
// code page 437 character, or 256 + DOS scan code), or one of the values above.
int key_decoder_feed(KeyDecoder& decoder, uint8_t byte);

// Whether an escape sequence is under way, one that a wait ends.
bool key_decoder_open(const KeyDecoder& decoder);

// How long the decoder waits for the next byte before key_decoder_timeout is
// due: ESCAPE_DELAY_MS in a sequence, CUT_TAIL_MS in the tail of one cut
// off, PASTE_GAP_MS in a paste; -1 when it waits for nothing.
int key_decoder_wait_ms(const KeyDecoder& decoder);

// No byte came within key_decoder_wait_ms: Esc for a lone ESC; a key's
// sequence is cut off (what follows of it is dropped); a paste has ended;
// anything else under way is dropped (TERMINAL_NO_KEY).
int key_decoder_timeout(KeyDecoder& decoder);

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
