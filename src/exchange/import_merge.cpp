#include "exchange/import_merge.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/cp437.h"
#include "core/utf8.h"
#include "exchange/dive_values.h"
#include "tables/dive_tables.h"

namespace {

// ---- Texts -----------------------------------------------------------------------

bool is_space(char32_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0xA0;
}

std::string quoted(const std::string& cp437) {
  return "\"" + utf8_of_cp437(cp437) + "\"";
}

// ---- The merge -------------------------------------------------------------------

// One dive of the merged log.
struct Entry {
  DiveRecord record;
  bool imported;
  int slot;  // a logged dive's slot before the merge
  bool date_known, time_known;
  LocalSeconds start;
  LocalSeconds place;  // where it stands in time (a dive without a date: as the one before it)
  std::optional<double> duration_seconds;
  bool interval_given;
  std::optional<bool> complete;
  std::string label;
  bool changed;
};

bool same_minute(const Entry& a, const Entry& b) {
  return a.date_known && a.time_known && b.date_known && b.time_known &&
         a.start / 60 == b.start / 60;
}

bool is_duplicate(const Entry& a, const Entry& b) {
  // The fields that a file brings, but for the surface interval, which the
  // merge may work out (nor the figures, nor the edit state).
  return same_minute(a, b) || typed_fields_equal(a.record, b.record, FIELD_SURFACE_INTERVAL);
}

// Each dive's place in time; one without a date stands where the one
// before it does, and one without a time of day after the dive before it on
// the same day.
void set_places(std::vector<Entry>& entries) {
  LocalSeconds previous = LLONG_MIN;
  for (Entry& e : entries) {
    if (!e.date_known) {
      e.place = previous;
    } else if (!e.time_known && previous != LLONG_MIN &&
               day_number(previous) == day_number(e.start)) {
      e.place = previous;
    } else {
      e.place = e.start;
    }
    previous = e.place;
  }
}

std::optional<double> duration_of(const Entry& e) {
  if (e.imported) return e.duration_seconds;
  if (e.record.bottom_time > 0) return e.record.bottom_time * 60.0;
  return std::nullopt;
}

// The surface interval from the end of the dive before to the start of this
// one, when both are known and they do not overlap.
std::optional<long long> minutes_between(const Entry& before, const Entry& e) {
  const std::optional<double> duration = duration_of(before);
  if (!before.date_known || !before.time_known || !duration || !e.date_known || !e.time_known)
    return std::nullopt;
  const double gap = static_cast<double>(e.start - before.start) - *duration;
  if (gap < 0) return std::nullopt;
  return whole_number_below(gap / 60.0);
}

Entry logged_entry(const DiverLog& log, int slot, const std::vector<DiveValues>& values,
                   const std::string& name) {
  Entry e{};
  e.record = log.dives[slot];
  e.imported = false;
  e.slot = slot;
  e.label = name + "'s dive " + std::to_string(slot + 1);
  for (const DiveValues& v : values) {
    if (v.number != slot + 1) continue;
    if (v.date_read) {
      e.date_known = true;
      e.time_known = v.time_read.has_value();
      e.start = local_seconds(*v.date_read, v.time_read.value_or(TimeOfDay{0, 0}));
    }
    e.label += " (" + v.date + (v.time.empty() ? "" : " " + v.time) + ")";
  }
  return e;
}

Entry imported_entry(const ImportedDive& dive) {
  Entry e{};
  e.record = dive.record;
  e.imported = true;
  e.slot = -1;
  e.date_known = dive.date_known;
  e.time_known = dive.time_known;
  e.start = dive.start;
  e.duration_seconds = dive.duration_seconds;
  e.interval_given = dive.interval_given;
  e.complete = dive.complete;
  e.label = dive.label;
  e.changed = true;
  return e;
}

// The surface intervals that the merge works out: of an imported dive that
// the file gives none, and of a logged dive that now follows an imported one.
void work_out_intervals(std::vector<Entry>& merged, std::vector<std::string>& report) {
  for (std::size_t m = 0; m < merged.size(); ++m) {
    Entry& e = merged[m];
    if (e.imported && !e.interval_given) {
      if (m == 0) {
        e.record.surface_interval = LONGEST_SURFACE_INTERVAL;
        report.push_back(e.label + ": no surface interval in the file; " +
                         surface_interval_text(LONGEST_SURFACE_INTERVAL) +
                         ", as the first dive of the log");
        continue;
      }
      const std::optional<long long> minutes = minutes_between(merged[m - 1], e);
      if (minutes) {
        e.record.surface_interval = surface_interval_of_minutes(*minutes);
        report.push_back(e.label + ": no surface interval in the file; " +
                         surface_interval_text(e.record.surface_interval) +
                         " from the end of the dive before it" +
                         (*minutes > LONGEST_SURFACE_INTERVAL_MINUTES
                              ? " (" + minutes_as_hours(*minutes) + ")"
                              : ""));
      } else {
        e.record.surface_interval = 0;
        report.push_back(e.label +
                         ": the surface interval is unknown; left empty, so the dive stays "
                         "incomplete until it is filled in");
      }
    } else if (!e.imported && m > 0 && merged[m - 1].imported) {
      const std::optional<long long> minutes = minutes_between(merged[m - 1], e);
      if (!minutes) continue;
      const int16_t interval = surface_interval_of_minutes(*minutes);
      if (interval == e.record.surface_interval) continue;
      report.push_back(e.label + ": surface interval " +
                       surface_interval_text(e.record.surface_interval) + " became " +
                       surface_interval_text(interval) +
                       ", from the end of the imported dive before it");
      e.record.surface_interval = interval;
      e.changed = true;
    }
  }
}

}  // namespace

