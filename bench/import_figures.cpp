// Import figures: writes a UDDF file of about 60 MB (200 dives of 3,000
// profile samples each, with depth, time and temperature), then runs, side by
// side and in turns, libxml2's own streaming parse of it (xmllint --stream
// --noout) and the real tavro binary's `import uddf --dry-run` of it into a
// scratch copy of the sample logbook. Prints each one's time (the best of
// three rounds and every round), their ratio and each one's peak resident
// memory, as the system accounts it for the finished process (getrusage).
//
// Then two CSV files of 1,000,000 rows each through `import csv --dry-run`
// into the sample logbook: one whose every row is a dive the log holds
// already (the sample's own export, over and over), and one whose every row
// is a new dive (a minute apart each, so that the file is refused as too
// many for the log). Prints the time of each beside the target, 5 s, with
// its peak memory and its status.
//
// Not a test: nothing here fails a build. Run it from the build directory:
//
//   bench/import_figures [--dives N] [--samples N] [--rows N] [--rounds N]

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/measured_run.h"

#ifndef TAVRO_BINARY
#error "TAVRO_BINARY must name the tavro executable"
#endif
#ifndef TAVRO_SAMPLE_DIR
#error "TAVRO_SAMPLE_DIR must name the sample logbook directory"
#endif

namespace {

// The file, written piece by piece; its size.
long write_uddf(const std::string& path, int dives, int samples) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return -1;
  std::fprintf(file,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<uddf xmlns=\"http://www.streit.cc/uddf/3.2/\" version=\"3.2.1\">\n"
               "  <generator><name>import_figures</name></generator>\n"
               "  <divesite><site id=\"s1\"><name>Test reef</name></site></divesite>\n"
               "  <profiledata>\n    <repetitiongroup id=\"rg1\">\n");
  for (int d = 0; d < dives; ++d) {
    const int day = d / 4, hour = 8 + (d % 4) * 3;
    std::fprintf(file,
                 "      <dive id=\"d%d\">\n        <informationbeforedive>\n"
                 "          <link ref=\"s1\"/>\n"
                 "          <datetime>2023-%02d-%02dT%02d:%02d:00</datetime>\n"
                 "        </informationbeforedive>\n        <samples>\n",
                 d, 1 + day / 28, 1 + day % 28, hour, d % 60);
    for (int s = 0; s < samples; ++s) {
      const double depth = 30.0 * (s < samples / 2 ? s : samples - s) / samples + 0.01 * (s % 7);
      std::fprintf(file,
                   "          <waypoint><depth>%.2f</depth><divetime>%d</divetime>"
                   "<temperature>%.2f</temperature></waypoint>\n",
                   depth, s * 2, 288.15 + (s % 50) * 0.01);
    }
    std::fprintf(file,
                 "        </samples>\n        <informationafterdive>\n"
                 "          <greatestdepth>15.00</greatestdepth>\n"
                 "          <diveduration>%d</diveduration>\n"
                 "        </informationafterdive>\n      </dive>\n",
                 samples * 2);
  }
  std::fprintf(file, "    </repetitiongroup>\n  </profiledata>\n</uddf>\n");
  const long size = std::ftell(file);
  return std::fclose(file) == 0 ? size : -1;
}

// The data rows of a CSV file (without its header), each with its CRLF.
std::vector<std::string> csv_rows_of(const std::string& path, std::string& header) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream whole;
  whole << in.rdbuf();
  const std::string text = whole.str();
  std::vector<std::string> rows;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string row = text.substr(start, end - start) + "\r\n";
    if (start == 0) {
      header = row;
    } else {
      rows.push_back(row);
    }
    start = end + 2;
  }
  return rows;
}

// rows rows of the given rows over and over, behind the header; the size.
long write_repeated_csv(const std::string& path, const std::string& header,
                        const std::vector<std::string>& rows, long count) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || rows.empty()) return -1;
  std::fputs(header.c_str(), file);
  for (long r = 0; r < count; ++r)
    std::fputs(rows[static_cast<std::size_t>(r) % rows.size()].c_str(), file);
  const long size = std::ftell(file);
  return std::fclose(file) == 0 ? size : -1;
}

// count new dives of Marta's, a minute apart from 2000-01-01 00:00 on, as
// export csv writes its rows; the size.
long write_new_csv(const std::string& path, const std::string& header, long count) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return -1;
  std::fputs(header.c_str(), file);
  const std::time_t first = 946684800;  // 2000-01-01 00:00 UTC
  for (long r = 0; r < count; ++r) {
    const std::time_t at = first + r * 60;
    std::tm t{};
    gmtime_r(&at, &t);
    char date[16], iso[16], time[8];
    std::strftime(date, sizeof date, "%d.%m.%y", &t);
    std::strftime(iso, sizeof iso, "%Y-%m-%d", &t);
    std::strftime(time, sizeof time, "%H:%M", &t);
    std::fprintf(file,
                 "Marta,%ld,yes,%s,%s,%s,Reef,1:00,60,12,30,,,,,Jonas,8,12,200,50,Wet suit,20,18,"
                 "10,Row %ld\r\n",
                 r + 1, date, iso, time, r + 1);
  }
  const long size = std::ftell(file);
  return std::fclose(file) == 0 ? size : -1;
}

