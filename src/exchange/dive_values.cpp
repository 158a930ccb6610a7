/*
 * Turns the raw slots of a diver's log into values ready to show. The slots are walked in order,
 * those that hold no dive are dropped, and each remaining one has its texts converted, its date
 * and time read from the converted texts, and its group codes put into words. Off-table results
 * are also gathered in one list per dive, so a caller need only test whether that list is empty.
 */
#include "exchange/dive_values.h"

#include "core/cp437.h"
#include "core/dive_fields.h"
#include "tables/dive_tables.h"

const char RNT_OFF_TABLE_WORDS[] = "no entry in Table 3";

namespace {

// A text field of the dive without its prefix, as UTF-8, never past the field.
std::string typed_text(const DiveRecord& dive, int editor_field) {
  const DiveField& field = editor_dive_field(editor_field);
  const char* text = text_after_prefix(dive, field);
  // What was skipped in front comes off the field's size: with 4 of 20 bytes skipped, 16 are left
  // to convert.
  const std::size_t room = static_cast<std::size_t>(field.text_size) -
                           static_cast<std::size_t>(text - text_of(dive, field));
  return utf8_of_cp437(text, static_cast<int>(room));
}

}  // namespace

GroupValue group_value(char group) {
  // An empty off text means the value is not off the tables; logged_dives relies on that for both
  // groups.
  if (group >= 'A' && group <= 'Z') return {std::string(1, group), ""};
  switch (group) {
    case GROUP_NONE:
      return {"-", ""};
    case GROUP_NOT_WORKED_OUT:
      return {"", ""};
    case GROUP_OFF_DEPTH:
      return {"", "deeper than Table 1"};
    case GROUP_OFF_TIME:
      return {"", "longer than the last group"};
    default:
      // The cast keeps a code above 127 positive where char is signed: 200, not -56.
      return {"", "not a group (code " + std::to_string(static_cast<unsigned char>(group)) + ")"};
  }
}

bool is_logged_dive(const DiveRecord& d) {
  if (is_free_slot(d)) return false;
  // A slot that is not new counts at once, even if its fields are all 0.
  if (!is_new_dive(d)) return true;
  for (const DiveField& field : DIVE_FIELDS) {
    if (field.editor_field == FIELD_NONE) continue;  // the figures of the card behind the last dive
    if (field.kind == FieldKind::TEXT ? !holds_no_typed_text(d, field) : d.*field.number != 0)
      return true;
  }
  return false;
}

std::vector<DiveValues> logged_dives(const DiverLog& log, DateOrder order) {
  std::vector<DiveValues> dives;
  // The stored count is held to the array's size, so that a bad one cannot lead past the slots.
  const int count = limit_int(log.dive_count, 0, DIVE_CAPACITY);
  for (int slot = 0; slot < count; ++slot) {
    const DiveRecord& d = log.dives[slot];
    if (!is_logged_dive(d)) continue;
    DiveValues v{};
    // Skipped slots leave gaps: with slots 0 and 2 logged, the numbers are 1 and 3.
    v.number = slot + 1;
    v.complete = d.edit_state == EDIT_STATE_COMPLETE;
    v.date = typed_text(d, FIELD_DATE);
    v.date_read = read_date(v.date, order);
    v.time = typed_text(d, FIELD_TIME_OF_DAY);
    v.time_read = read_time(v.time);
    v.location = typed_text(d, FIELD_LOCATION);
    v.buddy = typed_text(d, FIELD_BUDDY);
    v.suit = typed_text(d, FIELD_SUIT);
    v.comment = typed_text(d, FIELD_COMMENT);
    v.surface_interval = d.surface_interval;
    v.depth = d.depth;
    v.bottom_time = d.bottom_time;
    v.group_start = group_value(d.group_before);
    // The off-table value is a marker; printed as a number it would pass for minutes.
    if (d.residual_nitrogen_time == RNT_OFF_TABLE) {
      v.residual_nitrogen_time = "";
    } else {
      v.residual_nitrogen_time = std::to_string(d.residual_nitrogen_time);
    }
    v.group_end = group_value(d.group_after);
    // Table 1's two results off the table stand alone; any other word names
    // its figure.
    const bool end_off_table = d.group_after == GROUP_OFF_DEPTH || d.group_after == GROUP_OFF_TIME;
    if (!v.group_start.off.empty()) v.off_table.push_back("start group: " + v.group_start.off);
    if (d.residual_nitrogen_time == RNT_OFF_TABLE) v.off_table.push_back(RNT_OFF_TABLE_WORDS);
    if (!v.group_end.off.empty())
      v.off_table.push_back(end_off_table ? v.group_end.off : "end group: " + v.group_end.off);
    v.weight = d.weight_belt;
    v.tank_volume = d.tank_volume;
    v.start_pressure = d.start_pressure;
    v.end_pressure = d.end_pressure;
    v.air_temperature = d.air_temperature;
    v.water_temperature = d.water_temperature;
    v.visibility = d.visibility;
    dives.push_back(v);
  }
  return dives;
}
