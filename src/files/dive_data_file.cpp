#include "files/dive_data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "console/console.h"
#include "core/text_input.h"
#include "files/config_file.h"
#include "files/recovery_file.h"
#include "files/safe_file.h"

namespace {

constexpr int SHORT_TEXT_LIMIT = SHORT_TEXT_SIZE - 1;
constexpr int MEDIUM_TEXT_LIMIT = MEDIUM_TEXT_SIZE - 1;
constexpr int COMMENT_TEXT_LIMIT = COMMENT_TEXT_SIZE - 1;

// What a group stands as when the file does not give one that a save could
// bring back: group_after "not yet worked out"; group_before, which follows a
// blank that the reader skips, "no group".
constexpr char UNREAD_GROUP_BEFORE = '-';
constexpr char UNREAD_GROUP_AFTER = ' ';

int diver_total() {
  return limit_int(logbook.diver_count, 0, DIVER_CAPACITY);
}

// Y or N, in either case, pressed after the question appeared; other keys
// are ignored. DataRead::READ for Y, DataRead::NEW_DIVER_DECLINED for N,
// DataRead::INPUT_ENDED when the input ends first.
DataRead ask_new_diver() {
  show_question();
  for (;;) {
    const int key = read_command_key();
    if (console_input_ended()) return DataRead::INPUT_ENDED;
    if (key == 'Y' || key == 'y') return DataRead::READ;
    if (key == 'N' || key == 'n') return DataRead::NEW_DIVER_DECLINED;
  }
}

// Whether the file that another program changed since it was read is to be
// replaced: Y or N, as ask_new_diver takes them; an input that ends first
// leaves the file as it is.
bool ask_to_replace_changed_file(const char* name) {
  print_plain("\n'%s' was changed by another program since it was read. Replace it? (Y/N) ", name);
  return ask_new_diver() == DataRead::READ;
}

// The log that the user chose not to write over the other program's file
// goes to its recovery file. False when it could be kept nowhere.
bool keep_log_as_declined(int diver) {
  const DiverLog& log = logbook.divers[diver];
  char name[DATA_FILE_NAME_SIZE];
  data_file_name(log.diver_name, name);
  char where[RECOVERY_PATH_SIZE];
  if (keep_log(diver, where) != RECOVERY_KEPT) {
    print_plain("\nERROR: The log of '%s' could not be kept anywhere!\n", log.diver_name);
    return false;
  }
  print_plain("\n'%s' is kept as the other program left it; this log is in '%s'.\n", name, where);
  return true;
}

// ---- Reading -----------------------------------------------------------------

// A data file that could not be opened: missing (no such name at all), or
// there but not readable, with the system's reason.
struct NotOpened {
  bool missing;
  const char* reason;
};

// Opens a data file for reading: only a regular file counts, so that a
// directory, a pipe or a device never stands in for a log.
int open_descriptor(const char* name, NotOpened& why, struct stat& status) {
  const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    struct stat own;
    if (error == ENOENT && lstat(name, &own) == 0) {
      why.reason = "a link that points nowhere";
    } else {
      why.missing = error == ENOENT;
      why.reason = std::strerror(error);
    }
    return -1;
  }
  if (fstat(fd, &status) != 0) {
    why.reason = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(status.st_mode)) {
    why.reason = S_ISDIR(status.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    ::close(fd);
    return -1;
  }
  return fd;
}

// A save that replaced the file while this reader waited for its lock has
// put a new file under the name; that one is read instead.
constexpr int REPLACED_WHILE_WAITING_ATTEMPTS = 3;

// Opens a data file and takes a shared lock on it, so that it is never read
// in the middle of a save: a save holds an exclusive one while it writes.
std::FILE* open_for_reading(const char* name, NotOpened& why) {
  why = NotOpened{false, ""};
  int fd = -1;
  for (int attempt = 0; attempt < REPLACED_WHILE_WAITING_ATTEMPTS; ++attempt) {
    struct stat status;
    fd = open_descriptor(name, why, status);
    if (fd < 0) return nullptr;
    // Where no lock can be had (a file system without them, a holder that
    // does not let go), the file is read as it stands.
    if (!lock_open_file(fd, false) || attempt + 1 == REPLACED_WHILE_WAITING_ATTEMPTS) break;
    struct stat now;
    if (stat(name, &now) != 0 || (now.st_dev == status.st_dev && now.st_ino == status.st_ino))
      break;
    ::close(fd);
    fd = -1;
  }
  std::FILE* file = fdopen(fd, "r");
  if (file == nullptr) {
    why.reason = std::strerror(errno);
    ::close(fd);
  }
  return file;
}

// A data file that is there but cannot be read is no new diver: a save would
// replace the log that it holds with an empty one. Start-up ends instead.
DataRead refuse_unreadable(const char* name, const char* reason) {
  print_plain("\n║ WARNING: Could not open file '%s' for reading!\n"_cp, name);
  print_plain("║ Cannot be read (%s); nothing was changed.\n"_cp, reason);
  return DataRead::NOT_READABLE;
}

// "%d" into a field. A number that does not fit the field's 16 bits was
// never written by a save: it marks the file as damaged (and stands clamped).
bool read_number(std::FILE* file, int16_t* field, bool& damaged) {
  bool fits;
  const bool read = scan_int16(file, field, fits);
  if (!fits) damaged = true;
  return read;
}

// "%d " : a number, and the white space after it when the number was there.
void read_number_then_space(std::FILE* file, int16_t* field, bool& damaged) {
  if (read_number(file, field, damaged)) scan_skip_space(file);
}

// "%d %d" : the second number is read only when the first one was there.
bool read_two_numbers(std::FILE* file, int16_t* first, int16_t* second, bool& damaged) {
  return read_number(file, first, damaged) && read_number(file, second, damaged);
}

// "%c" for a group character. A line end or a zero byte there belongs to no
// group and marks the file as damaged; so does any white space in
// group_before (blank_allowed false): the writer puts a blank in front of it
// and the reader skips white space there, so a save could never bring such a
// group back. The field then gets unread, which a save can.
void read_group(std::FILE* file, char* field, bool blank_allowed, char unread, bool& damaged) {
  const int c = std::getc(file);
  if (c == EOF) return;
  if (c == '\n' || c == '\r' || c == '\0' || (!blank_allowed && is_scan_space(c))) {
    damaged = true;
    *field = unread;
    return;
  }
  *field = static_cast<char>(c);
}

void read_dive(std::FILE* file, DiveRecord& dive, bool& damaged) {
  read_number(file, &dive.surface_interval, damaged);
  read_number(file, &dive.residual_nitrogen_time, damaged);
  read_number_then_space(file, &dive.depth, damaged);
  read_number_then_space(file, &dive.bottom_time, damaged);
  read_number_then_space(file, &dive.edit_state, damaged);
  read_group(file, &dive.group_before, false, UNREAD_GROUP_BEFORE, damaged);
  std::getc(file);  // the blank between the two groups
  read_group(file, &dive.group_after, true, UNREAD_GROUP_AFTER, damaged);
  scan_skip_space(file);
  read_text_field(file, dive.location, SHORT_TEXT_LIMIT);
  read_text_field(file, dive.date, SHORT_TEXT_LIMIT);
  read_text_field(file, dive.time_of_day, SHORT_TEXT_LIMIT);
  read_text_field(file, dive.buddy, MEDIUM_TEXT_LIMIT);
  read_number_then_space(file, &dive.tank_volume, damaged);
  if (read_two_numbers(file, &dive.start_pressure, &dive.end_pressure, damaged))
    scan_skip_space(file);
  read_text_field(file, dive.suit, MEDIUM_TEXT_LIMIT);
  read_number_then_space(file, &dive.weight_belt, damaged);
  if (read_two_numbers(file, &dive.air_temperature, &dive.water_temperature, damaged))
    scan_skip_space(file);
  read_number_then_space(file, &dive.visibility, damaged);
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
  if (check_name(name, length) == NameCheck::OK && !name_of_other_diver(diver, name)) {
    std::memcpy(log.diver_name, name, NAME_SIZE);
  } else {
    damaged = true;
  }
  read_number_then_space(file, &log.dive_count, damaged);
}

// Reads an open data file into the diver's log. READ, or the result of an
// out-of-range count after its message.
DataRead read_log(std::FILE* file, int diver, bool& damaged) {
  DiverLog& log = logbook.divers[diver];
  read_header(file, diver, damaged);
  if (log.dive_count < 0 || log.dive_count > DIVE_CAPACITY) {
    print_plain("ERROR: number of dives '%s' out of range (%d)!", log.diver_name, log.dive_count);
    return DataRead::COUNT_OUT_OF_RANGE;
  }
  for (int slot = 0; slot < log.dive_count; ++slot) read_dive(file, log.dives[slot], damaged);
  if (std::getc(file) != '.') damaged = true;
  return DataRead::READ;
}

// Reads an opened data file into the diver's log and closes it. READ,
// NOT_READABLE after a read error, or the result of an out-of-range count
// after its message. identity gets the file's identity as it was read.
DataRead read_opened(std::FILE* file, const char* name, int diver, bool& damaged,
                     struct stat& identity) {
  const bool known = fstat(fileno(file), &identity) == 0;
  const DataRead result = read_log(file, diver, damaged);
  // A read that failed on the way (an I/O error) is no damage in the file:
  // what was not read would be lost at the next save.
  const int read_error = std::ferror(file) ? (errno != 0 ? errno : EIO) : 0;
  std::fclose(file);
  if (result != DataRead::READ) return result;
  if (read_error != 0) return refuse_unreadable(name, std::strerror(read_error));
  if (!known) identity = {};
  return DataRead::READ;
}

DataRead read_diver(int diver) {
  DiverLog& log = logbook.divers[diver];
  char name[DATA_FILE_NAME_SIZE];
  data_file_name(log.diver_name, name);
  NotOpened why;
  std::FILE* file = open_for_reading(name, why);
  if (file == nullptr && !why.missing) return refuse_unreadable(name, why.reason);
  if (file == nullptr) {
    print_plain("\n║ WARNING: Could not open file '%s' for reading!\n"_cp, name);
    print_plain("║ Create new diver '%s'? (Y/N) "_cp, log.diver_name);
    const DataRead answer = ask_new_diver();
    if (answer != DataRead::READ) return answer;
    init_empty_dive(diver, 0);
    log.dive_count = 1;
    remember_log_as_read(diver, name, nullptr);
  } else {
    bool damaged = false;
    struct stat identity;
    const DataRead result = read_opened(file, name, diver, damaged, identity);
    if (result != DataRead::READ) return result;
    remember_log_as_read(diver, name, &identity);
    if (damaged) {
      print_plain("\nWARNING: Problems when reading from file '%s' (corrupt?).\n", name);
      read_answer_key();
    }
  }
  log.first_visible = max_int(0, static_cast<int16_t>(log.dive_count - VISIBLE_CARDS));
  return DataRead::READ;
}

// ---- Writing -----------------------------------------------------------------

void put(DataFileContent& content, const char* bytes, size_t count) {
  if (content.overflowed || count > sizeof content.bytes - content.used) {
    content.overflowed = true;
    return;
  }
  std::memcpy(content.bytes + content.used, bytes, count);
  content.used += count;
}

void print(DataFileContent& content, const char* format, ...) __attribute__((format(printf, 2, 3)));
void print(DataFileContent& content, const char* format, ...) {
  char text[DATA_FILE_DIVE_BLOCK_BYTES];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0 || n >= static_cast<int>(sizeof text)) {
    content.overflowed = true;
    return;
  }
  put(content, text, static_cast<size_t>(n));
}

