// Fuzz target: the bytes are both divers' data files (Ann.dat and Bob.dat,
// the same bytes for both, so that a header can also name the other diver),
// read by read_dive_data_files, written back by write_dive_data_files and
// read again. What was read is also drawn as the logbook screen, the side
// panel, the details panel and the dive cards show it.
//
// Whatever the files hold, the reader returns one of its results, fills only
// the slots of the dive count, leaves every text terminated and closes its
// files. What it read, a save keeps: the files written read back without a
// warning into the same logbook (a group that no reading gave comes back as
// the save wrote it), and writing that again gives the same bytes.
#include <cstdio>
#include <cstring>
#include <string>

#include "files/dive_data_file.h"
#include "files/safe_file.h"
#include "screens/details_panel.h"
#include "screens/logbook_screen.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/temp_dir.h"

namespace {

// The state that the first read left, as the reader must give it back.
void check_read_logbook() {
  check_logbook_texts_terminated();
  FUZZ_CHECK(logbook.diver_count == DIVER_CAPACITY);
  FUZZ_CHECK(logbook.current_diver == 0);
  FUZZ_CHECK(logbook.cursor_column == 0);
  for (const DiverLog& log : logbook.divers) {
    FUZZ_CHECK(log.dive_count >= 0 && log.dive_count <= DIVE_CAPACITY);
    FUZZ_CHECK(log.first_visible == (log.dive_count > 3 ? log.dive_count - 3 : 0));
    for (int slot = log.dive_count; slot < DIVE_CAPACITY; ++slot)
      FUZZ_CHECK(is_untouched_slot(log.dives[slot]));
  }
}

// Shows what was read as the program would: the logbook screen with the
// cursor on each visible card of each diver, with its side panel and the
// editor's details panel, and every dive's card. Drawing changes nothing
// in the logbook.
void draw_what_was_read() {
  static Logbook before;
  std::memcpy(&before, &logbook, sizeof before);
  for (int d = 0; d < DIVER_CAPACITY; ++d) {
    logbook.current_diver = static_cast<int16_t>(d);
    const DiverLog& log = logbook.divers[d];
    for (int column = 0; column < 3 && (column == 0 || column < log.dive_count); ++column) {
      logbook.cursor_column = static_cast<int16_t>(column);
      draw_logbook_screen();
      draw_cursor_marker(1);
      draw_side_panel(d * 10 + 3, 1, 0);
      draw_details_panel(8 + column);
    }
    for (int slot = 0; slot < log.dive_count; ++slot) draw_dive_card(14, 7, log.dives[slot]);
  }
  logbook.current_diver = before.current_diver;
  logbook.cursor_column = before.cursor_column;
  FUZZ_CHECK(std::memcmp(&before, &logbook, sizeof before) == 0);
}

bool same_log(const DiverLog& a, const DiverLog& b) {
  if (std::strcmp(a.diver_name, b.diver_name) != 0 || a.dive_count != b.dive_count ||
      a.first_visible != b.first_visible) {
    std::fprintf(stderr, "read first: %s %d, then: %s %d\n", a.diver_name, a.dive_count,
                 b.diver_name, b.dive_count);
    return false;
  }
  for (int slot = 0; slot < a.dive_count; ++slot) {
    if (same_dive(as_saved(a.dives[slot]), b.dives[slot])) continue;
    std::fprintf(stderr, "%s, slot %d\n", a.diver_name, slot);
    std::fprintf(stderr, "read first: %s\nread again: %s\n", describe_dive(a.dives[slot]).c_str(),
                 describe_dive(b.dives[slot]).c_str());
    return false;
  }
  return true;
}

// Both divers' data files as they stand, under the divers' present names.
std::string saved_files() {
  std::string files;
  for (const DiverLog& log : logbook.divers) {
    char name[DATA_FILE_NAME_SIZE];
    data_file_name(log.diver_name, name);
    files += std::string(name) + "\n" + read_file(name) + "\n";
  }
  return files;
}

// Reads both files again into a logbook fresh as at start-up, the divers
// named as they were when the files were written.
void read_again(const char* name0, const char* name1) {
  reset_program_state();
  set_name(logbook.divers[0].diver_name, name0);
  set_name(logbook.divers[1].diver_name, name1);
  FUZZ_CHECK(read_dive_data_files() == DataRead::READ);
  FUZZ_CHECK(!printed_anywhere("WARNING"));
}

// Syncing to the disk makes no difference to what is written and read, and
// would make each input take milliseconds.
int no_sync(int) {
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  file_system_calls.fsync = no_sync;
  begin_fuzz_input();
  set_name(logbook.divers[0].diver_name, "Ann");
  set_name(logbook.divers[1].diver_name, "Bob");
  write_input_file("Ann.dat", data, size);
  write_input_file("Bob.dat", data, size);
  const int descriptors = lowest_free_descriptor();

  const DataRead result = read_dive_data_files();

  FUZZ_CHECK(lowest_free_descriptor() == descriptors);
  if (result == DataRead::COUNT_OUT_OF_RANGE) {
    check_logbook_texts_terminated();
    return 0;  // the program ends here, nothing is saved
  }
  FUZZ_CHECK(result == DataRead::READ);
  check_read_logbook();
  draw_what_was_read();

  static Logbook first;
  std::memcpy(&first, &logbook, sizeof first);
  FUZZ_CHECK(write_dive_data_files() == DataWrite::WRITTEN);
  FUZZ_CHECK(lowest_free_descriptor() == descriptors);
  const std::string written = saved_files();

  read_again(first.divers[0].diver_name, first.divers[1].diver_name);
  for (int d = 0; d < DIVER_CAPACITY; ++d) FUZZ_CHECK(same_log(first.divers[d], logbook.divers[d]));
  check_read_logbook();

  FUZZ_CHECK(write_dive_data_files() == DataWrite::WRITTEN);
  FUZZ_CHECK(saved_files() == written);
  return 0;
}
