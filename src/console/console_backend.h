// What the console needs from whatever shows the screen: the ncursesw
// terminal in the program, the test terminal in the tests. Exactly one of
// them is linked into each executable.
//
// When the terminal is not open (the commands beside the logbook read files
// without it), every call does nothing and backend_next_key gives
// BACKEND_INPUT_ENDED at once.
#pragma once

#include "console/console.h"

// Returned by backend_next_key when no key will ever come again.
constexpr int BACKEND_INPUT_ENDED = -1;
// Set in a key that came in a paste: a character code 32..255 (line ends and
// tabs of the paste come as blanks; a paste holds no other keys).
constexpr int BACKEND_PASTED = 0x10000;

// Why the model is to be shown.
enum class Showing {
  // Before a wait for a key or a pause. Not shown while keys have come in
  // that are not handed out yet (the model follows them: a burst of keys is
  // shown once, after its last key). The terminal may also put it off while
  // it has not yet shown what it was sent before; it is then shown before
  // the backend waits.
  BEFORE_WAIT,
  // A question or a wait for any key, which must be seen before it takes its
  // answer: shown at once, keys waiting or not; a tone that comes while it
  // waits for its key rings at once too.
  QUESTION,
  // Printed lines while the program loads or saves, shown as they are
  // printed. A termination signal that came meanwhile ends the program here,
  // unless a section holds it back (backend_hold_termination).
  PRINTED,
};

// Make the screen show the model.
void backend_present(const ScreenModel& model, Showing why);
// Blocks until a key: a code page 437 character code 0..255, or 256 + a DOS
// scan code for an extended key, or a pasted character with BACKEND_PASTED,
// or BACKEND_INPUT_ENDED.
int backend_next_key();
// Whether a key has already come in that backend_next_key would hand out at
// once (a look without waiting).
bool backend_key_waiting();
// Drops every key that has come in and not been handed out (and what the
// terminal has sent meanwhile), so that the next key is one that comes in
// from now on.
void backend_drop_waiting_keys();
// hz > 0 starts a tone, 0 stops it.
void backend_tone(int hz);
// Waits ms milliseconds.
void backend_sleep(int ms);
// true: a termination signal that comes from now on waits until the matching
// false (nested), and then ends the program; while loading or saving it ends
// the program at once otherwise.
void backend_hold_termination(bool hold);

// Offered by the console to its backend: the program's work before a
// termination ends it at once (set_work_before_ending), run by the backend
// on its way out, in the program's flow, before it gives the terminal back.
void console_work_before_ending();
