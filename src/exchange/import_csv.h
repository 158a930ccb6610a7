// Reading the dives of a CSV file as `tavro export csv` writes it: the
// columns found by their header names, in any order, unknown ones passed
// over. The diver column picks the log; date, time and location are the
// logbook's texts without their prefixes. A dive stands in time where its
// date text and date_iso agree (a date text that does not read, or reads as
// another day, places it after the dive before it, as the log will).
// The figures of the file (groups, residual nitrogen time, off-table words)
// are not read: the merge works them out again; nor is its complete column:
// a dive is complete by the one rule of the logbook.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/logbook.h"
#include "exchange/dive_values.h"
#include "exchange/import_merge.h"

// Where the dives of the file go, as they are read.
struct CsvDiveSink {
  // Before the first dive: the order of the numbers in the file's date
  // texts. Once more, where the rows show another order than dmy beside
  // date_iso: the dives given so far count for nothing then, and all of
  // them come again.
  std::function<void(DateOrder order)> begin;
  // Each dive, in the file's order, for the log of the diver (0 or 1).
  std::function<void(int diver, ImportedDive&& dive)> take;
};

struct CsvDives {
  bool read = false;  // false: error says why
  std::string error;
  DateOrder order = DateOrder::DMY;   // the date texts' order
  int left_out[DIVER_CAPACITY] = {};  // each diver's dives left out, with a line
  ImportReport report;                // a line for each value changed on the way
};

// The rows of csv for the divers of book. Its date texts are read in the
// order under which most of them read as their date_iso (dmy where none
// does): the file is read in dmy, and read again where it shows another. A
// file that is no such CSV, or a row that cannot be read, ends the reading
// with error set (the dives given to the sink before it count for nothing
// then).
CsvDives read_csv_dives(const std::string& csv, const Logbook& book, const CsvDiveSink& sink);
