#include "terminal/terminal_keys.h"

#include "console/console.h"
#include "core/cp437.h"
#include "core/utf8.h"

namespace {

constexpr uint8_t ESC = 0x1B;
constexpr uint8_t BEL = 0x07;
constexpr uint8_t DEL = 0x7F;
constexpr uint8_t CTRL_Z = 26;

enum State {
  GROUND,
  UTF8,            // continuation bytes of a character
  ESCAPE,          // after ESC
  CSI,             // after ESC [
  SS3,             // after ESC O
  LINUX_FUNCTION,  // after ESC [ [ (the Linux console's F1-F5)
  MOUSE,           // the three bytes of an X10 mouse report after ESC [ M
  STRING,          // OSC, DCS, APC, PM or SOS: up to BEL or ESC backslash
  STRING_ESCAPE,   // ESC inside a string
};

// ---- Results -----------------------------------------------------------------

void start_afresh(KeyDecoder& d) {
  d.state = GROUND;
  d.alt = false;
  d.cut = false;
}

// A complete sequence or character: its key, unless it was part of an Alt
// chord or is the tail of a sequence cut off. In a paste only characters
// count.
int finish_key(KeyDecoder& d, int key) {
  const bool dropped = d.alt || d.cut;
  start_afresh(d);
  if (dropped || key == TERMINAL_NO_KEY) return TERMINAL_NO_KEY;
  if (!d.pasting) return key;
  return key >= ' ' && key <= 0xFF ? key | TERMINAL_PASTED : TERMINAL_NO_KEY;
}

// The terminal's answer to a status report request: no typed key, it always
// counts. After an ESC it was written just after a lone Esc was typed.
int finish_status_reply(KeyDecoder& d) {
  ++d.status_replies;
  const bool esc_before = d.alt && !d.cut && !d.pasting;
  start_afresh(d);
  return esc_before ? KC_ESC : TERMINAL_NO_KEY;
}

// csi_key results that are no keys but change what the decoder does.
constexpr int STATUS_REPLY = -100;  // an answer to a status report
constexpr int PASTE_BEGIN = -101;   // the marker before a bracketed paste
constexpr int PASTE_END = -102;     // the marker after it

int control_key(uint8_t byte) {
  switch (byte) {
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
      return byte;  // the other control codes are keys of their own; Ctrl-C is 3
  }
}

// A whole character typed: only the characters 128..255 of code page 437
// count beside ASCII. The glyphs of the control codes (a typed "♪" is 13)
// would act as Enter, Tab, Backspace and the like.
int character_key(char32_t code_point) {
  const int code = cp437_from_unicode(code_point);
  return code >= 0x80 ? code : TERMINAL_NO_KEY;
}

// ---- Escape sequences ----------------------------------------------------------

// Up to three numeric parameters of a CSI sequence; -1 where one is empty.
// Gives the count, or -1 when they are no plain numbers.
int numbers_of(const KeyDecoder& d, int* values) {
  if (d.parameter_length > static_cast<int>(sizeof d.parameters)) return -1;
  int count = 0;
  int value = -1;
  for (int i = 0; i < d.parameter_length; ++i) {
    const char c = d.parameters[i];
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
      if (value > 9999) return -1;
    } else if (c == ';') {
      if (count == 3) return -1;
      values[count++] = value;
      value = -1;
    } else {
      return -1;
    }
  }
  if (d.parameter_length == 0) return 0;
  if (count == 3) return -1;
  values[count++] = value;
  return count;
}

