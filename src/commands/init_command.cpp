/*
 * Begins a logbook in the current directory: it checks the two diver names and the table name,
 * then writes the missing table files and last tavro.cfg. The order matters, because tavro.cfg
 * marks a directory as having a logbook and so must not appear before its tables. Names are held
 * in code page 437, the form the files take, and turned back to UTF-8 for messages. If a write
 * fails, the table files made by this run are unlinked, while those that were there before stay.
 */
#include "commands/init_command.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "access/logbook_writing.h"
#include "core/cp437.h"
#include "core/logbook.h"
#include "core/text_input.h"
#include "files/config_file.h"
#include "files/safe_file.h"
#include "tables/dive_tables.h"
#include "tables/table_text.h"

namespace {

// A name as tavro.cfg can hold it: one token of code page 437 that the
// reader takes. Empty when it is fine, else why not.
std::string name_fault(const std::string& name, bool is_table, std::string& cp437) {
  if (!cp437_of_utf8(name, cp437)) return "has a character that the logbook cannot show";
  if (cp437.empty()) return "is empty";
  // A blank would end the token early. The cast matters for characters above 127: as a signed
  // char, 0x82 is -126 and would pass for a control character.
  for (const char c : cp437)
    if (is_scan_space(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) < 32)
      return "holds a blank or a control character";
  // The copy may be cut to NAME_SIZE - 1 bytes, its last byte staying 0, but length is that of the
  // whole name, so the check can still tell that it is too long.
  char holder[NAME_SIZE] = {};
  std::strncpy(holder, cp437.c_str(), NAME_SIZE - 1);
  const int length = static_cast<int>(cp437.size());
  const NameCheck check = is_table ? check_table_name(holder, length) : check_name(holder, length);
  if (check == NameCheck::TOO_LONG)
    return "is longer than " + std::to_string(NAME_SIZE - 1) + " characters";
  if (check != NameCheck::OK) return "cannot be the name of a file in this directory";
  return "";
}

// The result of replace_file as a status and a message.
ExitStatus write_new_file(const std::string& name, const std::string& text, CommandOutput& output) {
  const FileReplaced written = replace_file(name.c_str(), text.data(), text.size());
  if (content_in_place(written.outcome)) return ExitStatus::DONE;
  output.err +=
      "tavro: cannot write '" + utf8_of_cp437(name) + "' (" + std::strerror(written.error) + ")\n";
  return written.outcome == FileReplace::NOT_REPLACED ? ExitStatus::FILE_EXISTS
                                                      : ExitStatus::OUTPUT_NOT_WRITTEN;
}

ExitStatus init_locked(const CommandLine& line, CommandOutput& output) {
  std::string divers[2];
  std::string table;
  const std::string given[2] = {line.diver, line.second_diver};
  for (int d = 0; d < 2; ++d) {
    const std::string fault = name_fault(given[d], false, divers[d]);
    if (!fault.empty()) {
      output.err += "tavro: the diver name '" + given[d] + "' " + fault + "; nothing was written\n";
      return ExitStatus::USAGE_ERROR;
    }
  }
  // Compared after the conversion, since these are the bytes that go into tavro.cfg.
  if (divers[0] == divers[1]) {
    output.err += "tavro: the two divers need names of their own; nothing was written\n";
    return ExitStatus::USAGE_ERROR;
  }
  const std::string table_fault = name_fault(line.table_name, true, table);
  if (!table_fault.empty()) {
    output.err += "tavro: the table name '" + line.table_name + "' " + table_fault +
                  "; nothing was written\n";
    return ExitStatus::USAGE_ERROR;
  }
  if (name_taken(CONFIGURATION_FILE_NAME)) {
    output.err += std::string("tavro: ") + CONFIGURATION_FILE_NAME +
                  " exists already: this directory has a logbook; nothing was written\n";
    return ExitStatus::FILE_EXISTS;
  }

  // Static storage starts zeroed and nothing here fills it, so the tables are written with entries
  // of 0.
  static DiveTables empty;
  // The files made by this run; a name stays empty for a table that was there already or was not
  // reached. The undo goes by this list and so leaves kept files alone: if table 2 exists and
  // writing table 3 fails, only table 1 is unlinked.
  std::string written[3];
  std::string kept;
  for (int k = 1; k <= 3; ++k) {
    char name[TABLE_FILE_NAME_SIZE];
    table_file_name(table.c_str(), k, name);
    if (name_taken(name)) {
      kept += std::string(kept.empty() ? "" : ", ") + utf8_of_cp437(name);
      continue;
    }
    static char text[TABLE_TEXT_SIZE];
    const int length = table_file_text(empty, k, text, sizeof text);
    const ExitStatus status =
        write_new_file(name, std::string(text, static_cast<std::size_t>(length)), output);
    if (status != ExitStatus::DONE) {
      // What was written so far goes again: nothing is left half made.
      for (const std::string& done : written)
        if (!done.empty()) unlink(done.c_str());
      output.err += "tavro: nothing was written\n";
      return status;
    }
    written[k - 1] = name;
  }
  // For table T1 and divers ANN and BOB these are the lines TABLE: T1, DIVER: ANN and DIVER: BOB,
  // the divers in the order of the arguments.
  const std::string configuration =
      "TABLE: " + table + "\nDIVER: " + divers[0] + "\nDIVER: " + divers[1] + "\n";
  const ExitStatus status = write_new_file(CONFIGURATION_FILE_NAME, configuration, output);
  if (status != ExitStatus::DONE) {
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
  return ExitStatus::DONE;
}

}  // namespace

// The names and the existing files are checked inside the opening, together with the writes that
// depend on them.
ExitStatus init_logbook_here(const CommandLine& line, CommandOutput& output) {
  return with_logbook_open(LogbookOpening{LogbookChange::NEW_LOGBOOK, false}, output,
                           [&](const LogsAsRead&) { return init_locked(line, output); });
}
