// The list layout: a row per dive, the head row on every page, the diver's
// totals after the last row.
#include <algorithm>
#include <string>
#include <vector>

#include "print/document.h"

namespace {

// One column of the list: its head, how its cells are aligned and how a dive's text for it is
// made. The value is a plain function pointer, so the lambdas in the table cannot capture
// anything.
struct Column {
  const DiveField* field;  // the head from its name and unit; null: the head given
  const char* head;
  Align align;
  bool red;
  std::string (*value)(const PrintedDive& dive);
};

// The order here is the order on paper, from left to right; the plan's widths and the texts of a
// row are matched to it by index.
const Column COLUMNS[] = {
    {nullptr, "No.", Align::RIGHT, false,
     [](const PrintedDive& d) { return std::to_string(d.printed_number); }},
    {&editor_dive_field(FIELD_DATE), "", Align::LEFT, false,
     [](const PrintedDive& d) { return d.values.date; }},
    {&editor_dive_field(FIELD_TIME_OF_DAY), "", Align::LEFT, false,
     [](const PrintedDive& d) { return d.values.time; }},
    {&editor_dive_field(FIELD_LOCATION), "", Align::LEFT, false,
     [](const PrintedDive& d) { return d.values.location; }},
    {&field_of(&DiveRecord::depth), "", Align::RIGHT, false,
     [](const PrintedDive& d) { return std::to_string(d.values.depth); }},
    {&field_of(&DiveRecord::bottom_time), "", Align::RIGHT, false,
     [](const PrintedDive& d) { return std::to_string(d.values.bottom_time); }},
    // The interval is stored as hours * 100 + minutes and shown as h:mm.
    {nullptr, "Surface interval (h:mm)", Align::RIGHT, false,
     [](const PrintedDive& d) { return surface_interval_text(d.values.surface_interval); }},
    {&field_of(&DiveRecord::group_before), "", Align::CENTRE, false,
     [](const PrintedDive& d) { return group_glyph(d.record->group_before); }},
    {&field_of(&DiveRecord::residual_nitrogen_time), "", Align::RIGHT, true,
     [](const PrintedDive& d) { return std::to_string(d.record->residual_nitrogen_time); }},
    {&field_of(&DiveRecord::group_after), "", Align::CENTRE, false,
     [](const PrintedDive& d) { return group_glyph(d.record->group_after); }},
    {&editor_dive_field(FIELD_BUDDY), "", Align::LEFT, false,
     [](const PrintedDive& d) { return d.values.buddy; }},
};
// Taken from the table, so the arrays of widths and texts grow with it when a column is added.
constexpr int COLUMN_COUNT = sizeof COLUMNS / sizeof COLUMNS[0];

// "Bottom time (min)": the field's name and its unit.
std::string head_of(const Column& column) {
  if (column.field == nullptr) return column.head;
  // The unit is converted from code page 437 because pango takes UTF-8.
  const std::string unit = utf8_of_cp437(std::string(column.field->unit));
  const std::string name = capitalised(column.field->name);
  return unit.empty() ? name : name + " (" + unit + ")";
}

constexpr double LIST_SIZE = 8;  // the text size before it is fitted to the page
constexpr double MIN_LIST_SIZE = 4;
constexpr double PADDING = 6;  // room between two columns

// The measurements of one diver's list. Counting and drawing each build the plan from the same
// input, which is what keeps the page count in step with the pages drawn.
struct ListPlan {
  double size;
  double widths[COLUMN_COUNT];
  double title_height, head_height, row_height, totals_height;
  std::vector<std::size_t> page_starts;  // the first row of each page
};

TextStyle list_style(double size, Face face = Face::SANS) {
  TextStyle style;
  style.face = face;
  style.size = size;
  return style;
}

// The widest word of a head: a head breaks at its blanks, never inside a word.
double widest_word(Canvas& canvas, const std::string& head, const TextStyle& style) {
  double widest = 0;
  std::size_t start = 0;
  // "Bottom time (min)" is measured as "Bottom", "time" and "(min)". When no blank is left, end is
  // the head's size and start moves past it, which ends the loop; an empty head is measured once,
  // as an empty text.
  while (start <= head.size()) {
    std::size_t end = head.find(' ', start);
    if (end == std::string::npos) end = head.size();
    widest = std::max(widest, measure_text(canvas, head.substr(start, end - start), style).width);
    start = end + 1;
  }
  return widest;
}

std::string totals_text(const DiverSection& section) {
  const DiveStatistics& s = section.statistics;
  // The last dive's running total already contains the earlier time; without dives that time
  // stands alone.
  const long to_date = section.dives.empty() ? section.earlier_bottom_time
                                             : section.dives.back().bottom_time_to_date;
  return "Totals: " + std::to_string(s.dives) + (s.dives == 1 ? " dive" : " dives") + " (" +
         std::to_string(s.complete) + " complete, " + std::to_string(s.dives - s.complete) +
         " incomplete), bottom time " + minutes_as_hours(s.bottom_time) + "; bottom time to date " +
         minutes_as_hours(to_date);
}

// The columns as wide as their widest text, the text size fitted so that
// they fill the page's width at most; the rows split into pages, the last
// with room for the totals.
ListPlan plan_list(Document& document, const DiverSection& section) {
  Canvas& canvas = document.canvas;
  const Box& body = document.frame.body;
  ListPlan plan{};
  const TextStyle text = list_style(LIST_SIZE);
  const TextStyle head = list_style(LIST_SIZE, Face::SANS_BOLD);
  double total = 0;
  for (int c = 0; c < COLUMN_COUNT; ++c) {
    // A column starts from its head's widest word and not the whole head, so a long head wraps
    // instead of widening a column of short figures.
    double width = widest_word(canvas, head_of(COLUMNS[c]), head);
    for (const PrintedDive& dive : section.dives)
      width = std::max(width, measure_text(canvas, COLUMNS[c].value(dive), text).width);
    plan.widths[c] = width;
    total += width;
  }
  // The padding is taken off first because it keeps its size while the text is scaled.
  const double room = body.width - COLUMN_COUNT * PADDING;
  // Text is never enlarged, nor made smaller than 4 / 8 of its size. With room for 500 and columns
  // of 625 in total the scale is 0.8 and the size 6.4. One factor serves for widths and size
  // because open_canvas turns off the fitting of metrics to pixels.
  const double scale = std::max(MIN_LIST_SIZE / LIST_SIZE, std::min(1.0, room / total));
  plan.size = LIST_SIZE * scale;
  // Room left over is shared equally: columns of 390 in a room of 500 leave 110, so each of the 11
  // gets 10 more.
  const double spare = std::max(0.0, room - total * scale) / COLUMN_COUNT;
  for (double& width : plan.widths) width = width * scale + PADDING + spare;
  const TextStyle fitted_head = list_style(plan.size, Face::SANS_BOLD);
  for (int c = 0; c < COLUMN_COUNT; ++c) {
    TextStyle wrapped = fitted_head;
    // draw_list_pages must wrap the heads at this same width, or their lines would break
    // differently from what head_height was measured for.
    wrapped.wrap_width = plan.widths[c] - PADDING + 1;  // a point for rounding
    plan.head_height =
        std::max(plan.head_height, measure_text(canvas, head_of(COLUMNS[c]), wrapped).height + 4);
  }
  plan.title_height = TITLE_SIZE * 2;
  plan.row_height = plan.size * 1.6;
  TextStyle totals = list_style(plan.size, Face::SANS_BOLD);
  totals.wrap_width = body.width;
  // The extra row height is the space around the totals: draw_list_pages sets them half a row
  // below the last row.
  plan.totals_height = measure_text(canvas, totals_text(section), totals).height + plan.row_height;

  const double height = body.height - plan.title_height - plan.head_height;
  // The fraction is cut off: a height of 520 with rows of 12.8 gives 40 rows. At least one row is
  // taken, since with 0 the loop below would never advance.
  const auto rows_per_page = static_cast<std::size_t>(std::max(1.0, height / plan.row_height));
  std::size_t first = 0;
  // The body runs once even without dives, so an empty section still gets a page with its title,
  // heads and totals.
  do {
    plan.page_starts.push_back(first);
    first += rows_per_page;
  } while (first < section.dives.size());
  // The totals after the last row, on a page of their own where it is full.
  const std::size_t last_rows = section.dives.size() - plan.page_starts.back();
  // With a height of 520, rows of 12.8 and totals of 24, 38 rows need 510.4 and fit, while 39 need
  // 523.2 and do not. The page added starts at the number of dives, so it has no rows.
  if (last_rows * plan.row_height + plan.totals_height > height)
    plan.page_starts.push_back(section.dives.size());
  return plan;
}

void draw_row(Canvas& canvas, const ListPlan& plan, double left, double y,
              const std::string (&texts)[COLUMN_COUNT], const TextStyle& style, bool red) {
  double x = left;
  for (int c = 0; c < COLUMN_COUNT; ++c) {
    TextStyle cell = style;
    cell.align = COLUMNS[c].align;
    if (red && COLUMNS[c].red) cell.colour = RED;
    const double inner = plan.widths[c] - PADDING;
    double anchor = x;
    // The anchor is the point draw_text aligns to, within the column less its padding: for x = 100
    // and an inner width of 40 it is 120 when centred and 140 when aligned right.
    if (cell.align == Align::CENTRE) anchor = x + inner / 2;
    if (cell.align == Align::RIGHT) anchor = x + inner;
    // Centred and right-aligned texts stay on one line, as draw_text shifts the layout as a whole
    // and not line by line; left-aligned ones may wrap within their column.
    if (cell.align != Align::LEFT)
      cell.wrap_width = 0;
    else
      cell.wrap_width = inner;
    draw_text(canvas, anchor, y, texts[c], cell);
    x += plan.widths[c];
  }
}

}  // namespace

