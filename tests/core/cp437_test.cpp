// Code page 437: the glyph table and the _cp literals.
#include "core/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>

namespace {

// The glyph of one byte according to glibc's IBM437 converter.
char32_t iconv_glyph(unsigned char byte) {
  // Naming the byte order makes iconv write no byte order mark, so one character fills exactly the
  // four bytes of out.
  iconv_t cd = iconv_open("UTF-32LE", "IBM437");
  // 0 stands for failure here and below; no byte of the upper half has U+0000 as its glyph, so the
  // two cannot be confused.
  if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
  char in[1] = {static_cast<char>(byte)};
  unsigned char out[4] = {};
  char* in_p = in;
  char* out_p = reinterpret_cast<char*>(out);
  size_t in_left = 1;
  size_t out_left = 4;
  const size_t r = iconv(cd, &in_p, &in_left, &out_p, &out_left);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || out_left != 0) return 0;
  // The lowest byte comes first: 0xBA gives 51 25 00 00, which is 0x51 | 0x25 << 8 = U+2551, the
  // double vertical line.
  return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

TEST(CodePage437, UpperHalfMatchesGlibcIbm437) {
  // Checked once up front, so that a missing converter stops the test with one message instead of
  // 128 mismatches.
  ASSERT_NE(iconv_glyph(0x80), 0u) << "glibc has no IBM437 converter";
  // Only the upper half can be compared: iconv turns the codes below 32 into control characters,
  // while the table holds their graphic glyphs.
  for (int byte = 128; byte < 256; ++byte)
    EXPECT_EQ(static_cast<uint32_t>(CP437_GLYPHS[byte]),
              static_cast<uint32_t>(iconv_glyph(static_cast<unsigned char>(byte))))
        << "byte " << byte;
}

// Decodes UTF-8 into code points (test input is well formed).
std::u32string utf8_to_u32(const std::string& s) {
  std::u32string out;
  // The step is at the end of the body, since a character takes one to four bytes.
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    // The high bits of the lead byte tell how many bytes follow: 0xE2, the lead of ☺, matches 0xE0
    // under the mask 0xF0, so two follow.
    const int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : 3;
    char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    // Each following byte adds six bits. For ☺, E2 98 BA, c goes from 0x2 to 0x98 to 0x263A. The
    // index i + k stays inside the string only because the sequence is complete.
    for (int k = 1; k <= extra; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(c);
    i += 1 + extra;
  }
  return out;
}

TEST(CodePage437, ControlCodesShowTheirGraphicGlyphs) {
  const std::u32string expected = utf8_to_u32("☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼");
  // Must hold before the loop, which indexes expected up to 30; entry 0 belongs to byte 1.
  ASSERT_EQ(expected.size(), 31u);
  for (int byte = 1; byte < 32; ++byte)
    EXPECT_EQ(static_cast<uint32_t>(CP437_GLYPHS[byte]), static_cast<uint32_t>(expected[byte - 1]))
        << "byte " << byte;
  EXPECT_EQ(CP437_GLYPHS[15], U'☼');  // the off-table time code on a card
  EXPECT_EQ(CP437_GLYPHS[25], U'↓');  // the off-table depth code
  EXPECT_EQ(CP437_GLYPHS[127], U'⌂');
  EXPECT_EQ(CP437_GLYPHS[0], U' ');
}

TEST(CodePage437, PrintableAsciiIsItself) {
  for (int byte = 32; byte < 127; ++byte)
    EXPECT_EQ(static_cast<uint32_t>(CP437_GLYPHS[byte]), static_cast<uint32_t>(byte));
}

TEST(CodePage437, FromUnicodeInvertsTheTable) {
  // Byte 0 is left out because it shares the blank with byte 32, and the inverse can return only
  // one of them. The blank has its own check below the loop.
  for (int byte = 1; byte < 256; ++byte) {
    if (byte == 32) continue;
    const char32_t glyph = CP437_GLYPHS[byte];
    EXPECT_EQ(cp437_from_unicode(glyph), byte) << "byte " << byte;
  }
  EXPECT_EQ(cp437_from_unicode(U' '), 32);
  // Two characters lead to byte 10: its glyph ◙, covered by the loop, and the newline itself.
  EXPECT_EQ(cp437_from_unicode(U'\n'), 10);  // ASCII control codes stay themselves
  // -1 lies outside 0 to 255, so a missing character is never mistaken for a byte.
  EXPECT_EQ(cp437_from_unicode(U'€'), -1);
  EXPECT_EQ(cp437_from_unicode(U'ő'), -1);
}

TEST(CodePage437, LiteralsBecomeCodePage437Bytes) {
  // The line character is three bytes in UTF-8 source and must shrink to the single byte 0xBA. The
  // blank after \xBA also ends the hex escape.
  EXPECT_STREQ("║ ok"_cp, "\xBA ok");
  EXPECT_STREQ("╔═╗╚╝"_cp, "\xC9\xCD\xBB\xC8\xBC");
  EXPECT_STREQ("■°ÄÖÜäöüß"_cp, "\xFE\xF8\x8E\x99\x9A\x84\x94\x81\xE1");
  EXPECT_STREQ("plain ASCII\n"_cp, "plain ASCII\n");
  EXPECT_EQ(std::strlen("═══"_cp), 3u);  // one byte per character, terminated
  EXPECT_STREQ(""_cp, "");
}

TEST(CodePage437, GlyphsAsUtf8) {
  struct Case {
    unsigned char byte;
    const char* utf8;
  };
  const Case cases[] = {{'A', "A"},       {0xBA, "║"}, {0xFE, "■"}, {0xF8, "°"}, {0x81, "ü"},
                        {0xFF, "\u00A0"}, {25, "↓"},   {15, "☼"},   {0, " "},    {0x7F, "⌂"}};
  for (const Case& c : cases) {
    // Nothing is expected to terminate out; the string below is built from the returned length
    // alone.
    char out[4];
    const int n = cp437_glyph_utf8(c.byte, out);
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)), c.utf8) << int(c.byte);
  }
}

}  // namespace

