#include "access/logbook_writing.h"

#include <sys/stat.h>

#include <cstring>

#include "files/dive_data_file.h"
#include "files/logbook_lock.h"
#include "files/safe_file.h"
#include "tables/table_text.h"

namespace {

// Takes a lock as the program does, its messages passed on: false when
// another process holds it.
bool locked(LogbookLock (*lock)(), CommandOutput& output) {
  clear_reader_messages();
  const LogbookLock result = lock();
  add_reader_messages(output);
  return result == LogbookLock::LOCKED;
}

// The directories where the three table files lie.
LogbookLock lock_table_file_directories() {
  char names[3][TABLE_FILE_NAME_SIZE];
  const char* named[3];
  for (int k = 0; k < 3; ++k) {
    table_file_name(logbook.table_name, k + 1, names[k]);
    named[k] = names[k];
  }
  return lock_file_directories(named, 3, "table file");
}

// Two divers' data files that are one file: a log written would be written
// over the other. DONE where they are files of their own.
ExitStatus one_file_refused(CommandOutput& output) {
  clear_reader_messages();
  const bool one = data_files_are_one_file();
  add_reader_messages(output);
  return one ? ExitStatus::DIVE_DATA_NOT_READ : ExitStatus::DONE;
}

// The locks in their order, then the reads.
ExitStatus open_logbook(const LogbookOpening& opening, LogsAsRead& logs, CommandOutput& output) {
  if (!locked(lock_logbook, output)) return ExitStatus::LOGBOOK_IN_USE;
  if (opening.change == LogbookChange::NEW_LOGBOOK) return ExitStatus::DONE;
  ExitStatus status = read_configuration_for_command(output);
  if (status != ExitStatus::DONE) return status;
  const bool logs_written =
      opening.change == LogbookChange::DIVER_LOGS || opening.change == LogbookChange::DIVER_LOG;
  LogbookLock (*const directories)() =
      logs_written ? lock_data_file_directories : lock_table_file_directories;
  if (!locked(directories, output)) return ExitStatus::LOGBOOK_IN_USE;
  if (opening.tables) {
    status = read_tables_for_command(output);
    if (status != ExitStatus::DONE) return status;
  }
  if (opening.change == LogbookChange::DIVER_LOG) {
    logs.diver = diver_named(opening.diver);
    if (logs.diver < 0) return ExitStatus::DONE;
    status = read_diver_log(logs.diver, logs, output);
    return status == ExitStatus::DONE ? one_file_refused(output) : status;
  }
  if (opening.change != LogbookChange::DIVER_LOGS) return ExitStatus::DONE;
  return read_diver_logs(logs, output);
}

}  // namespace

ExitStatus read_diver_log(int diver, LogsAsRead& logs, CommandOutput& output) {
  char name[DATA_FILE_NAME_SIZE];
  data_file_name(logbook.divers[diver].diver_name, name);
  logs.data_file_there[diver] = false;
  if (!name_taken(name)) {
    init_empty_dive(diver, 0);
    logbook.divers[diver].dive_count = 1;
    return ExitStatus::DONE;
  }
  std::string bytes, why;
  if (!read_regular_file(name, bytes, why)) {
    output.err += "tavro: cannot read the data file '" + utf8_of_cp437(name) + "': " + why + "\n";
    return ExitStatus::DIVE_DATA_NOT_READ;
  }
  logs.data_file_there[diver] = true;
  clear_reader_messages();
  const DataRead result = read_dive_data_file(diver);
  add_reader_messages(output);  // a warning about damage: the log as read goes on
  return result == DataRead::READ ? ExitStatus::DONE : ExitStatus::DIVE_DATA_NOT_READ;
}

ExitStatus read_diver_logs(LogsAsRead& logs, CommandOutput& output) {
  for (int diver = 0; diver < DIVER_CAPACITY; ++diver) {
    const ExitStatus status = read_diver_log(diver, logs, output);
    if (status != ExitStatus::DONE) return status;
  }
  return one_file_refused(output);
}

int diver_named(const std::string& wanted) {
  for (int diver = 0; diver < DIVER_CAPACITY; ++diver)
    if (utf8_of_cp437(logbook.divers[diver].diver_name, NAME_SIZE) == wanted) return diver;
  // The name a header gives the diver, which the logbook shows: only the
  // first word of each file that can be read is looked at.
  for (int diver = 0; diver < DIVER_CAPACITY; ++diver) {
    char name[DATA_FILE_NAME_SIZE];
    data_file_name(logbook.divers[diver].diver_name, name);
    std::string bytes, why;
    if (!read_regular_file(name, bytes, why, NAME_SIZE + 1)) continue;
    const std::string header = bytes.substr(0, bytes.find_first_of(" \t\r\n"));
    if (!header.empty() && utf8_of_cp437(header) == wanted) return diver;
  }
  return -1;
}

ExitStatus refuse_unknown_diver(const std::string& name, CommandOutput& output) {
  output.err += "tavro: there is no diver '" + name + "'; the divers are '" +
                utf8_of_cp437(logbook.divers[0].diver_name, NAME_SIZE) + "' and '" +
                utf8_of_cp437(logbook.divers[1].diver_name, NAME_SIZE) + "'\n";
  return ExitStatus::USAGE_ERROR;
}

ExitStatus with_logbook_open(const LogbookOpening& opening, CommandOutput& output,
                             const LogbookWork& work) {
  reset_for_command();
  LogsAsRead logs{};
  logs.diver = -1;
  ExitStatus status = open_logbook(opening, logs, output);
  if (status == ExitStatus::DONE) status = work(logs);
  unlock_logbook();
  return status;
}

OldLog keep_old_log(const std::string& data_file, CommandOutput& output) {
  OldLog old{ExitStatus::DONE, false, data_file + BACKUP_SUFFIX};
  if (!name_taken(data_file)) return old;
  const std::string shown = utf8_of_cp437(data_file);
  std::string bytes, why;
  if (!read_regular_file(data_file, bytes, why)) {
    output.err += "tavro: cannot read " + shown + " (" + why + "); nothing was changed\n";
    old.status = ExitStatus::DIVE_DATA_NOT_READ;
    return old;
  }
  // The backup is the program's own file: a link planted at its name is
  // replaced by a plain file, never written through.
  struct stat status {};
  if (lstat(old.backup.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
    output.err += "tavro: '" + utf8_of_cp437(old.backup) +
                  "' was a link; it is replaced by a plain file, its target left as it is\n";
  mode_t mode = 0666;
  if (stat(data_file.c_str(), &status) == 0) mode = status.st_mode & 0666;
  const FileReplaced saved = replace_own_file(old.backup.c_str(), bytes.data(), bytes.size(), mode);
  if (!content_in_place(saved.outcome)) {
    output.err += "tavro: cannot write the backup '" + utf8_of_cp437(old.backup) + "' (" +
                  std::strerror(saved.error) + "); '" + shown + "' is left as it was\n";
    old.status = ExitStatus::OUTPUT_NOT_WRITTEN;
    return old;
  }
  old.kept = true;
  return old;
}
