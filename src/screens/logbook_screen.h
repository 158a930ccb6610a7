// The logbook screen: two rows of dive cards, the cursor marker, the side panel.
#pragma once

#include "core/logbook.h"

// Column of the first card's left edge; the diver name stands before it.
constexpr int FIRST_CARD_COLUMN = 14;
// The cards of a row stand this many columns apart.
constexpr int CARD_SPACING = 18;
// A card covers 15 columns and CARD_HEIGHT rows from its corner.
constexpr int CARD_HEIGHT = 7;
// Column of the last card's left edge.
constexpr int LAST_CARD_COLUMN = FIRST_CARD_COLUMN + (VISIBLE_CARDS - 1) * CARD_SPACING;
// Column of a diver's name, on the top row of the diver's cards.
constexpr int NAME_COLUMN = 3;
// A diver name is shown with at most this many characters, columns 3 to 13,
// up to the first card; a longer name shows its first ones.
constexpr int DIVER_NAME_PLACE = FIRST_CARD_COLUMN - NAME_COLUMN;

// The first diver's cards begin on this row, each further diver's this many
// rows lower.
constexpr int FIRST_CARD_ROW = 2;
constexpr int CARD_ROWS_APART = 10;
// Top row of a diver's row of cards (the row of the name).
constexpr int card_row_of(int diver) {
  return FIRST_CARD_ROW + CARD_ROWS_APART * diver;
}
// The side panel beside a row of cards begins one row below its top.
constexpr int side_panel_row_of(int card_row) {
  return card_row + 1;
}

void draw_logbook_screen();
void draw_dive_card(int x, int y, const DiveRecord& dive);
// on and show are flags, non-zero to show and 0 to hide or blank, in int as
// all the screen's flags are; field is an editor field number to highlight,
// FIELD_NONE for none.
void draw_cursor_marker(int on);
void draw_side_panel(int y, int show, int field);
// direction -1 slides the diver's cards one card to the left, +1 to the right;
// the name before the first card stays where it is.
void scroll_card_row(int diver, int direction);
// Writes the diver name, plain, at (x, y), cut to DIVER_NAME_PLACE characters.
void draw_diver_name(int x, int y, const char* name);
