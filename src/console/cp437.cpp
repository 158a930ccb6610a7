/*
 * Turns one code page 437 byte into one to three UTF-8 bytes, without a terminator: 0x82 is U+00E9
 * and gives C3 A9.
 */
#include "console/cp437.h"

int cp437_glyph_utf8(unsigned char byte, char* out) {
  const char32_t c = CP437_GLYPHS[byte];
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (c >> 12));
  out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (c & 0x3F));
  return 3;
}
