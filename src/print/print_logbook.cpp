/*
 * Builds the whole PDF in memory from a logbook and a print request. print_logbook turns each
 * requested diver into a DiverSection, opens a cairo surface that streams into the result's
 * string, and then goes over the chosen layouts twice: once to add up their pages, once to draw
 * them. The count has to come first because finish_page, which ends a page, prints the total in
 * the foot. Errors are collected from cairo only at the end, and a failed run hands back an error
 * text and no PDF bytes. Small text helpers for the values stand at the end.
 */
#include "print/print_logbook.h"

#include <cairo-pdf.h>

#include <algorithm>

#include "core/cp437.h"
#include "print/document.h"

const char DEMONSTRATION_TABLES_FOOT[] = "demonstration tables, not for planning dives";
const char DEMONSTRATION_TABLES_LINE[] = "DEMONSTRATION DATA - NOT FOR PLANNING DIVES.";
const char* const SIGNATURE_BOX_LABELS[3] = {"Buddy's signature", "Instructor / dive centre",
                                             "Stamp"};

// fontconfig keeps the fonts it has matched (for pango's font map, which
// lives as long as the process) in memory that the leak checker of
// AddressSanitizer cannot follow, so it takes them for leaks at the end of
// every process that printed. In a sanitizer build they are not reported,
// nor counted at the end; the functions are never called otherwise.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}

namespace {

// cairo calls this with each piece of the PDF, in order; closure is the string given when the
// surface was created, which must therefore stay in place until the surface is finished.
cairo_status_t append_to_string(void* closure, const unsigned char* bytes, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(bytes), length);
  return CAIRO_STATUS_SUCCESS;
}

DiverSection section_of(const DiverLog& log, const PrintRequest& request) {
  DiverSection section;
  section.diver = utf8_of_cp437(log.diver_name, NAME_SIZE);
  section.earlier_bottom_time = request.earlier_bottom_time;
  // The running total takes in each dive before the range check below, so dives left out of the
  // print still count. With 100 minutes earlier and dives of 30 and 40, printing from dive 2 shows
  // 170 to date.
  long to_date = request.earlier_bottom_time;
  std::vector<DiveValues> chosen;
  for (const DiveValues& v : logged_dives(log, request.date_order)) {
    to_date += v.bottom_time;
    if (v.number < request.first_dive || v.number > request.last_dive) continue;
    chosen.push_back(v);
    // v.number is the slot plus 1, hence the - 1 for the index; with first_number 101, dive 3 is
    // printed as 103. The entry points into the log itself, so the logbook must outlive the
    // section.
    section.dives.push_back(
        PrintedDive{v, &log.dives[v.number - 1], v.number - 1 + request.first_number, to_date});
  }
  // Unlike the running total, the statistics see the dives within the range only.
  section.statistics = dive_statistics(chosen);
  return section;
}

using PageCount = int (*)(Document&, const DiverSection&);
using PageDrawing = void (*)(Document&, const DiverSection&);

// count must give exactly the number of pages that draw finishes for the same section, or "page n
// of N" in the foot goes wrong.
struct LayoutPart {
  PrintLayout layout;
  PageCount count;
  PageDrawing draw;
};

// In the order of --layout all: the summary, the list, the pages.
const LayoutPart LAYOUT_PARTS[] = {
    {PrintLayout::SUMMARY, summary_page_count, draw_summary_pages},
    {PrintLayout::LIST, list_page_count, draw_list_pages},
    {PrintLayout::PAGES, dive_page_count, draw_dive_pages},
};

bool takes_part(const LayoutPart& part, PrintLayout layout) {
  return layout == PrintLayout::ALL || layout == part.layout;
}

std::string table_foot(const Logbook& book, const PrintRequest& request) {
  const std::string name = utf8_of_cp437(book.table_name, NAME_SIZE);
  if (request.demonstration_tables) return name + ": " + DEMONSTRATION_TABLES_FOOT;
  return "Tables: " + name;
}

std::string cairo_failure(cairo_status_t status) {
  return std::string("cairo: ") + cairo_status_to_string(status);
}

}  // namespace

