/*
 * Fits values from a file into the log's fields and merges imported dives into one diver's log,
 * reporting what changed on the way. The merge runs in three steps over one LogMerge: begin_merge
 * copies the logged dives out of the global logbook and indexes them, offer_dive drops or keeps
 * each dive of the file, and finish_merge interleaves both sides by place in time, settles surface
 * intervals and writes the slots back. The logbook is not written before finish_merge, which
 * rewrites the whole log from the copies, so the log must not change between the first step and
 * the last.
 */
#include "exchange/import_merge.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/cp437.h"
#include "core/utf8.h"
#include "exchange/dive_values.h"
#include "tables/dive_tables.h"

namespace {

// ---- Texts -----------------------------------------------------------------------

// Bytes that are no UTF-8 as a report shows them: \xF6 for each.
void append_escaped(std::string& shown, const std::string& text, std::size_t begin,
                    std::size_t end) {
  // The cast to unsigned char matters where char is signed: byte F6 would otherwise widen to
  // FFFFFFF6 and no longer fit the buffer.
  for (std::size_t k = begin; k < end; ++k) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(text[k]));
    shown += escape;
  }
}

// U+00A0, the no-break space, counts as white space too, so collapse folds it like a blank.
bool is_space(char32_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0xA0;
}

bool is_control(char32_t c) {
  return c < 0x20 || c == 0x7F;
}

// Takes field bytes, not file text: the report is UTF-8, so the code page 437 bytes are converted
// on the way.
std::string quoted(const std::string& cp437) {
  return "\"" + utf8_of_cp437(cp437) + "\"";
}

// ---- The merge -------------------------------------------------------------------

bool has_minute(const ImportedDive& dive) {
  // Both are needed: with the date alone, start holds 00:00, which must not pass for a real
  // minute.
  return dive.date_known && dive.time_known;
}

// Only meaningful for a dive that has_minute accepts; the callers check that first.
TimedDiveKey key_of(const ImportedDive& dive) {
  return {minute_number(dive.start), dive.record.depth, dive.record.bottom_time};
}

// Each dive's place in time; one without a date stands where the one
// before it does, and one without a time of day after the dive before it on
// the same day.
void set_places(std::vector<MergeEntry>& entries) {
  // The lowest value stands for "no dive before". Undated dives at the head of a list keep it and
  // so sort ahead of every dated one. It is also tested before day_number is asked about it.
  LocalSeconds previous = LLONG_MIN;
  for (MergeEntry& e : entries) {
    if (!e.dive.date_known) {
      e.place = previous;
    } else if (!e.dive.time_known && previous != LLONG_MIN &&
               day_number(previous) == day_number(e.dive.start)) {
      // Without this a dive with no time would stand at 00:00, ahead of a 09:40 dive that precedes
      // it on the same day; it takes the place of the 09:40 dive instead.
      e.place = previous;
    } else {
      // A dated dive may stand earlier than the one before it; places are not forced to ascend,
      // and the merge does not reorder a side for it.
      e.place = e.dive.start;
    }
    previous = e.place;
  }
}

// Slots count from 0 and labels from 1. values is null for a slot that logged_dives returned
// nothing for; such a dive is left without a date.
MergeEntry logged_entry(const DiverLog& log, int slot, const DiveValues* values,
                        const std::string& name) {
  MergeEntry e;
  ImportedDive& d = e.dive;
  d.record = log.dives[slot];
  e.slot = slot;
  d.label = name + "'s dive " + std::to_string(slot + 1);
  // Minutes become seconds: 45 gives 2700. An empty bottom time leaves the duration unset, so the
  // gap after this dive is unknown rather than too long.
  if (d.record.bottom_time > 0) d.duration_seconds = d.record.bottom_time * 60.0;
  if (values != nullptr) {
    if (values->date_read) {
      d.date_known = true;
      d.time_known = values->time_read.has_value();
      d.start = local_seconds(*values->date_read, values->time_read.value_or(TimeOfDay{0, 0}));
    }
    d.label += " (" + values->date + (values->time.empty() ? "" : " " + values->time) + ")";
  }
  return e;
}

