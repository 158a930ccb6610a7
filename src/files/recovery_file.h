// Recovery files: what a run changed and could not save.
//
// When the program ends before it could write a changed log (a hang-up, a
// termination signal, the input ending, a failed save, or the user declining
// to replace a file that another program changed), the log goes to a
// recovery file, and so may anything else a tool could not save (the table
// editor's tables). A recovery file of the file NAME is "NAME.unsaved" beside
// it, else "NAME.unsaved.2", "NAME.unsaved.3", ...: each run's goes to a name
// of its own, and none is ever written over. Where no name beside the file
// can be written (the directory is gone or takes no new files, the disk is
// full), it goes to the user's state directory ($XDG_STATE_HOME/tavro, or
// ~/.local/state/tavro), under a name made of the file's whole path, numbered
// the same way, so that it tells which logbook it belongs to.
//
// A recovery file is written to a temporary file created exclusively, synced,
// and then given its name with link() (or a rename that never replaces, where
// the file system has no links): a name that is taken, by a file or by a
// link planted there, is never written through or over; a link at such a
// name is reported, and the next name is taken. A recovery file of a log is
// a data file: `tavro recover` puts it in place of the log.
//
// The reader remembers each log as it read it (its content, the file's
// identity and bytes), so that the program can tell which logs it changed,
// and whether another program changed a data file since it was read.
#pragma once

#include <cstddef>
#include <ctime>

#include "files/file_identity.h"
#include "files/safe_file.h"

// Room for the path of a recovery file.
constexpr int RECOVERY_PATH_SIZE = SAFE_FILE_PATH_SIZE;

// ---- Recovery files of any file ------------------------------------------------

// Remembers the logbook's directory (the current one), which the names in
// the state directory are made from, so that a recovery file can go there
// also after the directory was removed (the current directory can then no
// longer be found). Done by forget_logs_as_read.
void remember_logbook_directory();

// Keeps count bytes as a new recovery file of the file name (a name in the
// logbook directory, or a path): beside it, else in the state directory,
// never over a file that is there. True when it was kept; where then holds
// its path (RECOVERY_PATH_SIZE bytes). False when neither place took it.
bool keep_recovery_file(const char* name, const char* bytes, size_t count, char* where);

// A recovery file found.
struct RecoveryFileFound {
  char path[RECOVERY_PATH_SIZE];
  timespec written;  // its modification time
};

// The recovery files of the file name, beside it and in the state directory:
// the newest capacity of them into found, the newest first (by modification
// time). Returns how many there are in all. Only regular files count: a link
// at a recovery file's name is nobody's recovery file.
int find_recovery_files(const char* name, RecoveryFileFound* found, int capacity);

// ---- What was read ---------------------------------------------------------

// Forgets every log as read, and remembers the logbook's directory.
void forget_logs_as_read();
// The diver's log has just been read from the data file name (identity: the
// file as it was read, bytes its count bytes, nullptr where they were not
// kept), or begun new where there was no file (identity nullptr).
void remember_log_as_read(int diver, const char* name, const FileIdentity* identity,
                          const char* bytes = nullptr, size_t count = 0);
// Whether the diver's log now differs from the log as read, as the data file
// would hold it. A log never read counts as unchanged.
bool log_changed_since_read(int diver);
// Whether another program changed the data file name since the log was read
// (file_identity.h: its identity, then its bytes; created or removed too).
bool data_file_changed_since_read(int diver, const char* name);

// ---- Saving and keeping ------------------------------------------------------

// The save has replaced the diver's data file with these count bytes.
void mark_log_saved(int diver, const char* bytes, size_t count);
// The save may have left the diver's data file short or not lasting, whether
// or not the log was changed.
void mark_log_unsafe(int diver);

// Writes the diver's log to a new recovery file of its data file; true when
// it was kept, and where then holds its path (RECOVERY_PATH_SIZE bytes);
// false when neither place could take it.
bool keep_log(int diver, char* where);
// Whether the diver's log must be kept before the program ends without
// saving it: changed (or its file maybe damaged by the save), neither saved
// nor kept yet.
bool log_needs_keeping(int diver);
