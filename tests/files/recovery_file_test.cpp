// What the reader remembers of each log: whether the log has changed since
// (by what a save would write, not by the bytes in memory), and whether the
// data file is still the one that was read.
#include "files/recovery_file.h"

#include <sys/stat.h>

#include <filesystem>

#include "files/dive_data_file.h"
#include "tests/files/files_support.h"

namespace {

class RecoveryFileTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    std::strcpy(logbook.divers[0].diver_name, "Ann");
    std::strcpy(logbook.divers[1].diver_name, "Bob");
    write_file("Ann.dat", file_text("Ann", {complete_dive(0), fresh_dive()}));
    write_file("Bob.dat", file_text("Bob", {fresh_dive()}));
    // Any later change gets a change time of its own (Bob.dat was written last).
    wait_until_change_time_passes("Bob.dat");
    ASSERT_EQ(read_dive_data_files(), DataRead::READ);
  }
};

TEST_F(RecoveryFileTest, AChangeIsWhatASaveWouldWriteDifferently) {
  EXPECT_FALSE(log_changed_since_read(0));
  DiveRecord& dive = logbook.divers[0].dives[0];
  // Typed and taken back: the bytes after the text's end differ, the log not.
  const std::string location = dive.location;
  std::strcat(dive.location, "xy");
  dive.location[location.size()] = '\0';
  logbook.divers[0].first_visible = 1;  // the view is no part of the log
  EXPECT_FALSE(log_changed_since_read(0));
  dive.depth += 1;
  EXPECT_TRUE(log_changed_since_read(0));
  EXPECT_TRUE(log_needs_keeping(0));
  EXPECT_FALSE(log_changed_since_read(1));
  EXPECT_FALSE(log_needs_keeping(1));
}

// Groups that no reading gave (a zero byte, where a file ended early) are
// written as "no group" and "not yet worked out": worked out as those, they
// change nothing a save would write; as anything else they do.
TEST_F(RecoveryFileTest, GroupsThatNoReadingGaveCountAsWhatASaveWrites) {
  DiveRecord& dive = logbook.divers[0].dives[0];
  dive.group_before = '\0';
  dive.group_after = '\0';
  remember_log_as_read(0, "Ann.dat", nullptr);
  dive.group_before = '-';
  dive.group_after = ' ';
  EXPECT_FALSE(log_changed_since_read(0));
  dive.group_after = 'C';
  EXPECT_TRUE(log_changed_since_read(0));
  dive.group_after = ' ';
  std::strcpy(logbook.divers[0].diver_name, "Anna");
  EXPECT_TRUE(log_changed_since_read(0)) << "the name is part of the file";
  std::strcpy(logbook.divers[0].diver_name, "Ann");
  logbook.divers[0].dive_count = 1;
  EXPECT_TRUE(log_changed_since_read(0)) << "so is the number of dives";
}

TEST_F(RecoveryFileTest, TheFileIsStillTheOneReadUntilAnotherProgramTouchesIt) {
  const struct {
    const char* what;
    void (*touch)();
    bool changed;
  } cases[] = {
      {"read again", [] { (void)read_file("Ann.dat"); }, false},
      {"its permissions changed", [] { chmod("Ann.dat", 0600); }, true},
      {"written over with the same bytes", [] { write_file("Ann.dat", read_file("Ann.dat")); },
       true},
      {"grown", [] { write_file("Ann.dat", read_file("Ann.dat") + "\n"); }, true},
      {"replaced by a copy",
       [] {
         std::filesystem::copy_file("Ann.dat", "Ann.copy");
         std::filesystem::rename("Ann.copy", "Ann.dat");
       },
       true},
      {"removed", [] { std::filesystem::remove("Ann.dat"); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    EXPECT_FALSE(data_file_changed_since_read(0, "Ann.dat"));
    c.touch();
    EXPECT_EQ(data_file_changed_since_read(0, "Ann.dat"), c.changed);
    EXPECT_FALSE(data_file_changed_since_read(1, "Bob.dat"));
  }
}

TEST_F(RecoveryFileTest, ASavedLogIsTheNewStartingPoint) {
  logbook.divers[0].dives[0].depth += 1;
  write_file("Ann.dat", "Ann 0\n.\n");  // another program
  ASSERT_TRUE(data_file_changed_since_read(0, "Ann.dat"));
  ASSERT_EQ(write_dive_data_file(0).result, DataWrite::WRITTEN);
  EXPECT_FALSE(data_file_changed_since_read(0, "Ann.dat"));
  EXPECT_FALSE(log_changed_since_read(0));
  EXPECT_FALSE(log_needs_keeping(0)) << "saved";
}

}  // namespace
