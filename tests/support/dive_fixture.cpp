/*
 * Builds dives for tests, puts them straight into the global logbook, compares and describes them,
 * and produces the text of a data file. Comparing and describing walk the same three tables of
 * numbers, groups and texts, so a field left out of its table is neither compared nor shown.
 * same_dive and dive_differences look at values, and at texts up to their terminator, while
 * same_record_bytes looks at the raw memory. block_text spells out the order of a data file
 * itself, which differs from the order of the tables.
 */
#include "tests/support/dive_fixture.h"

#include <cstdio>
#include <cstring>

DiveRecord make_dive(int surface_interval, int residual_nitrogen_time, int depth, int bottom_time,
                     int edit_state, char group_before, char group_after) {
  // Value initialisation zeroes every field that is not set below.
  DiveRecord d{};
  d.surface_interval = static_cast<int16_t>(surface_interval);
  d.residual_nitrogen_time = static_cast<int16_t>(residual_nitrogen_time);
  d.depth = static_cast<int16_t>(depth);
  d.bottom_time = static_cast<int16_t>(bottom_time);
  d.edit_state = static_cast<int16_t>(edit_state);
  d.group_before = group_before;
  d.group_after = group_after;
  std::strcpy(d.location, "lc: ");
  std::strcpy(d.date, "dt: ");
  std::strcpy(d.time_of_day, "tm: ");
  return d;
}

DiveRecord fresh_dive() {
  return make_dive(0, 0, 0, 0, EDIT_STATE_NEW);
}

// The remainders keep the groups within the letters while surface_interval goes on growing, so
// dives stay different after a group repeats. k = 25 gives surface_interval 155, depth 23,
// group_before 'Z' and group_after 'D'.
DiveRecord complete_dive(int k) {
  DiveRecord d{};
  d.surface_interval = static_cast<int16_t>(130 + k);
  d.residual_nitrogen_time = static_cast<int16_t>(12 + k);
  d.depth = static_cast<int16_t>(18 + k % 20);
  d.bottom_time = static_cast<int16_t>(35 + k);
  d.edit_state = EDIT_STATE_COMPLETE;
  d.group_before = static_cast<char>('A' + k % 26);
  d.group_after = static_cast<char>('C' + k % 24);
  std::strcpy(d.location, " Dahab  ");
  std::snprintf(d.date, sizeof d.date, "%02d.05.1998", k % 31 + 1);
  std::strcpy(d.time_of_day, "10:30");
  std::strcpy(d.buddy, "  Anna Berg ");
  d.tank_volume = 12;
  d.start_pressure = 200;
  d.end_pressure = static_cast<int16_t>(50 + k);
  std::strcpy(d.suit, "7mm \xFF wet");
  d.weight_belt = 8;
  d.air_temperature = 28;
  d.water_temperature = 24;
  d.visibility = 30;
  std::snprintf(d.comment, sizeof d.comment, "dive %d: reef, turtle \xFF\xFF ", k + 1);
  return d;
}

