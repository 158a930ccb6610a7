// The pages layout: each dive's block with its head, the dive card's profile
// drawn as lines, the details, the bottom time to date and the boxes to
// fill in by hand.
#include <algorithm>
#include <string>
#include <vector>

#include "core/dive_card.h"
#include "print/document.h"
#include "tables/dive_tables.h"

namespace {

// The dive card: 15 columns and 7 rows of cells twice as high as they are
// wide, the figures where the screen writes them.
constexpr int CARD_COLUMNS = 15;
constexpr int CARD_ROWS = 7;
constexpr double MAX_CELL = 10;  // points

// Turns cell positions into points on the page. Fractions are allowed: x(6.5) is the middle of
// column 6, and a row step moves down two cell widths.
struct CardGrid {
  double left, top, cell;  // a cell is cell wide and 2 * cell high
  double x(double column) const { return left + column * cell; }
  double y(double row) const { return top + row * 2 * cell; }
};

// A figure of the card in its cells, the text centred on its row.
void card_text(Canvas& canvas, const CardGrid& grid, int column, int row, const std::string& text,
               Colour colour) {
  TextStyle style;
  style.face = Face::MONO;
  // The mono font's advance is the same for every character: one cell.
  style.size = 10;
  // Width grows in proportion to the font size, so one measurement at size 10 is enough: if "0" is
  // 6 wide there and a cell is 9, the size becomes 10 * 9 / 6 = 15.
  style.size = 10 * grid.cell / measure_text(canvas, "0", style).width;
  style.colour = colour;
  const double height = measure_text(canvas, text, style).height;
  // What the text leaves free of the row's height is split above and below it: in a row 20 high, a
  // text 18 high starts 1 point down.
  draw_text(canvas, grid.x(column), grid.y(row) + (2 * grid.cell - height) / 2, text, style);
}

// A figure as the card writes it; on paper the whole of it, whatever its length.
std::string figure(CardFigure which, int16_t value) {
  char text[CARD_FIGURE_SIZE];
  card_figure_text(which, value, text);
  return text;
}

// The card's figures in words, under the picture, as the field table names
// them.
std::string figures_text(const PrintedDive& printed) {
  // Two sources are read: the residual nitrogen time and the group letters come from the record,
  // the interval, depth and bottom time from the values.
  const DiveRecord& d = *printed.record;
  const DiveValues& v = printed.values;
  const DiveField& rnt_field = field_of(&DiveRecord::residual_nitrogen_time);
  // RNT_OFF_TABLE is a marker and not a time, so it is written with its words in place of a unit.
  const std::string rnt = d.residual_nitrogen_time == RNT_OFF_TABLE
                              ? std::to_string(RNT_OFF_TABLE) + ": " + RNT_OFF_TABLE_WORDS
                              : with_unit(d.residual_nitrogen_time, rnt_field);
  // The group's name and glyph, followed by the value's off text after a colon when there is one.
  const auto group = [](char DiveRecord::*member, char g, const GroupValue& value) {
    const std::string text = std::string(field_of(member).name) + " " + group_glyph(g);
    return value.off.empty() ? text : text + ": " + value.off;
  };
  const DiveField& depth = field_of(&DiveRecord::depth);
  const DiveField& bottom_time = field_of(&DiveRecord::bottom_time);
  return std::string(field_of(&DiveRecord::surface_interval).name) + " " +
         surface_interval_text(v.surface_interval) + ", " +
         group(&DiveRecord::group_before, d.group_before, v.group_start) + ", " + rnt_field.name +
         " " + rnt + ", " + depth.name + " " + with_unit(v.depth, depth) + ", " + bottom_time.name +
         " " + with_unit(v.bottom_time, bottom_time) + ", " +
         group(&DiveRecord::group_after, d.group_after, v.group_end);
}

// The card in the top left corner of the area, as large as fits; returns its height.
double draw_card(Canvas& canvas, const Box& area, const DiveRecord& dive) {
  // The tightest of three limits sets the cell, and the card keeps its proportions. An area of 240
  // by 126 gives min(16, 9, 10) = 9, so the card is 135 wide and 126 high.
  const double cell =
      std::min({area.width / CARD_COLUMNS, area.height / (2 * CARD_ROWS), MAX_CELL});
  const CardGrid grid{area.x, area.y, cell};
  // A complete dive's frame is solid, a new or incomplete one's light, as the
  // screen draws them in grey and in the normal colours.
  const bool solid = !is_new_dive(dive);
  cairo_t* cr = canvas.cr;
  set_colour(canvas, solid ? BLACK : LIGHT);
  // Line widths follow the cell, so the picture looks alike at any size: with a cell of 10 the
  // solid frame is 3 points thick and the light one 1.2.
  cairo_set_line_width(cr, solid ? cell * 0.3 : cell * 0.12);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // The surface line up to the descent, down, the bottom, up the ascent and
  // the surface line after it: the cells' middles of the card's blocks.
  const double surface = grid.y(1) + cell, bottom = grid.y(6) + cell;
  // The verticals run through the middles of columns 6 and 12, the columns where the two group
  // letters stand in row 0.
  const double descent = grid.x(6.5), ascent = grid.x(12.5);
  cairo_move_to(cr, grid.x(0), surface);
  cairo_line_to(cr, descent, surface);
  cairo_line_to(cr, descent, bottom);
  cairo_line_to(cr, ascent, bottom);
  cairo_line_to(cr, ascent, surface);
  cairo_line_to(cr, grid.x(CARD_COLUMNS), surface);
  // The profile is one path, so its corners get the round joins. It must be stroked before the
  // figures are written, because draw_text changes the source colour and the current point of the
  // same context.
  cairo_stroke(cr);

  card_text(canvas, grid, 0, 0, figure(CardFigure::SURFACE_INTERVAL, dive.surface_interval), BLACK);
  card_text(canvas, grid, 6, 0, group_glyph(dive.group_before), BLACK);
  card_text(canvas, grid, 12, 0, group_glyph(dive.group_after), BLACK);
  card_text(canvas, grid, 0, 2,
            figure(CardFigure::RESIDUAL_NITROGEN_TIME, dive.residual_nitrogen_time), RED);
  card_text(canvas, grid, 8, 5, figure(CardFigure::BOTTOM_TIME, dive.bottom_time), BLACK);
  card_text(canvas, grid, 2, 6, figure(CardFigure::DEPTH, dive.depth), BLACK);
  // The height really used, which is less than the area's when the width or MAX_CELL was the
  // limit; draw_profile places the caption by it.
  return 2 * CARD_ROWS * cell;
}

// The caption is measured first, wrapped to the full width, and the card gets the height that is
// left less a gap of 8. In an area 200 high with a caption of 18 the card may take 174; if its
// cell stops at 10 it takes 140, and the caption starts at 148, close under the card and not at
// the area's foot.
void draw_profile(Canvas& canvas, const Box& area, const PrintedDive& dive) {
  TextStyle caption;
  caption.size = SMALL_SIZE;
  caption.wrap_width = area.width;
  const std::string figures = figures_text(dive);
  const double height = measure_text(canvas, figures, caption).height;
  const double card =
      draw_card(canvas, {area.x, area.y, area.width, area.height - height - 8}, *dive.record);
  draw_text(canvas, area.x, area.y + card + 8, figures, caption);
}

// Empty parts are passed over, so no stray comma appears: "a", "" and "b" give "a, b", and nothing
// but empty parts gives an empty text.
std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!text.empty()) text += ", ";
    text += part;
  }
  return text;
}

