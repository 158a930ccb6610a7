#include "exchange/import_csv.h"

#include <charconv>
#include <map>
#include <optional>

#include "core/cp437.h"
#include "exchange/csv_export.h"
#include "exchange/csv_rows.h"
#include "exchange/dive_values.h"

namespace {

using Row = std::vector<std::string>;

// The columns that are read, by header name.
struct Columns {
  std::map<std::string, std::size_t> index;
  const std::string& of(const Row& row, const char* name) const {
    static const std::string none;
    const auto found = index.find(name);
    if (found == index.end() || found->second >= row.size()) return none;
    return row[found->second];
  }
  bool has(const char* name) const { return index.count(name) != 0; }
};

bool whole_number(const std::string& text, long long& value) {
  if (text.empty()) {
    value = 0;
    return true;
  }
  const char* begin = text.data();
  if (*begin == '+') ++begin;
  const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// h:mm (or -h:mm) as hours * 100 + minutes, as the export writes it.
bool interval_number(const std::string& text, long long& value) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  const bool negative = !text.empty() && text[0] == '-';
  long long hours, minutes;
  if (!whole_number(text.substr(negative ? 1 : 0, colon - (negative ? 1 : 0)), hours) ||
      !whole_number(text.substr(colon + 1), minutes) || hours < 0 || minutes < 0 || minutes > 99 ||
      colon + 3 != text.size())
    return false;
  value = (hours * 100 + minutes) * (negative ? -1 : 1);
  return true;
}

struct NumberColumn {
  const char* name;
  int16_t DiveRecord::*field;
  int lo, hi;
  const char* unit;
};

const NumberColumn NUMBER_COLUMNS[] = {
    {"depth_m", &DiveRecord::depth, 0, 99, "m"},
    {"bottom_time_min", &DiveRecord::bottom_time, 0, 999, "min"},
    {"weight_kg", &DiveRecord::weight_belt, 0, 99, "kg"},
    {"tank_l", &DiveRecord::tank_volume, 0, 99, "l"},
    {"pressure_start_bar", &DiveRecord::start_pressure, 0, 999, "bar"},
    {"pressure_end_bar", &DiveRecord::end_pressure, 0, 999, "bar"},
    {"air_c", &DiveRecord::air_temperature, 0, 99, "°C"},
    {"water_c", &DiveRecord::water_temperature, 0, 99, "°C"},
    {"visibility_m", &DiveRecord::visibility, 0, 99, "m"},
};

// The order of the date texts: the one under which most of them read as
// their date_iso.
DateOrder order_of_dates(const std::vector<Row>& rows, const Columns& columns) {
  const DateOrder orders[] = {DateOrder::DMY, DateOrder::MDY, DateOrder::YMD};
  DateOrder best = DateOrder::DMY;
  int best_count = 0;
  for (const DateOrder order : orders) {
    int count = 0;
    for (std::size_t r = 1; r < rows.size(); ++r) {
      const std::string& iso = columns.of(rows[r], "date_iso");
      const std::optional<CalendarDate> date = read_date(columns.of(rows[r], "date"), order);
      if (!iso.empty() && date && iso_date(*date) == iso) ++count;
    }
    if (count > best_count) {
      best = order;
      best_count = count;
    }
  }
  return best;
}

std::string row_error(std::size_t line, const std::string& what) {
  return "row " + std::to_string(line) + ": " + what;
}

}  // namespace

