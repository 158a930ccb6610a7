#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <sstream>

#include "exchange/dive_values.h"
#include "print/page_layout.h"
#include "tables/dive_tables.h"
#include "tests/print/print_support.h"

namespace {

std::vector<std::string> words_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Runs of blanks as one: the card's figures keep their field widths, which
// pdftotext sets out in blanks of its own width.
std::string squeezed(const std::string& text) {
  std::string out;
  for (const char c : text)
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  return out;
}

// Without blanks and line ends: a text broken over lines in one piece.
std::string flat(const std::string& text) {
  std::string out;
  for (const char c : text)
    if (c != ' ' && c != '\n') out += c;
  return out;
}

std::vector<std::string> text_lines(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A row of the list as the dive's values give it, word by word.
std::vector<std::string> expected_row(const DiveRecord& d, int number) {
  std::vector<std::string> row = {std::to_string(number)};
  for (const char* text : {d.date + 4, d.time_of_day, d.location + 4})
    for (const std::string& w : words_of(utf8_of_cp437(text, SHORT_TEXT_SIZE))) row.push_back(w);
  char interval[16];
  std::snprintf(interval, sizeof interval, "%d:%02d", d.surface_interval / 100,
                d.surface_interval % 100);
  for (const std::string& w :
       {std::to_string(d.depth), std::to_string(d.bottom_time), std::string(interval),
        std::string(1, d.group_before), std::to_string(d.residual_nitrogen_time),
        std::string(1, d.group_after)})
    row.push_back(w);
  for (const std::string& w : words_of(utf8_of_cp437(d.buddy, MEDIUM_TEXT_SIZE))) row.push_back(w);
  return row;
}

// The list of a diver of 100 dives, over several pages: every row in order
// with each value in its column, the head row on every page of the list,
// the totals once at the end.
TEST(PrintList, EveryDiveARowInOrderTheHeadOnEveryPage) {
  REQUIRE_POPPLER_UTILS();
  set_printed_logbook(100, 0);
  PrintRequest request = request_of(PrintLayout::LIST);
  request.divers = {0};
  const std::string pdf = printed_pdf(request);
  const int pages = std::stoi(pdf_info_value(pdf, "Pages"));
  ASSERT_GE(pages, 2);
  const std::string text = pdf_text(pdf);
  EXPECT_EQ(occurrences(text, "Location"), pages);
  EXPECT_EQ(occurrences(text, "Anna: list of dives, continued"), pages - 1);
  int row = 0;
  for (const std::string& line : text_lines(text)) {
    const std::vector<std::string> words = words_of(line);
    if (words.empty() || words[0].find_first_not_of("0123456789") != std::string::npos) continue;
    ASSERT_LT(row, 100) << line;
    EXPECT_EQ(words, expected_row(logbook.divers[0].dives[row], row + 1)) << line;
    ++row;
  }
  EXPECT_EQ(row, 100);
  long bottom_time = 0;
  for (int k = 0; k < 100; ++k) bottom_time += logbook.divers[0].dives[k].bottom_time;
  EXPECT_EQ(occurrences(text, "Totals: 100 dives (100 complete, 0 incomplete), bottom time " +
                                  minutes_as_hours(bottom_time)),
            1);
}

// The pages of two divers: each dive's head, its card's figures and its
// details in dive order, the bottom time to date, and each box label once
// a dive.
TEST(PrintPages, EachDiveItsValuesInOrderAndTheBoxesOnce) {
  REQUIRE_POPPLER_UTILS();
  set_printed_logbook(5, 3);
  const std::string text = squeezed(pdf_text(printed_pdf(request_of(PrintLayout::PAGES))));
  std::size_t at = 0;
  for (int diver = 0; diver < 2; ++diver) {
    long to_date = 0;
    const DiverLog& log = logbook.divers[diver];
    for (int k = 0; k < log.dive_count; ++k) {
      const DiveRecord& d = log.dives[k];
      const std::size_t head = text.find("Dive " + std::to_string(k + 1) + " ", at);
      ASSERT_NE(head, std::string::npos) << "diver " << diver << ", dive " << k + 1;
      const std::size_t next = text.find("Dive ", head + 1);
      const std::string block = text.substr(head, next - head);
      to_date += d.bottom_time;
      char figures[6][16];
      std::snprintf(figures[0], 16, "%2d:%.2d", d.surface_interval / 100, d.surface_interval % 100);
      std::snprintf(figures[1], 16, "(%3d')", d.residual_nitrogen_time);
      std::snprintf(figures[2], 16, "%2d'", d.bottom_time);
      std::snprintf(figures[3], 16, "%2dm", d.depth);
      std::snprintf(figures[4], 16, "%c", d.group_before);
      std::snprintf(figures[5], 16, "%c", d.group_after);
      std::vector<std::string> shown = {
          utf8_of_cp437(diver == 0 ? "Anna" : "Ben"), utf8_of_cp437(d.date + 4, 9),
          utf8_of_cp437(d.time_of_day, SHORT_TEXT_SIZE), utf8_of_cp437(d.location + 4, 9)};
      for (const char* f : figures) shown.push_back(squeezed(f));
      for (const char* s :
           {"Jürgen Müller", "Nass, 7 mm", "12 l", "200 → ", " bar used", "air 28 °C, water 24 °C",
            "30 m", "Café au lait, crème", "Bottom time to date"})
        shown.emplace_back(s);
      shown.push_back(minutes_as_hours(to_date));
      for (const std::string& s : shown)
        EXPECT_NE(block.find(s), std::string::npos) << "'" << s << "' not in:\n" << block;
      // The card's top line: the interval, then the groups before and after.
      const std::size_t top = block.find(squeezed(figures[0]));
      const std::vector<std::string> words =
          words_of(block.substr(top, block.find('\n', top) - top));
      ASSERT_GE(words.size(), 3u);
      EXPECT_EQ(words[1], figures[4]);
      EXPECT_EQ(words[2], figures[5]);
      for (const char* label : SIGNATURE_BOX_LABELS) EXPECT_EQ(occurrences(block, label), 1);
      at = head + 1;
    }
  }
}

TEST(PrintPaper, PageSizesAndCountsAndEveryFontEmbedded) {
  REQUIRE_POPPLER_UTILS();
  set_printed_logbook(5, 3);
  struct Case {
    Paper paper;
    const char* size;
    int pages;  // 2 summaries, 2 lists and the dives' pages: 2 a page, 1 on A5
  };
  for (const Case& c : {Case{Paper::A4, "595.276 x 841.89 pts", 2 + 2 + 3 + 2},
                        Case{Paper::A5, "419.528 x 595.276 pts", 2 + 2 + 5 + 3},
                        Case{Paper::LETTER, "612 x 792 pts", 2 + 2 + 3 + 2}}) {
    const std::string pdf = printed_pdf(request_of(PrintLayout::ALL, c.paper));
    EXPECT_EQ(pdf_info_value(pdf, "Page size").rfind(c.size, 0), 0u) << pdf_info(pdf);
    EXPECT_EQ(pdf_info_value(pdf, "Pages"), std::to_string(c.pages));
    std::vector<std::string> families;
    for (const PdfFont& font : pdf_fonts(pdf)) {
      EXPECT_TRUE(font.embedded) << font.name;
      EXPECT_TRUE(font.subset) << font.name;
      families.push_back(font.name.substr(font.name.find('+') + 1));
    }
    std::sort(families.begin(), families.end());
    families.erase(std::unique(families.begin(), families.end()), families.end());
    EXPECT_EQ(families,
              (std::vector<std::string>{"DejaVuSans", "DejaVuSans-Bold", "DejaVuSansMono"}));
  }
}

bool is_red(const Picture& p, int x, int y) {
  const unsigned char* px = &p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3];
  return px[0] > 150 && px[1] < 90 && px[2] < 90;
}
bool is_black(const Picture& p, int x, int y) {
  const unsigned char* px = &p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3];
  return px[0] < 60 && px[1] < 60 && px[2] < 60;
}
bool inside(const Box& b, int x, int y) {
  return x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height;
}