void add_line(ImportReport& report, int position, std::string text) {
  report.push_back(ReportLine{position, std::move(text)});
}

// How a report names the dive of an index entry.
std::string named(const LogMerge& merge, int ref) {
  return ref >= 0 ? merge.logged[static_cast<std::size_t>(ref)].dive.label
                  : std::string("one earlier in the file");
}

// An index entry of the file's new dives: below 0.
int incoming_ref(std::size_t index) {
  // Index 0 becomes -1 and index 1 becomes -2, which leaves 0 free for the first logged dive.
  // record_of undoes it with the same formula.
  return -1 - static_cast<int>(index);
}

// The reference points into one of the merge's vectors, so it must not be held across a push_back
// to incoming.
const DiveRecord& record_of(const LogMerge& merge, int ref) {
  return ref >= 0 ? merge.logged[static_cast<std::size_t>(ref)].dive.record
                  : merge.incoming[static_cast<std::size_t>(-1 - ref)].dive.record;
}

// What lies between the end of the dive before and the start of this one.
struct Gap {
  enum Kind { UNKNOWN, OVERLAP, KNOWN } kind = UNKNOWN;
  double seconds = 0;  // KNOWN: the time on the surface
  LocalSeconds end_before = 0;
};

// Needs the start and duration of the earlier dive and the start of the later one; otherwise the
// gap is UNKNOWN. A start at 09:40 with 2700 s, followed by one at 11:00, gives 4800 - 2700 = 2100
// s on the surface.
Gap gap_between(const MergeEntry& before, const MergeEntry& e) {
  const std::optional<double>& duration = before.dive.duration_seconds;
  if (!has_minute(before.dive) || !duration || !has_minute(e.dive)) return {};
  const double gap = static_cast<double>(e.dive.start - before.dive.start) - *duration;
  const LocalSeconds end = before.dive.start + whole_number_below(*duration);
  // A gap of exactly 0 is KNOWN, not an overlap; callers treat it as under a minute.
  if (gap < 0) return {Gap::OVERLAP, 0, end};
  return {Gap::KNOWN, gap, end};
}

// The surface interval that a gap of at least a minute gives.
int16_t interval_of(const Gap& gap) {
  // Part minutes are dropped: 2129 s counts as 35 minutes.
  return surface_interval_of_minutes(whole_number_below(gap.seconds / 60.0));
}

// The surface interval of an imported dive that the file gives none.
void work_out_imported_interval(const MergeEntry* before, MergeEntry& e, ImportReport& report) {
  // before is the neighbour in the merged order, so it can be a logged dive as well as one from
  // the file.
  ImportedDive& d = e.dive;
  const std::string no_interval = d.label + ": no surface interval in the file; ";
  if (before == nullptr) {
    // There is no gap to measure, and 0 would read as a missing interval, so the longest one is
    // stored.
    d.record.surface_interval = LONGEST_SURFACE_INTERVAL;
    add_line(report, d.position,
             no_interval + surface_interval_text(LONGEST_SURFACE_INTERVAL) +
                 ", as the first dive of the log");
    return;
  }
  const Gap gap = gap_between(*before, e);
  // 0 is how an empty interval is stored. The next three branches leave it so, and only a known
  // gap of a minute or more overwrites it.
  d.record.surface_interval = 0;
  if (gap.kind == Gap::UNKNOWN) {
    add_line(report, d.position, d.label + ": the surface interval is unknown; left empty");
  } else if (gap.kind == Gap::OVERLAP) {
    add_line(report, d.position,
             d.label + ": starts before the dive before it ends (at " +
                 time_text(time_at(gap.end_before)) + "); its surface interval is left empty");
  } else if (gap.seconds < 60) {
    add_line(report, d.position,
             d.label + ": starts " + std::to_string(whole_number_below(gap.seconds)) +
                 " s after the dive before it ends, under a minute; its surface interval is 0:00");
  } else {
    // The measured minutes are kept apart from the stored interval, so that a gap beyond the
    // longest interval can still be shown in full in the report.
    const long long minutes = whole_number_below(gap.seconds / 60.0);
    d.record.surface_interval = interval_of(gap);
    add_line(
        report, d.position,
        no_interval + surface_interval_text(d.record.surface_interval) +
            " from the end of the dive before it" +
            (minutes > LONGEST_SURFACE_INTERVAL_MINUTES ? " (" + minutes_as_hours(minutes) + ")"
                                                        : ""));
  }
}

