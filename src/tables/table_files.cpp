// The three table files: table_name followed by "1", "2" or "3" and ".tab",
// streams of white-space-separated group letters and numbers. Line breaks mean
// nothing; a letter is one non-blank character, so "A10" is the letter A and
// the number 10. Numbers are never checked: one that cannot be read leaves
// its entry 0 and its token in the stream, where the next letter check meets it.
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

struct TableFile {
  std::FILE* file;
  char name[TABLE_FILE_NAME_SIZE];
};

// Opens table_name + digit + ".tab" for reading in text mode, which on this
// platform is plain "r".
// On failure reports the open message and leaves file null.
TableFile open_table_file(char digit) {
  TableFile table{};
  table_file_name(logbook.table_name, digit - '0', table.name);
  table.file = open_text_file(table.name);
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

// The line where the last reader stopped at a letter that failed its check.
int stop_line = 0;

// The line of the file where a failed letter check stopped: that of the
// character read, or at the end of the file that of its last token.
int line_of_stop(std::FILE* file, int c) {
  const long at = c == EOF ? -1 : std::ftell(file) - 1;
  std::rewind(file);
  int line = 1;
  int last_token_line = 1;
  for (long offset = 0;; ++offset) {
    if (offset == at) return line;
    const int next = std::getc(file);
    if (next == EOF) return last_token_line;
    if (next == '\n') {
      ++line;
    } else if (!is_scan_space(next)) {
      last_token_line = line;
    }
  }
}

// A letter at the start of a row of Table 1 or 2 must be 'A' + g.
bool check_first_column(std::FILE* file, int g) {
  const char expected = static_cast<char>('A' + g);
  const int c = scan_letter(file);
  if (c == static_cast<unsigned char>(expected)) return true;
  report_line(ReportKind::MESSAGE,
              "ERROR! Expected pressure group '%c' but found '%c' in first column", expected,
              found_letter(c));
  stop_line = line_of_stop(file, c);
  return false;
}

// The head of Tables 2 and 3: the letters 'Z' down to 'A'. Stops at the
// first one that differs, after its message.
bool check_first_line(std::FILE* file) {
  for (int p = 0; p < GROUP_COUNT; ++p) {
    const char expected = static_cast<char>('Z' - p);
    const int c = scan_letter(file);
    if (c == static_cast<unsigned char>(expected)) continue;
    report_line(ReportKind::MESSAGE,
                "ERROR! Expected pressure group '%c' but found '%c' in first line", expected,
                found_letter(c));
    stop_line = line_of_stop(file, c);
    return false;
  }
  return true;
}

// Each reader starts its own table from zeros once the file is open, so an
// entry that cannot be read is 0 even if a table was read before.
void read_numbers(std::FILE* file, int16_t* entries, int count) {
  for (int i = 0; i < count; ++i) scan_int16(file, &entries[i]);
}

TableRead read_table1_from(std::FILE* file) {
  std::memset(dive_tables.table1_depths, 0, sizeof dive_tables.table1_depths);
  std::memset(dive_tables.table1_times, 0, sizeof dive_tables.table1_times);
  read_numbers(file, dive_tables.table1_depths, DEPTH_COLUMNS);
  for (int g = 0; g < GROUP_COUNT; ++g) {
    if (!check_first_column(file, g)) return TableRead::TABLE1_WRONG_ROW_LETTER;
    read_numbers(file, dive_tables.table1_times[g], DEPTH_COLUMNS);
  }
  return TableRead::READ;
}

TableRead read_table2_from(std::FILE* file) {
  std::memset(dive_tables.table2_intervals, 0, sizeof dive_tables.table2_intervals);
  if (!check_first_line(file)) return TableRead::TABLE2_WRONG_HEAD_LETTER;
  for (int g = 0; g < GROUP_COUNT; ++g) {
    if (!check_first_column(file, g)) return TableRead::TABLE2_WRONG_ROW_LETTER;
    read_numbers(file, dive_tables.table2_intervals[g], GROUP_COUNT);
  }
  return TableRead::READ;
}

TableRead read_table3_from(std::FILE* file) {
  std::memset(dive_tables.table3_depths, 0, sizeof dive_tables.table3_depths);
  std::memset(dive_tables.table3_times, 0, sizeof dive_tables.table3_times);
  if (!check_first_line(file)) return TableRead::TABLE3_WRONG_HEAD_LETTER;
  for (int r = 0; r < DEPTH_COLUMNS; ++r) {
    scan_int16(file, &dive_tables.table3_depths[r]);
    read_numbers(file, dive_tables.table3_times[r], GROUP_COUNT);
  }
  return TableRead::READ;
}

// Opens the file, reads it with read_from and closes it on every path.
TableRead read_table_file(char digit, TableRead open_failure, TableRead (*read_from)(std::FILE*)) {
  stop_line = 0;
  TableFile table = open_table_file(digit);
  if (table.file == nullptr) return open_failure;
  const TableRead result = read_from(table.file);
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

int table_read_stop_line() {
  return stop_line;
}
