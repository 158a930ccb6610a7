// Fuzz target: the bytes are a text, read as UTF-8 and as code page 437.
//
// Read as UTF-8, each character the decoder gives is a Unicode scalar value
// whose one UTF-8 form is exactly the bytes it took (so no overlong form, no
// surrogate, nothing above U+10FFFF gets through); bytes it refuses are the
// longest beginning of a character there, and no character begins with them
// and the byte after; fed one byte at a time (as a terminal's bytes come),
// it gives the same characters. A text becomes code page 437 exactly when
// every character is there, and back it gives the same characters, control
// codes as their glyphs. Read as code page 437, the text becomes well-formed
// UTF-8 that turns back into the same bytes, and a buffer too small takes
// the characters that fit whole.
//
// The beginnings of characters are known here without the decoder: every
// scalar value is encoded once (utf8_encode, checked byte for byte in
// tests/core) and each of its first one, two and three bytes is marked.
#include <cstring>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "core/utf8.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Marks for the byte sequences of one to three bytes that begin a character.
struct Beginnings {
  std::vector<bool> of_length[4];  // of_length[n]: indexed by the n bytes, first byte highest
  Beginnings() {
    for (int n = 1; n <= 3; ++n) of_length[n].assign(std::size_t{1} << (8 * n), false);
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
      char bytes[4];
      const int length = utf8_encode(c, bytes);
      for (int n = 1; n < length; ++n) of_length[n][key(bytes, n)] = true;
    }
  }
  static std::size_t key(const char* bytes, int n) {
    std::size_t k = 0;
    for (int i = 0; i < n; ++i) k = k << 8 | static_cast<unsigned char>(bytes[i]);
    return k;
  }
  // Whether the n bytes are the beginning (not the whole) of a character.
  bool begins(const char* bytes, int n) const { return n <= 3 && of_length[n][key(bytes, n)]; }
};

