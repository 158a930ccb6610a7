// A logged dive as the exports and the statistics show it: its texts in
// UTF-8 without the editor's prefixes, its date and time read where they can
// be, and its figures with the off-table results in words.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/logbook.h"

// How the numbers of a date written D.M.YY (and the other numeric forms) are
// ordered.
enum class DateOrder { DMY, MDY, YMD };

struct CalendarDate {
  int year, month, day;
};

struct TimeOfDay {
  int hour, minute;
};

// D.M.YY, D.M.YYYY, D/M/YY, D/M/YYYY (the numbers in the given order; in
// ymd order also YY-MM-DD) or YYYY-MM-DD, blanks around it allowed.
// Two-digit years 69-99 are 19xx, 00-68 20xx. Nothing for any other text or a day that does not
// exist.
std::optional<CalendarDate> read_date(const std::string& text, DateOrder order);
// H:MM or H.MM, hours 0-23, blanks around it allowed.
std::optional<TimeOfDay> read_time(const std::string& text);

std::string iso_date(const CalendarDate& date);  // YYYY-MM-DD

// The text without the blanks at either end.
std::string trimmed(const std::string& text);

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

// The surface interval as h:mm and in minutes.
std::string surface_interval_text(int surface_interval);
int surface_interval_minutes(int surface_interval);
// Minutes as h:mm.
std::string minutes_as_hours(long minutes);
