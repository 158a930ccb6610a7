/*
 * Checks how the words after the program's name become a command, an exit status and text on the
 * two output streams. Some tests go through run() and compare all three; others call
 * parse_command_line() and look at the fields of the CommandLine it returns, so that no command is
 * carried out. The usage text is also held against the COMMANDS table, which ties each option
 * listed there to its synopsis. Every test that calls run() first makes a TempDir, and those for
 * wrong command lines end by checking that it is still empty.
 */
#include "commands/command_line.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/commands/commands_support.h"

namespace {

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
  TempDir dir;
  // The first element spells out its type because the loop deduces the element type from the list;
  // the bare braces after it add nothing to that deduction and are converted to the same type.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, {"-h"}, {"export", "csv", "--help"}, {"stats", "-h"}}) {
    // The output must equal the usage exactly, so for "export csv --help" no CSV may come out
    // before or after it: the request for help replaces the command.
    const CommandRun r = run(arguments);
    EXPECT_EQ(r.status, 0) << arguments[0];
    EXPECT_EQ(r.out, usage_text());
    EXPECT_EQ(r.err, "");
  }
  const CommandRun version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  // The whole output is compared, so a new version number has to be entered here too.
  EXPECT_EQ(version.out, "tavro 1.02\n");
  EXPECT_EQ(version.err, "");
}

TEST(CommandLine, UsageNamesEveryCommandOptionAndStatus) {
  const std::string usage = usage_text();
  // The print synopsis is searched for with its line breaks and indentation, so reflowing it in
  // the usage fails here even when no option has changed.
  for (const char* part : {"tavro export csv [-o FILE] [--date-order dmy|mdy|ymd]",
                           "tavro export uddf DIVER [-o FILE] [--date-order dmy|mdy|ymd]",
                           "tavro check",
                           "tavro stats [--date-order dmy|mdy|ymd]",
                           "tavro --help | -h",
                           "tavro --version",
                           "tavro init DIVER1 DIVER2 [--table NAME]",
                           "tavro tables",
                           "73 init",
                           "tavro import uddf FILE DIVER [--dry-run] [--date-order dmy|mdy|ymd]",
                           "tavro import csv FILE [--dry-run]",
                           "tavro recover [DIVER]",
                           "3 the logbook is in use",
                           "tavro print [DIVER] [DIVER] [-o FILE] [--paper a4|a5|letter]\n"
                           "                   [--layout pages|list|summary|all] [--dives N-M]\n"
                           "                   [--first-number N] [--earlier-time H:MM]\n"
                           "                   [--date-order dmy|mdy|ymd]\n",
                           "print writes no PDF to a terminal",
                           "64 wrong command line",
                           "74 output not written",
                           "6 dive data not read",
                           "one diver's log as UDDF 3.2.2\n",
                           "-o - is standard output",
                           "-- ends the options"})
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  // A line of exactly 80 still passes. size() counts bytes, so a letter outside ASCII would count
  // for more than one in UTF-8.
  for (const std::string& line : lines_of(usage)) EXPECT_LE(line.size(), 80u) << line;
  // Each option a row of the table names is one the command line reads: the
  // usage shows it.
  for (std::size_t k = 0; k < COMMAND_COUNT; ++k) {
    // find stops at the first place where the words occur, so a synopsis has to stand in the usage
    // ahead of any other mention of "tavro" with that command's name.
    const std::size_t at = usage.find(std::string("tavro ") + COMMANDS[k].name);
    ASSERT_NE(at, std::string::npos) << COMMANDS[k].name;
    // A synopsis broken over lines goes on in lines of blanks and options.
    std::size_t end = usage.find('\n', at);
    // For print the first newline follows "[--paper a4|a5|letter]". The next three lines begin
    // with "[--layout", "[--first-number" and "[--date-order", so end moves down three times and
    // stops where a line begins with something else.
    while (end != std::string::npos && usage[usage.find_first_not_of(' ', end + 1)] == '[')
      end = usage.find('\n', end + 1);
    // If no newline is left, end is npos and substr cuts the count down to the rest of the text.
    const std::string synopsis = usage.substr(at, end - at);
    std::istringstream options(COMMANDS[k].options);
    // The row's options are separated by blanks. Only the opening bracket and the option are
    // matched, because a value may follow, as in "[-o FILE]"; a row without options yields no word
    // and checks nothing.
    for (std::string option; options >> option;)
      EXPECT_NE(synopsis.find("[" + option), std::string::npos) << synopsis << ": " << option;
  }
}