// At 72 dots an inch a pixel is a point: the red of the residual time stands
// in the profiles and nowhere else on the page; the complete dive's frame
// is solid black, the incomplete one's light.
TEST(PrintPages, TheResidualTimeRedInTheProfileAndTheFramesTellCompleteFromIncomplete) {
  REQUIRE_POPPLER_UTILS();
  set_printed_logbook(2, 0);
  logbook.divers[0].dives[1].edit_state = EDIT_STATE_NEW;
  PrintRequest request = request_of(PrintLayout::PAGES);
  request.divers = {0};
  const Picture page = pdf_page_picture(printed_pdf(request), 1, 72);
  ASSERT_GT(page.width, 0);
  const PageFrame frame = page_frame(Paper::A4);
  const Box profiles[2] = {block_profile(dive_block(frame, 0)),
                           block_profile(dive_block(frame, 1))};
  int red_in[2] = {0, 0}, black_in[2] = {0, 0}, red_outside = 0;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x) {
      int in = -1;
      for (int b = 0; b < 2; ++b)
        if (inside(profiles[b], x, y)) in = b;
      if (in < 0) {
        red_outside += is_red(page, x, y);
        continue;
      }
      red_in[in] += is_red(page, x, y);
      black_in[in] += is_black(page, x, y);
    }
  EXPECT_GT(red_in[0], 20);
  EXPECT_GT(red_in[1], 20);
  EXPECT_EQ(red_outside, 0);
  EXPECT_GT(black_in[0], 2 * black_in[1]);
}

