// tavro import uddf and tavro import csv: UDDF files in the forms other
// programs write (written here by hand), our own export read back, the CSV
// round trip byte for byte, the merge into a log, the limits and the
// statuses.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "access/reading.h"
#include "commands/import_command.h"
#include "core/dive_fields.h"
#include "core/logbook.h"
#include "exchange/dive_values.h"
#include "files/dive_data_file.h"
#include "files/logbook_lock.h"
#include "files/safe_file.h"
#include "tables/dive_tables.h"
#include "tests/commands/commands_support.h"
#include "tests/commands/import_support.h"
#include "tests/support/dive_fixture.h"
#include "tests/support/logbook_fixture.h"
#include "tests/support/table_fixture.h"

namespace {

// ---- UDDF in other programs' forms ---------------------------------------------

// 3.2 with its namespace: definitions first, links to a site, two buddies and
// a suit, two tanks, seconds in the time, a decimal interval, notes over lines.
const char UDDF_32[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<uddf xmlns="http://www.streit.cc/uddf/3.2/" version="3.2.1">
  <generator><name>Other logbook</name><version>5.1</version></generator>
  <gasdefinitions><mix id="ean32"><name>EAN32</name><o2>0.32</o2></mix>
    <mix id="air"><name>air</name><o2>0.21</o2></mix></gasdefinitions>
  <diver>
    <owner id="me"><personal><firstname>Marta</firstname></personal>
      <equipment><suit id="suit1"><name>Semi-dry 7 mm</name></suit>
        <tank id="t1"><name>12 l steel</name></tank></equipment></owner>
    <buddy id="b1"><personal><firstname>Jonas</firstname><lastname>Berg</lastname></personal></buddy>
    <buddy id="b2"><personal><lastname>Øster</lastname></personal></buddy>
  </diver>
  <divesite><site id="s1"><name>Blue Hole Dahab</name>
    <geography><location>Dahab</location></geography></site></divesite>
  <profiledata>
    <repetitiongroup id="rg1">
      <dive id="d1">
        <informationbeforedive>
          <link ref="s1"/><link ref="b1"/><link ref="b2"/>
          <datetime>2024-06-03T09:40:36</datetime>
          <airtemperature>297.4</airtemperature>
          <surfaceintervalbeforedive><passedtime>75490.0</passedtime></surfaceintervalbeforedive>
          <equipmentused><leadquantity>7.6</leadquantity><link ref="suit1"/></equipmentused>
        </informationbeforedive>
        <tankdata><link ref="ean32"/><link ref="t1"/><tankvolume>0.0119</tankvolume>
          <tankpressurebegin>20040000</tankpressurebegin><tankpressureend>6960000</tankpressureend></tankdata>
        <tankdata><link ref="air"/><tankvolume>0.007</tankvolume>
          <tankpressurebegin>3000000</tankpressurebegin></tankdata>
        <samples>
          <waypoint><depth>0</depth><divetime>0</divetime></waypoint>
          <waypoint><depth>30.2</depth><divetime>60</divetime><temperature>280.15</temperature></waypoint>
        </samples>
        <informationafterdive>
          <greatestdepth>17.2</greatestdepth>
          <diveduration>2401</diveduration>
          <lowesttemperature>290.3</lowesttemperature>
          <visibility>11.6</visibility>
          <notes><para>Calm water,
            a school of bream.</para><para>Łódź club trip</para></notes>
        </informationafterdive>
      </dive>
    </repetitiongroup>
  </profiledata>
</uddf>
)";

// A test here builds a logbook in a TempDir, writes the file to import by a relative name, runs
// the command with run() and judges three things: the status, the printed lines, and what
// read_back() finds in the data files. The last matters most, since it sees what reached the disk
// and not what the command held in memory. Diver 0 of the sample logbook is Marta and diver 1 is
// Jonas.
TEST(ImportUddf, VersionThreeTwoWithItsNamespaceFillsEveryField) {
  TempDir dir;
  empty_sample_logbook();
  write_file("other.uddf", UDDF_32);
  const CommandRun r = run({"import", "uddf", "other.uddf", "Marta"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const DiverLog& log = read_back().divers[0];
  // Tests that index into dives stop here when the count is wrong, because the slots read below
  // would then hold something else than the dive meant. dive_count includes the empty card behind
  // the last dive, so a log with one logged dive counts 2.
  ASSERT_EQ(log.dive_count, 2) << "the dive and the empty card";
  const DiveRecord& d = log.dives[0];
  // Texts are stored with their field's prefix, "dt: ", "tm: " or "lc: ", and the expected strings
  // have to carry it. Buddy, suit and comment have none.
  EXPECT_EQ(text(d.date), "dt: 03.06.24");
  EXPECT_EQ(text(d.time_of_day), "tm: 09:40");
  EXPECT_EQ(d.depth, 18) << "greatestdepth, rounded up; not the samples";
  EXPECT_EQ(d.bottom_time, 41) << "2401 s rounded up";
  // An interval or time span is held as hours times 100 plus minutes, not as minutes. 75490 s are
  // 20 h (72000 s) and 3490 s, which is 58 min and 10 s, hence 20 * 100 + 58 = 2058. Arithmetic on
  // such a number has to split it first.
  EXPECT_EQ(d.surface_interval, 2058) << "75490 s = 20 h 58 min 10 s, rounded down";
  // The location field takes 8 characters after its prefix, so "Blue Hole Dahab" ends in the
  // middle of a word. The loss is accepted, but the command has to report it, which the lines on
  // r.out check further down.
  EXPECT_EQ(text(d.location), "lc: Blue Hol");
  EXPECT_EQ(text(d.buddy), "Jonas Berg, Oster");
  EXPECT_EQ(text(d.suit), "Semi-dry 7 mm");
  // The log's letters are single bytes, and \xA2 is the ó of the DOS code page; Ł and ź have no
  // byte there and fall back to L and z. The literal is split after \xA2 because a hex escape
  // takes in every hex digit that follows it: written in one piece, the d of "dz" would become
  // part of the escape.
  EXPECT_EQ(text(d.comment),
            "Calm water, a school of bream. L\xA2"
            "dz club trip");
  // UDDF gives kelvin, cubic metres and pascal, the log whole °C, litres and bar. 297.4 K - 273.15
  // = 24.25, so 24; 0.0119 m³ = 11.9 l, so 12; 20040000 Pa = 200.4 bar, so 200; 6960000 Pa = 69.6
  // bar, so 70. These round to the nearest number, unlike depth and bottom time, which round up,
  // and the interval, which rounds down.
  EXPECT_EQ(d.air_temperature, 24);
  EXPECT_EQ(d.water_temperature, 17) << "lowesttemperature, not the samples";
  EXPECT_EQ(d.tank_volume, 12) << "the first tank";
  EXPECT_EQ(d.start_pressure, 200);
  EXPECT_EQ(d.end_pressure, 70);
  EXPECT_EQ(d.weight_belt, 8);
  EXPECT_EQ(d.visibility, 12);
  EXPECT_EQ(d.edit_state, EDIT_STATE_COMPLETE);
  EXPECT_FALSE(is_logged_dive(log.dives[1]));
  // The groups and the residual nitrogen time are worked out after an import and not only copied
  // in, so the whole chain of diver 0 is checked in addition to the typed fields.
  expect_chain_worked_out(0);
  EXPECT_TRUE(has_line(r.out, "location \"Blue Hole Dahab\" cut to \"Blue Hol\"")) << r.out;
  EXPECT_TRUE(has_line(r.out, "buddy \"Jonas Berg, Øster\" became \"Jonas Berg, Oster\"")) << r.out;
  EXPECT_TRUE(has_line(r.out,
                       "comment \"Calm water, a school of bream. Łódź club trip\" became "
                       "\"Calm water, a school of bream. Lódz club trip\""))
      << r.out;
  EXPECT_TRUE(has_line(r.out, "Marta: 1 dive imported; the log holds 1 dive.")) << r.out;
  EXPECT_FALSE(file_exists("Jonas.dat")) << "the other diver's log is not written";
}

// 3.3 without a namespace, samples only: the depth, the time and the water
// temperature come from the waypoints. The dives are not in order; the first
// is an empty placeholder that only carries an interval; neither gives its
// surface interval.
const char UDDF_33_SAMPLES[] = R"(<uddf version="3.3.0">
 <profiledata><repetitiongroup>
  <dive><informationbeforedive><surfaceintervalbeforedive><infinity/></surfaceintervalbeforedive>
  </informationbeforedive></dive>
  <dive id="later">
    <informationbeforedive><datetime>2024-06-03T12:15:00+02:00</datetime></informationbeforedive>
    <samples>
      <waypoint><depth>0.0</depth><divetime>0</divetime><temperature>291.2</temperature></waypoint>
      <waypoint><depth>11.1</depth><divetime>600</divetime><temperature>289.9</temperature></waypoint>
      <waypoint><depth>2.0</depth><divetime>2710</divetime><temperature>290.5</temperature></waypoint>
    </samples>
  </dive>
  <dive id="earlier">
    <informationbeforedive><datetime>2024-06-03T09:40Z</datetime></informationbeforedive>
    <samples><waypoint><depth>18.0</depth><divetime>2400</divetime></waypoint></samples>
  </dive>
 </repetitiongroup></profiledata>
</uddf>)";

TEST(ImportUddf, VersionThreeThreeWithoutNamespaceFromTheSamples) {
  TempDir dir;
  empty_sample_logbook();
  write_file("computer.uddf", UDDF_33_SAMPLES);
  const CommandRun r = run({"import", "uddf", "computer.uddf", "Jonas"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Messages number the dives by their place in the file, the log by time. The placeholder is dive
  // 1, "later" dive 2 and "earlier" dive 3, yet "earlier" lands in slot 0 and "later" in slot 1.
  // The count of 3 is these two and the empty card.
  const DiverLog& log = read_back().divers[1];
  ASSERT_EQ(log.dive_count, 3);
  const DiveRecord& first = log.dives[0];
  EXPECT_EQ(text(first.time_of_day), "tm: 09:40") << "the zone is ignored";
  EXPECT_EQ(first.depth, 18);
  EXPECT_EQ(first.bottom_time, 40);
  // 9959 is 99:59, the largest interval the field holds. It stands for a diver without nitrogen
  // left from an earlier dive, so the first dive of a log can be complete although its file gives
  // no interval.
  EXPECT_EQ(first.surface_interval, 9959) << "the first dive of the log, without an interval";
  const DiveRecord& second = log.dives[1];
  EXPECT_EQ(text(second.time_of_day), "tm: 12:15");
  EXPECT_EQ(second.depth, 12) << "the deepest sample, rounded up";
  EXPECT_EQ(second.bottom_time, 46) << "the last sample's time, rounded up";
  EXPECT_EQ(second.water_temperature, 17) << "the coldest sample";
  // The dive before runs from 09:40 for 2400 s = 40 min and ends at 10:20; from there to 12:15 is
  // 1:55, held as 155. Both clock times are taken as written. With the zones applied, 12:15+02:00
  // would be 10:15 in UTC, before the other dive's end at 10:20, and there would be no interval at
  // all.
  EXPECT_EQ(second.surface_interval, 155) << "12:15 less the end of the dive before, 10:20";
  expect_chain_worked_out(1);
  EXPECT_TRUE(has_line(r.out, "dive 3 (2024-06-03 09:40): no surface interval in the file; 99:59"))
      << r.out;
  EXPECT_TRUE(has_line(r.out,
                       "dive 2 (2024-06-03 12:15): no surface interval in the file; 1:55 "
                       "from the end of the dive before it"))
      << r.out;
  EXPECT_FALSE(has_line(r.out, "dive 1")) << "the placeholder is passed over without a word";
}

// Links that are empty, name a picture's path or a site the file never
// writes, a dive without a date, values that do not fit their fields.
const char UDDF_ODD[] = R"(<?xml version="1.0"?>
<u:uddf xmlns:u="http://www.streit.cc/uddf/3.2/" version="3.0.0">
 <u:profiledata><u:repetitiongroup>
  <u:dive><u:informationbeforedive><u:link ref=""/><u:link ref="pictures/reef 1.jpg"/>
    <u:link ref="site9"/><u:datetime>2024-07-01T08:05:59</u:datetime>
    <u:airtemperature>260.0</u:airtemperature></u:informationbeforedive>
   <u:picture ref="pictures/reef 1.jpg"/>
   <u:informationafterdive><u:greatestdepth>120.4</u:greatestdepth>
    <u:diveduration>abc</u:diveduration><u:visibility>150</u:visibility></u:informationafterdive>
   <u:unknownelement><u:depth>300</u:depth></u:unknownelement>
  </u:dive>
  <u:dive><u:informationafterdive><u:greatestdepth>12</u:greatestdepth></u:informationafterdive></u:dive>
  <u:dive><u:informationbeforedive><u:datetime>3.7.2024 10:00</u:datetime></u:informationbeforedive>
   <u:informationafterdive><u:diveduration>600</u:diveduration></u:informationafterdive></u:dive>
  <u:dive><u:informationbeforedive><u:datetime>1950-05-01T10:00</u:datetime></u:informationbeforedive>
   <u:informationafterdive><u:diveduration>600</u:diveduration></u:informationafterdive></u:dive>
 </u:repetitiongroup></u:profiledata>
</u:uddf>)";

TEST(ImportUddf, InvalidLinksDivesWithoutADateAndValuesOutOfRange) {
  TempDir dir;
  empty_sample_logbook();
  write_file("odd.uddf", UDDF_ODD);
  const CommandRun r = run({"import", "uddf", "odd.uddf", "Marta"});
  // The status is 1 when the import went through but at least one dive was left out. Values held
  // at a limit or left empty do not cause it; here it comes from dives 2, 3 and 4.
  EXPECT_EQ(r.status, 1) << "dives were left out";
  const DiverLog& log = read_back().divers[0];
  ASSERT_EQ(log.dive_count, 2);
  const DiveRecord& d = log.dives[0];
  // None of the three links leads to a site or buddy defined in the file, so both fields stay
  // empty, and the import carries on. The prefix alone is what an empty location looks like in the
  // log.
  EXPECT_EQ(text(d.location), "lc: ");
  EXPECT_EQ(text(d.buddy), "");
  EXPECT_EQ(text(d.time_of_day), "tm: 08:05") << "seconds dropped";
  // 120.4 m is held at 99. The depth of 300 inside the unknown element must not count either: a
  // depth is taken from its proper place in the dive and not from wherever an element of that name
  // turns up.
  EXPECT_EQ(d.depth, 99);
  EXPECT_EQ(d.bottom_time, 0);
  EXPECT_EQ(d.air_temperature, 0);
  EXPECT_EQ(d.visibility, 99);
  EXPECT_EQ(d.edit_state, EDIT_STATE_NEW) << "no bottom time: incomplete";
  // Dive 2 has a depth but no date, so it is reported as left out. The placeholder of the test
  // before had no date and no dive data, and was passed over silently. Dive 4 is refused because a
  // two-digit 50 would not read back as 1950.
  expect_lines(r.out,
               {"dive 1 (2024-07-01 08:05): depth 120.4 m does not fit the field; 99 m",
                "dive 1 (2024-07-01 08:05): visibility 150 m does not fit the field; 99 m",
                "dive 1 (2024-07-01 08:05): air temperature -13.15 °C does not fit the field; 0 °C",
                "dive 1 (2024-07-01 08:05): dive duration \"abc\" is no number; left empty",
                "dive 2: it has no date and time, so it cannot be placed in the log; left out",
                "dive 3: its date and time \"3.7.2024 10:00\" cannot be read",
                "dive 4: its year 1950 cannot be written in the log's two digits; left out",
                "Marta: 1 dive imported, 3 left out; the log holds 1 dive."});
}

// Numbers far beyond any field (and beyond what a whole number holds) are
// held at the field's limit like any other value that does not fit.
TEST(ImportUddf, HugeNumbersAreHeldAtTheFieldsLimits) {
  TempDir dir;
  empty_sample_logbook();
  write_file("huge.uddf", R"(<uddf version="3.3.0"><profiledata><repetitiongroup><dive>
   <informationbeforedive><datetime>2024-07-01T08:05</datetime>
    <surfaceintervalbeforedive><passedtime>1e300</passedtime></surfaceintervalbeforedive>
   </informationbeforedive>
   <informationafterdive><greatestdepth>1e300</greatestdepth>
    <diveduration>1e300</diveduration><visibility>1e300</visibility>
    <lowesttemperature>-1e300</lowesttemperature></informationafterdive>
  </dive></repetitiongroup></profiledata></uddf>)");
  // 1e300 is a valid double but far outside the range of int, and C++ leaves the result of such a
  // conversion undefined. The limits expected below therefore depend on the value being compared
  // with them while it is still a double. The status stays 0, because the dive itself is imported.
  const CommandRun r = run({"import", "uddf", "huge.uddf", "Marta"});
  EXPECT_EQ(r.status, 0) << r.err;
  const DiverLog& log = read_back().divers[0];
  ASSERT_GE(log.dive_count, 1);
  const DiveRecord& d = log.dives[0];
  EXPECT_EQ(d.surface_interval, 9959);
  EXPECT_EQ(d.depth, 99);
  // The limit follows the width of each field: three digits for the bottom time, two for depth and
  // visibility, h:mm up to 99:59 for the interval. For the temperature the limit on the low side
  // is 0, which is what -1e300 turns into.
  EXPECT_EQ(d.bottom_time, 999);
  EXPECT_EQ(d.visibility, 99);
  EXPECT_EQ(d.water_temperature, 0);
}

TEST(ImportUddf, DatesInTheOrderAskedForAndASecondImportChangesNothing) {
  const struct {
    const char* order;
    const char* date;
  } orders[] = {{"dmy", "dt: 03.06.24"}, {"mdy", "dt: 06/03/24"}, {"ymd", "dt: 24-06-03"}};
  for (const auto& o : orders) {
    SCOPED_TRACE(o.order);
    // The directory is made anew for each order. A log left from the round before would hold its
    // dates in another order, and the first import of the next round would meet logged dives
    // instead of an empty log.
    TempDir dir;
    empty_sample_logbook();
    write_file("computer.uddf", UDDF_33_SAMPLES);
    EXPECT_EQ(run({"import", "uddf", "computer.uddf", "Jonas", "--date-order", o.order}).status, 0);
    EXPECT_EQ(text(read_back().divers[1].dives[0].date), o.date);
    const std::string once = read_file("Jonas.dat");
    // The order is given again because the log now holds date texts written in it. "06/03/24" is 3
    // June as mdy but 6 March as dmy, so only in the same order do the logged dives fall on the
    // same minutes as the file's and get recognised. The placeholder in the file counts neither as
    // imported nor as already logged.
    const CommandRun again =
        run({"import", "uddf", "computer.uddf", "Jonas", "--date-order", o.order});
    EXPECT_EQ(again.status, 0);
    EXPECT_TRUE(has_line(again.out, "Jonas: 0 dives imported, 2 already logged")) << again.out;
    EXPECT_EQ(read_file("Jonas.dat"), once);
    // An import that changes a log first keeps the old one as .bak. The first import had no data
    // file to keep, so a backup could only come from the second one, and its absence shows that
    // the file was not even rewritten with the same bytes.
    EXPECT_FALSE(file_exists("Jonas.dat.bak")) << "nothing was written the second time";
  }
}

// The forms that real files hold: dates without zero padding or with a blank
// for the T, a date without a time of day (left out, with a line), a tankdata
// inside informationbeforedive, notes beside the dive's own (not taken), Œ.
TEST(ImportUddf, FormsThatRealFilesHold) {
  TempDir dir;
  empty_sample_logbook();
  write_file("forms.uddf", R"(<uddf version="3.2.0"><profiledata><repetitiongroup>
  <dive><informationbeforedive><datetime>2011-9-3T9:05:00</datetime>
    <tankdata><tankvolume>0.015</tankvolume><tankpressurebegin>20000000</tankpressurebegin>
     <tankpressureend>5000000</tankpressureend></tankdata></informationbeforedive>
   <tankdata><tankvolume>0.010</tankvolume><tankpressurebegin>23000000</tankpressurebegin></tankdata>
   <informationafterdive><greatestdepth>12</greatestdepth><diveduration>2400</diveduration>
    <notes><para> Œuvre  du
     récif </para><para/><para>	fin</para></notes>
    <anysymptoms><notes><para>No</para></notes></anysymptoms>
    <observations><notes><para>-ShearwaterDiveModeType:6-</para></notes></observations>
   </informationafterdive></dive>
  <dive><informationbeforedive><datetime>2011-09-04 10:20:00</datetime></informationbeforedive>
   <informationafterdive><greatestdepth>12</greatestdepth><diveduration>2400</diveduration>
   </informationafterdive></dive>
  <dive><informationbeforedive><datetime>2011-09-05T</datetime></informationbeforedive>
   <informationafterdive><greatestdepth>12</greatestdepth><diveduration>2400</diveduration>
   </informationafterdive></dive>
 </repetitiongroup></profiledata></uddf>)");
  const CommandRun r = run({"import", "uddf", "forms.uddf", "Marta"});
  // Of the three dives only the last is left out: its date "2011-09-05T" ends at the T. The other
  // two have odd but readable dates, so 2011-9-3T9:05:00 is padded to 03.09.11 and 09:05 when it
  // is written to the log.
  EXPECT_EQ(r.status, 1) << "a dive was left out";
  const DiverLog& log = read_back().divers[0];
  ASSERT_EQ(log.dive_count, 3);
  const DiveRecord& first = log.dives[0];
  EXPECT_EQ(text(first.date), "dt: 03.09.11");
  EXPECT_EQ(text(first.time_of_day), "tm: 09:05");
  // The first tankdata stands inside informationbeforedive, ahead of the one in the usual place.
  // It gives 0.015 m³ = 15 l and 200 to 50 bar; the other, with 10 l and 230 bar, is not taken,
  // and the two are not mixed field by field.
  EXPECT_EQ(first.tank_volume, 15) << "the first tankdata, where it stands";
  EXPECT_EQ(first.start_pressure, 200);
  EXPECT_EQ(first.end_pressure, 50);
  // Each run of blanks, tabs and line breaks becomes one space, blanks at the ends of a para go,
  // and an empty para adds nothing, so the three paras join as "... récif" and "fin". \x82 is é in
  // the DOS code page, and the literal is split behind it because the c of "cif" is a hex digit.
  EXPECT_EQ(text(first.comment),
            "OEuvre du r\x82"
            "cif fin")
      << "the dive's own notes alone";
  const DiveRecord& second = log.dives[1];
  EXPECT_EQ(text(second.date), "dt: 04.09.11");
  EXPECT_EQ(text(second.time_of_day), "tm: 10:20");
  // The first dive starts at 09:05 and lasts 2400 s = 40 min, so it ends at 09:45. To 10:20 on the
  // next day are 24 h 35 min, held as 2435: the date counts in the interval, not just the time of
  // day.
  EXPECT_EQ(second.surface_interval, 2435) << "09:45 to 10:20 the next day";
  expect_chain_worked_out(0);
  EXPECT_TRUE(has_line(r.out,
                       "dive 3: its date \"2011-09-05T\" has no time of day, so it cannot be "
                       "placed in the log; left out"))
      << r.out;
}

// Our own export, read back: every field that UDDF carries comes back.
TEST(ImportUddf, OwnExportReadBack) {
  TempDir dir;
  copy_files_of(SAMPLE_DIR);
  ASSERT_EQ(run({"export", "uddf", "Marta", "-o", "marta.uddf"}).status, 0);
  // Kept by value, since the comparison needs the log as it was after its data file has been
  // removed, written again by the import and read back.
  const DiverLog original = read_back().divers[0];
  // Without this the dives would still be in the log, and the import would pass all of them over
  // as already logged. The test would then compare the old file with itself. tavro.cfg and the
  // tables stay, as the import needs them.
  std::filesystem::remove("Marta.dat");
  const CommandRun r = run({"import", "uddf", "marta.uddf", "Marta"});
  EXPECT_EQ(r.status, 0) << r.err;
  const DiverLog& back = read_back().divers[0];
  ASSERT_EQ(back.dive_count, original.dive_count);
  for (int slot = 0; slot < original.dive_count; ++slot) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    const DiveRecord& a = original.dives[slot];
    const DiveRecord& b = back.dives[slot];
    EXPECT_EQ(text(a.date), text(b.date));
    EXPECT_EQ(text(a.time_of_day), text(b.time_of_day));
    EXPECT_EQ(text(a.location), text(b.location));
    EXPECT_EQ(text(a.buddy), text(b.buddy));
    // Pointers to members let one loop compare all these numbers. When one differs, the failure
    // shows both values and the slot from SCOPED_TRACE but not the field's name, which has to be
    // found from the values.
    const int16_t DiveRecord::*numbers[] = {
        &DiveRecord::surface_interval,      &DiveRecord::depth,
        &DiveRecord::bottom_time,           &DiveRecord::air_temperature,
        &DiveRecord::water_temperature,     &DiveRecord::tank_volume,
        &DiveRecord::start_pressure,        &DiveRecord::end_pressure,
        &DiveRecord::weight_belt,           &DiveRecord::visibility,
        &DiveRecord::residual_nitrogen_time};
    for (const auto number : numbers) EXPECT_EQ(a.*number, b.*number);
    // The groups, like the residual nitrogen time above, are results and not typed values. They
    // agree only when interval, depth and bottom time of this dive and of those before it came
    // back unchanged, so they guard the order of the dives too.
    EXPECT_EQ(a.group_before, b.group_before);
    EXPECT_EQ(a.group_after, b.group_after);
    EXPECT_EQ(a.edit_state, b.edit_state);
  }
}

// ---- The merge ---------------------------------------------------------------------

std::string uddf_of(const std::string& dives) {
  // The smallest document that the import accepts around the given dives. Their order in the
  // string is their order in the file, and so sets the numbers in messages such as "dive 2 (...)".
  return "<uddf version=\"3.3.0\"><profiledata><repetitiongroup>" + dives +
         "</repetitiongroup></profiledata></uddf>";
}

// A dive with no surface interval of its own, so the import has to work one out from the dive
// before it. The depth is in metres, the duration in seconds: 1800 gives a bottom time of 30. The
// argument more is put in as raw XML ahead of the informationafterdive built here, and nothing is
// escaped.
std::string uddf_dive(const std::string& datetime, int depth, int seconds,
                      const std::string& more = "") {
  return "<dive><informationbeforedive><datetime>" + datetime +
         "</datetime></informationbeforedive>" + more + "<informationafterdive><greatestdepth>" +
         std::to_string(depth) + "</greatestdepth><diveduration>" + std::to_string(seconds) +
         "</diveduration></informationafterdive></dive>";
}

TEST(ImportMerge, PlacedByTimeAmongTheLoggedDivesWithTheIntervalsAround) {
  TempDir dir;
  copy_files_of(SAMPLE_DIR);
  const DiverLog before = read_back().divers[0];
  // Between dive 3 (04.06.24 09:05, 8 min) and dive 4 (14:20, typed 4:00);
  // and dive 1 once more.
  write_file("more.uddf", uddf_of(uddf_dive("2024-06-04T12:00:00", 14, 1800) +
                                  uddf_dive("2024-06-03T09:40:10", 18, 2400)));
  // The second dive in the file begins at 09:40:10, but the log holds no seconds. Cut to 09:40,
  // with 18 m and 2400 s = 40 min, it equals the logged dive 1 and is passed over. A dive already
  // logged is no failure, so the status is 0.
  const CommandRun r = run({"import", "uddf", "more.uddf", "Marta"});
  EXPECT_EQ(r.status, 0) << r.err;
  const DiverLog& log = read_back().divers[0];
  ASSERT_EQ(log.dive_count, before.dive_count + 1);
  for (int slot = 0; slot < 3; ++slot)
    EXPECT_TRUE(same_dive(log.dives[slot], before.dives[slot])) << "slot " << slot;
  EXPECT_EQ(text(log.dives[3].time_of_day), "tm: 12:00");
  // The dive before starts at 09:05 and lasts 8 min, so it ends at 09:13, and 12:00 less 09:13 is
  // 2:47, held as 247.
  EXPECT_EQ(log.dives[3].surface_interval, 247) << "12:00 less 09:05 + 8 min";
  // The old slot 3 has moved to slot 4. Only its typed fields are compared, because the new dive
  // ahead of it changes the nitrogen it starts with, and with that its worked-out figures.
  // same_dive, used for the slots before the import, would be too strict here. The message below
  // still calls it dive 4, its number before the import.
  EXPECT_TRUE(typed_fields_equal(log.dives[4], before.dives[3], FIELD_NONE))
      << "the typed interval 4:00 stays: " << dive_differences(log.dives[4], before.dives[3]);
  expect_chain_worked_out(0);
  EXPECT_TRUE(has_line(r.out,
                       "Marta's dive 4 (04.06.24 14:20): its interval 4:00 now counts from the "
                       "imported dive of 12:00; check it"))
      << r.out;
  EXPECT_TRUE(has_line(r.out, "dive 2 (2024-06-03 09:40): already in the log as Marta's dive 1"))
      << r.out;
  // The backup must be the old log byte for byte. The other diver's file has to stay untouched,
  // since the import names one diver only.
  EXPECT_EQ(read_file("Marta.dat.bak"), read_file(SAMPLE_DIR + "/Marta.dat"));
  EXPECT_EQ(read_file("Jonas.dat"), read_file(SAMPLE_DIR + "/Jonas.dat"));
}

// A logged dive whose date cannot be read stands at the date of the dive
// before it; an imported dive after it has no known end to count from.
TEST(ImportMerge, UnreadableDatesStandWithTheDiveBefore) {
  TempDir dir;
  copy_files_of(FIXTURE_DIR);
  write_fixture_tables("t");
  // Ann: 3.6.24 9:40, 3/6/2024 12.15, 2024-06-04 (no time), "later",
  // "31.2.24", 6.6.2024 7:05.
  write_file("one.uddf", uddf_of(uddf_dive("2024-06-05T10:00", 12, 1800)));
  const CommandRun r = run({"import", "uddf", "one.uddf", "Ann"});
  EXPECT_EQ(r.status, 0) << r.err;
  const DiverLog& log = read_back().divers[0];
  // "later" and "31.2.24" give no date, so slots 3 and 4 count as standing on 4 June with the dive
  // before them. The dive of 5 June goes behind both, into slot 5, and the one of 6 June moves on
  // to slot 6.
  EXPECT_EQ(text(log.dives[5].time_of_day), "tm: 10:00") << "after the two without a date";
  // The dive in slot 4 has no known end, so no interval can be worked out. 0 is the empty
  // interval, and a dive without an interval is incomplete even though its depth and bottom time
  // are there. An invented value would lead to nitrogen groups that nothing supports.
  EXPECT_EQ(log.dives[5].surface_interval, 0);
  EXPECT_EQ(log.dives[5].edit_state, EDIT_STATE_NEW);
  // From the imported dive's end at 10:30 to 7:05 on the next day are 20 h 35 min. The typed
  // 10:05, held as 1005, is nevertheless left alone: the import does not overrule what the diver
  // entered but asks for a check.
  EXPECT_EQ(log.dives[6].surface_interval, 1005) << "typed, so kept (6.6. 7:05 is 20:35 later)";
  EXPECT_TRUE(
      has_line(r.out, "dive 1 (2024-06-05 10:00): the surface interval is unknown; left empty"))
      << r.out;
  EXPECT_TRUE(has_line(r.out, "dive 1 (2024-06-05 10:00): incomplete, without a surface interval"))
      << r.out;
  EXPECT_TRUE(has_line(r.out,
                       "Ann's dive 6 (6.6.2024 7:05): its interval 10:05 now counts from the "
                       "imported dive of 10:00; check it"))
      << r.out;
}

TEST(ImportMerge, MoreThanAHundredDivesImportsNothing) {
  TempDir dir;
  write_fixture_logbook(98, 1);  // Ann: 97 dives and the empty card
  std::string dives;
  for (int day = 1; day <= 4; ++day)
    dives += uddf_dive("2024-07-0" + std::to_string(day) + "T10:00", 12, 1800);
  write_file("four.uddf", uddf_of(dives));
  const auto before = directory_contents();
  const CommandRun r = run({"import", "uddf", "four.uddf", "Ann"});
  // The log has room for 100 - 97 = 3 dives, and the empty card takes none of it. Four do not fit,
  // and then none is taken, so that the user is not left with a log that holds part of the file.
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has_line(r.err,
                       "Ann: the file holds more new dives than fit: a log holds 100 dives, "
                       "and only 3 dives more fit; nothing was imported"))
      << r.err;
  EXPECT_EQ(directory_contents(), before);

  // Three fit: the log is full, and the empty card gives way.
  write_file("three.uddf", uddf_of(dives.substr(0, dives.size() * 3 / 4)));
  EXPECT_EQ(run({"import", "uddf", "three.uddf", "Ann"}).status, 0);
  const DiverLog& log = read_back().divers[0];
  EXPECT_EQ(log.dive_count, 100);
  EXPECT_TRUE(is_logged_dive(log.dives[99]));
}

// The fresh empty card behind the last dive, as the editor keeps one: a log
// of 98 dives has it, one of 99 or 100 none.
TEST(ImportMerge, TheCardBehindTheLastDiveWhileTheLogHoldsFewerThan99) {
  // With n dives in all, the count is n + 1 below 99 and n from 99 on: 96 + 1 gives 98, 97 + 1
  // gives 99, and 97 + 2 gives 99 as well. Since 99 can mean a log with the card or without it,
  // the count alone does not settle the case, and the last slot is looked at too.
  const struct {
    int logged, imported, count;
  } cases[] = {{96, 1, 98}, {97, 1, 99}, {97, 2, 99}, {98, 1, 99}, {97, 3, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.logged) + " + " + std::to_string(c.imported));
    TempDir dir;
    write_fixture_logbook(c.logged + 1, 1);  // and the card
    // Called to bring the log into the program's state and not for its result. The recalculation
    // and the writing that follow take just a diver's number and work on that state, so the order
    // of these three calls matters.
    read_back();
    recalculate_dive_chain(0, 0);  // as the editor leaves it
    ASSERT_EQ(write_dive_data_file(0).result, DataWrite::WRITTEN);
    std::string dives;
    for (int day = 1; day <= c.imported; ++day)
      dives += uddf_dive("2024-07-0" + std::to_string(day) + "T10:00", 12, 1800);
    write_file("new.uddf", uddf_of(dives));
    EXPECT_EQ(run({"import", "uddf", "new.uddf", "Ann"}).status, 0);
    const DiverLog& log = read_back().divers[0];
    EXPECT_EQ(log.dive_count, c.count);
    EXPECT_EQ(!is_logged_dive(log.dives[log.dive_count - 1]), c.logged + c.imported < 99);
    expect_chain_worked_out(0);
  }
}

