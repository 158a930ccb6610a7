#include "core/dive_card.h"

#include <cstdio>

namespace {

struct FigureFormat {
  int place;             // cells on the card
  const char* overflow;  // what the place shows for a text longer than it
};

constexpr FigureFormat FORMATS[] = {
    {5, "**:**"},   // SURFACE_INTERVAL
    {6, "(***')"},  // RESIDUAL_NITROGEN_TIME
    // The depth may take three places: the cell before the bottom line is free.
    {4, "***m"},  // DEPTH
    {4, "***'"},  // BOTTOM_TIME
};

}  // namespace

int card_figure_text(CardFigure figure, int16_t value, char* text) {
  int n = 0;
  switch (figure) {
    case CardFigure::SURFACE_INTERVAL:
      n = std::snprintf(text, CARD_FIGURE_SIZE, "%2d:%.2d", value / 100, value % 100);
      break;
    case CardFigure::RESIDUAL_NITROGEN_TIME:
      n = std::snprintf(text, CARD_FIGURE_SIZE, "(%3d')", value);
      break;
    case CardFigure::DEPTH:
      n = std::snprintf(text, CARD_FIGURE_SIZE, "%2dm", value);
      break;
    case CardFigure::BOTTOM_TIME:
      n = std::snprintf(text, CARD_FIGURE_SIZE, "%2d'", value);
      break;
  }
  return n;
}

const char* card_figure_in_place(CardFigure figure, int16_t value, char* text) {
  const FigureFormat& format = FORMATS[static_cast<int>(figure)];
  return card_figure_text(figure, value, text) <= format.place ? text : format.overflow;
}
