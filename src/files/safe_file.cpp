#include "files/safe_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

int posix_open(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}
int posix_lstat(const char* path, struct stat* status) {
  return ::lstat(path, status);
}
int posix_fstat(int fd, struct stat* status) {
  return ::fstat(fd, status);
}
char* posix_realpath(const char* path, char* resolved) {
  return ::realpath(path, resolved);
}
int posix_fchown(int fd, uid_t owner, gid_t group) {
  return ::fchown(fd, owner, group);
}
int posix_fchmod(int fd, mode_t mode) {
  return ::fchmod(fd, mode);
}
ssize_t posix_flistxattr(int fd, char* names, size_t size) {
  return ::flistxattr(fd, names, size);
}
ssize_t posix_fgetxattr(int fd, const char* name, void* value, size_t size) {
  return ::fgetxattr(fd, name, value, size);
}
int posix_ftruncate(int fd, off_t length) {
  return ::ftruncate(fd, length);
}
int posix_reserve(int fd, off_t length) {
  const int error = ::posix_fallocate(fd, 0, length);
  if (error == 0) return 0;
  errno = error;
  return -1;
}
ssize_t posix_write_at(int fd, const void* bytes, size_t count, off_t offset) {
  return ::pwrite(fd, bytes, count, offset);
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
int posix_link(const char* from, const char* to) {
  return ::link(from, to);
}
int posix_rename_no_replace(const char* from, const char* to) {
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}
int posix_unlink(const char* path) {
  return ::unlink(path);
}
ssize_t posix_read_directory(int fd, void* buffer, size_t size) {
  return ::getdents64(fd, buffer, size);
}

// A new file gets what the umask leaves of rw-rw-rw-, as fopen would give it.
constexpr mode_t NEW_FILE_MODE = 0666;
// Temporary names already taken (by another run, say) are skipped this often.
constexpr int TEMPORARY_NAME_ATTEMPTS = 100;
// Linux lists at most this many bytes of attribute names, and an attribute
// value holds at most this many bytes.
constexpr size_t ATTRIBUTE_BYTES = 65536;

// Closes a descriptor after a failure, keeping the failure's errno.
void close_quietly(int fd) {
  const int kept = errno;
  file_system_calls.close(fd);
  errno = kept;
}

bool copy_path(char* out, const char* path) {
  const int n = std::snprintf(out, SAFE_FILE_PATH_SIZE, "%s", path);
  if (n >= 0 && n < SAFE_FILE_PATH_SIZE) return true;
  errno = ENAMETOOLONG;
  return false;
}

const char* base_name(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash == nullptr ? path : slash + 1;
}

// The path of the entry name in the directory that holds path.
bool sibling_path(const char* path, const char* name, char* out) {
  const int directory_length = static_cast<int>(base_name(path) - path);
  const int n = std::snprintf(out, SAFE_FILE_PATH_SIZE, "%.*s%s", directory_length, path, name);
  if (n >= 0 && n < SAFE_FILE_PATH_SIZE) return true;
  errno = ENAMETOOLONG;
  return false;
}

// The directory that holds path: "." for a bare name.
void directory_of(const char* path, char* out) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) {
    std::strcpy(out, ".");
    return;
  }
  const size_t length = slash == path ? 1 : static_cast<size_t>(slash - path);
  std::memcpy(out, path, length);
  out[length] = '\0';
}

// ---- The file to be replaced -------------------------------------------------

struct Target {
  char path[SAFE_FILE_PATH_SIZE];  // the file itself, links followed
  int fd;                          // open for writing; -1 when there is no file yet
  struct stat status;              // of the open file
};

// Closes the old file where nothing more depends on the close: nothing was
// written through it, or a failure has already been reported.
void close_target(Target& target) {
  if (target.fd >= 0) close_quietly(target.fd);
  target.fd = -1;
}

// Finds the file that the name stands for, following a symbolic link (a chain
// of them) to its end, and opens it for writing as it stands: nothing is
// truncated, so the file is not changed by this. False, with errno, when it
// cannot be opened so, is no regular file, or is a link that points nowhere.
bool find_target(const char* name, Target& target) {
  target.fd = -1;
  struct stat own;
  if (file_system_calls.lstat(name, &own) != 0) {
    if (errno != ENOENT) return false;
    return copy_path(target.path, name);  // a new file
  }
  if (S_ISLNK(own.st_mode)) {
    if (file_system_calls.realpath(name, target.path) == nullptr) return false;
  } else if (!copy_path(target.path, name)) {
    return false;
  }
  // O_NONBLOCK: a pipe without a reader must not hold the save up.
  target.fd = file_system_calls.open(target.path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0);
  if (target.fd < 0) return false;
  if (file_system_calls.fstat(target.fd, &target.status) != 0) {
    close_target(target);
    return false;
  }
  if (!S_ISREG(target.status.st_mode)) {
    close_target(target);
    errno = EINVAL;
    return false;
  }
  return true;
}

