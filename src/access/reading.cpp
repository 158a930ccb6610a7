#include "access/reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/cp437.h"
#include "core/logbook.h"
#include "core/report_sink.h"
#include "files/config_file.h"
#include "files/dive_data_file.h"
#include "files/recovery_file.h"
#include "tables/dive_tables.h"
#include "tables/table_text.h"

namespace {

std::vector<std::string> own_files;
std::vector<std::string> data_files;  // among them

void add_to(std::vector<std::string>& names, const std::string& name) {
  for (const std::string& known : names)
    if (known == name) return;
  names.push_back(name);
}

void add_own_file(const std::string& name) {
  add_to(own_files, name);
}

void add_data_files() {
  for (int diver = 0; diver < DIVER_CAPACITY; ++diver) {
    char name[DATA_FILE_NAME_SIZE];
    data_file_name(logbook.divers[diver].diver_name, name);
    add_own_file(name);
    add_to(data_files, name);
  }
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Whether the directory part of path is the logbook's directory; name gets
// the rest.
bool in_logbook_directory(const std::string& path, std::string& name) {
  const std::size_t slash = path.rfind('/');
  name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (slash == std::string::npos) return true;
  const std::string directory = slash == 0 ? "/" : path.substr(0, slash);
  char here[PATH_MAX], there[PATH_MAX];
  return realpath(".", here) != nullptr && realpath(directory.c_str(), there) != nullptr &&
         std::strcmp(here, there) == 0;
}

// The messages the readers gave since clear_reader_messages, in code page 437.
std::vector<std::string> collected;

// Errors and warnings are kept; start-up's account of its progress and its
// notices, worded for the start-up screen, are left out. A command never
// waits for a key, and asks no question: it answers as an ended input would.
void collect_line(ReportKind kind, const char* text) {
  if (kind == ReportKind::MESSAGE || kind == ReportKind::MESSAGE_IN_LINE) collected.push_back(text);
}
void collect_warning(const char* text) {
  collected.push_back(text);
}
Answer answer_as_ended(const char*) {
  return Answer::INPUT_ENDED;
}
const ReportSink COMMAND_REPORTS = {collect_line, collect_warning, answer_as_ended};

void add_message_lines(CommandOutput& output, const std::string& prefix) {
  for (const std::string& message : reader_messages()) output.err += prefix + message + "\n";
}

// Whether the data file can be opened as the reader opens it: a regular file
// for reading. Otherwise why not, in words, and whether it is missing (no
// such name at all), where the program offers to begin a new log; for a file
// that is there but cannot be read, the program refuses to start.
bool data_file_readable(const char* name, std::string& why, bool& missing) {
  missing = false;
  const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    struct stat own {};
    missing = error == ENOENT && lstat(name, &own) != 0;
    why = missing           ? "there is no such file"
          : error == ENOENT ? "it is a link that points nowhere"
                            : std::strerror(error);
    return false;
  }
  struct stat status {};
  const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  ::close(fd);
  if (!regular) why = "it is not a regular file";
  return regular;
}

}  // namespace

void reset_for_command() {
  logbook = Logbook{};
  dive_tables = DiveTables{};
  init_logbook();
  own_files.clear();
  data_files.clear();
}

const std::vector<std::string>& logbook_file_names() {
  return own_files;
}

std::string logbook_file_named(const std::string& path) {
  std::vector<std::string> own = own_files;
  for (const std::string& data_file : data_files) {
    own.push_back(data_file + BACKUP_SUFFIX);
    std::vector<RecoveryFileFound> found(
        static_cast<std::size_t>(find_recovery_files(data_file.c_str(), nullptr, 0)));
    const int count =
        find_recovery_files(data_file.c_str(), found.data(), static_cast<int>(found.size()));
    for (int i = 0; i < count && i < static_cast<int>(found.size()); ++i)
      own.push_back(found[static_cast<std::size_t>(i)].path);
  }
  std::string name;
  if (in_logbook_directory(path, name)) {
    for (const std::string& file : own)
      if (name == file) return file;
    for (const std::string& data_file : data_files)
      if (is_recovery_file_name(name.c_str(), data_file.c_str())) return name;
  }
  for (const std::string& file : own)
    if (same_file(path, file)) return file;
  return "";
}

