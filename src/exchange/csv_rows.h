// CSV text read into rows of fields: fields split at commas, a field in
// double quotes holding commas, line ends and quotes (each written twice).
// Rows end at CRLF, LF or CR; an empty line is no row. Spaces around a field
// are part of it.
#pragma once

#include <string>
#include <vector>

// False, with why set ("row 3: ..."), for text that is no such CSV: a quote
// inside a field that does not begin with one, anything but a comma or a
// line end after a field's closing quote, a quoted field not closed. Rows
// are counted as read, from 1.
bool read_csv_rows(const std::string& csv, std::vector<std::vector<std::string>>& rows,
                   std::string& why);
