#include "access/reading.h"

#include <gtest/gtest.h>

#include "core/report_sink.h"
#include "tests/commands/commands_support.h"
#include "tests/support/table_fixture.h"

namespace {

// The commands that read the logbook, each of which must meet every reading
// failure the same way.
const std::vector<std::vector<std::string>> LOGBOOK_COMMANDS = {
    {"export", "csv"}, {"export", "uddf", "Ann"}, {"stats"}};

TEST(Reading, NoConfigurationEndsWithStatus5AndTheReadersMessage) {
  TempDir dir;
  for (const auto& command : LOGBOOK_COMMANDS) {
    const CommandRun r = run(command);
    EXPECT_EQ(r.status, 5) << command[0];
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tavro: tavro.cfg: ERROR: Unable to open file!\n");
  }
}

TEST(Reading, AWrongConfigurationShowsOnlyTheErrorNotTheProgressLines) {
  TempDir dir;
  write_file("tavro.cfg", "TABLE: t\nDIVER: Ann\nDIVERS: Bob\n");
  const CommandRun r = run({"stats"});
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.err,
            "tavro: tavro.cfg: ERROR: Expected second keyword 'DIVER:', but found 'DIVERS:'!\n");
}

// The reader would ask whether to begin a new diver; a command asks nothing,
// reads no key, creates no file and ends as for data that cannot be read.
TEST(Reading, AMissingDataFileEndsWithStatus6WithoutAQuestion) {
  TempDir dir;
  copy_files_of(FIXTURE_DIR);
  std::filesystem::remove("Bob.dat");
  const auto before = directory_contents();
  for (const auto& command : LOGBOOK_COMMANDS) {
    const CommandRun r = run(command);
    EXPECT_EQ(r.status, 6) << command[0];
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "tavro: cannot read the data file 'Bob.dat' of diver 'Bob': there is no such file "
              "(tavro without arguments begins a new log)\n");
    EXPECT_EQ(keys_read(), 0);
    EXPECT_EQ(directory_contents(), before);
  }
}

// A data file that is there but cannot be read is no new log: the program
// refuses to start on it, and the message says so.
TEST(Reading, ADataFileThatIsThereButCannotBeReadIsRefusedAsTheProgramRefusesIt) {
  TempDir dir;
  copy_files_of(FIXTURE_DIR);
  const std::string refused =
      " (tavro without arguments refuses it too and ends with status 6, changing nothing)\n";
  std::filesystem::remove("Bob.dat");
  std::filesystem::create_directory("Bob.dat");
  CommandRun r = run({"stats"});
  EXPECT_EQ(r.status, 6);
  EXPECT_EQ(r.err,
            "tavro: cannot read the data file 'Bob.dat' of diver 'Bob': it is not a regular file" +
                refused);
  std::filesystem::remove("Bob.dat");
  std::filesystem::create_symlink("nowhere.dat", "Bob.dat");
  r = run({"export", "csv"});
  EXPECT_EQ(r.status, 6);
  EXPECT_EQ(r.err,
            "tavro: cannot read the data file 'Bob.dat' of diver 'Bob': it is a link that points "
            "nowhere" +
                refused);
}

