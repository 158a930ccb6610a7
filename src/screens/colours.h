// The colour settings that more than one screen uses. Each sets the whole
// attribute, whatever was set before.
#pragma once

#include "console/console.h"

// The highlight: blinking black on light grey, for the field being edited and
// the confirmation box.
inline void set_highlight() {
  set_text_colour(COLOUR_BLINKING_BLACK);
  set_background(BACKGROUND_LIGHT_GREY);
}

// Black on light grey, not blinking: the dive number of the side panel and
// the frame of the details panel.
inline void set_black_on_grey() {
  set_background(BACKGROUND_LIGHT_GREY);
  set_text_colour(COLOUR_BLACK);
}