// Each mistake ends with status 64, the reason and the usage on standard
// error, before any file is read (the directory is empty: reading would end
// with status 5).
TEST(CommandLine, MistakesEndWithTheUsageAndStatus64) {
  // The rows also fix the finer rules: a long option may take its value after "=", but "-o=x.csv"
  // and "-ox.csv" are unknown options; "--date" is not completed to "--date-order"; an option
  // given twice is refused even with the same value; an empty name counts as a missing one.
  const struct {
    std::vector<std::string> arguments;
    const char* reason;
  } cases[] = {
      {{"--verbose"}, "unknown option '--verbose'"},
      {{"--version", "now"}, "--version takes no arguments"},
      {{"export"}, "export needs a format: csv or uddf"},
      {{"export", "pdf"}, "unknown export format 'pdf'"},
      {{"export", "csv", "-x"}, "unknown option '-x' for export csv"},
      {{"export", "csv", "Ann"}, "unexpected argument 'Ann' for export csv"},
      {{"export", "csv", "-o"}, "-o needs a file name"},
      {{"export", "csv", "-o", "a.csv", "-o", "b.csv"}, "-o is given twice"},
      {{"export", "uddf"}, "export uddf needs the name of a diver"},
      {{"export", "uddf", "Ann", "Bob"}, "unexpected argument 'Bob' for export uddf"},
      {{"export", "uddf", "Ann", "--date-order"}, "--date-order needs dmy, mdy or ymd"},
      {{"stats", "--date-order", "dym"}, "--date-order takes dmy, mdy or ymd, not 'dym'"},
      {{"stats", "--date-order=ydm"}, "not 'ydm'"},
      {{"stats", "--date-order", "mdy", "--date-order", "mdy"}, "--date-order is given twice"},
      {{"stats", "-o", "s.txt"}, "unknown option '-o' for stats"},
      {{"check", "--date-order", "dmy"}, "unknown option '--date-order' for check"},
      {{"check", "tables"}, "unexpected argument 'tables' for check"},
      {{"import"}, "import needs a format: uddf or csv"},
      {{"import", "xml", "a.xml"}, "unknown import format 'xml'"},
      {{"import", "uddf"}, "import uddf needs the file to import"},
      {{"import", "uddf", "a.uddf"}, "import uddf needs the name of the diver"},
      {{"import", "uddf", "a.uddf", "Ann", "Bob"}, "unexpected argument 'Bob' for import uddf"},
      {{"import", "uddf", "a.uddf", "Ann", "-o", "x"}, "unknown option '-o' for import uddf"},
      {{"import", "csv", "a.csv", "--date-order", "mdy"}, "unknown option '--date-order'"},
      {{"import", "csv", "a.csv", "--dry-run", "--dry-run"}, "--dry-run is given twice"},
      {{"import", "csv"}, "import csv needs the file to import"},
      {{"export", "csv", "--dry-run"}, "unknown option '--dry-run' for export csv"},
      {{"recover", "Ann", "Bob"}, "recover takes at most one diver"},
      {{"recover", "--all"}, "unknown option '--all' for recover"},
      {{"recover", ""}, "recover needs the name of a diver"},
      {{"recover", "--", "Ann", "Bob"}, "recover takes at most one diver"},
      {{"export", "csv", "--date-order=ymd", "--date-order", "dmy"}, "--date-order is given twice"},
      {{"export", "csv", "-o=x.csv"}, "unknown option '-o=x.csv' for export csv"},
      {{"export", "csv", "-ox.csv"}, "unknown option '-ox.csv' for export csv"},
      {{"export", "csv", "--date"}, "unknown option '--date' for export csv"},
      {{"export", "csv", "-o", ""}, "-o needs a file name"},
      {{"import", "csv", "a.csv", "--dry-run=yes"},
       "unknown option '--dry-run=yes' for import csv"},
      {{"init", "Ann", "Bob", "--table"}, "--table needs a name"},
      {{"init", "Ann"}, "init needs the names of two divers"},
      {{"init", "Ann", "Bob", "--", "--table", "x"}, "unexpected argument '--table' for init"},
      {{"-"}, "unknown option '-'"},
  };
  // One directory serves all rows, since none of them may leave anything in it.
  TempDir dir;
  for (const auto& c : cases) {
    const CommandRun r = run(c.arguments);
    EXPECT_EQ(r.status, 64) << c.reason;
    EXPECT_EQ(r.out, "") << c.reason;
    const std::vector<std::string> err = lines_of(r.err);
    // This has to be an ASSERT: err[0] is read right below and would not exist if standard error
    // were empty.
    ASSERT_FALSE(err.empty()) << c.reason;
    // rfind with position 0 can only match at the very start, which makes this a test for the
    // prefix.
    EXPECT_EQ(err[0].rfind("tavro: ", 0), 0u) << err[0];
    // The reason need only occur somewhere in the first line, so a row may give just a part of it,
    // as "not 'ydm'" does.
    EXPECT_NE(err[0].find(c.reason), std::string::npos) << err[0];
    // Skips the first line and its newline; what remains must be the usage and nothing else, so a
    // reason may not run over two lines.
    EXPECT_EQ(r.err.substr(err[0].size() + 1), usage_text()) << c.reason;
  }
  // Some rows name output files, such as a.csv and s.txt. None may have been created, even where
  // the mistake comes after the file name.
  EXPECT_TRUE(directory_contents().empty());
}

