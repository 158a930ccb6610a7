// Logbooks built in memory for the print tests, and the PDFs printed of them.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "print/print_logbook.h"
#include "tests/support/dive_fixture.h"
#include "tests/support/logbook_fixture.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/skip_or_fail.h"

// n complete dives, each with figures of its own (complete_dive), the texts
// with letters beyond ASCII, the dates in May and June 1998.
inline std::vector<DiveRecord> printed_dives(int n) {
  std::vector<DiveRecord> dives;
  for (int k = 0; k < n; ++k) {
    DiveRecord d = complete_dive(k);
    set_text(d.location, std::string("lc: ") + (k % 2 == 0 ? "Königsee"_cp : "Señora"_cp));
    std::snprintf(d.date, sizeof d.date, "dt: %d.%d.98", k % 28 + 1, 5 + k / 28 % 2);
    set_text(d.buddy, "Jürgen Müller"_cp);
    set_text(d.suit, "Nass, 7 mm"_cp);
    set_text(d.comment, "Café au lait, crème, ñandú; dive "_cp + std::to_string(k + 1));
    dives.push_back(d);
  }
  return dives;
}

// Anna's and Ben's logs of that many printed dives, the table set "t".
inline void set_printed_logbook(int anna, int ben) {
  reset_logbook();
  set_log(0, "Anna", printed_dives(anna));
  set_log(1, "Ben", printed_dives(ben));
  set_name(logbook.table_name, "t");
}

inline PrintRequest request_of(PrintLayout layout, Paper paper = Paper::A4) {
  PrintRequest request;
  request.layout = layout;
  request.paper = paper;
  request.creation_date = "2024-06-01T12:00:00Z";
  return request;
}

inline std::string printed_pdf(const PrintRequest& request) {
  const PrintedLogbook printed = print_logbook(logbook, request);
  return printed.written ? printed.pdf : std::string();
}

#define REQUIRE_POPPLER_UTILS()                                                         \
  do {                                                                                  \
    if (!have_poppler_utils())                                                          \
      SKIP_OR_FAIL_UNDER_CI("pdftotext and the other poppler-utils are not installed"); \
  } while (false)
