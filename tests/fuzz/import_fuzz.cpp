// Fuzz target: the bytes are a file to import, UDDF (TAVRO_FUZZ_IMPORT_CSV
// not defined) or CSV, read by the import's reader and merged into Ann's log
// of three dives and Bob's empty one, on the test tables.
//
// Whatever the file holds, the reader closes what it opened and gives dives
// whose every field is within the editor's ranges, their texts terminated
// and the date and time behind their prefixes. The merge leaves logs of at
// most 100 dives, each slot in use a complete or an incomplete dive, the
// slots after them free, every figure what a recalculation of the whole
// chain gives, the fresh empty card at the end included (a log of 99 or 100
// dives has none); and the same dives merged once more bring nothing new
// and change nothing.
#include <cstring>
#include <string>

#include "exchange/dive_values.h"
#include "exchange/import_csv.h"
#include "exchange/import_merge.h"
#include "exchange/import_uddf.h"
#include "tables/dive_tables.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/table_fixture.h"

namespace {

bool terminated(const char* field, std::size_t size) {
  return std::memchr(field, '\0', size) != nullptr;
}

bool within(int value, int lo, int hi) {
  return value >= lo && value <= hi;
}

void check_imported(const ImportedDive& dive) {
  const DiveRecord& d = dive.record;
  FUZZ_CHECK(terminated(d.location, sizeof d.location) && terminated(d.date, sizeof d.date) &&
             terminated(d.time_of_day, sizeof d.time_of_day) &&
             terminated(d.buddy, sizeof d.buddy) && terminated(d.suit, sizeof d.suit) &&
             terminated(d.comment, sizeof d.comment));
  FUZZ_CHECK(std::strncmp(d.location, "lc: ", 4) == 0);
  FUZZ_CHECK(std::strncmp(d.date, "dt: ", 4) == 0);
  FUZZ_CHECK(std::strncmp(d.time_of_day, "tm: ", 4) == 0);
  FUZZ_CHECK(within(d.surface_interval, 0, 9999) && within(d.depth, 0, 99) &&
             within(d.bottom_time, 0, 999) && within(d.tank_volume, 0, 99) &&
             within(d.start_pressure, 0, 999) && within(d.end_pressure, 0, 999) &&
             within(d.weight_belt, 0, 99) && within(d.air_temperature, 0, 99) &&
             within(d.water_temperature, 0, 99) && within(d.visibility, 0, 99));
  // The editor admits the characters 32 to 255 alone.
  const char* texts[] = {d.location, d.date, d.time_of_day, d.buddy, d.suit, d.comment};
  for (const char* text : texts)
    for (const char* c = text; *c != '\0'; ++c) FUZZ_CHECK(static_cast<unsigned char>(*c) >= 32);
}

void check_log(int diver) {
  const DiverLog& log = logbook.divers[diver];
  FUZZ_CHECK(log.dive_count >= 1 && log.dive_count <= DIVE_CAPACITY);
  for (int slot = 0; slot < DIVE_CAPACITY; ++slot) {
    const int16_t state = log.dives[slot].edit_state;
    if (slot < log.dive_count) {
      FUZZ_CHECK(state == EDIT_STATE_COMPLETE || state == EDIT_STATE_NEW);
    } else {
      FUZZ_CHECK(state == EDIT_STATE_FREE);
    }
  }
  check_logbook_texts_terminated();
  if (!is_logged_dive(log.dives[log.dive_count - 1])) FUZZ_CHECK(log.dive_count <= CARD_LIMIT);
  // The figures are the recalculation's, the empty card's too.
  static Logbook before;
  std::memcpy(&before, &logbook, sizeof before);
  recalculate_dive_chain(diver, 0);
  FUZZ_CHECK(std::memcmp(&before, &logbook, sizeof before) == 0);
}

// Merges the dives, checks the logs, and merges them again.
void merge_twice(const std::vector<ImportedDive> (&dives)[DIVER_CAPACITY], DateOrder order) {
  for (int diver = 0; diver < DIVER_CAPACITY; ++diver) {
    for (const ImportedDive& dive : dives[diver]) check_imported(dive);
    const MergeResult first = merge_dives(diver, dives[diver], order);
    FUZZ_CHECK(first.imported + first.already_logged <= static_cast<int>(dives[diver].size()));
    check_log(diver);
    if (!first.fits) continue;
    static Logbook once;
    std::memcpy(&once, &logbook, sizeof once);
    const MergeResult second = merge_dives(diver, dives[diver], order);
    FUZZ_CHECK(second.imported == 0);
    FUZZ_CHECK(std::memcmp(&once, &logbook, sizeof once) == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  begin_fuzz_input();
  fixture::load_tables();
  set_log(0, "Ann", fixture_dives(3));
  set_log(1, "Bob", {fresh_dive()});
  for (int diver = 0; diver < DIVER_CAPACITY; ++diver)
    recalculate_dive_chain(diver, 0);  // the empty card goes along, as in the editor
  const int descriptors = lowest_free_descriptor();
#ifdef TAVRO_FUZZ_IMPORT_CSV
  std::vector<ImportedDive> dives[DIVER_CAPACITY];
  const CsvDives file = read_csv_dives(
      std::string(reinterpret_cast<const char*>(data), size), logbook,
      {[](DateOrder) {},
       [&dives](int diver, ImportedDive&& dive) { dives[diver].push_back(std::move(dive)); }});
  if (file.read) merge_twice(dives, file.order);
#else
  write_input_file("dives.uddf", data, size);
  const UddfDives file = read_uddf_dives("dives.uddf", DateOrder::DMY);
  FUZZ_CHECK(lowest_free_descriptor() == descriptors);
  if (file.read) {
    std::vector<ImportedDive> dives[DIVER_CAPACITY];
    dives[0] = file.dives;
    merge_twice(dives, DateOrder::DMY);
  }
#endif
  FUZZ_CHECK(lowest_free_descriptor() == descriptors);
  return 0;
}