DiveRecord extreme_dive() {
  DiveRecord d{};
  d.surface_interval = -32768;
  d.residual_nitrogen_time = 999;
  d.depth = 32767;
  d.bottom_time = -1;
  d.edit_state = 259;
  d.group_before = 25;
  d.group_after = 15;
  std::strcpy(d.location, " 12345678901");
  std::strcpy(d.date, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF");
  std::strcpy(d.time_of_day, "           x");
  // The buddy, suit and comment come to 23, 23 (2 + 19 + 2) and 93 (1 + 91 + 1) bytes. strcpy adds
  // the terminator, so each field must have room for one byte more.
  std::strcpy(d.buddy, std::string(23, '\xFF').c_str());
  d.tank_volume = -5;
  d.start_pressure = 0;
  d.end_pressure = 32767;
  std::strcpy(d.suit, ("  " + std::string(19, 's') + "  ").c_str());
  d.weight_belt = 99;
  d.air_temperature = -40;
  d.water_temperature = -2;
  d.visibility = 0;
  std::strcpy(d.comment, (" " + std::string(91, 'c') + " ").c_str());
  return d;
}

void set_name(char* field, const std::string& name) {
  std::memset(field, 0, NAME_SIZE);
  // At most NAME_SIZE - 1 bytes are copied, so the last byte stays zero from the memset and ends
  // even a name that was cut.
  std::memcpy(field, name.data(), name.size() < NAME_SIZE ? name.size() : NAME_SIZE - 1);
}

// Slots from dives.size() on keep what they held, so a short log put over a longer one leaves the
// old dives beyond the count. The dives must fit the diver's slots.
void set_log(int diver, const std::vector<DiveRecord>& dives) {
  DiverLog& log = logbook.divers[diver];
  for (size_t i = 0; i < dives.size(); ++i) log.dives[i] = dives[i];
  log.dive_count = static_cast<int16_t>(dives.size());
}

void set_log(int diver, const char* name, const std::vector<DiveRecord>& dives, int first_visible) {
  set_name(logbook.divers[diver].diver_name, name);
  set_log(diver, dives);
  logbook.divers[diver].first_visible = static_cast<int16_t>(first_visible);
}

namespace {

// The fields of a dive, so that comparing and describing walk them alike.
struct NumberField {
  const char* name;
  int16_t DiveRecord::*field;
};
// The order here is the order in which dive_differences and describe_dive print the numbers.
const NumberField NUMBER_FIELDS[] = {
    {"surface_interval", &DiveRecord::surface_interval},
    {"residual_nitrogen_time", &DiveRecord::residual_nitrogen_time},
    {"depth", &DiveRecord::depth},
    {"bottom_time", &DiveRecord::bottom_time},
    {"edit_state", &DiveRecord::edit_state},
    {"tank_volume", &DiveRecord::tank_volume},
    {"start_pressure", &DiveRecord::start_pressure},
    {"end_pressure", &DiveRecord::end_pressure},
    {"weight_belt", &DiveRecord::weight_belt},
    {"air_temperature", &DiveRecord::air_temperature},
    {"water_temperature", &DiveRecord::water_temperature},
    {"visibility", &DiveRecord::visibility},
};

// Groups are kept apart from the numbers because they are chars, printed through group_text as
// characters and not as figures.
struct GroupField {
  const char* name;
  char DiveRecord::*field;
};
const GroupField GROUP_FIELDS[] = {
    {"group_before", &DiveRecord::group_before},
    {"group_after", &DiveRecord::group_after},
};

struct TextField {
  const char* name;
  // A function fetches the text because the arrays differ in length and so in type, which one
  // pointer to member could not cover.
  const char* (*of)(const DiveRecord&);
  size_t size;
};
// #f turns the field into its name. The lambda captures nothing, so it converts to the plain
// function pointer that TextField holds.
#define TEXT_FIELD(f)                                                                 \
  {                                                                                   \
#f, [](const DiveRecord& d) -> const char* { return d.f; }, sizeof(DiveRecord::f) \
  }
const TextField TEXT_FIELDS[] = {TEXT_FIELD(location), TEXT_FIELD(date), TEXT_FIELD(time_of_day),
                                 TEXT_FIELD(buddy),    TEXT_FIELD(suit), TEXT_FIELD(comment)};
#undef TEXT_FIELD

bool same_text(const TextField& t, const DiveRecord& a, const DiveRecord& b) {
  // strncmp stops at the first terminator, so bytes behind it do not count, and at t.size if a
  // text has none.
  return std::strncmp(t.of(a), t.of(b), t.size) == 0;
}

// The text up to its terminator or its size, printable ASCII as it is and
// every other byte as \xNN.
std::string escaped(const char* text, size_t size) {
  std::string out;
  for (size_t i = 0; i < size && text[i] != '\0'; ++i) {
    // Without the cast, a byte such as 0xFF in a signed char would print as \xffffffff. The
    // backslash is escaped as well, as \x5c, so that a literal \x41 in a text cannot be taken for
    // an escaped byte.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, c >= 32 && c < 127 && c != '\\' ? "%c" : "\\x%02x", c);
    out += buffer;
  }
  return out;
}

// left + text + right, built by appending: "'" + text makes g++ 12 at -O3
// warn falsely (-Wrestrict).
std::string between(const char* left, const std::string& text, const char* right) {
  std::string out = left;
  out += text;
  out += right;
  return out;
}

// Zero needs its own case because escaped stops at a zero byte and would leave nothing between the
// quotes. Code 25 comes out as '\x19'.
std::string group_text(char group) {
  return group == '\0' ? "\\x00" : between("'", escaped(&group, 1), "'");
}

}  // namespace

bool same_dive(const DiveRecord& a, const DiveRecord& b) {
  for (const NumberField& n : NUMBER_FIELDS)
    if (a.*n.field != b.*n.field) return false;
  for (const GroupField& g : GROUP_FIELDS)
    if (a.*g.field != b.*g.field) return false;
  for (const TextField& t : TEXT_FIELDS)
    if (!same_text(t, a, b)) return false;
  return true;
}

// Makes the same tests as same_dive, so the result is empty exactly when same_dive is true. Depths
// 12 and 13 with groups '-' and 'A' before the dive give "depth 12 / 13; group_before '-' / 'A'".
std::string dive_differences(const DiveRecord& a, const DiveRecord& b) {
  std::string out;
  auto add = [&out](const char* name, const std::string& x, const std::string& y) {
    out += (out.empty() ? "" : "; ") + std::string(name) + " " + x + " / " + y;
  };
  for (const NumberField& n : NUMBER_FIELDS)
    if (a.*n.field != b.*n.field)
      add(n.name, std::to_string(a.*n.field), std::to_string(b.*n.field));
  for (const GroupField& g : GROUP_FIELDS)
    if (a.*g.field != b.*g.field) add(g.name, group_text(a.*g.field), group_text(b.*g.field));
  for (const TextField& t : TEXT_FIELDS)
    if (!same_text(t, a, b))
      add(t.name, between("\"", escaped(t.of(a), t.size), "\""),
          between("\"", escaped(t.of(b), t.size), "\""));
  return out;
}

bool same_record_bytes(const DiveRecord& a, const DiveRecord& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool is_fresh_empty_dive(const DiveRecord& dive) {
  return same_dive(dive, fresh_dive());
}

bool is_untouched_slot(const DiveRecord& dive) {
  DiveRecord start;
  // memset clears the padding too, which the byte comparison below also looks at; initialising
  // with {} would not promise that.
  std::memset(&start, 0, sizeof start);
  start.edit_state = EDIT_STATE_FREE;
  return same_record_bytes(start, dive);
}

std::string describe_dive(const DiveRecord& d) {
  std::string out;
  for (const NumberField& n : NUMBER_FIELDS) out += std::to_string(d.*n.field) + " ";
  for (const GroupField& g : GROUP_FIELDS) out += group_text(d.*g.field) + " ";
  out += "\n ";
  // The brackets make blanks at either end of a text visible.
  for (const TextField& t : TEXT_FIELDS) out += between(" [", escaped(t.of(d), t.size), "]");
  return out;
}

// The groups go in as raw characters: a group_after of ' ' leaves the first line ending in two
// blanks, and a zero group would put a zero byte into the text. as_saved is not applied here.
std::string block_text(const DiveRecord& d) {
  auto number = [](int v) { return std::to_string(v); };
  return number(d.surface_interval) + " " + number(d.residual_nitrogen_time) + " " +
         number(d.depth) + " " + number(d.bottom_time) + " " + number(d.edit_state) + " " +
         d.group_before + " " + d.group_after + "\n:" + d.location + "\n:" + d.date +
         "\n:" + d.time_of_day + "\n:" + d.buddy + "\n" + number(d.tank_volume) + " " +
         number(d.start_pressure) + " " + number(d.end_pressure) + "\n:" + d.suit + "\n" +
         number(d.weight_belt) + " " + number(d.air_temperature) + " " +
         number(d.water_temperature) + " " + number(d.visibility) + "\n:" + d.comment + "\n";
}

// The dive is passed by value, so the caller's record keeps its zero groups. Groups other than
// zero pass through unchanged.
DiveRecord as_saved(DiveRecord dive) {
  if (dive.group_before == '\0') dive.group_before = '-';
  if (dive.group_after == '\0') dive.group_after = ' ';
  return dive;
}

std::string file_text(const std::string& name, const std::vector<DiveRecord>& dives) {
  // The header counts the dives as given, so "Ann" without dives gives the line "Ann 0" followed
  // directly by the end line.
  std::string s = name + " " + std::to_string(dives.size()) + "\n";
  for (const DiveRecord& d : dives) s += block_text(d);
  return s + ".\n";
}
