// Reading the dives of a CSV file as `tavro export csv` writes it: the
// columns found by their header names, in any order, unknown ones passed
// over. The diver column picks the log; date, time and location are the
// logbook's texts without their prefixes. A dive stands in time where its
// date text and date_iso agree (a date text that does not read, or reads as
// another day, places it after the dive before it, as the log will).
// The figures of the file (groups, residual nitrogen time, off-table words)
// are not read: the merge works them out again.
#pragma once

#include <string>
#include <vector>

#include "core/logbook.h"
#include "exchange/dive_values.h"
#include "exchange/import_merge.h"

struct CsvDives {
  bool read = false;  // false: error says why
  std::string error;
  std::vector<ImportedDive> dives[DIVER_CAPACITY];  // each diver's, in the file's order
  // The order of the numbers in the date texts, as the file shows it beside
  // date_iso (dmy where it shows none).
  DateOrder order = DateOrder::DMY;
  std::vector<std::string> report;
};

// The rows of csv for the divers of book.
CsvDives read_csv_dives(const std::string& csv, const Logbook& book);
