/*
 * Puts text, lines and rectangles on a cairo surface, with pango laying out the text. open_canvas
 * has to come first: it makes the cairo context, the one shared layout and a font description per
 * face, and close_canvas releases them. Measuring and drawing send the text through the same
 * lay_out step, so a text drawn in the style it was measured in takes the room that was reported.
 * The layout, the font sizes and the source colour are state that stays in the canvas between
 * calls, so the text and shape functions set what they depend on before using it.
 */
#include "print/canvas.h"

const char SANS_FAMILY[] = "DejaVu Sans";
const char MONO_FAMILY[] = "DejaVu Sans Mono";

namespace {

void lay_out(Canvas& canvas, const std::string& text, const TextStyle& style) {
  PangoFontDescription* font = canvas.fonts[static_cast<int>(style.face)];
  // An absolute size is in the surface's own units and ignores the font map's resolution: size 9
  // becomes 9 * 1024 pango units whatever the dpi.
  pango_font_description_set_absolute_size(font, style.size * PANGO_SCALE);
  pango_layout_set_font_description(canvas.layout, font);
  if (style.wrap_width > 0) {
    pango_layout_set_width(canvas.layout, static_cast<int>(style.wrap_width * PANGO_SCALE));
    pango_layout_set_wrap(canvas.layout, PANGO_WRAP_WORD_CHAR);
  } else {
    // The layout still holds the width of the text before, so "no wrapping" has to be set
    // explicitly.
    pango_layout_set_width(canvas.layout, -1);
  }
  pango_layout_set_text(canvas.layout, text.data(), static_cast<int>(text.size()));
}

// Reads whatever lay_out put in the layout last, so it must follow that call directly. The size is
// the logical one, over all lines, brought back from pango units.
TextSize layout_size(Canvas& canvas) {
  int width = 0, height = 0;
  pango_layout_get_size(canvas.layout, &width, &height);
  return {static_cast<double>(width) / PANGO_SCALE, static_cast<double>(height) / PANGO_SCALE};
}

}  // namespace

void set_colour(Canvas& canvas, Colour colour) {
  cairo_set_source_rgb(canvas.cr, colour.red, colour.green, colour.blue);
}

// On failure the members made so far stay in the canvas; close_canvas skips null ones and can
// release the rest.
bool open_canvas(Canvas& canvas, cairo_surface_t* surface) {
  canvas.cr = cairo_create(surface);
  if (cairo_status(canvas.cr) != CAIRO_STATUS_SUCCESS) return false;
  canvas.layout = pango_cairo_create_layout(canvas.cr);
  if (canvas.layout == nullptr) return false;
  // Metrics as the font has them, not fitted to a screen's pixels: the same
  // text takes the same room whatever the surface.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(pango_layout_get_context(canvas.layout), options);
  cairo_font_options_destroy(options);
  // The layout was made before the options were set; without this call it could go on using what
  // it had worked out under the old ones.
  pango_layout_context_changed(canvas.layout);
  // In the order of Face's values, because lay_out uses the face as the index into fonts.
  const char* families[FACE_COUNT] = {SANS_FAMILY, SANS_FAMILY, MONO_FAMILY};
  for (int f = 0; f < FACE_COUNT; ++f) {
    canvas.fonts[f] = pango_font_description_new();
    pango_font_description_set_family(canvas.fonts[f], families[f]);
    pango_font_description_set_weight(canvas.fonts[f], f == static_cast<int>(Face::SANS_BOLD)
                                                           ? PANGO_WEIGHT_BOLD
                                                           : PANGO_WEIGHT_NORMAL);
  }
  return true;
}

// Members are set to null once released, so a second call does nothing.
void close_canvas(Canvas& canvas) {
  for (PangoFontDescription*& font : canvas.fonts) {
    if (font != nullptr) pango_font_description_free(font);
    font = nullptr;
  }
  if (canvas.layout != nullptr) g_object_unref(canvas.layout);
  canvas.layout = nullptr;
  if (canvas.cr != nullptr) cairo_destroy(canvas.cr);
  canvas.cr = nullptr;
}

std::vector<std::string> missing_font_families(Canvas& canvas) {
  std::vector<std::string> missing;
  PangoContext* context = pango_layout_get_context(canvas.layout);
  PangoFontMap* map = pango_context_get_font_map(context);
  for (const char* family : {SANS_FAMILY, MONO_FAMILY}) {
    PangoFontDescription* wanted = pango_font_description_new();
    pango_font_description_set_family(wanted, family);
    // Loading tends to give the nearest font instead of failing, so a result alone proves nothing:
    // the family of the font received is compared with the one wanted.
    PangoFont* font = pango_font_map_load_font(map, context, wanted);
    bool found = false;
    if (font != nullptr) {
      PangoFontDescription* got = pango_font_describe(font);
      const char* name = pango_font_description_get_family(got);
      found = name != nullptr && g_ascii_strcasecmp(name, family) == 0;
      pango_font_description_free(got);
      g_object_unref(font);
    }
    pango_font_description_free(wanted);
    if (!found)
      missing.push_back(std::string("the font '") + family +
                        "' is not installed (Debian: fonts-dejavu-core); another is used");
  }
  return missing;
}

TextSize measure_text(Canvas& canvas, const std::string& text, const TextStyle& style) {
  lay_out(canvas, text, style);
  return layout_size(canvas);
}

TextSize draw_text(Canvas& canvas, double x, double y, const std::string& text,
                   const TextStyle& style) {
  lay_out(canvas, text, style);
  const TextSize size = layout_size(canvas);
  double left = x;
  // The shift uses the measured width: with x = 100 and a text 40 wide, a centred one starts at 80
  // and a right-aligned one at 60.
  if (style.align == Align::CENTRE) left = x - size.width / 2;
  if (style.align == Align::RIGHT) left = x - size.width;
  set_colour(canvas, style.colour);
  cairo_move_to(canvas.cr, left, y);
  pango_cairo_show_layout(canvas.cr, canvas.layout);
  return size;
}

void draw_line(Canvas& canvas, double x1, double y1, double x2, double y2, double width,
               Colour colour) {
  set_colour(canvas, colour);
  cairo_set_line_width(canvas.cr, width);
  cairo_move_to(canvas.cr, x1, y1);
  cairo_line_to(canvas.cr, x2, y2);
  cairo_stroke(canvas.cr);
}

void draw_rectangle(Canvas& canvas, const Box& box, double width, Colour colour) {
  set_colour(canvas, colour);
  cairo_set_line_width(canvas.cr, width);
  // The stroke runs along the middle of the box's edge, so half of the line width falls outside
  // the box.
  cairo_rectangle(canvas.cr, box.x, box.y, box.width, box.height);
  cairo_stroke(canvas.cr);
}

void fill_rectangle(Canvas& canvas, const Box& box, Colour colour) {
  set_colour(canvas, colour);
  cairo_rectangle(canvas.cr, box.x, box.y, box.width, box.height);
  cairo_fill(canvas.cr);
}
