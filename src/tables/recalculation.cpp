// Closing an edit of a dive and bringing the diver's chain of repetitive-dive
// figures up to date: the only place where group_before,
// residual_nitrogen_time and group_after are computed.
#include "tables/dive_tables.h"

namespace {

bool is_slot_of_a_log(int diver, int k) {
  return diver >= 0 && diver < DIVER_CAPACITY && k >= 0 && k < DIVE_CAPACITY;
}

}  // namespace

void finish_dive_edit(int diver, int k, bool was_new) {
  if (!is_slot_of_a_log(diver, k)) return;
  DiverLog& log = logbook.divers[diver];
  DiveRecord& dive = log.dives[k];
  // The editor can work on the slot just past the log: slot 0 of a log
  // without dives. What was typed there joins the log as its new dive;
  // otherwise the logbook screen would not show it and a save would drop
  // it, and completing it would append the next dive beyond the count. A
  // slot that was free has no groups yet: it gets those of a new dive.
  if (k == log.dive_count) {
    if (!was_new) {
      dive.group_before = GROUP_NONE;
      dive.group_after = GROUP_NOT_WORKED_OUT;
    }
    ++log.dive_count;
    was_new = true;
  }
  if (!is_complete_dive(dive)) {
    dive.edit_state = EDIT_STATE_NEW;  // figures stay as they were
    return;
  }
  // A completed new dive gets the card for the next one behind it, unless the
  // log already holds 99 dives or the next slot is taken (or there is none).
  if (was_new && log.dive_count < CARD_LIMIT && k + 1 < DIVE_CAPACITY &&
      is_free_slot(log.dives[k + 1])) {
    init_empty_dive(diver, k + 1);
    ++log.dive_count;
  }
  dive.edit_state = EDIT_STATE_COMPLETE;
  recalculate_dive_chain(diver, k);
}

void recalculate_dive_chain(int diver, int k) {
  if (!is_slot_of_a_log(diver, k)) return;
  DiveRecord* dives = logbook.divers[diver].dives;
  for (int i = k; i < DIVE_CAPACITY && !is_free_slot(dives[i]); ++i) {
    DiveRecord& dive = dives[i];
    if (i == 0) {
      dive.group_before = GROUP_NONE;
      dive.residual_nitrogen_time = 0;
    } else {
      dive.group_before = lookup_table2(dives[i - 1].group_after, dive.surface_interval);
      dive.residual_nitrogen_time =
          static_cast<int16_t>(lookup_table3(dive.group_before, dive.depth));
    }
    // Reads the residual nitrogen time just stored.
    dive.group_after = lookup_table1(dive);
  }
}
