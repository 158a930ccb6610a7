// The calendar and the clock of the exchange formats: real dates, the date
// and time texts of the log read and written, moments on the logbook's clock
// as seconds, and the surface interval's hours and minutes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How the numbers of a date written D.M.YY (and the other numeric forms) are
// ordered.
enum class DateOrder { DMY, MDY, YMD };

struct CalendarDate {
  int year, month, day;
  bool operator==(const CalendarDate&) const = default;
};

struct TimeOfDay {
  int hour, minute;
};

// The date, or nothing for a day that does not exist.
std::optional<CalendarDate> calendar_date(int year, int month, int day);
// The time, or nothing outside 0:00 to 23:59.
std::optional<TimeOfDay> time_of_day(int hour, int minute);

// The years that a date in the log, written with two digits, stands for:
// 69-99 are 1969 to 1999, 00-68 are 2000 to 2068.
constexpr int FIRST_TWO_DIGIT_YEAR = 1969;
constexpr int LAST_TWO_DIGIT_YEAR = FIRST_TWO_DIGIT_YEAR + 99;

// D.M.YY, D.M.YYYY, D/M/YY, D/M/YYYY (the numbers in the given order; in
// ymd order also YY-MM-DD) or YYYY-MM-DD, blanks around it allowed. Nothing
// for any other text or a day that does not exist.
std::optional<CalendarDate> read_date(std::string_view text, DateOrder order);
// H:MM or H.MM, hours 0-23, blanks around it allowed.
std::optional<TimeOfDay> read_time(std::string_view text);

// Whether a comes before b in the calendar.
bool earlier_date(const CalendarDate& a, const CalendarDate& b);

// The text without the blanks at either end, as dates and times are read.
std::string trimmed(const std::string& text);

std::string iso_date(const CalendarDate& date);  // YYYY-MM-DD
// The date as the log writes it, with a two-digit year: DD.MM.YY,
// MM/DD/YY or YY-MM-DD.
std::string date_text(const CalendarDate& date, DateOrder order);
// HH:MM
std::string time_text(const TimeOfDay& time);

// A moment on the logbook's clock: whole seconds from 1970-01-01 00:00 of the
// dive's own local time (a time zone in a file is ignored).
using LocalSeconds = long long;
constexpr LocalSeconds SECONDS_PER_DAY = 86400;

// The moment, the seconds rounded toward minus infinity.
LocalSeconds local_seconds(const CalendarDate& date, const TimeOfDay& time, double second = 0);
// The number of the moment's day, counted from 1970-01-01, and of its minute.
long long day_number(LocalSeconds moment);
long long minute_number(LocalSeconds moment);
// The moment's time of day.
TimeOfDay time_at(LocalSeconds moment);

// The surface interval, stored as hours * 100 + minutes, as h:mm and in
// minutes.
std::string surface_interval_text(int surface_interval);
int surface_interval_minutes(int surface_interval);
// Minutes as h:mm.
std::string minutes_as_hours(long minutes);
// Minutes as hours * 100 + minutes, as far as the number takes them.
long long hours_and_minutes(long long minutes);
// The longest surface interval that hours * 100 + minutes holds: 99:59.
constexpr int16_t LONGEST_SURFACE_INTERVAL = 9959;
constexpr long long LONGEST_SURFACE_INTERVAL_MINUTES = 99 * 60 + 59;
// Minutes as a surface interval, held within 0:00 and 99:59.
int16_t surface_interval_of_minutes(long long minutes);
