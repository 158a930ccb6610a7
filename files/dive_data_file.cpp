#include "files/dive_data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/text_input.h"
#include "files/config_file.h"
#include "files/safe_file.h"
#include "ui/console/console.h"

namespace {

constexpr int SHORT_TEXT_LIMIT = SHORT_TEXT_SIZE - 1;
constexpr int MEDIUM_TEXT_LIMIT = MEDIUM_TEXT_SIZE - 1;
constexpr int COMMENT_TEXT_LIMIT = COMMENT_TEXT_SIZE - 1;

int diver_total() {
  return limit_int(logbook.diver_count, 0, DIVER_CAPACITY);
}

// Y or N, in either case; other keys are ignored. The end of the input
// counts as N.
bool ask_new_diver() {
  for (;;) {
    const int key = read_command_key();
    if (key == 'Y' || key == 'y') return true;
    if (key == 'N' || key == 'n' || console_input_ended()) return false;
  }
}

// ---- Reading -----------------------------------------------------------------

// Opens a data file for reading: only a regular file counts, so that a
// directory, a pipe or a device never stands in for a log.
std::FILE* open_for_reading(const char* name) {
  const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "r");
  if (file == nullptr) ::close(fd);
  return file;
}

// "%d " : a number, and the white space after it when the number was there.
void read_number_then_space(std::FILE* file, int16_t* field) {
  if (scan_int16(file, field)) scan_skip_space(file);
}

// "%d %d" : the second number is read only when the first one was there.
bool read_two_numbers(std::FILE* file, int16_t* first, int16_t* second) {
  return scan_int16(file, first) && scan_int16(file, second);
}

// "%c" for a group character. A line end there belongs to no group and marks
// the file as damaged; the field then keeps what it held. So does any white
// space in group_before (blank_allowed false): the writer puts a blank in
// front of it and the reader skips white space there, so a save could never
// bring such a group back.
void read_group(std::FILE* file, char* field, bool blank_allowed, bool& damaged) {
  const int c = std::getc(file);
  if (c == EOF) return;
  if (c == '\n' || c == '\r' || (!blank_allowed && is_scan_space(c))) {
    damaged = true;
    return;
  }
  *field = static_cast<char>(c);
}

void read_dive(std::FILE* file, DiveRecord& dive, bool& damaged) {
  scan_int16(file, &dive.surface_interval);
  scan_int16(file, &dive.residual_nitrogen_time);
  read_number_then_space(file, &dive.depth);
  read_number_then_space(file, &dive.bottom_time);
  read_number_then_space(file, &dive.edit_state);
  read_group(file, &dive.group_before, false, damaged);
  std::getc(file);  // the blank between the two groups
  read_group(file, &dive.group_after, true, damaged);
  scan_skip_space(file);
  read_text_field(file, dive.location, SHORT_TEXT_LIMIT);
  read_text_field(file, dive.date, SHORT_TEXT_LIMIT);
  read_text_field(file, dive.time_of_day, SHORT_TEXT_LIMIT);
  read_text_field(file, dive.buddy, MEDIUM_TEXT_LIMIT);
  read_number_then_space(file, &dive.tank_volume);
  if (read_two_numbers(file, &dive.start_pressure, &dive.end_pressure)) scan_skip_space(file);
  read_text_field(file, dive.suit, MEDIUM_TEXT_LIMIT);
  read_number_then_space(file, &dive.weight_belt);
  if (read_two_numbers(file, &dive.air_temperature, &dive.water_temperature)) scan_skip_space(file);
  read_number_then_space(file, &dive.visibility);
  read_text_field(file, dive.comment, COMMENT_TEXT_LIMIT);
}

// Whether another diver already goes by this name: two logs in one file
// would lose one of them at the next save.
bool name_of_other_diver(int diver, const char* name) {
  for (int other = 0; other < diver_total(); ++other)
    if (other != diver && std::strcmp(logbook.divers[other].diver_name, name) == 0) return true;
  return false;
}

// The header "%s %d\n": the name replaces the diver's when it is one that can
// be saved again; anything else leaves the configured name and marks the file
// as damaged.
void read_header(std::FILE* file, int diver, bool& damaged) {
  DiverLog& log = logbook.divers[diver];
  char name[NAME_SIZE] = "";
  const int length = scan_token(file, name, NAME_SIZE);
  if (length == 0) return;
  if (check_name(name, length) == NAME_OK && !name_of_other_diver(diver, name)) {
    std::memcpy(log.diver_name, name, NAME_SIZE);
  } else {
    damaged = true;
  }
  if (scan_int16(file, &log.dive_count)) scan_skip_space(file);
}

// Reads an open data file into the diver's log. 0, or the result of an
// out-of-range count after its message.
int read_log(std::FILE* file, int diver, bool& damaged) {
  DiverLog& log = logbook.divers[diver];
  read_header(file, diver, damaged);
  if (log.dive_count < 0 || log.dive_count > DIVE_CAPACITY) {
    print_plain("ERROR: number of dives '%s' out of range (%d)!", log.diver_name, log.dive_count);
    return DATA_COUNT_OUT_OF_RANGE;
  }
  for (int slot = 0; slot < log.dive_count; ++slot) read_dive(file, log.dives[slot], damaged);
  if (std::getc(file) != '.') damaged = true;
  return DATA_READ;
}

