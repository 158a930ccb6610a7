// The formatted-input scanner: "%d" into 16-bit fields, "%1s" letters and
// "%s" tokens, with what each leaves in the stream for the next read.
#include "core/text_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

namespace {

// A real stream holding the text, read from its start.
class Stream {
 public:
  explicit Stream(const std::string& text) : file_(std::tmpfile()) {
    std::fwrite(text.data(), 1, text.size(), file_);
    std::rewind(file_);
  }
  ~Stream() { std::fclose(file_); }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  std::FILE* get() const { return file_; }
  // Everything not yet read.
  std::string rest() const {
    std::string s;
    for (int c; (c = std::getc(file_)) != EOF;) s.push_back(static_cast<char>(c));
    return s;
  }

 private:
  std::FILE* file_;
};

// The skip that counts lines: only '\n' ends a line (CR LF is one line end,
// a lone CR none), and the character after the white space stays.
TEST(ScanSkipSpace, CountsTheLineEndsItPasses) {
  const struct {
    const char* text;
    int lines;
    const char* rest;
  } cases[] = {
      {"x", 0, "x"}, {" \t\n\n  7\n", 2, "7\n"}, {"\r\n\r\n\rA", 2, "A"}, {"\v\f \n", 1, ""},
      {"", 0, ""},
  };
  for (const auto& c : cases) {
    Stream s(c.text);
    int line = 5;
    scan_skip_space(s.get(), line);
    EXPECT_EQ(line, 5 + c.lines) << '"' << c.text << '"';
    EXPECT_EQ(s.rest(), c.rest) << '"' << c.text << '"';
  }
}

TEST(ScanInt16, ReadsNumbersOrLeavesTheFieldAndTheStoppingCharacter) {
  struct Case {
    const char* text;
    bool read;
    int16_t value;  // the field starts at 4321
    const char* rest;
  };
  const Case cases[] = {
      {"12 rest", true, 12, " rest"},
      {" \t\r\n  -7\n", true, -7, "\n"},
      {"+3x", true, 3, "x"},
      {"0042", true, 42, ""},
      {"A10", false, 4321, "A10"},
      {"   n/a", false, 4321, "n/a"},  // the white space before it is consumed
      {"- 5", false, 4321, " 5"},      // a lone sign is consumed, as by scanf
      {"--5", false, 4321, "-5"},
      {"", false, 4321, ""},
      {" \n ", false, 4321, ""},
      {"32767", true, 32767, ""},
      {"-32768", true, -32768, ""},
      {"40000", true, 32767, ""},  // beyond 16 bits: clamped, never wrapped
      {"-99999999999", true, -32768, ""},
  };
  for (const Case& c : cases) {
    Stream s(c.text);
    int16_t value = 4321;
    EXPECT_EQ(scan_int16(s.get(), &value), c.read) << '"' << c.text << '"';
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(s.rest(), c.rest) << '"' << c.text << '"';
  }
}

TEST(ScanInt16, ANonNumberStopsEveryFollowingNumberRead) {
  Stream s("1 x 2");
  int16_t v[3] = {0, 0, 0};
  for (int16_t& field : v) scan_int16(s.get(), &field);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], 0);
  EXPECT_EQ(v[2], 0);
  EXPECT_EQ(scan_letter(s.get()), 'x');
}

TEST(ScanLetter, TakesOneNonBlankCharacter) {
  Stream s(" \r\n\tA10 ZY \xE9");
  EXPECT_EQ(scan_letter(s.get()), 'A');
  int16_t number = 0;
  EXPECT_TRUE(scan_int16(s.get(), &number));
  EXPECT_EQ(number, 10);
  EXPECT_EQ(scan_letter(s.get()), 'Z');
  EXPECT_EQ(scan_letter(s.get()), 'Y');
  EXPECT_EQ(scan_letter(s.get()), 0xE9);  // as 0..255, not a negative char
  EXPECT_EQ(scan_letter(s.get()), EOF);
  EXPECT_EQ(scan_letter(s.get()), EOF);
}

TEST(ScanToken, ReadsARunOfNonBlanksAndCutsItToTheBuffer) {
  Stream s("  TABLE:\tstd\nabcdefghij");
  char buffer[6] = "old";
  EXPECT_EQ(scan_token(s.get(), buffer, sizeof buffer), 6);
  EXPECT_STREQ(buffer, "TABLE");
  EXPECT_EQ(scan_token(s.get(), buffer, sizeof buffer), 3);
  EXPECT_STREQ(buffer, "std");
  EXPECT_EQ(scan_token(s.get(), buffer, sizeof buffer), 10);
  EXPECT_STREQ(buffer, "abcde");
  EXPECT_EQ(scan_token(s.get(), buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "abcde");  // unchanged at the end of the file
}

// Reading 2 GiB takes seconds: a suite of its own, labelled slow.
TEST(ScanTokenSlow, ARunLongerThanAnIntCanCountIsStillOneTokenThatDoesNotFit) {
  // 2^31 + 4 zero bytes (a file left by a damaged file system), then a blank
  // and a word; a sparse file, so it takes no room on the disk.
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const off_t run = (off_t{1} << 31) + 4;
  ASSERT_EQ(ftruncate(fileno(file), run), 0);
  ASSERT_EQ(pwrite(fileno(file), " next", 5, run), 5);
  char buffer[6] = "old";
  EXPECT_EQ(scan_token(file, buffer, sizeof buffer), INT_MAX);
  EXPECT_EQ(std::string(buffer, 5), std::string(5, '\0'));
  EXPECT_EQ(scan_token(file, buffer, sizeof buffer), 4) << "the whole run was read";
  EXPECT_STREQ(buffer, "next");
  std::fclose(file);
}

}  // namespace
