// The fields of a dive, each described once: the member that holds it, the
// range the editor keeps it in, its number in the editor, the prefix that a
// fresh dive's text begins with, its label on the screens, its column in the
// CSV files, and how messages name it and its unit. The editor, the details
// panel, the exports, the imports and the comparisons of dives all read this
// table. It is constant data: nothing is allocated.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/cp437.h"
#include "core/logbook.h"

enum class FieldKind {
  NUMBER,  // a 16-bit number
  GROUP,   // a pressure group character
  TEXT,    // code page 437 text ending in a zero byte
};

// The range of a number that nothing but its 16 bits limits: the figures
// that the recalculation works out and the edit state, taken from a data
// file as they are.
constexpr int NO_LOWEST = INT16_MIN;
constexpr int NO_HIGHEST = INT16_MAX;

struct DiveField {
  const char* member;  // the DiveRecord member's name, "surface_interval"
  FieldKind kind;
  int16_t DiveRecord::*number = nullptr;  // a NUMBER
  char DiveRecord::*group = nullptr;      // a GROUP
  std::size_t text_offset = 0;            // a TEXT: where in the record it begins
  int text_size = 0;                      // a TEXT: its bytes, the terminator included
  // A number's range, which the editor and the imports keep it in; a text's
  // length, from 0 to the characters it holds.
  int lowest = 0;
  int highest = 0;
  int editor_field = FIELD_NONE;  // FIELD_NONE: the editor does not change it
  const char* prefix = "";        // what a fresh dive's text begins with
  const char* label = "";         // code page 437, as the screens show it; "" where they show none
  const char* csv_column = "";    // the column of the CSV files
  const char* name = "";          // how messages name it: "bottom time"
  const char* unit = "";          // code page 437: "°C"; "" for none
};

// In the order of the record's members.
inline constexpr DiveField DIVE_FIELDS[] = {
    {.member = "surface_interval",
     .kind = FieldKind::NUMBER,
     .number = &DiveRecord::surface_interval,
     .highest = 9999,
     .editor_field = FIELD_SURFACE_INTERVAL,
     .csv_column = "surface_interval",
     .name = "surface interval",
     .unit = "(h*100+min)"},
    {.member = "residual_nitrogen_time",
     .kind = FieldKind::NUMBER,
     .number = &DiveRecord::residual_nitrogen_time,
     .lowest = NO_LOWEST,
     .highest = NO_HIGHEST,
     .csv_column = "residual_nitrogen_time_min",
     .name = "residual nitrogen time",
     .unit = "min"},
    {.member = "depth",
     .kind = FieldKind::NUMBER,
     .number = &DiveRecord::depth,
     .highest = 99,
     .editor_field = FIELD_DEPTH,
     .csv_column = "depth_m",
     .name = "depth",
     .unit = "m"},
    {.member = "bottom_time",
     .kind = FieldKind::NUMBER,
     .number = &DiveRecord::bottom_time,
     .highest = 999,
     .editor_field = FIELD_BOTTOM_TIME,
     .csv_column = "bottom_time_min",
     .name = "bottom time",
     .unit = "min"},
    {.member = "edit_state",
     .kind = FieldKind::NUMBER,
     .number = &DiveRecord::edit_state,
     .lowest = NO_LOWEST,
     .highest = NO_HIGHEST,
     .csv_column = "complete",
     .name = "edit state"},
    {.member = "group_before",
     .kind = FieldKind::GROUP,
     .group = &DiveRecord::group_before,
     .csv_column = "group_start",
     .name = "start group"},
    {.member = "group_after",
     .kind = FieldKind::GROUP,
     .group = &DiveRecord::group_after,
     .csv_column = "group_end",
     .name = "end group"},
    {.member = "location",
     .kind = FieldKind::TEXT,
     .text_offset = offsetof(DiveRecord, location),
     .text_size = sizeof(DiveRecord::location),
     .highest = sizeof(DiveRecord::location) - 1,
     .editor_field = FIELD_LOCATION,
     .prefix = "lc: ",
     .csv_column = "location",
     .name = "location"},
    {.member = "date",
     .kind = FieldKind::TEXT,
     .text_offset = offsetof(DiveRecord, date),
     .text_size = sizeof(DiveRecord::date),
     .highest = sizeof(DiveRecord::date) - 1,
     .editor_field = FIELD_DATE,
     .prefix = "dt: ",
     .csv_column = "date",
     .name = "date"},
    {.member = "time_of_day",
     .kind = FieldKind::TEXT,
     .text_offset = offsetof(DiveRecord, time_of_day),
     .text_size = sizeof(DiveRecord::time_of_day),
     .highest = sizeof(DiveRecord::time_of_day) - 1,
     .editor_field = FIELD_TIME_OF_DAY,
     .prefix = "tm: ",
     .csv_column = "time",
     .name = "time of day"},
    {.member = "buddy",
     .kind = FieldKind::TEXT,
     .text_offset = offsetof(DiveRecord, buddy),
     .text_size = sizeof(DiveRecord::buddy),
     .highest = sizeof(DiveRecord::buddy) - 1,
     .editor_field = FIELD_BUDDY,
     .label = "Buddy:",
     .csv_column = "buddy",
     .name = "buddy"},
    {.member = "tank_volume",
     .kind = FieldKind::NUMBER,
     .number = &DiveRecord::tank_volume,
     .highest = 99,
     .editor_field = FIELD_TANK_VOLUME,
     .label = "Tank:",
     .csv_column = "tank_l",
     .name = "tank",
     .unit = "l"},
    {.member = "start_pressure",
     .kind = FieldKind::NUMBER,
     .number = &DiveRecord::start_pressure,
     .highest = 999,
     .editor_field = FIELD_START_PRESSURE,
     .label = "Start:",
     .csv_column = "pressure_start_bar",
     .name = "start pressure",
     .unit = "bar"},
    {.member = "end_pressure",
     .kind = FieldKind::NUMBER,
     .number = &DiveRecord::end_pressure,
     .highest = 999,
     .editor_field = FIELD_END_PRESSURE,
     .label = "end:",
     .csv_column = "pressure_end_bar",
     .name = "end pressure",
     .unit = "bar"},
    {.member = "suit",
     .kind = FieldKind::TEXT,
     .text_offset = offsetof(DiveRecord, suit),
     .text_size = sizeof(DiveRecord::suit),
     .highest = sizeof(DiveRecord::suit) - 1,
     .editor_field = FIELD_SUIT,
     .label = "Suit:",
     .csv_column = "suit",
     .name = "suit"},
    {.member = "weight_belt",
     .kind = FieldKind::NUMBER,
     .number = &DiveRecord::weight_belt,
     .highest = 99,
     .editor_field = FIELD_WEIGHT_BELT,
     .label = "Weightbelt:",
     .csv_column = "weight_kg",
     .name = "weight",
     .unit = "kg"},
    {.member = "air_temperature",
     .kind = FieldKind::NUMBER,
     .number = &DiveRecord::air_temperature,
     .highest = 99,
     .editor_field = FIELD_AIR_TEMPERATURE,
     .label = "Temp. air:",
     .csv_column = "air_c",
     .name = "air temperature",
     .unit = "°C"_cp},
    {.member = "water_temperature",
     .kind = FieldKind::NUMBER,
     .number = &DiveRecord::water_temperature,
     .highest = 99,
     .editor_field = FIELD_WATER_TEMPERATURE,
     .label = "water:",
     .csv_column = "water_c",
     .name = "water temperature",
     .unit = "°C"_cp},
    {.member = "visibility",
     .kind = FieldKind::NUMBER,
     .number = &DiveRecord::visibility,
     .highest = 99,
     .editor_field = FIELD_VISIBILITY,
     .label = "Visibility:",
     .csv_column = "visibility_m",
     .name = "visibility",
     .unit = "m"},
    {.member = "comment",
     .kind = FieldKind::TEXT,
     .text_offset = offsetof(DiveRecord, comment),
     .text_size = sizeof(DiveRecord::comment),
     .highest = sizeof(DiveRecord::comment) - 1,
     .editor_field = FIELD_COMMENT,
     .label = "Comment:",
     .csv_column = "comment",
     .name = "comment"},
};

