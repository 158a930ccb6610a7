// Whether a file is still the one that was read: whether another program
// changed it meanwhile.
//
// First its identity: the same file (device and inode), the same length,
// the same modification and change times, is the file as read, and nothing
// more is looked at. Where the identity differs (a touch, a chmod, a rewrite,
// another file renamed over it), the bytes decide: a file that holds the
// bytes as read, byte for byte, is unchanged. A file that appeared where
// there was none, or went, is changed.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <ctime>

struct FileIdentity {
  bool there;  // false: there was no file of the name
  dev_t device;
  ino_t inode;
  off_t size;
  timespec modified;
  timespec changed;
};

// The identity of the open file.
FileIdentity identity_of_open_file(int fd);
// The identity of the file at path (links followed); there false where no
// file has the name. False, with errno, where it cannot be told.
bool identity_of_file(const char* path, FileIdentity& identity);

// Whether the file at path is no longer the one read: identity as it was
// read, bytes the count bytes it held then (nullptr where they were not
// kept: a change of identity is then a change). A file that cannot be looked
// at now counts as unchanged: the save that follows meets the same fault and
// says so.
bool file_changed_since_read(const char* path, const FileIdentity& identity, const char* bytes,
                             size_t count);