bool has_program(const char* name) {
  const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

int number_after(int argc, char** argv, int& i) {
  if (i + 1 >= argc) {
    std::fprintf(stderr, "%s needs a number\n", argv[i]);
    std::exit(64);
  }
  return std::atoi(argv[++i]);
}

Run best_of(const std::vector<Run>& runs) {
  return *std::min_element(runs.begin(), runs.end(),
                           [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
}

long peak_of(const std::vector<Run>& runs) {
  long kib = 0;
  for (const Run& r : runs) kib = std::max(kib, r.peak_kib);
  return kib;
}

void show(const char* name, const std::vector<Run>& runs) {
  const Run b = best_of(runs);
  std::printf("%-36s %7.3f s  (cpu %6.3f s)  peak %7.1f MiB  status %d   rounds:", name, b.seconds,
              b.cpu_seconds, peak_of(runs) / 1024.0, b.status);
  for (const Run& r : runs) std::printf(" %.3f", r.seconds);
  std::printf("\n");
}

// The UDDF file, through xmllint and through the import.
void uddf_figures(const std::string& dir, int dives, int samples, int rounds) {
  if (!has_program("xmllint")) {
    std::printf("xmllint is not installed (Debian: libxml2-utils): no UDDF figures\n\n");
    return;
  }
  const std::string uddf = dir + "/profiles.uddf";
  const long size = write_uddf(uddf, dives, samples);
  if (size < 0) return;
  std::printf("UDDF of %d dives x %d samples: %.1f MB (%ld bytes), %d rounds\n\n", dives, samples,
              size / 1e6, size, rounds);
  const std::vector<std::string> lint = {"xmllint", "--stream", "--noout", uddf};
  const std::vector<std::string> tavro = {TAVRO_BINARY, "import", "uddf",
                                          uddf,         "Marta",  "--dry-run"};
  std::vector<Run> lint_runs, tavro_runs;
  for (int r = 0; r < rounds; ++r) {
    lint_runs.push_back(run(lint, dir));
    tavro_runs.push_back(run(tavro, dir));
  }
  show("xmllint --stream --noout", lint_runs);
  show("tavro import uddf --dry-run", tavro_runs);
  const double ratio = best_of(tavro_runs).seconds / best_of(lint_runs).seconds;
  const double mib = peak_of(tavro_runs) / 1024.0;
  std::printf(
      "\ntavro / xmllint: %.2f x (target: at most 3 x, %s); tavro's peak memory %.1f MiB "
      "(target: under 50 MiB, %s)\n",
      ratio, ratio <= 3.0 ? "met" : "NOT met", mib, mib < 50.0 ? "met" : "NOT met");
  if (best_of(tavro_runs).status == 1 && dives > 100)
    std::printf(
        "(tavro's status 1: %d dives do not fit a log of 100, which it says once it has "
        "read the whole file)\n",
        dives);
  std::filesystem::remove(uddf);
}

// The two CSV files, through the import.
void csv_figures(const std::string& dir, long rows, int rounds) {
  constexpr double TARGET_SECONDS = 5.0;
  const std::string sample_csv = dir + "/sample.csv";
  run({TAVRO_BINARY, "export", "csv", "-o", sample_csv}, dir);
  std::string header;
  const std::vector<std::string> logged = csv_rows_of(sample_csv, header);
  struct Case {
    const char* what;
    std::string path;
    long size;
  } cases[] = {
      {"every row a dive the log holds already", dir + "/logged.csv", 0},
      {"every row a new dive (too many: refused)", dir + "/new.csv", 0},
  };
  cases[0].size = write_repeated_csv(cases[0].path, header, logged, rows);
  cases[1].size = write_new_csv(cases[1].path, header, rows);
  std::printf("\nCSV of %ld rows, %d rounds, target under %.0f s each:\n\n", rows, rounds,
              TARGET_SECONDS);
  for (const Case& c : cases) {
    if (c.size < 0) continue;
    std::vector<Run> runs;
    for (int r = 0; r < rounds; ++r)
      runs.push_back(run({TAVRO_BINARY, "import", "csv", c.path, "--dry-run"}, dir));
    std::printf("%s: %.1f MB\n", c.what, c.size / 1e6);
    show("  tavro import csv --dry-run", runs);
    std::printf("  %s\n", best_of(runs).seconds < TARGET_SECONDS ? "met" : "NOT met");
    std::filesystem::remove(c.path);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int dives = 200, samples = 3000, rounds = 3;
  long rows = 1000000;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dives") == 0) {
      dives = number_after(argc, argv, i);
    } else if (std::strcmp(argv[i], "--samples") == 0) {
      samples = number_after(argc, argv, i);
    } else if (std::strcmp(argv[i], "--rows") == 0) {
      rows = number_after(argc, argv, i);
    } else if (std::strcmp(argv[i], "--rounds") == 0) {
      rounds = std::max(1, number_after(argc, argv, i));
    } else {
      std::fprintf(stderr,
                   "usage: import_figures [--dives N] [--samples N] [--rows N] [--rounds N]\n");
      return 64;
    }
  }
  char scratch[] = "/tmp/tavro-import-figures-XXXXXX";
  if (mkdtemp(scratch) == nullptr) return 1;
  const std::string dir = scratch;
  for (const auto& entry : std::filesystem::directory_iterator(TAVRO_SAMPLE_DIR))
    std::filesystem::copy_file(entry.path(), dir / entry.path().filename());
  uddf_figures(dir, dives, samples, rounds);
  csv_figures(dir, rows, rounds);
  std::filesystem::remove_all(dir);
  return 0;
}
