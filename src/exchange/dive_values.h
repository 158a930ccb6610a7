// A logged dive as the exports and the statistics show it: its texts in
// UTF-8 without the editor's prefixes, its date and time read where they can
// be, and its figures with the off-table results in words.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/logbook.h"
#include "exchange/calendar.h"

// A group value as the exports show it: the letter, "-" for no group held,
// empty for one not worked out and for an off-table result (off then holds
// what was off, in words).
struct GroupValue {
  std::string shown;
  std::string off;
};
GroupValue group_value(char group);

struct DiveValues {
  int number;  // the dive's number in the log: slot + 1
  bool complete;
  std::string date;  // as typed, without the "dt: " prefix
  std::optional<CalendarDate> date_read;
  std::string time;  // as typed, without "tm: "
  std::optional<TimeOfDay> time_read;
  std::string location;  // without "lc: "
  std::string buddy;
  std::string suit;
  std::string comment;
  int surface_interval;  // hours * 100 + minutes, as stored
  int depth;
  int bottom_time;
  GroupValue group_start;
  std::string residual_nitrogen_time;  // minutes; empty when off Table 3
  GroupValue group_end;
  std::vector<std::string> off_table;  // each figure off the tables, in words
  int weight;
  int tank_volume;
  int start_pressure;
  int end_pressure;
  int air_temperature;
  int water_temperature;
  int visibility;
};

// "no entry in Table 3": the residual nitrogen time's off-table words.
extern const char RNT_OFF_TABLE_WORDS[];

// Whether the slot holds a logged dive, the one rule for every command. A
// slot is no dive when it is free, or when it is new or incomplete and holds
// nothing the user typed: surface interval, depth, bottom time and every
// other number 0, the texts empty or only their prefixes. Its groups and
// residual nitrogen time do not count, since the recalculation gives the
// empty card behind the last dive figures of its own. Every other slot is
// a dive.
bool is_logged_dive(const DiveRecord& dive);

// The logged dives of a log, in log order: those of slots 0 to dive_count - 1
// that is_logged_dive takes for dives.
std::vector<DiveValues> logged_dives(const DiverLog& log, DateOrder order);
