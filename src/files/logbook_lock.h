// One program per logbook. A running TAVRO holds advisory locks (flock) for
// the whole run; the system drops them when the program ends in any way, a
// crash or a kill included. A second TAVRO started on the same logbook finds
// a lock taken and ends before it reads or writes anything, so the later save
// cannot silently remove the other's edits.
//
// The locks are taken on the logbook's directory, the current directory, and
// on tavro.cfg beside it: the directory where it can be read (the lock then
// needs no file of its own, works in a directory that takes no new files and
// leaves nothing behind after a crash), tavro.cfg where the directory may be
// entered but not read (the program must read tavro.cfg in any case; it is
// taken only where it is the logbook's own file, no link and no other name of
// a file that other logbooks may share). Once
// the configuration is read, the directory where each data file's target
// lies (a data file may be a link into a directory of its own, which another
// logbook's data files may share) is locked as well. Holders are found in
// /proc/locks.
//
// Where no lock can be had at all (nothing can be opened, a file system
// without locks), a warning says so and waits for a key; the program goes on.
#pragma once

// Results of lock_logbook and lock_data_file_directories.
enum class LogbookLock {
  LOCKED = 0,
  IN_USE = 1,  // another process holds a lock
};

// Takes the logbook's lock for this process. LogbookLock::IN_USE after printing a
// message that names the holder.
LogbookLock lock_logbook();

// Takes the locks on the directories where the divers' data files (under the
// configured names) lie, links followed, beside the logbook's own. A data
// file that is not there yet lies in the logbook's directory.
// LogbookLock::IN_USE after printing a message that names the file and the holder.
LogbookLock lock_data_file_directories();
// The same for other files of the logbook that a tool writes (the table
// files, whose names may lead into a directory that other logbooks name
// too): count names, what the messages call them ("table file"). A file
// that is not there yet lies in the directory its name leads to.
LogbookLock lock_file_directories(const char* const* names, int count, const char* what);

// Releases every lock (the end of a run); the system does it too at the exit.
void unlock_logbook();

// The process that holds a lock on the file or directory open as fd; 0 when
// none is found (a holder on another machine, say).
long logbook_lock_holder(int fd);