CsvDives read_csv_dives(const std::string& csv, const Logbook& book) {
  CsvDives result;
  std::vector<Row> rows;
  // A byte order mark, as some spreadsheets write one, is no part of the header.
  const bool byte_order_mark = csv.compare(0, 3, "\xEF\xBB\xBF") == 0;
  if (!read_csv_rows(byte_order_mark ? csv.substr(3) : csv, rows, result.error)) return result;
  Columns columns;
  if (!rows.empty())
    for (std::size_t c = 0; c < rows[0].size(); ++c) columns.index.emplace(rows[0][c], c);
  if (!columns.has("diver")) {
    result.error = std::string("its first row is no header with a 'diver' column (the header of ") +
                   "'tavro export csv' is " + CSV_COLUMNS + ")";
    return result;
  }
  result.order = order_of_dates(rows, columns);

  for (std::size_t r = 1; r < rows.size(); ++r) {
    const Row& row = rows[r];
    const std::size_t line = r + 1;
    const std::string& diver_name = columns.of(row, "diver");
    int diver = -1;
    for (int d = 0; d < DIVER_CAPACITY; ++d)
      if (utf8_of_cp437(book.divers[d].diver_name, NAME_SIZE) == diver_name) diver = d;
    if (diver < 0) {
      result.error = row_error(
          line, "there is no diver '" + one_line(diver_name) + "' in " + CONFIGURATION_FILE_NAME);
      return result;
    }

    ImportedDive dive;
    DiveRecord& d = dive.record;
    d = DiveRecord{};
    d.edit_state = EDIT_STATE_NEW;
    d.group_before = '-';
    d.group_after = ' ';
    const std::string& date = columns.of(row, "date");
    const std::string& time = columns.of(row, "time");
    dive.label = diver_name + ", row " + std::to_string(line) + " (" + date +
                 (time.empty() ? "" : " " + time) + ")";
    std::vector<std::string>& report = result.report;
    set_text_field(d.date, SHORT_TEXT_SIZE - 1, "dt: ", date, false, dive.label, "date", report);
    set_text_field(d.time_of_day, SHORT_TEXT_SIZE - 1, "tm: ", time, false, dive.label, "time",
                   report);
    set_text_field(d.location, SHORT_TEXT_SIZE - 1, "lc: ", columns.of(row, "location"), false,
                   dive.label, "location", report);
    set_text_field(d.buddy, MEDIUM_TEXT_SIZE - 1, "", columns.of(row, "buddy"), false, dive.label,
                   "buddy", report);
    set_text_field(d.suit, MEDIUM_TEXT_SIZE - 1, "", columns.of(row, "suit"), false, dive.label,
                   "suit", report);
    set_text_field(d.comment, COMMENT_TEXT_SIZE - 1, "", columns.of(row, "comment"), false,
                   dive.label, "comment", report);

    for (const NumberColumn& column : NUMBER_COLUMNS) {
      long long value;
      const std::string& text = columns.of(row, column.name);
      if (!whole_number(text, value)) {
        result.error =
            row_error(line, std::string(column.name) + " '" + one_line(text) + "' is no number");
        return result;
      }
      d.*column.field =
          clamped_field(value, column.lo, column.hi, dive.label, column.name, column.unit, report);
    }
    long long interval = 0;
    const std::string& interval_text = columns.of(row, "surface_interval");
    const std::string& minutes_text = columns.of(row, "surface_interval_min");
    if (!interval_text.empty()) {
      if (!interval_number(interval_text, interval)) {
        result.error =
            row_error(line, "surface_interval '" + one_line(interval_text) + "' is no h:mm");
        return result;
      }
    } else if (!minutes_text.empty()) {
      long long minutes;
      if (!whole_number(minutes_text, minutes)) {
        result.error =
            row_error(line, "surface_interval_min '" + one_line(minutes_text) + "' is no number");
        return result;
      }
      interval =
          minutes < 0 ? -(-minutes / 60 * 100 + -minutes % 60) : minutes / 60 * 100 + minutes % 60;
    }
    d.surface_interval =
        clamped_field(interval, 0, 9999, dive.label, "surface interval", "(h*100+min)", report);
    dive.interval_given = true;

    const std::string& complete = columns.of(row, "complete");
    if (complete == "yes") dive.complete = true;
    if (complete == "no") dive.complete = false;

    // The dive stands at the date that its text gives, as the log will read
    // it (behind its prefix, cut to the field), where date_iso (when there)
    // agrees.
    const std::string date_as_logged = d.date + 4, time_as_logged = d.time_of_day + 4;
    const std::optional<CalendarDate> day = read_date(date_as_logged, result.order);
    const std::string& iso = columns.of(row, "date_iso");
    if (day && (iso.empty() || iso == iso_date(*day))) {
      dive.date_known = true;
      const std::optional<TimeOfDay> at = read_time(time_as_logged);
      dive.time_known = at.has_value();
      dive.start =
          local_seconds(day->year, day->month, day->day, at ? at->hour : 0, at ? at->minute : 0, 0);
    }
    if (d.bottom_time > 0) dive.duration_seconds = d.bottom_time * 60.0;
    result.dives[diver].push_back(dive);
  }
  result.read = true;
  return result;
}
