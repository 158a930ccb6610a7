// The imports put each number of a file into the field it belongs to and
// hold it within the range that the editor keeps the field in (the editor's
// own tests pin those ranges), with a line of the report for each value held.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/dive_fields.h"
#include "exchange/import_csv.h"
#include "exchange/import_uddf.h"
#include "tests/support/temp_dir.h"

namespace {

// Counts lines, not occurrences: a line that holds the part twice counts once. The part may stand
// anywhere, so a prefix such as "row 3 (): " gathers all that was reported for that row.
int lines_with(const ImportReport& report, const std::string& part) {
  return static_cast<int>(std::count_if(report.begin(), report.end(), [&](const ReportLine& l) {
    return l.text.find(part) != std::string::npos;
  }));
}

// Compares the whole line, so a changed word, unit or figure in a report text fails the tests that
// list it.
bool has_line(const ImportReport& report, const std::string& line) {
  return std::any_of(report.begin(), report.end(),
                     [&](const ReportLine& l) { return l.text == line; });
}

// A logbook whose first diver is Marta, for the reader to find her.
Logbook logbook_of_marta() {
  Logbook book{};
  std::strcpy(book.divers[0].diver_name, "Marta");
  return book;
}

// The file's dives for each diver, as the reader gives them.
struct CsvRead {
  CsvDives file;
  std::vector<ImportedDive> dives[DIVER_CAPACITY];
};
// Collects what the reader hands out dive by dive: the second callback gets the diver's index and
// moves the dive onto that diver's list, in the order of the calls. The first, given a date order,
// has nothing to do here.
CsvRead read_csv(const std::string& csv, const Logbook& book) {
  CsvRead read;
  read.file = read_csv_dives(
      csv, book,
      {[](DateOrder) {},
       [&read](int diver, ImportedDive&& dive) { read.dives[diver].push_back(std::move(dive)); }});
  return read;
}

// Each number field that the editor changes holds the end of its range that
// the file's value lay beyond.
void expect_held_at(const DiveRecord& dive, bool above) {
  // Walks the table instead of naming fields, so a number field added to DIVE_FIELDS with an
  // editor field is checked at once. The CSV rows then need a column for it, with values past both
  // ends.
  for (const DiveField& field : DIVE_FIELDS) {
    if (field.kind != FieldKind::NUMBER || field.editor_field == FIELD_NONE) continue;
    EXPECT_EQ(dive.*field.number, above ? field.highest : field.lowest)
        << field.member << (above ? " above" : " below");
  }
}

// The header is row 1 of the report's count, so dives[0] is row 2 and dives[4] row 6. The
// parentheses after the row number stay empty here, as the file has no date or time columns.
TEST(ImportLimits, CsvNumbersGoIntoTheirFieldsWithinTheEditorsRanges) {
  const Logbook book = logbook_of_marta();
  const std::string csv =
      "diver,surface_interval_min,depth_m,bottom_time_min,weight_kg,tank_l,pressure_start_bar,"
      "pressure_end_bar,air_c,water_c,visibility_m,comment\n"
      "Marta,61,2,3,4,5,6,7,8,9,10,\n"
      "Marta,6000,100,1000,100,100,1000,1000,100,100,100,\n"
      "Marta,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,low\n"
      // Whole numbers at their own ends: held as well, without overflowing.
      "Marta,9223372036854775807,9223372036854775807,0,0,0,0,0,0,0,0,\n"
      "Marta,-9223372036854775808,-9223372036854775808,0,0,0,0,0,0,0,0,low\n";
  const CsvRead csv_read = read_csv(csv, book);
  const CsvDives& read = csv_read.file;
  ASSERT_TRUE(read.read) << read.error;
  const std::vector<ImportedDive>& dives = csv_read.dives[0];
  // Has to stop the test when it fails, since the checks below index the list up to dives[4].
  ASSERT_EQ(dives.size(), 5U);

  const DiveRecord& d = dives[0].record;
  EXPECT_EQ(d.surface_interval, 101) << "61 minutes are 1:01";
  EXPECT_EQ(d.depth, 2);
  EXPECT_EQ(d.bottom_time, 3);
  EXPECT_EQ(d.weight_belt, 4);
  EXPECT_EQ(d.tank_volume, 5);
  EXPECT_EQ(d.start_pressure, 6);
  EXPECT_EQ(d.end_pressure, 7);
  EXPECT_EQ(d.air_temperature, 8);
  EXPECT_EQ(d.water_temperature, 9);
  EXPECT_EQ(d.visibility, 10);

  expect_held_at(dives[1].record, true);
  expect_held_at(dives[2].record, false);
  // Minutes become h*100+min before they are held. For 9223372036854775807 minutes that would be
  // about 1.5e19, more than a 64-bit signed number takes, so the conversion itself must not
  // overflow on the way to 9999.
  EXPECT_EQ(dives[3].record.surface_interval, 9999);
  EXPECT_EQ(dives[3].record.depth, 99);
  EXPECT_EQ(dives[4].record.surface_interval, 0);
  EXPECT_EQ(dives[4].record.depth, 0);

  EXPECT_EQ(lines_with(read.report, "row 2 "), 0) << "nothing held in range";
  // One line for each of the ten number columns; a column held without a line, or reported twice,
  // changes the count.
  EXPECT_EQ(lines_with(read.report, "row 3 (): "), 10);
  EXPECT_EQ(lines_with(read.report, "row 4 (): "), 10);
  // The surface interval is reported as converted, not as typed: 6000 minutes are 100:00, hence
  // 10000, just past 9999. The other lines show the file's number under its column name.
  for (const char* line : {
           "Marta, row 3 (): surface interval 10000 (h*100+min) is out of the field's range; 9999 "
           "(h*100+min)",
           "Marta, row 3 (): depth_m 100 m is out of the field's range; 99 m",
           "Marta, row 3 (): pressure_end_bar 1000 bar is out of the field's range; 999 bar",
           "Marta, row 4 (): air_c -1 °C is out of the field's range; 0 °C",
       })
    EXPECT_TRUE(has_line(read.report, line)) << line;
}

// Numbers beyond what any whole number holds, as a spreadsheet may keep
// them: held at the field's end with a line that shows the file's number,
// never an overflow, never a file refused.
TEST(ImportLimits, CsvNumbersOfAnyLengthAreHeldWithALine) {
  // The 17 nines of the hours fit a 64-bit number, but times 100 they make 9999999999999999900,
  // which does not. The 20 nines of the depth do not fit even before any arithmetic. Both must
  // still appear in full in the report.
  const Logbook book = logbook_of_marta();
  const std::string csv =
      "diver,surface_interval,depth_m,bottom_time_min,air_c\n"
      "Marta,99999999999999999:00,99999999999999999999,-99999999999999999999,"
      "+00000000000000000000000000000000000021\n"
      "Marta,-99999999999999999:59,12,30,0\n";
  const CsvRead csv_read = read_csv(csv, book);
  const CsvDives& read = csv_read.file;
  ASSERT_TRUE(read.read) << read.error;
  ASSERT_EQ(csv_read.dives[0].size(), 2U);
  const DiveRecord& d = csv_read.dives[0][0].record;
  EXPECT_EQ(d.surface_interval, 9999);
  EXPECT_EQ(d.depth, 99);
  EXPECT_EQ(d.bottom_time, 0);
  EXPECT_EQ(d.air_temperature, 21) << "leading zeros are no overflow";
  EXPECT_EQ(csv_read.dives[0][1].record.surface_interval, 0);
  // The sign covers hours and minutes together: -99999999999999999:59 becomes
  // -9999999999999999959, the minutes adding to the size and not reducing it.
  for (const char* line : {
           "Marta, row 2 (): surface interval 9999999999999999900 (h*100+min) is out of the "
           "field's range; 9999 (h*100+min)",
           "Marta, row 2 (): depth_m 99999999999999999999 m is out of the field's range; 99 m",
           "Marta, row 2 (): bottom_time_min -99999999999999999999 min is out of the field's "
           "range; 0 min",
           "Marta, row 3 (): surface interval -9999999999999999959 (h*100+min) is out of the "
           "field's range; 0 (h*100+min)",
       })
    EXPECT_TRUE(has_line(read.report, line)) << line;
  EXPECT_EQ(lines_with(read.report, "air_c"), 0);
}

// The figures are converted before they are held: 600000 s are 10000 min, 0.2 m³ are 200 l,
// 150000000 Pa are 1500 bar, and 400 K are 126.85 °C. In the second dive 200 K lie below 0 °C, so
// a positive figure in the file still ends at the field's low end.
TEST(ImportLimits, UddfFiguresGoIntoTheirFieldsWithinTheEditorsRanges) {
  TempDir dir;
  // Every figure beyond its field, in the file's SI units, in one dive; and
  // below its field in the next.
  write_file("far.uddf", R"(<uddf version="3.3.0"><profiledata><repetitiongroup>
  <dive><informationbeforedive><datetime>2024-07-01T08:05</datetime>
    <airtemperature>400</airtemperature>
    <surfaceintervalbeforedive><passedtime>600000</passedtime></surfaceintervalbeforedive>
    <equipmentused><leadquantity>150</leadquantity></equipmentused></informationbeforedive>
   <tankdata><tankvolume>0.2</tankvolume><tankpressurebegin>150000000</tankpressurebegin>
    <tankpressureend>120000000</tankpressureend></tankdata>
   <informationafterdive><greatestdepth>120</greatestdepth><diveduration>60000</diveduration>
    <lowesttemperature>400</lowesttemperature><visibility>150</visibility></informationafterdive>
  </dive>
  <dive><informationbeforedive><datetime>2024-07-02T08:05</datetime>
    <airtemperature>200</airtemperature>
    <equipmentused><leadquantity>-3</leadquantity></equipmentused></informationbeforedive>
   <tankdata><tankvolume>-0.01</tankvolume><tankpressurebegin>-100000000</tankpressurebegin>
    <tankpressureend>-100000000</tankpressureend></tankdata>
   <informationafterdive><greatestdepth>-5</greatestdepth><diveduration>-600</diveduration>
    <lowesttemperature>200</lowesttemperature><visibility>-2</visibility></informationafterdive>
  </dive></repetitiongroup></profiledata></uddf>)");
  const UddfDives read = read_uddf_dives("far.uddf", DateOrder::DMY);
  ASSERT_TRUE(read.read) << read.error;
  ASSERT_EQ(read.dives.size(), 2U);

  const DiveRecord& above = read.dives[0].record;
  EXPECT_EQ(above.surface_interval, LONGEST_SURFACE_INTERVAL) << "10000 minutes";
  for (const DiveField& field : DIVE_FIELDS) {
    // The surface interval is left out because its upper end differs here: a UDDF duration stops
    // at 99:59, the last real time of that form, while the CSV import goes up to the field's 9999.
    // The second dive gives no interval at all.
    if (field.kind != FieldKind::NUMBER || field.editor_field == FIELD_NONE ||
        field.editor_field == FIELD_SURFACE_INTERVAL)
      continue;
    EXPECT_EQ(above.*field.number, field.highest) << field.member;
    EXPECT_EQ(read.dives[1].record.*field.number, field.lowest) << field.member;
  }
  const std::string dive1 = "dive 1 (2024-07-01 08:05): ";
  for (const std::string& line : {
           dive1 + "surface interval 166:40 is longer than the field takes; 99:59",
           dive1 + "depth 120 m does not fit the field; 99 m",
           dive1 + "bottom time 1000 min does not fit the field; 999 min",
           dive1 + "tank 200 l does not fit the field; 99 l",
           dive1 + "start pressure 1500 bar does not fit the field; 999 bar",
           dive1 + "end pressure 1200 bar does not fit the field; 999 bar",
           dive1 + "weight 150 kg does not fit the field; 99 kg",
           dive1 + "air temperature 126.85 °C does not fit the field; 99 °C",
           dive1 + "water temperature 126.85 °C does not fit the field; 99 °C",
           dive1 + "visibility 150 m does not fit the field; 99 m",
       })
    EXPECT_TRUE(has_line(read.report, line)) << line;
  // Nine and not ten, as the second dive has no surfaceintervalbeforedive, and a figure that is
  // absent gets no line.
  EXPECT_EQ(lines_with(read.report, "dive 2 (2024-07-02 08:05): "), 9);
}

}  // namespace
