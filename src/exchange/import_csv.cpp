#include "exchange/import_csv.h"

#include <charconv>
#include <map>
#include <optional>
#include <string_view>

#include "core/cp437.h"
#include "core/dive_fields.h"
#include "exchange/csv_export.h"
#include "exchange/csv_rows.h"
#include "exchange/dive_values.h"

namespace {

using Row = std::vector<std::string>;
constexpr std::size_t ABSENT = static_cast<std::size_t>(-1);

constexpr const DiveField& DATE = editor_dive_field(FIELD_DATE);
constexpr const DiveField& TIME = editor_dive_field(FIELD_TIME_OF_DAY);
constexpr const DiveField& INTERVAL = editor_dive_field(FIELD_SURFACE_INTERVAL);
constexpr const DiveField& COMPLETE = field_of(&DiveRecord::edit_state);

// The columns that are read: where each of the export's columns stands.
struct Columns {
  std::vector<std::size_t> of_column;  // in the order of csv_columns(); ABSENT where missing
  std::size_t diver = ABSENT, date_iso = ABSENT, interval_minutes = ABSENT;
  std::size_t date = ABSENT, time = ABSENT, interval = ABSENT, complete = ABSENT;

  static const std::string& in(const Row& row, std::size_t at) {
    static const std::string none;
    return at < row.size() ? row[at] : none;
  }
};

Columns columns_of(const Row& header) {
  std::map<std::string, std::size_t> index;
  for (std::size_t c = 0; c < header.size(); ++c) index.emplace(header[c], c);
  auto find = [&index](const char* name) {
    const auto found = index.find(name);
    return found == index.end() ? ABSENT : found->second;
  };
  Columns columns;
  for (const CsvColumn& column : csv_columns())
    columns.of_column.push_back(find(csv_column_name(column)));
  columns.date = find(DATE.csv_column);
  columns.time = find(TIME.csv_column);
  columns.interval = find(INTERVAL.csv_column);
  columns.complete = find(COMPLETE.csv_column);
  columns.diver = find(CSV_DIVER_COLUMN);
  columns.date_iso = find(CSV_DATE_ISO_COLUMN);
  columns.interval_minutes = find(CSV_INTERVAL_MINUTES_COLUMN);
  return columns;
}

// A whole number of the file, held within WHOLE_NUMBER_LIMIT however many
// digits it has; an empty text is 0. False for anything but digits after an
// optional sign.
bool whole_number(std::string_view text, long long& value) {
  value = 0;
  if (text.empty()) return true;
  const bool negative = text[0] == '-';
  if (text[0] == '+' || negative) text.remove_prefix(1);
  if (text.empty()) return false;
  constexpr auto LIMIT = static_cast<long long>(WHOLE_NUMBER_LIMIT);
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    if (value < LIMIT) value = std::min(LIMIT, value * 10 + (c - '0'));
  }
  if (negative) value = -value;
  return true;
}

// h:mm (or -h:mm) as hours * 100 + minutes, as the export writes it; shown
// is that number in full, however many digits the hours have.
bool interval_number(const std::string& text, long long& value, std::string& shown) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos || colon + 3 != text.size()) return false;
  const bool negative = !text.empty() && text[0] == '-';
  const std::string_view hours_text =
      std::string_view(text).substr(negative ? 1 : 0, colon - (negative ? 1 : 0));
  long long hours, minutes;
  if (hours_text.empty() || hours_text[0] == '-' || hours_text[0] == '+' ||
      !whole_number(hours_text, hours) ||
      !whole_number(std::string_view(text).substr(colon + 1), minutes) || minutes > 99)
    return false;
  // Hours beyond what the number holds a hundred times of are held there.
  constexpr auto MOST_HOURS = static_cast<long long>(WHOLE_NUMBER_LIMIT) / 100;
  value = (std::min(hours, MOST_HOURS) * 100 + minutes) * (negative ? -1 : 1);
  const std::string digits = std::string(hours_text) + text.substr(colon + 1);
  const std::size_t nonzero = digits.find_first_not_of('0');
  shown = nonzero == std::string::npos ? "0" : (negative ? "-" : "") + digits.substr(nonzero);
  return true;
}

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

