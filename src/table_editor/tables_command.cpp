#include "table_editor/tables_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "access/logbook_writing.h"
#include "console/console.h"
#include "core/cp437.h"
#include "core/logbook.h"
#include "files/config_file.h"
#include "files/file_identity.h"
#include "files/recovery_file.h"
#include "files/safe_file.h"
#include "screens/prompts.h"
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

// A table file as the editor found it, and what it holds now that the
// editor's save cannot tell from the tables.
struct TableFileAsRead {
  std::string name;  // code page 437, as tavro.cfg names it
  // The file as read or as last saved, to tell whether another program
  // changed it since: its identity and bytes.
  FileIdentity identity;
  std::string bytes;
  // What the file holds after the table's last entry (a note, such as the
  // demonstration tables' warning): written back after the table on a save.
  // Empty where there is nothing, or the file was not read whole.
  std::string tail;
  // The recovery file whose edits the editor opened on; "" for none. It goes
  // once the table is saved.
  std::string loaded;
  // The bytes last kept in a recovery file: kept once.
  std::string kept;
  // The reader's record of the file, kept here where a recovery file was
  // read after it.
  TableReadRecord record;
};

TableFileAsRead files[3];
TableEditorSetup setup;
std::string saved_message;

// A table's text as a save writes it: the table, then its file's own tail,
// which begins where the table's last line would end. Empty where the table
// does not fit its text.
std::string table_file_bytes(const DiveTables& tables, int k) {
  static char text[TABLE_TEXT_SIZE];
  const int length = table_file_text(tables, k, text, sizeof text);
  if (length < 0) return "";
  std::string bytes(text, static_cast<std::size_t>(length));
  const std::string& tail = files[k - 1].tail;
  if (!tail.empty() && bytes.back() == '\n') bytes.pop_back();
  return bytes + tail;
}

// Notes the file as it stands now, after a read or a save.
void note_file_as_it_is(TableFileAsRead& file, std::string bytes) {
  if (!identity_of_file(file.name.c_str(), file.identity)) file.identity = FileIdentity{};
  file.bytes = std::move(bytes);
}

// Whether to replace a table file that another program changed since the
// editor read it: the question on the editor's note row, answered only by a
// key pressed after it appeared.
Answer may_replace_changed_file(const TableFileAsRead& file) {
  if (!file_changed_since_read(file.name.c_str(), file.identity, file.bytes.data(),
                               file.bytes.size()))
    return Answer::YES;
  normal_video();
  move_cursor(1, TABLE_NOTE_ROW);
  print_coloured("%-*s", SCREEN_COLUMNS, "");
  move_cursor(1, TABLE_NOTE_ROW);
  std::string question =
      "'" + file.name + "' was changed by another program since it was read. Replace it? (Y/N) ";
  return ask_before_replacing(question.c_str());
}

bool save_tables(const DiveTables& tables, bool write[3], char* message, int size) {
  std::string done;
  std::string failed;
  for (int k = 1; k <= 3; ++k) {
    if (!write[k - 1]) continue;
    write[k - 1] = false;
    TableFileAsRead& file = files[k - 1];
    const char* name = file.name.c_str();
    const Answer replace = may_replace_changed_file(file);
    if (replace != Answer::YES) {
      if (failed.empty()) failed = file.name + " not saved: it stays as the other program left it";
      if (replace == Answer::INPUT_ENDED) break;
      continue;
    }
    const std::string bytes = table_file_bytes(tables, k);
    // A termination that comes meanwhile ends the program once the file is
    // in place and noted as saved, so that its edits are not kept as unsaved.
    hold_termination();
    const FileReplaced result = bytes.empty() ? FileReplaced{FileReplace::WRITE_FAILED, EFBIG}
                                              : replace_file(name, bytes.data(), bytes.size());
    if (content_in_place(result.outcome)) note_file_as_it_is(file, bytes);
    release_termination();
    if (content_in_place(result.outcome)) {
      write[k - 1] = true;
      done += std::string(done.empty() ? "" : ", ") + name;
      // The edits of a recovery file are in the table file now.
      if (!file.loaded.empty() && ::unlink(file.loaded.c_str()) == 0)
        done += " (" + std::string(path_on_screen(file.loaded.c_str()).text) + " removed)";
      file.loaded.clear();
    } else if (failed.empty()) {
      failed = std::string(name) + " not saved (" + std::strerror(result.error) +
               (result.outcome == FileReplace::REWRITE_FAILED
                    ? "; it may hold neither the old nor the new)"
                    : "; left as it was)");
    }
  }
  std::string text = done.empty() ? "" : "Saved " + done + ".";
  if (!failed.empty()) text += (text.empty() ? "" : " ") + failed + ".";
  std::snprintf(message, static_cast<std::size_t>(size), "%s", text.c_str());
  saved_message = text;
  return failed.empty();
}