int tilde_key(int code) {
  switch (code) {
    case 1:
    case 7:
      return KC_HOME;
    case 2:
      return KC_INS;
    case 3:
      return KC_DEL;
    case 4:
    case 8:
      return KC_END;
    case 5:
      return KC_PAGE_UP;
    case 6:
      return KC_PAGE_DOWN;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return KC_F1 + (code - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return KC_F1 + 5 + (code - 17);
    case 23:
      return KC_F11;
    case 24:
      return KC_F12;
    default:
      return TERMINAL_NO_KEY;  // F13 and beyond, ...
  }
}

int cursor_key(uint8_t final) {
  switch (final) {
    case 'A':
      return KC_UP;
    case 'B':
      return KC_DOWN;
    case 'C':
      return KC_RIGHT;
    case 'D':
      return KC_LEFT;
    case 'H':
      return KC_HOME;
    case 'F':
      return KC_END;
    default:
      return TERMINAL_NO_KEY;
  }
}

int csi_key(const KeyDecoder& d, uint8_t final) {
  if (d.private_parameter || d.intermediate) return TERMINAL_NO_KEY;  // mouse, replies
  int p[3] = {-1, -1, -1};
  const int count = numbers_of(d, p);
  if (count < 0) return TERMINAL_NO_KEY;
  if (final == 'n') return count == 1 && (p[0] == 0 || p[0] == 3) ? STATUS_REPLY : TERMINAL_NO_KEY;
  // A second parameter is the modifier: 1 (or none) for a key pressed alone.
  if (count > 2 || (count == 2 && p[1] != 1 && p[1] != -1)) return TERMINAL_NO_KEY;
  switch (final) {
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'H':
    case 'F':
      return count == 0 || p[0] == 1 || p[0] == -1 ? cursor_key(final) : TERMINAL_NO_KEY;
    case 'Z':
      return count == 0 ? KC_SHIFT_TAB : TERMINAL_NO_KEY;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      // With parameters this is a modified key or a cursor position report.
      return count == 0 ? KC_F1 + (final - 'P') : TERMINAL_NO_KEY;
    case '~':
      if (count == 1 && p[0] == 200) return PASTE_BEGIN;
      if (count == 1 && p[0] == 201) return PASTE_END;
      return count >= 1 ? tilde_key(p[0]) : TERMINAL_NO_KEY;
    default:
      return TERMINAL_NO_KEY;  // focus events and whatever else
  }
}

int ss3_key(const KeyDecoder& d, uint8_t final) {
  if (d.parameter_length != 0) return TERMINAL_NO_KEY;  // a modified key ("\eO2P")
  const int cursor = cursor_key(final);
  if (cursor != TERMINAL_NO_KEY) return cursor;
  if (final >= 'P' && final <= 'S') return KC_F1 + (final - 'P');
  // The keypad in application mode.
  if (final >= 'p' && final <= 'y') return '0' + (final - 'p');
  switch (final) {
    case 'M':
      return KC_ENTER;
    case 'I':
      return KC_TAB;
    case 'j':
      return '*';
    case 'k':
      return '+';
    case 'l':
      return ',';
    case 'm':
      return '-';
    case 'n':
      return '.';
    case 'o':
      return '/';
    case 'X':
      return '=';
    default:
      return TERMINAL_NO_KEY;  // keypad 5 ("\eOE") and the like
  }
}

void begin_parameters(KeyDecoder& d, int state) {
  d.state = state;
  d.parameter_length = 0;
  d.private_parameter = false;
  d.intermediate = false;
}

void add_parameter(KeyDecoder& d, uint8_t byte) {
  if (d.parameter_length < static_cast<int>(sizeof d.parameters))
    d.parameters[d.parameter_length] = static_cast<char>(byte);
  if (d.parameter_length <= static_cast<int>(sizeof d.parameters)) ++d.parameter_length;
}

// ---- Bytes ---------------------------------------------------------------------

void begin_escape(KeyDecoder& d) {
  start_afresh(d);
  d.state = ESCAPE;
}

// The first byte of a character beyond ASCII: its further bytes follow. A
// byte that begins no character is dropped.
void begin_utf8(KeyDecoder& d, uint8_t lead) {
  if (utf8_begin(d.utf8, lead) && d.utf8.bytes_left > 0) d.state = UTF8;
}

// A byte of a paste that is no part of a character or a sequence: line ends
// and tabs are blanks, other control codes nothing.
int pasted_control(KeyDecoder& d, uint8_t byte) {
  const bool after_cr = d.paste_after_cr;
  d.paste_after_cr = byte == '\r';
  if (byte == '\r' || byte == '\t') return ' ' | TERMINAL_PASTED;
  if (byte == '\n') return after_cr ? TERMINAL_NO_KEY : ' ' | TERMINAL_PASTED;
  return TERMINAL_NO_KEY;
}

int decode_first_byte(KeyDecoder& d, uint8_t byte) {
  start_afresh(d);
  if (d.pasting && byte != ESC) {
    if (byte < 0x20 || byte == DEL) return pasted_control(d, byte);
    d.paste_after_cr = false;
    if (byte < 0x80) return byte | TERMINAL_PASTED;
    begin_utf8(d, byte);
    return TERMINAL_NO_KEY;
  }
  if (byte == ESC) {
    d.state = ESCAPE;
    return TERMINAL_NO_KEY;
  }
  if (byte < 0x20 || byte == DEL) return control_key(byte);
  if (byte < 0x80) return byte;
  begin_utf8(d, byte);  // a byte that cannot begin a character is dropped
  return TERMINAL_NO_KEY;
}

int utf8_byte(KeyDecoder& d, uint8_t byte) {
  if (!utf8_continue(d.utf8, byte)) {
    // Not the character's next byte: what came so far is dropped, and the
    // byte starts afresh.
    return decode_first_byte(d, byte);
  }
  if (d.utf8.bytes_left > 0) return TERMINAL_NO_KEY;
  return finish_key(d, character_key(d.utf8.code_point));
}

int escape_byte(KeyDecoder& d, uint8_t byte) {
  switch (byte) {
    case '[':
      begin_parameters(d, CSI);
      return TERMINAL_NO_KEY;
    case 'O':
      begin_parameters(d, SS3);
      return TERMINAL_NO_KEY;
    case ']':
    case 'P':
    case '_':
    case '^':
    case 'X':
      d.state = STRING;
      return TERMINAL_NO_KEY;
    case ESC:
      if (!d.alt) {
        d.alt = true;  // Alt and whatever key follows: Esc, or a key's sequence
        return TERMINAL_NO_KEY;
      }
      // A third ESC: the chord of the first two is over, a new ESC begins.
      begin_escape(d);
      return TERMINAL_NO_KEY;
    default:
      break;
  }
  if (byte >= 0xC2 && byte <= 0xF4) {
    d.alt = true;  // Alt and a character beyond ASCII: its bytes are taken in and dropped
    begin_utf8(d, byte);
    return TERMINAL_NO_KEY;
  }
  // Alt and a character or control code: no key at all.
  start_afresh(d);
  return TERMINAL_NO_KEY;
}

int csi_byte(KeyDecoder& d, uint8_t byte) {
  if (d.parameter_length == 0 && !d.intermediate && !d.private_parameter) {
    if (byte == '[') {
      d.state = LINUX_FUNCTION;
      return TERMINAL_NO_KEY;
    }
    if (byte == 'M') {
      d.state = MOUSE;
      d.bytes_left = 3;
      return TERMINAL_NO_KEY;
    }
  }
  if (byte >= 0x30 && byte <= 0x3F) {
    if (byte == '<' || byte == '=' || byte == '>' || byte == '?') d.private_parameter = true;
    add_parameter(d, byte);
    return TERMINAL_NO_KEY;
  }
  if (byte >= 0x20 && byte <= 0x2F) {
    d.intermediate = true;
    return TERMINAL_NO_KEY;
  }
  if (byte >= 0x40 && byte <= 0x7E) {
    const int key = csi_key(d, byte);
    if (key == STATUS_REPLY) return finish_status_reply(d);
    if (key == PASTE_BEGIN || key == PASTE_END) {
      // Even after an ESC or cut off: a paste's markers always count.
      start_afresh(d);
      d.pasting = key == PASTE_BEGIN;
      d.paste_after_cr = false;
      return TERMINAL_NO_KEY;
    }
    return finish_key(d, key);
  }
  if (byte == ESC) {
    begin_escape(d);
    return TERMINAL_NO_KEY;
  }
  return decode_first_byte(d,
                           byte);  // a control code or a byte beyond ASCII ends the broken sequence
}

int ss3_byte(KeyDecoder& d, uint8_t byte) {
  if ((byte >= '0' && byte <= '9') || byte == ';') {
    add_parameter(d, byte);
    return TERMINAL_NO_KEY;
  }
  if (byte >= 0x40 && byte <= 0x7E) return finish_key(d, ss3_key(d, byte));
  if (byte == ESC) {
    begin_escape(d);
    return TERMINAL_NO_KEY;
  }
  if (byte >= 0x20 && byte < 0x40) {
    start_afresh(d);  // no sequence we know: dropped with this byte
    return TERMINAL_NO_KEY;
  }
  return decode_first_byte(d, byte);
}

int linux_function_byte(KeyDecoder& d, uint8_t byte) {
  if (byte >= 'A' && byte <= 'E') return finish_key(d, KC_F1 + (byte - 'A'));
  if (byte == ESC) {
    begin_escape(d);
    return TERMINAL_NO_KEY;
  }
  if (byte >= 0x20 && byte <= 0x7E) return finish_key(d, TERMINAL_NO_KEY);
  return decode_first_byte(d, byte);
}

}  // namespace

