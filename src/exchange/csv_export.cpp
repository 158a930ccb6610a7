/*
 * Writes a logbook as CSV text, a header and then one row per dive, diver by diver. A single
 * column table drives both: csv_header takes the names from it and row calls its value functions
 * in the same order, so names and values cannot drift apart. Every value passes through csv_field,
 * which quotes where needed.
 */
#include "exchange/csv_export.h"

#include <vector>

#include "core/cp437.h"
#include "core/dive_fields.h"
#include "exchange/dive_values.h"

namespace {

constexpr const char ROW_END[] = "\r\n";

std::string joined(const std::vector<std::string>& words, const char* between) {
  std::string text;
  for (const std::string& w : words) {
    if (!text.empty()) text += between;
    text += w;
  }
  return text;
}

std::string number(int n) {
  return std::to_string(n);
}

// Being constexpr, this lets the column table be built at compile time.
constexpr const DiveField* field(int editor_field) {
  return &editor_dive_field(editor_field);
}

// Stands in the name's place for columns with a field; csv_column_name does not look at it there.
constexpr const char* OWN = "";

// The order here is the order of the columns in the output. An entry either points to a field,
// whose csv_column is the name, or has a null field and brings its own name.
constexpr CsvColumn COLUMNS[] = {
    {nullptr, CSV_DIVER_COLUMN, [](const CsvRow& r) { return r.diver; }},
    {nullptr, "dive", [](const CsvRow& r) { return number(r.dive.number); }},
    {&field_of(&DiveRecord::edit_state), OWN,
     [](const CsvRow& r) { return std::string(r.dive.complete ? "yes" : "no"); }},
    {field(FIELD_DATE), OWN, [](const CsvRow& r) { return r.dive.date; }},
    {nullptr, CSV_DATE_ISO_COLUMN,
     [](const CsvRow& r) { return r.dive.date_read ? iso_date(*r.dive.date_read) : ""; }},
    {field(FIELD_TIME_OF_DAY), OWN, [](const CsvRow& r) { return r.dive.time; }},
    {field(FIELD_LOCATION), OWN, [](const CsvRow& r) { return r.dive.location; }},
    {field(FIELD_SURFACE_INTERVAL), OWN,
     [](const CsvRow& r) {
       // Goes by way of minutes: a stored 130 becomes 90 and is shown as "1:30"; the column after
       // it gives the plain 90.
       return minutes_as_hours(surface_interval_minutes(r.dive.surface_interval));
     }},
    {nullptr, CSV_INTERVAL_MINUTES_COLUMN,
     [](const CsvRow& r) { return number(surface_interval_minutes(r.dive.surface_interval)); }},
    {field(FIELD_DEPTH), OWN, [](const CsvRow& r) { return number(r.dive.depth); }},
    {field(FIELD_BOTTOM_TIME), OWN, [](const CsvRow& r) { return number(r.dive.bottom_time); }},
    {&field_of(&DiveRecord::group_before), OWN,
     [](const CsvRow& r) { return r.dive.group_start.shown; }},
    {&field_of(&DiveRecord::residual_nitrogen_time), OWN,
     [](const CsvRow& r) { return r.dive.residual_nitrogen_time; }},
    {&field_of(&DiveRecord::group_after), OWN,
     [](const CsvRow& r) { return r.dive.group_end.shown; }},
    {nullptr, "off_table", [](const CsvRow& r) { return joined(r.dive.off_table, "; "); }},
    {field(FIELD_BUDDY), OWN, [](const CsvRow& r) { return r.dive.buddy; }},
    {field(FIELD_WEIGHT_BELT), OWN, [](const CsvRow& r) { return number(r.dive.weight); }},
    {field(FIELD_TANK_VOLUME), OWN, [](const CsvRow& r) { return number(r.dive.tank_volume); }},
    {field(FIELD_START_PRESSURE), OWN,
     [](const CsvRow& r) { return number(r.dive.start_pressure); }},
    {field(FIELD_END_PRESSURE), OWN, [](const CsvRow& r) { return number(r.dive.end_pressure); }},
    {field(FIELD_SUIT), OWN, [](const CsvRow& r) { return r.dive.suit; }},
    {field(FIELD_AIR_TEMPERATURE), OWN,
     [](const CsvRow& r) { return number(r.dive.air_temperature); }},
    {field(FIELD_WATER_TEMPERATURE), OWN,
     [](const CsvRow& r) { return number(r.dive.water_temperature); }},
    {field(FIELD_VISIBILITY), OWN, [](const CsvRow& r) { return number(r.dive.visibility); }},
    {field(FIELD_COMMENT), OWN, [](const CsvRow& r) { return r.dive.comment; }},
};

std::string row(const CsvRow& values) {
  std::string text;
  for (const CsvColumn& column : COLUMNS) {
    // Compares positions instead of testing for empty text: if the first value is empty, its comma
    // must still be written or all later values would move one column to the left.
    if (&column != COLUMNS) text += ',';
    text += csv_field(column.value(values));
  }
  return text + ROW_END;
}

}  // namespace

// By hand, not with libcsv's writer: that quotes every field, this only those that need it.
std::string csv_field(const std::string& value) {
  // Only a comma, a quote or a line end calls for quoting. Quotes inside are doubled, so 5" hose
  // becomes "5"" hose".
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string quoted = "\"";
  for (const char c : value) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::span<const CsvColumn> csv_columns() {
  return COLUMNS;
}

const char* csv_column_name(const CsvColumn& column) {
  return column.field != nullptr ? column.field->csv_column : column.own_name;
}

std::string csv_header() {
  std::string header;
  for (const CsvColumn& column : COLUMNS) {
    // Testing the text is enough here as long as the first column's name is not empty.
    if (!header.empty()) header += ',';
    header += csv_column_name(column);
  }
  return header;
}

std::string csv_of_logbook(const Logbook& book, DateOrder order) {
  std::string csv = csv_header() + ROW_END;
  for (int diver = 0; diver < DIVER_CAPACITY; ++diver) {
    const DiverLog& log = book.divers[diver];
    // The name is converted once per diver and repeated in each of that diver's rows. A diver
    // without logged dives adds no row, and a logbook without any still gives the header.
    const std::string name = utf8_of_cp437(log.diver_name, NAME_SIZE);
    for (const DiveValues& v : logged_dives(log, order)) csv += row({name, v});
  }
  return csv;
}