// To be called once for each page, after its content: it draws the foot, emits the page and moves
// page_number on to the next.
void finish_page(Document& document, const std::string& diver) {
  Canvas& canvas = document.canvas;
  const Box& foot = document.frame.foot;
  draw_line(canvas, foot.x, foot.y - 2, foot.x + foot.width, foot.y - 2, 0.5, RULE);
  TextStyle style;
  style.size = SMALL_SIZE;
  const std::string page =
      "page " + std::to_string(document.page_number) + " of " + std::to_string(document.page_count);
  const double line = draw_text(canvas, foot.x, foot.y, diver, style).height;
  // The table set in the middle where the three fit on a line, else on a
  // line of its own under the others.
  const double middle = foot.width - 2 * std::max(measure_text(canvas, diver, style).width,
                                                  measure_text(canvas, page, style).width);
  // Text centred between two others needs equal room on both sides, so the wider of them was
  // subtracted twice. With a foot of 510 points, a diver of 80 and a page text of 60, 350 remain,
  // and the table set must be narrower than 326 to share the line.
  const bool one_line = measure_text(canvas, document.table_foot, style).width + 24 < middle;
  style.align = Align::RIGHT;
  draw_text(canvas, foot.x + foot.width, foot.y, page, style);
  style.align = one_line ? Align::CENTRE : Align::LEFT;
  draw_text(canvas, one_line ? foot.x + foot.width / 2 : foot.x, one_line ? foot.y : foot.y + line,
            document.table_foot, style);
  cairo_show_page(canvas.cr);
  ++document.page_number;
}

PrintedLogbook print_logbook(const Logbook& book, const PrintRequest& request) {
  PrintedLogbook printed;
  std::vector<DiverSection> sections;
  // The numbers index book.divers directly, so each must be a valid slot; a diver named twice is
  // printed twice.
  for (const int diver : request.divers)
    sections.push_back(section_of(book.divers[diver], request));

  Document document;
  document.frame = page_frame(request.paper);
  document.table_foot = table_foot(book, request);
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(
      append_to_string, &printed.pdf, document.frame.paper.width, document.frame.paper.height);
  std::string title = "TAVRO logbook:";
  for (std::size_t i = 0; i < sections.size(); ++i)
    title += (i == 0 ? " " : ", ") + sections[i].diver;
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "TAVRO");
  if (!request.creation_date.empty())
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE,
                                   request.creation_date.c_str());
  // The status is read before the surface is destroyed, since the message comes from it.
  if (!open_canvas(document.canvas, surface)) {
    printed.error = cairo_failure(cairo_surface_status(surface));
    close_canvas(document.canvas);
    cairo_surface_destroy(surface);
    return printed;
  }
  printed.warnings = missing_font_families(document.canvas);

  for (const LayoutPart& part : LAYOUT_PARTS)
    if (takes_part(part, request.layout))
      for (const DiverSection& section : sections)
        document.page_count += part.count(document, section);
  // Each finished page adds 1, so after drawing this stands one above the number of pages.
  document.page_number = 1;
  if (document.page_count == 0) {
    // Nothing of the layout to show: one page that says so.
    document.page_count = 1;
    TextStyle style;
    style.size = TEXT_SIZE;
    draw_text(document.canvas, document.frame.body.x, document.frame.body.y, "No dives to print.",
              style);
    // The request may name no diver at all; the foot then has an empty name.
    finish_page(document, sections.empty() ? std::string() : sections[0].diver);
  } else {
    for (const LayoutPart& part : LAYOUT_PARTS)
      if (takes_part(part, request.layout))
        for (const DiverSection& section : sections) part.draw(document, section);
  }

  // The drawing status goes with the canvas, so it is read before closing. Finishing the surface
  // writes the rest of the PDF, so the surface's status counts only after that.
  const cairo_status_t drawn = cairo_status(document.canvas.cr);
  close_canvas(document.canvas);
  cairo_surface_finish(surface);
  const cairo_status_t finished = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (drawn != CAIRO_STATUS_SUCCESS || finished != CAIRO_STATUS_SUCCESS) {
    printed.error = cairo_failure(drawn != CAIRO_STATUS_SUCCESS ? drawn : finished);
    // Pieces may already have arrived before the failure; an incomplete PDF is not handed out.
    printed.pdf.clear();
    return printed;
  }
  printed.pages = document.page_number - 1;
  printed.written = true;
  return printed;
}

// Goes through the text line by line, taking a last line without a newline too and dropping the
// carriage return of CRLF files. Empty text gives false.
bool holds_demonstration_line(const std::string& table_file_text) {
  std::size_t start = 0;
  while (start < table_file_text.size()) {
    std::size_t end = table_file_text.find('\n', start);
    if (end == std::string::npos) end = table_file_text.size();
    std::string line = table_file_text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (trimmed(line) == DEMONSTRATION_TABLES_LINE) return true;
    start = end + 1;
  }
  return false;
}

std::string with_unit(int value, const DiveField& field) {
  const std::string unit = utf8_of_cp437(std::string(field.unit));
  return unit.empty() ? std::to_string(value) : std::to_string(value) + " " + unit;
}

// Changes ASCII a to z only; a first letter of several UTF-8 bytes stays as it is.
std::string capitalised(const std::string& text) {
  std::string out = text;
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z')
    out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

// The cast keeps codes above 127 from turning negative where char is signed. The string is built
// from the returned length, not from a terminator.
std::string group_glyph(char group) {
  char text[4];
  const int n = cp437_glyph_utf8(static_cast<unsigned char>(group), text);
  return std::string(text, n);
}
