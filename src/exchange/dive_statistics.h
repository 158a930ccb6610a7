// The figures of a diver's logged dives that tavro stats prints and the
// printed summary shows: counts, the total bottom time, the records, the
// first and the last date that could be read. Each figure is worked out once
// here and set out as label and value lines for both.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "exchange/dive_values.h"

struct DiveStatistics {
  int dives = 0;
  int complete = 0;
  int off_tables = 0;  // dives with a figure off the tables
  long bottom_time = 0;
  // The record dives, the first of equals; nothing for a log without dives.
  // The water temperatures count only where one was typed (0 is the editor's
  // empty value).
  std::optional<DiveValues> deepest, longest, coldest_water, warmest_water;
  std::optional<CalendarDate> first_date, last_date;
  // The location (without blanks around it) that the most dives name, of
  // equals the one the log names first, and how many; empty when no dive
  // names one.
  std::string most_dived_location;
  int most_dived_count = 0;
  // The different buddy texts (without blanks around them).
  int buddies = 0;
};

DiveStatistics dive_statistics(const std::vector<DiveValues>& dives);

struct StatisticsLine {
  std::string label;  // "Dives logged:"
  std::string value;  // "6 (5 complete, 1 incomplete)"
};

// The figures as lines, in the order tavro stats prints them; a figure a log
// without dives lacks is "-".
std::vector<StatisticsLine> statistics_lines(const DiveStatistics& statistics);
