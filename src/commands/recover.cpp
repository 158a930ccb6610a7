#include "commands/recover.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "access/logbook_writing.h"
#include "core/cp437.h"
#include "core/dive_fields.h"
#include "core/logbook.h"
#include "files/dive_data_file.h"
#include "files/recovery_file.h"
#include "files/safe_file.h"
#include "tables/table_text.h"

namespace {

struct RecoveryFile {
  int diver;  // the diver whose log it holds; -1 for the edits of a table
  int table;  // 1, 2 or 3 for a table file's edits, kept by tavro tables; else 0
  std::string path;
  timespec written;
  std::string kept_for;  // in the state directory: the data file's whole path
};

bool newer(const RecoveryFile& a, const RecoveryFile& b) {
  return a.written.tv_sec != b.written.tv_sec ? a.written.tv_sec > b.written.tv_sec
                                              : a.written.tv_nsec > b.written.tv_nsec;
}

// The recovery files of a diver's data file or of a table file, beside it
// and in the state directory, the newest first.
std::vector<RecoveryFile> recovery_files_of(int diver, int table, const std::string& data_file) {
  std::vector<RecoveryFileFound> found(
      static_cast<std::size_t>(find_recovery_files(data_file.c_str(), nullptr, 0)));
  const int count =
      find_recovery_files(data_file.c_str(), found.data(), static_cast<int>(found.size()));
  std::vector<RecoveryFile> files;
  for (int i = 0; i < count && i < static_cast<int>(found.size()); ++i) {
    const RecoveryFileFound& file = found[static_cast<std::size_t>(i)];
    files.push_back(RecoveryFile{diver, table, file.path, file.written, file.kept_for});
  }
  return files;
}

std::string local_time(time_t when) {
  struct tm parts {};
  char text[32] = "";
  if (localtime_r(&when, &parts) != nullptr)
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
  return text;
}

std::string shown(const RecoveryFile& file) {
  return utf8_of_path(file.path);
}

// ---- Reading a recovery file -------------------------------------------------------

struct Recovered {
  DataRead read;
  DataDamage damage;
  DiverLog log;
};

// A recovery file read as a log into the diver's slot, the slot left as it
// was. One too large for any log is read only where asked.
Recovered read_recovered(int diver, const RecoveryFile& file, bool read_when_too_large) {
  const DiverLog kept = logbook.divers[diver];
  Recovered recovered{};
  clear_reader_messages();
  recovered.read =
      read_dive_data_file_at(file.path.c_str(), diver, recovered.damage, read_when_too_large);
  recovered.log = logbook.divers[diver];
  logbook.divers[diver] = kept;
  return recovered;
}

// What is wrong with a recovery file: "" where nothing is.
std::string fault_of(const Recovered& recovered) {
  if (recovered.read != DataRead::READ) return "it cannot be read";
  switch (recovered.damage) {
    case DataDamage::NONE:
      return "";
    case DataDamage::IN_THE_LOG:
      return "it looks damaged";
    case DataDamage::AFTER_THE_END:
      return "it looks damaged (data after the log's end)";
    case DataDamage::TOO_LARGE:
      return "it looks damaged (larger than a log of " + std::to_string(DIVE_CAPACITY) +
             " dives can be)";
  }
  return "it looks damaged";
}

// ---- The list ----------------------------------------------------------------------

// A diver as the listing needs the diver: the log as the data file holds it,
// or why that cannot be read.
struct DiverState {
  std::string name;       // as the log names the diver, UTF-8
  std::string data_file;  // the file a save writes, code page 437
  bool data_file_there;
  std::string unreadable;  // why the data file cannot be read; "" where it can
  DiverLog log;
};

DiverState diver_state(int diver) {
  DiverState state;
  LogsAsRead logs{};
  CommandOutput said;
  if (read_diver_log(diver, logs, said) != ExitStatus::DONE) {
    state.unreadable = said.err.empty() ? "it cannot be read" : said.err;
    if (state.unreadable.rfind("tavro: ", 0) == 0) state.unreadable.erase(0, 7);
    while (!state.unreadable.empty() && state.unreadable.back() == '\n')
      state.unreadable.pop_back();
    std::replace(state.unreadable.begin(), state.unreadable.end(), '\n', ' ');
  }
  state.data_file_there = logs.data_file_there[diver];
  state.log = logbook.divers[diver];
  if (!state.data_file_there) state.log.dive_count = 0;
  state.name = utf8_of_cp437(state.log.diver_name, NAME_SIZE);
  char name[DATA_FILE_NAME_SIZE];
  data_file_name(state.log.diver_name, name);
  state.data_file = name;
  return state;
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

// Where and when a recovery file was written, after what it is of.
std::string where_and_when(const std::string& of, const RecoveryFile& file) {
  std::string line = of + ": " + shown(file);
  if (!file.kept_for.empty()) line += ", kept for " + utf8_of_path(file.kept_for);
  return line + ", written " + local_time(file.written.tv_sec);
}

// The edits of a table that tavro tables kept when it ended without saving
// them: it offers them itself.
std::string describe_table_edits(const RecoveryFile& file) {
  char name[TABLE_FILE_NAME_SIZE];
  table_file_name(logbook.table_name, file.table, name);
  return where_and_when("Table " + std::to_string(file.table) + " (" + utf8_of_path(name) + ")",
                        file) +
         "; tavro tables offers to load it\n";
}

std::string describe(const DiverState& state, const RecoveryFile& file) {
  std::string line = where_and_when(state.name, file);
  const Recovered recovered = read_recovered(file.diver, file, false);
  const std::string fault = fault_of(recovered);
  if (!fault.empty()) {
    line += "; " + fault;
    if (recovered.read == DataRead::READ)
      line += " (tavro recover " + state.name + " --force puts the log it holds in place)";
    return line + "\n";
  }
  const std::string log_name = utf8_of_cp437(state.data_file);
  // The listing needs the log to compare with: where it cannot be read, why.
  if (!state.unreadable.empty())
    return line + "; the dives that differ are not known: " + state.unreadable + "\n";
  const std::vector<int> numbers = differing_dives(state.log, recovered.log);
  const std::string compared = log_name + (state.data_file_there ? "" : ", which is not there");
  if (numbers.empty()) return line + ", the same dives as " + compared + "\n";
  line += ", " + std::to_string(numbers.size()) +
          (numbers.size() == 1 ? " dive differs" : " dives differ") + " from " + compared + ":";
  for (std::size_t i = 0; i < numbers.size(); ++i)
    line += (i == 0 ? " " : ", ") + std::to_string(numbers[i]);
  return line + "\n";
}

// Reads tavro.cfg and the logs as the open does, but without a lock: a list
// changes nothing. A data file that cannot be read leaves its diver's lines
// saying why.
ExitStatus list_recovery_files(CommandOutput& output) {
  reset_for_command();
  const ExitStatus status = read_configuration_for_command(output);
  if (status != ExitStatus::DONE) return status;
  std::vector<DiverState> divers;
  std::vector<RecoveryFile> files;
  clear_reader_messages();
  for (int d = 0; d < DIVER_CAPACITY; ++d) {
    divers.push_back(diver_state(d));
    const std::vector<RecoveryFile> of_diver = recovery_files_of(d, 0, divers.back().data_file);
    files.insert(files.end(), of_diver.begin(), of_diver.end());
  }
  const bool of_a_diver = !files.empty();
  for (int k = 1; k <= 3; ++k) {
    char name[TABLE_FILE_NAME_SIZE];
    table_file_name(logbook.table_name, k, name);
    const std::vector<RecoveryFile> of_table = recovery_files_of(-1, k, name);
    files.insert(files.end(), of_table.begin(), of_table.end());
  }
  add_reader_messages(output);  // about the state directory
  std::stable_sort(files.begin(), files.end(), newer);
  for (const RecoveryFile& file : files)
    output.out += file.table != 0 ? describe_table_edits(file) : describe(divers[file.diver], file);
  if (files.empty()) output.out += "There are no recovery files of this logbook.\n";
  if (of_a_diver)
    output.out +=
        "tavro recover DIVER puts the diver's newest recovery file in place of the log.\n";
  return ExitStatus::DONE;
}

// ---- Putting one in place -------------------------------------------------------------

// The names of the files, one after the other.
std::string names_of(const std::vector<RecoveryFile>& files) {
  std::string names;
  for (std::size_t i = 0; i < files.size(); ++i)
    names += (i == 0 ? "" : i + 1 == files.size() ? " and " : ", ") + shown(files[i]);
  return names;
}

// The older recovery files of the diver, once the newest is in place: they
// stay, or with --discard-older go after a question.
void older_files(const std::string& diver, const std::vector<RecoveryFile>& older, bool discard,
                 CommandOutput& output) {
  if (older.empty()) return;
  const std::string count =
      std::to_string(older.size()) +
      (older.size() == 1 ? " older recovery file of " : " older recovery files of ") + diver;
  if (!discard) {
    output.out += count + (older.size() == 1 ? " stays: " : " stay: ") + names_of(older) +
                  " (tavro recover " + diver + " --discard-older removes them).\n";
    return;
  }
  if (!ask_user("Remove the " + count + " (" + names_of(older) + ")? (y/N)", output)) {
    output.out += "The " + count + (older.size() == 1 ? " stays.\n" : " stay.\n");
    return;
  }
  std::vector<RecoveryFile> removed;
  for (const RecoveryFile& file : older) {
    if (::unlink(file.path.c_str()) == 0) {
      removed.push_back(file);
    } else {
      output.err += "tavro: warning: " + shown(file) + " could not be removed (" +
                    std::strerror(errno) + ")\n";
    }
  }
  if (!removed.empty()) output.out += "Removed " + names_of(removed) + ".\n";
}

ExitStatus restore_newest_recovery_file(const CommandLine& line, const LogsAsRead& logs,
                                        CommandOutput& output) {
  const std::string& wanted = line.diver;
  const int diver = logs.diver;
  if (diver < 0) return refuse_unknown_diver(wanted, output);
  char name[DATA_FILE_NAME_SIZE];
  data_file_name(logbook.divers[diver].diver_name, name);
  const std::string data_file = name;
  const std::vector<RecoveryFile> files = recovery_files_of(diver, 0, data_file);
  if (files.empty()) {
    output.err += "tavro: there is no recovery file of diver '" + wanted + "'\n";
    return ExitStatus::NOT_ALL_DONE;
  }
  const RecoveryFile& newest = files[0];
  const Recovered recovered = read_recovered(diver, newest, line.force);
  const std::string fault = fault_of(recovered);
  if (recovered.read != DataRead::READ || (!fault.empty() && !line.force)) {
    output.err += "tavro: " + shown(newest) + " is not put in place: " + fault;
    if (recovered.read == DataRead::READ) output.err += "; --force puts the log it holds in place";
    output.err += "\n";
    return ExitStatus::DIVE_DATA_NOT_READ;
  }
  // The log as the program reads it, written as a save writes it.
  static DataFileContent content;
  format_dive_log(recovered.log, content);
  if (content.overflowed) {
    output.err += "tavro: " + shown(newest) + " is not put in place: its log does not fit\n";
    return ExitStatus::INTERNAL_ERROR;
  }
  const std::string shown_log = utf8_of_cp437(data_file);
  const OldLog old = keep_old_log(data_file, output);
  if (old.status != ExitStatus::DONE) return old.status;
  const FileReplaced written = replace_file(data_file.c_str(), content.bytes, content.used);
  if (!content_in_place(written.outcome)) {
    output.err += "tavro: cannot write " + shown_log + " (" + std::strerror(written.error) + ")" +
                  (old.kept ? "; the old log is in " + utf8_of_cp437(old.backup) : "") + "; " +
                  shown(newest) + " stays\n";
    return ExitStatus::OUTPUT_NOT_WRITTEN;
  }
  if (::unlink(newest.path.c_str()) != 0)
    output.err += "tavro: warning: " + shown(newest) + " could not be removed (" +
                  std::strerror(errno) + ")\n";
  output.out += shown_log + " now holds the log of " + shown(newest);
  output.out += old.kept ? "; the old log is kept as " + utf8_of_cp437(old.backup) + ".\n" : ".\n";
  older_files(utf8_of_cp437(logbook.divers[diver].diver_name, NAME_SIZE),
              std::vector<RecoveryFile>(files.begin() + 1, files.end()), line.discard_older,
              output);
  return ExitStatus::DONE;
}

bool yes_answered(const char* line) {
  std::string answer(line);
  while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes" || answer == "YES";
}

bool ask_on_standard_streams(const std::string& question, CommandOutput& output) {
  std::fwrite(output.out.data(), 1, output.out.size(), stdout);
  std::fflush(stdout);
  output.out.clear();
  std::fprintf(stderr, "%s%s ", output.err.c_str(), question.c_str());
  std::fflush(stderr);
  output.err.clear();
  char answer[64];
  return std::fgets(answer, sizeof answer, stdin) != nullptr && yes_answered(answer);
}

}  // namespace

bool (*ask_user)(const std::string& question, CommandOutput& output) = ask_on_standard_streams;

// Nothing is changed while the program, or another command, works on the
// logbook: the locks are taken before anything is read.
ExitStatus recover_command(const CommandLine& line, CommandOutput& output) {
  if (line.diver.empty()) {
    if (line.force || line.discard_older) {
      output.err += "tavro: --force and --discard-older go with a diver: tavro recover DIVER\n";
      return ExitStatus::USAGE_ERROR;
    }
    return list_recovery_files(output);
  }
  LogbookOpening opening{LogbookChange::DIVER_LOG, false};
  opening.diver = line.diver;
  return with_logbook_open(opening, output, [&](const LogsAsRead& logs) {
    return restore_newest_recovery_file(line, logs, output);
  });
}
