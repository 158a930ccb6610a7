// Writes the seed corpora of the fuzz targets from the test fixtures and the
// sample logbook: make_seeds <sample data dir> <corpus dir>. The seeds are
// committed under tests/fuzz/corpus/; this program only remakes them
// (cmake --build <dir> --target fuzz_seeds).
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/dive_fixture.h"
#include "tests/support/logbook_fixture.h"
#include "tests/support/table_fixture.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

fs::path corpus;

void seed(const std::string& target, const std::string& name, const std::string& bytes) {
  fs::create_directories(corpus / target);
  write_file(corpus / target / name, bytes);
}

std::string file_in(const fs::path& directory, const std::string& name) {
  return read_file(directory / name);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const fs::path sample = fs::absolute(argv[1]);
  corpus = fs::absolute(argv[2]);
  TempDir dir;

  // The whole-program fixture: its configuration and logs (its tables are
  // the hand-checkable ones below).
  write_fixture_logbook(5, 0);
  seed("config_file", "fixture.cfg", read_file("tavro.cfg"));
  seed("dive_data_file", "fixture-5-dives.dat", read_file("Ann.dat"));
  seed("dive_data_file", "fixture-no-dives.dat", read_file("Bob.dat"));

  // The file tests' dives: a fresh one, complete ones and one at every limit.
  std::vector<DiveRecord> dives = {complete_dive(0), complete_dive(1), extreme_dive(),
                                   fresh_dive()};
  seed("dive_data_file", "fixture-extremes.dat", file_text("Ann", dives));

  // The tests' table set, in the conventional layout and on one line.
  const fixture::Lines tables[] = {fixture::table1_lines(), fixture::table2_lines(),
                                   fixture::table3_lines()};
  for (int t = 0; t < 3; ++t) {
    const std::string target = "table" + std::to_string(t + 1);
    seed(target, "hand-checkable.tab", fixture::join(tables[t]));
    seed(target, "hand-checkable-one-line.tab", fixture::join(tables[t], " ", " "));
  }

  // A few arrangements of the configuration file tests.
  seed("config_file", "one-line.cfg", "TABLE: std DIVER: Anna DIVER: Bob.2");
  seed("config_file", "tabs-crlf.cfg", "\n\tTABLE:\t\tstd\r\n DIVER:\r\nAnna\t DIVER:   Bob.2\r\n");

  // The sample logbook.
  seed("config_file", "sample.cfg", file_in(sample, "tavro.cfg"));
  seed("dive_data_file", "sample-Jonas.dat", file_in(sample, "Jonas.dat"));
  seed("dive_data_file", "sample-Marta.dat", file_in(sample, "Marta.dat"));
  for (char digit : {'1', '2', '3'})
    seed(std::string("table") + digit, "sample.tab",
         file_in(sample, std::string("demo") + digit + ".tab"));
  return 0;
}
