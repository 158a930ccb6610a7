// Import figures: writes a UDDF file of about 60 MB (200 dives of 3,000
// profile samples each, with depth, time and temperature), then runs, side by
// side and in turns, libxml2's own streaming parse of it (xmllint --stream
// --noout) and the real tavro binary's `import uddf --dry-run` of it into a
// scratch copy of the sample logbook. Prints each one's time (the best of
// three rounds and every round), their ratio and each one's peak resident
// memory, as the system accounts it for the finished process (getrusage).
//
// Not a test: nothing here fails a build. Run it from the build directory:
//
//   bench/import_figures [--dives N] [--samples N] [--rounds N]

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

}  // namespace

int main(int argc, char** argv) {
  int dives = 200, samples = 3000, rounds = 3;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dives") == 0) {
      dives = number_after(argc, argv, i);
    } else if (std::strcmp(argv[i], "--samples") == 0) {
      samples = number_after(argc, argv, i);
    } else if (std::strcmp(argv[i], "--rounds") == 0) {
      rounds = std::max(1, number_after(argc, argv, i));
    } else {
      std::fprintf(stderr, "usage: import_figures [--dives N] [--samples N] [--rounds N]\n");
      return 64;
    }
  }
  if (!has_program("xmllint")) {
    std::fprintf(stderr, "xmllint is not installed (Debian: libxml2-utils)\n");
    return 1;
  }

  char scratch[] = "/tmp/tavro-import-figures-XXXXXX";
  if (mkdtemp(scratch) == nullptr) return 1;
  const std::string dir = scratch;
  for (const auto& entry : std::filesystem::directory_iterator(TAVRO_SAMPLE_DIR))
    std::filesystem::copy_file(entry.path(), dir / entry.path().filename());
  const std::string uddf = dir + "/profiles.uddf";
  const long size = write_uddf(uddf, dives, samples);
  if (size < 0) return 1;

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
  auto best = [](const std::vector<Run>& runs) {
    return *std::min_element(runs.begin(), runs.end(),
                             [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
  };
  auto peak = [](const std::vector<Run>& runs) {
    long kib = 0;
    for (const Run& r : runs) kib = std::max(kib, r.peak_kib);
    return kib;
  };
  auto show = [&](const char* name, const std::vector<Run>& runs) {
    const Run b = best(runs);
    std::printf("%-36s %7.3f s  (cpu %6.3f s)  peak %7.1f MiB  status %d   rounds:", name,
                b.seconds, b.cpu_seconds, peak(runs) / 1024.0, b.status);
    for (const Run& r : runs) std::printf(" %.3f", r.seconds);
    std::printf("\n");
  };
  show("xmllint --stream --noout", lint_runs);
  show("tavro import uddf --dry-run", tavro_runs);
  const double ratio = best(tavro_runs).seconds / best(lint_runs).seconds;
  const double mib = peak(tavro_runs) / 1024.0;
  std::printf(
      "\ntavro / xmllint: %.2f x (target: at most 3 x, %s); tavro's peak memory %.1f MiB "
      "(target: under 50 MiB, %s)\n",
      ratio, ratio <= 3.0 ? "met" : "NOT met", mib, mib < 50.0 ? "met" : "NOT met");
  if (best(tavro_runs).status == 1 && dives > 100)
    std::printf(
        "(tavro's status 1: %d dives do not fit a log of 100, which it says once it has "
        "read the whole file)\n",
        dives);
  std::filesystem::remove_all(dir);
  return 0;
}
