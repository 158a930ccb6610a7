// What the terminal backend makes of the bytes a terminal sends, and of DOS
// attributes.
#include <gtest/gtest.h>

// Both macros are read by curses.h while it is being included, so they have to be set above it.
// NCURSES_NOMACROS keeps the header from defining its functions as macros too; a macro named
// clear, for one, could otherwise rewrite keys.clear() further down.
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS
#include <curses.h>

#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/cp437.h"
#include "terminal/terminal_keys.h"

namespace {

// Stands for an answer to a status report request among the keys.
constexpr int STATUS_REPLY = -99;

// The keys in the bytes, as the backend hands them out: what each byte
// gives, then (as after the escape delay with nothing more) what the
// timeout gives.
std::vector<int> keys_of(const std::string& bytes) {
  // A decoder of its own for each call, so a sequence left half-read by one case cannot swallow
  // the first bytes of the next.
  KeyDecoder d;
  key_decoder_reset(d);
  std::vector<int> keys;
  for (char c : bytes) {
    // The cast keeps bytes from 0x80 up as 128 to 255 on platforms where char is signed.
    const int key = key_decoder_feed(d, static_cast<uint8_t>(c));
    if (key != TERMINAL_NO_KEY) keys.push_back(key);
    // Replies come as a count beside the returned key, so one byte can give both. In ESC ESC [ 0 n
    // the last byte returns KC_ESC and raises the count, and pushing the key first gives the
    // expected order KC_ESC, STATUS_REPLY. Draining to zero keeps a reply from being counted again
    // at the next byte.
    for (; d.status_replies > 0; --d.status_replies) keys.push_back(STATUS_REPLY);
  }
  // One timeout is enough here: it turns a pending lone ESC into KC_ESC and gives up a sequence or
  // character that is still incomplete. Without it the case of a single ESC byte would give an
  // empty list.
  const int last = key_decoder_timeout(d);
  if (last != TERMINAL_NO_KEY) keys.push_back(last);
  return keys;
}

// Encodes one code point in one to three bytes, so it holds up to U+FFFF; there is no four-byte
// branch. U+2551, the double vertical line, goes through the last branch: 0xE0 | 2 is E2, 0x80 |
// 0x15 is 95 and 0x80 | 0x11 is 91, the same bytes as in the box drawing case below.
std::string utf8_of(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    // Two-byte form, for example o umlaut, U+00F6: the top bits are 3, giving C3, and the low six
    // are 0x36, giving B6.
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// One input and the full list it must give, in order. The name is printed when the lists differ,
// as the bytes themselves are hard to read in a failure message.
struct KeyCase {
  const char* what;
  std::string bytes;
  std::vector<int> expected;
};

// A named empty list, since EXPECT_EQ cannot deduce a type from a bare pair of braces.
const std::vector<int> NOTHING = {};

// A pasted character is its code with a flag bit added, so P('a') and a typed 'a' compare as
// different keys. The cases rely on this to show where a paste ends: in ESC[200~ab ESC[201~ c only
// the a and b carry the flag.
constexpr int P(int c) {
  return c | TERMINAL_PASTED;
}

// Each row runs on a fresh decoder and ends with one timeout. Take care with the literals when
// adding rows: a hex escape takes in every hex digit after it, so a letter from a to f or a digit
// behind one needs a split literal, as in the row with "\xe2\x95" and "a". A zero byte needs the
// std::string(1, '\0') form, because a plain literal would end there and give an empty input.
const KeyCase key_cases[] = {
    // The cursor keys in the normal (CSI) and the application (SS3) form.
    {"Up, CSI", "\x1b[A", {KC_UP}},
    {"Up, SS3", "\x1bOA", {KC_UP}},
    {"Down, CSI", "\x1b[B", {KC_DOWN}},
    {"Down, SS3", "\x1bOB", {KC_DOWN}},
    {"Right, CSI", "\x1b[C", {KC_RIGHT}},
    {"Right, SS3", "\x1bOC", {KC_RIGHT}},
    {"Left, CSI", "\x1b[D", {KC_LEFT}},
    {"Left, SS3", "\x1bOD", {KC_LEFT}},
    {"Left with its modifier 1 written out", "\x1b[1;1D", {KC_LEFT}},
    // Home and End in each form terminals send.
    {"Home, CSI H", "\x1b[H", {KC_HOME}},
    {"Home, SS3 H", "\x1bOH", {KC_HOME}},
    {"Home, CSI 1~", "\x1b[1~", {KC_HOME}},
    {"Home, CSI 7~ (rxvt)", "\x1b[7~", {KC_HOME}},
    {"End, CSI F", "\x1b[F", {KC_END}},
    {"End, SS3 F", "\x1bOF", {KC_END}},
    {"End, CSI 4~", "\x1b[4~", {KC_END}},
    {"End, CSI 8~ (rxvt)", "\x1b[8~", {KC_END}},
    {"Ins", "\x1b[2~", {KC_INS}},
    {"Del", "\x1b[3~", {KC_DEL}},
    {"Page Up", "\x1b[5~", {KC_PAGE_UP}},
    {"Page Down", "\x1b[6~", {KC_PAGE_DOWN}},
    {"Shift-Tab", "\x1b[Z", {KC_SHIFT_TAB}},
    // Function keys.
    {"F1, SS3", "\x1bOP", {KC_F1}},
    {"F1, CSI 11~ (rxvt, PuTTY)", "\x1b[11~", {KC_F1}},
    {"F1, Linux console", "\x1b[[A", {KC_F1}},
    {"F2, SS3", "\x1bOQ", {KC_F1 + 1}},
    {"F2, CSI 12~", "\x1b[12~", {KC_F1 + 1}},
    {"F2, Linux console", "\x1b[[B", {KC_F1 + 1}},
    {"F3, SS3", "\x1bOR", {KC_F1 + 2}},
    {"F3, CSI 13~", "\x1b[13~", {KC_F1 + 2}},
    {"F4, SS3", "\x1bOS", {KC_F1 + 3}},
    {"F4, CSI 14~", "\x1b[14~", {KC_F1 + 3}},
    {"F5, CSI 15~", "\x1b[15~", {KC_F1 + 4}},
    {"F5, Linux console", "\x1b[[E", {KC_F1 + 4}},
    {"F6", "\x1b[17~", {KC_F1 + 5}},
    {"F7", "\x1b[18~", {KC_F1 + 6}},
    {"F8", "\x1b[19~", {KC_F1 + 7}},
    {"F9", "\x1b[20~", {KC_F1 + 8}},
    {"F10", "\x1b[21~", {KC_F10}},
    {"F11", "\x1b[23~", {KC_F11}},
    {"F12", "\x1b[24~", {KC_F12}},
    {"F1 with CSI and no parameters", "\x1b[P", {KC_F1}},
    // The keypad in application mode: the keys it stands for.
    {"keypad 0", "\x1bOp", {'0'}},
    {"keypad 1", "\x1bOq", {'1'}},
    {"keypad 5", "\x1bOu", {'5'}},
    {"keypad 9", "\x1bOy", {'9'}},
    {"keypad Enter", "\x1bOM", {KC_ENTER}},
    {"keypad +", "\x1bOk", {'+'}},
    {"keypad -", "\x1bOm", {'-'}},
    {"keypad *", "\x1bOj", {'*'}},
    {"keypad /", "\x1bOo", {'/'}},
    {"keypad .", "\x1bOn", {'.'}},
    {"keypad ,", "\x1bOl", {','}},
    {"keypad =", "\x1bOX", {'='}},
    {"keypad 5 without Num Lock", "\x1bOE", NOTHING},
    {"keypad 5 without Num Lock, CSI", "\x1b[E", NOTHING},
    // Keys with Shift, Ctrl or Alt held are no keys.
    {"Ctrl-Up", "\x1b[1;5A", NOTHING},
    {"Shift-Left", "\x1b[1;2D", NOTHING},
    {"Shift-F1", "\x1b[1;2P", NOTHING},
    {"Shift-F1, old xterm", "\x1bO2P", NOTHING},
    {"Ctrl-Del", "\x1b[3;5~", NOTHING},
    // Sequences that are no keys are dropped whole.
    {"SGR mouse press", "\x1b[<0;10;5M", NOTHING},
    {"SGR mouse release", "\x1b[<0;10;5m", NOTHING},
    {"X10 mouse report", "\x1b[M \x7f\xff", NOTHING},
    {"X10 mouse report cut short by a status report", "\x1b[M \x1b[0n", {STATUS_REPLY}},
    {"X10 mouse report, then a key", "\x1b[M!!!x", {'x'}},
    {"focus in", "\x1b[I", NOTHING},
    {"focus out", "\x1b[O", NOTHING},
    {"device attributes reply", "\x1b[?62;22c", NOTHING},
    {"cursor position report", "\x1b[12;40R", NOTHING},
    {"cursor position report at 1;1", "\x1b[1;1R", NOTHING},
    {"colour reply, OSC ending in BEL", "\x1b]11;rgb:0000/0000/0000\x07", NOTHING},
    {"DCS reply ending in ST", "\x1bP1$r0m\x1b\\", NOTHING},
    {"an unknown function key", "\x1b[99~", NOTHING},
    {"too many parameters", "\x1b[1;1;1A", NOTHING},
    {"an intermediate byte", "\x1b[1 q", NOTHING},
    {"a very long sequence", "\x1b[" + std::string(60, '1') + "~", NOTHING},
    {"an unknown SS3 key", "\x1bOz", NOTHING},
    {"a status report", "\x1b[0n", {STATUS_REPLY}},
    {"a status report just after a lone Esc", "\x1b\x1b[0n", {KC_ESC, STATUS_REPLY}},
    {"a status report between keys", "a\x1b[0nb", {'a', STATUS_REPLY, 'b'}},
    // Alt chords: ESC and a character, or ESC and a key, at once.
    {"Alt-y", "\x1by", NOTHING},
    {"Alt-q", "\x1bq", NOTHING},
    {"Alt-Y", "\x1bY", NOTHING},
    {"Alt-Enter", "\x1b\r", NOTHING},
    {"Alt-Backspace", "\x1b\x7f", NOTHING},
    {"Alt-Esc", "\x1b\x1b", NOTHING},
    {"Alt-Up, rxvt", "\x1b\x1b[A", NOTHING},
    {"Alt-o umlaut", "\x1b\xc3\xb6", NOTHING},
    {"Alt-y and then y", "\x1byy", {'y'}},
    {"three ESC: a chord, then a lone Esc", "\x1b\x1b\x1b", {KC_ESC}},
    {"a lone Esc", "\x1b", {KC_ESC}},
    // Broken sequences: what follows still counts.
    {"a sequence cut by a control code", "\x1b[1\r", {KC_ENTER}},
    {"a sequence cut by a new one", "\x1b[1\x1b[A", {KC_UP}},
    {"an SS3 cut by a new sequence", "\x1bO\x1b[B", {KC_DOWN}},
    {"a string cut by a new sequence", "\x1b]0;x\x1b[C", {KC_RIGHT}},
    // Characters.
    {"ASCII", "aZ7~ ", {'a', 'Z', '7', '~', ' '}},
    {"o umlaut", "\xc3\xb6", {0x94}},
    {"e acute", "\xc3\xa9", {0x82}},
    {"sharp s", "\xc3\x9f", {0xE1}},
    {"degree", "\xc2\xb0", {0xF8}},
    {"no-break space", "\xc2\xa0", {0xFF}},
    {"box drawing", "\xe2\x95\x91", {0xBA}},
    {"euro sign, not in code page 437", "\xe2\x82\xac", NOTHING},
    {"a CJK character", "\xe4\xb8\xad", NOTHING},
    {"a 4-byte character", "\xf0\x9f\x98\x80", NOTHING},
    {"Latin-1 o umlaut: no UTF-8", "K\xf6n", {'K', 'n'}},
    {"Latin-1 e acute", "\xe9", NOTHING},
    {"a continuation byte alone", "\x80", NOTHING},
    {"overlong slash", "\xc0\xaf", NOTHING},
    {"overlong 3-byte form", "\xe0\x80\xaf", NOTHING},
    {"UTF-16 surrogate", "\xed\xa0\x80", NOTHING},
    {"past U+10FFFF", "\xf4\x90\x80\x80", NOTHING},
    {"a character cut short, then ASCII",
     "\xe2\x95"
     "a",
     {'a'}},
    {"a character cut short by ESC", "\xc3\x1b[A", {KC_UP}},
    {"a C1 control code", "\xc2\x9b", NOTHING},
    // Control codes.
    {"Enter as CR", "\r", {KC_ENTER}},
    {"Enter as LF", "\n", {KC_ENTER}},
    {"Backspace as DEL", "\x7f", {KC_BACKSPACE}},
    {"Backspace as Ctrl-H", "\x08", {KC_BACKSPACE}},
    {"Tab", "\t", {KC_TAB}},
    {"Ctrl-C is a key that ends nothing", "\x03", {3}},
    {"Ctrl-S (no flow control)", "\x13", {19}},
    {"Ctrl-@ as DOS gives it, never a bare 0", std::string(1, '\0'), {KC_EXTENDED + 3}},
    {"Ctrl-Z asks for a suspension", "\x1a", {TERMINAL_KEY_SUSPEND}},
    // Bracketed pastes.
    {"a paste is text", "\x1b[200~ab\x1b[201~c", {P('a'), P('b'), 'c'}},
    {"line ends and tabs in a paste are one blank each",
     "\x1b[200~a\r\nb\rc\nd\te\x1b[201~",
     {P('a'), P(' '), P('b'), P(' '), P('c'), P(' '), P('d'), P(' '), P('e')}},
    {"two line ends in a paste are two blanks", "\x1b[200~\r\n\r\n\x1b[201~", {P(' '), P(' ')}},
    {"a paste's characters beyond ASCII", "\x1b[200~\xc3\xb6\xe2\x82\xac\x1b[201~", {P(0x94)}},
    {"a paste holds no keys, no Esc, no control codes",
     "\x1b[200~\x1b[A\x1bOP\x03\x08\x7f\x1a\x1b\x1b[201~\x1b[B",
     {KC_DOWN}},
    {"Enter after a paste is Enter", "\x1b[200~1\x1b[201~\r", {P('1'), KC_ENTER}},
    {"an end marker alone is nothing", "\x1b[201~x", {'x'}},
    {"a status report in a paste still counts", "\x1b[200~\x1b[0n\x1b[201~", {STATUS_REPLY}},
};

// Runs the whole table with EXPECT, not ASSERT, so one wrong sequence does not hide the others.
TEST(TerminalKeys, DecodesTheBytesTerminalsSend) {
  for (const KeyCase& c : key_cases) EXPECT_EQ(keys_of(c.bytes), c.expected) << c.what;
}

// A paste dropped part-way (its field is full): the rest of it, characters
// beyond ASCII included, gives nothing, its end and what follows it do; a
// later paste is text again.
TEST(TerminalKeys, TheRestOfADroppedPasteGivesNothing) {
  // One decoder and one key list serve the whole test, because the point is what is carried over
  // from one call of feed to the next.
  KeyDecoder d;
  key_decoder_reset(d);
  std::vector<int> keys;
  const auto feed = [&](const std::string& bytes) {
    for (const char byte : bytes) {
      const int key = key_decoder_feed(d, static_cast<uint8_t>(byte));
      if (key != TERMINAL_NO_KEY) keys.push_back(key);
    }
  };
  feed("\x1b[200~ab");
  // Called while the paste is still open: a and b have already been given out and stay in the
  // list, and only what comes later is affected.
  key_decoder_drop_paste(d);
  // The o umlaut and the line end check that a character of several bytes and the blank for a line
  // end are dropped as well. The end marker must still be recognised during the drop, otherwise x
  // and Up would be lost with the rest. The second paste then shows that the drop ended with the
  // first.
  feed("cd\xc3\xb6\r\n" + std::string(1000, 'e') + "\x1b[201~x\x1b[A\x1b[200~f\x1b[201~");
  // The extra parentheses keep the preprocessor from splitting the braced list at its commas into
  // further macro arguments.
  EXPECT_EQ(keys, (std::vector<int>{P('a'), P('b'), 'x', KC_UP, P('f')}));
  // Outside a paste nothing is dropped.
  keys.clear();
  // The earlier paste is closed, so this call must leave no mark behind; if it did, g and h would
  // go missing.
  key_decoder_drop_paste(d);
  feed("gh");
  EXPECT_EQ(keys, (std::vector<int>{'g', 'h'}));
}

// Feeds the three bytes of U+2551 one by one, with a timeout between the second and the third, and
// expects the single code 0xBA at the end.
TEST(TerminalKeys, ACharacterSplitAcrossReadsIsPutTogetherHoweverLongTheGap) {
  KeyDecoder d;
  key_decoder_reset(d);
  EXPECT_EQ(key_decoder_feed(d, 0xE2), TERMINAL_NO_KEY);
  EXPECT_EQ(key_decoder_feed(d, 0x95), TERMINAL_NO_KEY);
  // No escape delay runs for a character: the backend never times it out.
  EXPECT_FALSE(key_decoder_open(d));
  // The timeout is called all the same, to show that it leaves the half-read character alone. Had
  // it thrown away E2 95, the next byte 91 would be a continuation byte on its own and give
  // nothing.
  EXPECT_EQ(key_decoder_timeout(d), TERMINAL_NO_KEY);
  EXPECT_EQ(key_decoder_feed(d, 0x91), 0xBA);
}

// Follows one ESC through the decoder's states: pending after the byte, given out as KC_ESC by the
// timeout, then closed. Feeding the ESC returns no key, because at that moment it may still be the
// start of a sequence or of an Alt chord.
TEST(TerminalKeys, EscIsALoneEscWithNothingAfterItWithinTheDelay) {
  KeyDecoder d;
  key_decoder_reset(d);
  EXPECT_EQ(key_decoder_feed(d, 0x1B), TERMINAL_NO_KEY);
  EXPECT_TRUE(key_decoder_open(d));
  EXPECT_EQ(key_decoder_timeout(d), KC_ESC);
  EXPECT_FALSE(key_decoder_open(d));
  // The next byte after the delay is a key of its own, not an Alt chord.
  EXPECT_EQ(key_decoder_feed(d, 'y'), 'y');
  // With nothing pending there is no wait to run out, shown by -1; a new ESC starts the escape
  // delay again.
  EXPECT_EQ(key_decoder_wait_ms(d), -1);
  EXPECT_EQ(key_decoder_feed(d, 0x1B), TERMINAL_NO_KEY);
  EXPECT_EQ(key_decoder_wait_ms(d), ESCAPE_DELAY_MS);
}

// The bytes of each part, then the waits that run out after it: 'd' the
// escape delay (the sequence is cut off), 't' the tail's time as well, 'p'
// a paste's gap.
struct SplitCase {
  // An empty string of waits means that the next part arrives before any wait has run out. The
  // same bytes can thus stand for one sequence read in pieces or for one that was cut off.
  const char* what;
  std::vector<std::pair<std::string, std::string>> parts;
  std::vector<int> expected;
};

// Like keys_of, but the timeouts come where the case puts them and none is added at the end.
// Whatever is still pending after the last part therefore does not show in the result.
std::vector<int> keys_of_parts(const SplitCase& c) {
  KeyDecoder d;
  key_decoder_reset(d);
  std::vector<int> keys;
  // Used for fed bytes and for timeouts alike, so a status reply is recorded whichever call
  // completes it.
  auto take = [&](int key) {
    if (key != TERMINAL_NO_KEY) keys.push_back(key);
    for (; d.status_replies > 0; --d.status_replies) keys.push_back(STATUS_REPLY);
  };
  for (const auto& [bytes, waits] : c.parts) {
    for (char b : bytes) take(key_decoder_feed(d, static_cast<uint8_t>(b)));
    for (char w : waits) {
      // Any letter other than d and t is taken as the paste gap, so a mistyped letter shows up as
      // a wrong wait in the check below.
      const int wait = w == 'd' ? ESCAPE_DELAY_MS : w == 't' ? CUT_TAIL_MS : PASTE_GAP_MS;
      // The decoder itself says which wait is running, and this is checked before it is ended. For
      // "dt" after ESC[1; it must first report ESCAPE_DELAY_MS and then, having given up the
      // sequence, CUT_TAIL_MS.
      EXPECT_EQ(key_decoder_wait_ms(d), wait) << c.what;
      take(key_decoder_timeout(d));
    }
  }
  return keys;
}

// After the escape delay cuts a sequence, its late bytes must not turn into typed keys: ESC[1;
// then a delay then 5A gives nothing. Once the tail's time has run out too, the same 5A gives '5'
// and 'A'.
TEST(TerminalKeys, WhatTheWaitsEndTheTailOfACutSequenceAndAPasteWithoutItsEnd) {
  // Two rows differ from the rest on purpose. A lone ESC has no tail, as the delay has already
  // made it a key, so [A after it is typed text. A cut-off string has none either, and its late
  // bytes tle come out as characters.
  const std::vector<SplitCase> cases = {
      {"Ctrl-Up split after its ';'", {{"\x1b[1;", "d"}, {"5A", ""}}, NOTHING},
      {"Up split after its '['", {{"\x1b[", "d"}, {"A", ""}}, NOTHING},
      {"F1 split after its 'O'", {{"\x1bO", "d"}, {"P", ""}}, NOTHING},
      {"a Linux F1 split", {{"\x1b[[", "d"}, {"A", ""}}, NOTHING},
      {"a mouse report split", {{"\x1b[M", "d"}, {" !!", ""}}, NOTHING},
      {"the key after the tail counts", {{"\x1b[1;", "d"}, {"5Ax", ""}}, {'x'}},
      {"a tail in pieces", {{"\x1b[1", "d"}, {";", ""}, {"5A", ""}}, NOTHING},
      {"a new key ends the tail", {{"\x1b[1;", "d"}, {"\x1b[B", ""}}, {KC_DOWN}},
      {"a control code ends the tail", {{"\x1b[1;", "d"}, {"\r5", ""}}, {KC_ENTER, '5'}},
      {"after the tail's time, bytes are keys again", {{"\x1b[1;", "dt"}, {"5A", ""}}, {'5', 'A'}},
      {"a split status report still counts", {{"\x1b[0", "d"}, {"n", ""}}, {STATUS_REPLY}},
      {"a lone Esc is Esc, and what follows is typed",
       {{"\x1b", "d"}, {"[A", ""}},
       {KC_ESC, '[', 'A'}},
      {"a cut-off string is given up", {{"\x1b]0;ti", "d"}, {"tle", ""}}, {'t', 'l', 'e'}},
      {"a paste whose end never comes ends after its gap",
       {{"\x1b[200~a", "p"}, {"b", ""}},
       {P('a'), 'b'}},
      {"a paste goes on across a short gap",
       {{"\x1b[200~a", ""}, {"b\x1b[201~", ""}},
       {P('a'), P('b')}},
  };
  for (const SplitCase& c : cases) EXPECT_EQ(keys_of_parts(c), c.expected) << c.what;
}

// Feeds one decoder 200000 bytes without ever calling the timeout, so a lone ESC has no ordinary
// way to become KC_ESC. The fixed seed lets a failure at a given byte index be met again with the
// same standard library.
TEST(TerminalKeys, RandomBytesNeverGiveEscAndNeverAKeyBeyondTheCodes) {
  // Whatever the bytes, Esc comes only from a lone ESC that the escape delay
  // ended, never from a sequence that could not be decoded.
  std::mt19937 random(11);
  // Drawn as int and cast later, since the standard does not allow the distribution to be used
  // with a byte-sized type.
  std::uniform_int_distribution<int> byte(0, 255);
  // Values 0 to 5 of the ten take a byte from the list of interesting ones, about 60 in 100.
  // Evenly spread bytes would seldom form the start, parameters and end of a sequence in a row.
  std::uniform_int_distribution<int> pick(0, 9);
  KeyDecoder d;
  key_decoder_reset(d);
  const std::string interesting = "\x1b[O;0123456789~ABCDPQRSZ<M\xc3\xe2\x95\x80\x07";
  for (int i = 0; i < 200000; ++i) {
    const uint8_t b = pick(random) < 6
                          ? static_cast<uint8_t>(interesting[byte(random) % interesting.size()])
                          : static_cast<uint8_t>(byte(random));
    const int key = key_decoder_feed(d, b);
    // ESC and a status report is the one exception: a lone Esc typed just
    // as the terminal answered.
    if (d.status_replies == 0) {
      // ASSERT, as one decoder state carries on into the next byte and a first failure could bring
      // thousands after it.
      ASSERT_NE(key, KC_ESC) << "after byte " << i;
    }
    // Cleared after each byte, so that the exception holds only for the byte that completed a
    // reply and does not excuse a later KC_ESC.
    d.status_replies = 0;
    // The test for key > 0 matters because a negative int can have the flag's bit set as well.
    // With the flag taken off, the rest must be a character from the blank up to 255: a control
    // code marked as pasted would fail.
    const bool pasted_character = key > 0 && (key & TERMINAL_PASTED) != 0 &&
                                  (key & ~TERMINAL_PASTED) >= ' ' &&
                                  (key & ~TERMINAL_PASTED) <= 255;
    // Plain codes start at 1, so a bare 0 is not let through as a character; Ctrl-@ comes as
    // KC_EXTENDED + 3, inside the extended range.
    ASSERT_TRUE(key == TERMINAL_NO_KEY || key == TERMINAL_KEY_SUSPEND || key == KC_ESC ||
                (key >= 1 && key <= 255) || (key >= KC_EXTENDED && key <= KC_EXTENDED + 255) ||
                pasted_character)
        << key;
  }
}

// The round trip for the upper half: the glyph of each byte is encoded as UTF-8, decoded, and must
// give that one byte back. For 0xBA that is U+2551, then E2 95 91, then 0xBA.
TEST(TerminalKeys, EveryCharacterOfCodePage437ComesBackAsItsCode) {
  for (int byte = 128; byte < 256; ++byte)
    EXPECT_EQ(keys_of(utf8_of(CP437_GLYPHS[byte])), std::vector<int>{byte}) << byte;
}

// These glyphs have codes below the blank, which as keys mean Enter, Tab, Esc and the like, so the
// lookup that serves the upper half must not return them.
TEST(TerminalKeys, GlyphsOfControlCodesTypedAreNoKeys) {
  // "♪" is what byte 13 shows, but typing it must not act as Enter.
  for (int byte = 1; byte < 32; ++byte)
    EXPECT_EQ(keys_of(utf8_of(CP437_GLYPHS[byte])), NOTHING) << byte;
  // Byte 127 lies outside both loops. Its glyph needs the same treatment, as the byte 0x7F itself
  // is decoded as Backspace.
  EXPECT_EQ(keys_of(utf8_of(CP437_GLYPHS[127])), NOTHING);
}

// ---- Colours -----------------------------------------------------------------

TEST(TerminalColours, DosOrderBecomesCursesOrder) {
  // The two orders have the bits for red and blue exchanged: DOS has blue as 1 and red as 4,
  // curses the reverse. So 3, cyan, becomes 6 and 6, brown, becomes 3, while black, green, magenta
  // and white keep their numbers.
  const int expected[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                           COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  for (int dos = 0; dos < 8; ++dos) EXPECT_EQ(curses_colour_of_dos(dos), expected[dos]) << dos;
}

// The number of colours is part of the input, because the same attribute gives a different look on
// a terminal with 8 colours than on one with 16 or more.
struct LookCase {
  const char* what;
  uint8_t attribute;
  int colours;
  TerminalLook expected;
};

// The attribute holds the foreground in bits 0 to 2, brightness in bit 3, the background in bits 4
// to 6 and blinking in bit 7. For 0x8F that is white, bright, on black, blinking. With 16 colours
// the brightness becomes 8 added to the foreground, 15 in all; with 8 there is no such colour, so
// the foreground stays 7 and bold is set. Bit 7 never brightens the background: 0xF0 blinks on
// plain white.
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

// Compares field by field, so a failure tells which part of the look is wrong and not just that
// the two differ.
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
