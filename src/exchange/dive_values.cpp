#include "exchange/dive_values.h"

#include <cstdio>
#include <cstring>

#include "core/cp437.h"
#include "tables/dive_tables.h"

const char RNT_OFF_TABLE_WORDS[] = "no entry in Table 3";

namespace {

constexpr const char LOCATION_PREFIX[] = "lc: ";
constexpr const char DATE_PREFIX[] = "dt: ";
constexpr const char TIME_PREFIX[] = "tm: ";

// The field's text up to its terminator, never past the field.
std::string field_text(const char* field, std::size_t size) {
  return std::string(field, strnlen(field, size));
}

// The text of a field that the editor starts with a prefix, without it.
std::string without_prefix(const char* field, std::size_t size, const char* prefix) {
  std::string text = field_text(field, size);
  const std::size_t n = std::strlen(prefix);
  if (text.compare(0, n, prefix) == 0) text.erase(0, n);
  return text;
}

bool all_digits(const std::string& text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

int number_of(const std::string& digits) {
  int n = 0;
  for (const char c : digits) n = n * 10 + (c - '0');
  return n;
}

bool leap_year(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap_year(year) ? 29 : days[month - 1];
}

std::optional<CalendarDate> real_date(int year, int month, int day) {
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month))
    return std::nullopt;
  return CalendarDate{year, month, day};
}

// The three parts of a numeric date with one separator, or nothing.
bool split_three(const std::string& text, char separator, std::string parts[3]) {
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t end = i < 2 ? text.find(separator, start) : text.size();
    if (end == std::string::npos) return false;
    parts[i] = text.substr(start, end - start);
    if (!all_digits(parts[i])) return false;
    start = end + 1;
  }
  return true;
}

int year_of(const std::string& digits) {
  const int n = number_of(digits);
  if (digits.size() == 4) return n;
  return n >= 69 ? 1900 + n : 2000 + n;
}

bool is_blank_or_prefix(const char* field, std::size_t size, const char* prefix) {
  const std::string text = field_text(field, size);
  return text.empty() || text == prefix;
}

}  // namespace

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::optional<CalendarDate> read_date(const std::string& text, DateOrder order) {
  const std::string t = trimmed(text);
  if (t.size() == 10 && t[4] == '-' && t[7] == '-') {
    const std::string y = t.substr(0, 4), m = t.substr(5, 2), d = t.substr(8, 2);
    if (!all_digits(y) || !all_digits(m) || !all_digits(d)) return std::nullopt;
    return real_date(number_of(y), number_of(m), number_of(d));
  }
  std::string parts[3];
  if (!split_three(t, '.', parts) && !split_three(t, '/', parts) &&
      !(order == DateOrder::YMD && split_three(t, '-', parts)))
    return std::nullopt;
  int year_part = 2, month_part = 1, day_part = 0;
  if (order == DateOrder::MDY) {
    month_part = 0;
    day_part = 1;
  } else if (order == DateOrder::YMD) {
    year_part = 0;
    month_part = 1;
    day_part = 2;
  }
  const std::string& y = parts[year_part];
  const std::string& m = parts[month_part];
  const std::string& d = parts[day_part];
  if ((y.size() != 2 && y.size() != 4) || m.size() > 2 || d.size() > 2) return std::nullopt;
  return real_date(year_of(y), number_of(m), number_of(d));
}

std::optional<TimeOfDay> read_time(const std::string& text) {
  const std::string t = trimmed(text);
  const std::size_t mark = t.find_first_of(":.");
  if (mark == std::string::npos || mark == 0 || mark > 2) return std::nullopt;
  const std::string h = t.substr(0, mark), m = t.substr(mark + 1);
  if (!all_digits(h) || !all_digits(m) || m.size() != 2) return std::nullopt;
  const int hour = number_of(h), minute = number_of(m);
  if (hour > 23 || minute > 59) return std::nullopt;
  return TimeOfDay{hour, minute};
}