int read_diver(int diver) {
  DiverLog& log = logbook.divers[diver];
  char name[DATA_FILE_NAME_SIZE];
  data_file_name(log.diver_name, name);
  std::FILE* file = open_for_reading(name);
  if (file == nullptr) {
    print_plain("\n║ WARNING: Could not open file '%s' for reading!\n"_cp, name);
    print_plain("║ Create new diver '%s'? (Y/N) "_cp, log.diver_name);
    if (!ask_new_diver()) return DATA_NEW_DIVER_DECLINED;
    init_empty_dive(diver, 0);
    log.dive_count = 1;
  } else {
    bool damaged = false;
    const int result = read_log(file, diver, damaged);
    std::fclose(file);
    if (result != DATA_READ) return result;
    if (damaged) {
      print_plain("\nWARNING: Problems when reading from file '%s' (corrupt?).\n", name);
      read_command_key();
    }
  }
  log.first_visible = max_int(0, static_cast<int16_t>(log.dive_count - VISIBLE_CARDS));
  return DATA_READ;
}

// ---- Writing -----------------------------------------------------------------

// ":" and the text, never reaching past the field.
void write_text_line(SafeFile& file, const char* text, int size) {
  safe_file_write(file, ":", 1);
  safe_file_write(file, text, strnlen(text, static_cast<size_t>(size - 1)));
  safe_file_write(file, "\n", 1);
}

void write_dive(SafeFile& file, const DiveRecord& dive) {
  safe_file_print(file, "%d %d %d %d %d ", dive.surface_interval, dive.residual_nitrogen_time,
                  dive.depth, dive.bottom_time, dive.edit_state);
  safe_file_print(file, "%c %c\n", dive.group_before, dive.group_after);
  write_text_line(file, dive.location, SHORT_TEXT_SIZE);
  write_text_line(file, dive.date, SHORT_TEXT_SIZE);
  write_text_line(file, dive.time_of_day, SHORT_TEXT_SIZE);
  write_text_line(file, dive.buddy, MEDIUM_TEXT_SIZE);
  safe_file_print(file, "%d ", dive.tank_volume);
  safe_file_print(file, "%d %d\n", dive.start_pressure, dive.end_pressure);
  write_text_line(file, dive.suit, MEDIUM_TEXT_SIZE);
  safe_file_print(file, "%d ", dive.weight_belt);
  safe_file_print(file, "%d %d ", dive.air_temperature, dive.water_temperature);
  safe_file_print(file, "%d\n", dive.visibility);
  write_text_line(file, dive.comment, COMMENT_TEXT_SIZE);
}

void write_log(SafeFile& file, const DiverLog& log) {
  const int16_t count = limit_int(log.dive_count, 0, DIVE_CAPACITY);
  safe_file_print(file, "%.*s %d\n", NAME_SIZE - 1, log.diver_name, count);
  for (int slot = 0; slot < count; ++slot) write_dive(file, log.dives[slot]);
  safe_file_write(file, ".\n", 2);
}

}  // namespace

void data_file_name(const char* diver_name, char* name) {
  std::snprintf(name, DATA_FILE_NAME_SIZE, "%.*s.dat", NAME_SIZE - 1, diver_name);
}

int read_dive_data_files() {
  for (int diver = 0; diver < diver_total(); ++diver) {
    const int result = read_diver(diver);
    if (result != DATA_READ) return result;
  }
  return DATA_READ;
}

int write_dive_data_files() {
  int result = DATA_WRITTEN;
  for (int diver = 0; diver < diver_total(); ++diver) {
    const DiverLog& log = logbook.divers[diver];
    char name[DATA_FILE_NAME_SIZE];
    data_file_name(log.diver_name, name);
    SafeFile file;
    if (!safe_file_create(file, name)) {
      print_plain("\nERROR: Could not open file '%s' for writing!\n", name);
      return DATA_FILE_NOT_REPLACED;
    }
    write_log(file, log);
    switch (safe_file_commit(file)) {
      case SAFE_FILE_REPLACED:
        break;
      case SAFE_FILE_NOT_REPLACED:
        print_plain("\nERROR: Could not open file '%s' for writing!\n", name);
        return DATA_FILE_NOT_REPLACED;
      default:  // the old file is untouched, or the new one may not last
        print_plain("\nWARNING: Problems when writing to file '%s' (press any key).\n", name);
        read_command_key();
        result = DATA_WRITE_FAILED;
    }
  }
  return result;
}

void read_text_field(std::FILE* file, char* field, int limit) {
  if (limit < 0) limit = 0;
  std::getc(file);  // the ':' in front of the text, whatever stands there
  int length = 0;
  int c;
  while ((c = std::getc(file)) != EOF && c != '\n')
    if (length < limit) field[length++] = static_cast<char>(c);
  field[length] = '\0';
  // Carriage returns at the end of the text belong to a DOS line end (CR CR
  // LF where such a file was converted twice), not to the text. Dropped from
  // whatever ends the stored text, a cut one too, and one before a zero byte
  // (which ends the text as the program sees it), since a text ending in one
  // could not be saved and read back.
  length = static_cast<int>(std::strlen(field));
  while (length > 0 && field[length - 1] == '\r') field[--length] = '\0';
}
