// The drawing of the printed pages: a cairo context on the PDF surface and
// one pango layout for every text, in three faces of the two DejaVu fonts.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <string>
#include <vector>

#include "print/page_layout.h"

enum class Face { SANS, SANS_BOLD, MONO };
constexpr int FACE_COUNT = 3;
// The font families the faces ask fontconfig for.
extern const char SANS_FAMILY[];
extern const char MONO_FAMILY[];

struct Colour {
  double red, green, blue;
};
constexpr Colour BLACK{0, 0, 0};
// The residual nitrogen time, as on the screen.
constexpr Colour RED{0.85, 0, 0};
// The light frame of an incomplete dive, and hints inside the boxes.
constexpr Colour LIGHT{0.55, 0.55, 0.55};
constexpr Colour RULE{0.75, 0.75, 0.75};

enum class Align { LEFT, CENTRE, RIGHT };

struct TextStyle {
  Face face = Face::SANS;
  double size = 9;  // points
  Colour colour = BLACK;
  Align align = Align::LEFT;  // x is the left end, the middle or the right end
  // Wider texts are broken into lines (at words, else anywhere); 0: one line.
  double wrap_width = 0;
};

struct TextSize {
  double width, height;
};

struct Canvas {
  cairo_t* cr = nullptr;
  PangoLayout* layout = nullptr;
  PangoFontDescription* fonts[FACE_COUNT] = {};
};

// A canvas on the surface; false when cairo or pango could not make one.
bool open_canvas(Canvas& canvas, cairo_surface_t* surface);
void close_canvas(Canvas& canvas);

// The faces' families that fontconfig does not have (another takes their
// place), each as a line to warn of it.
std::vector<std::string> missing_font_families(Canvas& canvas);

// The size the text takes in the style.
TextSize measure_text(Canvas& canvas, const std::string& text, const TextStyle& style);
// Draws the text with its top at y; returns its size.
TextSize draw_text(Canvas& canvas, double x, double y, const std::string& text,
                   const TextStyle& style);

// The colour of what is drawn next.
void set_colour(Canvas& canvas, Colour colour);
// Lines and rectangles, stroked in the colour with the width.
void draw_line(Canvas& canvas, double x1, double y1, double x2, double y2, double width,
               Colour colour);
void draw_rectangle(Canvas& canvas, const Box& box, double width, Colour colour);
void fill_rectangle(Canvas& canvas, const Box& box, Colour colour);
