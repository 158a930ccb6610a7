// Reading and writing the dive data files: the format byte for byte, round
// trips, the reading rules for damaged files, the offer of a new diver, and
// the header's name.
#include "files/dive_data_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/files/files_support.h"
#include "tests/support/process_watch.h"

namespace {

// Puts Ann.dat and Bob.dat into the test directory, runs read_dive_data_files or
// write_dive_data_files, and compares the result, the global logbook, the screen, the keys read
// and the bytes on disk. Mostly Ann's file is the one varied, while Bob's stays valid and shows
// whether reading went on to the second diver. Loops call SetUp() again for each case; it renews
// the logbook and the terminal but leaves the files, which is how a log is read back after a
// write. Further down a forked process plays a concurrent saver, random edits damage a file, and
// read_text_field is tried alone.
class DataFileTest : public FilesTest {
 protected:
  // The names choose the files, name + ".dat", so they must be set before anything is read or
  // written. Tests that need other names set them after this.
  void SetUp() override {
    FilesTest::SetUp();
    set_name(logbook.divers[0].diver_name, "Ann");
    set_name(logbook.divers[1].diver_name, "Bob");
    set_name(logbook.table_name, "t");
  }
  // Both files in place, Bob's a small valid log.
  void write_files(const std::string& ann) {
    write_file("Ann.dat", ann);
    write_file("Bob.dat", file_text("Bob", {fresh_dive()}));
  }
};

const std::string CORRUPT_ANN = "WARNING: Problems when reading from file 'Ann.dat' (corrupt?).";

// ---- Round trips -------------------------------------------------------------

struct RoundTrip {
  const char* what;
  std::vector<DiveRecord> dives;
};

std::vector<RoundTrip> round_trips() {
  DiveRecord incomplete = fresh_dive();
  incomplete.surface_interval = 45;
  incomplete.depth = 12;
  std::strcpy(incomplete.location, "lc: Hurghada");
  DiveRecord editor_mark = complete_dive(4);
  editor_mark.edit_state = 3;
  DiveRecord blanks = complete_dive(5);
  // A text of blanks and an empty one must come back as they were, so neither may be trimmed or
  // filled with a default.
  std::strcpy(blanks.buddy, "   ");
  std::strcpy(blanks.comment, "");
  std::vector<DiveRecord> hundred;
  // 99 complete dives and a fresh one make 100, the most a header may announce.
  for (int k = 0; k < 99; ++k) hundred.push_back(complete_dive(k));
  hundred.push_back(fresh_dive());
  return {
      {"complete log", {complete_dive(0), complete_dive(1), complete_dive(2), fresh_dive()}},
      {"fresh log", {fresh_dive()}},
      {"incomplete dive", {complete_dive(0), incomplete}},
      {"empty log", {}},
      {"limits and codes", {extreme_dive(), editor_mark, blanks}},
      {"hundred dives", hundred},
  };
}

TEST_F(DataFileTest, EveryLogSurvivesAWriteAndAReadByteForByte) {
  for (const RoundTrip& c : round_trips()) {
    SCOPED_TRACE(c.what);
    SetUp();
    set_log(0, c.dives);
    set_log(1, {complete_dive(7), fresh_dive()});
    ASSERT_EQ(write_dive_data_files(), DataWrite::WRITTEN);
    const std::string written = read_file("Ann.dat");
    EXPECT_EQ(written, file_text("Ann", c.dives));
    EXPECT_EQ(read_file("Bob.dat"), file_text("Bob", {complete_dive(7), fresh_dive()}));
    // Just the two logs are left, no temporary file of the save.
    EXPECT_EQ(directory_names(), (std::vector<std::string>{"Ann.dat", "Bob.dat"}));

    // Clears the logbook so that the dives compared below can only come from the files just
    // written.
    SetUp();
    ASSERT_EQ(read_dive_data_files(), DataRead::READ);
    EXPECT_EQ(screen_dump(), "") << "no warning";
    const DiverLog& log = logbook.divers[0];
    ASSERT_EQ(log.dive_count, static_cast<int>(c.dives.size()));
    for (size_t i = 0; i < c.dives.size(); ++i) {
      SCOPED_TRACE(i);
      expect_same_dive(log.dives[i], c.dives[i]);
    }
    // The slot behind the last dive must not be written. A full log has no such slot, and looking
    // at it would leave the array.
    if (log.dive_count < DIVE_CAPACITY) expect_untouched(log.dives[log.dive_count]);
    ASSERT_EQ(write_dive_data_files(), DataWrite::WRITTEN);
    EXPECT_EQ(read_file("Ann.dat"), written) << "written again unchanged";
  }
}

TEST_F(DataFileTest, TheViewOpensOnTheNewestThreeDives) {
  // The first visible dive is max(0, count - 3): with 10 dives it is 7, so dives 7, 8 and 9 are
  // shown, and with up to 3 it is 0.
  const std::pair<int, int> cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {10, 7}, {100, 97}};
  for (const auto& [count, first_visible] : cases) {
    SCOPED_TRACE(count);
    SetUp();
    write_files(file_text("Ann", std::vector<DiveRecord>(count, complete_dive(1))));
    // A stale position that the read must replace, even for an empty log. The current diver and
    // the cursor column set next must stay as they are.
    logbook.divers[0].first_visible = 50;
    logbook.current_diver = 1;
    logbook.cursor_column = 2;
    ASSERT_EQ(read_dive_data_files(), DataRead::READ);
    EXPECT_EQ(logbook.divers[0].dive_count, count);
    EXPECT_EQ(logbook.divers[0].first_visible, first_visible);
    EXPECT_EQ(logbook.divers[1].first_visible, 0);
    EXPECT_EQ(logbook.current_diver, 1);
    EXPECT_EQ(logbook.cursor_column, 2);
  }
}

