/*
 * Gives each fuzz input an emptied directory and start-up state, and holds the checks made once a
 * reader has run. begin_fuzz_input comes first, because write_input_file opens its name relative
 * to the directory entered there. That directory serves later inputs too, until normal exit or a
 * failed check removes it.
 */
#include "tests/fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

fs::path working_directory;

void remove_working_directory() {
  std::error_code ec;
  // Steps out first, so the directory being removed is not the current one.
  fs::current_path(fs::temp_directory_path(), ec);
  fs::remove_all(working_directory, ec);
}

void enter_working_directory() {
  if (working_directory.empty()) {
    std::string name = (fs::temp_directory_path() / "tavro-fuzz-XXXXXX").string();
    // mkdtemp replaces the X characters inside name, which then holds the real path.
    if (mkdtemp(name.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    working_directory = name;
    std::atexit(remove_working_directory);
  }
  fs::current_path(working_directory);
}

}  // namespace

void fuzz_failure(const char* file, int line, const char* what) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  std::fflush(stderr);
  remove_working_directory();  // abort skips the atexit handlers
  std::abort();
}

void begin_fuzz_input() {
  enter_working_directory();
  for (const auto& entry : fs::directory_iterator(working_directory)) fs::remove_all(entry.path());
  reset_program_state();
}

void write_input_file(const char* name, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(name, "wb");
  FUZZ_CHECK(file != nullptr);
  FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, file) == size);
  // Buffered bytes may reach the file only here, so a write error can first show now.
  FUZZ_CHECK(std::fclose(file) == 0);
}

int lowest_free_descriptor() {
  // open takes the lowest free number: 3 before a read and 4 after means 3 stayed open.
  const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  ::close(fd);
  return fd;
}

namespace {

bool terminated(const char* field, size_t size) {
  // strnlen gives size when no zero byte is found: "abc" in 4 bytes gives 3 and passes, "abcd"
  // gives 4 and fails.
  return strnlen(field, size) < size;
}

}  // namespace

void check_logbook_texts_terminated() {
  FUZZ_CHECK(terminated(logbook.table_name, sizeof logbook.table_name));
  for (const DiverLog& log : logbook.divers) {
    FUZZ_CHECK(terminated(log.diver_name, sizeof log.diver_name));
    for (const DiveRecord& dive : log.dives) {
      FUZZ_CHECK(terminated(dive.location, sizeof dive.location));
      FUZZ_CHECK(terminated(dive.date, sizeof dive.date));
      FUZZ_CHECK(terminated(dive.time_of_day, sizeof dive.time_of_day));
      FUZZ_CHECK(terminated(dive.buddy, sizeof dive.buddy));
      FUZZ_CHECK(terminated(dive.suit, sizeof dive.suit));
      FUZZ_CHECK(terminated(dive.comment, sizeof dive.comment));
    }
  }
}
