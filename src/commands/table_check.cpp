#include "commands/table_check.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/dive_values.h"
#include "core/logbook.h"
#include "core/text_input.h"
#include "tables/dive_tables.h"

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

char group_letter(int g) {
  return static_cast<char>('A' + g);
}

std::string minutes(int m) {
  return std::to_string(m) + " min";
}

std::string metres(int d) {
  return std::to_string(d) + " m";
}

// Depths positive and strictly increasing, each compared with the positive
// depth before it. Returns whether they are.
bool check_depths(Reports& reports, int table, const int16_t* depths, const int* lines,
                  const char* unit_name) {
  bool sound = true;
  int previous = 0;
  bool have_previous = false;
  for (int i = 0; i < DEPTH_COLUMNS; ++i) {
    const int d = depths[i];
    if (d <= 0) {
      reports.add(table, lines[i],
                  "depth " + std::to_string(d) + " of " + unit_name + " " + std::to_string(i + 1) +
                      " is not positive");
      sound = false;
      continue;
    }
    if (have_previous && d <= previous) {
      reports.add(table, lines[i],
                  "depth " + metres(d) + " of " + unit_name + " " + std::to_string(i + 1) +
                      " is not deeper than the " + metres(previous) + " before it");
      sound = false;
    }
    previous = d;
    have_previous = true;
  }
  return sound;
}

void check_table1(Reports& reports, const TablePositions& p) {
  const DiveTables& t = dive_tables;
  for (int i = 0; i < DEPTH_COLUMNS; ++i) {
    const std::string at = "at " + metres(t.table1_depths[i]) + ", ";
    int previous = 0;
    int previous_group = -1;
    int highest_non_zero = -1;
    for (int g = 0; g < GROUP_COUNT; ++g) {
      const int time = t.table1_times[g][i];
      if (time == 0) continue;
      // A negative time is a fault of its own; the order around it is judged
      // without it.
      if (time < 0) {
        reports.add(
            0, p.entry_line[g][i],
            at + "group " + group_letter(g) + " allows " + minutes(time) + ", a negative time");
        continue;
      }
      highest_non_zero = g;
      // An equal time is a fault too: the higher group could never be reached.
      if (previous_group >= 0 && time < previous)
        reports.add(0, p.entry_line[g][i],
                    at + "group " + group_letter(g) + " allows " + minutes(time) +
                        ", less than the " + minutes(previous) + " of group " +
                        group_letter(previous_group) + " below it");
      else if (previous_group >= 0 && time == previous)
        reports.add(0, p.entry_line[g][i],
                    at + "group " + group_letter(g) + " allows " + minutes(time) +
                        ", no more than group " + group_letter(previous_group) +
                        " below it, so it can never be reached");
      previous = time;
      previous_group = g;
    }
    for (int g = 0; g < highest_non_zero; ++g)
      if (t.table1_times[g][i] == 0)
        reports.add(0, p.entry_line[g][i],
                    at + "group " + group_letter(g) +
                        " has no time (0) below the times of higher groups: a hole in the column");
  }
  for (int g = 0; g < GROUP_COUNT; ++g) {
    int previous = 0;
    int previous_column = -1;
    for (int i = 0; i < DEPTH_COLUMNS; ++i) {
      const int time = t.table1_times[g][i];
      if (time <= 0) continue;
      if (previous_column >= 0 && time > previous)
        reports.add(0, p.entry_line[g][i],
                    std::string("group ") + group_letter(g) + " allows " + minutes(time) + " at " +
                        metres(t.table1_depths[i]) + ", more than the " + minutes(previous) +
                        " at the shallower " + metres(t.table1_depths[previous_column]));
      previous = time;
      previous_column = i;
    }
  }
}

// Column c of Tables 2 and 3 is the group 'Z' - c.
char column_group(int c) {
  return static_cast<char>('Z' - c);
}