// ":" and the text, never reaching past the field.
void write_text_line(DataFileContent& content, const char* text, int size) {
  put(content, ":", 1);
  put(content, text, strnlen(text, static_cast<size_t>(size - 1)));
  put(content, "\n", 1);
}

// A group as it is written: one that no reading gave (a zero byte, left by a
// file that ended early) as unread, so that no zero byte reaches the file.
char saved_group(char group, char unread) {
  return group == '\0' ? unread : group;
}

void write_dive(DataFileContent& content, const DiveRecord& dive) {
  print(content, "%d %d %d %d %d ", dive.surface_interval, dive.residual_nitrogen_time, dive.depth,
        dive.bottom_time, dive.edit_state);
  print(content, "%c %c\n", saved_group(dive.group_before, UNREAD_GROUP_BEFORE),
        saved_group(dive.group_after, UNREAD_GROUP_AFTER));
  write_text_line(content, dive.location, SHORT_TEXT_SIZE);
  write_text_line(content, dive.date, SHORT_TEXT_SIZE);
  write_text_line(content, dive.time_of_day, SHORT_TEXT_SIZE);
  write_text_line(content, dive.buddy, MEDIUM_TEXT_SIZE);
  print(content, "%d ", dive.tank_volume);
  print(content, "%d %d\n", dive.start_pressure, dive.end_pressure);
  write_text_line(content, dive.suit, MEDIUM_TEXT_SIZE);
  print(content, "%d ", dive.weight_belt);
  print(content, "%d %d ", dive.air_temperature, dive.water_temperature);
  print(content, "%d\n", dive.visibility);
  write_text_line(content, dive.comment, COMMENT_TEXT_SIZE);
}