// A logged dive that now follows an imported one: an interval that was not
// typed is worked out; a typed one stays, with a line where it does not span
// the time since the imported dive.
void follow_imported_dive(const MergeEntry& before, MergeEntry& e, ImportReport& report) {
  if (!is_logged_dive(e.dive.record)) return;  // an empty card made with Ins
  const Gap gap = gap_between(before, e);
  // A logged dive has no place in the file and its position stays 0. Its lines go under the
  // imported dive that caused them, or sorting would put them ahead of all others.
  const int position = before.dive.position;
  int16_t& interval = e.dive.record.surface_interval;
  if (interval == 0) {
    // With no usable gap the interval stays empty, and no line is added.
    if (gap.kind != Gap::KNOWN || gap.seconds < 60) return;
    interval = interval_of(gap);
    // Makes finish_merge set the edit state again, since the dive may have become complete. The
    // start of the walk does not move: the imported dive before it is already marked.
    e.changed = true;
    add_line(report, position,
             e.dive.label + ": no surface interval was typed; " + surface_interval_text(interval) +
                 " from the end of the imported dive before it");
    return;
  }
  // A typed interval that matches the gap in whole minutes needs no line; an unknown gap or an
  // overlap always gets one.
  if (gap.kind == Gap::KNOWN && interval_of(gap) == interval) return;
  const std::string imported = has_minute(before.dive)
                                   ? "the imported dive of " + time_text(time_at(before.dive.start))
                                   : std::string("the imported dive before it");
  add_line(report, position,
           e.dive.label + ": its interval " + surface_interval_text(interval) +
               " now counts from " + imported + "; check it");
}

// "a depth and a bottom time": what an imported dive lacks to be complete.
std::string missing_words(const DiveRecord& d) {
  std::vector<std::string> missing;
  if (d.surface_interval == 0) missing.emplace_back("a surface interval");
  if (d.depth == 0) missing.emplace_back("a depth");
  if (d.bottom_time == 0) missing.emplace_back("a bottom time");
  std::string words;
  for (std::size_t k = 0; k < missing.size(); ++k) {
    // The last word is joined with "and", earlier ones with commas: three missing values read "a
    // surface interval, a depth and a bottom time".
    if (k > 0) words += k + 1 == missing.size() ? " and " : ", ";
    words += missing[k];
  }
  return words;
}

}  // namespace

ImportReport lines_by_dive(ImportReport reading, ImportReport merging,
                           const std::vector<int>& passed_over) {
  // A sorted copy, because binary_search below needs order and the caller's list is const.
  std::vector<int> passed = passed_over;
  std::sort(passed.begin(), passed.end());
  ImportReport report;
  report.reserve(reading.size() + merging.size());
  for (ReportLine& line : reading)
    if (!std::binary_search(passed.begin(), passed.end(), line.position))
      report.push_back(std::move(line));
  // Merging lines are all kept, as they include the one that says a dive was passed over. They go
  // in after the reading's lines so that the stable sort leaves them after those of the same dive.
  for (ReportLine& line : merging) report.push_back(std::move(line));
  std::stable_sort(report.begin(), report.end(), [](const ReportLine& a, const ReportLine& b) {
    return a.position < b.position;
  });
  return report;
}

