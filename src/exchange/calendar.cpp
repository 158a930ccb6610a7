/*
 * Turns date and time texts into checked values, and those into whole seconds on one time line
 * from which days, minutes and times of day are derived. The readers trim the text, split it into
 * digit runs and let calendar_date or time_of_day refuse values that do not exist. Surface
 * intervals are converted between minutes and the packed form hours * 100 + minutes, where 130
 * means 1:30.
 */
#include "exchange/calendar.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace {

// Returns a view into the caller's characters, so it must not outlive them. Only the blank ' ' is
// cut, not tabs; a text of blanks alone gives an empty view.
std::string_view trimmed_view(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string trimmed(const std::string& text) {
  return std::string(trimmed_view(text));
}

bool earlier_date(const CalendarDate& a, const CalendarDate& b) {
  if (a.year != b.year) return a.year < b.year;
  if (a.month != b.month) return a.month < b.month;
  return a.day < b.day;
}

namespace {

bool all_digits(std::string_view text) {
  // An empty part is no number, which is what makes "1..24" fail in split_three.
  if (text.empty()) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Neither digits nor overflow are checked here: callers run all_digits first and limit the length,
// so at most four digits arrive.
int number_of(std::string_view digits) {
  int n = 0;
  for (const char c : digits) n = n * 10 + (c - '0');
  return n;
}

bool leap_year(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table.
int days_in_month(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap_year(year) ? 29 : days[month - 1];
}

// Days from 1970-01-01 to the date of the proleptic Gregorian calendar.
long long days_from_civil(int y, int m, int d) {
  // January and February count as the end of the year before, so that a leap day comes last in its
  // year. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 584388 + 135080
  // - 719468 gives 0.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Rounded toward minus infinity: the moments of 1969 lie before 0.
long long floor_quotient(long long a, long long b) {
  // Division in C++ cuts toward zero, so a negative remainder means one too many: -1 / 86400 gives
  // 0 with remainder -1, and the result is -1. This holds for a positive b.
  const long long q = a / b;
  return a % b < 0 ? q - 1 : q;
}

// The three parts of a numeric date with one separator, or nothing.
bool split_three(std::string_view text, char separator, std::string_view parts[3]) {
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t end = i < 2 ? text.find(separator, start) : text.size();
    if (end == std::string_view::npos) return false;
    parts[i] = text.substr(start, end - start);
    if (!all_digits(parts[i])) return false;
    start = end + 1;
  }
  return true;
}

int year_of(std::string_view digits) {
  const int n = number_of(digits);
  if (digits.size() == 4) return n;
  const int century = FIRST_TWO_DIGIT_YEAR / 100 * 100;
  // With 1969 as the first year, century is 1900: 69 gives 1969, while 68 is below the limit and
  // gives 2068.
  return n >= FIRST_TWO_DIGIT_YEAR % 100 ? century + n : century + 100 + n;
}

}  // namespace

std::optional<CalendarDate> calendar_date(int year, int month, int day) {
  // The month is tested before days_in_month is called, which relies on it.
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month))
    return std::nullopt;
  return CalendarDate{year, month, day};
}

std::optional<TimeOfDay> time_of_day(int hour, int minute) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return std::nullopt;
  return TimeOfDay{hour, minute};
}

std::optional<CalendarDate> read_date(std::string_view text, DateOrder order) {
  const std::string_view t = trimmed_view(text);
  // This form is recognised in every order, since its four-digit year in front leaves no doubt.
  if (t.size() == 10 && t[4] == '-' && t[7] == '-') {
    const std::string_view y = t.substr(0, 4), m = t.substr(5, 2), d = t.substr(8, 2);
    if (!all_digits(y) || !all_digits(m) || !all_digits(d)) return std::nullopt;
    return calendar_date(number_of(y), number_of(m), number_of(d));
  }
  std::string_view parts[3];
  // A failed attempt may leave some parts filled, but a successful one sets all three, so nothing
  // stale is used.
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
  const std::string_view y = parts[year_part];
  const std::string_view m = parts[month_part];
  const std::string_view d = parts[day_part];
  // A year of three digits is refused here, before year_of would take it for a two-digit one.
  if ((y.size() != 2 && y.size() != 4) || m.size() > 2 || d.size() > 2) return std::nullopt;
  return calendar_date(year_of(y), number_of(m), number_of(d));
}

