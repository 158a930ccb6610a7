// The details panel of the dive editor.
#pragma once

// Draws the panel for the cursor slot's dive; field (8..17) is highlighted.
void draw_details_panel(int field);
