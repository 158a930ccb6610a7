#include "table_editor/tables_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "access/logbook_writing.h"
#include "console/console.h"
#include "core/cp437.h"
#include "core/logbook.h"
#include "files/config_file.h"
#include "files/safe_file.h"
#include "table_editor/table_editor.h"
#include "tables/dive_tables.h"
#include "tables/table_text.h"

namespace {

// Where main.cpp gives no terminal (the tests), the console's backend is
// there already.
bool backend_already_open() {
  return true;
}
void backend_left_open() {}

std::string saved_message;

bool save_tables(const DiveTables& tables, const bool write[3], char* message, int size) {
  std::string done;
  std::string failed;
  for (int k = 1; k <= 3; ++k) {
    if (!write[k - 1]) continue;
    char name[TABLE_FILE_NAME_SIZE];
    table_file_name(logbook.table_name, k, name);
    static char text[TABLE_TEXT_SIZE];
    const int length = table_file_text(tables, k, text, sizeof text);
    hold_termination();
    const FileReplaced result = length < 0
                                    ? FileReplaced{FileReplace::WRITE_FAILED, EFBIG}
                                    : replace_file(name, text, static_cast<std::size_t>(length));
    release_termination();
    if (content_in_place(result.outcome)) {
      done += std::string(done.empty() ? "" : ", ") + name;
    } else if (failed.empty()) {
      failed = std::string(name) + " not saved (" + std::strerror(result.error) +
               (result.outcome == FileReplace::REWRITE_FAILED
                    ? "; it may hold neither the old nor the new)"
                    : "; left as it was)");
    }
  }
  std::string text = done.empty() ? "" : "Saved " + done + ".";
  if (!failed.empty()) text += (text.empty() ? "" : " ") + failed;
  std::snprintf(message, static_cast<std::size_t>(size), "%s", text.c_str());
  saved_message = text;
  return failed.empty();
}

// Reads Table k into dive_tables and says how its file stood.
void read_table_for_editor(int k, TableSource& source) {
  char name[TABLE_FILE_NAME_SIZE];
  table_file_name(logbook.table_name, k, name);
  std::snprintf(source.file_name, sizeof source.file_name, "%s", name);
  source.note[0] = '\0';
  struct stat status {};
  if (stat(name, &status) != 0 && errno == ENOENT) {
    source.state = TableFileState::MISSING;
    return;
  }
  clear_reader_messages();
  TableRead (*const readers[3])() = {read_table1, read_table2, read_table3};
  const TableRead result = readers[k - 1]();
  if (result == TableRead::READ) {
    source.state = TableFileState::READ;
    return;
  }
  source.state = TableFileState::UNREADABLE;
  std::string where = name;
  // Where the reader stopped, in a file it could open (a pipe or a device it
  // refuses is not read here either).
  const int line = table_read_record(k).stop_line;
  if (line != 0) where += ":" + std::to_string(line);
  std::string message;
  for (const std::string& m : reader_messages()) message += (message.empty() ? "" : " ") + m;
  // The messages come back as UTF-8; the screen takes code page 437.
  std::string shown;
  if (!cp437_of_utf8(message, shown)) shown = message;
  std::snprintf(source.note, sizeof source.note, "%s: %s", where.c_str(), shown.c_str());
}

ExitStatus edit_locked(CommandOutput& output) {
  static TableEditorSetup setup;
  setup = TableEditorSetup{};
  setup.tables = &dive_tables;
  setup.save = save_tables;
  for (int k = 1; k <= 3; ++k) read_table_for_editor(k, setup.sources[k - 1]);
  saved_message.clear();

  normal_video();
  clear_screen();
  if (!command_terminal.open()) return ExitStatus::NO_TERMINAL;
  const TableEditorEnd end = run_table_editor(setup);
  command_terminal.close();
  if (!saved_message.empty()) output.out += "tavro tables: " + utf8_of_cp437(saved_message) + "\n";
  if (end == TableEditorEnd::INPUT_ENDED) {
    output.err += "tavro tables: the input ended; changes not saved were dropped\n";
    return ExitStatus::NOT_ALL_DONE;
  }
  return ExitStatus::DONE;
}

}  // namespace

CommandTerminal command_terminal = {backend_already_open, backend_left_open};

ExitStatus edit_tables(CommandOutput& output) {
  const ExitStatus status =
      with_logbook_open(LogbookOpening{LogbookChange::TABLE_FILES, false}, output,
                        [&](const LogsAsRead&) { return edit_locked(output); });
  if (status == ExitStatus::CONFIGURATION_OR_SAVE_FAILED && !name_taken(CONFIGURATION_FILE_NAME))
    output.err += "tavro: to begin a logbook here: tavro init DIVER1 DIVER2\n";
  return status;
}