void check_table2(Reports& reports, const TablePositions& p) {
  const DiveTables& t = dive_tables;
  for (int r = 0; r < GROUP_COUNT; ++r) {
    const std::string row = std::string("starting group ") + group_letter(r);
    const int own = GROUP_COUNT - 1 - r;  // the starting group's own column
    for (int c = own; c < GROUP_COUNT; ++c) {
      const int v = t.table2_intervals[r][c];
      if (v < 0 || v % 100 > 59)
        reports.add(1, p.entry_line[r][c],
                    row + ", group " + column_group(c) + ": " + std::to_string(v) +
                        " is no interval h:mm (hours * 100 + minutes 0-59)");
      if (c > own && v <= t.table2_intervals[r][c - 1])
        reports.add(1, p.entry_line[r][c],
                    row + ": the interval for group " + column_group(c) + ", " +
                        surface_interval_text(v) + ", is not longer than the " +
                        surface_interval_text(t.table2_intervals[r][c - 1]) + " for group " +
                        column_group(c - 1));
    }
  }
  for (int c = 0; c < GROUP_COUNT; ++c) {
    for (int r = GROUP_COUNT - c; r < GROUP_COUNT; ++r) {
      const int v = t.table2_intervals[r][c];
      const int lower = t.table2_intervals[r - 1][c];
      if (v < lower)
        reports.add(1, p.entry_line[r][c],
                    std::string("end group ") + column_group(c) + ": starting group " +
                        group_letter(r) + " needs " + surface_interval_text(v) +
                        ", less than the " + surface_interval_text(lower) + " of starting group " +
                        group_letter(r - 1));
    }
  }
}

void check_table3(Reports& reports, const TablePositions& p) {
  const DiveTables& t = dive_tables;
  for (int r = 0; r < DEPTH_COLUMNS; ++r) {
    const std::string at = "at " + metres(t.table3_depths[r]) + ", ";
    int previous = 0;
    int previous_column = -1;
    for (int c = GROUP_COUNT - 1; c >= 0; --c) {
      const int time = t.table3_times[r][c];
      if (time == 0) continue;
      if (time < 0) {
        reports.add(
            2, p.entry_line[r][c],
            at + "group " + column_group(c) + " gives " + minutes(time) + ", a negative time");
        continue;
      }
      if (previous_column >= 0 && time < previous)
        reports.add(2, p.entry_line[r][c],
                    at + "group " + column_group(c) + " gives " + minutes(time) +
                        ", less than the " + minutes(previous) + " of group " +
                        column_group(previous_column) + " below it");
      previous = time;
      previous_column = c;
    }
  }
  for (int c = 0; c < GROUP_COUNT; ++c) {
    int previous = 0;
    int previous_row = -1;
    for (int r = 0; r < DEPTH_COLUMNS; ++r) {
      const int time = t.table3_times[r][c];
      if (time <= 0) continue;
      if (previous_row >= 0 && time > previous)
        reports.add(2, p.entry_line[r][c],
                    std::string("group ") + column_group(c) + " gives " + minutes(time) + " at " +
                        metres(t.table3_depths[r]) + ", more than the " + minutes(previous) +
                        " at the shallower " + metres(t.table3_depths[previous_row]));
      previous = time;
      previous_row = r;
    }
  }
}

void check_across(Reports& reports, const TablePositions& p3, const std::string& table1_file) {
  const DiveTables& t = dive_tables;
  for (int r = 0; r < DEPTH_COLUMNS; ++r) {
    for (int i = 0; i < DEPTH_COLUMNS; ++i) {
      if (t.table1_depths[i] != t.table3_depths[r]) continue;
      for (int g = 0; g < GROUP_COUNT; ++g) {
        const int c = GROUP_COUNT - 1 - g;
        const int rnt = t.table3_times[r][c];
        const int longest = t.table1_times[g][i];
        if (rnt > 0 && longest > 0 && rnt > longest)
          reports.add(2, p3.entry_line[r][c],
                      std::string("group ") + group_letter(g) + " at " +
                          metres(t.table3_depths[r]) + ": " + minutes(rnt) +
                          " of residual nitrogen time is more than the " + minutes(longest) +
                          " that " + table1_file + " allows group " + group_letter(g) + " there");
      }
    }
  }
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
  const std::vector<std::string> names = configuration_findings();
  for (const std::string& finding : names) output.out += finding + "\n";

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
  bool depths_in_order = true;
  if (sound[0]) {
    depths_in_order &=
        check_depths(reports, 0, dive_tables.table1_depths, positions[0].depth_line, "column");
    check_table1(reports, positions[0]);
  }
  if (sound[1]) check_table2(reports, positions[1]);
  if (sound[2]) {
    depths_in_order &=
        check_depths(reports, 2, dive_tables.table3_depths, positions[2].depth_line, "row");
    check_table3(reports, positions[2]);
  }
  // Depths out of order cannot be matched across the tables.
  if (sound[0] && sound[2] && depths_in_order)
    check_across(reports, positions[2], utf8_of_cp437(files[0]));

  const std::vector<Report> found = reports.in_file_order();
  for (const Report& r : found)
    output.out +=
        utf8_of_cp437(files[r.table]) + ":" + std::to_string(r.line) + ": " + r.message + "\n";
  return found.empty() && names.empty() ? CommandStatus::DONE : CommandStatus::FOUND_FAULTS;
}