// A number the editor left at 0 is a field not filled in: nothing shows.
std::string typed(int value, int16_t DiveRecord::*member) {
  return value == 0 ? std::string() : with_unit(value, field_of(member));
}

std::string tank_text(const DiveValues& v) {
  const DiveField& pressure = field_of(&DiveRecord::start_pressure);
  std::string used;
  // The gas used needs both readings, and a start not below the end: 200 and 50 give 150 used.
  // Otherwise this part stays empty and joined leaves it out.
  if (v.start_pressure != 0 && v.end_pressure != 0 && v.start_pressure >= v.end_pressure)
    used = with_unit(v.start_pressure - v.end_pressure, pressure) + " used";
  std::string pressures;
  if (v.start_pressure != 0 || v.end_pressure != 0)
    pressures = std::to_string(v.start_pressure) + " → " + with_unit(v.end_pressure, pressure);
  return joined({typed(v.tank_volume, &DiveRecord::tank_volume), pressures, used});
}

struct Detail {
  std::string label;
  std::string value;
};

// Works in two passes: the labels are measured first, so that the values can all start at one x to
// the right of the widest label. Rows then follow one another by the height each value took.
void draw_details(Canvas& canvas, const Box& area, const PrintedDive& dive) {
  const DiveValues& v = dive.values;
  const auto name = [](int16_t DiveRecord::*member) { return capitalised(field_of(member).name); };
  // The rows appear in this order, and a row is drawn even when its value is empty, so its label
  // still shows.
  const std::vector<Detail> details = {
      {capitalised(editor_dive_field(FIELD_BUDDY).name), v.buddy},
      {capitalised(editor_dive_field(FIELD_SUIT).name), v.suit},
      {name(&DiveRecord::weight_belt), typed(v.weight, &DiveRecord::weight_belt)},
      {name(&DiveRecord::tank_volume), tank_text(v)},
      {"Temperature",
       joined({v.air_temperature == 0
                   ? ""
                   : "air " + typed(v.air_temperature, &DiveRecord::air_temperature),
               v.water_temperature == 0
                   ? ""
                   : "water " + typed(v.water_temperature, &DiveRecord::water_temperature)})},
      {name(&DiveRecord::visibility), typed(v.visibility, &DiveRecord::visibility)},
      {capitalised(editor_dive_field(FIELD_COMMENT).name), v.comment},
  };
  TextStyle label;
  label.size = SMALL_SIZE;
  double label_width = 0;
  for (const Detail& d : details)
    label_width = std::max(label_width, measure_text(canvas, d.label, label).width);
  label_width += 8;
  TextStyle value;
  value.size = TEXT_SIZE;
  value.wrap_width = area.width - label_width;
  double y = area.y;
  for (const Detail& d : details) {
    // The label's type is smaller than the value's, so it is set 1.5 lower to bring the two nearly
    // onto one baseline.
    draw_text(canvas, area.x, y + 1.5, d.label, label);
    const double height = draw_text(canvas, area.x + label_width, y, d.value, value).height;
    // A value that wraps pushes the following rows down by its real height. A short one still
    // takes at least 9 * 1.2 = 10.8, plus the gap of 4.
    y += std::max(height, TEXT_SIZE * 1.2) + 4;
  }
  y += 4;
  TextStyle total;
  total.face = Face::SANS_BOLD;
  total.size = TEXT_SIZE;
  const double width = draw_text(canvas, area.x, y, "Bottom time to date", total).width;
  // The total lines up with the values above, unless its bold caption is wider than the label
  // column; then it starts 8 after the caption.
  draw_text(canvas, area.x + std::max(width + 8, label_width), y,
            minutes_as_hours(dive.bottom_time_to_date), total);
}

