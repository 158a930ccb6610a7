/*
 * Builds the names and the text of the table files in buffers the caller owns. For a table's text,
 * the values are first measured for a common column width, then each row goes piece by piece
 * through one writer, which keeps the length so far and remembers a failure. The callers therefore
 * check nothing on the way, and only the final result tells whether everything fitted.
 */
#include "tables/table_text.h"

#include <cstdio>
#include <cstring>

namespace {

class Text {
 public:
  Text(char* text, int size) : text_(text), size_(size) {}

  // A number right-aligned in width (at most 7, the widest 16-bit number
  // takes 6), after a blank when it is not the first of its line.
  void number(int width, int value, bool first = false) {
    char s[16];
    // The mask keeps the width within 0 to 7, so a width of 8 would turn into 0, which means no
    // padding.
    std::snprintf(s, sizeof s, "%s%*d", first ? "" : " ", width & 7, value);
    add(s);
  }
  void letter(int width, int letter) {
    char s[16];
    std::snprintf(s, sizeof s, " %*c", width & 7, letter);
    add(s);
  }
  void row_letter(int letter) {
    const char s[2] = {static_cast<char>(letter), '\0'};
    add(s);
  }
  void blanks(int count) {
    for (int i = 0; i < count; ++i) add(" ");
  }
  void line_end() { add("\n"); }

  int result() const { return failed_ ? -1 : length_; }

 private:
  void add(const char* s) {
    const int n = static_cast<int>(std::strlen(s));
    // One byte stays free for the terminator: with size 10 and length 8, one more character fits
    // but two do not. After a failure even shorter pieces are refused, so the text never has a
    // gap.
    if (failed_ || length_ + n >= size_) {
      failed_ = true;
      return;
    }
    std::memcpy(text_ + length_, s, static_cast<std::size_t>(n) + 1);
    length_ += n;
  }

  char* text_;
  int size_;
  int length_ = 0;
  bool failed_ = false;
};

int digits(int v) {
  char s[16];
  return std::snprintf(s, sizeof s, "%d", v);
}

int widest(const int16_t* values, int count, int least) {
  int w = least;
  for (int i = 0; i < count; ++i) {
    // The sign counts too: -12 takes 3.
    const int d = digits(values[i]);
    if (d > w) w = d;
  }
  return w;
}

}  // namespace

void table_file_name(const char* table_name, int table, char* name) {
  // A name that fills the field without a terminator is taken whole.
  const int length = static_cast<int>(strnlen(table_name, NAME_SIZE));
  std::snprintf(name, TABLE_FILE_NAME_SIZE, "%.*s%d.tab", length, table_name, table);
}

int table_file_text(const DiveTables& t, int table, char* text, int size) {
  Text out(text, size);
  if (table == 1) {
    // The depths' width is the least for the times, so the heading and the rows share one width.
    const int w = widest(&t.table1_times[0][0], GROUP_COUNT * DEPTH_COLUMNS,
                         widest(t.table1_depths, DEPTH_COLUMNS, 2));
    out.blanks(1);
    for (int i = 0; i < DEPTH_COLUMNS; ++i) out.number(w, t.table1_depths[i]);
    out.line_end();
    for (int g = 0; g < GROUP_COUNT; ++g) {
      out.row_letter('A' + g);
      for (int i = 0; i < DEPTH_COLUMNS; ++i) out.number(w, t.table1_times[g][i]);
      out.line_end();
    }
  } else if (table == 2) {
    const int w = widest(&t.table2_intervals[0][0], GROUP_COUNT * GROUP_COUNT, 2);
    out.blanks(1);
    for (int c = 0; c < GROUP_COUNT; ++c) out.letter(w, 'Z' - c);
    out.line_end();
    for (int r = 0; r < GROUP_COUNT; ++r) {
      out.row_letter('A' + r);
      for (int c = 0; c < GROUP_COUNT; ++c) out.number(w, t.table2_intervals[r][c]);
      out.line_end();
    }
  } else {
    // Any number other than 1 and 2 ends up here. The depths have their own width, and the heading
    // starts with that many blanks to stand clear of them.
    const int dw = widest(t.table3_depths, DEPTH_COLUMNS, 2);
    const int w = widest(&t.table3_times[0][0], DEPTH_COLUMNS * GROUP_COUNT, 2);
    out.blanks(dw);
    for (int c = 0; c < GROUP_COUNT; ++c) out.letter(w, 'Z' - c);
    out.line_end();
    for (int r = 0; r < DEPTH_COLUMNS; ++r) {
      out.number(dw, t.table3_depths[r], true);
      for (int c = 0; c < GROUP_COUNT; ++c) out.number(w, t.table3_times[r][c]);
      out.line_end();
    }
  }
  return out.result();
}
