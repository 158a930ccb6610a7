// The three table files: table_name followed by "1", "2" or "3" and ".tab",
// streams of white-space-separated group letters and numbers. Line breaks mean
// nothing; a letter is one non-blank character, so "A10" is the letter A and
// the number 10. Numbers are never checked: one that cannot be read leaves
// its entry 0 and its token in the stream, where the next letter check meets it.
//
// As they read, the readers note the line of every entry and the first fault
// in the make of the file (table_read_record), for the table check and the
// table editor; what they read into the tables is the same with or without.
#include <climits>
#include <cstdio>
#include <cstring>

#include "core/report_sink.h"
#include "core/text_input.h"
#include "tables/dive_tables.h"
#include "tables/table_text.h"

DiveTables dive_tables;

namespace {

static_assert(sizeof(Logbook::table_name) == NAME_SIZE,
              "every name that the table_name field can hold has room in a table file's name");

TableReadRecord records[3];

struct TableFile {
  std::FILE* file;
  char name[TABLE_FILE_NAME_SIZE];
};

// Opens the file (table_name + digit + ".tab" where path is null) for
// reading in text mode, which on this platform is plain "r".
// On failure reports the open message and leaves file null.
TableFile open_table_file(char digit, const char* path) {
  TableFile table{};
  if (path != nullptr) {
    std::snprintf(table.name, sizeof table.name, "%s", path);
  } else {
    table_file_name(logbook.table_name, digit - '0', table.name);
  }
  table.file = open_text_file(path != nullptr ? path : table.name);
  if (table.file == nullptr)
    report_line(ReportKind::MESSAGE, "ERROR: Could not open file '%s' for reading!", table.name);
  return table;
}

// What a wrong-letter message shows as found when the file ended where a
// letter was expected: a visible stand-in rather than nothing.
constexpr char MISSING_LETTER = '?';

// The letter read by scan_letter ("%1s") as the message shows it.
char found_letter(int c) {
  return c == EOF ? MISSING_LETTER : static_cast<char>(c);
}

bool is_number_start(int c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+';
}
bool is_upper_letter(int c) {
  return c >= 'A' && c <= 'Z';
}
bool is_letter(int c) {
  return is_upper_letter(c) || (c >= 'a' && c <= 'z');
}

// A table file being read, and what is noted of it.
struct Reader {
  std::FILE* file;
  TableReadRecord& record;
  int line;       // the line where the file stands
  int last_line;  // the line of the last token read
  bool stuck;     // a token that is no number stopped the numbers
};

// Skips white space; the line where the next token begins.
int token_line(Reader& r) {
  scan_skip_space(r.file, r.line);
  return r.line;
}

// The next character, left in the stream.
int peek(const Reader& r) {
  const int c = std::getc(r.file);
  if (c != EOF) std::ungetc(c, r.file);
  return c;
}

// How many numbers follow one after another, and the letter after them; the
// file stays where it is.
int numbers_ahead(std::FILE* file, int& after) {
  const long at = std::ftell(file);
  int count = 0;
  int16_t value = 0;
  while (scan_int16(file, &value))
    if (count < INT_MAX / 2) ++count;
  after = scan_letter(file);
  std::fseek(file, at, SEEK_SET);
  return count;
}

// Notes the file's first fault; later ones follow from it or wait for it
// to be mended. Whether this one was the first.
bool note_fault(Reader& r, TableFault kind, int line, int row, int found, int expected) {
  if (r.record.fault.kind != TableFault::NONE) return false;
  r.record.fault = TableFileFault{kind, line, static_cast<int8_t>(row), found, expected, ""};
  return true;
}

// The token where the file stands, cut short, left in the stream.
void keep_token(std::FILE* file, char* token) {
  const long at = std::ftell(file);
  int n = 0;
  int c;
  while (n < TABLE_TOKEN_KEPT && (c = std::getc(file)) != EOF && !is_scan_space(c))
    token[n++] = static_cast<char>(c);
  token[n] = '\0';
  std::fseek(file, at, SEEK_SET);
}

// A row of numbers as the reader meets it.
struct Row {
  int row;           // as TableFileFault::row
  int line;          // of its letter; 0 for a row without one
  bool last;         // the table's last row: what follows is not the table's
  bool letter_next;  // a group letter follows it
  int first_column;  // the column of its first number, as in TableClampedNumber
};

// Notes the number that begins at start, which did not fit in 16 bits, as
// the file has it; the file stays where it is.
void note_clamped(Reader& r, const Row& row, int k, long start) {
  TableReadRecord& record = r.record;
  if (record.clamped_count >= TABLE_CLAMPED_CAPACITY) return;
  TableClampedNumber& number = record.clamped[record.clamped_count++];
  number.row = static_cast<int8_t>(row.row);
  number.column = static_cast<int8_t>(row.first_column + k);
  const long at = std::ftell(r.file);
  std::fseek(r.file, start, SEEK_SET);
  int n = 0;
  int c = std::getc(r.file);
  if (c == '-' || c == '+') {
    number.written[n++] = static_cast<char>(c);
    c = std::getc(r.file);
  }
  bool more = false;
  for (; c >= '0' && c <= '9'; c = std::getc(r.file)) {
    if (n < TABLE_NUMBER_KEPT) {
      number.written[n++] = static_cast<char>(c);
    } else {
      more = true;
    }
  }
  if (more) {
    std::memcpy(number.written + n, "...", 3);
    n += 3;
  }
  number.written[n] = '\0';
  std::fseek(r.file, at, SEEK_SET);
}

// Number k of the row's count into entry, its line into lines[k]. One that
// is not there leaves the entry as it is, with the line of the last token
// read, and notes why: the end of the file, a letter (a row short of
// numbers), or a token that is no number.
void read_entry(Reader& r, const Row& row, int* lines, int k, int count, int16_t& entry) {
  lines[k] = token_line(r);
  const long start = std::ftell(r.file);
  bool fits = true;
  if (scan_int16(r.file, &entry, fits)) {
    r.last_line = lines[k];
    if (!fits) note_clamped(r, row, k, start);
    return;
  }
  lines[k] = r.last_line;
  token_line(r);
  const int c = peek(r);
  if (c == EOF) {
    note_fault(r, TableFault::ENDS_IN_ROW, r.last_line, row.row, k, count);
  } else if (is_letter(c) && (row.last || (row.letter_next && is_upper_letter(c)))) {
    note_fault(r, TableFault::NUMBERS_TOO_FEW, row.line != 0 ? row.line : lines[0], row.row, k,
               count);
  } else {
    if (note_fault(r, TableFault::NOT_A_NUMBER, lines[k], row.row, 0, 0))
      keep_token(r.file, r.record.fault.token);
    r.stuck = true;
  }
}

void read_row(Reader& r, const Row& row, int* lines, int16_t* entries, int count) {
  for (int k = 0; k < count; ++k) read_entry(r, row, lines, k, count, entries[k]);
}

// Numbers after the table's last row of count, which the reader leaves unread.
void note_numbers_after(Reader& r, int last_row, int count) {
  const int line = token_line(r);
  if (!is_number_start(peek(r))) return;
  int after = EOF;
  const int extra = numbers_ahead(r.file, after);
  if (extra > 0)
    note_fault(r, TableFault::NUMBERS_AFTER_TABLE, line, last_row, count + extra, count);
}

// The letter due next must be expected; line gets the line where it stands.
// before is the row of count numbers in front of it, if there is one. ended
// is the fault where the file ends here. Where the letter is not the one
// due, the reason: the end of the file, numbers that the row before has too
// many (the expected letter stands behind them), a token that is no number
// that stopped the row before, or just another character.
bool check_letter(Reader& r, char expected, const Row* before, int count,
                  const TableFileFault& ended, const char* where, int& line) {
  const int wanted = static_cast<unsigned char>(expected);
  line = token_line(r);
  const int next = peek(r);
  TableStop stop = TableStop::NONE;
  if (next == EOF) {
    line = r.last_line;
    note_fault(r, ended.kind, line, ended.row, ended.found, ended.expected);
    stop = TableStop::EARLY_END;
  } else if (before != nullptr && is_number_start(next)) {
    int after = EOF;
    const int extra = numbers_ahead(r.file, after);
    if (extra > 0 && after == wanted) {
      note_fault(r, TableFault::NUMBERS_TOO_MANY, line, before->row, count + extra, count);
      stop = TableStop::NUMBER_TOO_MANY;
    }
  }
  const int c = scan_letter(r.file);
  if (stop == TableStop::NONE) {
    if (c == wanted) {
      r.last_line = line;
      return true;
    }
    stop = r.stuck ? TableStop::NOT_A_NUMBER : TableStop::WRONG_LETTER;
  }
  report_line(ReportKind::MESSAGE, "ERROR! Expected pressure group '%c' but found '%c' in %s",
              expected, found_letter(c), where);
  r.record.stop = stop;
  r.record.stop_line = line;
  return false;
}

// The head of Tables 2 and 3: the letters 'Z' down to 'A'. Stops at the
// first one that differs, after its message.
bool check_first_line(Reader& r) {
  for (int p = 0; p < GROUP_COUNT; ++p) {
    const TableFileFault ended{TableFault::ENDS_IN_FIRST_LINE, 0, -1, p, GROUP_COUNT, ""};
    int line = 0;
    if (!check_letter(r, static_cast<char>('Z' - p), nullptr, 0, ended, "first line", line))
      return false;
  }
  return true;
}

// The rows of Tables 1 and 2: a group letter, which must be 'A' + g, and
// COUNT numbers. first is the row in front of row A, if there is one, of
// first_count numbers.
template <int COUNT>
bool read_group_rows(Reader& r, int16_t (&entries)[GROUP_COUNT][COUNT], const Row* first,
                     int first_count) {
  Row before = first != nullptr ? *first : Row{};
  int before_count = first_count;
  for (int g = 0; g < GROUP_COUNT; ++g) {
    const TableFileFault ended{TableFault::ENDS_BEFORE_ROW, 0, static_cast<int8_t>(g), 0, 0, ""};
    int& line = r.record.row_line[g];
    if (!check_letter(r, static_cast<char>('A' + g), g == 0 ? first : &before, before_count, ended,
                      "first column", line))
      return false;
    before = Row{g, line, g == GROUP_COUNT - 1, true, 0};
    before_count = COUNT;
    read_row(r, before, r.record.entry_line[g], entries[g], COUNT);
  }
  r.record.table_end = std::ftell(r.file);
  note_numbers_after(r, GROUP_COUNT - 1, COUNT);
  return true;
}

// Table 3's rows as the lines of the file hold them, from start (where the
// first line's letters end, on the given line) to the end of the file; the
// counting stops at one line more than the table has rows.
void note_body_lines(Reader& r, long start, int line) {
  TableReadRecord& record = r.record;
  if (std::fseek(r.file, start, SEEK_SET) != 0) return;
  int tokens = 0;
  bool in_token = false;
  for (;;) {
    const int c = std::getc(r.file);
    if (c == EOF || c == '\n') {
      if (tokens > 0) {
        if (record.body_line_count < DEPTH_COLUMNS)
          record.body_lines[record.body_line_count] = TableFileLine{line, tokens};
        if (++record.body_line_count > DEPTH_COLUMNS) return;
      }
      if (c == EOF) return;
      ++line;
      tokens = 0;
      in_token = false;
      continue;
    }
    const bool space = is_scan_space(c);
    if (!space && !in_token && tokens < INT_MAX) ++tokens;
    in_token = !space;
  }
}

// Each reader starts its own table from zeros once the file is open, so an
// entry that cannot be read is 0 even if a table was read before.
TableRead read_table1_from(Reader& r) {
  std::memset(dive_tables.table1_depths, 0, sizeof dive_tables.table1_depths);
  std::memset(dive_tables.table1_times, 0, sizeof dive_tables.table1_times);
  const Row depths{-1, 0, false, true, 0};
  read_row(r, depths, r.record.depth_line, dive_tables.table1_depths, DEPTH_COLUMNS);
  if (!read_group_rows(r, dive_tables.table1_times, &depths, DEPTH_COLUMNS))
    return TableRead::TABLE1_WRONG_ROW_LETTER;
  return TableRead::READ;
}

TableRead read_table2_from(Reader& r) {
  std::memset(dive_tables.table2_intervals, 0, sizeof dive_tables.table2_intervals);
  if (!check_first_line(r)) return TableRead::TABLE2_WRONG_HEAD_LETTER;
  if (!read_group_rows(r, dive_tables.table2_intervals, nullptr, 0))
    return TableRead::TABLE2_WRONG_ROW_LETTER;
  return TableRead::READ;
}

// Table 3's rows begin with no letter: each is a depth and the times of
// the groups 'Z' down to 'A'.
TableRead read_table3_from(Reader& r) {
  std::memset(dive_tables.table3_depths, 0, sizeof dive_tables.table3_depths);
  std::memset(dive_tables.table3_times, 0, sizeof dive_tables.table3_times);
  if (!check_first_line(r)) return TableRead::TABLE3_WRONG_HEAD_LETTER;
  const long body = std::ftell(r.file);
  const int body_line = r.line;
  constexpr int ROW_COUNT = GROUP_COUNT + 1;
  for (int row = 0; row < DEPTH_COLUMNS; ++row) {
    const Row shape{row, 0, row == DEPTH_COLUMNS - 1, false, -1};
    int lines[ROW_COUNT] = {};
    read_entry(r, shape, lines, 0, ROW_COUNT, dive_tables.table3_depths[row]);
    for (int c = 0; c < GROUP_COUNT; ++c)
      read_entry(r, shape, lines, c + 1, ROW_COUNT, dive_tables.table3_times[row][c]);
    r.record.depth_line[row] = r.record.row_line[row] = lines[0];
    for (int c = 0; c < GROUP_COUNT; ++c) r.record.entry_line[row][c] = lines[c + 1];
  }
  r.record.table_end = std::ftell(r.file);
  note_numbers_after(r, DEPTH_COLUMNS - 1, ROW_COUNT);
  note_body_lines(r, body, body_line);
  return TableRead::READ;
}

// Opens the file, reads it with read_from and closes it on every path.
TableRead read_table_file(char digit, TableRead open_failure, TableRead (*read_from)(Reader&),
                          const char* path = nullptr) {
  TableReadRecord& record = records[digit - '1'];
  record = TableReadRecord{};
  record.table_end = -1;
  TableFile table = open_table_file(digit, path);
  if (table.file == nullptr) return open_failure;
  Reader reader{table.file, record, 1, 1, false};
  const TableRead result = read_from(reader);
  std::fclose(table.file);
  return result;
}

}  // namespace