// ---- Temporary files ---------------------------------------------------------

// The process number in a temporary name of the file base ("BASE.PID-N.tmp"),
// or 0 when the entry is no such name.
long temporary_owner(const char* entry, const char* base) {
  const size_t base_length = std::strlen(base);
  if (std::strncmp(entry, base, base_length) != 0 || entry[base_length] != '.') return 0;
  const char* p = entry + base_length + 1;
  long pid = 0;
  int digits = 0;
  for (; *p >= '0' && *p <= '9' && digits < 10; ++p, ++digits) pid = pid * 10 + (*p - '0');
  if (digits == 0 || *p != '-') return 0;
  ++p;
  const char* attempt = p;
  while (*p >= '0' && *p <= '9') ++p;
  if (p == attempt || std::strcmp(p, ".tmp") != 0) return 0;
  return pid;
}

bool process_is_gone(long pid) {
  return pid != getpid() && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

struct Temporary {
  char path[SAFE_FILE_PATH_SIZE];
  int fd;
};

// Opens a new file beside the target under a name nobody uses.
bool create_temporary(const char* target, Temporary& temporary) {
  return create_temporary_file(target, NEW_FILE_MODE, temporary.path, temporary.fd);
}

void discard_temporary(Temporary& temporary) {
  const int kept = errno;
  if (temporary.fd >= 0) file_system_calls.close(temporary.fd);
  temporary.fd = -1;
  file_system_calls.unlink(temporary.path);
  errno = kept;
}

// ---- What the new file must carry --------------------------------------------

char old_names[ATTRIBUTE_BYTES];
char new_names[ATTRIBUTE_BYTES];
char old_value[ATTRIBUTE_BYTES];
char new_value[ATTRIBUTE_BYTES];

// The names of a file's extended attributes, one after the other, each with
// its terminator; their length, or -1 when they cannot be listed.
ssize_t attribute_names(int fd, char* names) {
  const ssize_t n = file_system_calls.flistxattr(fd, names, ATTRIBUTE_BYTES);
  if (n < 0 && errno == ENOTSUP) return 0;  // a file system without them
  return n;
}

bool has_name(const char* names, ssize_t length, const char* name) {
  for (ssize_t at = 0; at < length; at += static_cast<ssize_t>(std::strlen(names + at)) + 1)
    if (std::strcmp(names + at, name) == 0) return true;
  return false;
}

// Whether the new file has exactly the extended attributes (ACLs among them)
// of the old one: none the old one lacks, each of the old one's with its value.
// A new file gets some of its own from its directory (a default ACL, a
// security label); where they match the old file's nothing is lost.
bool same_attributes(int old_fd, int new_fd) {
  const ssize_t old_length = attribute_names(old_fd, old_names);
  if (old_length < 0) return false;
  const ssize_t new_length = attribute_names(new_fd, new_names);
  if (new_length != old_length) return false;
  for (ssize_t at = 0; at < old_length;) {
    const char* name = old_names + at;
    at += static_cast<ssize_t>(std::strlen(name)) + 1;
    if (!has_name(new_names, new_length, name)) return false;
    const ssize_t old_size = file_system_calls.fgetxattr(old_fd, name, old_value, ATTRIBUTE_BYTES);
    const ssize_t new_size = file_system_calls.fgetxattr(new_fd, name, new_value, ATTRIBUTE_BYTES);
    if (old_size < 0 || new_size != old_size) return false;
    if (std::memcmp(old_value, new_value, static_cast<size_t>(old_size)) != 0) return false;
  }
  return true;
}

// How a new file took on the old one's properties.
enum class Carried { ALL, NOT_ALL, FAILED };

// Gives the new file the old one's owner, group and permission bits (owner
// and group first, since a change of owner clears the set-id bits), and
// checks that it has the old one's extended attributes.
Carried carry_over(const Target& target, int fd) {
  struct stat made;
  if (file_system_calls.fstat(fd, &made) != 0) return Carried::FAILED;
  const struct stat& old = target.status;
  if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
      file_system_calls.fchown(fd, old.st_uid, old.st_gid) != 0)
    return Carried::NOT_ALL;  // only root, or the owner keeping a group of its own, may
  if (file_system_calls.fchmod(fd, old.st_mode & 07777) != 0) return Carried::FAILED;
  if (!same_attributes(target.fd, fd)) return Carried::NOT_ALL;
  return Carried::ALL;
}

// ---- Writing -------------------------------------------------------------------

bool write_all(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    const ssize_t n = file_system_calls.write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;  // a write that takes nothing would never end
      return false;
    }
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

