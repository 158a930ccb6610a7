#include "commands/check_command.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/logbook.h"
#include "core/text_input.h"
#include "core/utf8.h"
#include "tables/dive_tables.h"
#include "tables/table_check.h"
#include "tables/table_text.h"

namespace {

// ---- The make of the files -------------------------------------------------------

// A finding at its line of a file: tavro.cfg or a table file.
struct Report {
  int file;  // CONFIGURATION, or the table 0, 1, 2
  int line;
  TableSeverity severity;
  std::string message;
};
constexpr int CONFIGURATION = -1;

// A row of a table in words, and what its numbers are.
std::string row_name(int table, int row) {
  if (table == 1 && row < 0) return "the depth row";
  if (table == 3) return "depth row " + std::to_string(row + 1);
  return std::string("row ") + static_cast<char>('A' + row);
}
std::string row_entries(int table, int row) {
  if (table == 1) return row < 0 ? "depths" : "times";
  return table == 2 ? "intervals" : "numbers";
}

std::string row_count_message(int table, const TableFileFault& f) {
  return row_name(table, f.row) + " has " + std::to_string(f.found) + " " +
         row_entries(table, f.row) + ", " + std::to_string(f.expected) + " expected";
}

std::string fault_message(int table, const TableFileFault& f) {
  switch (f.kind) {
    case TableFault::NONE:
      break;
    case TableFault::NOT_A_NUMBER:
      // Table 3 reads no letters between its rows that would stop it.
      return "'" + utf8_of_cp437(f.token) + "' is not a number" +
             (table == 3 ? "; it and every entry after it read as 0" : "");
    case TableFault::NUMBERS_TOO_FEW:
    case TableFault::NUMBERS_TOO_MANY:
      return row_count_message(table, f);
    case TableFault::NUMBERS_AFTER_TABLE: {
      if (table != 3) return row_count_message(table, f);
      const int extra = f.found - f.expected;
      return std::to_string(extra) + (extra == 1 ? " number" : " numbers") +
             " after the last depth row: a row has too many";
    }
    case TableFault::ENDS_IN_ROW:
      return "the file ends in " + row_name(table, f.row) + ", after " + std::to_string(f.found) +
             " of its " + std::to_string(f.expected) + " " + row_entries(table, f.row) +
             "; the missing ones read as 0";
    case TableFault::ENDS_BEFORE_ROW:
      return "the file ends before " + row_name(table, f.row);
    case TableFault::ENDS_IN_FIRST_LINE:
      return "the file ends before the first line is complete, after " + std::to_string(f.found) +
             " of its " + std::to_string(f.expected) + " letters";
  }
  return "";
}

// Table 3 has no letters between its rows: where they stand one to a line,
// a line that holds more or fewer numbers than a row is the row at fault,
// whatever the reader made of the numbers after it. A fault the reader
// found before the first such line is one of its own; any later one follows
// from that row.
void add_table3_line_faults(const TableReadRecord& record, std::vector<Report>& faults) {
  if (record.body_line_count != DEPTH_COLUMNS) return;
  std::vector<Report> by_line;
  for (int r = 0; r < DEPTH_COLUMNS; ++r) {
    const TableFileLine& line = record.body_lines[r];
    if (line.tokens != GROUP_COUNT + 1)
      by_line.push_back(Report{2, line.line, TableSeverity::ERROR,
                               "depth row " + std::to_string(r + 1) + " has " +
                                   std::to_string(line.tokens) + " numbers, " +
                                   std::to_string(GROUP_COUNT + 1) + " expected"});
  }
  if (by_line.empty()) return;
  if (!faults.empty() && faults[0].line < by_line[0].line)
    by_line.insert(by_line.begin(), faults[0]);
  faults = by_line;
}

// The faults in the make of table file k (0, 1, 2) at their lines.
std::vector<Report> structure_faults(int k) {
  const TableReadRecord& record = table_read_record(k + 1);
  std::vector<Report> faults;
  if (record.fault.kind != TableFault::NONE)
    faults.push_back(
        Report{k, record.fault.line, TableSeverity::ERROR, fault_message(k + 1, record.fault)});
  if (k == 2) add_table3_line_faults(record, faults);
  return faults;
}

// The line of the entry a finding stands at.
int finding_line(const TableFinding& f) {
  const TableCell& c = f.cell;
  const TableReadRecord& record = table_read_record(c.table);
  if (c.table == 1 && c.row < 0) return record.depth_line[c.column];
  if (c.table == 3 && c.column < 0) return record.depth_line[c.row];
  return record.entry_line[c.row][c.column];
}

// ---- tavro.cfg -----------------------------------------------------------------------

// Whether the text holds bytes beyond ASCII that together are well-formed
// UTF-8.
bool is_utf8_beyond_ascii(const std::string& text) {
  const bool beyond_ascii = std::any_of(
      text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  return beyond_ascii && is_utf8(text.data(), text.size());
}

// tavro.cfg is read as code page 437, as every file of the logbook. A name
// whose bytes are UTF-8 beyond ASCII was most likely typed in a UTF-8 editor
// and shows as other letters: each such name is a finding at its line,
// saying how the logbook reads it and which files it names: a note, for the
// files are found under the name's bytes all the same. Called once the file
// has been read, so its six words are in place.
std::vector<Report> configuration_findings() {
  std::string text;
  if (std::FILE* file = open_text_file(CONFIGURATION_FILE_NAME)) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    std::fclose(file);
  }
  struct Word {
    std::string text;
    int line;
  };
  std::vector<Word> words;
  int line = 1;
  for (std::size_t i = 0; i < text.size() && words.size() < 6;) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (is_scan_space(c)) {
      if (c == '\n') ++line;
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && !is_scan_space(static_cast<unsigned char>(text[end]))) ++end;
    words.push_back(Word{text.substr(i, end - i), line});
    i = end;
  }
  std::vector<Report> findings;
  for (std::size_t w = 1; w < words.size(); w += 2) {
    const std::string& name = words[w].text;
    if (!is_utf8_beyond_ascii(name)) continue;
    const bool table = w == 1;
    std::string files;
    if (table) {
      files =
          "its table files are '" + name + "1.tab', '" + name + "2.tab' and '" + name + "3.tab'";
    } else {
      files = "its data file is '" + name + ".dat'";
    }
    findings.push_back(Report{CONFIGURATION, words[w].line, TableSeverity::NOTE,
                              std::string(table ? "table" : "diver") + " name '" + name +
                                  "' is UTF-8, but tavro.cfg is read as code page 437: the "
                                  "logbook reads the name as '" +
                                  utf8_of_cp437(name) + "'; " + files});
  }
  return findings;
}

