// The summary layout: one page per diver with the figures of tavro stats and
// the records, and two charts drawn as lines, the dives per month over the
// logged span and the depths in 5 m steps.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "print/document.h"

namespace {

// The chart's title and the layout of its labels go with this value: the title in depth_chart
// spells out the 5, so a change here needs one there.
constexpr int DEPTH_STEP = 5;     // metres a bar of the depth chart holds
// Depths are capped at 99, which gives 20 bars at most; a dive to 120 m counts in the bar 95–99.
constexpr int DEPTH_LIMIT = 100;  // the chart ends here; deeper dives count in its last bar
constexpr int MIN_DEPTH_BARS = 4;
constexpr double MAX_BAR_WIDTH = 36;  // points
constexpr Colour BAR{0.3, 0.3, 0.3};

// What month_chart and depth_chart hand to draw_chart. labels and counts run in parallel by index;
// empty counts give bare axes.
struct Chart {
  std::string title;
  std::string x_title;
  std::vector<std::string> labels;  // under the bars, one per bar (may be empty)
  std::vector<int> counts;
  std::string note;  // under the chart, where something was not counted
};

// The step between the marks of the count axis: 1, 2 or 5 times a power
// of ten, so that it has at most 5 steps.
int count_step(int largest) {
  // Tries 1, 2, 5, then 10, 20, 50 and so on, with whole-number division. For 23 dives, 23 / 2 is
  // 11 and 23 / 5 is 4, so the step is 5; for 37, 37 / 5 is still 7, and the step becomes 10.
  int step = 1;
  while (largest / step > 5) {
    if (largest / (step * 2) <= 5) return step * 2;
    if (largest / (step * 5) <= 5) return step * 5;
    step *= 10;
  }
  return step;
}

void draw_chart(Canvas& canvas, const Box& area, const Chart& chart) {
  TextStyle title;
  title.face = Face::SANS_BOLD;
  title.size = TEXT_SIZE + 1;
  draw_text(canvas, area.x, area.y, chart.title, title);
  TextStyle label;
  label.size = SMALL_SIZE - 0.5;
  const int largest =
      chart.counts.empty() ? 0 : *std::max_element(chart.counts.begin(), chart.counts.end());
  const int step = count_step(std::max(largest, 1));
  // The axis ends at the largest count rounded up to a whole step: 23 with step 5 gives 25. At
  // least one step is kept, because the heights below are divided by top, also when there are no
  // dives.
  const int top = std::max(1, (largest + step - 1) / step) * step;
  const double axis_left = area.x + 28;
  // The 22 points above hold the chart's title, the 34 below the bar labels and the line with the
  // axis title and note.
  const Box plot{axis_left, area.y + 22, area.x + area.width - axis_left - 4,
                 area.height - 22 - 34};
  const double bottom = plot.y + plot.height;
  // The count axis with its marks, and light lines across at each.
  for (int n = 0; n <= top; n += step) {
    // y grows downwards on the page, so counts are subtracted from the bottom.
    const double y = bottom - plot.height * n / top;
    if (n > 0) draw_line(canvas, plot.x, y, plot.x + plot.width, y, 0.3, RULE);
    draw_line(canvas, plot.x - 3, y, plot.x, y, 0.6, BLACK);
    label.align = Align::RIGHT;
    draw_text(canvas, plot.x - 5, y - label.size * 0.65, std::to_string(n), label);
  }
  TextStyle axis_title = label;
  axis_title.align = Align::LEFT;
  draw_text(canvas, area.x, plot.y - label.size * 1.9, "dives", axis_title);
  const int bars = static_cast<int>(chart.counts.size());
  if (bars > 0) {
    const double slot = plot.width / bars;
    // Many bars make thin ones that still show at 0.8 points; few bars stop at MAX_BAR_WIDTH
    // instead of filling their slots.
    const double bar = std::clamp(slot * 0.7, 0.8, MAX_BAR_WIDTH);
    // At most one label every so many bars, so that labels never overlap.
    double widest = 0;
    for (const std::string& l : chart.labels)
      widest = std::max(widest, measure_text(canvas, l, label).width);
    // Rounded up to whole slots with 6 points between labels: labels 30 wide in slots of 10 give
    // 36 / 10 + 1 = 4, so every fourth bar is labelled.
    const int every = std::max(1, static_cast<int>((widest + 6) / slot) + 1);
    for (int i = 0; i < bars; ++i) {
      const double x = plot.x + i * slot + (slot - bar) / 2;
      if (chart.counts[i] > 0) {
        const double height = plot.height * chart.counts[i] / top;
        fill_rectangle(canvas, {x, bottom - height, bar, height}, BAR);
        // The count is written above a bar only where the bar is at least as wide as the text is
        // high, or neighbouring numbers would run together.
        if (bar >= label.size) {
          label.align = Align::CENTRE;
          draw_text(canvas, x + bar / 2, bottom - height - label.size * 1.4,
                    std::to_string(chart.counts[i]), label);
        }
      }
      if (i % every == 0 && i < static_cast<int>(chart.labels.size())) {
        label.align = Align::CENTRE;
        draw_text(canvas, plot.x + (i + 0.5) * slot, bottom + 3, chart.labels[i], label);
      }
    }
  }
  draw_line(canvas, plot.x, plot.y, plot.x, bottom, 0.8, BLACK);
  draw_line(canvas, plot.x, bottom, plot.x + plot.width, bottom, 0.8, BLACK);
  axis_title.align = Align::RIGHT;
  draw_text(canvas, plot.x + plot.width, bottom + 3 + label.size * 1.6, chart.x_title, axis_title);
  if (!chart.note.empty()) {
    axis_title.align = Align::LEFT;
    draw_text(canvas, plot.x, bottom + 3 + label.size * 1.6, chart.note, axis_title);
  }
}

// Numbers months without gaps across years, so that differences are spans: March 2024 is 2024 * 12
// + 2 = 24290, and dividing by 12 gives back the year, the remainder plus 1 the month.
int month_index(const CalendarDate& date) {
  return date.year * 12 + date.month - 1;
}

Chart month_chart(const DiverSection& section) {
  Chart chart;
  chart.title = "Dives per month";
  chart.x_title = "month";
  const DiveStatistics& s = section.statistics;
  int undated = 0;
  if (s.first_date && s.last_date) {
    const int first = month_index(*s.first_date);
    // Both end months count, and months without dives keep a bar of zero: November 2023 to
    // February 2024 is 4.
    const int months = month_index(*s.last_date) - first + 1;
    chart.counts.assign(months, 0);
    for (int m = 0; m < months; ++m) {
      char text[16];
      std::snprintf(text, sizeof text, "%04d-%02d", (first + m) / 12, (first + m) % 12 + 1);
      chart.labels.emplace_back(text);
    }
    for (const PrintedDive& dive : section.dives) {
      // The index relies on first_date and last_date spanning each dated dive of the section, so
      // the statistics must come from these same dives.
      if (dive.values.date_read) ++chart.counts[month_index(*dive.values.date_read) - first];
    }
  }
  for (const PrintedDive& dive : section.dives)
    if (!dive.values.date_read) ++undated;
  if (section.dives.empty()) {
    chart.note = "no dives";
  } else if (undated > 0) {
    chart.note = std::to_string(undated) + (undated == 1 ? " dive" : " dives") +
                 " without a date that can be read, not counted";
  }
  return chart;
}

Chart depth_chart(const DiverSection& section) {
  Chart chart;
  chart.title = "Depths in 5 m steps";
  chart.x_title = "depth, m";
  int deepest = 0;
  for (const PrintedDive& dive : section.dives)
    deepest = std::max(deepest, std::min(static_cast<int>(dive.values.depth), DEPTH_LIMIT - 1));
  const int bars = std::max(MIN_DEPTH_BARS, deepest / DEPTH_STEP + 1);
  chart.counts.assign(bars, 0);
  for (int b = 0; b < bars; ++b)
    chart.labels.push_back(std::to_string(b * DEPTH_STEP) + "–" +
                           std::to_string(b * DEPTH_STEP + DEPTH_STEP - 1));
  for (const PrintedDive& dive : section.dives) {
    const int depth = std::clamp(static_cast<int>(dive.values.depth), 0, DEPTH_LIMIT - 1);
    ++chart.counts[depth / DEPTH_STEP];
  }
  if (section.dives.empty()) chart.note = "no dives";
  return chart;
}

}  // namespace