// The same dive is the same minute, depth and bottom time. Another dive at
// the same minute (a buddy's log, say) is kept, with a line; the same dive
// twice in the file is taken once.
TEST(ImportMerge, TwoDivesAtOneMinuteWithDifferentDepthsAreBothKept) {
  TempDir dir;
  empty_sample_logbook();
  const std::string notes =
      "<informationafterdive><notes><para>once more</para></notes></informationafterdive>";
  // The third dive is at 09:40 once its seconds are dropped, and its depth and bottom time equal
  // those of the first. Its notes do not make it another dive, so they are not taken over. The
  // second differs by its 14 m alone. Dives at the same minute keep the order of the file.
  write_file("one-minute.uddf", uddf_of(uddf_dive("2024-06-03T09:40", 18, 2400) +
                                        uddf_dive("2024-06-03T09:40", 14, 2400) +
                                        uddf_dive("2024-06-03T09:40:30", 18, 2400, notes)));
  const CommandRun r = run({"import", "uddf", "one-minute.uddf", "Marta"});
  EXPECT_EQ(r.status, 0) << r.err;
  const DiverLog& log = read_back().divers[0];
  ASSERT_EQ(log.dive_count, 3);
  EXPECT_EQ(log.dives[0].depth, 18);
  EXPECT_EQ(log.dives[1].depth, 14);
  expect_lines(
      r.out,
      {"dive 2 (2024-06-03 09:40): at the same minute as one earlier in the file, but another "
       "dive (its depth or bottom time differs); both kept",
       "dive 2 (2024-06-03 09:40): starts before the dive before it ends (at 10:20); its "
       "surface interval is left empty",
       "dive 3 (2024-06-03 09:40): the same dive as one earlier in the file; passed over",
       "Marta: 2 dives imported, 1 already logged; the log holds 2 dives."});

  // Into the log that holds them: the one of 14 m is the log's second.
  write_file("again.uddf", uddf_of(uddf_dive("2024-06-03T09:40", 14, 2400) +
                                   uddf_dive("2024-06-03T09:40", 14, 2460)));
  const CommandRun again = run({"import", "uddf", "again.uddf", "Marta"});
  EXPECT_TRUE(has_line(again.out,
                       "dive 1 (2024-06-03 09:40): already in the log as Marta's dive 2 "
                       "(03.06.24 09:40); passed over"))
      << again.out;
  EXPECT_TRUE(has_line(again.out,
                       "dive 2 (2024-06-03 09:40): at the same minute as Marta's dive 1 (03.06.24 "
                       "09:40), but another dive"))
      << again.out;
  // Three logged dives at the one minute and the empty card.
  EXPECT_EQ(read_back().divers[0].dive_count, 4);
}

