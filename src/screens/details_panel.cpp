// The details panel of the dive editor: buddy, weight belt, tank, pressures,
// suit, temperatures, visibility and the three-line comment, in a light grey
// frame in columns 30 to 64.
#include "screens/details_panel.h"

#include <cstring>

#include "console/console.h"
#include "core/logbook.h"
#include "screens/colours.h"
#include "screens/prompts.h"

namespace {

constexpr int LABEL_COLUMN = 32;
constexpr int FRAME_LEFT = 30;
constexpr int FRAME_TOP = 1;
constexpr int COMMENT_ROW = 14;
constexpr int COMMENT_LINE = 31;
constexpr int FOLLOWS = 0;  // the label goes on where the previous value ended

// The label in its colours: blinking black on light grey for the field being
// edited, normal otherwise. The value that follows is printed plain in the
// normal colours.
void print_label(int number, int field, int y, const char* label) {
  if (number == field) set_highlight();
  if (y != FOLLOWS) move_cursor(LABEL_COLUMN, y);
  print_coloured("%s", label);
  normal_video();
}

// One line of the comment: its characters from `from` on, 31 at most, padded
// to 31, then a blank; a line that the comment does not reach shows two blanks.
void print_comment_line(const char* comment, int length, int line) {
  const int from = line * COMMENT_LINE;
  move_cursor(LABEL_COLUMN, COMMENT_ROW + line);
  if (line > 0 && length <= from) {
    print_plain("  ");
  } else {
    print_plain("%-31.31s ", comment + from);
  }
}

void print_blanks(int x, int y, int count) {
  move_cursor(x, y);
  for (int i = 0; i < count; ++i) print_coloured(" ");
}

void draw_frame_of_panel() {
  set_black_on_grey();
  const int width = FRAME_RIGHT - FRAME_LEFT + 1;
  print_blanks(FRAME_LEFT, FRAME_TOP, width);
  print_blanks(FRAME_LEFT, FRAME_BOTTOM, width);
  for (int y = FRAME_TOP; y <= FRAME_BOTTOM; ++y) {
    print_blanks(FRAME_LEFT, y, 1);
    print_blanks(FRAME_RIGHT, y, 1);
  }
}

}  // namespace

void draw_details_panel(int field) {
  const int slot = cursor_slot();
  normal_video();
  if (slot >= 0 && slot < DIVE_CAPACITY) {
    const DiveRecord& dive = current_log().dives[slot];

    print_label(FIELD_BUDDY, field, 3, "Buddy:");
    print_plain(" %s ", dive.buddy);
    print_label(FIELD_WEIGHT_BELT, field, 5, "Weightbelt:");
    print_plain(" %d kg, ", dive.weight_belt);
    print_label(FIELD_TANK_VOLUME, field, FOLLOWS, "Tank:");
    print_plain(" %2d l ", dive.tank_volume);
    print_label(FIELD_START_PRESSURE, field, 6, "Start:");
    print_plain(" %d bar, ", dive.start_pressure);
    print_label(FIELD_END_PRESSURE, field, FOLLOWS, "end:");
    print_plain(" %d bar ", dive.end_pressure);
    print_label(FIELD_SUIT, field, 8, "Suit:");
    print_plain(" %s ", dive.suit);
    print_label(FIELD_AIR_TEMPERATURE, field, 10, "Temp. air:");
    print_plain(" %d °C, "_cp, dive.air_temperature);
    print_label(FIELD_WATER_TEMPERATURE, field, FOLLOWS, "water:");
    print_plain(" %d °C "_cp, dive.water_temperature);
    print_label(FIELD_VISIBILITY, field, 11, "Visibility:");
    print_plain(" %d m ", dive.visibility);
    print_label(FIELD_COMMENT, field, 13, "Comment:");

    const int length = static_cast<int>(strnlen(dive.comment, sizeof dive.comment));
    for (int line = 0; line < 3; ++line) print_comment_line(dive.comment, length, line);
  }
  draw_frame_of_panel();
  move_cursor(1, 1);
}