// ---- Reading the files ---------------------------------------------------------------

std::string table_file_of_logbook(int table) {
  char name[TABLE_FILE_NAME_SIZE];
  table_file_name(logbook.table_name, table, name);
  return name;
}

}  // namespace

ExitStatus check_table_set(CommandOutput& output) {
  reset_for_command();
  const ExitStatus configuration = read_configuration_for_command(output);
  if (configuration != ExitStatus::DONE) return configuration;
  std::vector<Report> reports = configuration_findings();
  std::string files[3];
  bool sound[3];
  for (int k = 0; k < 3; ++k) {
    files[k] = table_file_of_logbook(k + 1);
    clear_reader_messages();
    const TableRead result = read_table(k + 1);
    const TableReadRecord& record = table_read_record(k + 1);
    // A letter out of place that a fault in the make of the file explains
    // is reported as that fault, with the others.
    const bool explained = record.stop != TableStop::NONE && record.stop != TableStop::WRONG_LETTER;
    if (result != TableRead::READ && !explained) {
      // A letter out of place: the reader's message at the line where it
      // stopped. A file that cannot be opened is named in the message.
      const std::string where =
          record.stop_line != 0 ? utf8_of_cp437(files[k]) + ":" + std::to_string(record.stop_line)
                                : "tavro";
      for (const std::string& message : reader_messages())
        output.err += where + ": " + message + "\n";
      return table_not_read(k + 1);
    }
    const std::vector<Report> faults = structure_faults(k);
    sound[k] = faults.empty();
    reports.insert(reports.end(), faults.begin(), faults.end());
  }

  static TableFindings findings;
  check_tables(dive_tables,
               TablesToCheck{{sound[0], sound[1], sound[2]},
                             {&table_read_record(1), &table_read_record(2), &table_read_record(3)}},
               findings);
  for (int i = 0; i < findings.count; ++i) {
    const TableFinding& f = findings.found[i];
    char text[256];
    finding_text(f, text, sizeof text);
    reports.push_back(Report{f.cell.table - 1, finding_line(f), f.severity, text});
  }

  // The errors first, then the notes, each in file order.
  std::stable_sort(reports.begin(), reports.end(), [](const Report& a, const Report& b) {
    if (a.severity != b.severity) return a.severity == TableSeverity::ERROR;
    return a.file != b.file ? a.file < b.file : a.line < b.line;
  });
  bool errors = false;
  for (const Report& r : reports) {
    const bool error = r.severity == TableSeverity::ERROR;
    errors |= error;
    output.out += (r.file == CONFIGURATION ? std::string(CONFIGURATION_FILE_NAME)
                                           : utf8_of_cp437(files[r.file])) +
                  ":" + std::to_string(r.line) + (error ? ": error: " : ": note: ") + r.message +
                  "\n";
  }
  return errors ? ExitStatus::NOT_ALL_DONE : ExitStatus::DONE;
}