// field must hold limit + 1 bytes, and prefix must be no longer than limit, because room is
// unsigned and would wrap. With a limit of 20 and a prefix of 6 bytes, 14 are left for the text.
// The short path is closed to collapse, since even plain ASCII may hold blanks to fold.
void set_text_field(char* field, int limit, const std::string& prefix, const std::string& utf8,
                    bool collapse, const std::string& label, const char* field_name,
                    std::vector<std::string>& report) {
  const std::size_t room = static_cast<std::size_t>(limit) - prefix.size();
  // Printable ASCII that fits, as most texts are, goes in as it stands.
  if (!collapse && utf8.size() <= room &&
      std::all_of(utf8.begin(), utf8.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) {
    std::memcpy(field, prefix.data(), prefix.size());
    std::memcpy(field + prefix.size(), utf8.data(), utf8.size());
    field[prefix.size() + utf8.size()] = '\0';
    return;
  }
  // Two texts grow side by side: text in code page 437 for the field, shown in UTF-8 for the
  // report.
  std::string text;
  std::string shown;  // the text as the file has it, its white space as in the field
  bool replaced = false;
  bool pending_blank = false;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t begin = i;
    const char32_t c = utf8_next(utf8.data(), utf8.size(), i);
    if (collapse && is_space(c)) {
      // The blank is only noted here and written before the next character that is kept. Leading
      // and trailing white space therefore never gets in: "  Blue   Hole " becomes "Blue Hole".
      pending_blank = !text.empty();
      continue;
    }
    if (pending_blank) {
      text += ' ';
      shown += ' ';
    }
    pending_blank = false;
    if (c == UTF8_ILL_FORMED) {
      // The field gets one '?' for the whole ill-formed stretch, while the report shows each of
      // its bytes.
      append_escaped(shown, utf8, begin, i);
      text += '?';
      replaced = true;
      continue;
    }
    if (is_control(c)) {
      // replaced stays as it is, so a line end turned into a blank gives no report line by itself.
      shown += ' ';
      text += ' ';  // a line end or another control character
      continue;
    }
    shown.append(utf8, begin, i - begin);
    const int code = cp437_from_unicode(c);
    // Codes below 0x20 would be control bytes in the field, so characters that map there are
    // spelled in plain letters, like those with no code.
    if (code >= 0x20) {
      text += static_cast<char>(code);
    } else {
      text += nearest_plain_letters(c);
      replaced = true;
    }
  }
  // The cut is measured after conversion, when each character is one byte, so it cannot split one.
  // The uncut text is kept for the report.
  const std::string original = text;
  const bool cut = text.size() > room;
  if (cut) text.resize(room);
  // Printing with %s relies on text holding no zero byte: a NUL in the file has become a blank
  // above.
  std::snprintf(field, static_cast<std::size_t>(limit) + 1, "%s%s", prefix.c_str(), text.c_str());
  if (replaced && cut) {
    report.push_back(label + ": " + field_name + " \"" + shown + "\" became " + quoted(original) +
                     ", cut to " + quoted(text));
  } else if (replaced) {
    report.push_back(label + ": " + field_name + " \"" + shown + "\" became " + quoted(text));
  } else if (cut) {
    report.push_back(label + ": " + field_name + " " + quoted(original) + " cut to " +
                     quoted(text));
  }
}