void clear_reader_messages() {
  report_sink = COMMAND_REPORTS;
  collected.clear();
}

std::vector<std::string> reader_messages() {
  std::vector<std::string> messages;
  for (const std::string& message : collected) messages.push_back(utf8_of_cp437(message));
  return messages;
}

ExitStatus read_configuration_for_command(CommandOutput& output) {
  clear_reader_messages();
  add_own_file(CONFIGURATION_FILE_NAME);
  if (read_configuration_file() == ConfigRead::OK) {
    for (int table = 1; table <= 3; ++table) {
      char name[TABLE_FILE_NAME_SIZE];
      table_file_name(logbook.table_name, table, name);
      add_own_file(name);
    }
    add_data_files();
    return ExitStatus::DONE;
  }
  add_message_lines(output, std::string("tavro: ") + CONFIGURATION_FILE_NAME + ": ");
  return ExitStatus::CONFIGURATION_OR_SAVE_FAILED;
}

ExitStatus read_logbook_for_command(CommandOutput& output) {
  const ExitStatus configuration = read_configuration_for_command(output);
  if (configuration != ExitStatus::DONE) return configuration;

  // The reader would ask whether to begin a new diver for a file it cannot
  // open; a command never asks, so it ends as for data that cannot be read.
  for (int diver = 0; diver < DIVER_CAPACITY; ++diver) {
    const DiverLog& log = logbook.divers[diver];
    char name[DATA_FILE_NAME_SIZE];
    data_file_name(log.diver_name, name);
    std::string why;
    bool missing = false;
    if (!data_file_readable(name, why, missing)) {
      output.err += "tavro: cannot read the data file '" + utf8_of_cp437(name, sizeof name) +
                    "' of diver '" + utf8_of_cp437(log.diver_name, NAME_SIZE) + "': " + why +
                    (missing ? " (tavro without arguments begins a new log)\n"
                             : " (tavro without arguments refuses it too and ends with status 6, "
                               "changing nothing)\n");
      return ExitStatus::DIVE_DATA_NOT_READ;
    }
  }

  clear_reader_messages();
  const DataRead result = read_dive_data_files();
  add_data_files();  // under the names of the headers, which a save would write
  if (result != DataRead::READ) {
    const std::size_t before = output.err.size();
    add_message_lines(output, "tavro: ");
    if (output.err.size() == before) output.err += "tavro: the dive data could not be read\n";
    return ExitStatus::DIVE_DATA_NOT_READ;
  }
  // Warnings about damaged files: the logs as read stay and the command goes on.
  add_message_lines(output, "tavro: ");
  return ExitStatus::DONE;
}

ExitStatus read_tables_for_command(CommandOutput& output) {
  for (int table = 1; table <= 3; ++table) {
    clear_reader_messages();
    if (read_table(table) != TableRead::READ) {
      const std::size_t before = output.err.size();
      add_message_lines(output, "tavro: ");
      if (output.err.size() == before) output.err += "tavro: a table could not be read\n";
      return table_not_read(table);
    }
  }
  return ExitStatus::DONE;
}

void add_reader_messages(CommandOutput& output) {
  for (const std::string& message : reader_messages()) output.err += "tavro: " + message + "\n";
}

bool name_taken(const std::string& name) {
  struct stat status {};
  return lstat(name.c_str(), &status) == 0 || errno != ENOENT;
}

bool read_regular_file(const std::string& path, std::string& bytes, std::string& why,
                       std::size_t most) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    why = "it is not a regular file";
    ::close(fd);
    return false;
  }
  bytes.clear();
  bytes.reserve(static_cast<std::size_t>(status.st_size));  // grown as it comes, should it grow
  char buffer[65536];
  while (bytes.size() < most) {
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, most - bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}
