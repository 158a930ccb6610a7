// The logbook opened for a command that changes it: tavro init, tavro
// tables, tavro import and tavro recover DIVER.
//
// The locks come first, always in one order: the logbook's own (its
// directory and tavro.cfg, files/logbook_lock.h), then, once tavro.cfg is
// read, the directories where the files that the command writes lie (a file
// may be a link into a directory that another logbook shares). The reads
// follow, then the command's work, and the locks are given back when the
// work ends, on every path. Every file is written through replace_file; a
// diver's log is kept as NAME.dat.bak before its file is written anew.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "access/reading.h"
#include "core/logbook.h"

// What a command changes: it decides the locks taken beside the logbook's
// own, and what is read.
enum class LogbookChange : uint8_t {
  NEW_LOGBOOK,  // tavro init: the logbook is not there yet; nothing is read
  TABLE_FILES,  // tavro tables: tavro.cfg read, the table files' directories locked
  DIVER_LOGS,   // tavro import: tavro.cfg read, the data files' directories
                // locked, both divers' logs read
  DIVER_LOG,    // tavro recover DIVER: the same, but only that diver's log
                // read (the other's file may be what cannot be read)
};

struct LogbookOpening {
  LogbookChange change;
  // The three tables read too, before the logs, for the figures of the
  // dives that the command changes.
  bool tables;
  // DIVER_LOG: the diver's name (UTF-8), as tavro.cfg names the diver or,
  // where none is so named, as the header of a data file does.
  std::string diver = "";
};

// The divers' data files as the read found them.
struct LogsAsRead {
  // False where there is no file of that name (or it was not read): the
  // log begins as the program begins a new one, with a fresh empty dive.
  bool data_file_there[DIVER_CAPACITY];
  // DIVER_LOG: the diver of that name, -1 where there is none (nothing was
  // read then).
  int diver;
};

using LogbookWork = std::function<ExitStatus(const LogsAsRead&)>;

// Opens the logbook for the change and runs work on it, the locks held
// from the first file read to the last one written. Returns work's status;
// or, before work, ExitStatus::LOGBOOK_IN_USE where another process holds a
// lock (the holder named on err), or the status of a file that could not be
// read after its message. A warning that no lock could be had at all goes to
// err, and the command goes on.
ExitStatus with_logbook_open(const LogbookOpening& opening, CommandOutput& output,
                             const LogbookWork& work);

// Reads both divers' logs as the open does (tavro.cfg is read first), but
// takes no lock: for a command that changes nothing. ExitStatus::DONE, or
// ExitStatus::DIVE_DATA_NOT_READ after the message.
ExitStatus read_diver_logs(LogsAsRead& logs, CommandOutput& output);
// Reads one diver's log as read_diver_logs does, the other's left alone.
ExitStatus read_diver_log(int diver, LogsAsRead& logs, CommandOutput& output);
// The diver of that name (UTF-8): as tavro.cfg (read) names the diver, else
// as the header of the diver's data file does; -1 for none.
int diver_named(const std::string& name);
// A diver that is not there, as a command says it: "there is no diver 'X';
// the divers are 'A' and 'B'", and the status of a wrong command line.
ExitStatus refuse_unknown_diver(const std::string& name, CommandOutput& output);

// The old log kept before the data file is written anew.
struct OldLog {
  // DONE, or the status after the message on err; nothing was changed then.
  ExitStatus status;
  bool kept;           // false where there is no file to keep
  std::string backup;  // NAME.dat.bak
};

// Keeps the data file as it is now as NAME.bak, through replace_file.
OldLog keep_old_log(const std::string& data_file, CommandOutput& output);