// The field that the editor edits as field number `number`; null for a
// number that names none.
constexpr const DiveField* find_editor_field(int number) {
  if (number == FIELD_NONE) return nullptr;
  for (const DiveField& field : DIVE_FIELDS)
    if (field.editor_field == number) return &field;
  return nullptr;
}
// The same for one of the sixteen numbers, FIELD_SURFACE_INTERVAL to
// FIELD_COMMENT; in a constant expression any other number does not compile.
constexpr const DiveField& editor_dive_field(int number) {
  return *find_editor_field(number);
}

// The field of a number or a group member; every one has its row (in a
// constant expression, a member without one does not compile).
constexpr const DiveField& field_of(int16_t DiveRecord::*number) {
  const DiveField* found = nullptr;
  for (const DiveField& field : DIVE_FIELDS)
    if (field.kind == FieldKind::NUMBER && field.number == number) found = &field;
  return *found;
}
constexpr const DiveField& field_of(char DiveRecord::*group) {
  const DiveField* found = nullptr;
  for (const DiveField& field : DIVE_FIELDS)
    if (field.kind == FieldKind::GROUP && field.group == group) found = &field;
  return *found;
}

// A text field of a dive, at the table's place in the record.
inline char* text_of(DiveRecord& dive, const DiveField& field) {
  return reinterpret_cast<char*>(&dive) + field.text_offset;
}
inline const char* text_of(const DiveRecord& dive, const DiveField& field) {
  return reinterpret_cast<const char*>(&dive) + field.text_offset;
}

// The text of a text field after its prefix, where it begins with it (the
// prefix is ordinary text: the user may have removed it).
const char* text_after_prefix(const DiveRecord& dive, const DiveField& field);
// Whether a text field holds nothing that was typed: it is empty or only its
// prefix.
bool holds_no_typed_text(const DiveRecord& dive, const DiveField& field);

// Whether two dives hold the same in the field: the number, the group, or
// the text up to its terminator.
bool field_equal(const DiveRecord& a, const DiveRecord& b, const DiveField& field);
// Whether two dives hold the same in every field.
bool dives_equal(const DiveRecord& a, const DiveRecord& b);
// Whether they hold the same in every field that the editor changes, the
// one numbered `except` aside (FIELD_NONE: none).
bool typed_fields_equal(const DiveRecord& a, const DiveRecord& b, int except);
// A hash of the same fields: dives that typed_fields_equal takes for equal
// have the same hash.
uint64_t typed_fields_hash(const DiveRecord& dive, int except);