// --dives, --first-number and --earlier-time: exactly the dives asked for,
// numbered on from the paper logbook, the bottom time to date from the
// earlier total on, the summary of those dives only.
TEST(PrintSelection, TheDivesAskedForNumberedOnFromThePaperLogbook) {
  REQUIRE_POPPLER_UTILS();
  set_printed_logbook(6, 6);
  PrintRequest request = request_of(PrintLayout::ALL);
  request.divers = {1};
  request.first_dive = 3;
  request.last_dive = 5;
  request.first_number = 101;
  request.earlier_bottom_time = 12 * 60;
  const std::string text = squeezed(pdf_text(printed_pdf(request)));
  for (const char* absent : {"Dive 101", "Dive 102", "Dive 106", "Anna"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  for (const char* shown : {"Dive 103 ", "Dive 104 ", "Dive 105 "})
    EXPECT_EQ(occurrences(text, shown), 1) << shown << " in\n" << text;
  // Bottom times 35 + k: 35, 36 and 37 before dive 4, then 38 and 39.
  for (const char* shown :
       {"Bottom time to date 13:48", "Bottom time to date 14:26", "Bottom time to date 15:05",
        "Dives logged: 3 (3 complete, 0 incomplete)", "Total bottom time: 1:54",
        "Earlier bottom time: 12:00",
        "Totals: 3 dives (3 complete, 0 incomplete), bottom time 1:54; bottom "
        "time to date 15:05"})
    EXPECT_NE(text.find(shown), std::string::npos) << shown << " in\n" << text;
}

// Every field at the editor's limit, and beyond it as a damaged data file
// can hold it: the texts whole, the largest figures and the off-table marks
// as on the screen.
TEST(PrintPages, EveryFieldAtItsLimit) {
  REQUIRE_POPPLER_UTILS();
  reset_logbook();
  DiveRecord d = complete_dive(0);
  d.surface_interval = 9999;
  d.depth = 99;
  d.bottom_time = 999;
  d.residual_nitrogen_time = 999;
  d.group_before = 'Z';
  d.group_after = GROUP_OFF_DEPTH;
  set_text(d.location, "ÄÖÜäöüéñÉÑßx"_cp);
  set_text(d.date, "31.12.2099 x"_cp);
  set_text(d.time_of_day, "23:59 o'clock"_cp);
  set_text(d.buddy, std::string(23, 'W'));
  set_text(d.suit, std::string(23, 'M'));
  set_text(d.comment, std::string(93, 'c'));
  d.tank_volume = 99;
  d.start_pressure = 999;
  d.end_pressure = 999;
  d.weight_belt = 99;
  d.air_temperature = 99;
  d.water_temperature = 99;
  d.visibility = 99;
  DiveRecord beyond = extreme_dive();
  set_log(0, "A diver whose name is 39 characters lo", {d, beyond});
  PrintRequest request = request_of(PrintLayout::ALL);
  request.divers = {0};
  const std::string pdf = printed_pdf(request);
  const std::string text = squeezed(pdf_text(pdf));
  for (const char* shown : {"ÄÖÜäöüéñÉÑßx",
                            "31.12.2099 x",
                            "23:59 o'cloc",
                            "WWWWWWWWWWWWWWWWWWWWWWW",
                            "MMMMMMMMMMMMMMMMMMMMMMM",
                            "99:99",
                            "(999')",
                            "999'",
                            "99m",
                            "↓",
                            "99 kg",
                            "99 l",
                            "999 → 999 bar",
                            "0 bar used",
                            "air 99 °C, water 99 °C",
                            "99 m",
                            "A diver whose name is 39 characters lo",
                            "☼",
                            "32767m",
                            "-327:-68"})
    EXPECT_NE(text.find(shown), std::string::npos) << shown << " in\n" << text;
  // The comments whole, in the details beside each profile.
  const PageFrame frame = page_frame(Paper::A4);
  const int page = 1 + 1 + 1;  // after the summary and the list
  for (int block = 0; block < 2; ++block) {
    const Box details = block_details(dive_block(frame, block));
    const std::string comment =
        flat(pdf_text_in(pdf, page, details.x, details.y, details.width, details.height));
    EXPECT_NE(comment.find(std::string(block == 0 ? 93 : 91, 'c')), std::string::npos) << comment;
  }
}

// A log of no dives: the summary's two charts empty with their axes, the
// list its head and totals, no page of dives.
TEST(PrintSummary, ALogOfNoDivesGivesEmptyCharts) {
  REQUIRE_POPPLER_UTILS();
  set_printed_logbook(0, 0);
  const PrintedLogbook printed = print_logbook(logbook, request_of(PrintLayout::ALL));
  ASSERT_TRUE(printed.written) << printed.error;
  EXPECT_EQ(printed.pages, 4);
  const std::string text = pdf_text(printed.pdf);
  EXPECT_EQ(occurrences(text, "no dives"), 4);
  EXPECT_EQ(occurrences(text, "Dives per month"), 2);
  EXPECT_EQ(occurrences(text, "Depths in 5 m steps"), 2);
  EXPECT_EQ(occurrences(text, "Totals: 0 dives"), 2);
  EXPECT_EQ(occurrences(text, "Dive "), 0);
  set_printed_logbook(0, 0);
  PrintRequest pages = request_of(PrintLayout::PAGES);
  EXPECT_NE(pdf_text(printed_pdf(pages)).find("No dives to print."), std::string::npos);
}

// The summary: the figures of tavro stats with the records, the months of
// the logged span and the depth steps under the bars, the count over each.
TEST(PrintSummary, TheFiguresAndTheChartsOfTheDives) {
  REQUIRE_POPPLER_UTILS();
  reset_logbook();
  std::vector<DiveRecord> dives = printed_dives(4);
  set_text(dives[3].date, "dt: 2.8.98");  // May, May, May, August: four months
  dives[2].depth = 42;
  dives[2].water_temperature = 11;
  set_log(0, "Anna", dives);
  PrintRequest request = request_of(PrintLayout::SUMMARY);
  request.divers = {0};
  const std::string text = pdf_text(printed_pdf(request));
  for (const char* shown :
       {"Dives logged:", "4 (4 complete, 0 incomplete)", "Deepest dive:", "42 m, dive 3",
        "Coldest water:", "11 °C, dive 3", "Warmest water:", "24 °C, dive 1",
        "Most dived location:", "Königsee, 2 dives", "Buddies:", "1998-05", "1998-08", "15–19",
        "40–44", "month", "depth, m"})
    EXPECT_NE(text.find(shown), std::string::npos) << shown << " in\n" << text;
}

TEST(PrintFoot, TheDiverThePageAndTheTableSetOnEveryPage) {
  REQUIRE_POPPLER_UTILS();
  set_printed_logbook(3, 1);
  PrintRequest request = request_of(PrintLayout::ALL);
  const std::string plain = pdf_text(printed_pdf(request));
  const int pages = 2 + 2 + 2 + 1;
  EXPECT_EQ(occurrences(plain, "Tables: t"), pages);
  for (int n = 1; n <= pages; ++n)
    EXPECT_EQ(occurrences(plain, "page " + std::to_string(n) + " of 7"), 1) << n;
  request.demonstration_tables = true;
  const std::string demo = pdf_text(printed_pdf(request));
  EXPECT_EQ(occurrences(demo, DEMONSTRATION_TABLES_FOOT), pages);
  EXPECT_EQ(occurrences(demo, "Tables: t"), 0);
}

TEST(PrintTables, TheDemonstrationLineAfterTheValues) {
  const std::string values = "A 10 12\nB 20 30\n";
  EXPECT_FALSE(holds_demonstration_line(values));
  EXPECT_TRUE(holds_demonstration_line(values + DEMONSTRATION_TABLES_LINE + "\nMore words.\n"));
  EXPECT_TRUE(holds_demonstration_line(values + "  " + DEMONSTRATION_TABLES_LINE + " \r\n"));
  EXPECT_FALSE(holds_demonstration_line(values + "Not " + DEMONSTRATION_TABLES_LINE + "\n"));
}

TEST(PrintPaper, TheLocalesPaper) {
  EXPECT_EQ(paper_of_millimetres(210, 297), Paper::A4);
  EXPECT_EQ(paper_of_millimetres(216, 279), Paper::LETTER);
  EXPECT_EQ(paper_of_millimetres(148, 210), Paper::A5);
  EXPECT_EQ(paper_of_millimetres(279, 216), Paper::A4);
  EXPECT_EQ(paper_of_millimetres(0, 0), Paper::A4);
  const char* before = std::getenv("LC_ALL");
  const std::string kept = before != nullptr ? before : "";
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(paper_from_locale(), Paper::A4);
  if (before != nullptr)
    setenv("LC_ALL", kept.c_str(), 1);
  else
    unsetenv("LC_ALL");
  std::setlocale(LC_PAPER, "C");
}

}  // namespace
