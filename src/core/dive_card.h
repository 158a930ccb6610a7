// The figures of a dive card as the card writes them: the logbook screen
// draws them in their cells, a printed page draws the same texts.
#pragma once

#include <cstdint>

enum class CardFigure : uint8_t {
  SURFACE_INTERVAL,        // " 1:30"
  RESIDUAL_NITROGEN_TIME,  // "( 29')"
  DEPTH,                   // "18m"
  BOTTOM_TIME,             // "45'"
};

// Room for any figure's text, terminator included.
constexpr int CARD_FIGURE_SIZE = 16;

// The figure's text as its format writes it, however long the value makes
// it; returns its length.
int card_figure_text(CardFigure figure, int16_t value, char* text);

// The figure as its place on the card holds it: its text, or where that is
// longer than the place, the place filled with '*' in the figure's frame
// ("**:**", "(***')"), so that it never runs into the profile or the next
// figure. text is the caller's buffer of CARD_FIGURE_SIZE bytes.
const char* card_figure_in_place(CardFigure figure, int16_t value, char* text);
