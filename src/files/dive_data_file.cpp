#include "files/dive_data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "core/dive_fields.h"
#include "core/report_sink.h"
#include "core/text_input.h"
#include "files/config_file.h"
#include "files/file_identity.h"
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

// Whether to begin a new log for a diver without a data file: READ for yes,
// NEW_DIVER_DECLINED for no, INPUT_ENDED when no answer came.
DataRead ask_new_diver(const char* file_name, const char* diver_name) {
  report_line(ReportKind::NOTICE, "WARNING: Could not open file '%s' for reading!", file_name);
  switch (report_question("Create new diver '%s'? (Y/N)", diver_name)) {
    case Answer::YES:
      return DataRead::READ;
    case Answer::NO:
      return DataRead::NEW_DIVER_DECLINED;
    case Answer::INPUT_ENDED:
      break;
  }
  return DataRead::INPUT_ENDED;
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
  report_line(ReportKind::NOTICE, "WARNING: Could not open file '%s' for reading!", name);
  report_line(ReportKind::NOTICE_GOES_ON, "Cannot be read (%s); nothing was changed.", reason);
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
    report_line(ReportKind::MESSAGE_IN_LINE, "ERROR: number of dives '%s' out of range (%d)!",
                log.diver_name, log.dive_count);
    return DataRead::COUNT_OUT_OF_RANGE;
  }
  for (int slot = 0; slot < log.dive_count; ++slot) read_dive(file, log.dives[slot], damaged);
  if (std::getc(file) != '.') damaged = true;
  return DataRead::READ;
}

// The bytes of a data file as it was read, where they fit: what tells later
// whether another program changed the file (recovery_file.h).
struct BytesAsRead {
  char bytes[DATA_FILE_MAX_BYTES];
  size_t count;
  bool kept;
};

// The whole of the open file, read from its start (the reader's own
// position in it stays).
void keep_bytes(int fd, off_t size, BytesAsRead& kept) {
  kept.kept = false;
  kept.count = 0;
  if (size < 0 || static_cast<size_t>(size) > sizeof kept.bytes) return;
  while (kept.count < sizeof kept.bytes) {
    const ssize_t n = pread(fd, kept.bytes + kept.count, sizeof kept.bytes - kept.count,
                            static_cast<off_t>(kept.count));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return;
    if (n == 0) break;
    kept.count += static_cast<size_t>(n);
  }
  kept.kept = kept.count == static_cast<size_t>(size);
}

// Reads an opened data file into the diver's log and closes it. READ,
// NOT_READABLE after a read error, or the result of an out-of-range count
// after its message. identity gets the file's identity as it was read, and
// kept (where given) its bytes.
DataRead read_opened(std::FILE* file, const char* name, int diver, bool& damaged,
                     FileIdentity& identity, BytesAsRead* kept) {
  identity = identity_of_open_file(fileno(file));
  const DataRead result = read_log(file, diver, damaged);
  // A read that failed on the way (an I/O error) is no damage in the file:
  // what was not read would be lost at the next save.
  const int read_error = std::ferror(file) ? (errno != 0 ? errno : EIO) : 0;
  if (kept != nullptr && result == DataRead::READ && read_error == 0)
    keep_bytes(fileno(file), identity.size, *kept);
  std::fclose(file);
  if (result != DataRead::READ) return result;
  if (read_error != 0) return refuse_unreadable(name, std::strerror(read_error));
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
    const DataRead answer = ask_new_diver(name, log.diver_name);
    if (answer != DataRead::READ) return answer;
    init_empty_dive(diver, 0);
    log.dive_count = 1;
    remember_log_as_read(diver, name, nullptr);
  } else {
    bool damaged = false;
    FileIdentity identity;
    static BytesAsRead kept;
    const DataRead result = read_opened(file, name, diver, damaged, identity, &kept);
    if (result != DataRead::READ) return result;
    remember_log_as_read(diver, name, &identity, kept.kept ? kept.bytes : nullptr, kept.count);
    if (damaged) {
      report_warning("WARNING: Problems when reading from file '%s' (corrupt?).", name);
    }
  }
  log.first_visible = max_int(0, static_cast<int16_t>(log.dive_count - VISIBLE_CARDS));
  return DataRead::READ;
}

// ---- Writing -----------------------------------------------------------------

void append_bytes(DataFileContent& content, const char* bytes, size_t count) {
  if (content.overflowed || count > sizeof content.bytes - content.used) {
    content.overflowed = true;
    return;
  }
  std::memcpy(content.bytes + content.used, bytes, count);
  content.used += count;
}

void append_formatted(DataFileContent& content, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void append_formatted(DataFileContent& content, const char* format, ...) {
  char text[DATA_FILE_DIVE_BLOCK_BYTES];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0 || n >= static_cast<int>(sizeof text)) {
    content.overflowed = true;
    return;
  }
  append_bytes(content, text, static_cast<size_t>(n));
}

// ":" and the text, never reaching past the field.
void write_text_line(DataFileContent& content, const char* text, int size) {
  append_bytes(content, ":", 1);
  append_bytes(content, text, strnlen(text, static_cast<size_t>(size - 1)));
  append_bytes(content, "\n", 1);
}

// A group as it is written: one that no reading gave (a zero byte, left by a
// file that ended early) as unread, so that no zero byte reaches the file.
char saved_group(char group, char unread) {
  return group == '\0' ? unread : group;
}

DiveRecord as_written(DiveRecord dive) {
  dive.group_before = saved_group(dive.group_before, UNREAD_GROUP_BEFORE);
  dive.group_after = saved_group(dive.group_after, UNREAD_GROUP_AFTER);
  return dive;
}

