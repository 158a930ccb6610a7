#include "core/cp437.h"

#include "core/utf8.h"

std::size_t utf8_of_cp437(const char* cp437, std::size_t size, char* out, std::size_t capacity) {
  std::size_t length = 0;
  bool fits = true;  // once a character does not fit, none after it goes in either
  for (std::size_t i = 0; i < size; ++i) {
    char bytes[4];
    const auto n =
        static_cast<std::size_t>(cp437_glyph_utf8(static_cast<unsigned char>(cp437[i]), bytes));
    fits = fits && length + n <= capacity;
    for (std::size_t k = 0; fits && k < n; ++k) out[length + k] = bytes[k];
    length += n;
  }
  return length;
}

bool cp437_of_utf8(const char* utf8, std::size_t size, char* out, std::size_t capacity,
                   std::size_t& length) {
  length = 0;
  for (std::size_t i = 0; i < size;) {
    const int code = cp437_from_unicode(utf8_next(utf8, size, i));  // UTF8_ILL_FORMED: -1
    if (code <= 0 || length == capacity) {
      length = 0;
      return false;
    }
    out[length++] = static_cast<char>(code);
  }
  return true;
}

namespace {

// The nearest ASCII letter of each of U+00C0 to U+017F (those code page 437
// has are here too, as the table runs).
constexpr const char LATIN_LETTERS[] =
    "AAAAAAACEEEEIIII"
    "DNOOOOOxOUUUUYTs"
    "aaaaaaaceeeeiiii"
    "dnooooo/ouuuuyty"
    "AaAaAaCcCcCcCcDd"
    "DdEeEeEeEeEeGgGg"
    "GgGgHhHhIiIiIiIi"
    "IiIiJjKkkLlLlLlL"
    "lLlNnNnNnnNnOoOo"
    "OoOoRrRrRrSsSsSs"
    "SsTtTtTtUuUuUuUu"
    "UuUuWwYyYZzZzZzs";

constexpr char32_t LATIN_FIRST = 0xC0;
constexpr char32_t LATIN_LAST = 0x17F;
static_assert(sizeof LATIN_LETTERS - 1 == LATIN_LAST - LATIN_FIRST + 1);

// The ligatures of two letters, which the table above cannot hold, and beyond
// that range: the comma-below letters, quotation marks, dashes and a few
// signs. Looked up first.
struct PlainLetters {
  char32_t c;
  const char* letters;
};
constexpr PlainLetters OTHER_LETTERS[] = {
    {0x0152, "OE"},  {0x0153, "oe"}, {0x0218, "S"},  {0x0219, "s"},  {0x021A, "T"}, {0x021B, "t"},
    {0x2018, "'"},   {0x2019, "'"},  {0x201A, "'"},  {0x201B, "'"},  {0x2032, "'"}, {0x201C, "\""},
    {0x201D, "\""},  {0x201E, "\""}, {0x201F, "\""}, {0x2033, "\""}, {0x2010, "-"}, {0x2011, "-"},
    {0x2012, "-"},   {0x2013, "-"},  {0x2014, "-"},  {0x2015, "-"},  {0x2212, "-"}, {0x2026, "..."},
    {0x20AC, "EUR"}, {0x2022, "*"},
};

// One string of a single letter each, for the Latin range.
struct SingleLetters {
  char text[2 * (LATIN_LAST - LATIN_FIRST + 1)];
  constexpr SingleLetters() : text{} {
    for (std::size_t k = 0; k + 1 < sizeof LATIN_LETTERS; ++k) text[2 * k] = LATIN_LETTERS[k];
  }
};
constexpr SingleLetters SINGLE_LETTERS;

}  // namespace

const char* nearest_plain_letters(char32_t c) {
  for (const PlainLetters& row : OTHER_LETTERS)
    if (row.c == c) return row.letters;
  if (c >= LATIN_FIRST && c <= LATIN_LAST) return &SINGLE_LETTERS.text[2 * (c - LATIN_FIRST)];
  return "?";
}

std::size_t cp437_of_path(const char* path, std::size_t size, char* out, std::size_t capacity) {
  std::size_t length = 0;
  auto put = [&](const char* bytes, std::size_t n) {
    for (std::size_t k = 0; k < n && length < capacity; ++k) out[length++] = bytes[k];
  };
  for (std::size_t i = 0; i < size;) {
    const std::size_t start = i;
    const char32_t c = utf8_next(path, size, i);
    if (c == UTF8_ILL_FORMED) {
      put(path + start, i - start);  // bytes of code page 437 as they are
      continue;
    }
    const int code = cp437_from_unicode(c);
    if (code > 0) {
      const char byte = static_cast<char>(code);
      put(&byte, 1);
    } else {
      const char* letters = nearest_plain_letters(c);
      std::size_t n = 0;
      while (letters[n] != '\0') ++n;
      put(letters, n);
    }
  }
  return length;
}

PathOnScreen path_on_screen(const char* path) {
  PathOnScreen shown;
  std::size_t size = 0;
  while (path[size] != '\0') ++size;
  shown.text[cp437_of_path(path, size, shown.text, sizeof shown.text - 1)] = '\0';
  return shown;
}

std::size_t utf8_of_path(const char* path, std::size_t size, char* out, std::size_t capacity) {
  std::size_t length = 0;
  bool fits = true;  // once a character does not fit, none after it goes in either
  auto put = [&](const char* bytes, std::size_t n) {
    fits = fits && length + n <= capacity;
    for (std::size_t k = 0; fits && k < n; ++k) out[length + k] = bytes[k];
    length += n;
  };
  for (std::size_t i = 0; i < size;) {
    const std::size_t start = i;
    if (utf8_next(path, size, i) != UTF8_ILL_FORMED) {
      put(path + start, i - start);
      continue;
    }
    for (std::size_t k = start; k < i; ++k) {
      char bytes[4];
      put(bytes,
          static_cast<std::size_t>(cp437_glyph_utf8(static_cast<unsigned char>(path[k]), bytes)));
    }
  }
  return length;
}
