// What the console needs from whatever shows the screen: the ncursesw
// terminal in the program, the test terminal in the tests. Exactly one of
// them is linked into each executable.
#pragma once

#include "ui/console/console.h"

// Returned by backend_next_key when no key will ever come again.
constexpr int BACKEND_INPUT_ENDED = -1;

// Make the screen show the model (called before every wait).
void backend_present(const ScreenModel& model);
// Blocks until a key: a code page 437 character code 0..255, or 256 + a DOS
// scan code for an extended key, or BACKEND_INPUT_ENDED.
int backend_next_key();
// hz > 0 starts a tone, 0 stops it.
void backend_tone(int hz);
// Waits ms milliseconds.
void backend_sleep(int ms);
