/*
 * Carries out two commands: one starts a logbook by writing a configuration file and the empty
 * table files, the other runs the table editor on the tables of an existing logbook. Each entry
 * point at the end resets the state, takes the lock, runs a body with many early returns and then
 * unlocks. Names arrive as UTF-8, are checked and stored as code page 437, and are turned back for
 * messages. The editor saves through a callback, save_tables, which leaves its wording in
 * saved_message for edit_locked to print once the terminal is closed.
 */
#include "commands/table_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "commands/table_check.h"
#include "console/console.h"
#include "console/cp437.h"
#include "core/logbook.h"
#include "core/text_input.h"
#include "files/config_file.h"
#include "files/logbook_lock.h"
#include "files/safe_file.h"
#include "screens/table_editor.h"
#include "tables/dive_tables.h"
#include "tables/table_text.h"

namespace {

// Where main.cpp gives no terminal (the tests), the console's backend is
// there already.
bool backend_already_open() {
  // Answering true lets edit_locked go straight on to the editor.
  return true;
}
void backend_left_open() {}

// ---- tavro init ----------------------------------------------------------------

// UTF-8 as code page 437, as the program shows and stores the bytes. False
// for bytes that are no UTF-8 or a character code page 437 does not have.
bool cp437_of_utf8(const std::string& text, std::string& cp437) {
  // On a false return this holds the characters converted before the bad one, so callers must not
  // use it then.
  cp437.clear();
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    int length = 1;
    char32_t c = b;
    // The lead byte gives the length and the top bits of the character. For C3 A9, length is 2 and
    // c starts as 3; the loop below makes it (3 << 6) | 0x29 = 0xE9, an e with acute accent.
    if (b >= 0xF0 && b < 0xF8) {
      length = 4;
      c = b & 0x07;
    } else if (b >= 0xE0) {
      length = 3;
      c = b & 0x0F;
    } else if (b >= 0xC2 && b < 0xE0) {
      length = 2;
      c = b & 0x1F;
    } else if (b >= 0x80) {
      // Reached by 0x80 to 0xC1: continuation bytes without a lead, and C0 and C1, which could
      // only begin an overlong form of an ASCII character.
      return false;
    }
    // Tested before the loop, which would otherwise read past the end of a text cut off inside a
    // character.
    if (i + static_cast<std::size_t>(length) > text.size()) return false;
    for (int k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    const int code = cp437_from_unicode(c);
    // Code 0 is refused too, so the result holds no NUL and its c_str() is the whole text.
    if (code <= 0) return false;
    cp437 += static_cast<char>(code);
    i += static_cast<std::size_t>(length);
  }
  return true;
}

// A name as tavro.cfg can hold it: one token of code page 437 that the
// reader takes. Empty when it is fine, else why not.
std::string name_fault(const std::string& name, bool is_table, std::string& cp437) {
  // Fills cp437 as a side effect; callers use it only once the returned fault is empty.
  if (!cp437_of_utf8(name, cp437)) return "has a character that the logbook cannot show";
  if (cp437.empty()) return "is empty";
  for (const char c : cp437)
    if (is_scan_space(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) < 32)
      return "holds a blank or a control character";
  // Zero-filled and one byte larger than what is copied, so it is terminated even when the name is
  // cut. The length passed on is that of the whole name, which lets a name too long for holder be
  // recognised.
  char holder[NAME_SIZE] = {};
  std::strncpy(holder, cp437.c_str(), NAME_SIZE - 1);
  const int length = static_cast<int>(cp437.size());
  const NameCheck check = is_table ? check_table_name(holder, length) : check_name(holder, length);
  if (check == NameCheck::TOO_LONG)
    return "is longer than " + std::to_string(NAME_SIZE - 1) + " characters";
  if (check != NameCheck::OK) return "cannot be the name of a file in this directory";
  return "";
}

// Looks at the name itself, not through a link, so a dangling link counts as existing. An error
// other than ENOENT counts as existing as well: init then leaves the name alone.
bool exists(const std::string& name) {
  struct stat status {};
  return lstat(name.c_str(), &status) == 0 || errno != ENOENT;
}

// The result of replace_file as a status and a message.
CommandStatus write_new_file(const std::string& name, const std::string& text,
                             CommandOutput& output) {
  // Cleared so that the message below cannot give the reason of some earlier failure.
  errno = 0;
  const FileReplace result = replace_file(name.c_str(), text.data(), text.size());
  // NOT_DURABLE counts as written, here as in save_tables.
  if (result == FileReplace::REPLACED || result == FileReplace::NOT_DURABLE)
    return CommandStatus::DONE;
  output.err +=
      "tavro: cannot write '" + utf8_of_cp437(name) + "' (" + std::strerror(errno) + ")\n";
  return result == FileReplace::NOT_REPLACED ? CommandStatus::FILE_EXISTS
                                             : CommandStatus::OUTPUT_NOT_WRITTEN;
}

// The lock, or the holder's message and the status.
// A warning that no lock could be had is passed on, and the command goes on.
bool take_lock(CommandOutput& output) {
  // Emptied first, so that output receives only what the locking had to say.
  clear_reader_messages();
  const bool locked = lock_logbook() == LogbookLock::LOCKED;
  add_reader_messages(output);
  return locked;
}

// Checks all names and the configuration file before the first write. The tables go before the
// configuration, because its presence is what marks the directory as a logbook and makes a later
// init refuse.
CommandStatus init_locked(const CommandLine& line, CommandOutput& output) {
  std::string divers[2];
  std::string table;
  const std::string given[2] = {line.diver, line.second_diver};
  for (int d = 0; d < 2; ++d) {
    const std::string fault = name_fault(given[d], false, divers[d]);
    if (!fault.empty()) {
      output.err += "tavro: the diver name '" + given[d] + "' " + fault + "; nothing was written\n";
      return CommandStatus::USAGE_ERROR;
    }
  }
  // Compared after conversion, in the form the configuration will hold.
  if (divers[0] == divers[1]) {
    output.err += "tavro: the two divers need names of their own; nothing was written\n";
    return CommandStatus::USAGE_ERROR;
  }
  const std::string table_fault = name_fault(line.table_name, true, table);
  if (!table_fault.empty()) {
    output.err += "tavro: the table name '" + line.table_name + "' " + table_fault +
                  "; nothing was written\n";
    return CommandStatus::USAGE_ERROR;
  }
  if (exists(CONFIGURATION_FILE_NAME)) {
    output.err += std::string("tavro: ") + CONFIGURATION_FILE_NAME +
                  " exists already: this directory has a logbook; nothing was written\n";
    return CommandStatus::FILE_EXISTS;
  }

  // Static storage starts zeroed, which gives the empty tables without a filling step.
  static DiveTables empty;
  // An entry stays empty for a table that was kept, so undoing removes only what this run made. If
  // Table 2 existed already, a failure at the configuration unlinks Tables 1 and 3 and leaves 2.
  std::string written[3];
  std::string kept;
  for (int k = 1; k <= 3; ++k) {
    char name[TABLE_FILE_NAME_SIZE];
    table_file_name(table.c_str(), k, name);
    if (exists(name)) {
      kept += std::string(kept.empty() ? "" : ", ") + utf8_of_cp437(name);
      continue;
    }
    static char text[TABLE_TEXT_SIZE];
    const int length = table_file_text(empty, k, text, sizeof text);
    const CommandStatus status =
        write_new_file(name, std::string(text, static_cast<std::size_t>(length)), output);
    if (status != CommandStatus::DONE) {
      // What was written so far goes again: nothing is left half made.
      for (const std::string& done : written)
        if (!done.empty()) unlink(done.c_str());
      output.err += "tavro: nothing was written\n";
      return status;
    }
    written[k - 1] = name;
  }
  // Written as code page 437 bytes, not as the UTF-8 that was typed.
  const std::string configuration =
      "TABLE: " + table + "\nDIVER: " + divers[0] + "\nDIVER: " + divers[1] + "\n";
  const CommandStatus status = write_new_file(CONFIGURATION_FILE_NAME, configuration, output);
  if (status != CommandStatus::DONE) {
    // Left behind, these tables would be reported as kept by the next init.
    for (const std::string& done : written)
      if (!done.empty()) unlink(done.c_str());
    output.err += "tavro: nothing was written\n";
    return status;
  }

  output.out += std::string("Wrote ") + CONFIGURATION_FILE_NAME + " for the divers '" +
                utf8_of_cp437(divers[0]) + "' and '" + utf8_of_cp437(divers[1]) + "'";
  std::string made;
  for (const std::string& done : written)
    if (!done.empty()) made += std::string(made.empty() ? "" : ", ") + utf8_of_cp437(done);
  if (!made.empty()) output.out += " and the empty tables " + made;
  output.out += ".\n";
  if (!kept.empty()) output.out += "Kept the table files that exist already: " + kept + ".\n";
  output.out +=
      "Next:\n"
      "  tavro tables   type in the three tables of your dive table set\n"
      "  tavro check    check them\n"
      "  tavro          the logbook (it offers to begin each diver's log)\n";
  return CommandStatus::DONE;
}

// ---- tavro tables --------------------------------------------------------------

std::string saved_message;

// Tries each table marked in write, going on after a failure, and returns true when none failed,
// also when none was marked. Only the first failure is worded.
bool save_tables(const DiveTables& tables, const bool write[3], char* message, int size) {
  std::string done;
  std::string failed;
  for (int k = 1; k <= 3; ++k) {
    if (!write[k - 1]) continue;
    char name[TABLE_FILE_NAME_SIZE];
    table_file_name(logbook.table_name, k, name);
    static char text[TABLE_TEXT_SIZE];
    const int length = table_file_text(tables, k, text, sizeof text);
    errno = 0;
    // Held for one table at a time: a termination signal can take effect between two tables, but
    // not inside a replacement.
    hold_termination();
    // A negative length means there is no text to write; it counts as a failed write and the old
    // file is not touched.
    const FileReplace result = length < 0
                                   ? FileReplace::WRITE_FAILED
                                   : replace_file(name, text, static_cast<std::size_t>(length));
    // Taken before release_termination, whose own work could change errno.
    const int why = errno;
    release_termination();
    if (result == FileReplace::REPLACED || result == FileReplace::NOT_DURABLE) {
      done += std::string(done.empty() ? "" : ", ") + name;
    } else if (failed.empty()) {
      failed = std::string(name) + " not saved (" + std::strerror(why) +
               (result == FileReplace::REWRITE_FAILED ? "; it may hold neither the old nor the new)"
                                                      : "; left as it was)");
    }
  }
  std::string text = done.empty() ? "" : "Saved " + done + ".";
  if (!failed.empty()) text += (text.empty() ? "" : " ") + failed;
  // Cuts the text to the editor's buffer; saved_message keeps it whole.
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
  // Follows links, unlike exists, so a dangling link is MISSING here. Any other stat failure goes
  // on to the reader, which then supplies the reason.
  if (stat(name, &status) != 0 && errno == ENOENT) {
    source.state = TableFileState::MISSING;
    return;
  }
  // Without this the note could carry messages from the table read before.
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
  const bool opened =
      result != TableRead::TABLE1_NOT_OPENED && result != TableRead::TABLE2_OR_3_NOT_OPENED;
  const int line = opened ? table_reader_stop_line(name, k) : 0;
  if (line != 0) where += ":" + std::to_string(line);
  std::string message;
  for (const std::string& m : reader_messages()) message += (message.empty() ? "" : " ") + m;
  // The messages come back as UTF-8; the screen takes code page 437.
  std::string shown;
  // A failed conversion leaves only part of the text in shown, so the whole message replaces it
  // unconverted.
  if (!cp437_of_utf8(message, shown)) shown = message;
  std::snprintf(source.note, sizeof source.note, "%s: %s", where.c_str(), shown.c_str());
}

CommandStatus edit_locked(CommandOutput& output) {
  // Comes before the table reads, which build their file names from logbook.table_name.
  const CommandStatus configuration = read_configuration_for_command(output);
  if (configuration != CommandStatus::DONE) {
    // The hint is for a directory without a configuration, not for one whose configuration could
    // not be read.
    if (!exists(CONFIGURATION_FILE_NAME))
      output.err += "tavro: to begin a logbook here: tavro init DIVER1 DIVER2\n";
    return configuration;
  }
  static TableEditorSetup setup;
  // The static object outlives the call, so anything from an earlier run is wiped here.
  setup = TableEditorSetup{};
  setup.tables = &dive_tables;
  setup.save = save_tables;
  for (int k = 1; k <= 3; ++k) read_table_for_editor(k, setup.sources[k - 1]);
  saved_message.clear();

  // Needed before clear_screen, which fills the cells with the current attribute.
  normal_video();
  clear_screen();
  if (!command_terminal.open()) return CommandStatus::NO_TERMINAL;
  const TableEditorEnd end = run_table_editor(setup);
  command_terminal.close();
  // Printed after the close, and holding the last save alone, since save_tables overwrites it each
  // time.
  if (!saved_message.empty()) output.out += "tavro tables: " + utf8_of_cp437(saved_message) + "\n";
  // Saves made before the input ended still stand and have been reported above.
  if (end == TableEditorEnd::INPUT_ENDED) {
    output.err += "tavro tables: the input ended; changes not saved were dropped\n";
    return CommandStatus::INPUT_ENDED;
  }
  return CommandStatus::DONE;
}

}  // namespace

CommandTerminal command_terminal = {backend_already_open, backend_left_open};

// The work sits in init_locked so that each of its early returns still passes the unlock here.
CommandStatus init_logbook_here(const CommandLine& line, CommandOutput& output) {
  reset_for_command();
  if (!take_lock(output)) return CommandStatus::LOGBOOK_IN_USE;
  const CommandStatus status = init_locked(line, output);
  unlock_logbook();
  return status;
}

// The lock spans the whole session, from reading the tables to the last save, so what the editor
// loaded stays current against other holders of the lock.
CommandStatus edit_tables(CommandOutput& output) {
  reset_for_command();
  if (!take_lock(output)) return CommandStatus::LOGBOOK_IN_USE;
  const CommandStatus status = edit_locked(output);
  unlock_logbook();
  return status;
}
