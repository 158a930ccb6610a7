#include "exchange/csv_rows.h"

#include <csv.h>

#include <new>

namespace {

struct Reading {
  std::vector<std::vector<std::string>>& rows;
  std::vector<std::string> row;
  bool out_of_memory = false;
};

// The callbacks run inside libcsv's C code: nothing may be thrown through it.
void field_read(void* text, std::size_t size, void* data) {
  Reading& reading = *static_cast<Reading*>(data);
  try {
    reading.row.emplace_back(size == 0 ? "" : static_cast<const char*>(text), size);
  } catch (const std::bad_alloc&) {
    reading.out_of_memory = true;
  }
}

void row_read(int, void* data) {
  Reading& reading = *static_cast<Reading*>(data);
  try {
    reading.rows.push_back(std::move(reading.row));
  } catch (const std::bad_alloc&) {
    reading.out_of_memory = true;
  }
  reading.row.clear();
}

// No character is a space to be trimmed off an unquoted field.
int no_space(unsigned char) {
  return 0;
}

std::string at_row(const Reading& reading, const char* what) {
  return "row " + std::to_string(reading.rows.size() + 1) + ": " + what;
}

}  // namespace

bool read_csv_rows(const std::string& csv, std::vector<std::vector<std::string>>& rows,
                   std::string& why) {
  rows.clear();
  csv_parser parser;
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
    why = "out of memory";
    return false;
  }
  csv_set_space_func(&parser, no_space);
  Reading reading{rows, {}};
  const std::size_t read =
      csv_parse(&parser, csv.data(), csv.size(), field_read, row_read, &reading);
  bool done = false;
  if (read < csv.size()) {
    if (csv_error(&parser) != CSV_EPARSE)
      why = csv_strerror(csv_error(&parser));
    else if (csv[read] == '"')
      why = at_row(reading, "a quote inside a field that does not begin with one");
    else
      why = at_row(reading, "text after the closing quote of a field");
  } else if (csv_fini(&parser, field_read, row_read, &reading) != 0) {
    why = at_row(reading, "a quoted field is not closed");
  } else {
    done = true;
  }
  csv_free(&parser);
  if (done && reading.out_of_memory) {
    why = "out of memory";
    done = false;
  }
  if (!done) rows.clear();
  return done;
}