// Puts either result into one string. A null command means the line was refused, and the "none: "
// prefix then brings the reason into the failure message instead of a null pointer being followed.
std::string name_of(const CommandLine& line) {
  return line.command == nullptr ? "none: " + line.error : line.command->name;
}

TEST(CommandLine, OptionsInAnyOrder) {
  CommandLine line =
      parse_command_line({"export", "uddf", "-o", "out.uddf", "Ann", "--date-order=ymd"});
  EXPECT_EQ(name_of(line), "export uddf");
  EXPECT_EQ(line.diver, "Ann");
  EXPECT_EQ(line.output_file, "out.uddf");
  EXPECT_EQ(line.date_order, DateOrder::YMD);

  // The word after -o is taken as the file name whatever it looks like, so "-x.csv" is not read as
  // an option.
  line = parse_command_line({"export", "csv", "--date-order", "mdy", "-o", "-x.csv"});
  EXPECT_EQ(name_of(line), "export csv");
  EXPECT_EQ(line.output_file, "-x.csv");
  EXPECT_EQ(line.date_order, DateOrder::MDY);

  // "-" is stored as an empty name, the same value the field has when no -o is given, as the stats
  // case below shows.
  line = parse_command_line({"export", "csv", "-o", "-"});
  EXPECT_EQ(name_of(line), "export csv");
  EXPECT_EQ(line.output_file, "");  // standard output

  line = parse_command_line({"stats"});
  EXPECT_EQ(name_of(line), "stats");
  EXPECT_EQ(line.date_order, DateOrder::DMY);
  EXPECT_EQ(line.output_file, "");

  EXPECT_EQ(name_of(parse_command_line({"check"})), "check");

  // Names are assigned by their order among themselves, the file first and then the diver; options
  // standing between them do not count.
  line =
      parse_command_line({"import", "uddf", "--dry-run", "dives.uddf", "--date-order=mdy", "Ann"});
  EXPECT_EQ(name_of(line), "import uddf");
  EXPECT_EQ(line.input_file, "dives.uddf");
  EXPECT_EQ(line.diver, "Ann");
  EXPECT_TRUE(line.dry_run);
  EXPECT_EQ(line.date_order, DateOrder::MDY);

  line = parse_command_line({"import", "csv", "all.csv"});
  EXPECT_EQ(name_of(line), "import csv");
  EXPECT_EQ(line.input_file, "all.csv");
  EXPECT_FALSE(line.dry_run);

  line = parse_command_line({"init", "Ann", "--table=own", "Bob"});
  EXPECT_EQ(name_of(line), "init");
  EXPECT_EQ(line.diver, "Ann");
  EXPECT_EQ(line.second_diver, "Bob");
  EXPECT_EQ(line.table_name, "own");
}

