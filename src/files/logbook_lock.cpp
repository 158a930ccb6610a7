#include "files/logbook_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/report_sink.h"

namespace {

// The descriptor that holds the lock, -1 while none is held.
int lock_fd = -1;

}  // namespace

long logbook_lock_holder(int fd) {
  struct stat directory;
  if (fstat(fd, &directory) != 0) return 0;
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
    if (major_number == major(directory.st_dev) && minor_number == minor(directory.st_dev) &&
        inode == directory.st_ino)
      holder = pid;
  }
  std::fclose(locks);
  return holder;
}

LogbookLock lock_logbook() {
  unlock_logbook();
  const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LogbookLock::LOCKED;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    lock_fd = fd;
    return LogbookLock::LOCKED;
  }
  const bool in_use = errno == EWOULDBLOCK;
  const long holder = in_use ? logbook_lock_holder(fd) : 0;
  close(fd);
  if (!in_use) return LogbookLock::LOCKED;
  if (holder > 0) {
    report_line(ReportKind::MESSAGE,
                "ERROR: This logbook is in use by another TAVRO (process %ld)!", holder);
  } else {
    report_line(ReportKind::MESSAGE, "ERROR: This logbook is in use by another TAVRO!");
  }
  return LogbookLock::IN_USE;
}

void unlock_logbook() {
  if (lock_fd >= 0) close(lock_fd);
  lock_fd = -1;
}