TableRead read_table1() {
  return read_table_file('1', TableRead::TABLE1_NOT_OPENED, read_table1_from);
}
TableRead read_table2() {
  return read_table_file('2', TableRead::TABLE2_OR_3_NOT_OPENED, read_table2_from);
}
// A missing Table 3 file has Table 2's code, as it always had: the code is
// never shown, start-up turns any failure of Table 3 into exit status 9.
TableRead read_table3() {
  return read_table_file('3', TableRead::TABLE2_OR_3_NOT_OPENED, read_table3_from);
}

void copy_table(DiveTables& to, const DiveTables& from, int table) {
  switch (table) {
    case 1:
      std::memcpy(to.table1_depths, from.table1_depths, sizeof to.table1_depths);
      std::memcpy(to.table1_times, from.table1_times, sizeof to.table1_times);
      break;
    case 2:
      std::memcpy(to.table2_intervals, from.table2_intervals, sizeof to.table2_intervals);
      break;
    default:
      std::memcpy(to.table3_depths, from.table3_depths, sizeof to.table3_depths);
      std::memcpy(to.table3_times, from.table3_times, sizeof to.table3_times);
  }
}

TableRead read_table(int table) {
  return read_table_at(table, nullptr);
}

TableRead read_table_at(int table, const char* path) {
  switch (table) {
    case 1:
      return read_table_file('1', TableRead::TABLE1_NOT_OPENED, read_table1_from, path);
    case 2:
      return read_table_file('2', TableRead::TABLE2_OR_3_NOT_OPENED, read_table2_from, path);
    default:
      return read_table_file('3', TableRead::TABLE2_OR_3_NOT_OPENED, read_table3_from, path);
  }
}

const TableReadRecord& table_read_record(int table) {
  return records[table >= 2 && table <= 3 ? table - 1 : 0];
}
