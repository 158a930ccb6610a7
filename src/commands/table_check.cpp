#include "commands/table_check.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/logbook.h"
#include "core/text_input.h"
#include "tables/dive_tables.h"
#include "tables/table_check.h"
#include "tables/table_text.h"

namespace {

// ---- Where each entry stands -------------------------------------------------------

// A fault of a table file's structure, at its line.
struct StructureFault {
  int line;
  std::string message;
};

// The line of every entry of one table file, as the reader reads it, and the
// faults of its structure.
struct TablePositions {
  bool opened = false;
  int letter_fault_line = 0;  // the letter check that failed, if one did
  // The failed letter check comes from a fault of structure (a token that is
  // no number, a number too many, the end of the file), which is reported in
  // its place.
  bool letter_fault_explained = false;
  bool scanner_stuck = false;  // a token that is no number stopped the numbers
  std::vector<StructureFault> structure;
  int depth_line[DEPTH_COLUMNS] = {};             // Tables 1 and 3
  int row_line[GROUP_COUNT] = {};                 // a row's letter (Tables 1, 2) or depth (3)
  int entry_line[GROUP_COUNT][GROUP_COUNT] = {};  // Table 1 [g][i], Table 2 [r][c], Table 3 [r][c]
  long body_start = 0;                            // Table 3: where the rows begin
};

void add_structure_fault(TablePositions& p, int line, const std::string& message) {
  if (p.structure.empty()) p.structure.push_back(StructureFault{line, message});
}

bool is_number_start(int c) {
  return std::isdigit(c) || c == '-' || c == '+';
}

// Reads a table file with the program's scanner, in the reader's order,
// noting the line where each item begins.
class Tracer {
 public:
  // Opened as the reader opens it: a regular file only, so that a
  // directory, a pipe or a device is a file that cannot be opened.
  explicit Tracer(const std::string& name) : file_(open_text_file(name.c_str())) {
    line_starts_.push_back(0);
    if (file_ == nullptr) return;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) content_.append(buffer, n);
    for (std::size_t i = 0; i < content_.size(); ++i)
      if (content_[i] == '\n') line_starts_.push_back(static_cast<long>(i) + 1);
    std::rewind(file_);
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

  // The next character after white space, left in the stream; line is where
  // it stands.
  int peek(int& line) {
    line = line_here();
    const int c = std::getc(file_);
    if (c != EOF) std::ungetc(c, file_);
    return c;
  }
  int peek() {
    int line = 0;
    return peek(line);
  }

