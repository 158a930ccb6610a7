#include "exchange/csv_rows.h"

#include <csv.h>

#include <algorithm>
#include <new>

namespace {

struct Reading {
  const CsvRowReader& each_row;
  const std::vector<bool>* wanted;
  std::vector<std::string> row;
  std::size_t fields = 0;  // of the row under way; row holds at least as many strings
  int rows = 0;
  bool stopped = false;
  bool out_of_memory = false;
};

// The callbacks run inside libcsv's C code: nothing may be thrown through it.
// The row's strings are kept from row to row, so that their room is reused.
void field_read(void* text, std::size_t size, void* data) {
  Reading& reading = *static_cast<Reading*>(data);
  if (reading.stopped) return;
  try {
    if (reading.fields == reading.row.size()) reading.row.emplace_back();
    const std::vector<bool>* wanted = reading.wanted;
    const bool given =
        wanted == nullptr || reading.fields >= wanted->size() || (*wanted)[reading.fields];
    if (!given || size == 0) {
      reading.row[reading.fields++].clear();
    } else {
      reading.row[reading.fields++].assign(static_cast<const char*>(text), size);
    }
  } catch (const std::bad_alloc&) {
    reading.out_of_memory = true;
    reading.stopped = true;
  }
}

void row_read(int, void* data) {
  Reading& reading = *static_cast<Reading*>(data);
  if (reading.stopped) return;
  ++reading.rows;
  try {
    reading.row.resize(reading.fields);
    if (!reading.each_row(reading.row)) reading.stopped = true;
  } catch (const std::bad_alloc&) {
    reading.out_of_memory = true;
    reading.stopped = true;
  }
  reading.fields = 0;
}

// No character is a space to be trimmed off an unquoted field.
int no_space(unsigned char) {
  return 0;
}

std::string at_row(const Reading& reading, const char* what) {
  return "row " + std::to_string(reading.rows + 1) + ": " + what;
}

}  // namespace

bool read_csv_rows(std::string_view csv, const CsvRowReader& each_row, std::string& why,
                   const std::vector<bool>* wanted) {
  csv_parser parser;
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
    why = "out of memory";
    return false;
  }
  csv_set_space_func(&parser, no_space);
  Reading reading{each_row, wanted, {}};
  // In pieces, so that a reader that stops ends the reading soon.
  constexpr std::size_t PIECE = 1 << 16;
  bool done = false;
  std::size_t at = 0;
  for (; at < csv.size() && !reading.stopped; at += PIECE) {
    const std::size_t size = std::min(PIECE, csv.size() - at);
    const std::size_t read =
        csv_parse(&parser, csv.data() + at, size, field_read, row_read, &reading);
    if (read < size) {
      at += read;
      break;
    }
  }
  if (reading.stopped) {
    done = true;
  } else if (at < csv.size()) {
    if (csv_error(&parser) != CSV_EPARSE)
      why = csv_strerror(csv_error(&parser));
    else if (csv[at] == '"')
      why = at_row(reading, "a quote inside a field that does not begin with one");
    else
      why = at_row(reading, "text after the closing quote of a field");
  } else if (csv_fini(&parser, field_read, row_read, &reading) != 0) {
    why = at_row(reading, "a quoted field is not closed");
  } else {
    done = true;
  }
  csv_free(&parser);
  if (reading.out_of_memory) {
    why = "out of memory";
    done = false;
  }
  return done;
}

bool read_csv_rows(std::string_view csv, std::vector<std::vector<std::string>>& rows,
                   std::string& why) {
  rows.clear();
  const bool read = read_csv_rows(
      csv,
      [&rows](const std::vector<std::string>& row) {
        rows.push_back(row);
        return true;
      },
      why);
  if (!read) rows.clear();
  return read;
}
