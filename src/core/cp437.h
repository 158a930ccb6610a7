// Code page 437: the character set of the screen model and of the data files,
// and the logbook's texts to and from UTF-8 (decoded by core/utf8.h).
//
// Text literals in the source are written in UTF-8 and turned into code page
// 437 bytes at compile time with the _cp suffix: "║ Press F1"_cp. A character
// that code page 437 cannot show, or bytes that are no UTF-8, are a
// compile-time error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/utf8.h"

// The glyph the screen shows for each byte, including the graphic glyphs of
// the control codes 1 to 31 and 127. Byte 0 shows as a blank.
inline constexpr char32_t CP437_GLYPHS[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// The code page 437 byte for a Unicode character, or -1 when it has none.
// ASCII, control codes included, maps to itself; the graphic glyphs of the
// control codes map back to those codes.
constexpr int cp437_from_unicode(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  for (int i = 1; i < 256; ++i)
    if (i != 0x20 && (i < 0x20 || i >= 0x7F) && CP437_GLYPHS[i] == c) return i;
  return -1;
}

namespace cp437_detail {

template <std::size_t N>
struct Utf8Literal {
  char text[N];
  constexpr Utf8Literal(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
};

template <std::size_t N>
struct Bytes {
  char bytes[N];
};

// Not constexpr: reaching it while converting a literal stops the compilation.
void character_not_in_code_page_437();

template <std::size_t N>
constexpr Bytes<N> convert(const Utf8Literal<N>& s) {
  Bytes<N> out{};
  std::size_t o = 0;
  for (std::size_t i = 0; i + 1 < N;) {
    const int code = cp437_from_unicode(utf8_next(s.text, N - 1, i));
    if (code < 0) character_not_in_code_page_437();
    out.bytes[o++] = static_cast<char>(code);
  }
  return out;
}

template <Utf8Literal S>
inline constexpr Bytes<sizeof(S.text)> converted = convert(S);

}  // namespace cp437_detail

// clang 14 crashes when it has to print such a literal in a note, which it
// does when the literal is the argument of a constexpr constructor that it
// tries and fails to evaluate at compile time, as in
// std::pair<int, std::string>{3, "..."_cp}. Tables of texts are therefore
// built as plain structs.
template <cp437_detail::Utf8Literal S>
constexpr const char* operator""_cp() {
  return cp437_detail::converted<S>.bytes;
}

// UTF-8 encoding of the glyph of one byte into out (at least 4 bytes);
// returns the number of bytes written, 1 to 3.
constexpr int cp437_glyph_utf8(unsigned char byte, char* out) {
  return utf8_encode(CP437_GLYPHS[byte], out);
}

// ---- Texts -----------------------------------------------------------------------
// The logbook program allocates nothing: these write into the caller's buffer.

// Code page 437 text as UTF-8: each of the size bytes as the glyph the screen
// shows for it (a NUL byte as a blank). Writes the characters that fit whole
// into out, at most capacity bytes and no terminator, and returns the length
// of the whole text as UTF-8 (at most 3 bytes a character).
std::size_t utf8_of_cp437(const char* cp437, std::size_t size, char* out, std::size_t capacity);

// UTF-8 as code page 437, as the program shows and stores the bytes: a
// character code page 437 has, as a glyph or as itself, is that byte (one
// byte a character, so capacity == size is always room enough). False, with
// length 0, for bytes that are no well-formed UTF-8, a NUL, a character code
// page 437 lacks, or a text that takes more than capacity bytes.
bool cp437_of_utf8(const char* utf8, std::size_t size, char* out, std::size_t capacity,
                   std::size_t& length);

// The nearest plain letters, in ASCII, for a character that a text of the
// logbook cannot hold as it is: one code page 437 lacks ('ő' "o", 'Ș' "S",
// '€' "EUR", '…' "...", '“' "\"") or has only as the glyph of a control code
// ('•' "*"). "?" for any other.
const char* nearest_plain_letters(char32_t c);

// ---- Paths as the file system has them ------------------------------------------
// A path's directories are named in UTF-8 (as the system makes them: getcwd,
// $HOME), its last part is often a name of the logbook's, a diver's, in code
// page 437. Each well-formed UTF-8 character is taken as such; each byte that
// is no part of one as code page 437.

// The path as the screen shows it: code page 437, a character it lacks as
// its nearest plain letters. Writes at most capacity bytes, no terminator;
// returns the length written.
std::size_t cp437_of_path(const char* path, std::size_t size, char* out, std::size_t capacity);
// The path as the screen shows it, terminated: for a line that names it.
struct PathOnScreen {
  char text[4096 + 64];
};
PathOnScreen path_on_screen(const char* path);
// The path as UTF-8. Writes what fits whole into out, at most capacity bytes
// and no terminator, and returns the length of the whole.
std::size_t utf8_of_path(const char* path, std::size_t size, char* out, std::size_t capacity);

// ---- The same as strings, for the commands -----------------------------------------
// They allocate: the logbook program's code never calls them.

// Code page 437 text up to its terminator, at most size bytes, as UTF-8.
inline std::string utf8_of_cp437(const char* text, int size) {
  std::size_t length = 0;
  while (static_cast<int>(length) < size && text[length] != '\0') ++length;
  std::string utf8(3 * length, '\0');
  utf8.resize(utf8_of_cp437(text, length, utf8.data(), utf8.size()));
  return utf8;
}
// Every byte of the text as UTF-8.
inline std::string utf8_of_cp437(const std::string& text) {
  std::string utf8(3 * text.size(), '\0');
  utf8.resize(utf8_of_cp437(text.data(), text.size(), utf8.data(), utf8.size()));
  return utf8;
}
// A path as UTF-8 (see utf8_of_path above).
inline std::string utf8_of_path(const std::string& path) {
  std::string utf8(3 * path.size(), '\0');
  utf8.resize(utf8_of_path(path.data(), path.size(), utf8.data(), utf8.size()));
  return utf8;
}
// UTF-8 as code page 437; false (cp437 empty) as for the buffers above.
inline bool cp437_of_utf8(const std::string& text, std::string& cp437) {
  cp437.assign(text.size(), '\0');
  std::size_t length = 0;
  const bool converted =
      cp437_of_utf8(text.data(), text.size(), cp437.data(), cp437.size(), length);
  cp437.resize(length);
  return converted;
}