  // How many numbers follow here, one after another, and the character after
  // them (EOF at the end); the stream stays where it is.
  int numbers_ahead(int& after) {
    const long at = std::ftell(file_);
    int count = 0;
    int16_t value = 0;
    while (scan_int16(file_, &value)) ++count;
    after = scan_letter(file_);
    std::fseek(file_, at, SEEK_SET);
    return count;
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
  long offset() const { return std::ftell(file_); }
  const std::string& content() const { return content_; }
  int line_of(long offset) const {
    return static_cast<int>(std::upper_bound(line_starts_.begin(), line_starts_.end(), offset) -
                            line_starts_.begin());
  }

 private:
  int line_here() {
    scan_skip_space(file_);
    return line_of(std::ftell(file_));
  }

  std::FILE* file_ = nullptr;
  std::string content_;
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

std::string row_count_message(const Row& row, int found, int expected) {
  return row.name + " has " + std::to_string(found) + " " + row.what + ", " +
         std::to_string(expected) + " expected";
}

void trace_row(Tracer& t, TablePositions& p, const Row& row, int* lines, int count) {
  for (int k = 0; k < count; ++k) {
    if (t.number(lines[k])) continue;
    lines[k] = t.last_line();
    const int c = t.peek();
    if (c == EOF) {
      add_structure_fault(p, t.last_line(),
                          "the file ends in " + row.name + ", after " + std::to_string(k) +
                              " of its " + std::to_string(count) + " " + row.what +
                              "; the missing ones read as 0");
    } else if (std::isalpha(c) && (row.last || (row.letter_next && std::isupper(c)))) {
      add_structure_fault(p, row.line != 0 ? row.line : lines[0], row_count_message(row, k, count));
    } else {
      std::string message = "'" + utf8_of_cp437(t.token_here()) + "' is not a number";
      if (row.rest_zero) message += "; it and every entry after it read as 0";
      add_structure_fault(p, lines[k], message);
      p.scanner_stuck = true;
    }
  }
}

// Numbers after a table's last row, which the reader leaves unread: the last
// row has one too many (or more).
void trace_end(Tracer& t, TablePositions& p, const Row& last, int count) {
  int line = 0;
  if (!is_number_start(t.peek(line))) return;
  int after = EOF;
  const int extra = t.numbers_ahead(after);
  if (extra > 0) add_structure_fault(p, line, row_count_message(last, count + extra, count));
}

// The letter that the reader checks next. before is the row of count
// numbers in front of it, if any. When it is not the letter expected, the
// fault is one of structure where the file ends there, or where numbers
// stand in front of the expected letter: the row before has too many.
bool trace_letter(Tracer& t, TablePositions& p, int expected, int& line, const Row* before,
                  int count, const std::string& missing) {
  int at = 0;
  const int next = t.peek(at);
  if (next == EOF) {
    add_structure_fault(p, t.last_line(), "the file ends before " + missing);
    p.letter_fault_line = t.last_line();
    p.letter_fault_explained = true;
    return false;
  }
  if (before != nullptr && is_number_start(next)) {
    int after = EOF;
    const int extra = t.numbers_ahead(after);
    if (extra > 0 && after == expected) {
      add_structure_fault(p, at, row_count_message(*before, count + extra, count));
      p.letter_fault_line = at;
      p.letter_fault_explained = true;
      return false;
    }
  }
  const int c = t.letter(line);
  if (c == expected) return true;
  p.letter_fault_line = line;
  p.letter_fault_explained = p.scanner_stuck;
  return false;
}

bool trace_head(Tracer& t, TablePositions& p) {
  for (int c = 0; c < GROUP_COUNT; ++c) {
    int line = 0;
    const std::string missing = "the first line is complete, after " + std::to_string(c) +
                                " of its " + std::to_string(GROUP_COUNT) + " letters";
    if (!trace_letter(t, p, 'Z' - c, line, nullptr, 0, missing)) return false;
  }
  return true;
}

std::string group_row_name(int g) {
  return std::string("row ") + static_cast<char>('A' + g);
}

// Tables 1 and 2: rows of a group letter and count numbers. first is the row
// of numbers in front of row A, if there is one.
void trace_group_rows(Tracer& t, TablePositions& p, const Row* first, int first_count,
                      const char* what, int count) {
  Row before = first != nullptr ? *first : Row{};
  int before_count = first_count;
  for (int g = 0; g < GROUP_COUNT; ++g) {
    const Row* numbers_before = g == 0 ? first : &before;
    if (!trace_letter(t, p, 'A' + g, p.row_line[g], numbers_before, before_count,
                      group_row_name(g)))
      return;
    before = Row{group_row_name(g), what, p.row_line[g], g == GROUP_COUNT - 1, true, false};
    before_count = count;
    trace_row(t, p, before, p.entry_line[g], count);
  }
  trace_end(t, p, before, count);
}

void trace_table1(Tracer& t, TablePositions& p) {
  const Row depths{"the depth row", "depths", 0, false, true, false};
  trace_row(t, p, depths, p.depth_line, DEPTH_COLUMNS);
  trace_group_rows(t, p, &depths, DEPTH_COLUMNS, "times", DEPTH_COLUMNS);
}

void trace_table2(Tracer& t, TablePositions& p) {
  if (!trace_head(t, p)) return;
  trace_group_rows(t, p, nullptr, 0, "intervals", GROUP_COUNT);
}

// The rows of Table 3 as the lines of the file show them: when the rows
// stand one to a line, a line that holds more or fewer numbers than a row is
// the row at fault, whatever the scanner made of the numbers after it.
void check_table3_lines(const Tracer& t, TablePositions& p) {
  const std::string& text = t.content();
  struct Line {
    int number;
    int tokens;
  };
  std::vector<Line> lines;
  long start = p.body_start;
  while (start < static_cast<long>(text.size())) {
    std::size_t end = text.find('\n', static_cast<std::size_t>(start));
    if (end == std::string::npos) end = text.size();
    int tokens = 0;
    bool in_token = false;
    for (std::size_t i = static_cast<std::size_t>(start); i < end; ++i) {
      const bool space = is_scan_space(static_cast<unsigned char>(text[i]));
      if (!space && !in_token) ++tokens;
      in_token = !space;
    }
    if (tokens > 0) lines.push_back(Line{t.line_of(start), tokens});
    start = static_cast<long>(end) + 1;
  }
  if (lines.size() != static_cast<std::size_t>(DEPTH_COLUMNS)) return;
  std::vector<StructureFault> faults;
  for (int r = 0; r < DEPTH_COLUMNS; ++r)
    if (lines[r].tokens != GROUP_COUNT + 1)
      faults.push_back(
          StructureFault{lines[r].number, "depth row " + std::to_string(r + 1) + " has " +
                                              std::to_string(lines[r].tokens) + " numbers, " +
                                              std::to_string(GROUP_COUNT + 1) + " expected"});
  if (faults.empty()) return;
  // A fault the scanner found before the first short or long row is one of
  // its own; any later one follows from that row.
  if (!p.structure.empty() && p.structure[0].line < faults[0].line)
    faults.insert(faults.begin(), p.structure[0]);
  p.structure = faults;
}

void trace_table3(Tracer& t, TablePositions& p) {
  if (!trace_head(t, p)) return;
  p.body_start = t.offset();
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
  int line = 0;
  if (p.structure.empty() && is_number_start(t.peek(line))) {
    int after = EOF;
    const int extra = t.numbers_ahead(after);
    add_structure_fault(p, line,
                        std::to_string(extra) + (extra == 1 ? " number" : " numbers") +
                            " after the last depth row: a row has too many");
  }
  check_table3_lines(t, p);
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

// ---- tavro.cfg -----------------------------------------------------------------------

// Whether the text holds bytes beyond ASCII that together are valid UTF-8
// (no overlong forms, no surrogates, nothing beyond U+10FFFF).
bool is_utf8_beyond_ascii(const std::string& text) {
  bool beyond_ascii = false;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    beyond_ascii = true;
    int length = 0;
    unsigned long code = 0;
    unsigned long least = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2, code = c & 0x1F, least = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3, code = c & 0x0F, least = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4, code = c & 0x07, least = 0x10000;
    } else {
      return false;
    }
    if (i + static_cast<std::size_t>(length) > text.size()) return false;
    for (int k = 1; k < length; ++k) {
      const unsigned char follow =
          static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((follow & 0xC0) != 0x80) return false;
      code = (code << 6) | (follow & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += static_cast<std::size_t>(length);
  }
  return beyond_ascii;
}

// tavro.cfg is read as code page 437, as every file of the logbook. A name
// whose bytes are UTF-8 beyond ASCII was most likely typed in a UTF-8 editor
// and shows as other letters: each such name is a finding at its line,
// saying how the logbook reads it and which files it names. Called once the
// file has been read, so its six words are in place.
std::vector<std::string> configuration_findings() {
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
  std::vector<std::string> findings;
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
    findings.push_back(std::string(CONFIGURATION_FILE_NAME) + ":" + std::to_string(words[w].line) +
                       ": " + (table ? "table" : "diver") + " name '" + name +
                       "' is UTF-8, but tavro.cfg is read as code page 437: the logbook reads "
                       "the name as '" +
                       utf8_of_cp437(name) + "'; " + files);
  }
  return findings;
}

// ---- Reading the files ---------------------------------------------------------------

std::string table_file_of_logbook(int table) {
  char name[TABLE_FILE_NAME_SIZE];
  table_file_name(logbook.table_name, table, name);
  return name;
}

struct TableStep {
  TableRead (*read)();
  void (*trace)(Tracer&, TablePositions&);
  ExitStatus status;
};

const TableStep TABLE_STEPS[3] = {
    {read_table1, trace_table1, ExitStatus::TABLE1_NOT_READ},
    {read_table2, trace_table2, ExitStatus::TABLE2_NOT_READ},
    {read_table3, trace_table3, ExitStatus::TABLE3_NOT_READ},
};

}  // namespace

ExitStatus check_table_set(CommandOutput& output) {
  reset_for_command();
  const ExitStatus configuration = read_configuration_for_command(output);
  if (configuration != ExitStatus::DONE) return configuration;
  const std::vector<std::string> names = configuration_findings();
  for (const std::string& finding : names) output.out += finding + "\n";

  std::string files[3];
  TablePositions positions[3];
  for (int k = 0; k < 3; ++k) {
    files[k] = table_file_of_logbook(k + 1);
    const std::string shown = utf8_of_cp437(files[k]);
    clear_reader_messages();
    const TableRead result = TABLE_STEPS[k].read();
    Tracer tracer(files[k]);
    if (tracer.opened()) {
      positions[k].opened = true;
      TABLE_STEPS[k].trace(tracer, positions[k]);
    }
    // A letter out of place that a fault of structure explains is reported
    // as that fault, with the others.
    if (result != TableRead::READ && !positions[k].letter_fault_explained) {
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
    sound[k] = positions[k].structure.empty();
    for (const StructureFault& fault : positions[k].structure)
      reports.add(k, fault.line, fault.message);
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
  return found.empty() && names.empty() ? ExitStatus::DONE : ExitStatus::NOT_ALL_DONE;
}