void set_text_field(char* field, int limit, const std::string& prefix, const std::string& utf8,
                    bool collapse, const std::string& label, const char* field_name,
                    std::vector<std::string>& report) {
  std::string text;
  std::string shown;  // the text as the file has it, its white space as in the field
  bool replaced = false;
  bool pending_blank = false;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t begin = i;
    const char32_t c = utf8_next(utf8.data(), utf8.size(), i);
    if (collapse && is_space(c)) {
      pending_blank = !text.empty();
      continue;
    }
    if (pending_blank) {
      text += ' ';
      shown += ' ';
    }
    pending_blank = false;
    if (c < 0x20 || c == 0x7F) {
      shown += ' ';
    } else {
      shown.append(utf8, begin, i - begin);
    }
    const int code = cp437_from_unicode(c);
    if (c < 0x20 || c == 0x7F) {
      text += ' ';  // a line end or another control character
    } else if (code >= 0x20) {
      text += static_cast<char>(code);
    } else {
      text += nearest_plain_letters(c);  // "?" for bytes that are no UTF-8
      replaced = true;
    }
  }
  const std::string original = text;
  const std::size_t room = static_cast<std::size_t>(limit) - prefix.size();
  const bool cut = text.size() > room;
  if (cut) text.resize(room);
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
  std::string line;
  for (const char c : text) {
    const bool blank = static_cast<unsigned char>(c) < 0x20 || c == ' ' || c == 0x7F;
    if (blank && (line.empty() || line.back() == ' ')) continue;
    line += blank ? ' ' : c;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  if (line.size() > LONGEST) {
    std::size_t cut = LONGEST;
    while (cut > 0 && is_utf8_continuation(static_cast<unsigned char>(line[cut]))) --cut;
    line = line.substr(0, cut) + "...";
  }
  return line;
}

int16_t clamped_field(long long value, const DiveField& field, const char* field_name,
                      const std::string& label, std::vector<std::string>& report) {
  if (value >= field.lowest && value <= field.highest) return static_cast<int16_t>(value);
  const int to = value < field.lowest ? field.lowest : field.highest;
  const std::string unit = utf8_of_cp437(field.unit);
  report.push_back(label + ": " + field_name + " " + std::to_string(value) + " " + unit +
                   " is out of the field's range; " + std::to_string(to) + " " + unit);
  return static_cast<int16_t>(to);
}

