#include "tests/fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "tables/dive_tables.h"
#include "tests/support/test_terminal.h"

namespace fs = std::filesystem;

namespace {

fs::path working_directory;

void remove_working_directory() {
  std::error_code ec;
  fs::current_path(fs::temp_directory_path(), ec);
  fs::remove_all(working_directory, ec);
}

void enter_working_directory() {
  if (working_directory.empty()) {
    std::string name = (fs::temp_directory_path() / "tavro-fuzz-XXXXXX").string();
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

void reset_program_state() {
  std::memset(&logbook, 0, sizeof logbook);
  std::memset(&dive_tables, 0, sizeof dive_tables);
  init_logbook();
  reset_test_terminal();
}

void write_input_file(const char* name, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(name, "wb");
  FUZZ_CHECK(file != nullptr);
  FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, file) == size);
  FUZZ_CHECK(std::fclose(file) == 0);
}

int lowest_free_descriptor() {
  const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  ::close(fd);
  return fd;
}

namespace {

bool terminated(const char* field, size_t size) {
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

bool same_text(const char* a, const char* b, size_t size) {
  return std::strncmp(a, b, size) == 0;
}

bool same_dive(const DiveRecord& a, const DiveRecord& b) {
  return a.surface_interval == b.surface_interval &&
         a.residual_nitrogen_time == b.residual_nitrogen_time && a.depth == b.depth &&
         a.bottom_time == b.bottom_time && a.edit_state == b.edit_state &&
         a.group_before == b.group_before && a.group_after == b.group_after &&
         same_text(a.location, b.location, sizeof a.location) &&
         same_text(a.date, b.date, sizeof a.date) &&
         same_text(a.time_of_day, b.time_of_day, sizeof a.time_of_day) &&
         same_text(a.buddy, b.buddy, sizeof a.buddy) && a.tank_volume == b.tank_volume &&
         a.start_pressure == b.start_pressure && a.end_pressure == b.end_pressure &&
         same_text(a.suit, b.suit, sizeof a.suit) && a.weight_belt == b.weight_belt &&
         a.air_temperature == b.air_temperature && a.water_temperature == b.water_temperature &&
         a.visibility == b.visibility && same_text(a.comment, b.comment, sizeof a.comment);
}

bool is_untouched_slot(const DiveRecord& dive) {
  DiveRecord start;
  std::memset(&start, 0, sizeof start);
  start.edit_state = EDIT_STATE_FREE;
  return std::memcmp(&start, &dive, sizeof start) == 0;
}

namespace {

std::string escaped(const char* text, size_t size) {
  std::string out;
  for (size_t i = 0; i < size && text[i] != '\0'; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, c >= 32 && c < 127 && c != '\\' ? "%c" : "\\x%02x", c);
    out += buffer;
  }
  return out;
}

}  // namespace

void describe_dive(const char* label, const DiveRecord& d) {
  std::fprintf(
      stderr,
      "%s: %d %d %d %d %d groups %d %d\n  [%s] [%s] [%s] [%s]\n  %d %d %d [%s]\n"
      "  %d %d %d %d [%s]\n",
      label, d.surface_interval, d.residual_nitrogen_time, d.depth, d.bottom_time, d.edit_state,
      d.group_before, d.group_after, escaped(d.location, sizeof d.location).c_str(),
      escaped(d.date, sizeof d.date).c_str(), escaped(d.time_of_day, sizeof d.time_of_day).c_str(),
      escaped(d.buddy, sizeof d.buddy).c_str(), d.tank_volume, d.start_pressure, d.end_pressure,
      escaped(d.suit, sizeof d.suit).c_str(), d.weight_belt, d.air_temperature, d.water_temperature,
      d.visibility, escaped(d.comment, sizeof d.comment).c_str());
}
