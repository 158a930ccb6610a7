// Replacing a file without losing it, nor anything the user relies on in it.
//
// The usual way: the new content goes to a temporary file in the directory of
// the file, every write is checked, the temporary file is synced, closed and
// renamed over the old one, and the directory is synced. Until the rename the
// old file stays as it was; after it the new file is whole. The new file gets
// the old one's permission bits, owner and group.
//
// Before anything is written the file is opened for writing as it stands
// (nothing truncated): a file that cannot be opened so (no write permission, a
// read-only file system, an immutable file) is not replaced. A symbolic link
// is followed to the file it points to, and that file is replaced; the link
// stays. A link that points nowhere is not replaced.
//
// Where a new file could not carry what the old one has (other hard links, an
// owner or group that this process cannot give it, extended attributes or an
// ACL that a new file there would not get), or where the directory takes no
// new files, the old file is rewritten in place instead, through the
// descriptor already open: room for the whole new content is reserved first
// (a full disk or a file-size limit fails there, and the file stays as it
// was), then the new content is written over the old from the start, and the
// file is cut to its new length only at the end. Only a crash in the middle
// of that writing leaves the file neither old nor new.
//
// While the file is replaced, the process holds an exclusive lock (flock) on
// it; readers that take a shared one (lock_open_file) read the old content or
// the new one, never a file in the middle of a save.
//
// Temporary files that an interrupted save left behind (their process no
// longer runs) are removed by the next save of the same file.
//
// The POSIX calls go through a table, so that tests can make each of them fail.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <climits>
#include <cstddef>

struct FileSystemCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*lstat)(const char* path, struct stat* status);
  int (*fstat)(int fd, struct stat* status);
  // Resolves a path to the file it names, symbolic links followed
  // (resolved: SAFE_FILE_PATH_SIZE bytes).
  char* (*realpath)(const char* path, char* resolved);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  int (*fchmod)(int fd, mode_t mode);
  ssize_t (*flistxattr)(int fd, char* names, size_t size);
  ssize_t (*fgetxattr)(int fd, const char* name, void* value, size_t size);
  int (*ftruncate)(int fd, off_t length);
  // Reserves the blocks of a file's first length bytes, growing the file to
  // that length where it is shorter (posix_fallocate, but -1 and errno on
  // failure).
  int (*reserve)(int fd, off_t length);
  ssize_t (*write)(int fd, const void* bytes, size_t count);
  ssize_t (*write_at)(int fd, const void* bytes, size_t count, off_t offset);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
  // A second name for a file; EEXIST where the name is taken (a link too).
  int (*link)(const char* from, const char* to);
  // A rename that never replaces: EEXIST where the name is taken
  // (renameat2 with RENAME_NOREPLACE).
  int (*rename_no_replace)(const char* from, const char* to);
  int (*unlink)(const char* path);
  // Directory entries of an open directory, as getdents64 gives them.
  ssize_t (*read_directory)(int fd, void* buffer, size_t size);
};

// The real calls.
extern const FileSystemCalls POSIX_FILE_SYSTEM_CALLS;
// The calls the program uses; POSIX_FILE_SYSTEM_CALLS unless a test swaps them.
extern FileSystemCalls file_system_calls;

// Room for any path and the temporary name made from it.
constexpr int SAFE_FILE_PATH_SIZE = PATH_MAX + 32;

// Results of replace_file.
enum class FileReplace {
  REPLACED = 0,
  // Nothing was changed: the file cannot be opened for writing, or is no
  // regular file, or is a link that points nowhere; or the new file could not
  // be made beside it or renamed over it.
  NOT_REPLACED = 1,
  // Writing, syncing or closing the new content failed, or there was no room
  // for it: the old file is as it was.
  WRITE_FAILED = 2,
  // Rewriting the file in place failed after its old content was written
  // over: the file may hold neither the old content nor the new.
  REWRITE_FAILED = 3,
  // The new content is in place, but syncing it failed, so it may not survive
  // a crash. (A directory that cannot be synced after a rename is no failure:
  // the file itself is whole and synced.)
  NOT_DURABLE = 4,
};

// What replace_file did, and why where it did not: error is the errno of
// the call that failed (EIO where the system gave none), 0 for REPLACED.
// A message takes it from here, never from errno, which later calls change.
struct FileReplaced {
  FileReplace outcome;
  int error;
};

// Whether the new content is in place: REPLACED, or NOT_DURABLE (whole, but
// perhaps not yet on the disk).
bool content_in_place(FileReplace outcome);

// Replaces the file at path (or creates it) with count bytes.
FileReplaced replace_file(const char* path, const char* bytes, size_t count);

// Replaces the file at path (or creates it) with count bytes, as a file the
// program makes beside the user's (NAME.dat.bak): never through a link.
// Whatever stands at the name, a symbolic link or another name of a file
// included, is replaced by a new file (a temporary file, synced, renamed over
// the name); nothing is rewritten in place, and nothing of the old file is
// carried over. mode: the new file's permission bits (the umask applied).
FileReplaced replace_own_file(const char* path, const char* bytes, size_t count, mode_t mode);

// A process limit on the size of files (ulimit -f) ends the process with
// SIGXFSZ at a write beyond it. Ignored, the write fails with EFBIG instead,
// and a save takes the way of any failed write.
void ignore_file_size_signal();

// ---- Files the program makes beside the user's ------------------------------------
// Temporary files, recovery files: each is created exclusively (O_CREAT |
// O_EXCL, O_NOFOLLOW), so that nothing that stands at its name, a link
// planted there included, is ever written through.

// Opens a new file "BASE.PID-N.tmp" beside base, under a name nobody uses,
// for writing, with mode (the umask applied). False, with errno, when none
// could be made; path (SAFE_FILE_PATH_SIZE bytes) holds the name, fd the
// descriptor.
bool create_temporary_file(const char* base, mode_t mode, char* path, int& fd);
// Removes the temporary files of base that runs killed on the way left
// behind: those whose process no longer runs. Whatever fails is left.
void remove_stale_temporary_files(const char* base);
// Writes count bytes to fd, syncs and closes it (closed whatever fails).
// False, with errno, when any of it failed.
bool write_sync_close(int fd, const char* bytes, size_t count);
// Makes a new name in a directory durable: syncs the directory that holds
// path. False when it could not be synced.
bool sync_directory_of(const char* path);

// How long lock_open_file waits for a lock that another process holds.
constexpr int FILE_LOCK_ATTEMPTS = 500;
constexpr long FILE_LOCK_PAUSE_MS = 10;

// Takes a lock (flock) on an open file, shared for reading or exclusive for
// replacing it, waiting up to FILE_LOCK_ATTEMPTS * FILE_LOCK_PAUSE_MS ms.
// False, with errno, when it could not be had (the file system has no locks,
// or another process holds it for longer).
bool lock_open_file(int fd, bool exclusive);
