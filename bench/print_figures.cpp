// Print figures: both divers at 100 dives each, every field filled in, then
// the real tavro binary's `print --layout all -o log.pdf` in rounds. Prints
// the best time (and every round), the CPU time, the peak resident memory as
// the system accounts it for the finished process (getrusage), the pages and
// the size of the PDF, each against its target.
//
// Not a test: nothing here fails a build. Run it from the build directory:
//
//   bench/print_figures [--rounds N] [--paper a4|a5|letter]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/measured_run.h"
#include "tests/support/dive_fixture.h"
#include "tests/support/temp_dir.h"

// TAVRO_BINARY (the tavro executable) and TAVRO_SAMPLE_DIR (the sample
// logbook, for its tables) come from bench/CMakeLists.txt.

namespace {

constexpr int DIVES = 100;
constexpr double TARGET_SECONDS = 1.0;
constexpr double TARGET_MIB = 60.0;
constexpr double TARGET_MB = 2.0;

// 100 dives with figures and texts of their own, a comment at its limit.
std::vector<DiveRecord> full_log() {
  std::vector<DiveRecord> dives;
  for (int k = 0; k < DIVES; ++k) {
    DiveRecord d = complete_dive(k);
    std::snprintf(d.date, sizeof d.date, "dt: %d.%d.%02d", k % 28 + 1, k / 28 % 12 + 1,
                  20 + k / 50);
    std::snprintf(d.comment, sizeof d.comment,
                  "Dive %d: a long drift along the reef wall, turtles, a shoal of barracuda, "
                  "back on the boat.",
                  k + 1);
    dives.push_back(d);
  }
  return dives;
}

// The pages of the PDF: its page objects.
int page_count(const std::string& pdf) {
  int pages = 0;
  const std::string page = "/Type /Page";
  for (std::size_t at = pdf.find(page); at != std::string::npos; at = pdf.find(page, at + 1))
    if (at + page.size() < pdf.size() && pdf[at + page.size()] != 's') ++pages;
  return pages;
}

const char* verdict(bool met) {
  return met ? "met" : "NOT met";
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  std::string paper = "a4";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--paper") == 0 && i + 1 < argc) {
      paper = argv[++i];
    } else {
      std::fprintf(stderr, "usage: print_figures [--rounds N] [--paper a4|a5|letter]\n");
      return 64;
    }
  }
  char scratch[] = "/tmp/tavro-print-figures-XXXXXX";
  if (mkdtemp(scratch) == nullptr) return 1;
  const std::string dir = scratch;
  for (const auto& entry : std::filesystem::directory_iterator(TAVRO_SAMPLE_DIR))
    if (entry.path().extension() == ".tab")
      std::filesystem::copy_file(entry.path(), dir / entry.path().filename());
  write_file(dir + "/tavro.cfg", "TABLE: demo\nDIVER: Marta\nDIVER: Jonas\n");
  write_file(dir + "/Marta.dat", file_text("Marta", full_log()));
  write_file(dir + "/Jonas.dat", file_text("Jonas", full_log()));

  const std::vector<std::string> print = {TAVRO_BINARY, "print", "--layout", "all",
                                          "--paper",    paper,   "-o",       "log.pdf"};
  std::vector<Run> runs;
  for (int r = 0; r < rounds; ++r) runs.push_back(run(print, dir));
  const std::string pdf = read_file(dir + "/log.pdf");
  const Run best = *std::min_element(
      runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
  long peak_kib = 0;
  for (const Run& r : runs) peak_kib = std::max(peak_kib, r.peak_kib);
  const double mib = peak_kib / 1024.0;
  const double mb = pdf.size() / 1e6;

  std::printf("tavro print --layout all --paper %s: two divers of %d dives, %d rounds\n\n",
              paper.c_str(), DIVES, rounds);
  std::printf("status %d, %d pages\n", best.status, page_count(pdf));
  std::printf(
      "time          %7.3f s  (cpu %.3f s)   target < %.0f s     %s   rounds:", best.seconds,
      best.cpu_seconds, TARGET_SECONDS, verdict(best.seconds < TARGET_SECONDS));
  for (const Run& r : runs) std::printf(" %.3f", r.seconds);
  std::printf("\npeak memory   %7.1f MiB                  target < %.0f MiB   %s\n", mib,
              TARGET_MIB, verdict(mib < TARGET_MIB));
  std::printf("PDF           %7.2f MB (%zu bytes)     target < %.0f MB     %s\n", mb, pdf.size(),
              TARGET_MB, verdict(mb < TARGET_MB));
  std::filesystem::remove_all(dir);
  return best.status == 0 ? 0 : 1;
}