TEST_F(DataFileTest, DiverNamesOfThirtyNineCharactersNameTheirFiles) {
  const std::string long_name(39, 'L');
  set_name(logbook.divers[0].diver_name, long_name);
  set_log(0, {complete_dive(0), fresh_dive()});
  ASSERT_EQ(write_dive_data_files(), DataWrite::WRITTEN);
  EXPECT_EQ(read_file(long_name + ".dat"), file_text(long_name, {complete_dive(0), fresh_dive()}));
  // This empties the names as well, so both are set again before the read can find the files.
  reset_logbook();
  set_name(logbook.divers[0].diver_name, long_name);
  set_name(logbook.divers[1].diver_name, "Bob");
  ASSERT_EQ(read_dive_data_files(), DataRead::READ);
  EXPECT_EQ(logbook.divers[0].dive_count, 2);
  expect_same_dive(logbook.divers[0].dives[0], complete_dive(0));
}

// ---- Reading rules -----------------------------------------------------------

TEST_F(DataFileTest, LongTextLinesAreCutAtTheirLimits) {
  struct Cut {
    int line;  // of the block, 1-based
    size_t limit;
  };
  // The limits follow the fields: 12 characters for location, date and time of day, 23 for buddy
  // and suit, 93 for the comment.
  const Cut cuts[] = {{2, 12}, {3, 12}, {4, 12}, {5, 23}, {7, 23}, {9, 93}};
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.line);
    SetUp();
    const DiveRecord dive = complete_dive(0);
    // The text line replaced by one far too long, with a blank at its cut.
    std::string longer(cut.limit, 'x');
    // The last character kept is a blank, so a reader that trims after cutting would be noticed.
    longer[cut.limit - 1] = ' ';
    // For a limit of 12 the line has 12 + 150 + 1 = 163 characters. The byte 0xFF at its end
    // equals EOF once it is held in a signed char, so it shows whether the reader keeps the two
    // apart.
    longer += std::string(150, 'y') + "\xFF";
    std::string text = block_text(dive);
    size_t begin = 0;
    for (int l = 1; l < cut.line; ++l) begin = text.find('\n', begin) + 1;
    text.replace(begin, text.find('\n', begin) - begin, ":" + longer);
    write_files("Ann 2\n" + text + block_text(complete_dive(1)) + ".\n");

    ASSERT_EQ(read_dive_data_files(), DataRead::READ);
    EXPECT_EQ(screen_dump(), "") << "the rest of the line is dropped quietly";
    const DiveRecord& read = logbook.divers[0].dives[0];
    DiveRecord expected = dive;
    const std::string cut_text = longer.substr(0, cut.limit);
    // Indexed by the line of the block. The empty places are lines that are not cut here, and no
    // entry of cuts names them.
    char* fields[] = {
        nullptr,        nullptr, expected.location, expected.date, expected.time_of_day,
        expected.buddy, nullptr, expected.suit,     nullptr,       expected.comment};
    std::strcpy(fields[cut.line], cut_text.c_str());
    expect_same_dive(read, expected);
    // The next dive is whole only if the rest of the long line was skipped up to its line end and
    // not read as the following fields.
    expect_same_dive(logbook.divers[0].dives[1], complete_dive(1));
  }
}

TEST_F(DataFileTest, TheFirstCharacterOfATextLineIsDroppedWhateverItIs) {
  std::string text = block_text(complete_dive(0));
  // With the ':' gone the '0' of "01.05" is the first character and is dropped in its place, which
  // leaves "1.05.1998".
  text.replace(text.find(":01.05"), 1, "");    // date without its ':'
  text.replace(text.find(": Dahab"), 1, "#");  // location behind another character
  // As the first character 0xFF must be dropped like any other and not be taken for the end of the
  // file.
  text.replace(text.find(":7mm"), 1, "\xFF");
  write_files("Ann 1\n" + text + ".\n");
  ASSERT_EQ(read_dive_data_files(), DataRead::READ);
  const DiveRecord& d = logbook.divers[0].dives[0];
  EXPECT_STREQ(d.date, "1.05.1998");
  EXPECT_STREQ(d.location, " Dahab  ");
  EXPECT_STREQ(d.suit, "7mm \xFF wet");
  EXPECT_STREQ(d.time_of_day, "10:30");
  EXPECT_EQ(d.weight_belt, 8);
}