// Two divers' data files that are one file (one a link to the other, or
// hard links): a save would write one log over the other. Every command that
// reads or writes the logs refuses it, as the program does, and changes
// nothing.
TEST(Reading, TwoDiversFilesThatAreOneFileAreRefused) {
  const std::vector<std::vector<std::string>> commands = {{"export", "csv"},
                                                          {"export", "uddf", "Ann"},
                                                          {"stats"},
                                                          {"import", "csv", "new.csv"},
                                                          {"recover", "Bob"}};
  for (const bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "hard links" : "a symbolic link");
    TempDir dir;
    copy_files_of(FIXTURE_DIR);
    std::filesystem::remove("Bob.dat");
    if (hard) {
      std::filesystem::create_hard_link("Ann.dat", "Bob.dat");
    } else {
      std::filesystem::create_symlink("Ann.dat", "Bob.dat");
    }
    write_fixture_tables();  // which import reads first
    write_file("new.csv", "diver,date,location\nBob,01.07.24,Reef\n");
    write_file("Bob.dat.unsaved", "Bob 0\n.\n");
    const auto before = directory_contents();
    for (const auto& command : commands) {
      SCOPED_TRACE(command[0]);
      const CommandRun r = run(command);
      EXPECT_EQ(r.status, 6);
      EXPECT_NE(r.err.find("tavro: ERROR: 'Bob.dat' and 'Ann.dat' are one file!\n"),
                std::string::npos)
          << r.err;
      EXPECT_EQ(directory_contents(), before);
    }
  }
}

TEST(Reading, ACountOutOfRangeEndsWithStatus6AndTheReadersMessage) {
  TempDir dir;
  copy_files_of(FIXTURE_DIR);
  write_file("Bob.dat", "Bob 101\n.\n");
  const CommandRun r = run({"export", "csv"});
  EXPECT_EQ(r.status, 6);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "tavro: ERROR: number of dives 'Bob' out of range (101)!\n");
}

// A damaged file is a warning: the log as read is used and the command ends
// as usual, having read no key.
TEST(Reading, ADamagedFileIsAWarningAndTheCommandGoesOn) {
  TempDir dir;
  copy_files_of(FIXTURE_DIR);
  std::string bob = read_file("Bob.dat");
  bob.resize(bob.size() - 2);  // without its end line
  write_file("Bob.dat", bob);
  std::string ann = read_file("Ann.dat");
  ann.replace(0, 5, "Ann 6");  // the fresh empty seventh dive is not read: where "." belongs
  write_file("Ann.dat", ann);
  const CommandRun r = run({"export", "csv"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, read_file(EXPECTED_DIR + "/fixture.csv"));
  EXPECT_EQ(r.err,
            "tavro: WARNING: Problems when reading from file 'Ann.dat' (corrupt?).\n"
            "tavro: WARNING: Problems when reading from file 'Bob.dat' (corrupt?).\n");
  EXPECT_EQ(keys_read(), 0);
}

// Each error or warning a reader reports is one line of UTF-8; start-up's
// account of its progress and its notices are left out; a question gets no
// answer and a warning waits for nothing.
TEST(Reading, MessagesAreOnePlainLineOfUtf8) {
  reset_test_terminal();
  clear_reader_messages();
  report_line(ReportKind::PROGRESS, "Table: 'std'");
  report_line(ReportKind::MESSAGE,
              "WARNING: the first message, long enough to run past the end of a row on the "
              "screen into the next one.");
  report_line(ReportKind::NOTICE, "WARNING: Could not open file 'Ann.dat' for reading!");
  report_line(ReportKind::NOTICE_GOES_ON, "Cannot be read (Is a directory); nothing was changed.");
  EXPECT_EQ(report_question("Create new diver '%s'? (Y/N)", "Ann"), Answer::INPUT_ENDED);
  report_warning("WARNING: Problems when reading from file '%s' (corrupt?).", "Ann.dat");
  report_line(ReportKind::MESSAGE_IN_LINE, "ERROR: K\x94nigsee, \x82t\x82 \xfb");
  EXPECT_EQ(reader_messages(),
            (std::vector<std::string>{
                "WARNING: the first message, long enough to run past the end of a row on the "
                "screen into the next one.",
                "WARNING: Problems when reading from file 'Ann.dat' (corrupt?).",
                "ERROR: Königsee, été √"}));
  EXPECT_EQ(keys_read(), 0);
  EXPECT_EQ(screen_dump(), "") << "nothing reaches the screen";

  clear_reader_messages();
  EXPECT_TRUE(reader_messages().empty());
}

}  // namespace