void write_log(DataFileContent& content, const DiverLog& log) {
  content.used = 0;
  content.overflowed = false;
  const int16_t count = limit_int(log.dive_count, 0, DIVE_CAPACITY);
  print(content, "%.*s %d\n", NAME_SIZE - 1, log.diver_name, count);
  for (int slot = 0; slot < count; ++slot) write_dive(content, log.dives[slot]);
  put(content, ".\n", 2);
}

// One diver's file replaced with its new content: the one place where a
// save changes a file.
FileReplace save_file(const char* name, const DataFileContent& content) {
  if (content.overflowed) return FileReplace::WRITE_FAILED;
  return replace_file(name, content.bytes, content.used);
}

}  // namespace

void data_file_name(const char* diver_name, char* name) {
  std::snprintf(name, DATA_FILE_NAME_SIZE, "%.*s.dat", NAME_SIZE - 1, diver_name);
}

void format_dive_log(const DiverLog& log, DataFileContent& content) {
  write_log(content, log);
}

DataRead read_dive_data_file_at(const char* path, int diver, bool& damaged) {
  damaged = false;
  NotOpened why;
  std::FILE* file = open_for_reading(path, why);
  if (file == nullptr) return why.missing ? DataRead::FILE_MISSING : DataRead::NOT_READABLE;
  struct stat identity;
  return read_opened(file, path, diver, damaged, identity);
}

