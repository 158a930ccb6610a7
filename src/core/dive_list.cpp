// Ins and Del: whole records shift within the fixed slots. Nothing is
// recalculated here; the chain is brought up to date by the next completed edit.
#include "core/logbook.h"

void insert_dive() {
  DiverLog& log = current_log();
  const int p = cursor_slot();
  const int n = log.dive_count;
  if (n >= DIVE_CAPACITY) return;
  for (int i = n; i > p; --i) log.dives[i] = log.dives[i - 1];
  log.dive_count = static_cast<int16_t>(n + 1);
  init_empty_dive(logbook.current_diver, p);
}

void delete_dive() {
  DiverLog& log = current_log();
  const int p = cursor_slot();
  const int n = log.dive_count;
  if (p < n - 1) {
    log.dive_count = static_cast<int16_t>(n - 1);
    for (int i = p; i <= n - 2; ++i) log.dives[i] = log.dives[i + 1];
    log.dives[n - 1].edit_state = EDIT_STATE_FREE;
    log.first_visible =
        limit_int(log.first_visible, 0, static_cast<int16_t>(log.dive_count - VISIBLE_CARDS));
  } else {
    // The last dive (or slot 0 of an empty log) is emptied, never removed.
    init_empty_dive(logbook.current_diver, p);
  }
}
