// Dives for tests, built here independently of the code under test: the
// builders, logs put straight into the logbook, the whole-dive comparison,
// and the text a dive data file holds for them.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "core/logbook.h"

// A dive with the texts of a fresh empty dive ("lc: ", "dt: ", "tm: "), the
// given figures and everything else zero.
DiveRecord make_dive(int surface_interval, int residual_nitrogen_time, int depth, int bottom_time,
                     int edit_state, char group_before = '-', char group_after = ' ');
// What init_empty_dive writes: new, no figures, the three text prefixes.
DiveRecord fresh_dive();
// A complete dive with every field set, different for each k.
DiveRecord complete_dive(int k);
// Every text at its limit, numbers at the ends of their range, the off-table
// group codes, an editor mark.
DiveRecord extreme_dive();

// A name field (diver or table name) set to the name, the rest zero.
void set_name(char* field, const std::string& name);
// A text field of a dive set to the text, cut to fit, the rest zero.
template <size_t N>
void set_text(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), text.size() < N ? text.size() : N - 1);
}
// The dives into the diver's slots 0.., and the dive count. The second form
// also sets the diver's name and the view.
void set_log(int diver, const std::vector<DiveRecord>& dives);
void set_log(int diver, const char* name, const std::vector<DiveRecord>& dives,
             int first_visible = 0);

// Whether two dives hold the same: every number, both groups, the edit state,
// and every text up to its terminator.
bool same_dive(const DiveRecord& a, const DiveRecord& b);
// The fields in which they differ, with both values ("depth 12 / 13; ..."),
// or "" when they are the same dive.
std::string dive_differences(const DiveRecord& a, const DiveRecord& b);
// Whether the record is the other byte for byte, padding and the bytes after
// each text's terminator included: nothing has been written to it.
bool same_record_bytes(const DiveRecord& a, const DiveRecord& b);
bool is_fresh_empty_dive(const DiveRecord& dive);
// Whether a slot holds exactly its start-up state (all zero, edit_state -1),
// padding aside.
bool is_untouched_slot(const DiveRecord& dive);
// Every field of the dive on three lines, texts as escaped bytes.
std::string describe_dive(const DiveRecord& dive);
// The dive as a save writes it and a read brings it back: a group that no
// reading gave (zero, where a file ended early) becomes "no group" ('-')
// before the dive and "not yet worked out" (' ') after it.
DiveRecord as_saved(DiveRecord dive);

// The text of a dive data file as the program writes it: one dive's nine
// lines, and a whole file with its header and end line.
std::string block_text(const DiveRecord& dive);
std::string file_text(const std::string& name, const std::vector<DiveRecord>& dives);
