// Another process that holds a lock, as a running TAVRO holds its logbook's.
#pragma once

#include <sys/types.h>

// Forks a process that takes an exclusive lock (flock) on path (a directory
// or a file) and keeps it; returns once it holds it, with its process number.
pid_t hold_lock(const char* path);

// Kills the holder and waits for it: the system drops its lock.
void end_holder(pid_t holder);

// Whether another process could take an exclusive lock on path now.
bool lock_is_free(const char* path);