void write_dive(DataFileContent& content, const DiveRecord& dive) {
  append_formatted(content, "%d %d %d %d %d ", dive.surface_interval, dive.residual_nitrogen_time,
                   dive.depth, dive.bottom_time, dive.edit_state);
  append_formatted(content, "%c %c\n", saved_group(dive.group_before, UNREAD_GROUP_BEFORE),
                   saved_group(dive.group_after, UNREAD_GROUP_AFTER));
  write_text_line(content, dive.location, SHORT_TEXT_SIZE);
  write_text_line(content, dive.date, SHORT_TEXT_SIZE);
  write_text_line(content, dive.time_of_day, SHORT_TEXT_SIZE);
  write_text_line(content, dive.buddy, MEDIUM_TEXT_SIZE);
  append_formatted(content, "%d ", dive.tank_volume);
  append_formatted(content, "%d %d\n", dive.start_pressure, dive.end_pressure);
  write_text_line(content, dive.suit, MEDIUM_TEXT_SIZE);
  append_formatted(content, "%d ", dive.weight_belt);
  append_formatted(content, "%d %d ", dive.air_temperature, dive.water_temperature);
  append_formatted(content, "%d\n", dive.visibility);
  write_text_line(content, dive.comment, COMMENT_TEXT_SIZE);
}

void write_log(DataFileContent& content, const DiverLog& log) {
  content.used = 0;
  content.overflowed = false;
  const int16_t count = limit_int(log.dive_count, 0, DIVE_CAPACITY);
  append_formatted(content, "%.*s %d\n", NAME_SIZE - 1, log.diver_name, count);
  for (int slot = 0; slot < count; ++slot) write_dive(content, log.dives[slot]);
  append_bytes(content, ".\n", 2);
}

// One diver's file replaced with its new content: the one place where a
// save changes a file.
FileReplaced save_file(const char* name, const DataFileContent& content) {
  if (content.overflowed) return FileReplaced{FileReplace::WRITE_FAILED, EFBIG};
  return replace_file(name, content.bytes, content.used);
}

}  // namespace

void data_file_name(const char* diver_name, char* name) {
  std::snprintf(name, DATA_FILE_NAME_SIZE, "%.*s.dat", NAME_SIZE - 1, diver_name);
}

void format_dive_log(const DiverLog& log, DataFileContent& content) {
  write_log(content, log);
}

bool same_saved_log(const DiverLog& a, const DiverLog& b) {
  const int16_t count = limit_int(a.dive_count, 0, DIVE_CAPACITY);
  if (std::strncmp(a.diver_name, b.diver_name, NAME_SIZE - 1) != 0 ||
      count != limit_int(b.dive_count, 0, DIVE_CAPACITY))
    return false;
  for (int slot = 0; slot < count; ++slot)
    if (!dives_equal(as_written(a.dives[slot]), as_written(b.dives[slot]))) return false;
  return true;
}

DataRead read_dive_data_file_at(const char* path, int diver, bool& damaged) {
  damaged = false;
  NotOpened why;
  std::FILE* file = open_for_reading(path, why);
  if (file == nullptr) return why.missing ? DataRead::FILE_MISSING : DataRead::NOT_READABLE;
  FileIdentity identity;
  return read_opened(file, path, diver, damaged, identity, nullptr);
}

DataRead read_dive_data_files() {
  forget_logs_as_read();
  for (int diver = 0; diver < diver_total(); ++diver) {
    const DataRead result = read_diver(diver);
    if (result != DataRead::READ) return result;
  }
  return DataRead::READ;
}

DataRead read_dive_data_file(int diver) {
  if (diver < 0 || diver >= diver_total()) return DataRead::READ;
  return read_diver(diver);
}

int saved_diver_count() {
  return diver_total();
}

DataFileWrite write_dive_data_file(int diver) {
  static DataFileContent content;
  DataFileWrite written{DataWrite::WRITTEN, 0, ""};
  if (diver < 0 || diver >= diver_total()) return written;
  const DiverLog& log = logbook.divers[diver];
  data_file_name(log.diver_name, written.name);
  write_log(content, log);
  const FileReplaced saved = save_file(written.name, content);
  switch (saved.outcome) {
    case FileReplace::REPLACED:
      mark_log_saved(diver, content.bytes, content.used);
      return written;
    case FileReplace::NOT_REPLACED:  // nothing changed
      written.result = DataWrite::FILE_NOT_REPLACED;
      break;
    case FileReplace::REWRITE_FAILED:  // the file may be short: the log is kept in any case
      mark_log_unsafe(diver);
      written.result = DataWrite::WRITE_FAILED;
      break;
    case FileReplace::WRITE_FAILED:  // the old file is untouched
    case FileReplace::NOT_DURABLE:   // the new file may not last
      written.result = DataWrite::WRITE_FAILED;
      break;
  }
  written.error = saved.error;
  return written;
}

void report_data_file_write(const DataFileWrite& written) {
  switch (written.result) {
    case DataWrite::WRITTEN:
      return;
    case DataWrite::FILE_NOT_REPLACED:
      report_line(ReportKind::MESSAGE, "ERROR: Could not open file '%s' for writing!",
                  written.name);
      return;
    case DataWrite::WRITE_FAILED:
      report_warning("WARNING: Problems when writing to file '%s' (press any key).", written.name);
      return;
  }
}

bool save_goes_on(DataWrite result) {
  return result != DataWrite::FILE_NOT_REPLACED;
}

DataWrite write_dive_data_files() {
  DataWrite result = DataWrite::WRITTEN;
  for (int diver = 0; diver < saved_diver_count(); ++diver) {
    const DataFileWrite written = write_dive_data_file(diver);
    report_data_file_write(written);
    if (written.result != DataWrite::WRITTEN) result = written.result;
    if (!save_goes_on(written.result)) break;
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
