// The logbook screen: both divers' rows of dive cards, the cursor marker and
// the side panel. The order of drawing matters: plain output keeps the
// colours already in the cells, so what is drawn first decides them.
#include "screens/logbook_screen.h"

#include "console/console.h"
#include "core/dive_card.h"
#include "screens/colours.h"

namespace {

// ---- Colour settings ---------------------------------------------------------

void set_grey_frame() {
  normal_video();
  set_background(BACKGROUND_LIGHT_GREY);
}

void set_red() {
  normal_video();
  set_text_colour(COLOUR_RED);
}

void highlight_if(bool on) {
  normal_video();
  if (on) set_highlight();
}

// ---- Figures -------------------------------------------------------------------

void draw_figure(int x, int y, CardFigure figure, int16_t value) {
  char text[CARD_FIGURE_SIZE];
  move_cursor(x, y);
  print_coloured("%s", card_figure_in_place(figure, value, text));
}

// A group is one cell. A line end, which only a damaged data file can put
// into a group, would move the output to the next row; it shows as a blank.
char shown_group(char group) {
  return group == '\n' ? ' ' : group;
}

}  // namespace

void draw_diver_name(int x, int y, const char* name) {
  move_cursor(x, y);
  print_plain("%.*s", DIVER_NAME_PLACE, name);
}

void draw_logbook_screen() {
  normal_video();
  clear_screen();
  for (int d = 0; d < DIVER_CAPACITY; ++d) {
    const DiverLog& log = logbook.divers[d];
    for (int c = 0; c < log.dive_count && c < VISIBLE_CARDS; ++c) {
      const int slot = log.first_visible + c;
      if (slot < 0 || slot >= DIVE_CAPACITY) break;
      // The name goes with each card drawn, so that a diver without dives
      // shows no name.
      draw_diver_name(NAME_COLUMN, card_row_of(d), log.diver_name);
      draw_dive_card(FIRST_CARD_COLUMN + CARD_SPACING * c, card_row_of(d), log.dives[slot]);
    }
  }
}

void draw_dive_card(int x, int y, const DiveRecord& dive) {
  if (is_free_slot(dive)) return;
  const int field = edit_field_of(dive);

  // The profile: surface line, descent, ascent and bottom line.
  normal_video();
  if (!is_new_dive(dive)) set_grey_frame();
  move_cursor(x, y + 1);
  print_coloured("%s", "■■■■■■■     ■■■"_cp);
  move_cursor(x + 6, y + 6);
  print_coloured("%s", "■■■■■■■"_cp);
  for (int k = 2; k <= 5; ++k) {
    move_cursor(x + 6, y + k);
    print_coloured("%s", "■"_cp);
    move_cursor(x + 12, y + k);
    print_coloured("%s", "■"_cp);
  }
  // The gap in the surface line over the dive.
  set_background(BACKGROUND_BLACK);
  move_cursor(x + 7, y + 1);
  print_coloured("     ");

  highlight_if(field == FIELD_SURFACE_INTERVAL);
  draw_figure(x, y, CardFigure::SURFACE_INTERVAL, dive.surface_interval);

  normal_video();
  move_cursor(x + 6, y);
  print_plain("%c", shown_group(dive.group_before));

  set_red();
  draw_figure(x, y + 2, CardFigure::RESIDUAL_NITROGEN_TIME, dive.residual_nitrogen_time);

  highlight_if(field == FIELD_DEPTH);
  draw_figure(x + 2, y + 6, CardFigure::DEPTH, dive.depth);

  highlight_if(field == FIELD_BOTTOM_TIME);
  draw_figure(x + 8, y + 5, CardFigure::BOTTOM_TIME, dive.bottom_time);

  normal_video();
  move_cursor(x + 12, y);
  print_coloured("%c", shown_group(dive.group_after));
}

void draw_cursor_marker(int on) {
  normal_video();
  set_text_colour(on != 0 ? COLOUR_BLINKING_WHITE : COLOUR_BLACK);
  const int x = FIRST_CARD_COLUMN + CARD_SPACING * logbook.cursor_column;
  const int y = card_row_of(logbook.current_diver);
  move_cursor(x + 9, y + 1);
  print_coloured("%s", "■"_cp);
  move_cursor(x + 9, y + 3);
  print_coloured("%s", "■"_cp);
  move_cursor(x + 8, y + 2);
  print_coloured("%s", "■■■"_cp);
}

void draw_side_panel(int y, int show, int field) {
  normal_video();
  move_cursor(1, y);
  if (show == 0) {
    for (int i = 0; i < 5; ++i) print_coloured("             \n");
    return;
  }
  const int slot = cursor_slot();
  if (slot < 0 || slot >= DIVE_CAPACITY) return;
  const DiveRecord& dive = current_log().dives[slot];

  highlight_if(field == FIELD_LOCATION);
  print_coloured("\n\n%s \n", dive.location);
  highlight_if(field == FIELD_DATE);
  print_coloured("%s \n", dive.date);
  highlight_if(field == FIELD_TIME_OF_DAY);
  print_coloured("%s \n", dive.time_of_day);

  set_black_on_grey();
  move_cursor(4, y);
  print_coloured(" %d \n", slot + 1);
}

// The row moves one column at a time, CARD_SPACING times. The cards' band is
// columns 14 to 66; each move takes it less the column it gives up (14 to 65
// to the right, 15 to 66 to the left), puts that down one column on and
// blanks the column it uncovers (14 or 66). The name, left of column 14, is
// never part of the move, so no letter of it is copied along the row.
void scroll_card_row(int diver, int direction) {
  const int top = card_row_of(diver);
  const int bottom = top + CARD_HEIGHT - 1;
  const int band_right = FIRST_CARD_COLUMN + VISIBLE_CARDS * CARD_SPACING - 1;
  const int left = direction > 0 ? FIRST_CARD_COLUMN : FIRST_CARD_COLUMN + 1;
  const int right = direction > 0 ? band_right - 1 : band_right;
  const int uncovered = direction > 0 ? FIRST_CARD_COLUMN : band_right;
  for (int i = 0; i < CARD_SPACING; ++i) {
    move_rectangle(left, top, right, bottom, left + direction, top);
    normal_video();
    for (int y = top; y <= bottom; ++y) {
      move_cursor(uncovered, y);
      print_coloured(" ");
    }
  }
}