// The first line holds the dive's number at the left and the diver at the right; the date, time
// and location run along a second line below it, and a rule closes the head.
void draw_head(Canvas& canvas, const Box& head, const std::string& diver, const PrintedDive& dive) {
  TextStyle number;
  number.face = Face::SANS_BOLD;
  number.size = TITLE_SIZE;
  const double width =
      draw_text(canvas, head.x, head.y, "Dive " + std::to_string(dive.printed_number), number)
          .width;
  TextStyle note;
  note.size = SMALL_SIZE;
  note.colour = LIGHT;
  if (!dive.values.complete) draw_text(canvas, head.x + width + 8, head.y + 5, "incomplete", note);
  TextStyle name;
  name.face = Face::SANS_BOLD;
  name.size = 11;
  name.align = Align::RIGHT;
  // With right alignment x is the end of the text, so the right edge of the head is passed and the
  // name grows to the left.
  draw_text(canvas, head.x + head.width, head.y + 2, diver, name);

  const auto label_of = [](int field) { return capitalised(editor_dive_field(field).name); };
  const Detail fields[] = {{label_of(FIELD_DATE), dive.values.date},
                           {label_of(FIELD_TIME_OF_DAY), dive.values.time},
                           {label_of(FIELD_LOCATION), dive.values.location}};
  TextStyle label;
  label.size = SMALL_SIZE;
  TextStyle value;
  value.size = TEXT_SIZE + 1;
  double x = head.x;
  const double y = head.y + TITLE_SIZE * 1.5;
  for (const Detail& f : fields) {
    x += draw_text(canvas, x, y + 2, f.label, label).width + 5;
    // The fields are set one after another, not in fixed columns. A value 52 wide moves x on by
    // 70; an empty one still counts as 30, so 48 points of room stay beside its label.
    x += std::max(draw_text(canvas, x, y, f.value, value).width, 30.0) + 18;
  }
  draw_line(canvas, head.x, head.y + head.height - 3, head.x + head.width, head.y + head.height - 3,
            0.5, RULE);
}