std::string row_error(std::size_t line, const std::string& what) {
  return "row " + std::to_string(line) + ": " + what;
}

// What stands between the fields of a first line that holds no comma: the
// file is then no CSV of this kind.
const char* other_separator(std::string_view csv) {
  const std::string_view first_line = csv.substr(0, csv.find_first_of("\r\n"));
  if (first_line.find(',') != std::string_view::npos) return nullptr;
  if (first_line.find(';') != std::string_view::npos) return "';'";
  if (first_line.find('\t') != std::string_view::npos) return "tabs";
  return nullptr;
}

// Whether the text holds nothing but white space.
bool blank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The room for a date text behind its prefix.
constexpr std::size_t DATE_ROOM = DATE.highest - std::char_traits<char>::length(DATE.prefix);

// A date text whose year has four digits, as the log holds it: with the
// year's last two, as typed otherwise (or in the log's own form).
std::string with_two_digit_year(const std::string& text, const CalendarDate& date,
                                DateOrder order) {
  std::string two = text.substr(text.find_first_not_of(' '));
  two.erase(two.find_last_not_of(' ') + 1);
  std::size_t at = 0;
  while (at < two.size()) {
    std::size_t end = at;
    while (end < two.size() && two[end] >= '0' && two[end] <= '9') ++end;
    if (end - at == 4) {
      two.erase(at, 2);
      break;
    }
    at = end + 1;
  }
  const std::optional<CalendarDate> back = read_date(two, order);
  if (back && *back == date && two.size() <= DATE_ROOM) return two;
  return date_text(date, order);
}

// The day of a date_iso field: YYYY-MM-DD and nothing else.
std::optional<CalendarDate> day_of_iso(const std::string& iso) {
  if (iso.size() != 10 || iso[4] != '-' || iso[7] != '-') return std::nullopt;
  return read_date(iso, DateOrder::YMD);
}

// Whether the year of a date text that reads has four digits.
bool has_four_digit_year(const std::string& text) {
  std::size_t run = 0;
  for (const char c : text) {
    run = c >= '0' && c <= '9' ? run + 1 : 0;
    if (run == 4) return true;
  }
  return false;
}

