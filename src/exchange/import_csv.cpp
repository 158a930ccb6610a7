#include "exchange/import_csv.h"

#include <charconv>
#include <map>
#include <optional>

#include "core/cp437.h"
#include "core/dive_fields.h"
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

constexpr const DiveField& DATE = editor_dive_field(FIELD_DATE);
constexpr const DiveField& TIME = editor_dive_field(FIELD_TIME_OF_DAY);
constexpr const DiveField& INTERVAL = editor_dive_field(FIELD_SURFACE_INTERVAL);

// The fields that the file gives as they stand, in the order of its columns:
// the texts, and the numbers but for the surface interval (written h:mm) and
// the figures, which the merge works out.
bool is_text_read(const DiveField& field) {
  return field.kind == FieldKind::TEXT;
}
bool is_number_read(const DiveField& field) {
  return field.kind == FieldKind::NUMBER && field.editor_field != FIELD_NONE &&
         field.editor_field != FIELD_SURFACE_INTERVAL;
}

// The order of the date texts: the one under which most of them read as
// their date_iso.
DateOrder order_of_dates(const std::vector<Row>& rows, const Columns& columns) {
  const DateOrder orders[] = {DateOrder::DMY, DateOrder::MDY, DateOrder::YMD};
  DateOrder best = DateOrder::DMY;
  int best_count = 0;
  for (const DateOrder order : orders) {
    int count = 0;
    for (std::size_t r = 1; r < rows.size(); ++r) {
      const std::string& iso = columns.of(rows[r], CSV_DATE_ISO_COLUMN);
      const std::optional<CalendarDate> date =
          read_date(columns.of(rows[r], DATE.csv_column), order);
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
  if (!columns.has(CSV_DIVER_COLUMN)) {
    result.error = std::string("its first row is no header with a 'diver' column (the header of ") +
                   "'tavro export csv' is " + csv_header() + ")";
    return result;
  }
  result.order = order_of_dates(rows, columns);

  for (std::size_t r = 1; r < rows.size(); ++r) {
    const Row& row = rows[r];
    const std::size_t line = r + 1;
    const std::string& diver_name = columns.of(row, CSV_DIVER_COLUMN);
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
    init_empty_dive(d);
    const std::string& date = columns.of(row, DATE.csv_column);
    const std::string& time = columns.of(row, TIME.csv_column);
    dive.label = diver_name + ", row " + std::to_string(line) + " (" + date +
                 (time.empty() ? "" : " " + time) + ")";
    std::vector<std::string>& report = result.report;
    for (const CsvColumn& column : csv_columns()) {
      if (column.field == nullptr || !is_text_read(*column.field)) continue;
      const DiveField& field = *column.field;
      set_text_field(text_of(d, field), field.highest, field.prefix,
                     columns.of(row, field.csv_column), false, dive.label, field.csv_column,
                     report);
    }

    for (const CsvColumn& column : csv_columns()) {
      if (column.field == nullptr || !is_number_read(*column.field)) continue;
      const DiveField& field = *column.field;
      long long value;
      const std::string& text = columns.of(row, field.csv_column);
      if (!whole_number(text, value)) {
        result.error = row_error(
            line, std::string(field.csv_column) + " '" + one_line(text) + "' is no number");
        return result;
      }
      d.*field.number = clamped_field(value, field, field.csv_column, dive.label, report);
    }
    long long interval = 0;
    const std::string& interval_text = columns.of(row, INTERVAL.csv_column);
    const std::string& minutes_text = columns.of(row, CSV_INTERVAL_MINUTES_COLUMN);
    if (!interval_text.empty()) {
      if (!interval_number(interval_text, interval)) {
        result.error = row_error(line, std::string(INTERVAL.csv_column) + " '" +
                                           one_line(interval_text) + "' is no h:mm");
        return result;
      }
    } else if (!minutes_text.empty()) {
      long long minutes;
      if (!whole_number(minutes_text, minutes)) {
        result.error = row_error(line, std::string(CSV_INTERVAL_MINUTES_COLUMN) + " '" +
                                           one_line(minutes_text) + "' is no number");
        return result;
      }
      interval = hours_and_minutes(minutes);
    }
    d.surface_interval = clamped_field(interval, INTERVAL, INTERVAL.name, dive.label, report);
    dive.interval_given = true;

    const std::string& complete = columns.of(row, field_of(&DiveRecord::edit_state).csv_column);
    if (complete == "yes") dive.complete = true;
    if (complete == "no") dive.complete = false;

    // The dive stands at the date that its text gives, as the log will read
    // it (behind its prefix, cut to the field), where date_iso (when there)
    // agrees.
    const std::string date_as_logged = text_after_prefix(d, DATE);
    const std::string time_as_logged = text_after_prefix(d, TIME);
    const std::optional<CalendarDate> day = read_date(date_as_logged, result.order);
    const std::string& iso = columns.of(row, CSV_DATE_ISO_COLUMN);
    if (day && (iso.empty() || iso == iso_date(*day))) {
      dive.date_known = true;
      const std::optional<TimeOfDay> at = read_time(time_as_logged);
      dive.time_known = at.has_value();
      dive.start = local_seconds(*day, at.value_or(TimeOfDay{0, 0}));
    }
    if (d.bottom_time > 0) dive.duration_seconds = d.bottom_time * 60.0;
    result.dives[diver].push_back(dive);
  }
  result.read = true;
  return result;
}