TEST_F(DataFileTest, NumbersNeedOnlyComeInTheirOrder) {
  const DiveRecord d = complete_dive(3);
  std::string text = block_text(d);
  // Line ends and tabs count as white space between numbers. The text after the last number still
  // has to begin on its own line, since text fields are read line by line.
  text.replace(text.find("12 200"), 6, "\n\t12\n\n  200 ");  // line 6 spread out
  write_files("Ann\n1\n\n" + text + ".\n");
  ASSERT_EQ(read_dive_data_files(), DataRead::READ);
  EXPECT_EQ(screen_dump(), "");
  expect_same_dive(logbook.divers[0].dives[0], d);
}

// No save writes a number beyond 16 bits: one in the file is damage, in
// whichever field it stands, and the log as read stays (the number clamped).
TEST_F(DataFileTest, ANumberBeyondSixteenBitsIsADamagedFile) {
  const DiveRecord d = complete_dive(3);
  const std::string block = block_text(d);
  const struct {
    const char* number;
    int16_t read_as;
  } numbers[] = {
      {"32768", 32767}, {"65536", 32767}, {"-32769", -32768}, {"99999999999999999999", 32767}};
  // Cut down to 16 bits instead of clamped, 65536 would become 0 and 32768 would become -32768,
  // both of which look like ordinary values.
  for (const auto& n : numbers) {
    // tank_volume; surface_interval, the first number of a dive
    for (const char* field : {"12 200", "133 15"}) {
      SCOPED_TRACE(std::string(n.number) + " in front of " + field);
      SetUp();
      std::string text = block;
      const size_t at = text.find(field);
      ASSERT_NE(at, std::string::npos);
      // Replaces only the first number of the pair, 2 characters of "12 200" or 3 of "133 15", so
      // the numbers behind it keep their places.
      text.replace(at, std::string(field).find(' '), n.number);
      write_files("Ann 1\n" + text + ".\n");
      // The warning waits for a key, and this is the one it gets.
      script_keys({'x'});
      ASSERT_EQ(read_dive_data_files(), DataRead::READ);
      EXPECT_TRUE(printed_line(CORRUPT_ANN));
      EXPECT_EQ(keys_read(), 1);
      const DiveRecord& read = logbook.divers[0].dives[0];
      // The second character tells the two patterns apart: '2' in "12 200", '3' in "133 15".
      EXPECT_EQ(field[1] == '2' ? read.tank_volume : read.surface_interval, n.read_as);
    }
  }
}

TEST_F(DataFileTest, MoreBlocksThanTheHeaderSaysLeavesTheRestUnread) {
  // The count stands at offset 4, behind "Ann ". It now says 1 while two blocks follow, so the
  // reader meets a block where it expects the end line.
  write_files(file_text("Ann", {complete_dive(0), complete_dive(1)}).replace(4, 1, "1"));
  script_keys({'x', 'z'});
  ASSERT_EQ(read_dive_data_files(), DataRead::READ);
  EXPECT_EQ(logbook.divers[0].dive_count, 1);
  expect_same_dive(logbook.divers[0].dives[0], complete_dive(0));
  expect_untouched(logbook.divers[0].dives[1]);
  EXPECT_TRUE(printed_line(CORRUPT_ANN));
  EXPECT_EQ(keys_read(), 1) << "one key is waited for";
  EXPECT_EQ(logbook.divers[1].dive_count, 1) << "the next diver is read";
}

