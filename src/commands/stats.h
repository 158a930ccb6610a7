// tavro stats: a summary of each diver's log in plain aligned text.
//
// Per diver: the dives logged (complete and incomplete), the total bottom
// time (h:mm), the deepest and the longest dive (the figure, the dive's
// number, date and location; the first of equals), the first and the last
// date that could be read, the number of dives with results off the tables,
// the coldest and the warmest water, the most dived location and the number
// of buddies (exchange/dive_statistics.h works them out).
#pragma once

#include <string>

#include "commands/command_line.h"
#include "core/logbook.h"

std::string stats_of_logbook(const Logbook& book, DateOrder order);