// The surface interval from the end of the dive before: under a minute it
// is 0:00, when the dives overlap it stays empty, each with its line.
TEST(ImportMerge, IntervalsUnderAMinuteAndOverlappingDives) {
  TempDir dir;
  empty_sample_logbook();
  // The first dive ends at 10:30:00. The seconds of the second's 10:30:40 are dropped from the
  // stored time, but they still count when the gap is measured: 40 s, under a minute. The second
  // then runs for 30 min until after 11:00, so the third, at 10:50, begins while it is still going
  // on.
  write_file("close.uddf", uddf_of(uddf_dive("2024-07-01T10:00", 12, 1800) +
                                   uddf_dive("2024-07-01T10:30:40", 12, 1800) +
                                   uddf_dive("2024-07-01T10:50", 12, 1800)));
  const CommandRun r = run({"import", "uddf", "close.uddf", "Marta"});
  EXPECT_EQ(r.status, 0) << r.err;
  const DiverLog& log = read_back().divers[0];
  // 0 stands both for 0:00 and for an interval left empty. The stored value cannot tell a gap of
  // 40 s from an overlap, and either way the dive is incomplete; only the printed lines show the
  // difference.
  EXPECT_EQ(log.dives[1].surface_interval, 0);
  EXPECT_EQ(log.dives[1].edit_state, EDIT_STATE_NEW);
  EXPECT_EQ(log.dives[2].surface_interval, 0);
  expect_lines(
      r.out,
      {"dive 2 (2024-07-01 10:30): starts 40 s after the dive before it ends, under a minute; "
       "its surface interval is 0:00",
       "dive 2 (2024-07-01 10:30): incomplete, without a surface interval",
       "dive 3 (2024-07-01 10:50): starts before the dive before it ends (at 11:00); its "
       "surface interval is left empty"});
}

