/*
 * Defines the panel's drawing as an empty function: nothing is drawn, whatever the argument.
 */
#include "ui/details_panel.h"

void draw_details_panel(int) {}  // placeholder