DataRead read_dive_data_files() {
  forget_logs_as_read();
  for (int diver = 0; diver < diver_total(); ++diver) {
    const DataRead result = read_diver(diver);
    if (result != DataRead::READ) return result;
  }
  return DataRead::READ;
}

DataWrite write_dive_data_files() {
  static DataFileContent content;
  DataWrite result = DataWrite::WRITTEN;
  for (int diver = 0; diver < diver_total(); ++diver) {
    const DiverLog& log = logbook.divers[diver];
    char name[DATA_FILE_NAME_SIZE];
    data_file_name(log.diver_name, name);
    // Another program's change is replaced only when the user says so;
    // otherwise this run's log goes to the recovery file.
    if (data_file_changed_since_read(diver, name) && !ask_to_replace_changed_file(name)) {
      if (!keep_log_as_declined(diver)) result = DataWrite::WRITE_FAILED;
      continue;
    }
    write_log(content, log);
    // A termination signal waits until the file is replaced or left as it was.
    hold_termination();
    const FileReplace saved = save_file(name, content);
    if (saved == FileReplace::REPLACED) mark_log_saved(diver);
    if (saved == FileReplace::REWRITE_FAILED) mark_log_unsafe(diver);
    release_termination();
    switch (saved) {
      case FileReplace::REPLACED:
        break;
      case FileReplace::NOT_REPLACED:  // nothing changed: this file and the later ones stay
        print_plain("\nERROR: Could not open file '%s' for writing!\n", name);
        return DataWrite::FILE_NOT_REPLACED;
      default:  // the old file is untouched, or the new one may be short or not last
        print_plain("\nWARNING: Problems when writing to file '%s' (press any key).\n", name);
        read_answer_key();
        result = DataWrite::WRITE_FAILED;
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
