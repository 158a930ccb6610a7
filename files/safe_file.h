// Replacing a file so that it is never damaged: the new content goes to a
// temporary file in the same directory, every write is checked, the file is
// synced and closed, renamed over the old name and the directory synced. Until
// the rename the old file stays as it was; after it the new file is whole.
//
// The POSIX calls go through a table, so that tests can make each of them fail.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

struct FileSystemCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*stat)(const char* path, struct stat* status);
  int (*fchmod)(int fd, mode_t mode);
  ssize_t (*write)(int fd, const void* bytes, size_t count);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*unlink)(const char* path);
};

// The real calls.
extern const FileSystemCalls POSIX_FILE_SYSTEM_CALLS;
// The calls the program uses; POSIX_FILE_SYSTEM_CALLS unless a test swaps them.
extern FileSystemCalls file_system_calls;

constexpr int SAFE_FILE_NAME_SIZE = 256;
constexpr int SAFE_FILE_BUFFER_SIZE = 4096;

struct SafeFile {
  char target[SAFE_FILE_NAME_SIZE];     // the name to replace
  char temporary[SAFE_FILE_NAME_SIZE];  // where the new content is written
  int fd;
  bool write_failed;
  int used;  // bytes waiting in buffer
  char buffer[SAFE_FILE_BUFFER_SIZE];
};

// Results of safe_file_commit.
constexpr int SAFE_FILE_REPLACED = 0;
// A write, the sync or the close failed: the old file is untouched.
constexpr int SAFE_FILE_WRITE_FAILED = 1;
// The rename failed: the old file is untouched.
constexpr int SAFE_FILE_NOT_REPLACED = 2;
// The file was replaced, but syncing the directory failed, so the new name
// may not survive a crash.
constexpr int SAFE_FILE_DIRECTORY_NOT_SYNCED = 3;

// Creates the temporary file for target, with the permission bits of the
// existing target (or those of a new file). False when it cannot be created,
// or when target exists but is not a regular file; nothing is left behind then.
bool safe_file_create(SafeFile& file, const char* target);

// Adds bytes to the new content. After a failed write the rest is dropped and
// the commit reports the failure.
void safe_file_write(SafeFile& file, const char* bytes, size_t count);
void safe_file_print(SafeFile& file, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Writes out what is buffered, syncs and closes the temporary file and renames
// it over the target, then syncs the directory. On a failure before the rename
// the temporary file is removed. Returns one of the SAFE_FILE_ results.
int safe_file_commit(SafeFile& file);