void draw_signature_boxes(Canvas& canvas, const Box& row) {
  constexpr double GAP = 10;
  // Three boxes and two gaps fill the row exactly: a row of 500 gives boxes of 160, starting at 0,
  // 170 and 340.
  const double width = (row.width - 2 * GAP) / 3;
  TextStyle label;
  label.size = SMALL_SIZE;
  TextStyle hint;
  hint.size = SMALL_SIZE - 1;
  hint.colour = LIGHT;
  for (int i = 0; i < 3; ++i) {
    const Box box{row.x + i * (width + GAP), row.y, width, row.height};
    draw_rectangle(canvas, box, 0.8, BLACK);
    const double height =
        draw_text(canvas, box.x + 5, box.y + 4, SIGNATURE_BOX_LABELS[i], label).height;
    // The middle box alone has a hint, placed below the label by the label's measured height.
    if (i == 1) draw_text(canvas, box.x + 5, box.y + 4 + height, "name and number", hint);
  }
}

// The four parts have boxes of their own within the block, so none of them depends on how much
// height another one used.
void draw_dive_block(Document& document, const Box& block, const DiverSection& section,
                     const PrintedDive& dive) {
  draw_head(document.canvas, block_head(block), section.diver, dive);
  draw_profile(document.canvas, block_profile(block), dive);
  draw_details(document.canvas, block_details(block), dive);
  draw_signature_boxes(document.canvas, block_signature_row(block));
}

}  // namespace

int dive_page_count(Document& document, const DiverSection& section) {
  const int per_page = document.frame.dives_per_page;
  // Rounds up: 7 dives at 3 a page give (7 + 2) / 3 = 3 pages, and no dives give 0. This must
  // agree with the loop in draw_dive_pages, and dives_per_page must be at least 1.
  return (static_cast<int>(section.dives.size()) + per_page - 1) / per_page;
}

void draw_dive_pages(Document& document, const DiverSection& section) {
  const std::size_t per_page = static_cast<std::size_t>(document.frame.dives_per_page);
  for (std::size_t first = 0; first < section.dives.size(); first += per_page) {
    // The second condition ends the last page early when the dives run out before the page is
    // full.
    for (std::size_t i = 0; i < per_page && first + i < section.dives.size(); ++i) {
      const Box block = dive_block(document.frame, static_cast<int>(i));
      // The rule separates a block from the one above it, so the first block of a page has none.
      if (i > 0)
        draw_line(document.canvas, block.x, block.y - 9, block.x + block.width, block.y - 9, 0.5,
                  RULE);
      draw_dive_block(document, block, section, section.dives[first + i]);
    }
    finish_page(document, section.diver);
  }
}
