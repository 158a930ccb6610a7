// UTF-8: the strict decoder, byte by byte and over a text, and the encoder.
#include "core/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What utf8_next gives for each step through the text, with the bytes each
// step took.
struct Step {
  char32_t c;
  std::size_t bytes;
  // Lets EXPECT_EQ compare whole vectors of steps, so a test checks both the characters and how
  // many bytes each one took.
  bool operator==(const Step&) const = default;
};

// Walks the text with utf8_next, which moves i past what it took; the difference from the old i is
// the step's length. The loop ends only because each call moves i on by at least one byte. An
// empty text gives no steps.
std::vector<Step> steps_of(const std::string& text) {
  std::vector<Step> steps;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t before = i;
    const char32_t c = utf8_next(text.data(), text.size(), i);
    steps.push_back({c, i - before});
  }
  return steps;
}

std::string shown(const std::string& bytes) {
  std::string text;
  for (const char b : bytes) {
    char hex[4];
    // Without the cast, a char that is signed would widen to a negative int, and E9 would print as
    // FFFFFFE9, cut to fit the buffer. Two digits, the blank and the final NUL fill the four
    // places exactly.
    std::snprintf(hex, sizeof hex, "%02X ", static_cast<unsigned char>(b));
    text += hex;
  }
  return text;
}

// The first and the last character of each form: one character, its bytes.
struct Form {
  char32_t c;
  const char* bytes;
};
// Three- and four-byte forms have more than one pair because the lead byte narrows the second one:
// E0 takes A0 to BF, ED 80 to 9F, F0 90 to BF and F4 80 to 8F. U+FFFD is here as an ordinary
// character, distinct from UTF8_ILL_FORMED.
constexpr Form BOUNDARIES[] = {
    {0x0000, "\x00"},
    {0x007F, "\x7F"},
    {0x0080, "\xC2\x80"},
    {0x07FF, "\xDF\xBF"},
    {0x0800, "\xE0\xA0\x80"},
    {0x0FFF, "\xE0\xBF\xBF"},
    {0x1000, "\xE1\x80\x80"},
    {0xCFFF, "\xEC\xBF\xBF"},
    {0xD000, "\xED\x80\x80"},
    {0xD7FF, "\xED\x9F\xBF"},
    {0xE000, "\xEE\x80\x80"},
    {0xFFFD, "\xEF\xBF\xBD"},
    {0xFFFF, "\xEF\xBF\xBF"},
    {0x10000, "\xF0\x90\x80\x80"},
    {0x3FFFF, "\xF0\xBF\xBF\xBF"},
    {0x40000, "\xF1\x80\x80\x80"},
    {0xFFFFF, "\xF3\xBF\xBF\xBF"},
    {0x100000, "\xF4\x80\x80\x80"},
    {0x10FFFF, "\xF4\x8F\xBF\xBF"},
};

// A string built from a char pointer stops at the first NUL, so U+0000 would come out empty; it
// gets its one byte here.
std::string bytes_of(const Form& form) {
  return form.c == 0 ? std::string(1, '\0') : std::string(form.bytes);
}

TEST(Utf8, EachFormDecodesAndEncodesAtItsBoundaries) {
  for (const Form& form : BOUNDARIES) {
    const std::string bytes = bytes_of(form);
    EXPECT_EQ(steps_of(bytes), (std::vector<Step>{{form.c, bytes.size()}})) << shown(bytes);
    char out[4];
    const int n = utf8_encode(form.c, out);
    // The encoder's result is the number of bytes written, and the string is built from that
    // count, since out has no room for a NUL after a four-byte form.
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(n)), bytes)
        << std::hex << static_cast<uint32_t>(form.c);
    EXPECT_TRUE(is_utf8(bytes.data(), bytes.size())) << shown(bytes);
  }
}

