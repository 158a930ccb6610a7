// The details panel of the dive editor: buddy, weight belt, tank, pressures,
// suit, temperatures, visibility and the three-line comment, in a light grey
// frame in columns 30 to 64.
#include "screens/details_panel.h"

#include <cstring>

#include "console/console.h"
#include "core/dive_fields.h"
#include "core/logbook.h"
#include "screens/colours.h"
#include "screens/prompts.h"

namespace {

constexpr int LABEL_COLUMN = 32;
constexpr int FRAME_LEFT = 30;
constexpr int FRAME_TOP = 1;
// The rows of the labels; a label on the row of another goes on where the
// value before it ended.
constexpr int BUDDY_ROW = 3;
constexpr int WEIGHT_AND_TANK_ROW = 5;
constexpr int PRESSURES_ROW = 6;
constexpr int SUIT_ROW = 8;
constexpr int TEMPERATURES_ROW = 10;
constexpr int VISIBILITY_ROW = 11;
constexpr int COMMENT_LABEL_ROW = 13;
constexpr int FOLLOWS = 0;
// The comment is shown on COMMENT_LINES rows below its label, COMMENT_LINE
// characters each.
constexpr int COMMENT_ROW = COMMENT_LABEL_ROW + 1;
constexpr int COMMENT_LINES = 3;
constexpr int COMMENT_LINE = 31;
static_assert(COMMENT_LINES * COMMENT_LINE == editor_dive_field(FIELD_COMMENT).highest,
              "the rows show the whole comment");

// The fields of the panel in the order they are drawn, each label on its row
// or after the value before it: a text, or a number in its width with its
// unit, then what follows it. The comment comes last, on rows of its own.
struct PanelEntry {
  int field;
  int row;
  int width;
  const char* after;
};
const PanelEntry PANEL_ENTRIES[] = {
    {FIELD_BUDDY, BUDDY_ROW, 0, " "},
    {FIELD_WEIGHT_BELT, WEIGHT_AND_TANK_ROW, 0, ", "},
    {FIELD_TANK_VOLUME, FOLLOWS, 2, " "},
    {FIELD_START_PRESSURE, PRESSURES_ROW, 0, ", "},
    {FIELD_END_PRESSURE, FOLLOWS, 0, " "},
    {FIELD_SUIT, SUIT_ROW, 0, " "},
    {FIELD_AIR_TEMPERATURE, TEMPERATURES_ROW, 0, ", "},
    {FIELD_WATER_TEMPERATURE, FOLLOWS, 0, " "},
    {FIELD_VISIBILITY, VISIBILITY_ROW, 0, " "},
};

// The label in its colours: blinking black on light grey for the field being
// edited, normal otherwise. The value that follows is printed plain in the
// normal colours.
void draw_label(int number, int field, int y, const char* label) {
  if (number == field) set_highlight();
  if (y != FOLLOWS) move_cursor(LABEL_COLUMN, y);
  print_coloured("%s", label);
  normal_video();
}

// One line of the comment: its characters from `from` on, COMMENT_LINE at
// most, padded to COMMENT_LINE, then a blank; a line that the comment does
// not reach shows two blanks.
void draw_comment_line(const char* comment, int length, int line) {
  const int from = line * COMMENT_LINE;
  move_cursor(LABEL_COLUMN, COMMENT_ROW + line);
  if (line > 0 && length <= from) {
    print_plain("  ");
  } else {
    print_plain("%-*.*s ", COMMENT_LINE, COMMENT_LINE, comment + from);
  }
}

void draw_blanks(int x, int y, int count) {
  move_cursor(x, y);
  for (int i = 0; i < count; ++i) print_coloured(" ");
}

void draw_frame_of_panel() {
  set_black_on_grey();
  const int width = FRAME_RIGHT - FRAME_LEFT + 1;
  draw_blanks(FRAME_LEFT, FRAME_TOP, width);
  draw_blanks(FRAME_LEFT, FRAME_BOTTOM, width);
  for (int y = FRAME_TOP; y <= FRAME_BOTTOM; ++y) {
    draw_blanks(FRAME_LEFT, y, 1);
    draw_blanks(FRAME_RIGHT, y, 1);
  }
}

}  // namespace

void draw_details_panel(int field) {
  const int slot = cursor_slot();
  normal_video();
  if (slot >= 0 && slot < DIVE_CAPACITY) {
    const DiveRecord& dive = current_log().dives[slot];

    for (const PanelEntry& entry : PANEL_ENTRIES) {
      const DiveField& shown = editor_dive_field(entry.field);
      draw_label(entry.field, field, entry.row, shown.label);
      if (shown.kind == FieldKind::TEXT) {
        print_plain(" %s%s", text_of(dive, shown), entry.after);
      } else {
        print_plain(" %*d %s%s", entry.width, dive.*shown.number, shown.unit, entry.after);
      }
    }
    draw_label(FIELD_COMMENT, field, COMMENT_LABEL_ROW, editor_dive_field(FIELD_COMMENT).label);

    const int length = static_cast<int>(strnlen(dive.comment, sizeof dive.comment));
    for (int line = 0; line < COMMENT_LINES; ++line) draw_comment_line(dive.comment, length, line);
  }
  draw_frame_of_panel();
  move_cursor(1, 1);
}
