// Every logged dive of both divers as CSV (RFC 4180): a header row, one row
// per dive, commas between the fields, CRLF after each row, a field that
// holds a comma, a quote or a line end in quotes with its quotes doubled.
#pragma once

#include <span>
#include <string>

#include "core/dive_fields.h"
#include "core/logbook.h"
#include "exchange/dive_values.h"

// One dive as a row: the diver's name and the dive.
struct CsvRow {
  const std::string& diver;
  const DiveValues& dive;
};

// A column of the CSV files: a field of the dive, under the field's column
// name, or one of the export's own (the diver, the dive's number, the date
// in ISO form, ...); and its value in a dive's row.
struct CsvColumn {
  const DiveField* field;  // null for one of the export's own
  const char* own_name;    // the name of such a column
  std::string (*value)(const CsvRow& row);
};

// The export's own columns that the import reads.
inline constexpr char CSV_DIVER_COLUMN[] = "diver";
inline constexpr char CSV_DATE_ISO_COLUMN[] = "date_iso";
inline constexpr char CSV_INTERVAL_MINUTES_COLUMN[] = "surface_interval_min";

// The columns, in their order.
std::span<const CsvColumn> csv_columns();
const char* csv_column_name(const CsvColumn& column);
// The header row's column names, in order, separated by commas.
std::string csv_header();

// One field as it stands in a row.
std::string csv_field(const std::string& value);

std::string csv_of_logbook(const Logbook& book, DateOrder order);
