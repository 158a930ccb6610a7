/*
 * Takes a snapshot of a file's stat data, from a descriptor or a path, and later tells whether the
 * path still matches it. The check runs from cheap to costly: a fresh stat first, the contents
 * only when both snapshots show a file, they differ and the caller kept the bytes.
 */
#include "files/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

FileIdentity identity_of_status(const struct stat& status) {
  return FileIdentity{true,           status.st_dev,  status.st_ino,
                      status.st_size, status.st_mtim, status.st_ctim};
}

bool same_time(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool same_identity(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         same_time(a.modified, b.modified) && same_time(a.changed, b.changed);
}

// Whether the regular file at path holds exactly the count bytes. Read in
// pieces, so that a file of any length is compared without a copy of it.
bool holds_bytes(const char* path, const char* bytes, size_t count) {
  // O_NONBLOCK keeps the open from waiting for a writer if path is now a FIFO, which S_ISREG then
  // refuses.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat status;
  bool same = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
              static_cast<size_t>(status.st_size) == count;
  char piece[4096];
  size_t at = 0;
  while (same) {
    const ssize_t n = ::read(fd, piece, sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      same = n == 0 && at == count;
      break;
    }
    const size_t got = static_cast<size_t>(n);
    // The length test comes first so that memcmp stays inside bytes if the file grows meanwhile:
    // with count 5000, the second piece may hold at most 904.
    same = got <= count - at && std::memcmp(piece, bytes + at, got) == 0;
    at += got;
  }
  ::close(fd);
  return same;
}

}  // namespace

FileIdentity identity_of_open_file(int fd) {
  struct stat status;
  if (fstat(fd, &status) != 0) return FileIdentity{};
  return identity_of_status(status);
}

bool identity_of_file(const char* path, FileIdentity& identity) {
  struct stat status;
  if (stat(path, &status) == 0) {
    identity = identity_of_status(status);
    return true;
  }
  identity = FileIdentity{};
  // errno is still stat's: ENOENT is a definite answer, no file, while EACCES, say, leaves it
  // unknown.
  return errno == ENOENT;
}

bool file_changed_since_read(const char* path, const FileIdentity& identity, const char* bytes,
                             size_t count) {
  FileIdentity now;
  if (!identity_of_file(path, now)) return false;  // nothing known: the save will tell
  if (now.there != identity.there) return true;
  if (!now.there || same_identity(now, identity)) return false;
  return bytes == nullptr || !holds_bytes(path, bytes, count);
}
