#include "files/recovery_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/logbook.h"
#include "files/dive_data_file.h"

namespace {

constexpr char RECOVERY_SUFFIX[] = ".unsaved";
// The longest name a directory entry takes.
constexpr int ENTRY_NAME_MAX = 255;

enum class SaveState { NOT_SAVED, SAVED, UNSAFE, KEPT };

struct LogAsRead {
  bool read;
  bool file_there;
  struct stat identity;
  DiverLog log;
  SaveState state;
};

LogAsRead as_read[DIVER_CAPACITY];
DataFileContent now;  // scratch: a log as it stands
char logbook_directory[PATH_MAX];

bool valid_diver(int diver) {
  return diver >= 0 && diver < DIVER_CAPACITY;
}

bool same_identity(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

bool fits(int n, int size) {
  return n >= 0 && n < size;
}

// The state directory of the program, made where it is missing (its parts
// private to the user). False when there is none (no HOME) or it cannot be
// made.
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
  if (!make) return true;
  // Each directory on the way, from the top; those that are there stay as
  // they are.
  for (char* slash = std::strchr(path + 1, '/');; slash = std::strchr(slash + 1, '/')) {
    if (slash != nullptr) *slash = '\0';
    const bool made = mkdir(path, 0700) == 0 || errno == EEXIST;
    if (slash == nullptr) return made;
    *slash = '/';
  }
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

// The entry name of a data file's recovery file in the state directory.
bool state_entry_name(const char* logbook, const char* data_file, char* entry) {
  char whole[RECOVERY_PATH_SIZE];
  if (!fits(std::snprintf(whole, sizeof whole, "%s/%s", logbook, data_file), sizeof whole))
    return false;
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
  const size_t suffix = sizeof RECOVERY_SUFFIX - 1;
  if (length + suffix <= ENTRY_NAME_MAX) {
    std::snprintf(entry, ENTRY_NAME_MAX + 1, "%s%s", encoded, RECOVERY_SUFFIX);
    return true;
  }
  // Too long for one name: a hash of the whole path, then as much of its end
  // as fits.
  const size_t tail = ENTRY_NAME_MAX - 17 - suffix;
  std::snprintf(entry, ENTRY_NAME_MAX + 1, "%016llx-%s%s",
                static_cast<unsigned long long>(name_hash(whole)), encoded + length - tail,
                RECOVERY_SUFFIX);
  return true;
}

bool state_path(const char* logbook, const char* data_file, char* path, bool make) {
  if (logbook[0] != '/') return false;
  char directory[RECOVERY_PATH_SIZE];
  char entry[ENTRY_NAME_MAX + 1];
  if (!state_entry_name(logbook, data_file, entry) || !state_directory(directory, make))
    return false;
  return fits(std::snprintf(path, RECOVERY_PATH_SIZE, "%s/%s", directory, entry),
              RECOVERY_PATH_SIZE);
}

// A recovery file counts as written once its content is in place, also where
// it could not be synced.
bool write_recovery_file(const char* path, const DataFileContent& content) {
  return content_in_place(replace_file(path, content.bytes, content.used).outcome);
}

// A recovery file is a regular file (a link to one too).
bool exists(const char* path) {
  struct stat status;
  return stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

void forget_logs_as_read() {
  for (LogAsRead& log : as_read) {
    log.read = false;
    log.state = SaveState::NOT_SAVED;
  }
  if (getcwd(logbook_directory, sizeof logbook_directory) == nullptr) logbook_directory[0] = '\0';
}

void remember_log_as_read(int diver, const char* name, const struct stat* identity) {
  if (!valid_diver(diver)) return;
  LogAsRead& log = as_read[diver];
  log.read = true;
  log.state = SaveState::NOT_SAVED;
  log.log = logbook.divers[diver];
  // A header may rename the diver: the save then writes another file, and
  // that is the file whose state at the start counts.
  char saved_as[DATA_FILE_NAME_SIZE];
  data_file_name(logbook.divers[diver].diver_name, saved_as);
  if (identity != nullptr && std::strcmp(saved_as, name) == 0) {
    log.file_there = true;
    log.identity = *identity;
  } else {
    log.file_there = stat(saved_as, &log.identity) == 0;
  }
}

bool log_changed_since_read(int diver) {
  if (!valid_diver(diver) || !as_read[diver].read) return false;
  return !same_saved_log(logbook.divers[diver], as_read[diver].log);
}

bool data_file_changed_since_read(int diver, const char* name) {
  if (!valid_diver(diver) || !as_read[diver].read) return false;
  const LogAsRead& log = as_read[diver];
  struct stat status;
  const bool there = stat(name, &status) == 0;
  if (!there && errno != ENOENT) return false;  // nothing known: the save will tell
  if (there != log.file_there) return true;
  return there && !same_identity(status, log.identity);
}

void mark_log_saved(int diver) {
  if (!valid_diver(diver) || !as_read[diver].read) return;
  // The file now holds the log: what a later save compares with.
  char name[DATA_FILE_NAME_SIZE];
  data_file_name(logbook.divers[diver].diver_name, name);
  remember_log_as_read(diver, name, nullptr);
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
  if (now.overflowed) return false;
  // Beside the data file, else in the state directory. A recovery file that
  // an earlier run left (its dives not yet put back) is written over only
  // where no other place takes this one.
  char places[2][RECOVERY_PATH_SIZE];
  const bool usable[2] = {recovery_path_beside(data_file, places[0]),
                          state_path(logbook_directory, data_file, places[1], false)};
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < 2; ++i) {
      if (!usable[i] || exists(places[i]) != (pass == 1)) continue;
      if (i == 1 && !state_path(logbook_directory, data_file, places[1], true)) continue;
      if (!write_recovery_file(places[i], now)) continue;
      std::memcpy(where, places[i], RECOVERY_PATH_SIZE);
      as_read[diver].state = SaveState::KEPT;
      return true;
    }
  return false;
}

bool recovery_path_beside(const char* data_file, char* path) {
  return fits(std::snprintf(path, RECOVERY_PATH_SIZE, "%s%s", data_file, RECOVERY_SUFFIX),
              RECOVERY_PATH_SIZE);
}

bool recovery_path_in_state_directory(const char* logbook, const char* data_file, char* path) {
  return state_path(logbook, data_file, path, false);
}

const char* remembered_logbook_directory() {
  return logbook_directory;
}

bool find_recovery_file(const char* data_file, char* path) {
  if (recovery_path_beside(data_file, path) && exists(path)) return true;
  char directory[PATH_MAX];
  if (getcwd(directory, sizeof directory) == nullptr) return false;
  return recovery_path_in_state_directory(directory, data_file, path) && exists(path);
}
