// Bringing dives from another file into one diver's log: the dives as read
// (from UDDF or CSV), their texts turned into code page 437, the report of
// what was done to each, and the merge into the log in date and time order,
// with the surface intervals worked out where the file gives none and the
// chain recalculated from the first dive that changed to the end of the log.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/dive_fields.h"
#include "core/logbook.h"
#include "exchange/calendar.h"
#include "exchange/dive_values.h"

// One dive from the file, before the merge.
struct ImportedDive {
  // The fields as they go into the log: numbers, texts with their prefixes.
  // The three figures are worked out by the walk, the edit state by the one
  // rule of a complete dive.
  DiveRecord record;
  std::string label;  // how the report names the dive: "dive 3 (2024-06-03 09:40)"
  int position = 0;   // its place in the file (a UDDF dive's number, a CSV row's), from 1
  // Its place in time. A dive without a date is placed after the dive before
  // it in the file; time_known tells whether the minute is known.
  bool date_known = false;
  bool time_known = false;
  LocalSeconds start = 0;  // with date_known: the start (00:00 when the time is unknown)
  std::optional<double> duration_seconds;
  // The file gave the surface interval; otherwise the merge works it out.
  bool interval_given = false;
};

// A line of an import's report and the place in the file of the dive it
// names, by which the report is ordered.
struct ReportLine {
  int position;
  std::string text;
};
using ImportReport = std::vector<ReportLine>;

// The lines of reading the file and of merging it, each dive's together, in
// the order of the dives' places in the file; a dive's own lines in the
// order they were added. The reading's lines about a dive that the merge
// passed over are left out: the merge's line says what became of it.
ImportReport lines_by_dive(ImportReport reading, ImportReport merging,
                           const std::vector<int>& passed_over);

// Numbers of a file beyond every field's range are held at plus or minus
// this before they become whole numbers, so that no conversion overflows;
// every range check still refuses them.
constexpr double WHOLE_NUMBER_LIMIT = 1e15;
// A finite number of the file as a whole number, rounded toward minus
// infinity, held within WHOLE_NUMBER_LIMIT.
long long whole_number_below(double value);

// A text from the file (UTF-8) as a field of the log: characters that code
// page 437 has are kept, others become their closest ASCII form or '?', line
// ends and other control characters become blanks, and the result is cut to
// limit bytes after the prefix. Each replacement and cut is a line of the
// report: "LABEL: FIELD ...", which shows the file's text with each byte
// that is no UTF-8 as \xNN. With collapse, runs of white space become one
// blank and blanks at both ends are dropped (for XML text).
void set_text_field(char* field, int limit, const std::string& prefix, const std::string& utf8,
                    bool collapse, const std::string& label, const char* field_name,
                    std::vector<std::string>& report);

// A value of the file as a report shows it: on one line, white space runs
// and control characters as one blank, each byte that is no UTF-8 as \xNN,
// cut after 60 bytes with "...".
std::string one_line(const std::string& text);

// A number from the file into a number field, within its range; a value
// outside it is clamped, with a line of the report that names the field as
// field_name and shows the value as the file gives it (shown) with its unit.
int16_t clamped_field(long long value, const std::string& shown, const DiveField& field,
                      const char* field_name, const std::string& label,
                      std::vector<std::string>& report);

// What a merge did to one log.
struct MergeResult {
  int imported = 0;
  int already_logged = 0;
  // False: the new dives, duplicates removed, exceed the room left in the
  // log (room more dives); nothing changed.
  bool fits = true;
  int room = 0;
  ImportReport report;
  // The places in the file of the dives passed over as known already: what
  // the reading said of them went nowhere.
  std::vector<int> passed_over;
};

// A dive's identity for the search for the same dive: with a known minute,
// that minute, its depth and its bottom time.
struct TimedDiveKey {
  long long minute;
  int16_t depth;
  int16_t bottom_time;
  bool operator==(const TimedDiveKey&) const = default;
};
struct TimedDiveKeyHash {
  std::size_t operator()(const TimedDiveKey& key) const;
};

// A dive of the merge: one of the log or a new one of the file.
struct MergeEntry {
  ImportedDive dive;
  bool imported = false;
  int slot = -1;         // a logged dive's slot before the merge
  LocalSeconds place{};  // where it stands in time (a dive without a date: as the one before it)
  bool changed = false;
};

// The merge of one diver's log under way: its dives, the file's new dives as
// they are offered, and an index of every dive known so far, so that each
// offered dive is looked up at once. It holds no more than the log has room
// for: once the new dives exceed that, the file is refused.
struct LogMerge {
  int diver = 0;
  int room = 0;  // how many dives the log takes beside those it holds
  // The fresh empty card at the end of the log (had_card), and whether the
  // log held no slot at all.
  bool had_card = false;
  bool was_empty = false;
  DiveRecord card{};
  std::vector<MergeEntry> logged;
  std::vector<MergeEntry> incoming;  // the new dives
  bool too_many = false;             // more new dives came than there is room for
  int already_logged = 0;
  std::vector<int> passed_over;  // the places in the file of the known ones
  // The index. Each value names the first dive of its key: from 0 a logged
  // dive's index in logged, below 0 one of incoming (-1 the first).
  std::unordered_map<TimedDiveKey, int, TimedDiveKeyHash> by_dive;
  std::unordered_map<long long, int> by_minute;
  std::unordered_multimap<std::uint64_t, int> by_fields;  // the hash of the typed fields
  ImportReport report;
};

// Begins the merge into the diver's log of the logbook; the dates of the
// logged dives are read in the given order.
LogMerge begin_merge(int diver, DateOrder order);
// Offers one dive of the file. It is the same dive as one known already (of
// the log, or earlier in the file) when both have a known minute and the
// same minute, depth and bottom time, or when every field that the editor
// changes, the surface interval aside, is the same: then it is passed over
// with a line. Another dive at the same minute is kept, with a line.
void offer_dive(LogMerge& merge, ImportedDive dive);
// Places the new dives by time among the logged ones (each side keeps its
// own order), works out the surface intervals that the file does not give,
// and walks the chain, as the editor does on leaving a complete dive, from
// the first slot that changed to the end of the log, the fresh empty card at
// its end included. The log gets that card behind its last dive while it
// holds fewer than 99 dives, where it had one, held none or ends in a new
// dive. A logged dive's typed values stay as they are, but for a surface
// interval that was not typed (0) right after a new dive, worked out. When
// the new dives exceeded the room left, nothing changes (fits false).
MergeResult finish_merge(LogMerge& merge);

// The whole merge for a list of dives.
MergeResult merge_dives(int diver, const std::vector<ImportedDive>& dives, DateOrder order);