std::string one_line(const std::string& text) {
  constexpr std::size_t LONGEST = 60;
  // A short word of printable ASCII, as most values are, stands as it is.
  if (text.size() <= LONGEST && (text.empty() || (text.front() != ' ' && text.back() != ' ')) &&
      text.find("  ") == std::string::npos &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
    return text;
  std::string line;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t begin = i;
    const char32_t c = utf8_next(text.data(), text.size(), i);
    if (c == UTF8_ILL_FORMED) {
      append_escaped(line, text, begin, i);
    } else if (c == ' ' || is_control(c)) {
      // Adds a blank only after something else, so runs shrink to one and none leads the line.
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else {
      line.append(text, begin, i - begin);
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  if (line.size() > LONGEST) {
    // Steps back to the start of a character so that none is split: with a two-byte character at
    // bytes 59 and 60, the cut moves from 60 to 59. The dots come on top of the limit.
    std::size_t cut = LONGEST;
    while (cut > 0 && is_utf8_continuation(static_cast<unsigned char>(line[cut]))) --cut;
    line = line.substr(0, cut) + "...";
  }
  return line;
}

int16_t clamped_field(long long value, const std::string& shown, const DiveField& field,
                      const char* field_name, const std::string& label,
                      std::vector<std::string>& report) {
  if (value >= field.lowest && value <= field.highest) return static_cast<int16_t>(value);
  // The nearer end of the range is taken: in a field from 0 to 99, 120 becomes 99 and -5 becomes
  // 0.
  const int to = value < field.lowest ? field.lowest : field.highest;
  const std::string unit = utf8_of_cp437(field.unit);
  report.push_back(label + ": " + field_name + " " + one_line(shown) + " " + unit +
                   " is out of the field's range; " + std::to_string(to) + " " + unit);
  return static_cast<int16_t>(to);
}

std::size_t TimedDiveKeyHash::operator()(const TimedDiveKey& key) const {
  // Depth fills the upper 16 bits and bottom time the lower: 18 and 45 give 18 * 65536 + 45 =
  // 1179693. The casts to uint16_t keep a negative value from spreading ones over the other half.
  const auto profile = static_cast<unsigned long long>(static_cast<uint16_t>(key.depth)) << 16 |
                       static_cast<uint16_t>(key.bottom_time);
  // The shift keeps equal hashes of minute and profile from cancelling to 0.
  return std::hash<long long>()(key.minute) ^ (std::hash<unsigned long long>()(profile) << 1);
}

LogMerge begin_merge(int diver, DateOrder order) {
  LogMerge merge;
  merge.diver = diver;
  const DiverLog& log = logbook.divers[diver];
  const std::string name = utf8_of_cp437(log.diver_name, NAME_SIZE);
  // The stored count is held within the array before it is used to index slots.
  const int count = limit_int(log.dive_count, 0, DIVE_CAPACITY);
  merge.was_empty = count == 0;
  // Only the last slot can be the card. It is set aside so that new dives go in ahead of it and it
  // takes up no room; an empty slot further up stays among the logged dives.
  merge.had_card = count > 0 && !is_logged_dive(log.dives[count - 1]);
  if (merge.had_card) merge.card = log.dives[count - 1];
  const int slots = merge.had_card ? count - 1 : count;
  merge.room = DIVE_CAPACITY - slots;

  const std::vector<DiveValues> values = logged_dives(log, order);
  // Maps slots to their values, whose numbers count from 1. The pointers lead into values, which
  // must not change while they are used.
  std::vector<const DiveValues*> of_slot(static_cast<std::size_t>(DIVE_CAPACITY), nullptr);
  for (const DiveValues& v : values) of_slot[static_cast<std::size_t>(v.number - 1)] = &v;
  for (int slot = 0; slot < slots; ++slot)
    merge.logged.push_back(logged_entry(log, slot, of_slot[static_cast<std::size_t>(slot)], name));
  set_places(merge.logged);

  // The index of the logged dives; an empty card made with Ins is no dive.
  for (std::size_t i = 0; i < merge.logged.size(); ++i) {
    const ImportedDive& d = merge.logged[i].dive;
    if (!is_logged_dive(d.record)) continue;
    const int ref = static_cast<int>(i);
    // Every logged dive is indexed by its fields, timed or not. This is a multimap because
    // different dives can share a hash; the two maps by time keep the first dive of a key.
    merge.by_fields.emplace(typed_fields_hash(d.record, FIELD_SURFACE_INTERVAL), ref);
    if (has_minute(d)) {
      merge.by_dive.emplace(key_of(d), ref);
      merge.by_minute.emplace(key_of(d).minute, ref);
    }
  }
  return merge;
}

// Looks for the same dive by minute, depth and bottom time, then by typed fields. A match is
// reported and dropped; a new dive joins both the index and incoming, so later dives of the file
// are compared with it too.
void offer_dive(LogMerge& merge, ImportedDive dive) {
  // Once the new dives exceed the room the file is refused: what follows is
  // neither looked up nor kept.
  if (merge.too_many) return;
  std::optional<int> same;
  const bool timed = has_minute(dive);
  if (timed) {
    const auto found = merge.by_dive.find(key_of(dive));
    if (found != merge.by_dive.end()) same = found->second;
  }
  // The surface interval is left out because the file may give none where the log holds one worked
  // out by an earlier import; the dive must still be recognised.
  const uint64_t hash = typed_fields_hash(dive.record, FIELD_SURFACE_INTERVAL);
  // Equal hashes only make candidates; the fields themselves decide.
  const auto [first, last] = merge.by_fields.equal_range(hash);
  for (auto it = first; it != last && !same; ++it)
    if (typed_fields_equal(record_of(merge, it->second), dive.record, FIELD_SURFACE_INTERVAL))
      same = it->second;
  if (same) {
    ++merge.already_logged;
    // Lets lines_by_dive drop what the reading said about this dive.
    merge.passed_over.push_back(dive.position);
    std::string line = std::move(dive.label);
    if (*same >= 0) {
      line += ": already in the log as ";
      line += merge.logged[static_cast<std::size_t>(*same)].dive.label;
    } else {
      line += ": the same dive as one earlier in the file";
    }
    line += "; passed over";
    add_line(merge.report, dive.position, std::move(line));
    return;
  }
  // Checked after the search, so duplicates use up no room. With room for 2, the third new dive
  // sets too_many.
  if (merge.incoming.size() == static_cast<std::size_t>(merge.room)) {
    merge.too_many = true;
    return;
  }
  // Taken before the push_back below, when the size is still the index this dive will get.
  const int ref = incoming_ref(merge.incoming.size());
  merge.by_fields.emplace(hash, ref);
  if (timed) {
    const TimedDiveKey key = key_of(dive);
    merge.by_dive.emplace(key, ref);
    // emplace leaves an existing entry alone and returns it, which gives the dive to name in the
    // line. The key as a whole is new here, so depth or bottom time must differ.
    const auto [at_minute, first_there] = merge.by_minute.emplace(key.minute, ref);
    if (!first_there)
      add_line(merge.report, dive.position,
               dive.label + ": at the same minute as " + named(merge, at_minute->second) +
                   ", but another dive (its depth or bottom time differs); both kept");
  }
  MergeEntry e;
  e.dive = std::move(dive);
  e.imported = true;
  e.changed = true;
  merge.incoming.push_back(std::move(e));
}

// Moves the report and entries out of merge, so it can be called only once for each begin_merge.
MergeResult finish_merge(LogMerge& merge) {
  MergeResult result;
  result.already_logged = merge.already_logged;
  result.room = merge.room;
  result.report = std::move(merge.report);
  result.passed_over = std::move(merge.passed_over);
  if (merge.too_many) {
    result.fits = false;
    return result;
  }
  // Nothing new came, so the log is not rewritten or recalculated.
  if (merge.incoming.empty()) return result;

  // Each side keeps its own order; an imported dive goes before the first
  // logged one that stands later in time.
  std::vector<MergeEntry>& incoming = merge.incoming;
  set_places(incoming);
  std::vector<MergeEntry> merged;
  merged.reserve(merge.logged.size() + incoming.size());
  std::size_t i = 0, j = 0;
  while (i < merge.logged.size() || j < incoming.size()) {
    // The strict comparison puts a logged dive first on a tie. With logged dives at 10:00 and
    // 12:00 and a file giving 11:00 then 09:00, the result is 10:00, 11:00, 09:00, 12:00: the
    // file's own order wins over the clock.
    if (j < incoming.size() &&
        (i == merge.logged.size() || incoming[j].place < merge.logged[i].place)) {
      merged.push_back(std::move(incoming[j++]));
    } else {
      merged.push_back(std::move(merge.logged[i++]));
    }
  }

  ImportReport& report = result.report;
  // Does not stay -1: incoming is not empty here and each imported entry is marked changed.
  int first_changed = -1;
  for (std::size_t m = 0; m < merged.size(); ++m) {
    MergeEntry& e = merged[m];
    const MergeEntry* before = m > 0 ? &merged[m - 1] : nullptr;
    // An interval given by the file is kept. Logged dives need a look only right after an imported
    // one, since two that are neighbours here were neighbours before.
    if (e.imported && !e.dive.interval_given) {
      work_out_imported_interval(before, e, report);
    } else if (!e.imported && before != nullptr && before->imported) {
      follow_imported_dive(*before, e, report);
    }
    // Logged dives that were not touched keep their edit state.
    if (!e.changed) continue;
    if (first_changed < 0) first_changed = static_cast<int>(m);
    DiveRecord& r = e.dive.record;
    const bool complete = is_complete_dive(r);
    r.edit_state = complete ? EDIT_STATE_COMPLETE : EDIT_STATE_NEW;
    if (e.imported && !complete)
      add_line(report, e.dive.position, e.dive.label + ": incomplete, without " + missing_words(r));
  }

  // Cannot exceed DIVE_CAPACITY, as offer_dive holds the new dives to the room beside the logged
  // ones.
  const int total = static_cast<int>(merged.size());
  // The card for the next dive, as the editor keeps one behind the last.
  const bool card =
      total < CARD_LIMIT && (merge.had_card || merge.was_empty || merged.back().imported);
  DiverLog& log = logbook.divers[merge.diver];
  // All slots are cleared before the dives go back, so nothing of the old order remains behind the
  // new end; merged holds its own copies.
  for (int slot = 0; slot < DIVE_CAPACITY; ++slot) {
    log.dives[slot] = DiveRecord{};
    log.dives[slot].edit_state = EDIT_STATE_FREE;
  }
  for (int m = 0; m < total; ++m) log.dives[m] = merged[static_cast<std::size_t>(m)].dive.record;
  if (card) {
    if (merge.had_card) {
      // The card that was set aside returns as it was; a fresh one is made only where the log had
      // none.
      log.dives[total] = merge.card;
    } else {
      init_empty_dive(merge.diver, total);
    }
  }
  const int count = card ? total + 1 : total;
  log.dive_count = static_cast<int16_t>(count);
  // Brings the end of the log into view, or its start where all cards fit.
  log.first_visible = max_int(0, static_cast<int16_t>(count - VISIBLE_CARDS));
  // The card is part of the chain and gets its figures in this walk.
  recalculate_dive_chain(merge.diver, first_changed);
  // The entries were moved out one by one, but the vector still has its size.
  result.imported = static_cast<int>(incoming.size());
  return result;
}

// Each dive is copied into offer_dive, so the caller's list stays whole.
MergeResult merge_dives(int diver, const std::vector<ImportedDive>& dives, DateOrder order) {
  LogMerge merge = begin_merge(diver, order);
  for (const ImportedDive& dive : dives) offer_dive(merge, dive);
  return finish_merge(merge);
}

// Clamping comes before the cast, which is undefined for values outside long long. floor makes
// -0.5 into -1, where the cast alone would give 0 and let it pass as in range.
long long whole_number_below(double value) {
  return static_cast<long long>(
      std::floor(std::clamp(value, -WHOLE_NUMBER_LIMIT, WHOLE_NUMBER_LIMIT)));
}
