/*
 * Holds the one logbook, frees its slots at start-up and builds fresh dives from the prefixes in
 * the field table.
 */
#include "core/logbook.h"

#include <cstring>

#include "core/dive_fields.h"

Logbook logbook;

void init_logbook() {
  for (DiverLog& log : logbook.divers) {
    log.dive_count = 0;
    // Only edit_state marks a slot free; the rest of the record keeps its contents.
    for (DiveRecord& dive : log.dives) dive.edit_state = EDIT_STATE_FREE;
  }
  logbook.diver_count = DIVER_CAPACITY;
  logbook.current_diver = 0;
}

void init_empty_dive(int diver, int slot) {
  init_empty_dive(logbook.divers[diver].dives[slot]);
}

void init_empty_dive(DiveRecord& dive) {
  dive = DiveRecord{};
  // 256 with no field number added, so edit_field_of gives FIELD_NONE.
  dive.edit_state = EDIT_STATE_NEW;
  dive.group_before = '-';
  dive.group_after = ' ';
  for (const DiveField& field : DIVE_FIELDS)
    if (field.kind == FieldKind::TEXT) std::strcpy(text_of(dive, field), field.prefix);
}

DiverLog& current_log() {
  return logbook.divers[logbook.current_diver];
}

int cursor_slot() {
  return current_log().first_visible + logbook.cursor_column;
}
