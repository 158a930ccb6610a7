/*
 * Examines a PDF held in memory by running the poppler command line tools on it and parsing what
 * they print. Each query writes the bytes to a temporary PdfFile, passes its path to a command
 * through output_of, and removes the file when the query returns. The tools' error output is
 * discarded, so a failed command shows up as empty or short output.
 */
#include "tests/support/pdf_tools.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// The PDF in a file of its own while the tools read it.
class PdfFile {
 public:
  explicit PdfFile(const std::string& pdf) {
    // mkstemp writes the final name into this array, so it has to be a writable copy and not a
    // pointer to the literal.
    char name[] = "/tmp/tavro-pdf-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return;
    path_ = name;
    std::size_t written = 0;
    while (written < pdf.size()) {
      // write may take only part of the data, so the loop goes on from where the last call
      // stopped.
      const ssize_t n = write(fd, pdf.data() + written, pdf.size() - written);
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    close(fd);
  }
  ~PdfFile() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  // A copy would share the path, and the first of the two destroyed would remove the file under
  // the other.
  PdfFile(const PdfFile&) = delete;
  PdfFile& operator=(const PdfFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// What the command writes on standard output.
std::string output_of(const std::string& command) {
  std::string out;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// A bound of zero or less is left out, which leaves that end of the range open; pages(3, 3) gives
// " -f 3 -l 3".
std::string pages(int first, int last) {
  std::string options;
  if (first > 0) options += " -f " + std::to_string(first);
  if (last > 0) options += " -l " + std::to_string(last);
  return options;
}

}  // namespace

bool have_poppler_utils() {
  return std::system(
             "{ command -v pdftotext && command -v pdfinfo && command -v pdffonts && "
             "command -v pdftoppm; } >/dev/null 2>&1") == 0;
}

std::string pdf_text(const std::string& pdf, int first_page, int last_page) {
  const PdfFile file(pdf);
  return output_of("pdftotext -layout -enc UTF-8" + pages(first_page, last_page) + " " +
                   file.path() + " - 2>/dev/null");
}

std::string pdf_text_in(const std::string& pdf, int page, double x, double y, double width,
                        double height) {
  const PdfFile file(pdf);
  // At 72 dots an inch (pdftotext's own) a pixel of the crop is a point.
  char crop[128];
  // The corner is cut down to whole points and the size rounded to the nearest: x 10.9 becomes 10,
  // width 100.6 becomes 101.
  std::snprintf(crop, sizeof crop, " -x %d -y %d -W %d -H %d", static_cast<int>(x),
                static_cast<int>(y), static_cast<int>(width + 0.5), static_cast<int>(height + 0.5));
  return output_of("pdftotext -layout -enc UTF-8 -r 72" + pages(page, page) + crop + " " +
                   file.path() + " - 2>/dev/null");
}

std::string pdf_info(const std::string& pdf) {
  const PdfFile file(pdf);
  return output_of("pdfinfo " + file.path() + " 2>/dev/null");
}

std::string pdf_info_value(const std::string& pdf, const std::string& key) {
  std::istringstream lines(pdf_info(pdf));
  std::string line;
  while (std::getline(lines, line)) {
    // The colon belongs to the match, so the key "Page" does not pick up the line "Pages: 3".
    if (line.rfind(key + ":", 0) != 0) continue;
    const std::string value = line.substr(key.size() + 1);
    const std::size_t first = value.find_first_not_of(' ');
    return first == std::string::npos ? "" : value.substr(first);
  }
  return "";
}

std::vector<PdfFont> pdf_fonts(const std::string& pdf) {
  const PdfFile file(pdf);
  std::istringstream lines(output_of("pdffonts " + file.path() + " 2>/dev/null"));
  std::vector<PdfFont> fonts;
  std::string line;
  // name, type (one or more words), encoding, then emb, sub, uni and the
  // object's number and generation.
  for (int n = 0; std::getline(lines, line); ++n) {
    if (n < 2) continue;  // the heads and their rule
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.size() < 7) continue;
    // Counted from the end, because the type may be several words. In "F CID TrueType Identity-H
    // yes yes yes 8 0" there are 9 words, so emb is at index 4 and sub at 5.
    const std::size_t emb = w.size() - 5;
    fonts.push_back({w[0], w[emb] == "yes", w[emb + 1] == "yes"});
  }
  return fonts;
}

Picture pdf_page_picture(const std::string& pdf, int page, int dots_per_inch) {
  const PdfFile file(pdf);
  const std::string ppm = output_of("pdftoppm -r " + std::to_string(dots_per_inch) +
                                    pages(page, page) + " " + file.path() + " 2>/dev/null");
  Picture picture;
  // P6, width, height, the largest value 255, one blank, the pixels.
  std::istringstream head(ppm);
  std::string magic;
  int largest = 0;
  head >> magic >> picture.width >> picture.height >> largest;
  if (magic != "P6" || largest != 255 || !head) return Picture{};
  // tellg stands on the single blank after 255. Exactly one byte is skipped, since the first pixel
  // bytes may themselves have the values of blanks.
  const auto start = static_cast<std::size_t>(head.tellg()) + 1;
  const auto size = static_cast<std::size_t>(picture.width) * picture.height * 3;
  // Output cut short gives an empty Picture instead of a partial one. The size is three bytes a
  // pixel, so 2 by 3 pixels need 18.
  if (ppm.size() < start + size) return Picture{};
  picture.rgb.assign(ppm.begin() + static_cast<long>(start),
                     ppm.begin() + static_cast<long>(start + size));
  return picture;
}

int occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  // The search resumes after each match, so matches do not overlap: "aa" occurs once in "aaa". An
  // empty part would never advance, so it counts as 0.
  for (std::size_t at = text.find(part); !part.empty() && at != std::string::npos;
       at = text.find(part, at + part.size()))
    ++n;
  return n;
}