TEST_F(DataFileTest, AFileThatEndsEarlyIsReadAsFarAsItGoes) {
  const std::string whole =
      file_text("Ann", {complete_dive(0), complete_dive(1), complete_dive(2)});
  // The second dive begins with "131 13", so this is also the length of everything up to the end
  // of the first block.
  const size_t second = whole.find("131 13");
  const struct {
    const char* what;
    size_t length;
  } cases[] = {
      {"inside the second block's comment", whole.find(":dive 2") + 4},
      {"inside the second block's numbers", second + 6},
      {"right after the first block", second},
      {"before the end line", whole.size() - 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    write_files(whole.substr(0, c.length));
    ASSERT_EQ(read_dive_data_files(), DataRead::READ);  // and does not wait for more input
    const DiverLog& log = logbook.divers[0];
    // The count is not lowered to the blocks found. Dives the file did not reach keep their
    // start-up state and still belong to the log.
    EXPECT_EQ(log.dive_count, 3) << "as the header says";
    EXPECT_EQ(log.first_visible, 0);
    expect_same_dive(log.dives[0], complete_dive(0));
    // Without the end line alone all three dives are complete, so only the shorter cuts leave the
    // third one untouched.
    if (c.length < whole.size() - 2) expect_untouched(log.dives[2]);
    EXPECT_TRUE(printed_line(CORRUPT_ANN));
  }
  // Cut inside the comment: the text holds what was read.
  SetUp();
  write_files(whole.substr(0, whole.find(":dive 2") + 4));
  ASSERT_EQ(read_dive_data_files(), DataRead::READ);
  // The file ends after ":div"; the ':' is dropped as the first character of the line and "div"
  // remains. The visibility was read before the comment and is kept.
  EXPECT_STREQ(logbook.divers[0].dives[1].comment, "div");
  EXPECT_EQ(logbook.divers[0].dives[1].visibility, 30);
  // Cut inside the numbers of line 1: what follows keeps its start-up state.
  SetUp();
  write_files(whole.substr(0, second + 6));
  ASSERT_EQ(read_dive_data_files(), DataRead::READ);
  EXPECT_EQ(logbook.divers[0].dives[1].surface_interval, 131);
  // The 13 is followed directly by the end of the file and still counts as a number that was read.
  EXPECT_EQ(logbook.divers[0].dives[1].residual_nitrogen_time, 13);
  EXPECT_EQ(logbook.divers[0].dives[1].edit_state, EDIT_STATE_FREE);
  EXPECT_STREQ(logbook.divers[0].dives[1].location, "");
}

TEST_F(DataFileTest, AnEmptyFileKeepsTheConfiguredNameAndNoDives) {
  write_files("");
  ASSERT_EQ(read_dive_data_files(), DataRead::READ);
  EXPECT_STREQ(logbook.divers[0].diver_name, "Ann");
  EXPECT_EQ(logbook.divers[0].dive_count, 0);
  EXPECT_TRUE(printed_line(CORRUPT_ANN));
}

// Reading 2 GiB takes seconds: a suite of its own, labelled slow.
class DataFileSlow : public DataFileTest {};

TEST_F(DataFileSlow, AFileOfMoreThanTwoGigabytesOfZeroBytesIsADamagedFile) {
  // One run without white space longer than an int counts (a sparse file).
  write_files("");
  // The shift is done in off_t because 1 << 31 does not fit an int. The size is 2147483649 bytes,
  // two more than the largest int, and truncate fills the file with zero bytes up to it.
  ASSERT_EQ(truncate("Ann.dat", (off_t{1} << 31) + 1), 0);
  script_keys({'x'});
  ASSERT_EQ(read_dive_data_files(), DataRead::READ);
  EXPECT_STREQ(logbook.divers[0].diver_name, "Ann");
  EXPECT_EQ(logbook.divers[0].dive_count, 0);
  EXPECT_TRUE(printed_line(CORRUPT_ANN));
  EXPECT_EQ(keys_read(), 1);
}

TEST_F(DataFileTest, TheHeaderCountMustLieBetweenZeroAndAHundred) {
  const struct {
    std::string count;
    DataRead result;
    std::string message;
  } cases[] = {
      {"100", DataRead::READ, ""},
      {"0", DataRead::READ, ""},
      {"101", DataRead::COUNT_OUT_OF_RANGE, "ERROR: number of dives 'Ann' out of range (101)!"},
      {"-1", DataRead::COUNT_OUT_OF_RANGE, "ERROR: number of dives 'Ann' out of range (-1)!"},
      {"99999999999", DataRead::COUNT_OUT_OF_RANGE,
       "ERROR: number of dives 'Ann' out of range (32767)!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    SetUp();
    // An accepted count needs as many blocks, or the file would be damaged for another reason. The
    // refused ones get two, and std::stoi is not called for them: it would throw for
    // "99999999999".
    const std::vector<DiveRecord> dives(c.result == DataRead::READ ? std::stoi(c.count) : 2,
                                        complete_dive(2));
    std::string text = file_text("Ann", dives);
    // Replaces everything from behind "Ann " to the end of the header line, so counts of any
    // length fit.
    text.replace(4, text.find('\n') - 4, c.count);
    write_file("Ann.dat", text);
    // The header name differs from the configured "Bob", so the name in the logbook tells whether
    // this file was read at all.
    write_file("Bob.dat", file_text("Robert", {fresh_dive()}));
    const int fds = open_descriptors();
    EXPECT_EQ(read_dive_data_files(), c.result);
    EXPECT_EQ(open_descriptors(), fds);
    if (c.result == DataRead::READ) {
      EXPECT_EQ(screen_dump(), "");
      EXPECT_EQ(logbook.divers[0].dive_count, std::stoi(c.count));
      EXPECT_STREQ(logbook.divers[1].diver_name, "Robert");
    } else {
      EXPECT_EQ(screen_row(1), c.message) << "without a line end";
      EXPECT_EQ(screen_model().cursor_y, 1);
      EXPECT_STREQ(logbook.divers[1].diver_name, "Bob") << "the next diver is not read";
    }
  }
}

TEST_F(DataFileTest, CrLfLineEndsReadAsPlainLineEnds) {
  const std::vector<DiveRecord> dives = {complete_dive(0), extreme_dive(), fresh_dive()};
  std::string text = file_text("Ann", dives);
  std::string dos;
  for (char c : text) dos += c == '\n' ? std::string("\r\n") : std::string(1, c);
  write_files(dos);
  ASSERT_EQ(read_dive_data_files(), DataRead::READ);
  EXPECT_EQ(screen_dump(), "");
  ASSERT_EQ(logbook.divers[0].dive_count, 3);
  for (int i = 0; i < 3; ++i) expect_same_dive(logbook.divers[0].dives[i], dives[i]);
  // Saved again, the lines end in LF alone.
  ASSERT_EQ(write_dive_data_files(), DataWrite::WRITTEN);
  EXPECT_EQ(read_file("Ann.dat"), text);
}

TEST_F(DataFileTest, ACarriageReturnInsideALineStaysText) {
  std::string text = file_text("Ann", {complete_dive(0)});
  // Only a carriage return at the end of a line belongs to the line end. This one has text behind
  // it and is kept.
  text.replace(text.find(" Dahab  "), 8, "Da\rhab");
  write_files(text);
  ASSERT_EQ(read_dive_data_files(), DataRead::READ);
  EXPECT_STREQ(logbook.divers[0].dives[0].location, "Da\rhab");
}

TEST_F(DataFileTest, AGroupCharacterThatIsALineEndIsNotTaken) {
  // The blank after group_before lost, as some editors drop trailing blanks.
  std::string text = file_text("Ann", {fresh_dive()});
  // Behind the '-' there were a blank, group_after and the line end. Now the line end follows at
  // once, and the location checked below shows that the next line is still read from its
  // beginning.
  text.replace(text.find("-  \n"), 4, "-\r\n");
  write_files(text);
  ASSERT_EQ(read_dive_data_files(), DataRead::READ);
  const DiveRecord& d = logbook.divers[0].dives[0];
  EXPECT_EQ(d.group_before, '-');
  EXPECT_EQ(d.group_after, ' ') << "not yet worked out, which a save can bring back";
  EXPECT_STREQ(d.location, "lc: ");
  EXPECT_TRUE(printed_line(CORRUPT_ANN));
}

// ---- The header's name -------------------------------------------------------

TEST_F(DataFileTest, TheHeaderNameReplacesTheConfiguredOne) {
  // The file is found under the configured name, but the log goes by the name in its header. The
  // save therefore makes Annie.dat and does not touch Ann.dat.
  write_files(file_text("Annie", {complete_dive(0), fresh_dive()}));
  ASSERT_EQ(read_dive_data_files(), DataRead::READ);
  EXPECT_STREQ(logbook.divers[0].diver_name, "Annie");
  EXPECT_EQ(screen_dump(), "");
  ASSERT_EQ(write_dive_data_files(), DataWrite::WRITTEN);
  EXPECT_EQ(read_file("Annie.dat"), file_text("Annie", {complete_dive(0), fresh_dive()}));
  EXPECT_EQ(read_file("Ann.dat"), file_text("Annie", {complete_dive(0), fresh_dive()}))
      << "the file read stays as it was";
}

// "." and ".." are diver names like any other: their logs are "..dat" and
// "...dat" in this directory, read and saved there.
TEST_F(DataFileTest, DiversNamedWithDotsKeepTheirFilesHere) {
  set_name(logbook.divers[0].diver_name, ".");
  set_name(logbook.divers[1].diver_name, "..");
  write_file("..dat", file_text(".", {complete_dive(0), fresh_dive()}));
  write_file("...dat", file_text("..", {complete_dive(1), fresh_dive()}));
  ASSERT_EQ(read_dive_data_files(), DataRead::READ);
  EXPECT_EQ(screen_dump(), "");
  EXPECT_STREQ(logbook.divers[0].diver_name, ".");
  EXPECT_STREQ(logbook.divers[1].diver_name, "..");
  expect_same_dive(logbook.divers[1].dives[0], complete_dive(1));
  // A change made after reading shows that the save really writes "..dat", the file that was read.
  logbook.divers[0].dives[0].depth = 33;
  ASSERT_EQ(write_dive_data_files(), DataWrite::WRITTEN);
  DiveRecord changed = complete_dive(0);
  changed.depth = 33;
  EXPECT_EQ(read_file("..dat"), file_text(".", {changed, fresh_dive()}));
  EXPECT_EQ(read_file("...dat"), file_text("..", {complete_dive(1), fresh_dive()}));
}

TEST_F(DataFileTest, AHeaderNameThatCannotBeSavedAgainIsNotTaken) {
  // Too long for the name field, leading through a '/', or already the other diver's configured
  // name: in each case the configured name stays, the dives are read and the file is reported as
  // damaged.
  const std::string names[] = {
      std::string(40, 'A'), std::string(300, 'A'), "../Ann", "/tmp/x", "./x", "Bob"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    SetUp();
    write_files(file_text(name, {complete_dive(0), fresh_dive()}));
    ASSERT_EQ(read_dive_data_files(), DataRead::READ);
    EXPECT_STREQ(logbook.divers[0].diver_name, "Ann");
    EXPECT_EQ(logbook.divers[0].dive_count, 2) << "the log is still read";
    expect_same_dive(logbook.divers[0].dives[0], complete_dive(0));
    EXPECT_TRUE(printed_line(CORRUPT_ANN));
    EXPECT_EQ(all_cells().find("WARNING"), all_cells().rfind("WARNING")) << "warned once";
  }
}

TEST_F(DataFileTest, TheSecondDiverCannotTakeTheFirstOnesName) {
  write_file("Ann.dat", file_text("Ann", {fresh_dive()}));
  // Were this name taken, both logs would be saved to Ann.dat and one would replace the other.
  write_file("Bob.dat", file_text("Ann", {complete_dive(1)}));
  ASSERT_EQ(read_dive_data_files(), DataRead::READ);
  EXPECT_STREQ(logbook.divers[1].diver_name, "Bob");
  EXPECT_TRUE(printed_line("WARNING: Problems when reading from file 'Bob.dat' (corrupt?)."));
}

// ---- A missing file ----------------------------------------------------------

TEST_F(DataFileTest, AMissingFileOffersANewDiver) {
  const struct {
    const char* what;
    // Kept as int and not as characters because the codes of extended keys are among them.
    // KC_EXTENDED + 'Y' must not pass for the letter, so that case needs its 'n' to end.
    std::vector<int> keys;
    bool yes;
    bool input_ends;
  } cases[] = {
      {"Y", {'Y'}, true, false},
      {"y", {'y'}, true, false},
      {"other keys first", {'x', KC_ENTER, KC_ESC, KC_F1, 'Y'}, true, false},
      {"an extended key whose scan code is 'Y'", {KC_EXTENDED + 'Y', 'n'}, false, false},
      {"N", {'N'}, false, false},
      {"n", {'n'}, false, false},
      {"the input ends", {'x'}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    write_file("Bob.dat", file_text("Robert", {complete_dive(0), fresh_dive()}));
    for (int key : c.keys) script_key(key);
    // One key more than the question may take: had it been read, the number of keys read would be
    // one too high. It is left out where the input has to run dry.
    if (!c.input_ends) script_key('!');  // left for whatever comes next
    const DataRead result = read_dive_data_files();
    EXPECT_TRUE(printed_line("║ WARNING: Could not open file 'Ann.dat' for reading!"_cp));
    EXPECT_EQ(screen_row(3), "║ Create new diver 'Ann'? (Y/N)"_cp) << "the answer is not echoed";
    EXPECT_EQ(keys_read(), static_cast<int>(c.keys.size()));
    if (c.yes) {
      EXPECT_EQ(result, DataRead::READ);
      // The new log holds one fresh dive, so the diver has a record to fill in, and the file
      // itself is not made yet.
      EXPECT_EQ(logbook.divers[0].dive_count, 1);
      EXPECT_EQ(logbook.divers[0].first_visible, 0);
      expect_same_dive(logbook.divers[0].dives[0], fresh_dive());
      expect_untouched(logbook.divers[0].dives[1]);
      EXPECT_FALSE(file_exists("Ann.dat")) << "made at the next save";
      EXPECT_STREQ(logbook.divers[1].diver_name, "Robert");
    } else {
      EXPECT_EQ(result, c.input_ends ? DataRead::INPUT_ENDED : DataRead::NEW_DIVER_DECLINED);
      EXPECT_STREQ(logbook.divers[1].diver_name, "Bob") << "the second diver is not read";
      EXPECT_EQ(logbook.divers[1].dive_count, 0);
    }
  }
}

TEST_F(DataFileTest, ANewDiversFileIsMadeAtTheSave) {
  write_file("Bob.dat", file_text("Bob", {fresh_dive()}));
  script_keys({'y'});
  ASSERT_EQ(read_dive_data_files(), DataRead::READ);
  // The next output goes on from the question's line.
  EXPECT_EQ(screen_model().cursor_y, 3);
  ASSERT_EQ(write_dive_data_files(), DataWrite::WRITTEN);
  EXPECT_EQ(read_file("Ann.dat"), file_text("Ann", {fresh_dive()}));
}

TEST_F(DataFileTest, AFileThatIsThereButCannotBeReadIsNoNewDiver) {
  // Beginning a new log there would replace the old one at the next save.
  const struct {
    const char* what;
    // An ASSERT needs a function that returns void, as these do. A failing one leaves only the
    // lambda, not the test.
    std::function<void()> make;  // Ann.dat
    std::string reason;
  } cases[] = {
      {"a directory", [] { ASSERT_EQ(mkdir("Ann.dat", 0755), 0); }, "Is a directory"},
      // Opening a pipe for reading would block start-up.
      {"a pipe", [] { ASSERT_EQ(mkfifo("Ann.dat", 0644), 0); }, "not a regular file"},
      {"a link that points nowhere", [] { ASSERT_EQ(symlink("gone.dat", "Ann.dat"), 0); },
       "a link that points nowhere"},
      {"a loop of links",
       [] {
         ASSERT_EQ(symlink("Ann.dat", "loop.dat"), 0);
         ASSERT_EQ(symlink("loop.dat", "Ann.dat"), 0);
       },
       "Too many levels of symbolic links"},
      // /proc/self/mem reads fail with EIO at its start.
      {"a read error", [] { ASSERT_EQ(symlink("/proc/self/mem", "Ann.dat"), 0); },
       "Input/output error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    // SetUp() leaves the files, so the entry of the case before is still there. This removes the
    // entry itself and does not follow a link.
    std::filesystem::remove("Ann.dat");
    c.make();
    write_file("Bob.dat", file_text("Robert", {fresh_dive()}));
    // Two answers lie ready that would agree to a new diver; neither may be read, since a question
    // here could cost the old log.
    script_keys({'Y', 'Y'});
    EXPECT_EQ(read_dive_data_files(), DataRead::NOT_READABLE);
    EXPECT_EQ(screen_row(2), "║ WARNING: Could not open file 'Ann.dat' for reading!"_cp);
    EXPECT_EQ(screen_row(3), "║ Cannot be read ("_cp + c.reason + "); nothing was changed.");
    EXPECT_EQ(keys_read(), 0) << "no question is asked";
    EXPECT_STREQ(logbook.divers[1].diver_name, "Bob") << "the second diver is not read";
    EXPECT_EQ(logbook.divers[0].dive_count, 0);
  }
}

// Waits, at most five seconds, until process pid pauses between its tries
// to take a lock (process_watch.h): the reader waits for the saver.
bool pauses_for_the_lock(pid_t pid) {
  // 5000 tries with a pause of 1,000,000 ns, a millisecond, make up the five seconds. If they run
  // out the saver gives up instead of hanging the test.
  for (int tries = 0; tries < 5000; ++tries) {
    if (naps(pid)) return true;
    const timespec pause{0, 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  return false;
}

// A save holds an exclusive lock on the file while it writes; the reader
// waits for it and reads the log as the save left it, never the file in the
// middle of its writing. (The saver goes on once the reader waits.)
TEST_F(DataFileTest, AFileInTheMiddleOfASaveIsReadWhenTheSaveIsDone) {
  write_files(file_text("Ann", {complete_dive(0), fresh_dive()}));
  const std::string saved = file_text("Ann", {complete_dive(0), complete_dive(1), fresh_dive()});
  const int fd = open("Ann.dat", O_WRONLY | O_CLOEXEC);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  // A reader that ignored the lock would now find an empty file, take no dives from it and warn of
  // damage.
  ASSERT_EQ(ftruncate(fd, 0), 0);  // the saver has only just begun
  // The child inherits the descriptor and with it the lock, since a flock belongs to the open file
  // that both processes share.
  const pid_t saver = fork();
  if (saver == 0) {
    // The parent of the saver is the test itself, which is the reader. The exit code tells what
    // went wrong: 2 if the reader never waited, 1 if the write failed. _exit keeps the child from
    // running the clean-up of the test program.
    if (!pauses_for_the_lock(getppid())) _exit(2);
    if (pwrite(fd, saved.data(), saved.size(), 0) != static_cast<ssize_t>(saved.size())) _exit(1);
    _exit(0);  // the lock goes with the last descriptor of it
  }
  // Has to come before the read: while this copy is open the lock outlives the child, and the
  // reader would wait for a lock its own process holds.
  close(fd);
  EXPECT_EQ(read_dive_data_files(), DataRead::READ);
  int status = 0;
  waitpid(saver, &status, 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(logbook.divers[0].dive_count, 3);
  expect_same_dive(logbook.divers[0].dives[1], complete_dive(1));
  EXPECT_EQ(screen_dump(), "") << "no damage seen";
}

// A save that replaced the file while the reader waited put a new file under
// the name: that one is read. (The saver replaces it once the reader waits.)
TEST_F(DataFileTest, AFileReplacedWhileTheReaderWaitedIsReadUnderItsName) {
  write_files(file_text("Ann", {complete_dive(0), fresh_dive()}));
  write_file("new.dat", file_text("Ann", {complete_dive(4), complete_dive(5), fresh_dive()}));
  const int fd = open("Ann.dat", O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  const pid_t saver = fork();
  if (saver == 0) {
    if (!pauses_for_the_lock(getppid())) _exit(2);
    // The rename puts another file under the name, while the lock the reader waits for is on the
    // old one. Having got the lock, the reader must therefore look at the name again.
    _exit(rename("new.dat", "Ann.dat") == 0 ? 0 : 1);
  }
  close(fd);
  EXPECT_EQ(read_dive_data_files(), DataRead::READ);
  int status = 0;
  waitpid(saver, &status, 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(logbook.divers[0].dive_count, 3);
  // Dive 4 is only in the new file; the replaced one began with dive 0.
  expect_same_dive(logbook.divers[0].dives[0], complete_dive(4));
}

// ---- Any content -------------------------------------------------------------

// The state every screen can show, whatever the file held.
void expect_showable(const DiverLog& log) {
  ASSERT_GE(log.dive_count, 0);
  ASSERT_LE(log.dive_count, DIVE_CAPACITY);
  EXPECT_EQ(log.first_visible, std::max(0, log.dive_count - 3));
  // strnlen gives the full size if there is no terminator inside the field, so a smaller result
  // means that the text ends within it.
  EXPECT_LT(strnlen(log.diver_name, NAME_SIZE), static_cast<size_t>(NAME_SIZE));
  EXPECT_EQ(std::string(log.diver_name).find('/'), std::string::npos);
  // Goes through every slot, also those behind dive_count, because a damaged file must not spoil
  // them either.
  for (const DiveRecord& d : log.dives) {
    EXPECT_LT(strnlen(d.location, SHORT_TEXT_SIZE), static_cast<size_t>(SHORT_TEXT_SIZE));
    EXPECT_LT(strnlen(d.date, SHORT_TEXT_SIZE), static_cast<size_t>(SHORT_TEXT_SIZE));
    EXPECT_LT(strnlen(d.time_of_day, SHORT_TEXT_SIZE), static_cast<size_t>(SHORT_TEXT_SIZE));
    EXPECT_LT(strnlen(d.buddy, MEDIUM_TEXT_SIZE), static_cast<size_t>(MEDIUM_TEXT_SIZE));
    EXPECT_LT(strnlen(d.suit, MEDIUM_TEXT_SIZE), static_cast<size_t>(MEDIUM_TEXT_SIZE));
    EXPECT_LT(strnlen(d.comment, COMMENT_TEXT_SIZE), static_cast<size_t>(COMMENT_TEXT_SIZE));
    for (const char* text : {d.location, d.date, d.time_of_day, d.buddy, d.suit, d.comment})
      EXPECT_EQ(std::strchr(text, '\n'), nullptr);
    for (char g : {d.group_before, d.group_after}) {
      EXPECT_NE(g, '\n');
      EXPECT_NE(g, '\r');
    }
  }
}

TEST_F(DataFileTest, DamagedFilesOfAnyKindEndReadingInAShowableState) {
  const std::string base =
      file_text("Ann", {complete_dive(0), extreme_dive(), fresh_dive(), complete_dive(3)});
  // The fixed seed gives the same sequence of random numbers in each run, so a round that fails
  // can be run again.
  std::mt19937 random(1998);
  for (int round = 0; round < 400; ++round) {
    std::string text = base;
    const int edits = 1 + static_cast<int>(random() % 8);
    // Erasing or cutting can leave nothing, and the next position would then be taken modulo 0.
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const size_t at = random() % text.size();
      // The four kinds of damage are a byte overwritten, up to 40 bytes lost, a run of up to 200
      // equal bytes put in, and the file cut off.
      switch (random() % 4) {
        case 0:
          text[at] = static_cast<char>(random() % 256);
          break;
        case 1:
          text.erase(at, 1 + random() % 40);
          break;
        case 2:
          text.insert(at, std::string(1 + random() % 200, static_cast<char>(random() % 256)));
          break;
        default:
          text.resize(at);
      }
    }
    SCOPED_TRACE(round);
    SetUp();
    write_files(text);
    const DataRead result = read_dive_data_files();
    // The file is there and is readable, so of the refusals only the one for the count can occur.
    EXPECT_TRUE(result == DataRead::READ || result == DataRead::COUNT_OUT_OF_RANGE);
    if (result == DataRead::READ) {
      expect_showable(logbook.divers[0]);
      expect_showable(logbook.divers[1]);
    }
    // Prints the damaged text with unreadable bytes escaped and stops, so that one bad round is
    // reported and not hundreds.
    if (HasFailure()) {
      ADD_FAILURE() << "file: " << testing::PrintToString(text);
      break;
    }
  }
}

// ---- read_text_field on its own ----------------------------------------------

TEST_F(DataFileTest, ReadTextFieldStopsAtTheLineEndAndTheEndOfTheFile) {
  // The first character goes even if it is a line end, so "\nabc" gives "abc". Carriage returns
  // just before the line end or the end of the file are dropped, however many: ":a\rb\r\r\n" gives
  // "a\rb". A line over the limit is still read to its end, so that rest begins with the next
  // line.
  const struct {
    std::string text;
    int limit;
    std::string field, rest;
  } cases[] = {
      {":abc\nnext", 12, "abc", "next"},
      {":\nnext", 12, "", "next"},
      {":abc", 12, "abc", ""},
      {"", 12, "", ""},
      {":", 12, "", ""},
      {":abcdef\nnext", 3, "abc", "next"},
      {":abc\r\nnext", 12, "abc", "next"},
      {":abc\r", 12, "abc", ""},
      {":a\rb\r\r\nnext", 12, "a\rb", "next"},
      {":abc\r\nnext", 3, "abc", "next"},
      {"\nabc\nnext", 12, "abc", "next"},
      {":\xFF\x01\t \n", 12, "\xFF\x01\t ", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    write_file("f", c.text);
    std::FILE* file = std::fopen("f", "r");
    ASSERT_NE(file, nullptr);
    char field[16];
    // Fills the field with a mark so that writes beyond its end can be seen.
    std::memset(field, '#', sizeof field);
    read_text_field(file, field, c.limit);
    EXPECT_EQ(std::string(field), c.field);
    std::string rest;
    // ch is an int so that a byte 0xFF in the rest is not mistaken for EOF.
    for (int ch; (ch = std::getc(file)) != EOF;) rest += static_cast<char>(ch);
    EXPECT_EQ(rest, c.rest);
    // With limit 3 the text takes places 0 to 2 and the terminator place 3, so place 4 must still
    // hold the mark. The largest limit, 12, looks at place 13 of 16.
    EXPECT_EQ(field[c.limit + 1], '#') << "nothing written past the field";
    std::fclose(file);
  }
}

}  // namespace
