/*
 * Resets the program's global state, writes a small logbook into the working directory, and judges
 * what an interrupted rewrite left of a file. write_fixture_logbook ties the file steps together:
 * the configuration, which also clears old recovery files, then the tables, then a data file for
 * each diver with dives from fixture_dives.
 */
#include "tests/support/logbook_fixture.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/recovery_file.h"
#include "screens/screen_reports.h"
#include "tables/dive_tables.h"
#include "tests/support/dive_fixture.h"
#include "tests/support/table_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_terminal.h"

void reset_logbook() {
  std::memset(&logbook, 0, sizeof logbook);
  init_logbook();
}

void reset_program_state() {
  reset_logbook();
  forget_logs_as_read();
  std::memset(&dive_tables, 0, sizeof dive_tables);
  reset_test_terminal();
  report_sink = SCREEN_REPORTS;
}

void write_fixture_config(const std::string& table, const std::string& diver0,
                          const std::string& diver1) {
  write_file("tavro.cfg", "TABLE: " + table + "\nDIVER: " + diver0 + "\nDIVER: " + diver1 + "\n");
  // A fresh logbook: no recovery file that an earlier run in the same
  // directory left, beside the data files or in the state directory.
  for (const std::string& diver : {diver0, diver1}) {
    const std::string data_file = diver + ".dat";
    // The first call offers no room and serves only to size the vector; the second fills it. The
    // loop below is bounded by both the count and the vector, so a count that has grown in between
    // cannot lead past the end.
    std::vector<RecoveryFileFound> found(
        static_cast<std::size_t>(find_recovery_files(data_file.c_str(), nullptr, 0)));
    const int count =
        find_recovery_files(data_file.c_str(), found.data(), static_cast<int>(found.size()));
    std::error_code ignored;
    for (int i = 0; i < count && i < static_cast<int>(found.size()); ++i)
      std::filesystem::remove(found[static_cast<std::size_t>(i)].path, ignored);
  }
}

std::vector<DiveRecord> fixture_dives(int complete) {
  std::vector<DiveRecord> dives;
  for (int i = 0; i < complete; ++i) {
    DiveRecord dive = make_dive(100, 0, 10 + i, 20, EDIT_STATE_COMPLETE, '-', 'B');
    set_text(dive.location, "lc: dive" + std::to_string(i + 1));
    dives.push_back(dive);
  }
  dives.push_back(fresh_dive());
  return dives;
}

void write_fixture_logbook(int ann_dives, int bob_dives) {
  write_fixture_config();
  write_fixture_tables();
  // n includes the closing fresh dive, so 3 gives two complete dives and a fresh one.
  auto log_of = [](int n) { return n == 0 ? std::vector<DiveRecord>{} : fixture_dives(n - 1); };
  write_file("Ann.dat", file_text("Ann", log_of(ann_dives)));
  write_file("Bob.dat", file_text("Bob", log_of(bob_dives)));
}

bool new_written_over_old(const std::string& now, const std::string& old_content,
                          const std::string& new_content) {
  if (now.size() != std::max(old_content.size(), new_content.size())) return false;
  // Takes the longest beginning that matches the new content, then demands old bytes, or zeros
  // past the old end. With old "abcdef" and new "XYZ", "XYcdef" passes: written stops at 2 and
  // "cdef" is the old rest. The size check above keeps both loops within now.
  size_t written = 0;
  while (written < new_content.size() && now[written] == new_content[written]) ++written;
  for (size_t i = written; i < now.size(); ++i)
    if (now[i] != (i < old_content.size() ? old_content[i] : '\0')) return false;
  return true;
}
