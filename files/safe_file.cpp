#include "files/safe_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

int posix_open(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}
int posix_stat(const char* path, struct stat* status) {
  return ::stat(path, status);
}
int posix_fchmod(int fd, mode_t mode) {
  return ::fchmod(fd, mode);
}
ssize_t posix_write(int fd, const void* bytes, size_t count) {
  return ::write(fd, bytes, count);
}
int posix_fsync(int fd) {
  return ::fsync(fd);
}
int posix_close(int fd) {
  return ::close(fd);
}
int posix_rename(const char* from, const char* to) {
  return ::rename(from, to);
}
int posix_unlink(const char* path) {
  return ::unlink(path);
}

// A new file gets what the umask leaves of rw-rw-rw-, as fopen would give it.
constexpr mode_t NEW_FILE_MODE = 0666;
// Temporary names already taken (by another run, say) are skipped this often.
constexpr int TEMPORARY_NAME_ATTEMPTS = 100;

bool copy_name(char* out, const char* name) {
  const int n = std::snprintf(out, SAFE_FILE_NAME_SIZE, "%s", name);
  return n >= 0 && n < SAFE_FILE_NAME_SIZE;
}

// Opens a temporary file next to the target under a name nobody uses.
int create_temporary(SafeFile& file) {
  for (int attempt = 0; attempt < TEMPORARY_NAME_ATTEMPTS; ++attempt) {
    const int n = std::snprintf(file.temporary, SAFE_FILE_NAME_SIZE, "%s.%ld-%d.tmp", file.target,
                                static_cast<long>(getpid()), attempt);
    if (n < 0 || n >= SAFE_FILE_NAME_SIZE) return -1;
    const int fd = file_system_calls.open(file.temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                          NEW_FILE_MODE);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool write_all(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    const ssize_t n = file_system_calls.write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

void flush_buffer(SafeFile& file) {
  if (!file.write_failed && !write_all(file.fd, file.buffer, static_cast<size_t>(file.used)))
    file.write_failed = true;
  file.used = 0;
}

void discard_temporary(SafeFile& file) {
  if (file.fd >= 0) file_system_calls.close(file.fd);
  file.fd = -1;
  file_system_calls.unlink(file.temporary);
}

// Makes the rename itself durable: syncs the directory that holds the target.
bool sync_directory(const char* target) {
  char directory[SAFE_FILE_NAME_SIZE] = ".";
  const char* slash = std::strrchr(target, '/');
  if (slash != nullptr) {
    const size_t length = slash == target ? 1 : static_cast<size_t>(slash - target);
    std::memcpy(directory, target, length);
    directory[length] = '\0';
  }
  const int fd = file_system_calls.open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  // Some file systems cannot sync a directory and say so with EINVAL; there
  // is nothing more to be done there.
  const bool synced = file_system_calls.fsync(fd) == 0 || errno == EINVAL;
  const bool closed = file_system_calls.close(fd) == 0;
  return synced && closed;
}

}  // namespace

const FileSystemCalls POSIX_FILE_SYSTEM_CALLS = {
    posix_open,  posix_stat,  posix_fchmod, posix_write,
    posix_fsync, posix_close, posix_rename, posix_unlink,
};

FileSystemCalls file_system_calls = POSIX_FILE_SYSTEM_CALLS;

bool safe_file_create(SafeFile& file, const char* target) {
  file.fd = -1;
  file.write_failed = false;
  file.used = 0;
  file.temporary[0] = '\0';
  if (!copy_name(file.target, target)) return false;

  struct stat old_file;
  bool keep_mode = false;
  if (file_system_calls.stat(target, &old_file) == 0) {
    if (!S_ISREG(old_file.st_mode)) return false;  // a directory, say: it cannot be replaced
    keep_mode = true;
  } else if (errno != ENOENT) {
    return false;  // it may exist, but its permission bits cannot be kept
  }

  file.fd = create_temporary(file);
  if (file.fd < 0) return false;
  if (keep_mode && file_system_calls.fchmod(file.fd, old_file.st_mode & 07777) != 0) {
    discard_temporary(file);
    return false;
  }
  return true;
}

void safe_file_write(SafeFile& file, const char* bytes, size_t count) {
  while (count > 0 && !file.write_failed) {
    size_t room = static_cast<size_t>(SAFE_FILE_BUFFER_SIZE - file.used);
    if (room == 0) {
      flush_buffer(file);
      continue;
    }
    const size_t n = count < room ? count : room;
    std::memcpy(file.buffer + file.used, bytes, n);
    file.used += static_cast<int>(n);
    bytes += n;
    count -= n;
  }
}

void safe_file_print(SafeFile& file, const char* format, ...) {
  char text[SAFE_FILE_BUFFER_SIZE];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0 || n >= static_cast<int>(sizeof text)) {
    file.write_failed = true;  // never write a cut line
    return;
  }
  safe_file_write(file, text, static_cast<size_t>(n));
}

int safe_file_commit(SafeFile& file) {
  if (file.fd < 0) return SAFE_FILE_WRITE_FAILED;
  flush_buffer(file);
  if (!file.write_failed && file_system_calls.fsync(file.fd) != 0) file.write_failed = true;
  // A failed close can report a write error that showed only then; the
  // descriptor is gone either way.
  const int fd = file.fd;
  file.fd = -1;
  if (file_system_calls.close(fd) != 0) file.write_failed = true;
  if (file.write_failed) {
    discard_temporary(file);
    return SAFE_FILE_WRITE_FAILED;
  }
  if (file_system_calls.rename(file.temporary, file.target) != 0) {
    discard_temporary(file);
    return SAFE_FILE_NOT_REPLACED;
  }
  return sync_directory(file.target) ? SAFE_FILE_REPLACED : SAFE_FILE_DIRECTORY_NOT_SYNCED;
}