// ---- Interface ---------------------------------------------------------------------

void key_decoder_reset(KeyDecoder& decoder) {
  decoder = KeyDecoder{};
  decoder.state = GROUND;
}

int key_decoder_feed(KeyDecoder& d, uint8_t byte) {
  switch (d.state) {
    case UTF8:
      return utf8_byte(d, byte);
    case ESCAPE:
      return escape_byte(d, byte);
    case CSI:
      return csi_byte(d, byte);
    case SS3:
      return ss3_byte(d, byte);
    case LINUX_FUNCTION:
      return linux_function_byte(d, byte);
    case MOUSE:
      // Three bytes of button and position, each 32 or more; a control code
      // means the report was cut short, and it starts afresh.
      if (byte < 0x20) return decode_first_byte(d, byte);
      if (--d.bytes_left == 0) return finish_key(d, TERMINAL_NO_KEY);
      return TERMINAL_NO_KEY;
    case STRING:
      if (byte == BEL) return finish_key(d, TERMINAL_NO_KEY);
      if (byte == ESC) d.state = STRING_ESCAPE;
      return TERMINAL_NO_KEY;
    case STRING_ESCAPE:
      if (byte == '\\') return finish_key(d, TERMINAL_NO_KEY);
      begin_escape(d);  // the string was cut short by a new sequence
      return escape_byte(d, byte);
    default:
      return decode_first_byte(d, byte);
  }
}