// One page also for a diver without dives; draw_summary_pages calls finish_page exactly once to
// match.
int summary_page_count(Document&, const DiverSection&) {
  return 1;
}

void draw_summary_pages(Document& document, const DiverSection& section) {
  Canvas& canvas = document.canvas;
  const Box& body = document.frame.body;
  TextStyle title;
  title.face = Face::SANS_BOLD;
  title.size = TITLE_SIZE;
  draw_text(canvas, body.x, body.y, section.diver + ": summary", title);
  double y = body.y + TITLE_SIZE * 2.2;

  const std::vector<StatisticsLine> lines = statistics_lines(section.statistics);
  TextStyle label;
  label.size = TEXT_SIZE;
  double label_width = 0;
  for (const StatisticsLine& l : lines)
    label_width = std::max(label_width, measure_text(canvas, l.label, label).width);
  TextStyle value = label;
  value.wrap_width = body.width - label_width - 12;
  for (const StatisticsLine& l : lines) {
    draw_text(canvas, body.x, y, l.label, label);
    // A long value wraps in its column, so the next line starts below the taller of the value and
    // a normal line.
    y += std::max(draw_text(canvas, body.x + label_width + 12, y, l.value, value).height,
                  TEXT_SIZE * 1.25) +
         2;
  }
  if (section.earlier_bottom_time != 0) {
    draw_text(canvas, body.x, y, "Earlier bottom time:", label);
    draw_text(canvas, body.x + label_width + 12, y, minutes_as_hours(section.earlier_bottom_time),
              value);
    y += TEXT_SIZE * 1.25 + 2;
  }
  y += 14;
  // The two charts share what the lines above left over, less the gap of 16: 400 points give 192
  // each, while 500 would give 242 and are held to 220.
  const double chart_height = std::min(220.0, (body.y + body.height - y - 16) / 2);
  draw_chart(canvas, {body.x, y, body.width, chart_height}, month_chart(section));
  draw_chart(canvas, {body.x, y + chart_height + 16, body.width, chart_height},
             depth_chart(section));
  finish_page(document, section.diver);
}