MergeResult merge_dives(int diver, const std::vector<ImportedDive>& dives, DateOrder order) {
  MergeResult result;
  DiverLog& log = logbook.divers[diver];
  const std::string name = utf8_of_cp437(log.diver_name, NAME_SIZE);
  const int count = limit_int(log.dive_count, 0, DIVE_CAPACITY);

  // The fresh empty card at the end stays out of the merge.
  const bool has_card = count > 0 && !is_logged_dive(log.dives[count - 1]);
  const DiveRecord card = has_card ? log.dives[count - 1] : DiveRecord{};
  const int logged_count = has_card ? count - 1 : count;

  const std::vector<DiveValues> values = logged_dives(log, order);
  std::vector<Entry> logged;
  for (int slot = 0; slot < logged_count; ++slot)
    logged.push_back(logged_entry(log, slot, values, name));
  set_places(logged);

  std::vector<Entry> incoming;
  for (const ImportedDive& dive : dives) {
    Entry e = imported_entry(dive);
    const Entry* same = nullptr;
    for (const Entry& l : logged)
      if (same == nullptr && is_duplicate(l, e)) same = &l;
    for (const Entry& i : incoming)
      if (same == nullptr && is_duplicate(i, e)) same = &i;
    if (same != nullptr) {
      ++result.already_logged;
      result.report.push_back(e.label + ": already in the log" +
                              (same->imported ? " (earlier in the file)" : " as " + same->label) +
                              "; skipped");
      continue;
    }
    incoming.push_back(e);
  }
  set_places(incoming);
  if (incoming.empty()) return result;

  const int total = logged_count + static_cast<int>(incoming.size());
  if (total > DIVE_CAPACITY) {
    result.fits = false;
    result.room = DIVE_CAPACITY - logged_count;
    return result;
  }

  // Each side keeps its own order; an imported dive goes before the first
  // logged one that stands later in time.
  std::vector<Entry> merged;
  std::size_t i = 0, j = 0;
  while (i < logged.size() || j < incoming.size()) {
    if (j < incoming.size() && (i == logged.size() || incoming[j].place < logged[i].place)) {
      merged.push_back(incoming[j++]);
    } else {
      merged.push_back(logged[i++]);
    }
  }
  work_out_intervals(merged, result.report);

  int first_changed = -1;
  for (std::size_t m = 0; m < merged.size(); ++m) {
    Entry& e = merged[m];
    if (!e.changed) continue;
    if (first_changed < 0) first_changed = static_cast<int>(m);
    const bool complete = e.complete.value_or(is_complete_dive(e.record));
    e.record.edit_state = complete ? EDIT_STATE_COMPLETE : EDIT_STATE_NEW;
    // (An unknown surface interval has had its line.)
    if (e.imported && !complete && !e.complete && e.record.surface_interval != 0)
      result.report.push_back(e.label + ": incomplete, without " +
                              (e.record.depth == 0 ? "a depth" : "a bottom time"));
  }

  for (int slot = 0; slot < DIVE_CAPACITY; ++slot) {
    log.dives[slot] = DiveRecord{};
    log.dives[slot].edit_state = EDIT_STATE_FREE;
  }
  for (std::size_t m = 0; m < merged.size(); ++m) log.dives[m] = merged[m].record;
  // The card takes no part in the chain: it is placed after the walk.
  recalculate_dive_chain(diver, first_changed);
  int new_count = total;
  if (total < DIVE_CAPACITY && (has_card || count == 0)) {
    if (has_card) {
      log.dives[total] = card;
    } else {
      init_empty_dive(diver, total);
    }
    ++new_count;
  }
  log.dive_count = static_cast<int16_t>(new_count);
  log.first_visible = max_int(0, static_cast<int16_t>(new_count - VISIBLE_CARDS));
  result.imported = static_cast<int>(incoming.size());
  return result;
}

long long whole_number_below(double value) {
  return static_cast<long long>(
      std::floor(std::clamp(value, -WHOLE_NUMBER_LIMIT, WHOLE_NUMBER_LIMIT)));
}
