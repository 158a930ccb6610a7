#include "files/recovery_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cp437.h"
#include "core/logbook.h"
#include "core/report_sink.h"
#include "core/utf8.h"
#include "files/dive_data_file.h"

namespace {

constexpr char RECOVERY_SUFFIX[] = ".unsaved";
// Recovery files of one file are numbered up to this: ".unsaved.9999".
constexpr int RECOVERY_NUMBER_MOST = 9999;
constexpr int RECOVERY_NUMBER_DIGITS = 4;
// The names in the state directory are at most this long, ".unsaved.N"
// included, so that the temporary name made from one (".PID-N.tmp") still
// fits the 255 bytes of a directory entry.
constexpr int STATE_ENTRY_NAME_MAX = 200;
// Beside the recovery files of a file in the state directory, BASE.path
// holds the file's whole path: names too long to hold it say whose they are
// by it, and tavro recover shows it. (Never inside a recovery file, which
// stays a plain data file.)
constexpr char INDEX_SUFFIX[] = ".path";

bool fits(int n, int size) {
  return n >= 0 && n < size;
}

// ---- Where they go -----------------------------------------------------------------

char logbook_directory[PATH_MAX];

// The logbook's directory: the current one, or where that can no longer be
// found (it was removed meanwhile), the one remembered at the start.
const char* current_logbook_directory() {
  static char current[PATH_MAX];
  if (getcwd(current, sizeof current) != nullptr) return current;
  return logbook_directory;
}

// The state directory is the user's own: a directory (no link to one) that
// this user owns. Another user's would let that user plant the files that
// tavro recover puts in place of a log.
bool own_directory(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat status;
  const bool own = fstat(fd, &status) == 0 && status.st_uid == geteuid();
  ::close(fd);
  if (!own)
    report_line(ReportKind::MESSAGE,
                "WARNING: The state directory '%s' belongs to another user; nothing is kept "
                "there or read from it.",
                path_on_screen(path).text);
  return own;
}

// The state directory of the program, made where it is missing (with mode
// 700, as every directory made on the way). False when there is none (no
// HOME), it cannot be made, or it is not the user's own.
bool state_directory(char* path, bool make) {
  const char* state_home = std::getenv("XDG_STATE_HOME");
  int n;
  if (state_home != nullptr && state_home[0] == '/') {
    n = std::snprintf(path, RECOVERY_PATH_SIZE, "%s/tavro", state_home);
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return false;
    n = std::snprintf(path, RECOVERY_PATH_SIZE, "%s/.local/state/tavro", home);
  }
  if (!fits(n, RECOVERY_PATH_SIZE)) return false;
  struct stat status;
  if (!make && lstat(path, &status) != 0) return false;  // none yet: nothing in it
  // Each directory on the way, from the top; those that are there stay as
  // they are.
  for (char* slash = std::strchr(path + 1, '/'); make; slash = std::strchr(slash + 1, '/')) {
    if (slash != nullptr) *slash = '\0';
    const bool made = mkdir(path, 0700) == 0 || errno == EEXIST;
    if (slash == nullptr) {
      if (!made) return false;
      break;
    }
    *slash = '/';
  }
  return own_directory(path);
}

// 64-bit FNV-1a, for names too long to be written out whole.
uint64_t name_hash(const char* text) {
  uint64_t hash = 14695981039346656037ULL;
  for (const char* p = text; *p != '\0'; ++p) {
    hash ^= static_cast<unsigned char>(*p);
    hash *= 1099511628211ULL;
  }
  return hash;
}

// The room a recovery file's own part of a name takes: ".unsaved.9999".
constexpr int NUMBERED_SUFFIX_BYTES = sizeof RECOVERY_SUFFIX - 1 + 1 + RECOVERY_NUMBER_DIGITS;
constexpr size_t STATE_BASE_MAX = STATE_ENTRY_NAME_MAX - NUMBERED_SUFFIX_BYTES;
// "0123456789abcdef-": the hash in front of a tail.
constexpr size_t HASH_PART = 17;

// The beginning of the names of the recovery files of the file whole (its
// whole path) in the state directory: that path, '/' written as "%2F" and
// '%' as "%25"; where that is too long, a hash of the whole path and as much
// of its end as fits, begun at a whole character.
void state_entry_base(const char* whole, char* base) {
  char encoded[3 * RECOVERY_PATH_SIZE];
  size_t length = 0;
  for (const char* p = whole; *p != '\0'; ++p) {
    if (*p == '/' || *p == '%') {
      std::memcpy(encoded + length, *p == '/' ? "%2F" : "%25", 3);
      length += 3;
    } else {
      encoded[length++] = *p;
    }
  }
  encoded[length] = '\0';
  if (length <= STATE_BASE_MAX) {
    std::memcpy(base, encoded, length + 1);
    return;
  }
  size_t from = length - (STATE_BASE_MAX - HASH_PART);
  while (from < length && (is_utf8_continuation(static_cast<unsigned char>(encoded[from])) ||
                           encoded[from - 1] == '%' || encoded[from - 2] == '%'))
    ++from;
  std::snprintf(base, STATE_BASE_MAX + 1, "%016llx-%s",
                static_cast<unsigned long long>(name_hash(whole)), encoded + from);
}

// Where a file's recovery files go, beside it or in the state directory.
struct Place {
  // The beginning of their names, a path: the file's own name beside it.
  char base[RECOVERY_PATH_SIZE];
  // In the state directory: the file's whole path, which the index holds.
  char whole[RECOVERY_PATH_SIZE];
};

// Beside the file (place 0) or in the state directory (place 1), the state
// directory made when make is set. False where the place cannot be had.
bool recovery_place(int place, const char* name, bool make, Place& at) {
  at.whole[0] = '\0';
  if (place == 0)
    return fits(std::snprintf(at.base, RECOVERY_PATH_SIZE, "%s", name), RECOVERY_PATH_SIZE);
  const char* logbook = current_logbook_directory();
  if (logbook[0] != '/' ||
      !fits(std::snprintf(at.whole, sizeof at.whole, "%s/%s", logbook, name), sizeof at.whole))
    return false;
  char directory[RECOVERY_PATH_SIZE];
  char entry[STATE_BASE_MAX + 1];
  state_entry_base(at.whole, entry);
  if (!state_directory(directory, make)) return false;
  return fits(std::snprintf(at.base, RECOVERY_PATH_SIZE, "%s/%s", directory, entry),
              RECOVERY_PATH_SIZE);
}

// ---- The index -----------------------------------------------------------------------

bool index_path(const Place& at, char* path) {
  return fits(std::snprintf(path, RECOVERY_PATH_SIZE, "%s%s", at.base, INDEX_SUFFIX),
              RECOVERY_PATH_SIZE);
}

// What the index of the place holds: false where there is none or it
// cannot be read.
bool read_index(const Place& at, char* whole) {
  char path[RECOVERY_PATH_SIZE];
  if (!index_path(at, path)) return false;
  const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  size_t length = 0;
  for (;;) {
    const ssize_t n = ::read(fd, whole + length, RECOVERY_PATH_SIZE - 1 - length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    length += static_cast<size_t>(n);
  }
  ::close(fd);
  whole[length] = '\0';
  return length > 0;
}

// Whether the recovery files of the place are those of its file: a name
// that holds the whole path is; one with a hash is unless its index names
// another path.
bool place_is_the_files(const Place& at) {
  if (at.whole[0] == '\0') return true;
  char recorded[RECOVERY_PATH_SIZE];
  return !read_index(at, recorded) || std::strcmp(recorded, at.whole) == 0;
}

// Records the whole path in the index, where it does not already hold it.
// False where the index names another file.
bool write_index(const Place& at) {
  if (at.whole[0] == '\0') return true;
  char recorded[RECOVERY_PATH_SIZE];
  if (read_index(at, recorded)) return std::strcmp(recorded, at.whole) == 0;
  char path[RECOVERY_PATH_SIZE];
  char temporary[SAFE_FILE_PATH_SIZE];
  int fd;
  if (!index_path(at, path) || !create_temporary_file(path, 0600, temporary, fd)) return false;
  if (!write_sync_close(fd, at.whole, std::strlen(at.whole)) ||
      file_system_calls.rename(temporary, path) != 0) {
    file_system_calls.unlink(temporary);
    return false;
  }
  return true;
}

// The name of the recovery file with this number: BASE.unsaved for 1,
// BASE.unsaved.N for the others.
bool numbered_name(const char* base, int number, char* path) {
  const int n = number == 1 ? std::snprintf(path, RECOVERY_PATH_SIZE, "%s%s", base, RECOVERY_SUFFIX)
                            : std::snprintf(path, RECOVERY_PATH_SIZE, "%s%s.%d", base,
                                            RECOVERY_SUFFIX, number);
  return fits(n, RECOVERY_PATH_SIZE);
}

// The number of a recovery file's name (entry) of the base name (both
// without their directory): 1 for "BASE.unsaved", N for "BASE.unsaved.N",
// 0 for any other name.
int recovery_number(const char* entry, const char* base) {
  const size_t base_length = std::strlen(base);
  const size_t suffix_length = sizeof RECOVERY_SUFFIX - 1;
  if (std::strncmp(entry, base, base_length) != 0 ||
      std::strncmp(entry + base_length, RECOVERY_SUFFIX, suffix_length) != 0)
    return 0;
  const char* rest = entry + base_length + suffix_length;
  if (*rest == '\0') return 1;
  if (*rest != '.' || rest[1] < '2' || rest[1] > '9') return 0;
  int number = 0;
  int digits = 0;
  for (++rest; *rest >= '0' && *rest <= '9'; ++rest) {
    if (++digits > RECOVERY_NUMBER_DIGITS) return 0;
    number = number * 10 + (*rest - '0');
  }
  return *rest == '\0' ? number : 0;
}

// ---- Writing one -------------------------------------------------------------------

// How the synced temporary file gets its name: a second name (link), else a
// rename that never replaces, else (a file system with neither) the name
// created exclusively and written anew.
enum class Naming { LINK, RENAME, CREATE };

bool naming_unsupported(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS ||
         error == EINVAL || error == EMLINK;
}

// Gives the temporary file the name: 0 when it has it, else the errno
// (EEXIST: the name is taken). naming moves on to the next way where the
// file system lacks one.
int give_name(const char* temporary, const char* path, Naming& naming, const char* bytes,
              size_t count, mode_t mode) {
  if (naming == Naming::LINK) {
    if (file_system_calls.link(temporary, path) == 0) return 0;
    if (errno == EEXIST || !naming_unsupported(errno)) return errno;
    naming = Naming::RENAME;
  }
  if (naming == Naming::RENAME) {
    if (file_system_calls.rename_no_replace(temporary, path) == 0) return 0;
    if (errno == EEXIST || !naming_unsupported(errno)) return errno;
    naming = Naming::CREATE;
  }
  const int fd = file_system_calls.open(
      path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
  if (fd < 0) return errno;
  if (write_sync_close(fd, bytes, count)) return 0;
  const int error = errno;
  file_system_calls.unlink(path);
  return error;
}

// A name that is taken by a link: nothing is written through it.
void report_if_link(const char* path) {
  struct stat status;
  if (file_system_calls.lstat(path, &status) == 0 && S_ISLNK(status.st_mode))
    report_line(ReportKind::MESSAGE, "WARNING: '%s' is a link; no recovery file is written there.",
                path_on_screen(path).text);
}

// Writes the bytes under the first free recovery file's name of base.
bool write_at_first_free_name(const char* base, const char* bytes, size_t count, mode_t mode,
                              char* where) {
  char base_name[RECOVERY_PATH_SIZE];
  if (!fits(std::snprintf(base_name, sizeof base_name, "%s%s", base, RECOVERY_SUFFIX),
            sizeof base_name))
    return false;
  remove_stale_temporary_files(base_name);
  char temporary[SAFE_FILE_PATH_SIZE];
  int fd;
  if (!create_temporary_file(base_name, mode, temporary, fd)) return false;
  if (!write_sync_close(fd, bytes, count)) {
    file_system_calls.unlink(temporary);
    return false;
  }
  Naming naming = Naming::LINK;
  bool named = false;
  for (int number = 1; number <= RECOVERY_NUMBER_MOST && !named; ++number) {
    char path[RECOVERY_PATH_SIZE];
    if (!numbered_name(base, number, path)) break;
    const int error = give_name(temporary, path, naming, bytes, count, mode);
    if (error == EEXIST) {
      report_if_link(path);
      continue;
    }
    if (error != 0) break;
    std::memcpy(where, path, RECOVERY_PATH_SIZE);
    named = true;
  }
  // Given its name by link (or never named), the temporary file goes; a
  // rename took it already.
  if (naming != Naming::RENAME || !named) file_system_calls.unlink(temporary);
  if (named) sync_directory_of(where);
  return named;
}

// The permission bits a recovery file gets: those of the file it stands for
// (the umask applied on top), so that it shows no more of it than the file.
mode_t recovery_mode(const char* name) {
  struct stat status;
  if (stat(name, &status) == 0) return status.st_mode & 0666;
  return 0666;
}

// ---- Finding them ------------------------------------------------------------------

bool newer(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// Adds a recovery file to the newest capacity of them, kept in order.
void add_found(const char* path, const timespec& written, RecoveryFileFound* found, int capacity,
               int& total) {
  const int kept = total < capacity ? total : capacity;
  ++total;
  int at = kept;
  while (at > 0 && newer(written, found[at - 1].written)) --at;
  if (at >= capacity) return;
  const int last = kept < capacity ? kept : capacity - 1;
  for (int i = last; i > at; --i) found[i] = found[i - 1];
  std::snprintf(found[at].path, RECOVERY_PATH_SIZE, "%s", path);
  found[at].written = written;
}

// The recovery files of base (a path) in its directory.
void find_in_directory(const char* base, RecoveryFileFound* found, int capacity, int& total) {
  const char* slash = std::strrchr(base, '/');
  const char* own = slash == nullptr ? base : slash + 1;
  char directory[RECOVERY_PATH_SIZE];
  if (slash == nullptr) {
    std::strcpy(directory, ".");
  } else {
    std::snprintf(directory, sizeof directory, "%.*s", static_cast<int>(slash - base + 1), base);
  }
  DIR* listing = opendir(directory);
  if (listing == nullptr) return;
  while (const dirent* entry = readdir(listing)) {
    if (recovery_number(entry->d_name, own) == 0) continue;
    char path[RECOVERY_PATH_SIZE];
    const int n = slash == nullptr
                      ? std::snprintf(path, sizeof path, "%s", entry->d_name)
                      : std::snprintf(path, sizeof path, "%s%s", directory, entry->d_name);
    struct stat status;
    if (!fits(n, sizeof path) || lstat(path, &status) != 0 || !S_ISREG(status.st_mode)) continue;
    add_found(path, status.st_mtim, found, capacity, total);
  }
  closedir(listing);
}

// ---- What was read -------------------------------------------------------------------

enum class SaveState { NOT_SAVED, SAVED, UNSAFE, KEPT };

struct LogAsRead {
  bool read;
  FileIdentity identity;  // of the data file as read; there false where there was none
  // The bytes it held, where they fit (as every file a save writes does).
  char bytes[DATA_FILE_MAX_BYTES];
  size_t count;
  bool bytes_kept;
  DiverLog log;
  SaveState state;
};

LogAsRead as_read[DIVER_CAPACITY];
DataFileContent now;  // scratch: a log as it stands

bool valid_diver(int diver) {
  return diver >= 0 && diver < DIVER_CAPACITY;
}

}  // namespace

void remember_logbook_directory() {
  if (getcwd(logbook_directory, sizeof logbook_directory) == nullptr) logbook_directory[0] = '\0';
}

bool keep_recovery_file(const char* name, const char* bytes, size_t count, char* where) {
  const mode_t mode = recovery_mode(name);
  for (int place = 0; place < 2; ++place) {
    Place at;
    if (recovery_place(place, name, true, at) && write_index(at) &&
        write_at_first_free_name(at.base, bytes, count, mode, where))
      return true;
  }
  return false;
}

int find_recovery_files(const char* name, RecoveryFileFound* found, int capacity) {
  int total = 0;
  for (int place = 0; place < 2; ++place) {
    Place at;
    if (recovery_place(place, name, false, at) && place_is_the_files(at))
      find_in_directory(at.base, found, capacity, total);
  }
  return total;
}

void forget_logs_as_read() {
  for (LogAsRead& log : as_read) {
    log.read = false;
    log.state = SaveState::NOT_SAVED;
  }
  remember_logbook_directory();
}

void remember_log_as_read(int diver, const char* name, const FileIdentity* identity,
                          const char* bytes, size_t count) {
  if (!valid_diver(diver)) return;
  LogAsRead& log = as_read[diver];
  log.read = true;
  log.state = SaveState::NOT_SAVED;
  log.log = logbook.divers[diver];
  log.bytes_kept = false;
  // A header may rename the diver: the save then writes another file, and
  // that is the file whose state at the start counts.
  char saved_as[DATA_FILE_NAME_SIZE];
  data_file_name(logbook.divers[diver].diver_name, saved_as);
  if (std::strcmp(saved_as, name) != 0) {
    identity_of_file(saved_as, log.identity);
    return;
  }
  log.identity = identity != nullptr ? *identity : FileIdentity{};
  if (identity != nullptr && bytes != nullptr && count <= sizeof log.bytes) {
    std::memcpy(log.bytes, bytes, count);
    log.count = count;
    log.bytes_kept = true;
  }
}

bool log_changed_since_read(int diver) {
  if (!valid_diver(diver) || !as_read[diver].read) return false;
  return !same_saved_log(logbook.divers[diver], as_read[diver].log);
}

bool data_file_changed_since_read(int diver, const char* name) {
  if (!valid_diver(diver) || !as_read[diver].read) return false;
  const LogAsRead& log = as_read[diver];
  return file_changed_since_read(name, log.identity, log.bytes_kept ? log.bytes : nullptr,
                                 log.count);
}

void mark_log_saved(int diver, const char* bytes, size_t count) {
  if (!valid_diver(diver) || !as_read[diver].read) return;
  // The file now holds the log: what a later save compares with.
  char name[DATA_FILE_NAME_SIZE];
  data_file_name(logbook.divers[diver].diver_name, name);
  FileIdentity identity;
  if (identity_of_file(name, identity) && identity.there) {
    remember_log_as_read(diver, name, &identity, bytes, count);
  } else {
    remember_log_as_read(diver, name, nullptr);
  }
  as_read[diver].state = SaveState::SAVED;
}

void mark_log_unsafe(int diver) {
  if (valid_diver(diver)) as_read[diver].state = SaveState::UNSAFE;
}

bool log_needs_keeping(int diver) {
  if (!valid_diver(diver) || !as_read[diver].read) return false;
  switch (as_read[diver].state) {
    case SaveState::SAVED:
    case SaveState::KEPT:
      return false;
    case SaveState::UNSAFE:
      return true;
    case SaveState::NOT_SAVED:
      break;
  }
  return log_changed_since_read(diver);
}

bool keep_log(int diver, char* where) {
  if (!valid_diver(diver)) return false;
  const DiverLog& log = logbook.divers[diver];
  char data_file[DATA_FILE_NAME_SIZE];
  data_file_name(log.diver_name, data_file);
  format_dive_log(log, now);
  if (now.overflowed || !keep_recovery_file(data_file, now.bytes, now.used, where)) return false;
  as_read[diver].state = SaveState::KEPT;
  return true;
}
