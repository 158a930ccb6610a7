// tavro print [DIVER] [DIVER] [-o FILE] [--paper a4|a5|letter]
//             [--layout pages|list|summary|all] [--dives N-M]
//             [--first-number N] [--earlier-time H:MM] [--date-order dmy|mdy|ymd]
//
// The logbook as PDF (print/print_logbook.h): both divers or those named,
// every logged dive or those numbered N to M in the log. The PDF goes to
// standard output or, with -o FILE, replaces FILE; a character device is
// written as it is. It is never written to a terminal: the command refuses
// that (ExitStatus::USAGE_ERROR) and says to use -o.
#pragma once

#include <string>

#include "access/reading.h"
#include "print/print_logbook.h"

// The values of print's options, as typed; false when the text is none.
bool read_paper(const std::string& text, Paper& paper);
bool read_layout(const std::string& text, PrintLayout& layout);
// "N-M" or "N", from 1 and with N at most M.
bool read_dive_range(const std::string& text, int& first, int& last);
// A dive number of a paper logbook: 1 to 99999.
bool read_first_number(const std::string& text, int& number);
// H:MM, any number of hours, the minutes below 60; in minutes.
bool read_earlier_time(const std::string& text, long& minutes);

struct CommandLine;
// The command's row of the command table (commands.cpp) runs it: the divers
// in diver and second_diver (both empty: both divers), its options in their
// fields of the line.
ExitStatus print_command(const CommandLine& line, CommandOutput& output);