namespace {

// ---- Texts between code page 437 and UTF-8 --------------------------------------

std::string utf8_of(const std::string& cp437, std::size_t capacity, std::size_t& length) {
  // The filler makes bytes the conversion left untouched visible in the result, which keeps its
  // full capacity whatever was written.
  std::string out(capacity, '#');
  length = utf8_of_cp437(cp437.data(), cp437.size(), out.data(), capacity);
  return out;
}

TEST(CodePage437Text, EveryByteComesBackThroughUtf8) {
  std::string all;
  // Starts at 1, since a NUL becomes a blank and would come back as 32.
  for (int byte = 1; byte < 256; ++byte) all += static_cast<char>(byte);
  const std::string utf8 = utf8_of_cp437(all);
  std::string back;
  ASSERT_TRUE(cp437_of_utf8(utf8, back));
  EXPECT_EQ(back, all);
  // A NUL shows as a blank; the terminated form stops at it.
  EXPECT_EQ(utf8_of_cp437(std::string("a\0b", 3)), "a b");
  // The size 9 takes in the junk as well, so only the NUL at index 4 can end the text. The next
  // line has no NUL within its size and is read to the end.
  EXPECT_EQ(utf8_of_cp437("J\x94rg\0junk", 9), "Jörg");
  EXPECT_EQ(utf8_of_cp437("\xBA\xFE", 2), "║■");
}

// A buffer too small takes the characters that fit whole, and nothing after
// the first that does not; the length is always the whole text's.
TEST(CodePage437Text, UTF8IntoABufferTooSmall) {
  // The literal is split because b is a hex digit and would otherwise become part of the escape
  // \xBA.
  const std::string text =
      "a\xBA"
      "b";  // a, ║ (3 bytes), b
  // With capacity 3, a leaves two bytes, too few for the line character. Both stay filler,
  // although b alone would have fitted.
  const struct {
    std::size_t capacity;
    const char* written;
  } cases[] = {{0, ""}, {1, "a"}, {3, "a##"}, {4, "a║"}, {5, "a║b"}};
  for (const auto& c : cases) {
    std::size_t length = 0;
    const std::string out = utf8_of(text, c.capacity, length);
    // The length is 1 + 3 + 1 even at capacity 0, so a caller can learn the size needed from a
    // first call.
    EXPECT_EQ(length, 5u) << c.capacity;
    EXPECT_EQ(out, c.written) << c.capacity;
  }
}

TEST(CodePage437Text, Utf8BecomesCodePage437OnlyWhenEveryCharacterIsThere) {
  // The overlong forms would yield 'A' if only the payload bits were joined: E0 81 81 gives 1 << 6
  // | 1 = 0x41. They must fail all the same. In the last row 0x94 is a continuation byte and
  // cannot begin a character.
  const struct {
    const char* what;
    std::string utf8;
    bool converted;
    std::string cp437;
  } cases[] = {
      {"plain", "Ann", true, "Ann"},
      {"umlauts", "Jörg Müßig", true, "J\x94rg M\x81\xE1ig"},
      {"a glyph of a control code", "☺♪", true, "\x01\x0D"},
      {"the blank that does not break", "a\u00A0b", true,
       "a\xFF"
       "b"},
      {"empty", "", true, ""},
      {"a character code page 437 lacks", "€", false, ""},
      {"a letter code page 437 lacks", "Zoë Ő", false, ""},
      {"a NUL", std::string("a\0b", 3), false, ""},
      {"overlong 'A'", "\xE0\x81\x81nn", false, ""},
      {"overlong 'A' in two bytes", "\xC1\x81", false, ""},
      {"a surrogate", "\xED\xA0\x80", false, ""},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", false, ""},
      {"cut short", "J\xC3", false, ""},
      {"code page 437 bytes themselves", "J\x94rg", false, ""},
  };
  for (const auto& c : cases) {
    // Old content shows that a failed conversion empties the result instead of leaving it as it
    // was.
    std::string cp437 = "left over";
    EXPECT_EQ(cp437_of_utf8(c.utf8, cp437), c.converted) << c.what;
    EXPECT_EQ(cp437, c.cp437) << c.what;
  }
  // Into a buffer: no byte past the room.
  char out[4] = {'#', '#', '#', '#'};
  // A value other than 0, so that the check after the failure proves length was written.
  std::size_t length = 7;
  // The five UTF-8 bytes need four bytes in code page 437. With room for three the conversion
  // fails as a whole and reports no shortened text.
  EXPECT_FALSE(cp437_of_utf8("Jörg", 5, out, 3, length));
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(out[3], '#');
  // Two characters exactly fill a room of two, so no space for a terminator is required.
  EXPECT_TRUE(cp437_of_utf8("Jö", 3, out, 2, length));
  EXPECT_EQ(std::string(out, length), "J\x94");
}

TEST(CodePage437Text, NearestPlainLetters) {
  // A replacement may be longer than one letter, as for the euro sign; a character without a near
  // match, or ill-formed input, gives a question mark.
  const struct {
    char32_t c;
    const char* letters;
  } cases[] = {
      {U'À', "A"},   {U'Ø', "O"},  {U'ø', "o"},  {U'×', "x"}, {U'÷', "/"},
      {U'Ł', "L"},   {U'ł', "l"},  {U'ő', "o"},  {U'Ő', "O"}, {U'ſ', "s"},
      {U'Ș', "S"},   {U'ț', "t"},  {U'‘', "'"},  {U'’', "'"}, {U'“', "\""},
      {U'„', "\""},  {U'–', "-"},  {U'—', "-"},  {U'−', "-"}, {U'…', "..."},
      {U'€', "EUR"}, {U'•', "*"},  {U'中', "?"}, {U'ƀ', "?"}, {UTF8_ILL_FORMED, "?"},
      {U'Œ', "OE"},  {U'œ', "oe"},
  };
  for (const auto& c : cases)
    EXPECT_STREQ(nearest_plain_letters(c.c), c.letters) << std::hex << static_cast<uint32_t>(c.c);
}

// A path's directories are UTF-8 as the system names them, its last part
// often a name of the logbook's in code page 437: each is shown as itself.
TEST(CodePage437Text, PathsAsTheFileSystemHasThem) {
  // The byte 0x81 cannot begin a UTF-8 character, so it is taken as code page 437 and becomes ü.
  // The cut-off 0xC3 is treated alike: unchanged on screen, ├ in UTF-8.
  const struct {
    const char* what;
    std::string path;
    std::string on_screen;  // code page 437
    std::string as_utf8;
  } cases[] = {
      {"plain", "/home/ann/Ann.dat", "/home/ann/Ann.dat", "/home/ann/Ann.dat"},
      {"a UTF-8 directory", "/home/zuständig/Ann.dat", "/home/zust\x84ndig/Ann.dat",
       "/home/zuständig/Ann.dat"},
      {"a code page 437 name", "/logs/J\x81rgen.dat", "/logs/J\x81rgen.dat", "/logs/Jürgen.dat"},
      {"a character code page 437 lacks", "/Tauchen €/Ann.dat", "/Tauchen EUR/Ann.dat",
       "/Tauchen €/Ann.dat"},
      {"a cut-off character", "/a\xC3", "/a\xC3", "/a├"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(std::string(path_on_screen(c.path.c_str()).text), c.on_screen);
    EXPECT_EQ(utf8_of_path(c.path), c.as_utf8);
  }
}

}  // namespace
