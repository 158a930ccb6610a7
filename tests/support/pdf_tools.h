// A PDF as the poppler utilities see it, for the tests of tavro print: its
// text laid out as on the page (pdftotext -layout), what pdfinfo and
// pdffonts say of it, and a page as a picture (pdftoppm).
#pragma once

#include <string>
#include <vector>

// Whether pdftotext, pdfinfo, pdffonts and pdftoppm (Debian: poppler-utils)
// are installed.
bool have_poppler_utils();

// The text of the pages first to last (0: from the first, to the last).
std::string pdf_text(const std::string& pdf, int first_page = 0, int last_page = 0);
// The text of one page inside a rectangle, in points from the top left corner.
std::string pdf_text_in(const std::string& pdf, int page, double x, double y, double width,
                        double height);
std::string pdf_info(const std::string& pdf);
// The value of one of pdfinfo's lines ("Pages", "Page size"), without blanks
// around it; empty when pdfinfo has no such line.
std::string pdf_info_value(const std::string& pdf, const std::string& key);

struct PdfFont {
  std::string name;  // with its subset tag: "ABCDEF+DejaVuSans"
  bool embedded;
  bool subset;
};
std::vector<PdfFont> pdf_fonts(const std::string& pdf);

// A page rendered at the resolution, 8-bit red, green and blue a pixel, row
// by row from the top.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
};
Picture pdf_page_picture(const std::string& pdf, int page, int dots_per_inch);

// How often the text occurs in the other (not overlapping).
int occurrences(const std::string& text, const std::string& part);