// Writes count bytes at offset, carrying on after short and interrupted
// writes.
bool write_all_at(int fd, const char* bytes, size_t count, off_t offset) {
  while (count > 0) {
    const ssize_t n = file_system_calls.write_at(fd, bytes, count, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    bytes += n;
    count -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

// Whether a failed reservation says only that the file system cannot reserve.
bool reserving_unsupported(int error) {
  return error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

// Makes room for the new content before any old byte is changed: the blocks
// for count bytes reserved, or where the file system cannot reserve, the
// part of the new content that lies beyond the old end written there. When
// that fails (a full disk, a file-size limit), whatever was added is cut off
// again and the file is as it was.
bool reserve_room(Target& target, const char* bytes, size_t count) {
  const off_t old_size = target.status.st_size;
  if (count == 0) return true;
  if (file_system_calls.reserve(target.fd, static_cast<off_t>(count)) == 0) return true;
  const bool grow = static_cast<off_t>(count) > old_size;
  if (reserving_unsupported(errno) &&
      (!grow ||
       write_all_at(target.fd, bytes + old_size, count - static_cast<size_t>(old_size), old_size)))
    return true;
  const int kept = errno;
  file_system_calls.ftruncate(target.fd, old_size);
  errno = kept;
  return false;
}

// The old file written over through the descriptor open for writing: room
// for the new content made first, then the new bytes written from the
// start, and only at the end the file cut to the new length. Until the room
// is made nothing is changed; a full disk or a file-size limit is met then,
// so the file is never left short by them.
FileReplace rewrite_in_place(Target& target, const char* bytes, size_t count) {
  if (!reserve_room(target, bytes, count)) return FileReplace::WRITE_FAILED;
  if (!write_all_at(target.fd, bytes, count, 0)) return FileReplace::REWRITE_FAILED;
  if (static_cast<off_t>(count) < target.status.st_size &&
      file_system_calls.ftruncate(target.fd, static_cast<off_t>(count)) != 0)
    return FileReplace::REWRITE_FAILED;
  const int fd = target.fd;
  target.fd = -1;
  if (file_system_calls.fsync(fd) != 0) {
    close_quietly(fd);
    return FileReplace::NOT_DURABLE;
  }
  // A failed close can report a write error that showed only then.
  return file_system_calls.close(fd) == 0 ? FileReplace::REPLACED : FileReplace::REWRITE_FAILED;
}

// The new content into the temporary file, then renamed over the target.
FileReplace write_and_rename(const Target& target, Temporary& temporary, const char* bytes,
                             size_t count) {
  const int fd = temporary.fd;
  temporary.fd = -1;
  const bool written = write_sync_close(fd, bytes, count);
  if (!written) {
    discard_temporary(temporary);
    return FileReplace::WRITE_FAILED;
  }
  if (file_system_calls.rename(temporary.path, target.path) != 0) {
    discard_temporary(temporary);
    return FileReplace::NOT_REPLACED;
  }
  // The new file is whole and synced under its name. A directory that
  // cannot be synced (or opened to be: one that may be entered but not
  // read) leaves only the rename's durability to the system.
  sync_directory_of(target.path);
  return FileReplace::REPLACED;
}

FileReplace replace_through_temporary(Target& target, const char* bytes, size_t count) {
  Temporary temporary;
  temporary.fd = -1;
  if (!create_temporary(target.path, temporary)) {
    // A directory that takes no new files, while the file itself may be
    // written.
    if (target.fd >= 0 && (errno == EACCES || errno == EPERM))
      return rewrite_in_place(target, bytes, count);
    return FileReplace::NOT_REPLACED;
  }
  if (target.fd >= 0) {
    switch (carry_over(target, temporary.fd)) {
      case Carried::ALL:
        break;
      case Carried::NOT_ALL:
        discard_temporary(temporary);
        return rewrite_in_place(target, bytes, count);
      case Carried::FAILED:
        discard_temporary(temporary);
        return FileReplace::NOT_REPLACED;
    }
  }
  return write_and_rename(target, temporary, bytes, count);
}

}  // namespace

const FileSystemCalls POSIX_FILE_SYSTEM_CALLS = {
    posix_open,
    posix_lstat,
    posix_fstat,
    posix_realpath,
    posix_fchown,
    posix_fchmod,
    posix_flistxattr,
    posix_fgetxattr,
    posix_ftruncate,
    posix_reserve,
    posix_write,
    posix_write_at,
    posix_fsync,
    posix_close,
    posix_rename,
    posix_link,
    posix_rename_no_replace,
    posix_unlink,
    posix_read_directory,
};

FileSystemCalls file_system_calls = POSIX_FILE_SYSTEM_CALLS;

void ignore_file_size_signal() {
  signal(SIGXFSZ, SIG_IGN);
}

bool lock_open_file(int fd, bool exclusive) {
  const int operation = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  for (int attempt = 0; attempt < FILE_LOCK_ATTEMPTS; ++attempt) {
    if (flock(fd, operation) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    const timespec pause{0, FILE_LOCK_PAUSE_MS * 1000000L};
    nanosleep(&pause, nullptr);
  }
  errno = EWOULDBLOCK;
  return false;
}

bool content_in_place(FileReplace outcome) {
  return outcome == FileReplace::REPLACED || outcome == FileReplace::NOT_DURABLE;
}

namespace {

// The outcome with the errno of the call that failed.
FileReplaced with_error(FileReplace outcome) {
  if (outcome == FileReplace::REPLACED) return FileReplaced{outcome, 0};
  return FileReplaced{outcome, errno != 0 ? errno : EIO};
}

}  // namespace

FileReplaced replace_file(const char* path, const char* bytes, size_t count) {
  errno = 0;
  Target target;
  if (!find_target(path, target)) return with_error(FileReplace::NOT_REPLACED);
  // Readers wait while the file is written: they read the old content or
  // the new one, never a file in the middle of its save. A reader that
  // holds its lock for longer than the wait is not waited for.
  if (target.fd >= 0) lock_open_file(target.fd, true);
  remove_stale_temporary_files(target.path);
  // Other names of the file would keep the old content after a rename.
  const FileReplace outcome = target.fd >= 0 && target.status.st_nlink > 1
                                  ? rewrite_in_place(target, bytes, count)
                                  : replace_through_temporary(target, bytes, count);
  const FileReplaced replaced = with_error(outcome);
  close_target(target);
  return replaced;
}

// ---- Files the program makes beside the user's ------------------------------------

bool create_temporary_file(const char* base, mode_t mode, char* path, int& fd) {
  fd = -1;
  for (int attempt = 0; attempt < TEMPORARY_NAME_ATTEMPTS; ++attempt) {
    const int n = std::snprintf(path, SAFE_FILE_PATH_SIZE, "%s.%ld-%d.tmp", base,
                                static_cast<long>(getpid()), attempt);
    if (n < 0 || n >= SAFE_FILE_PATH_SIZE) {
      errno = ENAMETOOLONG;
      return false;
    }
    fd = file_system_calls.open(
        path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
    if (fd >= 0) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

void remove_stale_temporary_files(const char* base) {
  char directory[SAFE_FILE_PATH_SIZE];
  directory_of(base, directory);
  const char* name = base_name(base);
  const int fd = file_system_calls.open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return;
  alignas(struct dirent64) char entries[4096];
  ssize_t n;
  while ((n = file_system_calls.read_directory(fd, entries, sizeof entries)) > 0) {
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(entries + at);
      at += entry->d_reclen;
      const long pid = temporary_owner(entry->d_name, name);
      char path[SAFE_FILE_PATH_SIZE];
      if (pid > 0 && process_is_gone(pid) && sibling_path(base, entry->d_name, path))
        file_system_calls.unlink(path);
    }
  }
  file_system_calls.close(fd);
}

bool write_sync_close(int fd, const char* bytes, size_t count) {
  const bool written = write_all(fd, bytes, count) && file_system_calls.fsync(fd) == 0;
  // A failed close can report a write error that showed only then; the
  // descriptor is gone either way.
  if (!written) {
    close_quietly(fd);
    return false;
  }
  return file_system_calls.close(fd) == 0;
}

bool sync_directory_of(const char* path) {
  char directory[SAFE_FILE_PATH_SIZE];
  directory_of(path, directory);
  const int fd = file_system_calls.open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  // Some file systems cannot sync a directory and say so with EINVAL; there
  // is nothing more to be done there.
  if (file_system_calls.fsync(fd) != 0 && errno != EINVAL) {
    close_quietly(fd);
    return false;
  }
  return file_system_calls.close(fd) == 0;
}

FileReplaced replace_own_file(const char* path, const char* bytes, size_t count, mode_t mode) {
  errno = 0;
  struct stat own;
  if (file_system_calls.lstat(path, &own) == 0 && S_ISDIR(own.st_mode)) {
    errno = EISDIR;
    return with_error(FileReplace::NOT_REPLACED);
  }
  remove_stale_temporary_files(path);
  Temporary temporary;
  if (!create_temporary_file(path, mode, temporary.path, temporary.fd))
    return with_error(FileReplace::NOT_REPLACED);
  const int fd = temporary.fd;
  temporary.fd = -1;
  if (!write_sync_close(fd, bytes, count)) {
    discard_temporary(temporary);
    return with_error(FileReplace::WRITE_FAILED);
  }
  // rename replaces the name itself: a link there goes, its target stays.
  if (file_system_calls.rename(temporary.path, path) != 0) {
    discard_temporary(temporary);
    return with_error(FileReplace::NOT_REPLACED);
  }
  sync_directory_of(path);
  return FileReplaced{FileReplace::REPLACED, 0};
}