// Reads Table k into dive_tables and says how its file stood.
void read_table_for_editor(int k, TableSource& source) {
  TableFileAsRead& file = files[k - 1];
  file = TableFileAsRead{};
  char name[TABLE_FILE_NAME_SIZE];
  table_file_name(logbook.table_name, k, name);
  file.name = name;
  std::snprintf(source.file_name, sizeof source.file_name, "%s", name);
  source.note[0] = '\0';
  source.record = nullptr;
  struct stat status {};
  if (stat(name, &status) != 0 && errno == ENOENT) {
    source.state = TableFileState::MISSING;
    note_file_as_it_is(file, "");
    return;
  }
  // The file's identity, then its bytes, before the reader reads it: a
  // change in between is a change since it was read, one after the bytes
  // counts too.
  if (!identity_of_file(name, file.identity)) file.identity = FileIdentity{};
  std::string bytes, why;
  if (!read_regular_file(name, bytes, why)) bytes.clear();
  file.bytes = bytes;
  clear_reader_messages();
  const TableRead result = read_table(k);
  const TableReadRecord& record = table_read_record(k);
  source.record = &record;
  if (result == TableRead::READ) {
    source.state = TableFileState::READ;
    if (record.table_end >= 0 && static_cast<std::size_t>(record.table_end) < bytes.size())
      file.tail = bytes.substr(static_cast<std::size_t>(record.table_end));
    return;
  }
  source.state = TableFileState::UNREADABLE;
  std::string where = name;
  // Where the reader stopped, in a file it could open (a pipe or a device it
  // refuses is not read here either).
  const int line = record.stop_line;
  if (line != 0) where += ":" + std::to_string(line);
  std::string message;
  for (const std::string& m : reader_messages()) message += (message.empty() ? "" : " ") + m;
  // The messages come back as UTF-8; the screen takes code page 437.
  std::string shown;
  if (!cp437_of_utf8(message, shown)) shown = message;
  std::snprintf(source.note, sizeof source.note, "%s: %s", where.c_str(), shown.c_str());
}

// ---- Edits kept and offered again -----------------------------------------------------

// Keeps the edits of each table that the editor has not saved in a recovery
// file of its table file; a line for each (code page 437, no line end).
std::vector<std::string> keep_unsaved_edits() {
  std::vector<std::string> lines;
  for (int k = 1; k <= 3; ++k) {
    if (!table_edits_unsaved(k)) continue;
    TableFileAsRead& file = files[k - 1];
    // A table in its file already (the save that a termination cut short
    // wrote it), or kept already, is not kept again.
    const std::string bytes = table_file_bytes(*setup.tables, k);
    if (bytes == file.bytes || bytes == file.kept) continue;
    char where[RECOVERY_PATH_SIZE];
    if (!bytes.empty() &&
        keep_recovery_file(file.name.c_str(), bytes.data(), bytes.size(), where)) {
      file.kept = bytes;
      lines.push_back("The unsaved edits of '" + file.name + "' are kept in '" +
                      path_on_screen(where).text + "' (tavro tables offers them).");
    } else {
      lines.push_back("ERROR: The unsaved edits of '" + file.name +
                      "' could not be kept anywhere!");
    }
  }
  return lines;
}