bool key_decoder_open(const KeyDecoder& d) {
  return key_decoder_wait_ms(d) >= 0;
}

int key_decoder_wait_ms(const KeyDecoder& d) {
  if (d.state == GROUND) return d.pasting ? PASTE_GAP_MS : -1;
  // A character split over several reads waits for its bytes however long
  // (in a paste, as long as the paste); only an Alt chord's character is
  // given up with the sequence.
  if (d.state == UTF8 && !d.alt) return d.pasting ? PASTE_GAP_MS : -1;
  return d.cut ? CUT_TAIL_MS : ESCAPE_DELAY_MS;
}

int key_decoder_timeout(KeyDecoder& d) {
  if (!key_decoder_open(d)) return TERMINAL_NO_KEY;
  if (d.state == GROUND || (d.state == UTF8 && !d.alt)) {
    start_afresh(d);  // a paste whose end never came
    d.pasting = false;
    return TERMINAL_NO_KEY;
  }
  if (d.state == ESCAPE && !d.alt) return finish_key(d, KC_ESC);
  // A key's sequence under way goes on as the tail of no key. A string, an
  // Alt chord's character and a tail whose time is up are given up.
  const bool key_sequence =
      d.state == CSI || d.state == SS3 || d.state == LINUX_FUNCTION || d.state == MOUSE;
  if (key_sequence && !d.cut) {
    d.cut = true;
    return TERMINAL_NO_KEY;
  }
  start_afresh(d);
  return TERMINAL_NO_KEY;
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
