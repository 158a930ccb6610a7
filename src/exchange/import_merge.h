// Bringing dives from another file into one diver's log: the dives as read
// (from UDDF or CSV), their texts turned into code page 437, and the merge
// into the log in date and time order, with the surface intervals worked
// out where the file gives none and the chain recalculated.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/dive_fields.h"
#include "core/logbook.h"
#include "exchange/calendar.h"
#include "exchange/dive_values.h"

// One dive from the file, before the merge.
struct ImportedDive {
  // The fields as they go into the log: numbers, texts with their prefixes.
  // The three figures are worked out by the merge.
  DiveRecord record;
  std::string label;  // how the report names the dive: "dive 3 (2024-06-03 09:40)"
  // Its place in time. A dive without a date is placed after the dive before
  // it in the file; time_known tells whether the minute is known.
  bool date_known = false;
  bool time_known = false;
  LocalSeconds start = 0;  // with date_known: the start (00:00 when the time is unknown)
  std::optional<double> duration_seconds;
  // The file gave the surface interval; otherwise the merge works it out.
  bool interval_given = false;
  // The file says whether the dive is complete; otherwise the editor's test.
  std::optional<bool> complete;
};

// Numbers of a file beyond every field's range are held at plus or minus
// this before they become whole numbers, so that no conversion overflows;
// every range check still refuses them.
constexpr double WHOLE_NUMBER_LIMIT = 1e15;
// A finite number of the file as a whole number, rounded toward minus
// infinity, held within WHOLE_NUMBER_LIMIT.
long long whole_number_below(double value);

// A text from the file (UTF-8) as a field of the log: characters that code
// page 437 has are kept, others become their closest ASCII form or '?', line
// ends and other control characters become blanks, and the result is cut to
// limit bytes after the prefix. Each replacement and cut is a line of the
// report: "LABEL: FIELD ...". With collapse, runs of white space become one
// blank and blanks at both ends are dropped (for XML text).
void set_text_field(char* field, int limit, const std::string& prefix, const std::string& utf8,
                    bool collapse, const std::string& label, const char* field_name,
                    std::vector<std::string>& report);

// A value of the file as a report shows it: on one line, white space runs
// and control characters as one blank, cut after 60 bytes with "...".
std::string one_line(const std::string& text);

// A number from the file into a number field, within its range; a value
// outside it is clamped, with a line of the report that names the field as
// field_name and gives its unit.
int16_t clamped_field(long long value, const DiveField& field, const char* field_name,
                      const std::string& label, std::vector<std::string>& report);

// What a merge did to one log.
struct MergeResult {
  int imported = 0;
  int already_logged = 0;
  bool fits = true;  // false: the merged log would hold more than 100 dives; nothing changed
  int room = 0;      // with !fits: how many more dives the log takes
  std::vector<std::string> report;
};

// Merges the dives into the diver's log of the logbook and recalculates the
// chain from the first dive that changed. A dive whose date and time of day
// equal a logged dive's (to the minute), or whose fields all equal one's
// (the surface interval aside), is that dive and is skipped. The dates of the logged dives are read
// in the given order. The fresh empty card at the end of the log stays last (a log without one gets
// one when there is room).
MergeResult merge_dives(int diver, const std::vector<ImportedDive>& dives, DateOrder order);
