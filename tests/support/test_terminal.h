// The test backend of the console: scripted keys, a virtual clock, a record
// of tones, and helpers to read the 80x25 cells. Linked into every test
// binary in place of the real terminal.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "console/console.h"

struct ToneEvent {
  long at_ms;  // virtual time when it happened
  int hz;      // 0: tone off
};

// Fresh console and terminal: blank screen, no keys, clock at 0, no tones.
void reset_test_terminal();

// Keys to deliver, in order: character codes 0..255 or 256 + scan code
// (KC_F1, KC_HOME, ...). When the script runs out the input has ended.
// Each of these keys comes in only when the program waits for a key, as if
// typed after the screen showed what the program drew before.
void script_keys(std::initializer_list<int> keys);
void script_key(int key);
// Each byte of the text as a key (code page 437 bytes).
void script_text(const std::string& text);
// Keys that come in together, as from a paste or a key held down: the first
// comes in when the program waits for a key, and the others are then
// waiting already (backend_key_waiting), until they are read.
void script_burst(const std::vector<int>& keys);
// A paste as the terminal hands it out: each byte a pasted character
// (BACKEND_PASTED), coming in together; line ends already blanks.
void script_paste(const std::string& text);
// Keys typed ahead: already waiting when the program next looks, as if typed
// before it drew what it shows then.
void script_typed_ahead(const std::vector<int>& keys);
// Runs action once, just before the key with this number (0 for the first
// key the script gives) is handed out: what another program does meanwhile.
void before_key(int number, void (*action)());
int keys_left();
// How many keys have been handed out since the reset.
int keys_read();

long virtual_clock_ms();
const std::vector<ToneEvent>& tone_events();
// Number of tone_on calls that began a sound (a tone started while silent).
int sounds_started();
// How many times the model was shown, for any reason.
int presents();

// While on, the screen is recorded (screen_dump) each time printed output is
// shown at once (Showing::PRINTED).
void record_printed_screens(bool on);
const std::vector<std::string>& printed_screens();

// A termination signal as the terminal would take it: it ends the input at
// the next key wait, or ends the program when printed output is shown or a
// held section is left. Here the program goes on (a test cannot end the
// process); the hook runs where the real program would have ended, and the
// input counts as ended from then on.
void request_termination(void (*where_it_ends)());
// How many times the program would have ended at once (not at a key wait),
// and with which status the last time.
int terminations_at_once();
ExitStatus status_at_once();

// While on, the screen is recorded (screen_dump) each time a key is asked for.
void record_screens_at_key_reads(bool on);
const std::vector<std::string>& screens_at_key_reads();
const std::vector<ScreenModel>& models_at_key_reads();

// The code page 437 bytes of len cells starting at (x, y), 1-based.
std::string screen_text(int x, int y, int len);
// A whole row, trailing blanks removed.
std::string screen_row(int y);
// Every row joined with "\n", trailing blanks and blank rows at the end removed.
std::string screen_dump();
uint8_t attr_at(int x, int y);
uint8_t char_at(int x, int y);
// Whether the row holds the text anywhere.
bool row_contains(int y, const std::string& text);
// Turns code page 437 bytes into UTF-8, for readable failure messages.
std::string to_utf8(const std::string& cp437);
