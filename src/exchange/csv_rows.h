// CSV text read into rows of fields: fields split at commas, a field in
// double quotes holding commas, line ends and quotes (each written twice).
// Rows end at CRLF, LF or CR; an empty line is no row. Spaces around a field
// are part of it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Each row in turn, as it is read; false from it stops the reading (and the
// read is then no failure). The row's fields live until the next call.
using CsvRowReader = std::function<bool(const std::vector<std::string>& row)>;

// False, with why set ("row 3: ..."), for text that is no such CSV: a quote
// inside a field that does not begin with one, anything but a comma or a
// line end after a field's closing quote, a quoted field not closed. Rows
// are counted as read, from 1. The rows before the fault have been given.
// Where wanted is given and holds false for a field's place, that field is
// given empty (each_row may fill it in once it has read the header).
bool read_csv_rows(std::string_view csv, const CsvRowReader& each_row, std::string& why,
                   const std::vector<bool>* wanted = nullptr);
// The same into a list of rows (empty after a failure).
bool read_csv_rows(std::string_view csv, std::vector<std::vector<std::string>>& rows,
                   std::string& why);