std::optional<TimeOfDay> read_time(std::string_view text) {
  const std::string_view t = trimmed_view(text);
  const std::size_t mark = t.find_first_of(":.");
  if (mark == std::string_view::npos || mark == 0 || mark > 2) return std::nullopt;
  const std::string_view h = t.substr(0, mark), m = t.substr(mark + 1);
  // Minutes need both digits: "9:05" is read, "9:5" is not.
  if (!all_digits(h) || !all_digits(m) || m.size() != 2) return std::nullopt;
  return time_of_day(number_of(h), number_of(m));
}

std::string iso_date(const CalendarDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

std::string date_text(const CalendarDate& date, DateOrder order) {
  char text[16];
  // The century is lost here; only 1969 to 2068 come back as the same year through read_date.
  const int year = date.year % 100;
  switch (order) {
    case DateOrder::MDY:
      std::snprintf(text, sizeof text, "%02d/%02d/%02d", date.month, date.day, year);
      break;
    case DateOrder::YMD:
      std::snprintf(text, sizeof text, "%02d-%02d-%02d", year, date.month, date.day);
      break;
    case DateOrder::DMY:
      std::snprintf(text, sizeof text, "%02d.%02d.%02d", date.day, date.month, year);
      break;
  }
  return text;
}

std::string time_text(const TimeOfDay& time) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", time.hour, time.minute);
  return text;
}

LocalSeconds local_seconds(const CalendarDate& date, const TimeOfDay& time, double second) {
  // A fraction is dropped downward: 59.9 counts as 59 and -0.5 as -1.
  return days_from_civil(date.year, date.month, date.day) * SECONDS_PER_DAY + time.hour * 3600LL +
         time.minute * 60LL + static_cast<LocalSeconds>(std::floor(second));
}

long long day_number(LocalSeconds moment) {
  return floor_quotient(moment, SECONDS_PER_DAY);
}

long long minute_number(LocalSeconds moment) {
  return floor_quotient(moment, 60);
}

TimeOfDay time_at(LocalSeconds moment) {
  // As the day is rounded down, this stays within 0 to 86399 even before 1970: moment -60 is day
  // -1, second 86340, so 23:59.
  const long long second_of_day = moment - day_number(moment) * SECONDS_PER_DAY;
  return TimeOfDay{static_cast<int>(second_of_day / 3600),
                   static_cast<int>(second_of_day / 60 % 60)};
}

std::string surface_interval_text(int surface_interval) {
  const int a = surface_interval < 0 ? -surface_interval : surface_interval;
  char text[16];
  // The sign is written separately because zero hours cannot carry it: -30 becomes "-0:30".
  std::snprintf(text, sizeof text, "%s%d:%02d", surface_interval < 0 ? "-" : "", a / 100, a % 100);
  return text;
}

int surface_interval_minutes(int surface_interval) {
  const int a = surface_interval < 0 ? -surface_interval : surface_interval;
  // The packed hours and minutes are taken apart: 130 gives 1 * 60 + 30 = 90.
  const int minutes = a / 100 * 60 + a % 100;
  return surface_interval < 0 ? -minutes : minutes;
}

std::string minutes_as_hours(long minutes) {
  const long a = minutes < 0 ? -minutes : minutes;
  char text[32];
  std::snprintf(text, sizeof text, "%s%ld:%02ld", minutes < 0 ? "-" : "", a / 60, a % 60);
  return text;
}

long long hours_and_minutes(long long minutes) {
  // Hours beyond what the number can hold a hundred times of are held there.
  constexpr long long MOST_HOURS = LLONG_MAX / 100 - 1;
  long long hours = minutes / 60;
  if (hours > MOST_HOURS) hours = MOST_HOURS;
  if (hours < -MOST_HOURS) hours = -MOST_HOURS;
  // Quotient and remainder have the same sign, so negative minutes pack evenly: -90 gives -100 -
  // 30 = -130.
  return hours * 100 + minutes % 60;
}

int16_t surface_interval_of_minutes(long long minutes) {
  // Both limits are applied before the cast, so the packed value is at most 9959 and fits 16 bits.
  if (minutes < 0) return 0;
  if (minutes > LONGEST_SURFACE_INTERVAL_MINUTES) return LONGEST_SURFACE_INTERVAL;
  return static_cast<int16_t>(hours_and_minutes(minutes));
}