// Makes the full plan, measuring the text of each cell, just to learn the number of pages; nothing
// is drawn.
int list_page_count(Document& document, const DiverSection& section) {
  return static_cast<int>(plan_list(document, section).page_starts.size());
}

void draw_list_pages(Document& document, const DiverSection& section) {
  Canvas& canvas = document.canvas;
  const Box& body = document.frame.body;
  const ListPlan plan = plan_list(document, section);
  for (std::size_t page = 0; page < plan.page_starts.size(); ++page) {
    double y = body.y;
    TextStyle title = list_style(TITLE_SIZE, Face::SANS_BOLD);
    draw_text(canvas, body.x, y,
              section.diver + (page == 0 ? ": list of dives" : ": list of dives, continued"),
              title);
    y += plan.title_height;
    std::string heads[COLUMN_COUNT];
    for (int c = 0; c < COLUMN_COUNT; ++c) heads[c] = head_of(COLUMNS[c]);
    double x = body.x;
    const TextStyle head = list_style(plan.size, Face::SANS_BOLD);
    for (int c = 0; c < COLUMN_COUNT; ++c) {
      TextStyle wrapped = head;
      wrapped.wrap_width = plan.widths[c] - PADDING + 1;  // a point for rounding
      draw_text(canvas, x, y, heads[c], wrapped);
      x += plan.widths[c];
    }
    y += plan.head_height;
    draw_line(canvas, body.x, y - 2, body.x + body.width, y - 2, 0.8, BLACK);
    // The rows run up to the next page's first row, or to the last dive. On a page made for the
    // totals alone, start and end are equal.
    const std::size_t end =
        page + 1 < plan.page_starts.size() ? plan.page_starts[page + 1] : section.dives.size();
    const TextStyle text = list_style(plan.size);
    for (std::size_t i = plan.page_starts[page]; i < end; ++i) {
      std::string values[COLUMN_COUNT];
      for (int c = 0; c < COLUMN_COUNT; ++c) values[c] = COLUMNS[c].value(section.dives[i]);
      // The text starts a quarter of its size below the row's top, which is 2 points at size 8,
      // and keeps clear of the rule above it.
      draw_row(canvas, plan, body.x, y + plan.size * 0.25, values, text, true);
      y += plan.row_height;
      draw_line(canvas, body.x, y, body.x + body.width, y, 0.3, RULE);
    }
    // On the last page y is now below the last row, or just below the heads when the page has no
    // rows.
    if (page + 1 == plan.page_starts.size()) {
      TextStyle totals = list_style(plan.size, Face::SANS_BOLD);
      totals.wrap_width = body.width;
      draw_text(canvas, body.x, y + plan.row_height / 2, totals_text(section), totals);
    }
    finish_page(document, section.diver);
  }
}
