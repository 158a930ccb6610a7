// A damaged data file, read and saved again, must read back as the same log:
// the save may not turn it into a worse one. Each case is the smallest input
// that once lost something on the way (found by the dive data fuzz target).
#include <gtest/gtest.h>

#include <string>

#include "files/dive_data_file.h"
#include "tests/files/files_support.h"

namespace {

class SavedDamageTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    set_name(logbook.divers[0].diver_name, "Ann");
    set_name(logbook.divers[1].diver_name, "Bob");
  }

  // Reads the bytes as both divers' files, saves, and reads the saved files
  // into a fresh logbook; returns the log of diver 0 as read first.
  DiverLog read_save_and_read_again(const std::string& bytes) {
    write_file("Ann.dat", bytes);
    write_file("Bob.dat", bytes);
    EXPECT_EQ(read_dive_data_files(), DataRead::READ);
    first_screen_ = screen_dump();
    const Logbook first = logbook;
    EXPECT_EQ(write_dive_data_files(), DataWrite::WRITTEN);

    reset_program_state();
    for (int d = 0; d < 2; ++d) set_name(logbook.divers[d].diver_name, first.divers[d].diver_name);
    EXPECT_EQ(read_dive_data_files(), DataRead::READ);
    EXPECT_EQ(screen_dump(), "") << "the saved files read back without a warning";
    for (int d = 0; d < 2; ++d) {
      SCOPED_TRACE(first.divers[d].diver_name);
      const DiverLog& again = logbook.divers[d];
      EXPECT_STREQ(again.diver_name, first.divers[d].diver_name);
      EXPECT_EQ(again.dive_count, first.divers[d].dive_count);
      if (again.dive_count != first.divers[d].dive_count) continue;
      for (int slot = 0; slot < again.dive_count; ++slot)
        expect_same_dive(again.dives[slot], as_saved(first.divers[d].dives[slot]));
    }
    return first.divers[0];
  }

  std::string first_screen_;  // what the first read printed
};

TEST_F(SavedDamageTest, CarriageReturnsEndingATextAreNoText) {
  // A CR LF file converted once more ends its lines in CR CR LF; here the
  // text line of the first dive's location ends in two carriage returns at
  // the end of the file.
  const std::string bytes("2 4b\n\n:\r\r", 9);
  const DiverLog first = read_save_and_read_again(bytes);
  EXPECT_STREQ(first.dives[0].location, "");

  SetUp();
  const DiverLog cut = read_save_and_read_again(
      "Ann 1\n1 2 3 4 0 A B\n:lc: reef\r\r\n:dt: 1.5.98\r\r\n:\n:\n"
      "0 0 0\n:\n0 0 0 0\n:aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
      "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\rb\n.\n");
  EXPECT_STREQ(cut.dives[0].location, "lc: reef");
  EXPECT_STREQ(cut.dives[0].date, "dt: 1.5.98");
  EXPECT_EQ(std::string(cut.dives[0].comment), std::string(92, 'a'))
      << "a carriage return where a long comment is cut off ends no text either";

  // A zero byte ends the text as the program sees it, so a carriage return
  // before one ends it too.
  SetUp();
  const DiverLog zero = read_save_and_read_again(std::string("A 1\n1 2 3 4 0 A B\n:x\r\0y\n", 23));
  EXPECT_STREQ(zero.dives[0].location, "x");
}

TEST_F(SavedDamageTest, AGroupBeforeThatIsWhiteSpaceIsNotTaken) {
  // The fifth number is a lone sign, so the character read as group_before
  // is the blank after it; a save writes a blank there that the reader skips.
  const std::string bytes("\0 4--- 4- ", 10);
  read_save_and_read_again(bytes);

  SetUp();
  const DiverLog first =
      read_save_and_read_again("Ann 1\n1 2 3 4 -  B\n:lc:\n:\n:\n:\n0 0 0\n:\n0 0 0 0\n:\n.\n");
  EXPECT_EQ(first.dives[0].group_before, '-') << "a group that a save could not bring back";
  EXPECT_EQ(first.dives[0].group_after, 'B');
  EXPECT_STREQ(first.dives[0].location, "lc:");
  EXPECT_EQ(first_screen_.find("WARNING: Problems when reading from file 'Ann.dat' (corrupt?)."),
            1u)
      << first_screen_;
}

TEST_F(SavedDamageTest, AGroupThatIsNoCharacterOfItsOwnIsNotTaken) {
  // A line end where group_after stands, and a zero byte in either group:
  // the field stands as not worked out (or no group), and the save writes
  // that, never a zero byte.
  const struct {
    const char* what;
    std::string line;
    char before, after;
  } cases[] = {
      {"a line end after the groups' blank", "1 2 3 4 0 A \n", 'A', ' '},
      {"a zero byte as group_after", std::string("1 2 3 4 0 A \0\n", 14), 'A', ' '},
      {"a zero byte as group_before", std::string("1 2 3 4 0 \0 B\n", 14), '-', 'B'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const DiverLog first =
        read_save_and_read_again("Ann 1\n" + c.line + ":lc:\n:\n:\n:\n0 0 0\n:\n0 0 0 0\n:\n.\n");
    EXPECT_EQ(first.dives[0].group_before, c.before);
    EXPECT_EQ(first.dives[0].group_after, c.after);
    EXPECT_STREQ(first.dives[0].location, "lc:");
    EXPECT_NE(first_screen_.find("WARNING: Problems when reading from file 'Ann.dat' (corrupt?)."),
              std::string::npos);
    EXPECT_EQ(read_file("Ann.dat").find('\0'), std::string::npos);
  }
}

TEST_F(SavedDamageTest, AFileThatEndsBeforeAGroupIsSavedWithoutAZeroByte) {
  const DiverLog first = read_save_and_read_again("Ann 2\n1 2 3 4 0 A B\n:lc:\n");
  EXPECT_EQ(first.dives[1].group_before, '\0') << "the reading never got there";
  EXPECT_EQ(read_file("Ann.dat").find('\0'), std::string::npos);
  EXPECT_NE(read_file("Ann.dat").find("0 0 0 0 -1 -  \n"), std::string::npos);
}

}  // namespace