// After "--" every argument is a name, even one that looks like an option,
// for every command; before it --help or -h anywhere asks for the usage.
TEST(CommandLine, DoubleDashEndsTheOptionsOfEveryCommand) {
  CommandLine line = parse_command_line({"recover", "--", "Marta"});
  EXPECT_EQ(name_of(line), "recover");
  EXPECT_EQ(line.diver, "Marta");

  // Without the marker this -h would ask for the usage, as "recover Ann -h" does at the end of
  // this test.
  line = parse_command_line({"recover", "--", "-h"});
  EXPECT_EQ(name_of(line), "recover");
  EXPECT_EQ(line.diver, "-h");

  // An empty diver here means that none was named. An empty name typed by the user is refused
  // instead, as the table of mistakes shows, so the two cases stay apart.
  line = parse_command_line({"recover", "--"});
  EXPECT_EQ(name_of(line), "recover");
  EXPECT_EQ(line.diver, "");

  // Only the first "--" is a marker. The second is an ordinary name, and one too many, since
  // "-Ann" is already the diver.
  line = parse_command_line({"export", "uddf", "--", "-Ann", "--"});
  EXPECT_EQ(name_of(line), "none: unexpected argument '--' for export uddf");

  line = parse_command_line({"export", "uddf", "-o", "x.uddf", "--", "-Ann"});
  EXPECT_EQ(name_of(line), "export uddf");
  EXPECT_EQ(line.diver, "-Ann");
  EXPECT_EQ(line.output_file, "x.uddf");

  // "--table" comes after the marker and becomes the second diver, so the table name keeps its
  // default.
  line = parse_command_line({"init", "--", "-A", "--table"});
  EXPECT_EQ(name_of(line), "init");
  EXPECT_EQ(line.diver, "-A");
  EXPECT_EQ(line.second_diver, "--table");
  EXPECT_EQ(line.table_name, "tables");

  line = parse_command_line({"import", "uddf", "--", "--dry-run", "-B"});
  EXPECT_EQ(name_of(line), "import uddf");
  EXPECT_EQ(line.input_file, "--dry-run");
  EXPECT_EQ(line.diver, "-B");
  EXPECT_FALSE(line.dry_run);

  EXPECT_EQ(name_of(parse_command_line({"check", "--"})), "check");
  EXPECT_EQ(name_of(parse_command_line({"recover", "Ann", "-h"})), "--help | -h");
  // "x" is no import format and would be a mistake by itself; the request for help still wins.
  EXPECT_EQ(name_of(parse_command_line({"import", "x", "--help"})), "--help | -h");
}

// A word that is no command: the nearest command when one is a step or two
// away, else where to look; status 64 and no usage either way.
TEST(CommandLine, AnUnknownCommandIsToldTheNearestOne) {
  // Only the first word is matched, so "exprot csv" is answered with "export" and the words after
  // it are not judged. Distance alone does not decide: "it" is two letters short of "init" and yet
  // gets no suggestion, while "int", one letter short, does. Case matters, so "Stats" is unknown
  // too.
  const struct {
    std::vector<std::string> arguments;
    const char* err;
  } cases[] = {
      {{"stat"}, "tavro: unknown command 'stat'; did you mean 'stats'?\n"},
      {{"stat", "--date-order", "ymd"}, "tavro: unknown command 'stat'; did you mean 'stats'?\n"},
      {{"chekc"}, "tavro: unknown command 'chekc'; did you mean 'check'?\n"},
      {{"exprot", "csv"}, "tavro: unknown command 'exprot'; did you mean 'export'?\n"},
      {{"imprt", "csv", "a.csv"}, "tavro: unknown command 'imprt'; did you mean 'import'?\n"},
      {{"recovery"}, "tavro: unknown command 'recovery'; did you mean 'recover'?\n"},
      {{"tabels"}, "tavro: unknown command 'tabels'; did you mean 'tables'?\n"},
      {{"int"}, "tavro: unknown command 'int'; did you mean 'init'?\n"},
      {{"Stats"}, "tavro: unknown command 'Stats'; did you mean 'stats'?\n"},
      {{"xyz"}, "tavro: unknown command 'xyz'; tavro --help lists the commands\n"},
      {{"it"}, "tavro: unknown command 'it'; tavro --help lists the commands\n"},
      {{"frobnicate"}, "tavro: unknown command 'frobnicate'; tavro --help lists the commands\n"},
      {{""}, "tavro: unknown command ''; tavro --help lists the commands\n"},
      {{}, "tavro: no command given; tavro --help lists the commands\n"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const CommandRun r = run(c.arguments);
    // The expected text labels a failure here, not the first argument, because the last row has no
    // arguments at all.
    EXPECT_EQ(r.status, 64) << c.err;
    EXPECT_EQ(r.out, "") << c.err;
    // Comparing the whole of standard error also proves that no usage follows the message.
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_TRUE(directory_contents().empty());
}

}  // namespace
