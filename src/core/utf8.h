// UTF-8, strictly: the one decoder and the one encoder of the program.
//
// A well-formed character is one of the byte sequences below and nothing
// else, so that every character has exactly one form:
//
//   U+0000..U+007F     00..7F
//   U+0080..U+07FF     C2..DF  80..BF
//   U+0800..U+0FFF     E0      A0..BF  80..BF
//   U+1000..U+CFFF     E1..EC  80..BF  80..BF
//   U+D000..U+D7FF     ED      80..9F  80..BF
//   U+E000..U+FFFF     EE..EF  80..BF  80..BF
//   U+10000..U+3FFFF   F0      90..BF  80..BF  80..BF
//   U+40000..U+FFFFF   F1..F3  80..BF  80..BF  80..BF
//   U+100000..U+10FFFF F4      80..8F  80..BF  80..BF
//
// That leaves out the overlong forms (C0, C1, E0 80..9F, F0 80..8F: a
// character in more bytes than it needs, "C0 81" for 'A'), the surrogates
// U+D800..U+DFFF (ED A0..BF) and everything above U+10FFFF (F4 90.., F5..FF).
//
// Everything here is constexpr: the _cp literals (core/cp437.h) are read
// with the same decoder at compile time.
#pragma once

#include <cstddef>

// What utf8_next gives for bytes that are no character; beyond every code point.
inline constexpr char32_t UTF8_ILL_FORMED = 0x110000;

// A character under way, for bytes that come one at a time (as a terminal's
// do). utf8_begin takes the first byte, utf8_continue each further one; the
// character is whole when bytes_left is 0.
struct Utf8Decoder {
  char32_t code_point = 0;                // of the bytes so far
  int bytes_left = 0;                     // continuation bytes still to come
  unsigned char low = 0x80, high = 0xBF;  // the range the next byte must be in
};

// The first byte of a character. False when no character begins with it (a
// continuation byte, C0, C1, F5..FF); ASCII is a whole character at once.
constexpr bool utf8_begin(Utf8Decoder& d, unsigned char byte) {
  d.low = 0x80;
  d.high = 0xBF;
  d.bytes_left = 0;
  d.code_point = byte;
  if (byte < 0x80) return true;
  if (byte >= 0xC2 && byte <= 0xDF) {
    d.bytes_left = 1;
    d.code_point = byte & 0x1Fu;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    d.bytes_left = 2;
    d.code_point = byte & 0x0Fu;
    if (byte == 0xE0) d.low = 0xA0;   // no overlong form
    if (byte == 0xED) d.high = 0x9F;  // no surrogate
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    d.bytes_left = 3;
    d.code_point = byte & 0x07u;
    if (byte == 0xF0) d.low = 0x90;   // no overlong form
    if (byte == 0xF4) d.high = 0x8F;  // nothing above U+10FFFF
  } else {
    d.code_point = 0;
    return false;
  }
  return true;
}

// The next byte of the character under way. False when it cannot go on with
// it (or none is under way): the bytes so far are no character, and this
// byte is left for the caller to begin afresh with.
constexpr bool utf8_continue(Utf8Decoder& d, unsigned char byte) {
  if (d.bytes_left == 0 || byte < d.low || byte > d.high) {
    d.bytes_left = 0;
    return false;
  }
  d.code_point = (d.code_point << 6) | (byte & 0x3Fu);
  --d.bytes_left;
  d.low = 0x80;
  d.high = 0xBF;
  return true;
}

// The character at text[i] of the size bytes (i < size), with i moved past
// it. Bytes that are no character give UTF8_ILL_FORMED, with i past the
// longest beginning of a character there, at least one byte: so each
// ill-formed part counts once, and a cut-off character does not swallow the
// byte that cut it off.
constexpr char32_t utf8_next(const char* text, std::size_t size, std::size_t& i) {
  Utf8Decoder d;
  if (!utf8_begin(d, static_cast<unsigned char>(text[i++]))) return UTF8_ILL_FORMED;
  while (d.bytes_left > 0) {
    if (i >= size || !utf8_continue(d, static_cast<unsigned char>(text[i]))) return UTF8_ILL_FORMED;
    ++i;
  }
  return d.code_point;
}

// Whether the size bytes are well-formed UTF-8 throughout.
constexpr bool is_utf8(const char* text, std::size_t size) {
  for (std::size_t i = 0; i < size;)
    if (utf8_next(text, size, i) == UTF8_ILL_FORMED) return false;
  return true;
}

// Whether the byte goes on with a character begun before it (10xxxxxx): a
// cut of UTF-8 text before it would split a character.
constexpr bool is_utf8_continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The UTF-8 form of c into out (room for 4 bytes): the number of bytes, or 0
// for a surrogate or a number above U+10FFFF, which no UTF-8 holds.
constexpr int utf8_encode(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0;
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}
