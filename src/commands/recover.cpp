#include "commands/recover.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "access/logbook_writing.h"
#include "core/dive_fields.h"
#include "core/logbook.h"
#include "files/dive_data_file.h"
#include "files/recovery_file.h"
#include "files/safe_file.h"

namespace {

struct RecoveryFile {
  std::string path;
  time_t written;
};

// One diver of the logbook: the log as its data file holds it, and the
// recovery files of that data file.
struct DiverState {
  std::string name;       // as the log names the diver
  std::string data_file;  // the file a save writes
  bool data_file_there;
  DiverLog log;
  std::vector<RecoveryFile> recovery_files;  // the newest first
};

std::string local_time(time_t when) {
  struct tm parts {};
  char text[32] = "";
  if (localtime_r(&when, &parts) != nullptr)
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
  return text;
}

// The recovery files of a data file, beside it and in the state directory,
// the newest first.
std::vector<RecoveryFile> recovery_files_of(const char* data_file) {
  std::vector<RecoveryFileFound> found(
      static_cast<std::size_t>(find_recovery_files(data_file, nullptr, 0)));
  found.resize(static_cast<std::size_t>(
      std::min<int>(find_recovery_files(data_file, found.data(), static_cast<int>(found.size())),
                    static_cast<int>(found.size()))));
  std::vector<RecoveryFile> files;
  for (const RecoveryFileFound& file : found)
    files.push_back(RecoveryFile{file.path, file.written.tv_sec});
  return files;
}

// Each diver as the logs were read: a diver without a data file has no dives.
std::vector<DiverState> divers_as_read(const LogsAsRead& logs) {
  std::vector<DiverState> divers;
  for (int d = 0; d < DIVER_CAPACITY; ++d) {
    DiverState state;
    state.data_file_there = logs.data_file_there[d];
    state.log = logbook.divers[d];
    if (!state.data_file_there) state.log.dive_count = 0;
    state.name = std::string(state.log.diver_name, strnlen(state.log.diver_name, NAME_SIZE));
    char name[DATA_FILE_NAME_SIZE];
    data_file_name(state.log.diver_name, name);
    state.data_file = name;
    state.recovery_files = recovery_files_of(name);
    divers.push_back(state);
  }
  return divers;
}

// The numbers of the dives (1 for slot 0) in which two logs differ, a dive
// that only one of them has included.
std::vector<int> differing_dives(const DiverLog& log, const DiverLog& recovered) {
  std::vector<int> numbers;
  const int count = std::max(log.dive_count, recovered.dive_count);
  for (int slot = 0; slot < count && slot < DIVE_CAPACITY; ++slot) {
    const bool in_log = slot < log.dive_count;
    const bool in_recovered = slot < recovered.dive_count;
    if (in_log != in_recovered || !dives_equal(log.dives[slot], recovered.dives[slot]))
      numbers.push_back(slot + 1);
  }
  return numbers;
}

// A recovery file read as a log into the diver's slot; false, with why, when
// it cannot be read or looks damaged.
bool read_recovered(int diver, const std::string& path, DiverLog& recovered, std::string& why) {
  const DiverLog kept = logbook.divers[diver];
  bool damaged = false;
  clear_reader_messages();
  const DataRead read = read_dive_data_file_at(path.c_str(), diver, damaged);
  recovered = logbook.divers[diver];
  logbook.divers[diver] = kept;
  if (read != DataRead::READ) {
    why = "it cannot be read";
    return false;
  }
  if (damaged) {
    why = "it looks damaged";
    return false;
  }
  return true;
}

std::string describe(const DiverState& state, int diver, const RecoveryFile& file) {
  std::string line = utf8_of_cp437(state.name) + ": " + utf8_of_cp437(file.path) + ", written " +
                     local_time(file.written);
  DiverLog recovered;
  std::string why;
  if (!read_recovered(diver, file.path, recovered, why)) return line + "; " + why + "\n";
  const std::vector<int> numbers = differing_dives(state.log, recovered);
  const std::string log_name =
      utf8_of_cp437(state.data_file) + (state.data_file_there ? "" : ", which is not there");
  if (numbers.empty()) return line + ", the same dives as " + log_name + "\n";
  line += ", " + std::to_string(numbers.size()) +
          (numbers.size() == 1 ? " dive differs" : " dives differ") + " from " + log_name + ":";
  for (std::size_t i = 0; i < numbers.size(); ++i)
    line += (i == 0 ? " " : ", ") + std::to_string(numbers[i]);
  return line + "\n";
}

// Reads the logs as the open does, but without a lock: a list changes nothing.
ExitStatus list_recovery_files(CommandOutput& output) {
  reset_for_command();
  ExitStatus status = read_configuration_for_command(output);
  LogsAsRead logs{};
  if (status == ExitStatus::DONE) status = read_diver_logs(logs, output);
  if (status != ExitStatus::DONE) return status;
  const std::vector<DiverState> divers = divers_as_read(logs);
  bool any = false;
  for (int d = 0; d < static_cast<int>(divers.size()); ++d)
    for (const RecoveryFile& file : divers[d].recovery_files) {
      output.out += describe(divers[d], d, file);
      any = true;
    }
  if (!any) {
    output.out += "There are no recovery files of this logbook.\n";
  } else {
    output.out +=
        "tavro recover DIVER puts the diver's newest recovery file in place of the log.\n";
  }
  return ExitStatus::DONE;
}

ExitStatus restore_newest_recovery_file(const std::string& wanted, const LogsAsRead& logs,
                                        CommandOutput& output) {
  const std::vector<DiverState> divers = divers_as_read(logs);
  int diver = -1;
  for (int d = 0; d < static_cast<int>(divers.size()); ++d)
    if (utf8_of_cp437(divers[d].name) == wanted) diver = d;
  if (diver < 0) {
    output.err += "tavro: there is no diver '" + wanted + "'; the divers are '" +
                  utf8_of_cp437(divers[0].name) + "' and '" + utf8_of_cp437(divers[1].name) + "'\n";
    return ExitStatus::USAGE_ERROR;
  }
  const DiverState& state = divers[diver];
  if (state.recovery_files.empty()) {
    output.err += "tavro: there is no recovery file of diver '" + wanted + "'\n";
    return ExitStatus::NOT_ALL_DONE;
  }
  const std::string& from = state.recovery_files[0].path;
  const std::string shown_from = utf8_of_cp437(from);
  DiverLog recovered;
  std::string why;
  std::string bytes;
  if (!read_recovered(diver, from, recovered, why) || !read_regular_file(from, bytes, why)) {
    output.err += "tavro: " + shown_from + " is not put in place: " + why + "\n";
    return ExitStatus::DIVE_DATA_NOT_READ;
  }
  const std::string shown_log = utf8_of_cp437(state.data_file);
  const OldLog old = keep_old_log(state.data_file, output);
  if (old.status != ExitStatus::DONE) return old.status;
  const FileReplaced written = replace_file(state.data_file.c_str(), bytes.data(), bytes.size());
  if (!content_in_place(written.outcome)) {
    output.err += "tavro: cannot write " + shown_log + " (" + std::strerror(written.error) + ")" +
                  (old.kept ? "; the old log is in " + utf8_of_cp437(old.backup) : "") + "; " +
                  shown_from + " stays\n";
    return ExitStatus::OUTPUT_NOT_WRITTEN;
  }
  if (::unlink(from.c_str()) != 0)
    output.err +=
        "tavro: warning: " + shown_from + " could not be removed (" + std::strerror(errno) + ")\n";
  output.out += shown_log + " now holds the log of " + shown_from;
  output.out += old.kept ? "; the old log is kept as " + utf8_of_cp437(old.backup) + ".\n" : ".\n";
  return ExitStatus::DONE;
}

}  // namespace

// Nothing is changed while the program, or another command, works on the
// logbook: the locks are taken before anything is read.
ExitStatus recover_command(const std::string& diver, CommandOutput& output) {
  if (diver.empty()) return list_recovery_files(output);
  return with_logbook_open(
      LogbookOpening{LogbookChange::DIVER_LOGS, false}, output,
      [&](const LogsAsRead& logs) { return restore_newest_recovery_file(diver, logs, output); });
}