// The dives of the file with its date texts read in the given order. Where
// votes is given, it counts the rows whose date text reads as their
// date_iso in each of the three orders.
CsvDives read_in_order(std::string_view csv, const Logbook& book, const CsvDiveSink& sink,
                       DateOrder order, long* votes) {
  CsvDives result;
  result.order = order;
  std::string names[DIVER_CAPACITY];
  for (int d = 0; d < DIVER_CAPACITY; ++d)
    names[d] = utf8_of_cp437(book.divers[d].diver_name, NAME_SIZE);
  const DateOrder orders[] = {DateOrder::DMY, DateOrder::MDY, DateOrder::YMD};
  Columns columns;
  // The columns that are read: those of the fields, the diver, the date_iso
  // and the interval in minutes (the figures and the dive's number are not).
  std::vector<bool> wanted;
  std::size_t line = 0;
  bool failed = false;
  const bool read = read_csv_rows(
      csv,
      [&](const Row& row) {
        if (++line == 1) {
          columns = columns_of(row);
          wanted.assign(row.size(), false);
          for (std::size_t c = 0; c < csv_columns().size(); ++c) {
            const DiveField* field = csv_columns()[c].field;
            const bool read_here =
                field != nullptr && (is_text_read(*field) || is_number_read(*field) ||
                                     field == &INTERVAL || field == &COMPLETE);
            if (read_here && columns.of_column[c] != ABSENT) wanted[columns.of_column[c]] = true;
          }
          for (const std::size_t at : {columns.diver, columns.date_iso, columns.interval_minutes})
            if (at != ABSENT) wanted[at] = true;
          if (columns.diver == ABSENT) return false;
          sink.begin(order);
          return true;
        }
        const std::string& iso = Columns::in(row, columns.date_iso);
        if (votes != nullptr) {
          if (const std::optional<CalendarDate> iso_day = day_of_iso(iso))
            for (int o = 0; o < 3; ++o)
              if (read_date(Columns::in(row, columns.date), orders[o]) == iso_day) ++votes[o];
        }
        const std::string& diver_name = Columns::in(row, columns.diver);
        int diver = -1;
        for (int d = 0; d < DIVER_CAPACITY; ++d)
          if (names[d] == diver_name) diver = d;
        if (diver < 0) {
          result.error = row_error(line, "there is no diver '" + one_line(diver_name) + "' in " +
                                             CONFIGURATION_FILE_NAME);
          failed = true;
          return false;
        }

        ImportedDive dive;
        dive.position = static_cast<int>(line);
        DiveRecord& d = dive.record;
        init_empty_dive(d);
        const std::string& date = Columns::in(row, columns.date);
        const std::string& time = Columns::in(row, columns.time);
        dive.label = diver_name;
        dive.label += ", row ";
        dive.label += std::to_string(line);
        dive.label += " (";
        dive.label += one_line(date);
        if (!time.empty()) {
          dive.label += ' ';
          dive.label += one_line(time);
        }
        dive.label += ')';
        std::vector<std::string> lines;
        auto left_out = [&](const std::string& why) {
          ++result.left_out[diver];
          result.report.push_back({dive.position, dive.label + ": " + why + "; left out"});
          return true;
        };

        // A date with a four-digit year that does not fit the field is held
        // with two, where the year is one that two digits give back and
        // date_iso, where there is one, agrees.
        std::string date_as_given = date;
        const std::optional<CalendarDate> typed_day = read_date(date, order);
        if (typed_day && has_four_digit_year(date) && date.size() > DATE_ROOM &&
            (iso.empty() || day_of_iso(iso) == typed_day)) {
          if (typed_day->year < FIRST_TWO_DIGIT_YEAR || typed_day->year > LAST_TWO_DIGIT_YEAR)
            return left_out("its year " + std::to_string(typed_day->year) +
                            " cannot be written in the log's two digits");
          date_as_given = with_two_digit_year(date, *typed_day, order);
          lines.push_back(dive.label + ": date \"" + one_line(date) + "\" became \"" +
                          date_as_given + "\"");
        }

        for (std::size_t c = 0; c < csv_columns().size(); ++c) {
          const CsvColumn& column = csv_columns()[c];
          if (column.field == nullptr || !is_text_read(*column.field)) continue;
          const DiveField& field = *column.field;
          const std::string& text =
              &field == &DATE ? date_as_given : Columns::in(row, columns.of_column[c]);
          set_text_field(text_of(d, field), field.highest, field.prefix, text, false, dive.label,
                         field.csv_column, lines);
        }
        // Never a date that reads as another day once it is cut to the field.
        const std::optional<CalendarDate> stored_day = read_date(text_after_prefix(d, DATE), order);
        if (date_as_given.size() > DATE_ROOM && stored_day &&
            !(typed_day && *typed_day == *stored_day))
          return left_out("its date \"" + one_line(date) + "\" cut to the field would read as " +
                          iso_date(*stored_day));

        for (std::size_t c = 0; c < csv_columns().size(); ++c) {
          const CsvColumn& column = csv_columns()[c];
          if (column.field == nullptr || !is_number_read(*column.field)) continue;
          const DiveField& field = *column.field;
          long long value;
          const std::string& text = Columns::in(row, columns.of_column[c]);
          if (!whole_number(text, value)) {
            result.error = row_error(
                line, std::string(field.csv_column) + " '" + one_line(text) + "' is no number");
            failed = true;
            return false;
          }
          d.*field.number = clamped_field(value, text, field, field.csv_column, dive.label, lines);
        }

        long long interval = 0;
        const std::string& interval_text = Columns::in(row, columns.interval);
        const std::string& minutes_text = Columns::in(row, columns.interval_minutes);
        std::string interval_shown;
        if (!interval_text.empty()) {
          if (!interval_number(interval_text, interval, interval_shown)) {
            result.error = row_error(line, std::string(INTERVAL.csv_column) + " '" +
                                               one_line(interval_text) + "' is no h:mm");
            failed = true;
            return false;
          }
        } else if (!minutes_text.empty()) {
          long long minutes;
          if (!whole_number(minutes_text, minutes)) {
            result.error = row_error(line, std::string(CSV_INTERVAL_MINUTES_COLUMN) + " '" +
                                               one_line(minutes_text) + "' is no number");
            failed = true;
            return false;
          }
          interval = hours_and_minutes(minutes);
        }
        if (interval_shown.empty()) interval_shown = std::to_string(interval);
        d.surface_interval =
            clamped_field(interval, interval_shown, INTERVAL, INTERVAL.name, dive.label, lines);
        dive.interval_given = true;

        // The complete column says what the log said; the dive is complete
        // by the logbook's one rule.
        const std::string& complete = Columns::in(row, columns.complete);
        if (complete == "yes" && !is_complete_dive(d))
          lines.push_back(dive.label +
                          ": complete is 'yes', but a dive without a surface interval, a depth "
                          "or a bottom time is incomplete");
        if (complete == "no" && is_complete_dive(d))
          lines.push_back(dive.label +
                          ": complete is 'no', but a dive with a surface interval, a depth and "
                          "a bottom time is complete");

        // The dive stands at the date that its text gives, as the log will
        // read it (behind its prefix, cut to the field), where date_iso
        // (when there) agrees.
        const std::optional<CalendarDate>& day = stored_day;
        if (day && (iso.empty() || day_of_iso(iso) == day)) {
          dive.date_known = true;
          const std::optional<TimeOfDay> at = read_time(text_after_prefix(d, TIME));
          dive.time_known = at.has_value();
          dive.start = local_seconds(*day, at.value_or(TimeOfDay{0, 0}));
        }
        if (d.bottom_time > 0) dive.duration_seconds = d.bottom_time * 60.0;
        for (std::string& text : lines) result.report.push_back({dive.position, std::move(text)});
        // A row that gives the dive no value is no dive (as an empty card
        // is none).
        if (!is_logged_dive(d)) {
          result.report.push_back({dive.position, dive.label + ": it holds no value; passed over"});
          return true;
        }
        sink.take(diver, std::move(dive));
        return true;
      },
      result.error, &wanted);
  if (read && columns.diver == ABSENT) {
    result.error = std::string("its first row is no header with a 'diver' column (the header of ") +
                   "'tavro export csv' is " + csv_header() + ")";
    return result;
  }
  result.read = read && !failed;
  return result;
}

}  // namespace

CsvDives read_csv_dives(const std::string& whole_file, const Logbook& book,
                        const CsvDiveSink& sink) {
  // A byte order mark, as some spreadsheets write one, is no part of the header.
  std::string_view csv = whole_file;
  if (csv.substr(0, 3) == "\xEF\xBB\xBF") csv.remove_prefix(3);
  if (blank(csv)) {
    CsvDives empty;
    empty.error = "the file is empty";
    return empty;
  }
  if (const char* separator = other_separator(csv)) {
    CsvDives other;
    other.error =
        std::string("the file is not comma-separated (it has ") + separator + " between fields)";
    return other;
  }
  // The date texts are read in the order under which most of them read as
  // their date_iso (dmy where none does): read in dmy, the export's own,
  // and once more where the rows show another.
  long votes[3] = {};
  CsvDives dmy = read_in_order(csv, book, sink, DateOrder::DMY, votes);
  if (!dmy.read) return dmy;
  const DateOrder orders[] = {DateOrder::DMY, DateOrder::MDY, DateOrder::YMD};
  int best = 0;
  for (int o = 1; o < 3; ++o)
    if (votes[o] > votes[best]) best = o;
  if (best == 0) return dmy;
  return read_in_order(csv, book, sink, orders[best], nullptr);
}
