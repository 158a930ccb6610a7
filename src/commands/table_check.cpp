#include "commands/table_check.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/logbook.h"
#include "core/text_input.h"
#include "tables/dive_tables.h"
#include "tables/table_check.h"

namespace {

// ---- Where each entry stands -------------------------------------------------------

// The line of every entry of one table file, as the reader reads it, and the
// first fault of its structure.
struct TablePositions {
  bool opened = false;
  int letter_fault_line = 0;  // the letter check that failed, if one did
  int structure_line = 0;     // 0: none
  std::string structure_message;
  int depth_line[DEPTH_COLUMNS] = {};             // Tables 1 and 3
  int row_line[GROUP_COUNT] = {};                 // a row's letter (Tables 1, 2) or depth (3)
  int entry_line[GROUP_COUNT][GROUP_COUNT] = {};  // Table 1 [g][i], Table 2 [r][c], Table 3 [r][c]
};

// Reads a table file with the program's scanner, in the reader's order,
// noting the line where each item begins.
class Tracer {
 public:
  explicit Tracer(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    line_starts_.push_back(0);
    for (std::size_t i = 0; i < content.size(); ++i)
      if (content[i] == '\n') line_starts_.push_back(static_cast<long>(i) + 1);
    file_ = std::fopen(name.c_str(), "r");
  }
  ~Tracer() {
    if (file_ != nullptr) std::fclose(file_);
  }
  Tracer(const Tracer&) = delete;
  Tracer& operator=(const Tracer&) = delete;

  bool opened() const { return file_ != nullptr; }

  // A number as the reader reads it ("%d"); line is where it begins. When
  // none is there, false, and the stream stays where the reader's would.
  bool number(int& line) {
    line = line_here();
    int16_t value = 0;
    if (!scan_int16(file_, &value)) return false;
    last_line_ = line;
    return true;
  }

  // A letter as the reader reads it ("%1s"): the character or EOF.
  int letter(int& line) {
    line = line_here();
    const int c = scan_letter(file_);
    if (c != EOF) last_line_ = line;
    return c;
  }

  // The next character, left in the stream.
  int peek() {
    const int c = std::getc(file_);
    if (c != EOF) std::ungetc(c, file_);
    return c;
  }

  // The token at the current place (for a message), left in the stream.
  std::string token_here() {
    const long at = std::ftell(file_);
    std::string token;
    int c;
    while (token.size() < 20 && (c = std::getc(file_)) != EOF && !is_scan_space(c))
      token += static_cast<char>(c);
    std::fseek(file_, at, SEEK_SET);
    return token;
  }

  int last_line() const { return last_line_; }

 private:
  int line_here() {
    scan_skip_space(file_);
    const long at = std::ftell(file_);
    return static_cast<int>(std::upper_bound(line_starts_.begin(), line_starts_.end(), at) -
                            line_starts_.begin());
  }

  std::FILE* file_ = nullptr;
  std::vector<long> line_starts_;
  int last_line_ = 1;
};

// One row of numbers: where they stand, and the first fault of structure.
struct Row {
  std::string name;  // "row C", "the depth row", ...
  std::string what;  // "times", "depths", "intervals"
  int line;          // of the row's letter or first number
  bool last;         // the table's last row: what follows is not the table's
  bool letter_next;  // a group letter follows the row in the file
  bool rest_zero;    // a token that is no number leaves every later entry 0
};

void trace_row(Tracer& t, TablePositions& p, const Row& row, int* lines, int count) {
  for (int k = 0; k < count; ++k) {
    if (t.number(lines[k])) continue;
    lines[k] = t.last_line();
    if (p.structure_line != 0) continue;
    const int c = t.peek();
    if (c == EOF) {
      p.structure_line = t.last_line();
      p.structure_message = "the file ends in " + row.name + ", after " + std::to_string(k) +
                            " of its " + std::to_string(count) + " " + row.what +
                            "; the missing ones read as 0";
    } else if (std::isalpha(c) && (row.last || (row.letter_next && std::isupper(c)))) {
      p.structure_line = row.line != 0 ? row.line : lines[0];
      p.structure_message = row.name + " has " + std::to_string(k) + " " + row.what + ", " +
                            std::to_string(count) + " expected";
    } else {
      p.structure_line = lines[k];
      p.structure_message = "'";
      p.structure_message += utf8_of_cp437(t.token_here());
      p.structure_message += "' is not a number";
      if (row.rest_zero) p.structure_message += "; it and every entry after it read as 0";
    }
  }
}

bool trace_letter(Tracer& t, TablePositions& p, int expected, int& line) {
  const int c = t.letter(line);
  if (c == expected) return true;
  p.letter_fault_line = c == EOF ? t.last_line() : line;
  return false;
}

bool trace_head(Tracer& t, TablePositions& p) {
  for (int c = 0; c < GROUP_COUNT; ++c) {
    int line = 0;
    if (!trace_letter(t, p, 'Z' - c, line)) return false;
  }
  return true;
}

std::string group_row_name(int g) {
  return std::string("row ") + static_cast<char>('A' + g);
}

void trace_table1(Tracer& t, TablePositions& p) {
  trace_row(t, p, Row{"the depth row", "depths", 0, false, true, false}, p.depth_line,
            DEPTH_COLUMNS);
  for (int g = 0; g < GROUP_COUNT; ++g) {
    if (!trace_letter(t, p, 'A' + g, p.row_line[g])) return;
    trace_row(t, p,
              Row{group_row_name(g), "times", p.row_line[g], g == GROUP_COUNT - 1, true, false},
              p.entry_line[g], DEPTH_COLUMNS);
  }
}

void trace_table2(Tracer& t, TablePositions& p) {
  if (!trace_head(t, p)) return;
  for (int r = 0; r < GROUP_COUNT; ++r) {
    if (!trace_letter(t, p, 'A' + r, p.row_line[r])) return;
    trace_row(t, p,
              Row{group_row_name(r), "intervals", p.row_line[r], r == GROUP_COUNT - 1, true, false},
              p.entry_line[r], GROUP_COUNT);
  }
}

void trace_table3(Tracer& t, TablePositions& p) {
  if (!trace_head(t, p)) return;
  // A row: its depth and the times of the groups Z to A.
  for (int r = 0; r < DEPTH_COLUMNS; ++r) {
    int lines[GROUP_COUNT + 1] = {};
    std::string name = "depth row ";
    name += std::to_string(r + 1);
    trace_row(t, p, Row{name, "numbers", 0, r == DEPTH_COLUMNS - 1, false, true}, lines,
              GROUP_COUNT + 1);
    p.depth_line[r] = p.row_line[r] = lines[0];
    for (int c = 0; c < GROUP_COUNT; ++c) p.entry_line[r][c] = lines[c + 1];
  }
}

// ---- Reports -------------------------------------------------------------------------

struct Report {
  int table;  // 0, 1, 2
  int line;
  std::string message;
};

class Reports {
 public:
  void add(int table, int line, const std::string& message) {
    reports_.push_back(Report{table, line, message});
  }
  std::vector<Report> in_file_order() const {
    std::vector<Report> sorted = reports_;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Report& a, const Report& b) {
      return a.table != b.table ? a.table < b.table : a.line < b.line;
    });
    return sorted;
  }

 private:
  std::vector<Report> reports_;
};

