#include "ui/logbook_screen.h"

// Placeholders until the screens land.
void draw_logbook_screen() {}
void draw_dive_card(int, int, const DiveRecord&) {}
void draw_cursor_marker(int) {}
void draw_side_panel(int, int, int) {}
void scroll_card_row(int, int) {}
