// Recovery files: the logs that a run changed and could not save.
//
// When the program ends before it could write a changed log (a hang-up, a
// termination signal, the input ending, a failed save, or the user declining
// to replace a file that another program changed), the log goes to a
// recovery file: "NAME.dat.unsaved" beside the data file, written as a save
// writes one; where that cannot be written (the directory is gone, the disk
// is full), into the user's state directory ($XDG_STATE_HOME/tavro, or
// ~/.local/state/tavro), under a name made of the data file's whole path
// ('/' written as "%2F", '%' as "%25"), so that it tells which logbook it
// belongs to. A recovery file is a data file: `tavro recover` puts it in
// place of the log.
//
// The reader remembers each log as it read it (its content and the file's
// identity), so that the program can tell which logs it changed, and whether
// another program changed a data file since it was read.
#pragma once

#include <sys/stat.h>

#include "files/safe_file.h"

// Room for the path of a recovery file.
constexpr int RECOVERY_PATH_SIZE = SAFE_FILE_PATH_SIZE;

// ---- What was read ---------------------------------------------------------

// Forgets every log as read, and remembers the logbook's directory (the
// current one), which the state directory's names are made from.
void forget_logs_as_read();
// The diver's log has just been read from the data file name (identity: the
// file as it was read), or begun new where there was no file (nullptr).
void remember_log_as_read(int diver, const char* name, const struct stat* identity);
// Whether the diver's log now differs from the log as read, as the data file
// would hold it. A log never read counts as unchanged.
bool log_changed_since_read(int diver);
// Whether the data file name is not the file that was there when the log
// was read (another program replaced, changed, created or removed it):
// device, inode, size and change time compared.
bool data_file_changed_since_read(int diver, const char* name);

// ---- Saving and keeping ------------------------------------------------------

// The save has replaced the diver's data file.
void mark_log_saved(int diver);
// The save may have left the diver's data file short or not lasting, whether
// or not the log was changed.
void mark_log_unsafe(int diver);

// Writes the diver's log to its recovery file; true when it was kept, and
// where then holds its path (RECOVERY_PATH_SIZE bytes); false when neither
// place could take it.
bool keep_log(int diver, char* where);
// Whether the diver's log must be kept before the program ends without
// saving it: changed (or its file maybe damaged by the save), neither saved
// nor kept yet.
bool log_needs_keeping(int diver);

// ---- Where they are ------------------------------------------------------------

// The recovery file beside the data file: "NAME.dat.unsaved".
bool recovery_path_beside(const char* data_file, char* path);
// The recovery file of the data file (a name in the logbook directory) in
// the state directory; false when there is no state directory (no HOME).
bool recovery_path_in_state_directory(const char* logbook_directory, const char* data_file,
                                      char* path);
// The logbook directory remembered by forget_logs_as_read ("" when the
// current directory could not be found).
const char* remembered_logbook_directory();

// Whether a recovery file of the data file exists (beside it or in the state
// directory); path then holds the first one found.
bool find_recovery_file(const char* data_file, char* path);