// A termination while the editor saves ends the program at once: the edits
// not saved are kept first, and the last screen says where. The status is
// that of an input that ended.
ExitStatus keep_edits_before_ending() {
  normal_video();
  move_cursor(1, TABLE_NOTE_ROW);
  for (const std::string& line : keep_unsaved_edits()) print_plain("%s\n", line.c_str());
  return ExitStatus::NOT_ALL_DONE;
}

// The edits that an earlier run kept in recovery files of the table files,
// the newest of each, loaded into the tables after a question. as_saved
// gets the tables as the files hold them.
void offer_kept_edits(DiveTables& as_saved) {
  RecoveryFileFound newest[3];
  bool any = false;
  for (int k = 0; k < 3; ++k) {
    newest[k] = RecoveryFileFound{};
    any |= find_recovery_files(files[k].name.c_str(), &newest[k], 1) > 0;
  }
  if (!any) return;
  normal_video();
  clear_screen();
  print_plain("Unsaved table edits of an earlier run:\n");
  for (int k = 0; k < 3; ++k)
    if (newest[k].path[0] != '\0') print_plain("  %s\n", path_on_screen(newest[k].path).text);
  if (!ask_yes_no("Unsaved table edits of an earlier run: load them?") || console_input_ended())
    return;
  as_saved = dive_tables;
  std::string loaded;
  std::string failed;
  for (int k = 0; k < 3; ++k) {
    if (newest[k].path[0] == '\0') continue;
    TableFileAsRead& file = files[k];
    // The record of the table file, for its numbers beyond 16 bits.
    file.record = table_read_record(k + 1);
    setup.sources[k].record = &file.record;
    const std::string shown = path_on_screen(newest[k].path).text;
    clear_reader_messages();
    if (read_table_at(k + 1, newest[k].path) == TableRead::READ) {
      file.loaded = newest[k].path;
      loaded += (loaded.empty() ? "" : ", ") + shown;
    } else {
      copy_table(dive_tables, as_saved, k + 1);  // the table as its file holds it
      failed += (failed.empty() ? "" : ", ") + shown;
    }
  }
  std::string note;
  if (!loaded.empty()) note = "The edits of " + loaded + " loaded: save them to keep them.";
  if (!failed.empty()) note += (note.empty() ? "" : " ") + failed + " cannot be read.";
  std::snprintf(setup.note, sizeof setup.note, "%s", note.c_str());
  setup.as_saved = &as_saved;
}

ExitStatus edit_locked(CommandOutput& output) {
  setup = TableEditorSetup{};
  setup.tables = &dive_tables;
  setup.save = save_tables;
  for (int k = 1; k <= 3; ++k) read_table_for_editor(k, setup.sources[k - 1]);
  saved_message.clear();

  normal_video();
  clear_screen();
  if (!command_terminal.open()) return ExitStatus::NO_TERMINAL;
  static DiveTables as_saved;
  offer_kept_edits(as_saved);
  TableEditorEnd end = TableEditorEnd::INPUT_ENDED;
  if (!console_input_ended()) {
    set_work_before_ending(keep_edits_before_ending);
    end = run_table_editor(setup);
    set_work_before_ending(nullptr);
  }
  const std::vector<std::string> kept =
      end == TableEditorEnd::INPUT_ENDED ? keep_unsaved_edits() : std::vector<std::string>{};
  command_terminal.close();
  if (!saved_message.empty()) output.out += "tavro tables: " + utf8_of_cp437(saved_message) + "\n";
  if (end == TableEditorEnd::INPUT_ENDED) {
    output.err += "tavro tables: the input ended";
    output.err += kept.empty() ? "; no edits were left unsaved\n" : "\n";
    for (const std::string& line : kept) output.err += utf8_of_cp437(line) + "\n";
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
