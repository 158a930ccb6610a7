// The program's state as at start-up, and a small logbook on disk for
// whole-program tests: tavro.cfg, the divers' data files and the table set
// of table_fixture.h.
#pragma once

#include <string>
#include <vector>

#include "core/logbook.h"

// Everything as in a fresh process: the logbook and the tables all zero
// (padding too), then init_logbook; a fresh console and test terminal; the
// readers and the saver reporting on the screen, as in the program.
void reset_program_state();
// Only the logbook: all zero, then init_logbook.
void reset_logbook();

// tavro.cfg naming the table set and the two divers.
void write_fixture_config(const std::string& table = "t", const std::string& diver0 = "Ann",
                          const std::string& diver1 = "Bob");

// n complete dives numbered by their depth (slot + 10) and their location
// ("lc: dive1", ...), then a fresh empty one.
std::vector<DiveRecord> fixture_dives(int complete);

// A whole logbook in the working directory: tavro.cfg, the table set "t",
// Ann with ann_dives dives in all and Bob with bob_dives (each log's last
// dive is a fresh empty one; 0 gives an empty log).
void write_fixture_logbook(int ann_dives, int bob_dives);

// Whether a file is what a rewrite in place that stopped in the middle of
// its writing leaves: a beginning of the new content over the old content,
// as long as the longer of the two (the old bytes, or zero bytes where room
// was reserved beyond them, after the new ones). Never shorter than either.
bool new_written_over_old(const std::string& now, const std::string& old_content,
                          const std::string& new_content);
