// The in-memory logbook: two divers' logs side by side and the view state of
// the logbook screen. One instance lives for the whole run; nothing is ever
// allocated per dive.
#pragma once

#include <cstdint>

constexpr int DIVER_CAPACITY = 2;
constexpr int DIVE_CAPACITY = 100;
constexpr int NAME_SIZE = 40;  // 39 characters and the terminator
// A log gets the fresh empty card for its next dive behind its last one only
// while it holds fewer dives than this: a log of 99 dives gets none.
constexpr int CARD_LIMIT = DIVE_CAPACITY - 1;
// The logbook screen shows this many dives of each log, from first_visible on.
constexpr int VISIBLE_CARDS = 3;

// The configuration file that names the table set and the two divers.
inline constexpr const char CONFIGURATION_FILE_NAME[] = "tavro.cfg";

// Sizes of the text fields, terminator included.
constexpr int SHORT_TEXT_SIZE = 13;    // location, date, time of day: 12 characters
constexpr int MEDIUM_TEXT_SIZE = 24;   // buddy, suit: 23 characters
constexpr int COMMENT_TEXT_SIZE = 94;  // comment: 93 characters

// edit_state values outside the editor. While the editor runs the word holds
// the current field number, plus EDIT_STATE_NEW when the dive was new.
constexpr int16_t EDIT_STATE_FREE = -1;
constexpr int16_t EDIT_STATE_COMPLETE = 0;
constexpr int16_t EDIT_STATE_NEW = 256;

// The editor's field numbers. The dive card, the side panel and the details
// panel highlight the field whose number they are given; FIELD_NONE (0) is
// no field, and 1 is never used.
constexpr int FIELD_NONE = 0;
constexpr int FIELD_SURFACE_INTERVAL = 2;
constexpr int FIELD_DEPTH = 3;
constexpr int FIELD_BOTTOM_TIME = 4;
constexpr int FIELD_LOCATION = 5;
constexpr int FIELD_DATE = 6;
constexpr int FIELD_TIME_OF_DAY = 7;
constexpr int FIELD_BUDDY = 8;
constexpr int FIELD_WEIGHT_BELT = 9;
constexpr int FIELD_TANK_VOLUME = 10;
constexpr int FIELD_START_PRESSURE = 11;
constexpr int FIELD_END_PRESSURE = 12;
constexpr int FIELD_SUIT = 13;
constexpr int FIELD_AIR_TEMPERATURE = 14;
constexpr int FIELD_WATER_TEMPERATURE = 15;
constexpr int FIELD_VISIBILITY = 16;
constexpr int FIELD_COMMENT = 17;
// The editor steps through them as a ring, from the first to the last.
constexpr int FIRST_FIELD = FIELD_SURFACE_INTERVAL;
constexpr int LAST_FIELD = FIELD_COMMENT;

struct DiveRecord {
  int16_t surface_interval;        // hours * 100 + minutes
  int16_t residual_nitrogen_time;  // minutes; 999 when off the table
  int16_t depth;                   // metres
  int16_t bottom_time;             // minutes
  int16_t edit_state;
  char group_before;
  char group_after;
  char location[SHORT_TEXT_SIZE];
  char date[SHORT_TEXT_SIZE];
  char time_of_day[SHORT_TEXT_SIZE];
  char buddy[MEDIUM_TEXT_SIZE];
  int16_t tank_volume;     // litres
  int16_t start_pressure;  // bar
  int16_t end_pressure;    // bar
  char suit[MEDIUM_TEXT_SIZE];
  int16_t weight_belt;        // kg
  int16_t air_temperature;    // degrees Celsius
  int16_t water_temperature;  // degrees Celsius
  int16_t visibility;         // metres
  char comment[COMMENT_TEXT_SIZE];
};

struct DiverLog {
  char diver_name[NAME_SIZE];
  int16_t dive_count;
  int16_t first_visible;
  DiveRecord dives[DIVE_CAPACITY];
};

struct Logbook {
  DiverLog divers[DIVER_CAPACITY];
  int16_t diver_count;
  int16_t current_diver;
  int16_t cursor_column;
  char table_name[NAME_SIZE];
};

// The one logbook of the program.
extern Logbook logbook;

// Reset at start-up: both logs empty, every slot free, diver 0 current.
void init_logbook();

// Overwrites one slot with a fresh empty dive; changes nothing else.
void init_empty_dive(int diver, int slot);
// Overwrites the record with a fresh empty dive: every number 0, new, no
// group before it, the group after it not worked out, the texts empty but
// for the prefixes of location, date and time of day.
void init_empty_dive(DiveRecord& dive);

// The dive under the cursor: first_visible + cursor_column of the current diver.
int cursor_slot();
DiverLog& current_log();

inline bool is_free_slot(const DiveRecord& dive) {
  return dive.edit_state < 0;
}
inline bool is_new_dive(const DiveRecord& dive) {
  return dive.edit_state >= EDIT_STATE_NEW;
}
inline int edit_field_of(const DiveRecord& dive) {
  return dive.edit_state & 255;
}
// Whether the dive is complete: its surface interval, depth and bottom time
// are all not 0 (slot 0 is tested the same way, although its surface
// interval is never used).
inline bool is_complete_dive(const DiveRecord& dive) {
  return dive.surface_interval != 0 && dive.depth != 0 && dive.bottom_time != 0;
}

inline int16_t min_int(int16_t a, int16_t b) {
  return a < b ? a : b;
}
inline int16_t max_int(int16_t a, int16_t b) {
  return a > b ? a : b;
}
// lo wins when hi is below lo: limit_int(5, 0, -2) is 0.
inline int16_t limit_int(int16_t v, int16_t lo, int16_t hi) {
  return max_int(min_int(v, hi), lo);
}

// Ins and Del of the logbook screen, on the cursor slot of the current diver.
void insert_dive();
void delete_dive();