std::string iso_date(const CalendarDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

GroupValue group_value(char group) {
  if (group >= 'A' && group <= 'Z') return {std::string(1, group), ""};
  switch (group) {
    case GROUP_NONE:
      return {"-", ""};
    case GROUP_NOT_WORKED_OUT:
      return {"", ""};
    case GROUP_OFF_DEPTH:
      return {"", "deeper than Table 1"};
    case GROUP_OFF_TIME:
      return {"", "longer than the last group"};
    default:
      return {"", "not a group (code " + std::to_string(static_cast<unsigned char>(group)) + ")"};
  }
}

bool is_logged_dive(const DiveRecord& d) {
  if (is_free_slot(d)) return false;
  if (!is_new_dive(d)) return true;
  const int16_t numbers[] = {d.surface_interval,  d.depth,        d.bottom_time, d.tank_volume,
                             d.start_pressure,    d.end_pressure, d.weight_belt, d.air_temperature,
                             d.water_temperature, d.visibility};
  for (const int16_t n : numbers)
    if (n != 0) return true;
  return !(is_blank_or_prefix(d.location, sizeof d.location, LOCATION_PREFIX) &&
           is_blank_or_prefix(d.date, sizeof d.date, DATE_PREFIX) &&
           is_blank_or_prefix(d.time_of_day, sizeof d.time_of_day, TIME_PREFIX) &&
           is_blank_or_prefix(d.buddy, sizeof d.buddy, "") &&
           is_blank_or_prefix(d.suit, sizeof d.suit, "") &&
           is_blank_or_prefix(d.comment, sizeof d.comment, ""));
}

std::vector<DiveValues> logged_dives(const DiverLog& log, DateOrder order) {
  std::vector<DiveValues> dives;
  const int count = limit_int(log.dive_count, 0, DIVE_CAPACITY);
  for (int slot = 0; slot < count; ++slot) {
    const DiveRecord& d = log.dives[slot];
    if (!is_logged_dive(d)) continue;
    DiveValues v{};
    v.number = slot + 1;
    v.complete = d.edit_state == EDIT_STATE_COMPLETE;
    v.date = utf8_of_cp437(without_prefix(d.date, sizeof d.date, DATE_PREFIX));
    v.date_read = read_date(v.date, order);
    v.time = utf8_of_cp437(without_prefix(d.time_of_day, sizeof d.time_of_day, TIME_PREFIX));
    v.time_read = read_time(v.time);
    v.location = utf8_of_cp437(without_prefix(d.location, sizeof d.location, LOCATION_PREFIX));
    v.buddy = utf8_of_cp437(d.buddy, sizeof d.buddy);
    v.suit = utf8_of_cp437(d.suit, sizeof d.suit);
    v.comment = utf8_of_cp437(d.comment, sizeof d.comment);
    v.surface_interval = d.surface_interval;
    v.depth = d.depth;
    v.bottom_time = d.bottom_time;
    v.group_start = group_value(d.group_before);
    if (d.residual_nitrogen_time == RNT_OFF_TABLE) {
      v.residual_nitrogen_time = "";
    } else {
      v.residual_nitrogen_time = std::to_string(d.residual_nitrogen_time);
    }
    v.group_end = group_value(d.group_after);
    // Table 1's two results off the table stand alone; any other word names
    // its figure.
    const bool end_off_table = d.group_after == GROUP_OFF_DEPTH || d.group_after == GROUP_OFF_TIME;
    if (!v.group_start.off.empty()) v.off_table.push_back("start group: " + v.group_start.off);
    if (d.residual_nitrogen_time == RNT_OFF_TABLE) v.off_table.push_back(RNT_OFF_TABLE_WORDS);
    if (!v.group_end.off.empty())
      v.off_table.push_back(end_off_table ? v.group_end.off : "end group: " + v.group_end.off);
    v.weight = d.weight_belt;
    v.tank_volume = d.tank_volume;
    v.start_pressure = d.start_pressure;
    v.end_pressure = d.end_pressure;
    v.air_temperature = d.air_temperature;
    v.water_temperature = d.water_temperature;
    v.visibility = d.visibility;
    dives.push_back(v);
  }
  return dives;
}

std::string surface_interval_text(int surface_interval) {
  const int a = surface_interval < 0 ? -surface_interval : surface_interval;
  char text[16];
  std::snprintf(text, sizeof text, "%s%d:%02d", surface_interval < 0 ? "-" : "", a / 100, a % 100);
  return text;
}

int surface_interval_minutes(int surface_interval) {
  const int a = surface_interval < 0 ? -surface_interval : surface_interval;
  const int minutes = a / 100 * 60 + a % 100;
  return surface_interval < 0 ? -minutes : minutes;
}

std::string minutes_as_hours(long minutes) {
  const long a = minutes < 0 ? -minutes : minutes;
  char text[32];
  std::snprintf(text, sizeof text, "%s%ld:%02ld", minutes < 0 ? "-" : "", a / 60, a % 60);
  return text;
}
