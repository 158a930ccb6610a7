// The dive editor: sixteen fields of one dive, edited one at a time, with the
// dive card, the side panel and the details panel redrawn after every key.
#include "screens/dive_editor.h"

#include <cstring>

#include "console/console.h"
#include "core/dive_fields.h"
#include "core/logbook.h"
#include "screens/details_panel.h"
#include "screens/logbook_screen.h"
#include "screens/prompts.h"
#include "tables/dive_tables.h"

namespace {

// The editor shows the dive's card in the first card column, the diver's
// name before it and the side panel beside it.
constexpr int EDITOR_CARD_COLUMN = FIRST_CARD_COLUMN;
constexpr int EDITOR_CARD_ROW = 7;
constexpr int EDITOR_SIDE_PANEL_ROW = side_panel_row_of(EDITOR_CARD_ROW);
// The help box of F1 stands at the left edge, below the card: its top and
// bottom rows, its text on the three rows between them.
constexpr int HELP_BOX_LEFT = 1;
constexpr int HELP_BOX_TOP = 14;
constexpr int HELP_BOX_BOTTOM = 18;
constexpr int HELP_BOX_TEXT_ROW = HELP_BOX_TOP + 1;

// What the current field edits: a number with its range, or a text with its
// greatest length.
struct FieldTarget {
  int16_t* number;  // null for a text field
  char* text;       // null for a number field
  int lowest, highest;
};

FieldTarget field_target(DiveRecord& dive, int field) {
  const DiveField& f = editor_dive_field(field);
  if (f.kind == FieldKind::TEXT) return {nullptr, text_of(dive, f), 0, f.highest};
  return {&(dive.*f.number), nullptr, f.lowest, f.highest};
}

// The sixteen fields form a ring: below 2 comes 17, above 17 comes 2.
int step_field(int field, int step) {
  field += step;
  if (field < FIRST_FIELD) return LAST_FIELD;
  if (field > LAST_FIELD) return FIRST_FIELD;
  return field;
}

// Clears the screen and writes the diver's name left of the card; the next
// redraw brings back the card and both panels.
void rebuild_screen() {
  normal_video();
  clear_screen();
  draw_diver_name(NAME_COLUMN, EDITOR_CARD_ROW, current_log().diver_name);
}

void show_help_box(int field) {
  static const char* const help_lines[3][3] = {
      {"║ Surface interval: time   ║\n"_cp, "║ since last dive. Below:  ║\n"_cp,
       "║ residual nitrogen time.  ║"_cp},
      {"║ Depth: maximum depth     ║\n"_cp, "║ in this dive.            ║\n"_cp,
       "║                          ║"_cp},
      {"║ Absolute bottom time:    ║\n"_cp, "║ from begin of descend    ║\n"_cp,
       "║ to begin of ascend.      ║"_cp},
  };
  move_cursor(HELP_BOX_LEFT, HELP_BOX_TOP);
  print_plain("%s", "╔══════════════════════════╗"_cp);
  move_cursor(HELP_BOX_LEFT, HELP_BOX_BOTTOM);
  print_plain("%s", "╚══════════════════════════╝"_cp);
  move_cursor(HELP_BOX_LEFT, HELP_BOX_TEXT_ROW);
  if (field >= FIELD_SURFACE_INTERVAL && field <= FIELD_BOTTOM_TIME)
    for (const char* line : help_lines[field - FIELD_SURFACE_INTERVAL]) print_plain("%s", line);
  normal_video();
  read_answer_key();  // any whole key closes the box and does nothing else
  rebuild_screen();
}

// A digit appended to the right of the value, if the result stays within the
// field's limit. Computed in int, so that it cannot overflow the 16-bit field.
bool enter_digit(const FieldTarget& target, int digit) {
  const int candidate = *target.number * 10 + digit;
  if (candidate > target.highest) return false;
  *target.number = static_cast<int16_t>(candidate);
  return true;
}

void add_to_number(const FieldTarget& target, int step) {
  int value = *target.number + step;
  if (value > target.highest) value = target.highest;
  if (value < target.lowest) value = target.lowest;
  *target.number = static_cast<int16_t>(value);
}

void append_character(const FieldTarget& target, int key) {
  const size_t length = strnlen(target.text, static_cast<size_t>(target.highest) + 1);
  if (length >= static_cast<size_t>(target.highest)) return;  // full: dropped silently
  const char typed[2] = {static_cast<char>(key), '\0'};
  std::strcat(target.text, typed);
}

void remove_last_character(const FieldTarget& target) {
  const size_t length = strnlen(target.text, static_cast<size_t>(target.highest) + 1);
  if (length > 0) target.text[length - 1] = '\0';
}

}  // namespace

int edit_dive(int slot) {
  if (slot < 0 || slot >= DIVE_CAPACITY) return KC_ESC;
  DiveRecord& dive = current_log().dives[slot];

  rebuild_screen();
  // was_new is kept as the flag's value in edit_state, EDIT_STATE_NEW or 0,
  // so that the field mark is simply field + was_new; read once, before the
  // first mark overwrites edit_state.
  const int was_new = is_new_dive(dive) ? EDIT_STATE_NEW : 0;
  int field = FIRST_FIELD;
  bool redraw = true;

  for (;;) {
    FieldTarget target = field_target(dive, field);
    if (redraw) {
      dive.edit_state = static_cast<int16_t>(field + was_new);
      draw_dive_card(EDITOR_CARD_COLUMN, EDITOR_CARD_ROW, dive);
      draw_side_panel(EDITOR_SIDE_PANEL_ROW, 1, field);
      draw_details_panel(field);
    }
    redraw = false;

    const int key = read_text_key();  // a paste is typed into the field
    const bool is_text = target.text != nullptr;
    switch (key) {
      case KC_TAB:
      case KC_ENTER:
        field = step_field(field, +1);
        redraw = true;
        break;
      case KC_SHIFT_TAB:
        field = step_field(field, -1);
        redraw = true;
        break;
      case KC_HOME:
        field = FIRST_FIELD;
        redraw = true;
        break;
      case KC_END:
        field = LAST_FIELD;
        redraw = true;
        break;
      case KC_BACKSPACE:
        if (is_text) {
          remove_last_character(target);
        } else {
          *target.number = static_cast<int16_t>(*target.number / 10);
        }
        redraw = true;
        break;
      case KC_DEL:
        if (is_text) {
          target.text[0] = '\0';
        } else {
          *target.number = 0;
        }
        rebuild_screen();
        redraw = true;
        break;
      case KC_F1:
        show_help_box(field);
        redraw = true;
        break;
      case KC_ESC:
        finish_dive_edit(logbook.current_diver, slot, was_new != 0);
        return KC_ESC;
      default:
        if (key < 32 || key > 255) break;  // no meaning in any field
        if (is_text) {
          append_character(target, key);
          redraw = true;
        } else if (key >= '0' && key <= '9') {
          if (enter_digit(target, key - '0')) {
            redraw = true;
          } else {
            warning_tone();
          }
        } else if (key == '+' || key == '-') {
          add_to_number(target, key == '+' ? +1 : -1);
          redraw = true;
        }
        break;
    }
  }
}
