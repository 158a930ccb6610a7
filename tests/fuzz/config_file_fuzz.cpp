// Fuzz target: the bytes are tavro.cfg, read by read_configuration_file.
//
// Whatever the file holds, the reader returns one of its results, leaves
// every name terminated, writes nothing but the three names, and closes the
// file. On success the names are ones that the data and table files can be
// named after.
#include <cstring>

#include "files/config_file.h"
#include "files/dive_data_file.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  begin_fuzz_input();
  write_input_file("tavro.cfg", data, size);
  const int descriptors = lowest_free_descriptor();

  const ConfigRead result = read_configuration_file();

  FUZZ_CHECK(lowest_free_descriptor() == descriptors);
  FUZZ_CHECK(result >= ConfigRead::NOT_OPENED ? result <= ConfigRead::SAME_DIVER_NAMES
                                              : result == ConfigRead::OK);
  FUZZ_CHECK(result != ConfigRead::NOT_OPENED);
  check_logbook_texts_terminated();

  // Nothing but the three names is written: put them into a logbook as it
  // was before the read, and the two must be the same bytes.
  Logbook actual;
  std::memcpy(&actual, &logbook, sizeof actual);
  reset_logbook();
  Logbook expected;
  std::memcpy(&expected, &logbook, sizeof expected);
  std::memcpy(expected.table_name, actual.table_name, NAME_SIZE);
  for (int d = 0; d < DIVER_CAPACITY; ++d)
    std::memcpy(expected.divers[d].diver_name, actual.divers[d].diver_name, NAME_SIZE);
  FUZZ_CHECK(std::memcmp(&expected, &actual, sizeof actual) == 0);
  std::memcpy(&logbook, &actual, sizeof actual);

  if (result == ConfigRead::OK) {
    // The table files are only read, so their name may lead into another
    // directory; the divers' data files are written here.
    const char* table = logbook.table_name;
    FUZZ_CHECK(check_table_name(table, static_cast<int>(std::strlen(table))) == NameCheck::OK);
    const char* names[] = {logbook.divers[0].diver_name, logbook.divers[1].diver_name};
    for (const char* name : names)
      FUZZ_CHECK(check_name(name, static_cast<int>(std::strlen(name))) == NameCheck::OK);
    FUZZ_CHECK(std::strcmp(names[0], names[1]) != 0);
    // Each diver's data file is named after the whole name.
    for (int d = 0; d < DIVER_CAPACITY; ++d) {
      char file_name[DATA_FILE_NAME_SIZE];
      data_file_name(logbook.divers[d].diver_name, file_name);
      FUZZ_CHECK(std::strlen(file_name) == std::strlen(logbook.divers[d].diver_name) + 4);
      FUZZ_CHECK(std::strcmp(file_name + std::strlen(file_name) - 4, ".dat") == 0);
    }
  }
  return 0;
}
