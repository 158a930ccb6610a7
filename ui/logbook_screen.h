// The logbook screen: two rows of dive cards, the cursor marker, the side panel.
#pragma once

#include "core/logbook.h"

void draw_logbook_screen();
void draw_dive_card(int x, int y, const DiveRecord& dive);
void draw_cursor_marker(int on);
void draw_side_panel(int y, int show, int field);
// direction -1 slides the diver's cards one card to the left, +1 to the right.
void scroll_card_row(int diver, int direction);
