/*
 * Runs the export commands in-process and compares their status, standard output, standard error
 * and the files they leave with what the fixture and sample logbooks should give. A test first
 * makes its scratch directory and then copies a logbook into it, because copying, commands and
 * checks all work on the current directory. CSV is compared as bytes or parsed back into rows by
 * the import's reader. UDDF is validated against the schema and then queried by XPath. Between the
 * two stand the tests of where the output may go: standard output, a file, a device, or nowhere
 * when the name belongs to the logbook.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "exchange/csv_export.h"
#include "exchange/csv_rows.h"
#include "tests/commands/commands_support.h"
#include "tests/commands/uddf_support.h"
#include "tests/support/skip_or_fail.h"

namespace {

// ---- CSV -------------------------------------------------------------------------

// The export read back by the import's reader; written out again as RFC 4180
// has it (CRLF after every row, quotes only where a field needs them), the
// rows must give the same bytes.
std::vector<std::vector<std::string>> parse_csv(const std::string& csv) {
  std::vector<std::vector<std::string>> rows;
  std::string why;
  // An EXPECT, since an ASSERT cannot be used in a function that returns a value. A failed read is
  // reported with its reason and the rows still go back, so callers assert the number of rows
  // before they index into them.
  EXPECT_TRUE(read_csv_rows(csv, rows, why)) << why;
  std::string again;
  for (const auto& row : rows) {
    // The comma goes in front of each field but the first, so a row of 25 fields gets 24. A field
    // such as Bob "Fish", Jr must come out in quotes with its inner quotes doubled.
    for (std::size_t i = 0; i < row.size(); ++i) again += (i > 0 ? "," : "") + csv_field(row[i]);
    again += "\r\n";
  }
  // Comparing bytes catches what parsing hides: a field quoted without need reads back as the same
  // text.
  EXPECT_EQ(again, csv) << "the CSV is not these rows in their plain RFC 4180 form";
  return rows;
}

// The fixture holds dates that cannot be read, and the CSV still ends with status 0 and no
// message, where the UDDF export of the same log ends with 1.
TEST(ExportCsv, FixtureLogByteForByte) {
  TempDir dir;
  copy_files_of(FIXTURE_DIR);
  const CommandRun r = run({"export", "csv"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, read_file(EXPECTED_DIR + "/fixture.csv"));
}

TEST(ExportCsv, EveryRowHasTheColumnsAndTheTextsComeBack) {
  TempDir dir;
  copy_files_of(FIXTURE_DIR);
  const auto rows = parse_csv(run({"export", "csv"}).out);
  ASSERT_EQ(rows.size(), 8u);  // the header, Ann's six dives, Bob's one
  for (const auto& row : rows) EXPECT_EQ(row.size(), 25u) << row[0];
  // Pins the column number that the buddy check on row 1 relies on.
  EXPECT_EQ(rows[0][15], "buddy");
  // Row 0 is the header, so row n is Ann's dive n up to 6 and row 7 is Bob's first. The texts
  // chosen hold commas, quotes and umlauts, which quoting or encoding could spoil.
  EXPECT_EQ(rows[1][6], "Café,Bar");
  EXPECT_EQ(rows[1][15], "Bob \"Fish\", Jr");
  EXPECT_EQ(rows[1][24], "Said \"wow\", twice; Grüße an Ä.");
  // Dive 5 is one that the UDDF export leaves out for its date; here it keeps its row.
  EXPECT_EQ(rows[5][6], "Königsee");
  EXPECT_EQ(rows[7][0], "Bob");
}

TEST(ExportCsv, SampleLogbook) {
  TempDir dir;
  copy_files_of(SAMPLE_DIR);
  const CommandRun r = run({"export", "csv"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const auto rows = parse_csv(r.out);
  // Marta's six dives and Jonas's four; each log's fresh empty last card is no dive.
  ASSERT_EQ(rows.size(), 11u);
  for (const auto& row : rows) EXPECT_EQ(row.size(), 25u);
  // Rows 1 to 6 are Marta's and 7 to 10 are Jonas's, so row 9 is his dive 3, the one that carries
  // the "Incomplete dive" line in the UDDF notes.
  EXPECT_EQ(rows[2][0], "Marta");
  EXPECT_EQ(rows[2][6], "Königsee");
  EXPECT_EQ(rows[3][14], "deeper than Table 1");
  EXPECT_EQ(rows[9][0], "Jonas");
  EXPECT_EQ(rows[9][2], "no");  // the dive whose surface interval is still missing
}

// The surface interval is stored as hours * 100 + minutes, and the editor does
// not check the minutes: a stored 199 is 1 h 99 min, the clock time 2:39.
TEST(ExportCsv, TheSurfaceIntervalIsTheClockTimeOfItsMinutes) {
  TempDir dir;
  copy_files_of(FIXTURE_DIR);
  // The part that the three dives share. Each differs in the first number of its first line, the
  // surface interval: 199, 60 and -130.
  const std::string dive = ":lc: Here\n:dt: 1.5.24\n:tm: \n:\n0 0 0\n:\n0 0 0 0\n:\n";
  write_file("Bob.dat", "Bob 3\n199 0 20 30 0 A B\n" + dive + "60 0 20 30 0 A B\n" + dive +
                            "-130 0 20 30 0 A B\n" + dive + ".\n");
  const auto rows = parse_csv(run({"export", "csv"}).out);
  // The header, Ann's six dives and Bob's three, which puts Bob's first dive at row 7.
  ASSERT_EQ(rows.size(), 10u);
  const struct {
    const char* shown;
    const char* minutes;
  } expected[] = {{"2:39", "159"}, {"1:00", "60"}, {"-1:30", "-90"}};
  // Column 7 is the clock time and column 8 the same interval in minutes. 60 is 0 h 60 min, shown
  // as 1:00. The sign of -130 covers both parts: -(1 h 30 min) is -90, not -1 h + 30 min.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rows[7 + i][7], expected[i].shown) << i;
    EXPECT_EQ(rows[7 + i][8], expected[i].minutes) << i;
  }
}

// ---- Output files -------------------------------------------------------------------

TEST(ExportOutput, DashOWritesTheFileAndNothingElse) {
  TempDir dir;
  copy_files_of(FIXTURE_DIR);
  // Taken before out.csv exists; the file is removed again before the comparison, so any other
  // difference comes from the export.
  const auto before = directory_contents();
  // The target exists already, which shows that an export replaces it whole.
  write_file("out.csv", "an older export");
  const CommandRun r = run({"export", "csv", "-o", "out.csv"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file("out.csv"), read_file(EXPECTED_DIR + "/fixture.csv"));
  std::filesystem::remove("out.csv");
  EXPECT_EQ(directory_contents(), before) << "no data file changed, no temporary file left";
}

// "-o -" is standard output, as in most tools; a file named "-" is "-o ./-".
// "--" ends the options, so that a diver's name may begin with '-'.
TEST(ExportOutput, DashIsStandardOutputAndDoubleDashEndsTheOptions) {
  TempDir dir;
  copy_files_of(FIXTURE_DIR);
  const auto before = directory_contents();
  CommandRun r = run({"export", "csv", "-o", "-"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, read_file(EXPECTED_DIR + "/fixture.csv"));
  EXPECT_EQ(directory_contents(), before) << "no file named '-'";

  // The diver's name stands in the configuration, in the data file's name and at the start of the
  // log. All three are changed together so that -Ann is an ordinary diver of a consistent logbook.
  write_file("tavro.cfg", "TABLE: t DIVER: -Ann DIVER: Bob");
  std::filesystem::rename("Ann.dat", "-Ann.dat");
  std::string ann = read_file("-Ann.dat");
  // substr(3) drops the three letters of "Ann" and keeps the rest of the log as it was.
  write_file("-Ann.dat", "-Ann" + ann.substr(3));
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"export", "uddf", "--", "-Ann"},
        {"export", "uddf", "-o", "-", "--", "-Ann"}}) {
    r = run(arguments);
    EXPECT_EQ(r.status, 1) << "dives 4 and 5 cannot be placed: " << r.err;
    EXPECT_NE(r.out.find("<firstname>-Ann</firstname>"), std::string::npos);
  }
  // The refused -o also means that x.csv is not taken as an output file.
  r = run({"export", "csv", "--", "-o", "x.csv"});
  EXPECT_EQ(r.status, 64) << "after --, -o is an argument";
  EXPECT_NE(r.err.find("unexpected argument '-o'"), std::string::npos) << r.err;
  r = run({"export", "uddf", "--", "--help"});
  EXPECT_EQ(r.status, 64) << "after --, --help is a diver's name";
  EXPECT_NE(r.err.find("there is no diver '--help'"), std::string::npos) << r.err;
}

TEST(ExportOutput, AFileThatCannotBeWrittenEndsWithStatus74) {
  TempDir dir;
  copy_files_of(FIXTURE_DIR);
  const auto before = directory_contents();
  const CommandRun r = run({"export", "csv", "-o", "no/such/folder/out.csv"});
  EXPECT_EQ(r.status, 74);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("tavro: cannot write 'no/such/folder/out.csv'"), std::string::npos) << r.err;
  // A failed export leaves nothing behind, neither part of the path nor a temporary file.
  EXPECT_EQ(directory_contents(), before);
}

TEST(ExportOutput, NeverTheLogbooksOwnFiles) {
  TempDir dir;
  copy_files_of(FIXTURE_DIR);
  // The links check that a name is judged by the file it leads to, not by its spelling.
  std::filesystem::create_symlink("Bob.dat", "link-to-bob");
  // Ann's log says she is Anna: a save would write Anna.dat.
  std::string ann = read_file("Ann.dat");
  // Both names are now the logbook's own: Ann.dat is the file that is read, Anna.dat the one a
  // save would create.
  write_file("Ann.dat", "Anna" + ann.substr(3));
  // Gives link-to-unsaved a target. The numbers 2 and 17 in the list below are not created here,
  // so those names must be refused by their form alone.
  write_file("Bob.dat.unsaved.3", read_file("Bob.dat"));
  std::filesystem::create_symlink("Bob.dat.unsaved.3", "link-to-unsaved");
  const auto before = directory_contents();
  for (const char* name : {"Ann.dat", "Anna.dat", "./Bob.dat", "tavro.cfg", "t2.tab", "link-to-bob",
                           "Bob.dat.bak", "Anna.dat.bak", "Bob.dat.unsaved", "Bob.dat.unsaved.2",
                           "./Bob.dat.unsaved.3", "link-to-unsaved", "Anna.dat.unsaved.17"}) {
    const CommandRun r = run({"export", "csv", "-o", name});
    EXPECT_EQ(r.status, 64) << name;
    EXPECT_NE(r.err.find("would replace the logbook's own file"), std::string::npos) << r.err;
  }
  // Compared before the accepted names are tried, since those runs do create files.
  EXPECT_EQ(directory_contents(), before);
  // Names that only look like them are files like any other.
  for (const char* name : {"Bob.dat.bak.csv", "Bob.dat.unsaved.x", "Carl.dat.unsaved"})
    EXPECT_EQ(run({"export", "csv", "-o", name}).status, 0) << name;
}

// A device is written as it stands, without a temporary file beside it
// (which /dev would not take); standard output named as a file is standard
// output.
TEST(ExportOutput, DevicesAndStandardOutputAreWrittenPlainly) {
  TempDir dir;
  copy_files_of(FIXTURE_DIR);
  const std::string csv = run({"export", "csv"}).out;
  const CommandRun null = run({"export", "csv", "-o", "/dev/null"});
  EXPECT_EQ(null.status, 0) << null.err;
  EXPECT_EQ(null.out, "");
  // Both names lead to the process's own standard output. The command runs inside the test, so the
  // text has to arrive in the captured output, not on the test program's real one.
  for (const std::string name : {"/dev/stdout", "/proc/self/fd/1"}) {
    const CommandRun out = run({"export", "csv", "-o", name});
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.out, csv) << name;
  }
  EXPECT_TRUE(std::filesystem::exists("/dev/null"));
  // Writing a temporary file and renaming it over the target would turn the device into a regular
  // file.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null")) << "not replaced by a file";
}

// ---- UDDF -------------------------------------------------------------------------

class ExportUddf : public ::testing::Test {
 protected:
  // Checked before the body of each test of this fixture, so that a missing schema is not reported
  // as invalid output.
  void SetUp() override {
    if (!std::filesystem::exists(UDDF_SCHEMA))
      SKIP_OR_FAIL_UNDER_CI("the UDDF schema is not at " << UDDF_SCHEMA);
  }
  // An empty list of errors means valid; otherwise the failure shows the schema's complaints.
  void expect_valid(const std::string& xml, const std::string& what) {
    EXPECT_EQ(schema_errors(UDDF_SCHEMA, xml), "") << what;
  }
};

TEST_F(ExportUddf, SampleLogbookValidatesForBothDivers) {
  TempDir dir;
  copy_files_of(SAMPLE_DIR);
  // The dives add up to the ten rows below the header in the CSV of the same sample.
  const struct {
    const char* diver;
    int dives;
    int groups;
  } divers[] = {{"Marta", 6, 3}, {"Jonas", 4, 1}};
  for (const auto& d : divers) {
    const CommandRun r = run({"export", "uddf", d.diver});
    EXPECT_EQ(r.status, 0) << d.diver;
    EXPECT_EQ(r.err, "") << d.diver;
    expect_valid(r.out, d.diver);
    const UddfDocument doc(r.out);
    ASSERT_TRUE(doc.read());
    EXPECT_EQ(doc.text("/u:uddf/@version"), "3.2.2");
    EXPECT_EQ(doc.text("//u:owner/u:personal/u:firstname"), d.diver);
    EXPECT_EQ(doc.count("//u:dive"), d.dives) << d.diver;
    EXPECT_EQ(doc.count("//u:repetitiongroup"), d.groups) << d.diver;
  }
  const UddfDocument marta(run({"export", "uddf", "Marta"}).out);
  EXPECT_EQ(marta.text("//u:site[u:name='Königsee']/@id"), "site2");
  // The same dive that the CSV marks as "deeper than Table 1".
  EXPECT_EQ(marta.text("//u:dive[@id='dive3']//u:greatestdepth"), "45");
  const UddfDocument jonas(run({"export", "uddf", "Jonas"}).out);
  const std::string notes = jonas.text("//u:dive[@id='dive3']//u:notes/u:para");
  const std::string incomplete =
      "\nIncomplete dive: surface interval, depth or bottom time missing.";
  // Without this the subtraction below would wrap around for short notes and substr would throw.
  ASSERT_GE(notes.size(), incomplete.size());
  // Compares the end alone, so the line must come last, whatever the notes hold before it.
  EXPECT_EQ(notes.substr(notes.size() - incomplete.size()), incomplete) << notes;
}

TEST_F(ExportUddf, FixtureValuesComeBack) {
  TempDir dir;
  copy_files_of(FIXTURE_DIR);
  const CommandRun r = run({"export", "uddf", "Ann"});
  // Dives 4 ("later") and 5 ("31.2.24") cannot be placed in time: left out,
  // each said once, and the status says so; the others are written.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "tavro: Ann, dive 4: the date 'later' cannot be read; the dive is left out\n"
            "tavro: Ann, dive 5: the date '31.2.24' cannot be read; the dive is left out\n");
  expect_valid(r.out, "Ann");
  const UddfDocument doc(r.out);
  ASSERT_TRUE(doc.read());

  EXPECT_EQ(doc.text("//u:generator/u:name"), "TAVRO");
  EXPECT_EQ(doc.text("//u:generator/u:type"), "logbook");
  EXPECT_EQ(doc.text("//u:generator/u:version"), "1.02");
  EXPECT_EQ(doc.text("//u:owner/u:personal/u:firstname"), "Ann");
  // Counting elements with empty text proves that the element is there, which reading its text
  // might not.
  EXPECT_EQ(doc.count("//u:owner/u:personal/u:lastname[.='']"), 1);
  // The other diver and each distinct buddy text; "Bob" of dive 3 is the other diver.
  EXPECT_EQ(doc.count("//u:diver/u:buddy"), 2);
  // The other diver comes before the buddy texts, which fixes the ids: Bob is buddy1 and the
  // quoted name buddy2, as the links at the end expect.
  EXPECT_EQ(doc.text("//u:buddy[1]/u:personal/u:firstname"), "Bob");
  EXPECT_EQ(doc.text("//u:buddy[2]/u:personal/u:firstname"), "Bob \"Fish\", Jr");
  // Dives 1 and 6 share a site. Königsee, the place of dive 5, is not listed because its dive is
  // left out.
  EXPECT_EQ(doc.count("//u:divesite/u:site"), 2);

  // Dives 1 to 3 follow each other; dive 6 starts with '-', a new group.
  EXPECT_EQ(doc.count("//u:repetitiongroup[1]/u:dive"), 3);
  // The id keeps the number from the log, although this is the fourth dive written.
  EXPECT_EQ(doc.text("//u:repetitiongroup[2]/u:dive/@id"), "dive6");
  EXPECT_EQ(doc.count("//u:dive[@id='dive4' or @id='dive5']"), 0);

  const std::string before = "/u:informationbeforedive/";
  const std::string after = "/u:informationafterdive/";
  // UDDF counts in SI units: 297.15 K is 24 °C, 20000000 Pa is 200 bar, 0.012 m³ is 12 l, and
  // times are in seconds, so 5400 is 1 h 30 min and 36300 is 10 h 5 min.
  const struct {
    const char* dive;
    std::string path;
    const char* value;
  } values[] = {
      {"dive1", before + "u:divenumber", "1"},
      {"dive1", before + "u:datetime", "2024-06-03T09:40:00"},
      {"dive1", before + "u:airtemperature", "297.15"},
      {"dive1", before + "u:surfaceintervalbeforedive/u:passedtime", "86400"},
      {"dive1", before + "u:equipmentused/u:leadquantity", "8"},
      {"dive1", "/u:tankdata/u:tankvolume", "0.012"},
      {"dive1", "/u:tankdata/u:tankpressurebegin", "20000000"},
      {"dive1", "/u:tankdata/u:tankpressureend", "7000000"},
      {"dive1", after + "u:greatestdepth", "18"},
      {"dive1", after + "u:diveduration", "2400"},
      {"dive1", after + "u:lowesttemperature", "290.15"},
      {"dive1", after + "u:visibility", "12"},
      // The notes are one paragraph of lines.
      {"dive1", after + "u:notes/u:para",
       "Said \"wow\", twice; Grüße an Ä.\n"
       "Suit: 7 mm wet suit\n"
       "Start group: - (no group held); residual nitrogen time: 0 min; end group: P"},
      {"dive2", before + "u:datetime", "2024-06-03T12:15:00"},
      {"dive2", before + "u:surfaceintervalbeforedive/u:passedtime", "5400"},
      {"dive2", after + "u:greatestdepth", "45"},
      {"dive2", after + "u:diveduration", "480"},
      {"dive2", after + "u:notes/u:para",
       "Start group: G; residual nitrogen time: 29 min; end group: deeper than Table 1"},
      {"dive3", before + "u:datetime", "2024-06-04T00:00:00"},
      {"dive3", before + "u:airtemperature", "295.15"},
      {"dive3", after + "u:notes/u:para",
       "Too soon, too deep.\n"
       "Suit: Dry suit\n"
       "Start group: M; residual nitrogen time: no entry in Table 3; end group: longer than the "
       "last group\n"
       "No time of day was logged; 00:00 stands in for it.\n"
       "Tank: 15 l, end pressure 80 bar (no start pressure logged)"},
      {"dive6", before + "u:datetime", "2024-06-06T07:05:00"},
      {"dive6", before + "u:surfaceintervalbeforedive/u:passedtime", "36300"},
      {"dive6", "/u:tankdata/u:tankpressurebegin", "21000000"},
  };
  for (const auto& v : values)
    EXPECT_EQ(doc.text("//u:dive[@id='" + std::string(v.dive) + "']" + v.path), v.value)
        << v.dive << v.path;

  // Fields left empty are left out.
  const struct {
    const char* dive;
    std::string path;
  } absent[] = {
      {"dive2", before + "u:airtemperature"},
      {"dive2", before + "u:equipmentused"},
      {"dive2", "/u:tankdata"},
      {"dive2", after + "u:lowesttemperature"},
      {"dive2", after + "u:visibility"},
      {"dive3", "/u:tankdata"},
  };
  // A count of 0 tells a missing element from an empty one. Dive 3 does have a tank, but without a
  // start pressure it goes into the notes instead of the tank data.
  for (const auto& a : absent)
    EXPECT_EQ(doc.count("//u:dive[@id='" + std::string(a.dive) + "']" + a.path), 0)
        << a.dive << a.path;
  EXPECT_EQ(doc.count("//u:notes/u:para"), 4) << "one paragraph for each dive's notes";

  // Each dive links its site and its buddy.
  auto linked = [&](const char* dive, const char* element, const char* name_path) {
    // Picks the element of the given kind whose id is among the dive's link targets, whatever
    // their order. For dive1 the targets are buddy2 and site1, so asking for a site finds site1.
    return doc.text("//u:" + std::string(element) + "[@id = //u:dive[@id='" + dive +
                    "']/u:informationbeforedive/u:link/@ref]/" + name_path);
  };
  EXPECT_EQ(linked("dive1", "site", "u:name"), "Café,Bar");
  EXPECT_EQ(linked("dive6", "site", "u:name"), "Café,Bar");
  EXPECT_EQ(linked("dive2", "site", "u:name"), "Nordwand");
  EXPECT_EQ(linked("dive1", "buddy", "u:personal/u:firstname"), "Bob \"Fish\", Jr");
  EXPECT_EQ(linked("dive3", "buddy", "u:personal/u:firstname"), "Bob");
  // The site was found through a link above, so a single link means that dive 2 names no buddy.
  EXPECT_EQ(doc.count("//u:dive[@id='dive2']/u:informationbeforedive/u:link"), 1);
  // The buddy's link comes first, the site's after it.
  const std::string links = "//u:dive[@id='dive1']/u:informationbeforedive/u:link";
  EXPECT_EQ(doc.text(links + "[1]/@ref"), "buddy2");
  EXPECT_EQ(doc.text(links + "[2]/@ref"), "site1");
}

TEST_F(ExportUddf, DateOrderAndTheOtherDiver) {
  TempDir dir;
  copy_files_of(FIXTURE_DIR);
  // The other order swaps day and month, turning 3 June into 6 March. The status stays 1, since
  // "later" is no date in either order.
  CommandRun r = run({"export", "uddf", "Ann", "--date-order", "mdy"});
  EXPECT_EQ(r.status, 1);
  expect_valid(r.out, "Ann, mdy");
  EXPECT_EQ(UddfDocument(r.out).text("//u:dive[@id='dive1']//u:datetime"), "2024-03-06T09:40:00");

  r = run({"export", "uddf", "Bob", "-o", "bob.uddf"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  const std::string xml = read_file("bob.uddf");
  expect_valid(xml, "Bob");
  const UddfDocument doc(xml);
  EXPECT_EQ(doc.count("//u:dive"), 1);
  EXPECT_EQ(doc.count("//u:diver/u:buddy"), 1);  // Ann, the other diver and Bob's buddy at once
  EXPECT_EQ(doc.text("//u:buddy/u:personal/u:firstname"), "Ann");
}

TEST_F(ExportUddf, ALogWithoutDatedDivesIsStillValid) {
  TempDir dir;
  copy_files_of(FIXTURE_DIR);
  // A log of no dives: the count 0 and the closing dot.
  write_file("Bob.dat", "Bob 0\n.\n");
  const CommandRun r = run({"export", "uddf", "Bob"});
  // No dive had to be left out, so an empty log is a success.
  EXPECT_EQ(r.status, 0);
  expect_valid(r.out, "an empty log");
  EXPECT_EQ(UddfDocument(r.out).count("//u:profiledata"), 0);
}

// Needs no schema and so stands outside the fixture, which lets it run where the schema is absent.
// The lower-case name shows that case counts when a diver is looked up.
TEST(ExportUddfDiver, AnUnknownDiverIsAUsageError) {
  TempDir dir;
  copy_files_of(FIXTURE_DIR);
  const CommandRun r = run({"export", "uddf", "ann"});
  EXPECT_EQ(r.status, 64);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "tavro: there is no diver 'ann'; the divers are 'Ann' and 'Bob'\n");
}

}  // namespace
