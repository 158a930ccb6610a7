// tavro print: the logbook as PDF pages, drawn with cairo and set with pango,
// in DejaVu Sans and DejaVu Sans Mono (through fontconfig), embedded as
// subsets.
//
// Three layouts, each one diver after the other:
//   - the summary: one page per diver, the figures of tavro stats, the
//     records, and two charts, dives per month and depths in 5 m steps;
//   - the list: a row per dive, the head row on every page, the diver's
//     totals at the end;
//   - the pages: two dives a page (one on A5), each with a head, the dive
//     card's profile as lines with its figures, the details, the bottom time
//     to date and three boxes to fill in by hand.
// Every page has a foot: the diver, "page n of N", the table set.
#pragma once

#include <string>
#include <vector>

#include "core/logbook.h"
#include "exchange/dive_values.h"

enum class Paper { A4, A5, LETTER };
enum class PrintLayout { ALL, SUMMARY, LIST, PAGES };

// In PostScript points (1/72 inch), portrait.
struct PaperSize {
  double width;
  double height;
};
PaperSize paper_size(Paper paper);

// The paper of a size in whole millimetres, as the locale gives it:
// 210 x 297 A4, 216 x 279 letter, 148 x 210 A5; any other size A4.
Paper paper_of_millimetres(int width, int height);
// The paper of the environment's locale (LC_PAPER, LC_ALL, LANG; set for
// LC_PAPER only); the C locale's is A4.
Paper paper_from_locale();

struct PrintRequest {
  std::vector<int> divers{0, 1};  // the logbook's divers to print, in this order
  Paper paper = Paper::A4;
  PrintLayout layout = PrintLayout::ALL;
  // The log's dive numbers (slot + 1) to print, both included; the summary
  // counts these dives only.
  int first_dive = 1;
  int last_dive = DIVE_CAPACITY;
  // The number printed for the log's dive 1, carried on from a paper logbook.
  int first_number = 1;
  // Bottom time logged before this log, in minutes: "bottom time to date"
  // starts from it.
  long earlier_bottom_time = 0;
  DateOrder date_order = DateOrder::DMY;
  // The foot names the table set (the logbook's table_name) or, for the
  // bundled demonstration set, says it is not for planning dives.
  bool demonstration_tables = false;
  // The PDF's creation date, "YYYY-MM-DDThh:mm:ssZ"; empty for the time of
  // printing.
  std::string creation_date;
};

struct PrintedLogbook {
  bool written = false;  // false when cairo failed; error says why
  std::string pdf;
  int pages = 0;
  std::string error;
  // Each font family fontconfig does not have, which another took the place of.
  std::vector<std::string> warnings;
};

PrintedLogbook print_logbook(const Logbook& book, const PrintRequest& request);

// What the foot says of the bundled demonstration tables.
extern const char DEMONSTRATION_TABLES_FOOT[];
// The line the demonstration tables carry after their last values.
extern const char DEMONSTRATION_TABLES_LINE[];
// Whether a table file's text holds that line (blanks around it allowed).
// No line of numbers and group letters is such a line, so it can stand only
// after the values.
bool holds_demonstration_line(const std::string& table_file_text);

// The box labels of each dive's block.
extern const char* const SIGNATURE_BOX_LABELS[3];