// Whether the n bytes are the UTF-8 form of a character: the number their
// bits would give, encoded, is those very bytes.
bool is_whole_character(const char* bytes, int n) {
  constexpr unsigned char LEAD_BITS[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  if (n < 1 || n > 4) return false;
  char32_t c = static_cast<unsigned char>(bytes[0]) & LEAD_BITS[n];
  for (int k = 1; k < n; ++k) c = c << 6 | (static_cast<unsigned char>(bytes[k]) & 0x3F);
  char form[4];
  return utf8_encode(c, form) == n && std::memcmp(form, bytes, static_cast<std::size_t>(n)) == 0;
}

bool is_scalar_value(char32_t c) {
  return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

// What utf8_next gives, character by character, with the bytes each took.
struct Step {
  char32_t c;
  std::size_t begin, end;
};

std::vector<Step> check_decoding(const char* text, std::size_t size, const Beginnings& beginnings) {
  std::vector<Step> steps;
  for (std::size_t i = 0; i < size;) {
    const std::size_t begin = i;
    const char32_t c = utf8_next(text, size, i);
    FUZZ_CHECK(i > begin && i <= begin + 4 && i <= size);
    const int taken = static_cast<int>(i - begin);
    if (c != UTF8_ILL_FORMED) {
      FUZZ_CHECK(is_scalar_value(c));
      char form[4];
      FUZZ_CHECK(utf8_encode(c, form) == taken && std::memcmp(form, text + begin, i - begin) == 0);
    } else {
      // The longest beginning of a character there (cut off by the end or
      // by a byte that cannot go on with it), or one byte that begins none.
      FUZZ_CHECK(!is_whole_character(text + begin, taken));
      if (!beginnings.begins(text + begin, taken)) {
        FUZZ_CHECK(taken == 1);
      } else if (i < size) {
        FUZZ_CHECK(!beginnings.begins(text + begin, taken + 1) &&
                   !is_whole_character(text + begin, taken + 1));
      }
    }
    steps.push_back({c, begin, i});
  }
  return steps;
}

// The decoder fed one byte at a time: a byte that cannot go on with the
// character under way begins afresh.
void check_byte_by_byte(const char* text, std::size_t size, const std::vector<Step>& steps) {
  std::vector<char32_t> characters;
  Utf8Decoder d;
  for (std::size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (d.bytes_left > 0 && utf8_continue(d, byte)) {
      if (d.bytes_left == 0) characters.push_back(d.code_point);
      continue;
    }
    if (utf8_begin(d, byte) && d.bytes_left == 0) characters.push_back(d.code_point);
  }
  std::vector<char32_t> expected;
  for (const Step& step : steps)
    if (step.c != UTF8_ILL_FORMED) expected.push_back(step.c);
  FUZZ_CHECK(characters == expected);
}

void check_to_cp437(const char* text, std::size_t size, const std::vector<Step>& steps) {
  bool all_there = true;
  for (const Step& step : steps)
    all_there = all_there && step.c != UTF8_ILL_FORMED && cp437_from_unicode(step.c) > 0;
  bool any_ill_formed = false;
  for (const Step& step : steps) any_ill_formed = any_ill_formed || step.c == UTF8_ILL_FORMED;
  FUZZ_CHECK(is_utf8(text, size) == !any_ill_formed);

  std::string cp437(size, '#');
  std::size_t length = 99;
  const bool converted = cp437_of_utf8(text, size, cp437.data(), cp437.size(), length);
  FUZZ_CHECK(converted == all_there);
  if (!converted) {
    FUZZ_CHECK(length == 0);
    return;
  }
  FUZZ_CHECK(length == steps.size());
  for (std::size_t k = 0; k < steps.size(); ++k) {
    const auto byte = static_cast<unsigned char>(cp437[k]);
    const char32_t c = steps[k].c;
    // Each character is its byte; ASCII control codes come back as their glyphs.
    FUZZ_CHECK(CP437_GLYPHS[byte] == c || (c < 0x20 && byte == c) || (c == 0x7F && byte == 0x7F));
  }
  // With a byte less room than it needs, it is refused.
  if (length > 0) {
    std::size_t cut = 99;
    FUZZ_CHECK(!cp437_of_utf8(text, size, cp437.data(), length - 1, cut) && cut == 0);
  }
}

void check_from_cp437(const char* text, std::size_t size) {
  std::string utf8(3 * size, '#');
  const std::size_t length = utf8_of_cp437(text, size, utf8.data(), utf8.size());
  FUZZ_CHECK(length <= 3 * size && length >= size);
  utf8.resize(length);
  FUZZ_CHECK(is_utf8(utf8.data(), utf8.size()));
  std::string back(size, '#');
  std::size_t back_length = 0;
  FUZZ_CHECK(cp437_of_utf8(utf8.data(), utf8.size(), back.data(), back.size(), back_length));
  FUZZ_CHECK(back_length == size);
  for (std::size_t k = 0; k < size; ++k)
    FUZZ_CHECK(back[k] == (text[k] == '\0' ? ' ' : text[k]));  // a NUL shows as a blank

  // Into less room: the characters that fit whole, nothing after them.
  const std::size_t room = size == 0 ? 0 : static_cast<unsigned char>(text[0]) % (length + 1);
  std::string part(room + 1, '#');
  FUZZ_CHECK(utf8_of_cp437(text, size, part.data(), room) == length);
  std::size_t fits = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t next = i;
    utf8_next(utf8.data(), utf8.size(), next);
    if (next > room) break;
    fits = i = next;
  }
  FUZZ_CHECK(part.compare(0, fits, utf8, 0, fits) == 0);
  for (std::size_t k = fits; k <= room; ++k) FUZZ_CHECK(part[k] == '#');
}

void check_nearest_letters(const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    const char* letters = nearest_plain_letters(step.c);
    FUZZ_CHECK(*letters != '\0' && std::strlen(letters) <= 3);
    for (const char* l = letters; *l != '\0'; ++l) FUZZ_CHECK(*l >= 0x20 && *l < 0x7F);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Beginnings beginnings;
  const char* text = reinterpret_cast<const char*>(data);
  const std::vector<Step> steps = check_decoding(text, size, beginnings);
  check_byte_by_byte(text, size, steps);
  check_to_cp437(text, size, steps);
  check_from_cp437(text, size);
  check_nearest_letters(steps);
  return 0;
}
