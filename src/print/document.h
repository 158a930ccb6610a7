// The printed document as its layouts draw it: the diver sections to print,
// the canvas, the page frame and the count of pages for the feet.
#pragma once

#include <string>
#include <vector>

#include "core/dive_fields.h"
#include "exchange/dive_statistics.h"
#include "print/canvas.h"

struct PrintedDive {
  DiveValues values;
  const DiveRecord* record;  // the figures as the card shows them
  int printed_number;        // the dive's number on paper
  long bottom_time_to_date;  // this and every earlier logged dive, and the earlier time
};

// One diver's dives to print, in log order.
struct DiverSection {
  std::string diver;  // UTF-8
  std::vector<PrintedDive> dives;
  DiveStatistics statistics;  // of those dives
  long earlier_bottom_time;
};

struct Document {
  Canvas canvas;
  PageFrame frame;
  std::string table_foot;  // the table set, as the foot names it
  int page_number = 0;     // of the page being drawn, from 1
  int page_count = 0;
};

// The page's foot (the diver, "page n of N", the table set), then the next page.
void finish_page(Document& document, const std::string& diver);

// The layouts: how many pages each takes for a diver, and the drawing of
// them, every page finished.
int summary_page_count(Document& document, const DiverSection& section);
void draw_summary_pages(Document& document, const DiverSection& section);
int list_page_count(Document& document, const DiverSection& section);
void draw_list_pages(Document& document, const DiverSection& section);
int dive_page_count(Document& document, const DiverSection& section);
void draw_dive_pages(Document& document, const DiverSection& section);

// A group as the dive card and the list show it: its code page 437 glyph
// (the off-table codes are the arrow and the sun).
std::string group_glyph(char group);

// A number with the unit of its field, as the field table has it: "18 m".
std::string with_unit(int value, const DiveField& field);
// The text with its first letter in capitals: a field's name as a label.
std::string capitalised(const std::string& text);

// Text sizes of the layouts, in points.
constexpr double TITLE_SIZE = 14;
constexpr double TEXT_SIZE = 9;
constexpr double SMALL_SIZE = 7.5;
