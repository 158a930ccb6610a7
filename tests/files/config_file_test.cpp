// Reading tavro.cfg: token arrangements, keyword errors, an early end of the
// file, names at and over their limits, and names that are no plain file.
#include "files/config_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/files/files_support.h"

namespace {

using ConfigTest = FilesTest;

// Writes a tavro.cfg, lets read_configuration_file read it, and compares the returned ConfigRead,
// the names left in the global logbook and the lines on the test screen. Refused texts go through
// expect_refused, which also checks that the file is closed again and that one error is printed;
// config_with builds a valid text with one name exchanged. The logbook, the terminal and the file
// outlive a single case, so the loops reset what they compare before the next one. At the end
// check_name and check_table_name are called directly with a text and a length.
const std::string NAME_39(39, 'n');
const std::string NAME_40(40, 'n');

TEST_F(ConfigTest, AnyArrangementOfTheSixTokensReadsAlike) {
  const std::pair<const char*, std::string> cases[] = {
      {"one line", "TABLE: std DIVER: Anna DIVER: Bob.2"},
      {"one token per line", "TABLE:\nstd\nDIVER:\nAnna\nDIVER:\nBob.2\n"},
      {"empty lines and tabs", "\n\n\tTABLE:\t\tstd\n\n DIVER:\n\n\nAnna\t DIVER:   Bob.2\n\n"},
      {"three lines", "TABLE: std\nDIVER: Anna\nDIVER: Bob.2\n"},
      {"CR LF line ends", "TABLE: std\r\nDIVER: Anna\r\nDIVER: Bob.2\r\n"},
      {"further tokens ignored", "TABLE: std DIVER: Anna DIVER: Bob.2 DIVER: Carl\nanything"},
      {"no line end at all", "TABLE: std DIVER: Anna DIVER: Bob.2"},
  };
  for (const auto& [what, text] : cases) {
    SCOPED_TRACE(what);
    // The fixture has run once before the body. It runs again for each case because all of them
    // expect the same names and rows, so what one case left behind could pass for the result of
    // the next.
    SetUp();
    write_file("tavro.cfg", text);
    // Counted just before the read, so that a descriptor the read leaves open shows as a
    // difference afterwards.
    const int fds = open_descriptors();
    EXPECT_EQ(read_configuration_file(), ConfigRead::OK);
    EXPECT_EQ(open_descriptors(), fds);
    EXPECT_STREQ(logbook.table_name, "std");
    EXPECT_STREQ(logbook.divers[0].diver_name, "Anna");
    EXPECT_STREQ(logbook.divers[1].diver_name, "Bob.2");
    EXPECT_EQ(logbook.diver_count, 2);
    EXPECT_EQ(screen_row(1), "║   Table: 'std'"_cp);
    EXPECT_EQ(screen_row(2), "║   Diver: 'Anna'"_cp);
    EXPECT_EQ(screen_row(3), "║   Diver: 'Bob.2'"_cp);
    // Nothing follows the second diver, so the case with further tokens neither prints 'Carl' nor
    // complains about him.
    EXPECT_EQ(screen_row(4), "");
  }
}

TEST_F(ConfigTest, MissingFile) {
  EXPECT_EQ(read_configuration_file(), ConfigRead::NOT_OPENED);
  // The error stands on row 2 below an empty row, while the names of a good file begin on row 1.
  EXPECT_EQ(screen_row(1), "");
  EXPECT_EQ(screen_row(2), "ERROR: Unable to open file!");
}

// A named pipe would block the start (there is no writer), a directory
// cannot be read and a device may never end: only a regular file is one.
TEST_F(ConfigTest, APipeDirectoryOrDeviceIsNoConfigurationFile) {
  const struct {
    const char* what;
    // The lambdas capture nothing and so convert to a plain function pointer. Each passes on the
    // result of its system call, where 0 means made.
    int (*make)();
  } cases[] = {
      {"named pipe", [] { return mkfifo("tavro.cfg", 0644); }},
      {"directory", [] { return mkdir("tavro.cfg", 0755); }},
      {"device", [] { return symlink("/dev/zero", "tavro.cfg"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset_test_terminal();
    // mkfifo, mkdir and symlink all fail if the name exists, so the entry of the case before has
    // to go first. std::remove also takes an empty directory.
    std::remove("tavro.cfg");
    ASSERT_EQ(c.make(), 0);
    EXPECT_EQ(read_configuration_file(), ConfigRead::NOT_OPENED);
    EXPECT_EQ(screen_row(2), "ERROR: Unable to open file!");
    // A refused start ends without waiting for a key.
    EXPECT_EQ(keys_read(), 0);
  }
  // Takes away the link the last case made, not the device it points to.
  std::remove("tavro.cfg");
}

struct ErrorCase {
  const char* what;
  std::string text;
  ConfigRead result;
  std::string message;  // the line printed after the start-up lines
};

// Expects a freshly reset screen and logbook, which the caller provides with SetUp(). The
// descriptors are compared because each refusal leaves the read by an early way out, where closing
// the file is easily forgotten.
void expect_refused(const ErrorCase& c) {
  write_file("tavro.cfg", c.text);
  const int fds = open_descriptors();
  EXPECT_EQ(read_configuration_file(), c.result);
  EXPECT_EQ(open_descriptors(), fds) << "the file stays open";
  EXPECT_TRUE(printed_line(c.message)) << "screen:\n" << to_utf8(screen_dump());
  // The first and the last "ERROR" are at the same place only if there is one. With none both
  // searches give npos and would agree too, but the check of the printed line above catches that.
  EXPECT_EQ(all_cells().find("ERROR"), all_cells().rfind("ERROR")) << "one message only";
}

TEST_F(ConfigTest, EachKeywordIsCheckedAsAWholeToken) {
  // A token quoted in a message is cut at 39 characters: of "TABLE:" and forty n's the message
  // shows 6 + 33 = 39 characters and then "...".
  const ErrorCase cases[] = {
      {"lower-case first keyword", "table: std DIVER: a DIVER: b", ConfigRead::NO_TABLE_KEYWORD,
       "ERROR: Expected keyword 'TABLE:', but found 'table:'!"},
      {"keyword joined to the table name", "TABLE:std DIVER: a DIVER: b",
       ConfigRead::NO_TABLE_KEYWORD, "ERROR: Expected keyword 'TABLE:', but found 'TABLE:std'!"},
      {"first keyword without its colon", "TABLE std DIVER: a DIVER: b",
       ConfigRead::NO_TABLE_KEYWORD, "ERROR: Expected keyword 'TABLE:', but found 'TABLE'!"},
      {"long first token", "TABLE:" + NAME_40 + " DIVER: a DIVER: b", ConfigRead::NO_TABLE_KEYWORD,
       "ERROR: Expected keyword 'TABLE:', but found 'TABLE:" + std::string(33, 'n') + "...'!"},
      {"third token", "TABLE: std diver: a DIVER: b", ConfigRead::NO_DIVER_KEYWORD,
       "ERROR: Expected keyword 'DIVER:', but found 'diver:'!"},
      {"diver keyword where the table keyword belongs", "DIVER: std DIVER: a DIVER: b",
       ConfigRead::NO_TABLE_KEYWORD, "ERROR: Expected keyword 'TABLE:', but found 'DIVER:'!"},
      {"fifth token joined to the name", "TABLE: std DIVER: a DIVER:b",
       ConfigRead::NO_SECOND_DIVER_KEYWORD,
       "ERROR: Expected second keyword 'DIVER:', but found 'DIVER:b'!"},
      {"fifth token is a name", "TABLE: std DIVER: a b DIVER: c",
       ConfigRead::NO_SECOND_DIVER_KEYWORD,
       "ERROR: Expected second keyword 'DIVER:', but found 'b'!"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    expect_refused(c);
  }
}

TEST_F(ConfigTest, AnEarlyEndIsReportedAsTheMissingKeywordOrName) {
  // The result tells which part is missing: a keyword has a result for its place, while a missing
  // name gives NAME_MISSING at each of the three places and only the message tells table from
  // diver.
  const ErrorCase cases[] = {
      {"empty file", "", ConfigRead::NO_TABLE_KEYWORD,
       "ERROR: Expected keyword 'TABLE:', but the file ended!"},
      {"only white space", " \n\t\r\n", ConfigRead::NO_TABLE_KEYWORD,
       "ERROR: Expected keyword 'TABLE:', but the file ended!"},
      {"no table name", "TABLE:\n", ConfigRead::NAME_MISSING,
       "ERROR: Expected a table name after 'TABLE:', but the file ended!"},
      {"ends after the table name", "TABLE: std\n", ConfigRead::NO_DIVER_KEYWORD,
       "ERROR: Expected keyword 'DIVER:', but the file ended!"},
      {"no first diver name", "TABLE: std DIVER:", ConfigRead::NAME_MISSING,
       "ERROR: Expected a diver name after 'DIVER:', but the file ended!"},
      {"ends after the first diver", "TABLE: std DIVER: a\n\n", ConfigRead::NO_SECOND_DIVER_KEYWORD,
       "ERROR: Expected second keyword 'DIVER:', but the file ended!"},
      {"no second diver name", "TABLE: std DIVER: a DIVER:\n", ConfigRead::NAME_MISSING,
       "ERROR: Expected a diver name after 'DIVER:', but the file ended!"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    expect_refused(c);
  }
}

// The configuration with one of its three names replaced.
std::string config_with(int position, const std::string& name) {
  // Position 0 is the table, 1 and 2 are the divers. The names that stay differ from each other,
  // so that a replaced name is judged by itself and not refused as a second diver of the same
  // name.
  const std::string names[3] = {position == 0 ? name : "std", position == 1 ? name : "Anna",
                                position == 2 ? name : "Bob"};
  return "TABLE: " + names[0] + "\nDIVER: " + names[1] + "\nDIVER: " + names[2] + "\n";
}

const char* const KIND[3] = {"Table", "Diver", "Diver"};

TEST_F(ConfigTest, NamesOfThirtyNineCharactersFitEveryField) {
  for (int position = 0; position < 3; ++position) {
    SCOPED_TRACE(position);
    SetUp();
    write_file("tavro.cfg", config_with(position, NAME_39));
    EXPECT_EQ(read_configuration_file(), ConfigRead::OK);
    // Positions 1 and 2 belong to divers[0] and divers[1].
    const char* field =
        position == 0 ? logbook.table_name : logbook.divers[position - 1].diver_name;
    EXPECT_EQ(std::string(field), NAME_39);
    EXPECT_TRUE(printed_line("║   "_cp + std::string(KIND[position]) + ": '" + NAME_39 + "'"));
  }
}

TEST_F(ConfigTest, LongerNamesAreRefusedWhereverTheyStand) {
  for (int position = 0; position < 3; ++position) {
    // 40 is the first length refused. At 1000 the message still quotes just the first 39
    // characters.
    for (const size_t length : {40, 41, 1000}) {
      SCOPED_TRACE(std::to_string(position) + " " + std::to_string(length));
      SetUp();
      expect_refused({"", config_with(position, std::string(length, 'n')),
                      ConfigRead::NAME_TOO_LONG,
                      "ERROR: " + std::string(KIND[position]) + " name '" + NAME_39 +
                          "...' is longer than 39 characters!"});
      // The name was not cut into a stored part and a stray token.
      const char* field =
          position == 0 ? logbook.table_name : logbook.divers[position - 1].diver_name;
      EXPECT_STREQ(field, "");
    }
  }
}

// Each of these has a '/', which alone decides: even "./x", which stays in this directory, is
// refused for a diver. The same list is accepted for the table below.
const std::string LEAVING_THE_DIRECTORY[] = {"a/b", "/", "../std", "/etc/passwd", "dir/", "./x"};

TEST_F(ConfigTest, DiverNamesThatAreNoPlainFileHereAreRefused) {
  // A diver's data file is written: its name must stay in this directory.
  for (int position = 1; position < 3; ++position) {
    for (const std::string& name : LEAVING_THE_DIRECTORY) {
      SCOPED_TRACE(std::to_string(position) + " " + name);
      SetUp();
      expect_refused({"", config_with(position, name), ConfigRead::NAME_UNSAFE,
                      "ERROR: Diver name '" + name + "' must not contain '/'!"});
    }
  }
}

TEST_F(ConfigTest, ATableNameMayLeadIntoAnotherDirectory) {
  // The table files are only read: "tables/demo" names tables/demo1.tab ...
  for (const std::string& name : LEAVING_THE_DIRECTORY) {
    SCOPED_TRACE(name);
    SetUp();
    write_file("tavro.cfg", config_with(0, name));
    EXPECT_EQ(read_configuration_file(), ConfigRead::OK);
    EXPECT_EQ(std::string(logbook.table_name), name);
    EXPECT_TRUE(printed_line("║   Table: '"_cp + name + "'"));
  }
  // A zero byte would cut the name short of what the file says.
  SetUp();
  // The length is given because a string made from a bare literal would end at the zero byte. It
  // must match the text: 34 characters here and 31 in the next one, the zero byte counted.
  expect_refused({"", std::string("TABLE: ta\0b DIVER: Anna DIVER: Bob", 34),
                  ConfigRead::NAME_UNSAFE, "ERROR: Table name 'ta' must not contain a zero byte!"});
  SetUp();
  expect_refused({"", std::string("TABLE: t DIVER: An\0n DIVER: Bob", 31), ConfigRead::NAME_UNSAFE,
                  "ERROR: Diver name 'An' must not contain a zero byte!"});
}

TEST_F(ConfigTest, DotsInsideNamesAndPunctuationAreKept) {
  // "." and ".." are directories by themselves, but as diver names they get ".dat" appended and so
  // name ordinary files.
  const std::string fine[] = {".", "..", "a.b", "...", ".x", "x..", "std.v2", "Anna-B_3!"};
  for (const std::string& name : fine) {
    for (int position = 0; position < 3; ++position) {
      SCOPED_TRACE(std::to_string(position) + " " + name);
      SetUp();
      write_file("tavro.cfg", config_with(position, name));
      EXPECT_EQ(read_configuration_file(), ConfigRead::OK);
      const char* field =
          position == 0 ? logbook.table_name : logbook.divers[position - 1].diver_name;
      EXPECT_EQ(std::string(field), name);
    }
  }
}

TEST_F(ConfigTest, TwoDiversOfOneNameAreRefused) {
  expect_refused({"", "TABLE: std DIVER: Anna DIVER: Anna", ConfigRead::SAME_DIVER_NAMES,
                  "ERROR: Both divers are named 'Anna'!"});
}

TEST_F(ConfigTest, ValuesReadBeforeAFailingCheckStay) {
  // The second keyword lacks its colon, so the read fails at the fifth token. By then the table
  // and the first diver are stored and printed, so a failed read does not mean an unchanged
  // logbook.
  write_file("tavro.cfg", "TABLE: std DIVER: Anna DIVER Bob");
  EXPECT_EQ(read_configuration_file(), ConfigRead::NO_SECOND_DIVER_KEYWORD);
  EXPECT_STREQ(logbook.table_name, "std");
  EXPECT_STREQ(logbook.divers[0].diver_name, "Anna");
  EXPECT_STREQ(logbook.divers[1].diver_name, "");
  EXPECT_TRUE(printed_line("║   Diver: 'Anna'"_cp));
}

TEST(NameCheck, ZeroBytesAndLengthsDecide) {
  EXPECT_EQ(check_name("ab", 2), NameCheck::OK);
  // The text ends after one character although the token had three; this difference is how a zero
  // byte is noticed.
  EXPECT_EQ(check_name("a", 3), NameCheck::HAS_ZERO_BYTE) << "a zero byte inside the token";
  // The length is judged first: 39 characters of text for a token of 40 also differ, yet the
  // answer is TOO_LONG and not HAS_ZERO_BYTE.
  EXPECT_EQ(check_name(NAME_39.c_str(), 40), NameCheck::TOO_LONG);
  EXPECT_EQ(check_name("", 0), NameCheck::NOT_A_FILE);
  EXPECT_EQ(check_name("a/b", 3), NameCheck::NOT_A_FILE);
  EXPECT_EQ(check_name(".", 1), NameCheck::OK);
  EXPECT_EQ(check_name("..", 2), NameCheck::OK);
  EXPECT_EQ(check_table_name("a/b", 3), NameCheck::OK);
  EXPECT_EQ(check_table_name("..", 2), NameCheck::OK);
  EXPECT_EQ(check_table_name("a", 3), NameCheck::HAS_ZERO_BYTE);
  EXPECT_EQ(check_table_name(NAME_39.c_str(), 40), NameCheck::TOO_LONG);
}

}  // namespace
