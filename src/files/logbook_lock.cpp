#include "files/logbook_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/logbook.h"
#include "core/report_sink.h"
#include "files/dive_data_file.h"

namespace {

// The directory, tavro.cfg, and the directory of each data file and of each
// of the three table files.
constexpr int LOCK_CAPACITY = 2 + DIVER_CAPACITY + 3;

struct HeldLock {
  int fd;
  dev_t device;
  ino_t inode;
};
HeldLock held[LOCK_CAPACITY];
int held_count = 0;

bool already_held(const struct stat& status) {
  for (int i = 0; i < held_count; ++i)
    if (held[i].device == status.st_dev && held[i].inode == status.st_ino) return true;
  return false;
}

enum class Taken { LOCKED, IN_USE, NOT_POSSIBLE };

// Opens path for reading (a directory, or a regular file of this directory
// alone) and locks it, unless this process holds it already (a second open
// file description of it would find its own lock in the way). A file that is
// a link, or has other names, may be shared with other logbooks, whose
// programs its lock would keep out: it is not taken. holder: the process in
// the way.
Taken take_lock(const char* path, bool directory, long& holder) {
  holder = 0;
  if (held_count >= LOCK_CAPACITY) return Taken::NOT_POSSIBLE;
  const int flags =
      O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (directory ? O_DIRECTORY : O_NOFOLLOW);
  const int fd = open(path, flags);
  if (fd < 0) return Taken::NOT_POSSIBLE;
  struct stat status;
  if (fstat(fd, &status) != 0 ||
      (!directory && (!S_ISREG(status.st_mode) || status.st_nlink != 1))) {
    close(fd);
    return Taken::NOT_POSSIBLE;
  }
  if (already_held(status)) {
    close(fd);
    return Taken::LOCKED;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    held[held_count++] = HeldLock{fd, status.st_dev, status.st_ino};
    return Taken::LOCKED;
  }
  const bool in_use = errno == EWOULDBLOCK;
  if (in_use) holder = logbook_lock_holder(fd);
  close(fd);
  return in_use ? Taken::IN_USE : Taken::NOT_POSSIBLE;
}

void warn_not_locked(const char* what) {
  report_warning("WARNING: Could not lock %s (press any key).", what);
}

// The directory that holds path: "." for a bare name.
void directory_of(const char* path, char* out, size_t size) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) {
    std::snprintf(out, size, ".");
    return;
  }
  const int length = slash == path ? 1 : static_cast<int>(slash - path);
  std::snprintf(out, size, "%.*s", length, path);
}

}  // namespace

long logbook_lock_holder(int fd) {
  struct stat locked;
  if (fstat(fd, &locked) != 0) return 0;
  std::FILE* locks = std::fopen("/proc/locks", "r");
  if (locks == nullptr) return 0;
  long holder = 0;
  char line[256];
  // "1: FLOCK  ADVISORY  WRITE 4242 fe:00:247066 0 EOF"; processes waiting
  // for a lock have "->" where FLOCK stands.
  while (holder == 0 && std::fgets(line, sizeof line, locks) != nullptr) {
    long pid;
    unsigned int major_number, minor_number;
    unsigned long inode;
    if (std::sscanf(line, "%*d: FLOCK %*s %*s %ld %x:%x:%lu", &pid, &major_number, &minor_number,
                    &inode) != 4)
      continue;
    if (major_number == major(locked.st_dev) && minor_number == minor(locked.st_dev) &&
        inode == locked.st_ino)
      holder = pid;
  }
  std::fclose(locks);
  return holder;
}

LogbookLock lock_logbook() {
  unlock_logbook();
  long holder = 0;
  const Taken directory = take_lock(".", true, holder);
  const Taken configuration = directory == Taken::IN_USE
                                  ? Taken::IN_USE
                                  : take_lock(CONFIGURATION_FILE_NAME, false, holder);
  if (directory == Taken::IN_USE || configuration == Taken::IN_USE) {
    unlock_logbook();
    if (holder > 0) {
      report_line(ReportKind::MESSAGE,
                  "ERROR: This logbook is in use by another TAVRO (process %ld)!", holder);
    } else {
      report_line(ReportKind::MESSAGE, "ERROR: This logbook is in use by another TAVRO!");
    }
    return LogbookLock::IN_USE;
  }
  if (directory == Taken::NOT_POSSIBLE && configuration == Taken::NOT_POSSIBLE)
    warn_not_locked("this logbook");
  return LogbookLock::LOCKED;
}

LogbookLock lock_file_directories(const char* const* names, int count, const char* what) {
  for (int i = 0; i < count; ++i) {
    const char* name = names[i];
    char target[PATH_MAX];
    char directory[PATH_MAX];
    if (realpath(name, target) != nullptr) {
      directory_of(target, directory, sizeof directory);
    } else {
      // Not there yet: it will lie in the directory its name leads to
      // ("../shared/std1.tab", which another logbook may name too), if that
      // is there.
      char named[PATH_MAX];
      directory_of(name, named, sizeof named);
      if (realpath(named, directory) == nullptr) continue;
    }
    long holder = 0;
    switch (take_lock(directory, true, holder)) {
      case Taken::LOCKED:
        break;
      case Taken::IN_USE:
        if (holder > 0) {
          report_line(ReportKind::MESSAGE,
                      "ERROR: The %s '%s' is in use by another TAVRO (process %ld)!", what, name,
                      holder);
        } else {
          report_line(ReportKind::MESSAGE, "ERROR: The %s '%s' is in use by another TAVRO!", what,
                      name);
        }
        return LogbookLock::IN_USE;
      case Taken::NOT_POSSIBLE: {
        // Where the directory is the logbook's own, its lock is already had
        // through tavro.cfg.
        struct stat here, there;
        if (stat(".", &here) == 0 && stat(directory, &there) == 0 && here.st_dev == there.st_dev &&
            here.st_ino == there.st_ino)
          break;
        char about[256];
        std::snprintf(about, sizeof about, "the directory of '%s'", name);
        warn_not_locked(about);
      }
    }
  }
  return LogbookLock::LOCKED;
}

LogbookLock lock_data_file_directories() {
  char names[DIVER_CAPACITY][DATA_FILE_NAME_SIZE];
  const char* named[DIVER_CAPACITY];
  const int count = limit_int(logbook.diver_count, 0, DIVER_CAPACITY);
  for (int diver = 0; diver < count; ++diver) {
    data_file_name(logbook.divers[diver].diver_name, names[diver]);
    named[diver] = names[diver];
  }
  return lock_file_directories(named, count, "data file");
}

void unlock_logbook() {
  for (int i = 0; i < held_count; ++i) close(held[i].fd);
  held_count = 0;
}
