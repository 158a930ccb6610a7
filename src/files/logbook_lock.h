// One program per logbook. A running TAVRO holds an advisory lock on the
// logbook's directory, the current directory, for the whole run; the system
// drops it when the program ends in any way, a crash or a kill included. A
// second TAVRO started on the same logbook finds the lock taken and ends
// before it reads or writes anything, so the later save cannot silently
// remove the other's edits.
//
// The lock is taken on the directory itself (flock on a descriptor opened
// read-only): it needs no file of its own, so it works in a directory that
// takes no new files, leaves nothing behind after a crash, and stays with the
// logbook when tavro.cfg is replaced by an editor. Its holder is found in
// /proc/locks.
#pragma once

// Results of lock_logbook.
enum class LogbookLock {
  LOCKED = 0,
  IN_USE = 1,  // another process holds the lock
};

// Takes the lock for this process. Where the directory cannot be opened or
// locked at all (a file system without locks), the program goes on without
// one. IN_USE after a message that names the holder.
LogbookLock lock_logbook();

// Releases the lock (the end of a run); the system does it too at the exit.
void unlock_logbook();

// The process that holds a lock on the directory open as fd; 0 when none is
// found (a holder on another machine, say).
long logbook_lock_holder(int fd);