// The line of the entry a finding stands at.
int finding_line(const TableFinding& f, const TablePositions& p) {
  const TableCell& c = f.cell;
  if (c.table == 1) return c.row < 0 ? p.depth_line[c.column] : p.entry_line[c.row][c.column];
  if (c.table == 3 && c.column < 0) return p.depth_line[c.row];
  return p.entry_line[c.row][c.column];
}

// ---- Reading the files ---------------------------------------------------------------

std::string table_file_name(int digit) {
  const std::string name(logbook.table_name, strnlen(logbook.table_name, NAME_SIZE));
  return name + static_cast<char>('0' + digit) + ".tab";
}

struct TableStep {
  TableRead (*read)();
  void (*trace)(Tracer&, TablePositions&);
  CommandStatus status;
};

const TableStep TABLE_STEPS[3] = {
    {read_table1, trace_table1, CommandStatus::TABLE1_NOT_READ},
    {read_table2, trace_table2, CommandStatus::TABLE2_NOT_READ},
    {read_table3, trace_table3, CommandStatus::TABLE3_NOT_READ},
};

}  // namespace

CommandStatus check_table_set(CommandOutput& output) {
  reset_for_command();
  const CommandStatus configuration = read_configuration_for_command(output);
  if (configuration != CommandStatus::DONE) return configuration;

  std::string files[3];
  TablePositions positions[3];
  for (int k = 0; k < 3; ++k) {
    files[k] = table_file_name(k + 1);
    const std::string shown = utf8_of_cp437(files[k]);
    clear_reader_messages();
    const TableRead result = TABLE_STEPS[k].read();
    Tracer tracer(files[k]);
    if (tracer.opened()) {
      positions[k].opened = true;
      TABLE_STEPS[k].trace(tracer, positions[k]);
    }
    if (result != TableRead::READ) {
      // A letter out of place: the reader's message at the line where it
      // stopped. A file that cannot be opened is named in the message.
      const std::string where = positions[k].letter_fault_line != 0
                                    ? shown + ":" + std::to_string(positions[k].letter_fault_line)
                                    : "tavro";
      for (const std::string& message : reader_messages())
        output.err += where + ": " + message + "\n";
      return TABLE_STEPS[k].status;
    }
  }

  Reports reports;
  bool sound[3];
  for (int k = 0; k < 3; ++k) {
    sound[k] = positions[k].structure_line == 0;
    if (!sound[k]) reports.add(k, positions[k].structure_line, positions[k].structure_message);
  }
  static TableFindings findings;
  check_tables(dive_tables, TablesToCheck{{sound[0], sound[1], sound[2]}}, findings);
  const std::string table1_file = utf8_of_cp437(files[0]);
  for (int i = 0; i < findings.count; ++i) {
    const TableFinding& f = findings.found[i];
    char text[256];
    finding_text(f, table1_file.c_str(), text, sizeof text);
    const int k = f.cell.table - 1;
    reports.add(k, finding_line(f, positions[k]), text);
  }

  const std::vector<Report> found = reports.in_file_order();
  for (const Report& r : found)
    output.out +=
        utf8_of_cp437(files[r.table]) + ":" + std::to_string(r.line) + ": " + r.message + "\n";
  return found.empty() ? CommandStatus::DONE : CommandStatus::FOUND_FAULTS;
}

int table_reader_stop_line(const std::string& file, int table) {
  if (table < 1 || table > 3) return 0;
  Tracer tracer(file);
  if (!tracer.opened()) return 0;
  TablePositions positions;
  TABLE_STEPS[table - 1].trace(tracer, positions);
  return positions.letter_fault_line;
}
