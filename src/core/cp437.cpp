#include "core/cp437.h"

#include <string>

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

std::string utf8_of_cp437(const char* text, int size) {
  std::string result;
  for (int i = 0; i < size && text[i] != '\0'; ++i) {
    char bytes[4];
    const int n = cp437_glyph_utf8(static_cast<unsigned char>(text[i]), bytes);
    result.append(bytes, static_cast<std::size_t>(n));
  }
  return result;
}

std::string utf8_of_cp437(const std::string& text) {
  std::string result;
  for (const char c : text) {
    char bytes[4];
    const int n = cp437_glyph_utf8(static_cast<unsigned char>(c), bytes);
    result.append(bytes, static_cast<std::size_t>(n));
  }
  return result;
}

// UTF-8 as code page 437, as the program shows and stores the bytes. False
// for bytes that are no UTF-8 or a character code page 437 does not have.
bool cp437_of_utf8(const std::string& text, std::string& cp437) {
  cp437.clear();
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    int length = 1;
    char32_t c = b;
    if (b >= 0xF0 && b < 0xF8) {
      length = 4;
      c = b & 0x07;
    } else if (b >= 0xE0) {
      length = 3;
      c = b & 0x0F;
    } else if (b >= 0xC2 && b < 0xE0) {
      length = 2;
      c = b & 0x1F;
    } else if (b >= 0x80) {
      return false;
    }
    if (i + static_cast<std::size_t>(length) > text.size()) return false;
    for (int k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    const int code = cp437_from_unicode(c);
    if (code <= 0) return false;
    cp437 += static_cast<char>(code);
    i += static_cast<std::size_t>(length);
  }
  return true;
}
