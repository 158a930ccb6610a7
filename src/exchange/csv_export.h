// Every logged dive of both divers as CSV (RFC 4180): a header row, one row
// per dive, commas between the fields, CRLF after each row, a field that
// holds a comma, a quote or a line end in quotes with its quotes doubled.
#pragma once

#include <string>

#include "core/logbook.h"
#include "exchange/dive_values.h"

// The header row's column names, in order, separated by commas.
extern const char CSV_COLUMNS[];

// One field as it stands in a row.
std::string csv_field(const std::string& value);

std::string csv_of_logbook(const Logbook& book, DateOrder order);