// Bytes that are no character: each maximal beginning of a character counts
// once, and the byte that cuts one off begins afresh.
TEST(Utf8, IllFormedBytesAreRefusedPartByPart) {
  constexpr char32_t X = UTF8_ILL_FORMED;
  // E2 82 could still become a character, so it is one step of two bytes. In E0 81 81 the second
  // byte is not allowed after E0, so E0 stands alone and each 81 is refused by itself: three
  // steps.
  const struct {
    const char* what;
    std::string bytes;
    std::vector<Step> steps;
  } cases[] = {
      {"overlong 'A' in two bytes", "\xC1\x81", {{X, 1}, {X, 1}}},
      {"overlong NUL", std::string("\xC0\x80", 2), {{X, 1}, {X, 1}}},
      {"overlong 'A' in three bytes, then text",
       "\xE0\x81\x81nn",
       {{X, 1}, {X, 1}, {X, 1}, {'n', 1}, {'n', 1}}},
      {"overlong U+07FF in three bytes", "\xE0\x9F\xBF", {{X, 1}, {X, 1}, {X, 1}}},
      {"overlong U+FFFF in four bytes", "\xF0\x8F\xBF\xBF", {{X, 1}, {X, 1}, {X, 1}, {X, 1}}},
      {"the first surrogate", "\xED\xA0\x80", {{X, 1}, {X, 1}, {X, 1}}},
      {"the last surrogate", "\xED\xBF\xBF", {{X, 1}, {X, 1}, {X, 1}}},
      {"a surrogate pair",
       "\xED\xA0\xBD\xED\xB8\x80",
       {{X, 1}, {X, 1}, {X, 1}, {X, 1}, {X, 1}, {X, 1}}},
      {"U+110000", "\xF4\x90\x80\x80", {{X, 1}, {X, 1}, {X, 1}, {X, 1}}},
      {"a lead byte above F4", "\xF5\x80\x80\x80", {{X, 1}, {X, 1}, {X, 1}, {X, 1}}},
      {"FE and FF", "\xFE\xFF", {{X, 1}, {X, 1}}},
      {"a lone continuation byte", "a\x80z", {{'a', 1}, {X, 1}, {'z', 1}}},
      {"cut off at the end", "\xE2\x82", {{X, 2}}},
      {"cut off by a letter",
       "\xE2\x82"
       "A",
       {{X, 2}, {'A', 1}}},
      {"cut off by the next character", "\xF0\x9F\x98\xC3\xA9", {{X, 3}, {U'é', 2}}},
      {"a lead byte at the end", "ok\xC3", {{'o', 1}, {'k', 1}, {X, 1}}},
      {"well-formed around it",
       "A\xC3\xA9\xFF\xE2\x82\xACz",
       {{'A', 1}, {U'é', 2}, {X, 1}, {U'€', 3}, {'z', 1}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(steps_of(c.bytes), c.steps) << c.what;
    // One ill-formed part spoils the whole text, even with good characters around it.
    EXPECT_FALSE(is_utf8(c.bytes.data(), c.bytes.size())) << c.what;
  }
}

// Fed one byte at a time, as the terminal's bytes come, the decoder refuses
// what utf8_next refuses, at the same byte.
TEST(Utf8, ByteByByteAgreesWithTheText) {
  const std::string texts[] = {"\xC1\x81",
                               "\xE0\x81\x81",
                               "\xED\xA0\x80",
                               "\xF4\x90\x80\x80",
                               "\xE2\x82"
                               "A",
                               "\xF0\x9F\x98\x80",
                               "\xC3\xA9",
                               "\xEF\xBF\xBF"};
  for (const std::string& text : texts) {
    std::vector<char32_t> characters;
    Utf8Decoder d;
    for (const char b : text) {
      const auto byte = static_cast<unsigned char>(b);
      // A byte that utf8_continue refuses falls through to utf8_begin below, so it is not lost: in
      // E2 82 41 the 41 ends the unfinished character and is then read as 'A'.
      if (d.bytes_left > 0 && utf8_continue(d, byte)) {
        if (d.bytes_left == 0) characters.push_back(d.code_point);
        continue;
      }
      // No bytes left right after the beginning means a one-byte character; a longer one is added
      // above when its last byte arrives.
      if (utf8_begin(d, byte) && d.bytes_left == 0) characters.push_back(d.code_point);
    }
    std::vector<char32_t> expected;
    // The loop above records only complete characters, so the ill-formed steps are dropped before
    // comparing: E2 82 41 leaves just 'A' on both sides.
    for (const Step& step : steps_of(text))
      if (step.c != UTF8_ILL_FORMED) expected.push_back(step.c);
    EXPECT_EQ(characters, expected) << shown(text);
  }
}

TEST(Utf8, NoFormForSurrogatesOrBeyondTheLastCharacter) {
  // The first and last of the high surrogates, then of the low ones, then the first value past
  // U+10FFFF, the decoder's own marker and the largest 32-bit value.
  for (const char32_t c : {char32_t{0xD800}, char32_t{0xDBFF}, char32_t{0xDC00}, char32_t{0xDFFF},
                           char32_t{0x110000}, UTF8_ILL_FORMED, char32_t{0xFFFFFFFF}}) {
    char out[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(utf8_encode(c, out), 0) << std::hex << static_cast<uint32_t>(c);
  }
}

}  // namespace