// A file cannot fit when its new dives exceed the room left; the dives
// that the log holds already take none.
TEST(ImportMerge, DuplicatesTakeNoRoom) {
  TempDir dir;
  write_fixture_logbook(98, 1);  // Ann: 97 dives and the empty card: room for 3
  std::string dives;
  for (int day = 1; day <= 3; ++day)
    dives += uddf_dive("2024-07-0" + std::to_string(day) + "T10:00", 12, 1800);
  // The file holds six dives for three places, because each of the three is written twice. They
  // fit only if the repeats are sorted out before the room is counted. The repeats within the file
  // are reported as already logged, like those that the log held before.
  write_file("three.uddf", uddf_of(dives + dives));
  const CommandRun r = run({"import", "uddf", "three.uddf", "Ann"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has_line(r.out, "Ann: 3 dives imported, 3 already logged; the log holds 100 dives."))
      << r.out;
}

// ---- CSV ----------------------------------------------------------------------------

// export csv, then import csv into a logbook with the same tavro.cfg and
// tables and no data files: the same data files, byte for byte. The dates
// read in another order than dmy are read so again.
void expect_round_trip(const char* date_order = "dmy") {
  // The names are copied as strings before any data file is removed, because they are also the
  // names of the files to compare.
  const std::string names[2] = {read_back().divers[0].diver_name, read_back().divers[1].diver_name};
  ASSERT_EQ(run({"export", "csv", "-o", "all.csv", "--date-order", date_order}).status, 0);
  std::string files[2];
  for (int d = 0; d < 2; ++d) {
    files[d] = read_file(names[d] + ".dat");
    std::filesystem::remove(names[d] + ".dat");
  }
  // No date order is passed, unlike in the export. The import has to find it by comparing the date
  // texts with the date_iso column that the export wrote; the expected bytes include the figures
  // that depend on the order of the dives.
  const CommandRun r = run({"import", "csv", "all.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  for (int d = 0; d < 2; ++d) EXPECT_EQ(read_file(names[d] + ".dat"), files[d]) << names[d];
  // And once more: nothing new.
  const CommandRun again = run({"import", "csv", "all.csv"});
  EXPECT_EQ(again.status, 0);
  for (int d = 0; d < 2; ++d) EXPECT_EQ(read_file(names[d] + ".dat"), files[d]) << names[d];
  // Files existed when the second import ran, so writing them would have left a backup.
  EXPECT_FALSE(file_exists(names[0] + ".dat.bak"));
}

TEST(ImportCsv, RoundTripOfTheSampleLogbook) {
  // The date texts of the sample do not change with the order, only what they mean: "03.06.24" is
  // 3 June 2024 as dmy, 6 March 2024 as mdy and 24 June 2003 as ymd. In each reading the texts
  // must come back as they were.
  for (const char* order : {"dmy", "mdy", "ymd"}) {
    SCOPED_TRACE(order);
    TempDir dir;
    copy_files_of(SAMPLE_DIR);
    expect_round_trip(order);
  }
}

// A log built here, its figures worked out by the recalculation: texts with
// commas, quotes and letters beyond ASCII, an incomplete dive in the middle,
// a dive out of date order, one without a readable date, off-table results,
// a first dive without an interval (incomplete, as the editor leaves it).
TEST(ImportCsv, RoundTripOfALogWithEverythingInIt) {
  TempDir dir;
  write_fixture_config("t", "Ann", "Bob");
  write_fixture_tables("t");
  // The order of these steps counts: the table files must be on the disk before load_tables reads
  // them, and the state is cleared before the tables and names go in, or a test run earlier could
  // leave its own behind.
  reset_program_state();
  fixture::load_tables();
  set_name(logbook.divers[0].diver_name, "Ann");
  set_name(logbook.divers[1].diver_name, "Bob");
  std::vector<DiveRecord> ann;
  for (int k = 0; k < 9; ++k) {
    DiveRecord d = complete_dive(k);
    set_text(d.date, "dt: " + std::to_string(10 + k) + ".07.24");
    // The time is a text as the diver typed it, with a point or without zero padding. The round
    // trip has to give back "14.30" and "9:05" as they are and not in a tidied form. The comma and
    // the quotes in the texts below make the CSV quote the fields and double the quotes.
    set_text(d.time_of_day, k % 2 ? "tm: 9:05" : "tm: 14.30");
    set_text(d.location, k % 3 ? "lc: Caf\x82,Bar" : "lc: K\x94nigsee");
    set_text(d.buddy, "Bob \"Fish\", Jr");
    set_text(d.comment, "Said \"wow\", twice");
    ann.push_back(d);
  }
  ann[0].surface_interval = 0;  // incomplete; slot 0's interval is never read
  ann[0].edit_state = EDIT_STATE_NEW;
  ann[4].surface_interval = 0;  // incomplete
  ann[4].edit_state = EDIT_STATE_NEW;
  ann[5].depth = 40;                      // off Table 1
  set_text(ann[6].date, "dt: 02.07.24");  // out of order
  // In CSV a date that cannot be read comes back as its text, in its old place, and the round trip
  // expects status 0 for it. From UDDF such a dive is left out.
  set_text(ann[7].date, "dt: soon");
  ann.push_back(fresh_dive());
  set_log(0, ann);
  DiveRecord bob = complete_dive(20);
  bob.surface_interval = 2400;
  set_text(bob.location, "lc: Dahab");
  set_text(bob.date, "dt: 21.05.98");
  set_text(bob.time_of_day, "tm: 10:30");
  set_log(1, {bob, fresh_dive()});
  // This has to come before the writing. The import works the figures out itself, so a file
  // written without them would differ from the imported one in its bytes although every typed
  // value agreed.
  for (int d = 0; d < 2; ++d) recalculate_dive_chain(d, 0);  // the cards too, as the editor
  ASSERT_EQ(write_dive_data_files(), DataWrite::WRITTEN);
  expect_round_trip();
}

// Dates with four-digit years, as spreadsheets write them: held with two
// where the field cannot take four, when date_iso (or the year itself)
// agrees; never a date that reads as another year. The logged dives stay.
TEST(ImportCsv, FourDigitYears) {
  TempDir dir;
  copy_files_of(SAMPLE_DIR);
  const DiverLog before = read_back().divers[0];
  // The date field takes 8 characters: "9.6.2024" fits as it is, while "07.06.2024" needs 10 and
  // is written with a two-digit year. Rows are counted from the header, which is row 1, so the
  // dive of 2069 is row 6 and the one whose date_iso names another year is row 7.
  write_file("years.csv",
             "diver,date,date_iso,time,surface_interval,depth_m,bottom_time_min\n"
             "Marta,07.06.2024,2024-06-07,10:00,24:00,12,30\n"
             "Marta,08.06.2024,,10:00,24:00,12,30\n"
             "Marta,2024-06-09,2024-06-09,10:00,24:00,12,30\n"
             "Marta,9.6.2024,,14:00,3:00,12,30\n"
             "Marta,10.06.2069,,10:00,24:00,12,30\n"
             "Marta,11.06.2024,2025-06-11,10:00,24:00,12,30\n");
  const CommandRun r = run({"import", "csv", "years.csv"});
  EXPECT_EQ(r.status, 1) << r.err;
  const DiverLog& log = read_back().divers[0];
  ASSERT_EQ(log.dive_count, before.dive_count + 4);
  for (int slot = 0; slot < before.dive_count - 1; ++slot)
    EXPECT_TRUE(same_dive(log.dives[slot], before.dives[slot])) << "slot " << slot;
  // The slot that held the empty card. The new dives are later than all logged ones, so the first
  // of them takes it, and a fresh card follows the last.
  const int first = before.dive_count - 1;
  EXPECT_EQ(text(log.dives[first].date), "dt: 07.06.24");
  EXPECT_EQ(text(log.dives[first + 1].date), "dt: 08.06.24");
  EXPECT_EQ(text(log.dives[first + 2].date), "dt: 09.06.24");
  EXPECT_EQ(text(log.dives[first + 3].date), "dt: 9.6.2024") << "it fits: as typed";
  expect_chain_worked_out(0);
  // "11.06.2024" simply cut to 8 characters is "11.06.20", a readable date four years off. As its
  // date_iso says 2025, the year is in doubt and the row is left out, not shortened. With that row
  // and the one of 2069 gone, the status is 1.
  expect_lines(
      r.out,
      {"Marta, row 2 (07.06.2024 10:00): date \"07.06.2024\" became \"07.06.24\"",
       "Marta, row 6 (10.06.2069 10:00): its year 2069 cannot be written in the log's two digits; "
       "left out",
       "Marta, row 7 (11.06.2024 10:00): its date \"11.06.2024\" cut to the field would read as "
       "2020-06-11; left out",
       "Marta: 4 dives imported, 2 left out; the log holds 10 dives."});
}

// An imported dive before a logged one: the logged dive's typed interval
// stays (with a line to check it); one that was never typed is worked out.
TEST(ImportCsv, ALoggedDiveKeepsWhatWasTyped) {
  TempDir dir;
  copy_files_of(SAMPLE_DIR);
  // A copy of the whole logbook, because both divers are compared with it after the import.
  const Logbook before = read_back();
  write_file("earlier.csv",
             "diver,date,date_iso,time,surface_interval,depth_m,bottom_time_min\n"
             "Marta,02.06.24,2024-06-02,10:00,48:00,12,30\n"
             "Jonas,04.06.24,2024-06-04,08:00,19:05,10,20\n");
  const CommandRun r = run({"import", "csv", "earlier.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  const Logbook& after = read_back();
  for (int diver = 0; diver < DIVER_CAPACITY; ++diver) {
    const DiverLog& was = before.divers[diver];
    const DiverLog& now = after.divers[diver];
    // Marta's new dive, of 2 June, goes ahead of all of hers, into slot 0. Jonas's, of 4 June
    // 08:00, goes ahead of his dive of 09:05, into slot 2. Logged dives from that slot on have
    // moved by one, which the index of b below allows for. The loop stops before the empty card.
    const int imported_at = diver == 0 ? 0 : 2;
    for (int slot = 0; slot < was.dive_count - 1; ++slot) {
      const DiveRecord& a = was.dives[slot];
      const DiveRecord& b = now.dives[slot < imported_at ? slot : slot + 1];
      EXPECT_TRUE(typed_fields_equal(a, b, FIELD_SURFACE_INTERVAL)) << diver << ", slot " << slot;
      // An interval of 0 was never typed, and the import may fill it in. For the other dives the
      // typed value has to be the same as before, so the interval is left out of the comparison
      // above and checked here by itself.
      if (a.surface_interval != 0) {
        EXPECT_EQ(a.surface_interval, b.surface_interval) << diver << ", slot " << slot;
      }
    }
  }
  // The imported dive ends on 2 June at 10:30, and from there to 09:40 on the next day are only
  // 23:10. The typed 24:00 stays all the same, and the line about checking it tells the user.
  EXPECT_EQ(after.divers[0].dives[1].surface_interval, 2400) << "Marta's dive 1 as typed";
  EXPECT_EQ(after.divers[1].dives[3].surface_interval, 45) << "08:20 to 09:05";
  // Its depth and bottom time were there before; with the interval now worked out as well, nothing
  // is missing and the dive becomes complete.
  EXPECT_EQ(after.divers[1].dives[3].edit_state, EDIT_STATE_COMPLETE);
  for (int diver = 0; diver < DIVER_CAPACITY; ++diver) expect_chain_worked_out(diver);
  expect_lines(
      r.out,
      {"Marta's dive 1 (03.06.24 09:40): its interval 24:00 now counts from the imported dive "
       "of 10:00; check it",
       "Jonas's dive 3 (04.06.24 09:05): no surface interval was typed; 0:45 from the end of the "
       "imported dive before it"});
  EXPECT_FALSE(has_line(r.out, "became")) << r.out;
}

// Complete by the one rule, whatever the complete column says, with a line
// where it says otherwise.
TEST(ImportCsv, CompleteByTheOneRule) {
  TempDir dir;
  empty_sample_logbook();
  write_file("complete.csv",
             "diver,complete,date,time,surface_interval,depth_m,bottom_time_min\n"
             "Marta,yes,01.07.24,10:00,,0,0\n"
             "Marta,no,02.07.24,10:00,24:00,12,30\n"
             "Marta,yes,03.07.24,10:00,24:00,12,30\n");
  const CommandRun r = run({"import", "csv", "complete.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  const DiverLog& log = read_back().divers[0];
  // The column never sets the state, in either direction: "yes" does not complete a dive without
  // interval, depth and bottom time, and "no" does not hold back one that has all three. A
  // contradiction gets its line but does not change the status, and row 4, where both agree, gets
  // none.
  EXPECT_EQ(log.dives[0].edit_state, EDIT_STATE_NEW);
  EXPECT_EQ(log.dives[1].edit_state, EDIT_STATE_COMPLETE);
  EXPECT_EQ(log.dives[2].edit_state, EDIT_STATE_COMPLETE);
  expect_lines(
      r.out,
      {"Marta, row 2 (01.07.24 10:00): complete is 'yes', but a dive without a surface interval, "
       "a depth or a bottom time is incomplete",
       "Marta, row 3 (02.07.24 10:00): complete is 'no', but a dive with a surface interval, a "
       "depth and a bottom time is complete"});
  EXPECT_FALSE(has_line(r.out, "row 4")) << r.out;
}

// A file whose date texts read as their date_iso in another order than dmy
// is read in that order: its dives, and the logged ones, stand where those
// dates put them.
TEST(ImportCsv, DatesInTheOrderTheFileShows) {
  TempDir dir;
  empty_sample_logbook();
  write_file("typed.csv",
             "diver,date,time,surface_interval,depth_m,bottom_time_min\n"
             "Marta,06/03/24,09:40,48:00,18,40\n"
             "Marta,06/05/24,10:00,24:00,16,35\n");
  ASSERT_EQ(run({"import", "csv", "typed.csv"}).status, 0);
  // "06/04/24" equals its date_iso 2024-06-04 only when read as month, day, year. The order found
  // from this one row then holds for the logged dates too, which have no date_iso beside them. The
  // dive thus goes between those of 3 and 5 June.
  write_file("between.csv",
             "diver,date,date_iso,time,surface_interval,depth_m,bottom_time_min\n"
             "Marta,06/04/24,2024-06-04,12:00,24:00,12,30\n");
  const CommandRun r = run({"import", "csv", "between.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  const DiverLog& log = read_back().divers[0];
  ASSERT_EQ(log.dive_count, 4);
  EXPECT_EQ(text(log.dives[1].date), "dt: 06/04/24") << "June 4, between June 3 and June 5";
  EXPECT_TRUE(has_line(r.out,
                       "Marta's dive 2 (06/05/24 10:00): its interval 24:00 now counts from the "
                       "imported dive of 12:00; check it"))
      << r.out;
}

// Two dives of one diver at one minute with different depths, in CSV.
TEST(ImportCsv, TwoDivesAtOneMinute) {
  TempDir dir;
  empty_sample_logbook();
  write_file("buddies.csv",
             "diver,date,time,surface_interval,depth_m,bottom_time_min\n"
             "Marta,01.07.24,10:00,24:00,12,30\n"
             "Marta,01.07.24,10:00,24:00,14,30\n");
  const CommandRun r = run({"import", "csv", "buddies.csv"});
  EXPECT_TRUE(has_line(r.out, "Marta: 2 dives imported; the log holds 2 dives.")) << r.out;
}

// A spreadsheet's file: a byte order mark, rows ending in CRLF, CR or LF, an
// empty line, no line end at the end; spaces around a field are kept; a
// byte of another character set than UTF-8 is '?', shown as \xNN.
TEST(ImportCsv, LineEndsAndSpacesAsASpreadsheetWritesThem) {
  TempDir dir;
  empty_sample_logbook();
  // The doubled quotes inside the quoted field stand for one quote each, and its comma does not
  // end the field. The empty line takes no row number: Cave is row 4, the row with a diver and
  // nothing else row 5, and the last row 6. 0xF6 cannot occur in UTF-8 text.
  write_file("sheet.csv",
             "\xEF\xBB\xBF"
             "diver,date,location,comment\r\n"
             "Marta,01.07.24, Reef ,\"a, \"\"b\"\"\"\r"
             "Marta,02.07.24,Wall,\n\n"
             "Marta,03.07.24,Cave,last\n"
             "Marta,,,\n"
             "Marta,04.07.24,K\xF6nigsee,\n");
  const CommandRun r = run({"import", "csv", "sheet.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  const DiverLog& log = read_back().divers[0];
  ASSERT_EQ(log.dive_count, 5);  // and the empty card
  // The first blank belongs to the "lc: " prefix and the second to the field itself, which is
  // taken with the spaces around it.
  EXPECT_EQ(text(log.dives[0].location), "lc:  Reef ");
  EXPECT_EQ(text(log.dives[0].comment), "a, \"b\"");
  EXPECT_EQ(text(log.dives[1].location), "lc: Wall");
  EXPECT_EQ(text(log.dives[2].comment), "last");
  EXPECT_EQ(text(log.dives[3].location), "lc: K?nigsee");
  EXPECT_TRUE(
      has_line(r.out, "Marta, row 6 (04.07.24): location \"K\\xF6nigsee\" became \"K?nigsee\""))
      << r.out;
  EXPECT_TRUE(has_line(r.out, "Marta, row 5 (): it holds no value; passed over")) << r.out;
}

TEST(ImportCsv, ColumnsInAnyOrderAndMistakesInTheFile) {
  TempDir dir;
  empty_sample_logbook();
  // Fields are found by the names in the header and not by their place. The column "extra" is not
  // known to the import and does no harm, and location, which the file lacks, stays empty. The
  // interval 1:30 is held as 130.
  write_file("few.csv",
             "comment,depth_m,extra,time,diver,date,date_iso,bottom_time_min,surface_interval\n"
             "first,12,x,10:00,Marta,01.07.24,2024-07-01,30,1:30\n");
  const CommandRun r = run({"import", "csv", "few.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  const DiveRecord& d = read_back().divers[0].dives[0];
  EXPECT_EQ(text(d.comment), "first");
  EXPECT_EQ(d.depth, 12);
  EXPECT_EQ(d.surface_interval, 130);
  EXPECT_EQ(text(d.location), "lc: ");
  EXPECT_EQ(d.edit_state, EDIT_STATE_COMPLETE);

  const struct {
    const char* csv;
    const char* error;
  } mistakes[] = {
      {"date,time\n1.1.24,10:00\n", "no header with a 'diver' column"},
      {"diver,depth_m\nEve,12\n", "row 2: there is no diver 'Eve' in tavro.cfg"},
      {"diver,depth_m\nMarta,deep\n", "row 2: depth_m 'deep' is no number"},
      {"diver,surface_interval\nMarta,90\n", "row 2: surface_interval '90' is no h:mm"},
      {"diver,comment\nMarta,\"open\n", "row 2: a quoted field is not closed"},
      {"diver,comment\nMarta,ok\nMarta,5\" tall\n",
       "row 3: a quote inside a field that does not begin with one"},
      {"diver,comment\nMarta,\"said\" twice\n", "row 2: text after the closing quote of a field"},
      {"diver;date;comment\nMarta;01.07.24;\"a \"\"b\"\"\"\n",
       "the file is not comma-separated (it has ';' between fields)"},
      {"diver\tdate\nMarta\t01.07.24\n",
       "the file is not comma-separated (it has tabs between fields)"},
      {"", "bad.csv: the file is empty; nothing was imported"},
      {"\xEF\xBB\xBF\r\n", "bad.csv: the file is empty; nothing was imported"},
      {"diver,date\nM\xF6rta,01.07.24\n", "row 2: there is no diver 'M\\xF6rta' in tavro.cfg"},
  };
  for (const auto& m : mistakes) {
    write_file("bad.csv", m.csv);
    // Taken after bad.csv is written, so that the input itself does not count as a change. The log
    // from the import above is in the directory as well, and a refused file must leave it as it
    // is.
    const auto before = directory_contents();
    const CommandRun bad = run({"import", "csv", "bad.csv"});
    // A mistake in the file gives 65 and nothing is imported, not even sound rows ahead of it,
    // such as "Marta,ok" before the stray quote in row 3. This differs from the status 1 of a dive
    // that is left out while the others go in.
    EXPECT_EQ(bad.status, 65) << m.csv;
    EXPECT_TRUE(has_line(bad.err, m.error)) << bad.err;
    EXPECT_EQ(directory_contents(), before);
  }
}

// ---- Statuses --------------------------------------------------------------------

TEST(ImportStatus, FilesThatAreNoUddf) {
  TempDir dir;
  copy_files_of(SAMPLE_DIR);
  const struct {
    const char* name;
    const char* content;
    const char* error;
  } files[] = {
      {"plain.uddf", "Date,Depth\n2024-06-03,18\n", "no well-formed XML"},
      {"cut.uddf", "<uddf version=\"3.2.0\"><profiledata><repetitiongroup><dive>",
       "no well-formed XML"},
      {"other.uddf", "<?xml version=\"1.0\"?><gpx><trk/></gpx>", "its root element is 'gpx'"},
      {"empty.uddf", "", "empty.uddf: the file is empty; nothing was imported"},
  };
  // Taken before the loop writes its files. Each round removes its own file again, so the last
  // comparison in the test covers every run together.
  const auto before_all = directory_contents();
  for (const auto& f : files) {
    write_file(f.name, f.content);
    const auto before = directory_contents();
    const CommandRun r = run({"import", "uddf", f.name, "Marta"});
    EXPECT_EQ(r.status, 65) << f.name;
    EXPECT_TRUE(has_line(r.err, f.error)) << r.err;
    EXPECT_TRUE(has_line(r.err, "nothing was imported")) << r.err;
    EXPECT_EQ(directory_contents(), before);
    std::filesystem::remove(f.name);
  }
  EXPECT_EQ(run({"import", "uddf", "missing.uddf", "Marta"}).status, 65);
  EXPECT_EQ(run({"import", "uddf", ".", "Marta"}).status, 65);
  // There is no x.uddf either, yet the status is 64 and not the 65 of a missing file. The diver's
  // name is a matter of the command line and is checked before the file is opened.
  EXPECT_EQ(run({"import", "uddf", "x.uddf", "Eve"}).status, 64);
  EXPECT_EQ(directory_contents(), before_all);
}

// The logbook's own files not read: the program's statuses, nothing written.
TEST(ImportStatus, TheLogbooksFilesThatCannotBeRead) {
  // The uddf file is sound in every case, so the status comes from the one logbook file that is
  // spoiled. Each file has its own status, and the three tables have one each, 7, 8 and 9, so a
  // script can tell which file to look at.
  const struct {
    const char* file;
    const char* content;  // nullptr: the file is removed
    int status;
  } cases[] = {
      {"tavro.cfg", "TABLE demo\n", 5},   {"demo1.tab", nullptr, 7},
      {"demo2.tab", nullptr, 8},          {"demo3.tab", "Z Y X\n", 9},
      {"Marta.dat", "Marta 101\n.\n", 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    copy_files_of(SAMPLE_DIR);
    if (c.content == nullptr) {
      std::filesystem::remove(c.file);
    } else {
      write_file(c.file, c.content);
    }
    write_file("more.uddf", uddf_of(uddf_dive("2024-06-04T12:00:00", 14, 1800)));
    const auto before = directory_contents();
    const CommandRun r = run({"import", "uddf", "more.uddf", "Marta"});
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err, "");
    EXPECT_EQ(directory_contents(), before);
  }
}

TEST(ImportStatus, DryRunReportsTheSameAndWritesNothing) {
  TempDir dir;
  copy_files_of(SAMPLE_DIR);
  write_file("more.uddf", uddf_of(uddf_dive("2024-06-04T12:00:00", 14, 1800)));
  const auto before = directory_contents();
  // The dry run has to come first. After the real import the dive would be in the log, and a dry
  // run would report it as passed over, not as imported.
  const CommandRun dry = run({"import", "uddf", "more.uddf", "Marta", "--dry-run"});
  EXPECT_EQ(dry.status, 0);
  EXPECT_EQ(directory_contents(), before);
  EXPECT_TRUE(has_line(dry.out, "Nothing was written (--dry-run).")) << dry.out;
  const CommandRun real = run({"import", "uddf", "more.uddf", "Marta"});
  EXPECT_EQ(real.status, 0);
  // The two outputs part only at their last message, "Nothing was written" against "Saved". All
  // text before it must be the same, or the dry run would announce something else than the import
  // then does.
  EXPECT_EQ(dry.out.substr(0, dry.out.find("Nothing was written")),
            real.out.substr(0, real.out.find("Saved")));
}

TEST(ImportStatus, TheLogbookInUseByARunningProgram) {
  TempDir dir;
  copy_files_of(SAMPLE_DIR);
  write_file("more.uddf", uddf_of(uddf_dive("2024-06-04T12:00:00", 14, 1800)));
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // The lock is held by a process of its own because run() works inside the test's process. The
  // child writes one byte when it has tried the lock, and the parent's read waits for that byte,
  // so the import cannot start before the lock is taken.
  const pid_t holder = fork();
  if (holder == 0) {
    // The lock, as a running program holds it.
    const char byte = lock_logbook() == LogbookLock::LOCKED ? 'y' : 'n';
    if (write(ready[1], &byte, 1) != 1) _exit(1);
    // Keeps the child, and with it the lock, alive until the parent's signal. It leaves with _exit
    // so that it does not run the test program's destructors and exit handlers, which would work
    // on the directory that the parent still uses.
    pause();
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  const auto before = directory_contents();
  const CommandRun r = run({"import", "uddf", "more.uddf", "Marta"});
  // The child is ended before the results are judged. waitpid returns only when it is gone, so the
  // second import below cannot meet a lock that is about to be released. A process killed this way
  // tidies nothing up, and the logbook has to be free even so.
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(r.status, 3);
  EXPECT_TRUE(has_line(r.err, "in use")) << r.err;
  EXPECT_EQ(directory_contents(), before);
  EXPECT_EQ(run({"import", "uddf", "more.uddf", "Marta"}).status, 0) << "free again";
}

// The renames that replace the backup and then the log fail from the nth on.
int renames_left = 0;
// Stands in for rename: the first renames_left calls go through, and the later ones fail as on a
// read-only file system, with errno set and -1 returned. It calls the function in
// POSIX_FILE_SYSTEM_CALLS directly, since file_system_calls.rename is this function itself during
// the test and would call it without end.
int failing_rename(const char* from, const char* to) {
  if (renames_left-- > 0) return POSIX_FILE_SYSTEM_CALLS.rename(from, to);
  errno = EROFS;
  return -1;
}

TEST(ImportStatus, ALogThatCannotBeWrittenStaysAsItWas) {
  TempDir dir;
  copy_files_of(SAMPLE_DIR);
  write_file("more.uddf", uddf_of(uddf_dive("2024-06-04T12:00:00", 14, 1800)));
  const std::string old_log = read_file("Marta.dat");
  file_system_calls.rename = failing_rename;
  // With 0 the first rename, that of the backup, fails, and the log must then not be replaced, as
  // there would be no copy of it. With 1 the backup succeeds and the rename of the new log fails.
  renames_left = 0;
  const CommandRun no_backup = run({"import", "uddf", "more.uddf", "Marta"});
  renames_left = 1;
  const CommandRun no_log = run({"import", "uddf", "more.uddf", "Marta"});
  // Put back before anything is judged. The table of calls is global, and a failing rename left in
  // it would spoil the tests that run afterwards in this process.
  file_system_calls = POSIX_FILE_SYSTEM_CALLS;
  EXPECT_EQ(no_backup.status, 74);
  EXPECT_TRUE(has_line(no_backup.err, "cannot write the backup 'Marta.dat.bak'")) << no_backup.err;
  EXPECT_EQ(no_log.status, 74);
  EXPECT_TRUE(has_line(no_log.err, "cannot write 'Marta.dat'")) << no_log.err;
  EXPECT_EQ(read_file("Marta.dat"), old_log);
  // The backup is from the second run, whose first rename went through. Both names hold the old
  // log now: a failure between the two steps costs nothing, which is why the backup is written
  // first.
  EXPECT_EQ(read_file("Marta.dat.bak"), old_log);
}

}  // namespace
