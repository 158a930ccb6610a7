#include "commands/command_line.h"

#include <gtest/gtest.h>

#include "tests/commands/commands_support.h"

namespace {

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
  TempDir dir;
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, {"-h"}, {"export", "csv", "--help"}, {"stats", "-h"}}) {
    const CommandRun r = run(arguments);
    EXPECT_EQ(r.status, 0) << arguments[0];
    EXPECT_EQ(r.out, USAGE_TEXT);
    EXPECT_EQ(r.err, "");
  }
  const CommandRun version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "tavro 1.02\n");
  EXPECT_EQ(version.err, "");
}

TEST(CommandLine, UsageNamesEveryCommandOptionAndStatus) {
  const std::string usage = USAGE_TEXT;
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
                           "tavro print [DIVER...] [-o FILE] [--paper a4|a5|letter]",
                           "[--layout pages|list|summary|all] [--dives N-M]",
                           "[--first-number N] [--earlier-time H:MM]",
                           "64 wrong command line",
                           "74 output not written",
                           "6 dive data not read",
                           "one diver's log as UDDF 3.2.2\n",
                           "-o - is standard output",
                           "-- ends the options"})
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  for (const std::string& line : lines_of(usage)) EXPECT_LE(line.size(), 80u) << line;
}

// Each mistake ends with status 64, the reason and the usage on standard
// error, before any file is read (the directory is empty: reading would end
// with status 5).
TEST(CommandLine, MistakesEndWithTheUsageAndStatus64) {
  const struct {
    std::vector<std::string> arguments;
    const char* reason;
  } cases[] = {
      {{"frobnicate"}, "unknown command 'frobnicate'"},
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
  };
  TempDir dir;
  for (const auto& c : cases) {
    const CommandRun r = run(c.arguments);
    EXPECT_EQ(r.status, 64) << c.reason;
    EXPECT_EQ(r.out, "") << c.reason;
    const std::vector<std::string> err = lines_of(r.err);
    ASSERT_FALSE(err.empty()) << c.reason;
    EXPECT_EQ(err[0].rfind("tavro: ", 0), 0u) << err[0];
    EXPECT_NE(err[0].find(c.reason), std::string::npos) << err[0];
    EXPECT_EQ(r.err.substr(err[0].size() + 1), USAGE_TEXT) << c.reason;
  }
  EXPECT_TRUE(directory_contents().empty());
}

TEST(CommandLine, OptionsInAnyOrder) {
  CommandLine line =
      parse_command_line({"export", "uddf", "-o", "out.uddf", "Ann", "--date-order=ymd"});
  EXPECT_EQ(line.kind, CommandKind::EXPORT_UDDF);
  EXPECT_EQ(line.diver, "Ann");
  EXPECT_EQ(line.output_file, "out.uddf");
  EXPECT_EQ(line.date_order, DateOrder::YMD);

  line = parse_command_line({"export", "csv", "--date-order", "mdy", "-o", "-x.csv"});
  EXPECT_EQ(line.kind, CommandKind::EXPORT_CSV);
  EXPECT_EQ(line.output_file, "-x.csv");
  EXPECT_EQ(line.date_order, DateOrder::MDY);

  line = parse_command_line({"stats"});
  EXPECT_EQ(line.kind, CommandKind::STATS);
  EXPECT_EQ(line.date_order, DateOrder::DMY);
  EXPECT_EQ(line.output_file, "");

  EXPECT_EQ(parse_command_line({"check"}).kind, CommandKind::CHECK);

  line =
      parse_command_line({"import", "uddf", "--dry-run", "dives.uddf", "--date-order=mdy", "Ann"});
  EXPECT_EQ(line.kind, CommandKind::IMPORT_UDDF);
  EXPECT_EQ(line.input_file, "dives.uddf");
  EXPECT_EQ(line.diver, "Ann");
  EXPECT_TRUE(line.dry_run);
  EXPECT_EQ(line.date_order, DateOrder::MDY);

  line = parse_command_line({"import", "csv", "all.csv"});
  EXPECT_EQ(line.kind, CommandKind::IMPORT_CSV);
  EXPECT_EQ(line.input_file, "all.csv");
  EXPECT_FALSE(line.dry_run);
}

}  // namespace
