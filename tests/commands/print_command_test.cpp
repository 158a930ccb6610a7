// tavro print through the command: its options, its divers and dives, and
// where the PDF goes (never to a terminal).
#include "commands/print_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "commands/command_line.h"
#include "tests/commands/commands_support.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/skip_or_fail.h"

namespace {

TEST(PrintCommand, TheOptionsAsTyped) {
  const CommandLine line = parse_command_line(
      {"print", "Ann", "-o", "log.pdf", "--paper=letter", "--layout", "list", "--dives", "3-5",
       "--first-number", "120", "--earlier-time", "100:05", "--date-order", "ymd", "--", "-Bob"});
  ASSERT_NE(line.command, nullptr) << line.error;
  EXPECT_STREQ(line.command->name, "print");
  EXPECT_EQ(line.diver, "Ann");
  EXPECT_EQ(line.second_diver, "-Bob");
  EXPECT_EQ(line.output_file, "log.pdf");
  EXPECT_TRUE(line.paper_given);
  EXPECT_EQ(line.paper, Paper::LETTER);
  EXPECT_EQ(line.layout, PrintLayout::LIST);
  EXPECT_TRUE(line.dives_given);
  EXPECT_EQ(line.first_dive, 3);
  EXPECT_EQ(line.last_dive, 5);
  EXPECT_EQ(line.first_number, 120);
  EXPECT_EQ(line.earlier_bottom_time, 100 * 60 + 5);
  EXPECT_EQ(line.date_order, DateOrder::YMD);
  const CommandLine defaults = parse_command_line({"print", "--dives", "7", "-o", "-"});
  ASSERT_NE(defaults.command, nullptr) << defaults.error;
  EXPECT_EQ(defaults.diver, "");
  EXPECT_EQ(defaults.output_file, "");
  EXPECT_FALSE(defaults.paper_given);
  EXPECT_EQ(defaults.layout, PrintLayout::ALL);
  EXPECT_EQ(defaults.first_dive, 7);
  EXPECT_EQ(defaults.last_dive, 7);
}

// Each wrong option ends with 64, the reason and the usage, before any file
// is read (the directory is empty).
TEST(PrintCommand, WrongOptionsEndWithStatus64) {
  TempDir dir;
  const struct {
    std::vector<std::string> arguments;
    const char* reason;
  } cases[] = {
      {{"--paper", "b5"}, "--paper takes a4, a5 or letter, not 'b5'"},
      {{"--layout=poster"}, "--layout takes pages, list, summary or all, not 'poster'"},
      {{"--dives", "5-3"}, "--dives takes dive numbers N-M, N at most M, not '5-3'"},
      {{"--dives", "0-2"}, "not '0-2'"},
      {{"--dives", "3-"}, "not '3-'"},
      {{"--first-number", "0"}, "--first-number takes a number from 1 to 99999, not '0'"},
      {{"--earlier-time", "1:75"}, "--earlier-time takes hours and minutes H:MM, not '1:75'"},
      {{"--earlier-time", "90"}, "not '90'"},
      {{"--paper", "a4", "--paper", "a5"}, "--paper is given twice"},
      {{"-o"}, "-o needs a file name"},
      {{"-o", ""}, "-o needs a file name"},
      {{"--poster"}, "unknown option '--poster' for print"},
      {{"Ann", "Bob", "Eve"}, "print takes at most two divers"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"print"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const CommandRun r = run(arguments);
    EXPECT_EQ(r.status, 64) << c.reason;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("tavro: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.substr(0, r.err.find('\n')).find(c.reason), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Usage: tavro"), std::string::npos);
  }
}

// Ann's dives 3 to 5 of the fixture and nothing else (Bob's one dive is
// not printed): the fourth is the incomplete one.
TEST(PrintCommand, ADiversDivesThreeToFive) {
  if (!have_poppler_utils()) SKIP_OR_FAIL_UNDER_CI("poppler-utils are not installed");
  TempDir dir;
  copy_files_of(FIXTURE_DIR);
  const CommandRun r = run({"print", "Ann", "--dives", "3-5", "--layout", "pages", "-o", "a.pdf"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  const std::string pdf = read_file("a.pdf");
  EXPECT_EQ(pdf_info_value(pdf, "Pages"), "2");
  const std::string text = pdf_text(pdf);
  for (const char* shown : {"Dive 3", "Dive 4", "Dive 5", "incomplete", "Nordwand", "Königsee"})
    EXPECT_NE(text.find(shown), std::string::npos) << shown;
  for (const char* absent : {"Dive 1", "Dive 2", "Dive 6"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  EXPECT_EQ(occurrences(text, "Dive "), 3);
}

TEST(PrintCommand, UnknownDiversAndDivesOutOfRangeEndWith64) {
  TempDir dir;
  copy_files_of(FIXTURE_DIR);
  const CommandRun nobody = run({"print", "Ann", "Eve"});
  EXPECT_EQ(nobody.status, 64);
  EXPECT_EQ(nobody.err, "tavro: there is no diver 'Eve'; the divers are 'Ann' and 'Bob'\n");
  // Ann's last dive is her sixth (the seventh is the empty card); Bob has one.
  const CommandRun beyond = run({"print", "--dives", "6-7"});
  EXPECT_EQ(beyond.status, 64);
  EXPECT_EQ(beyond.err, "tavro: --dives 6-7 is out of range: the dives are numbered 1 to 6\n");
  EXPECT_EQ(run({"print", "Bob", "--dives", "2", "-o", "b.pdf"}).status, 64);
  EXPECT_EQ(run({"print", "--dives", "6", "-o", "b.pdf"}).status, 0);
  EXPECT_EQ(directory_names(),
            (std::vector<std::string>{"Ann.dat", "Bob.dat", "b.pdf", "tavro.cfg"}));
}

// A pseudo-terminal's other end, which isatty takes for a terminal.
struct PseudoTerminal {
  int master = -1;
  std::string slave;
  PseudoTerminal() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) slave = ptsname(master);
  }
  ~PseudoTerminal() {
    if (master >= 0) close(master);
  }
};

// Never to a terminal, as gzip: the file named by -o, or standard output.
// Other character devices take the PDF as it is; the logbook's own files
// are refused; a file that cannot be written ends with 74.
TEST(PrintCommand, WhereThePdfGoes) {
  TempDir dir;
  copy_files_of(FIXTURE_DIR);
  const PseudoTerminal terminal;
  ASSERT_FALSE(terminal.slave.empty());
  const CommandRun to_terminal = run({"print", "-o", terminal.slave});
  EXPECT_EQ(to_terminal.status, 64);
  EXPECT_EQ(to_terminal.err, "tavro: '" + terminal.slave +
                                 "' is a terminal; the PDF is not written to one: use -o FILE, "
                                 "or a pipe\n");
  {
    // Standard output on the terminal for the while.
    std::fflush(stdout);
    const int kept = dup(STDOUT_FILENO);
    const int fd = open(terminal.slave.c_str(), O_WRONLY | O_NOCTTY);
    ASSERT_GE(fd, 0);
    dup2(fd, STDOUT_FILENO);
    close(fd);
    const CommandRun to_stdout = run({"print"});
    const CommandRun dash = run({"print", "-o", "-"});
    dup2(kept, STDOUT_FILENO);
    close(kept);
    EXPECT_EQ(to_stdout.status, 64);
    EXPECT_EQ(to_stdout.out, "");
    EXPECT_EQ(to_stdout.err.rfind("tavro: standard output is a terminal; ", 0), 0u)
        << to_stdout.err;
    EXPECT_EQ(dash.status, 64);
  }
  const CommandRun to_null = run({"print", "-o", "/dev/null"});
  EXPECT_EQ(to_null.status, 0) << to_null.err;
  EXPECT_EQ(to_null.err, "");
  const CommandRun to_full = run({"print", "-o", "/dev/full"});
  EXPECT_EQ(to_full.status, 74);
  EXPECT_EQ(to_full.err, "tavro: cannot write '/dev/full' (No space left on device)\n");
  const std::string data = read_file("Ann.dat");
  const CommandRun own = run({"print", "-o", "Ann.dat"});
  EXPECT_EQ(own.status, 64);
  EXPECT_NE(own.err.find("would replace the logbook's own file Ann.dat"), std::string::npos);
  EXPECT_EQ(read_file("Ann.dat"), data);
  const CommandRun nowhere = run({"print", "-o", "no/such/folder/log.pdf"});
  EXPECT_EQ(nowhere.status, 74);
  EXPECT_EQ(nowhere.err.rfind("tavro: cannot write 'no/such/folder/log.pdf'", 0), 0u)
      << nowhere.err;
  const CommandRun out = run({"print", "Bob", "--layout", "summary"});
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.out.rfind("%PDF-", 0), 0u);
}

// With SOURCE_DATE_EPOCH the PDF carries that date, and the same logbook
// gives the same bytes.
TEST(PrintCommand, TheSameBytesForTheSameDate) {
  if (!have_poppler_utils()) SKIP_OR_FAIL_UNDER_CI("poppler-utils are not installed");
  TempDir dir;
  copy_files_of(FIXTURE_DIR);
  setenv("SOURCE_DATE_EPOCH", "86400", 1);
  const CommandRun first = run({"print"});
  const CommandRun second = run({"print"});
  unsetenv("SOURCE_DATE_EPOCH");
  ASSERT_EQ(first.status, 0);
  EXPECT_EQ(first.out, second.out);
  EXPECT_EQ(pdf_info_value(first.out, "CreationDate"), "Fri Jan  2 00:00:00 1970 UTC");
}

// A logbook of no dives prints: the summaries with their empty charts and
// the lists with their heads.
TEST(PrintCommand, ALogbookOfNoDives) {
  if (!have_poppler_utils()) SKIP_OR_FAIL_UNDER_CI("poppler-utils are not installed");
  TempDir dir;
  write_file("tavro.cfg", "TABLE: t DIVER: Ann DIVER: Bob");
  write_file("Ann.dat", "Ann 0\n.\n");
  write_file("Bob.dat", "Bob 0\n.\n");
  const CommandRun r = run({"print"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(pdf_info_value(r.out, "Pages"), "4");
  const std::string text = pdf_text(r.out);
  EXPECT_EQ(occurrences(text, "no dives"), 4);
  EXPECT_NE(text.find("Tables: t"), std::string::npos);
}

}  // namespace
