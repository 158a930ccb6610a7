// A text of an imported file as a field of the log: each character as code
// page 437 has it, or its nearest plain letters, and the bytes that are no
// UTF-8 as '?', with a line of the report for each change that shows those
// bytes as \xNN.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/import_merge.h"

namespace {

TEST(ImportedText, CharactersCodePage437LacksAndBytesThatAreNoUtf8) {
  const struct {
    const char* what;
    std::string utf8;
    const char* field;
    const char* report;  // "" for none
  } cases[] = {
      {"code page 437 has them", "Jörg ½", "bd: J\x94rg \xAB", ""},
      {"nearest letters", "Łódź …",
       "bd: L\xA2"
       "dz ...",
       "d1: buddy \"Łódź …\" became \"Lódz ...\""},
      {"an overlong 'A' is no 'A'", "\xC1\x81nn", "bd: ??nn",
       "d1: buddy \"\\xC1\\x81nn\" became \"??nn\""},
      {"an overlong 'A' in three bytes", "\xE0\x81\x81", "bd: ???",
       "d1: buddy \"\\xE0\\x81\\x81\" became \"???\""},
      {"a surrogate", "a\xED\xA0\x80", "bd: a???",
       "d1: buddy \"a\\xED\\xA0\\x80\" became \"a???\""},
      {"cut off by a letter",
       "\xE2\x82"
       "A",
       "bd: ?A", "d1: buddy \"\\xE2\\x82A\" became \"?A\""},
      {"a Windows-1252 byte", "K\xF6nig", "bd: K?nig", "d1: buddy \"K\\xF6nig\" became \"K?nig\""},
      {"ligatures of two letters", "Œuvre cœur", "bd: OEuvre coeur",
       "d1: buddy \"Œuvre cœur\" became \"OEuvre coeur\""},
      {"a control character", "a\tb", "bd: a b", ""},
      {"too long", "abcdefghijklmnop", "bd: abcdefghijkl",
       "d1: buddy \"abcdefghijklmnop\" cut to \"abcdefghijkl\""},
  };
  for (const auto& c : cases) {
    char field[17] = {};
    std::vector<std::string> report;
    set_text_field(field, 16, "bd: ", c.utf8, false, "d1", "buddy", report);
    EXPECT_STREQ(field, c.field) << c.what;
    const std::vector<std::string> expected =
        *c.report == '\0' ? std::vector<std::string>{} : std::vector<std::string>{c.report};
    EXPECT_EQ(report, expected) << c.what;
  }
}

}  // namespace
