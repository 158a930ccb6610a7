#include "table_editor/table_editor.h"

#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "screens/colours.h"
#include "screens/prompts.h"
#include "tables/table_check.h"

namespace {

// ---- The grids ------------------------------------------------------------------

// Each table as a grid of cells, its own grid. Table 1: row 0 is the depth
// row, shown as the head, rows 1..26 the groups A..Z; columns the 12 depths.
// Table 2: rows the starting groups A..Z, columns the groups Z..A. Table 3:
// rows the 12 depths, column 0 the row's depth, columns 1..26 the groups
// Z..A. A view shows a table's grid: views 0, 1 and 2 as they are, view 3
// Table 1 turned as the printed tables have it, a depth to a row, its depth
// first and then the groups A..Z across (its cell row, column is Table 1's
// column, row).
struct Grid {
  int rows;
  int columns;
  int fixed_rows;     // rows that stay in view (Table 1's depths)
  int fixed_columns;  // columns that stay in view (the depths of Table 3 and turned Table 1)
  int label_width;    // the group letter left of each row
  int fixed_width;    // the place of a fixed column
  int cell_width;
  const char* title;
};

constexpr int TURNED_TABLE1 = 3;

constexpr Grid GRIDS[4] = {
    {GROUP_COUNT + 1, DEPTH_COLUMNS, 1, 0, 4, 0, 6, "Table 1: bottom times, min"},
    {GROUP_COUNT, GROUP_COUNT, 0, 0, 4, 0, 6, "Table 2: surface intervals, h:mm"},
    {DEPTH_COLUMNS, GROUP_COUNT + 1, 0, 1, 0, 6, 5, "Table 3: residual nitrogen, min"},
    {DEPTH_COLUMNS, GROUP_COUNT + 1, 0, 1, 0, 6, 5, "Table 1 turned: bottom times, min"},
};

constexpr int LAST_GROUP = GROUP_COUNT - 1;

int visible_columns(const Grid& g) {
  return (SCREEN_COLUMNS - g.label_width - g.fixed_width) / g.cell_width;
}
int visible_rows(const Grid&) {
  return TABLE_BODY_ROWS;
}

struct Cursor {
  int row;
  int column;
  int top;   // the first scrolling row in view
  int left;  // the first scrolling column in view
};

// How a cell is marked: the worst finding it has.
enum class Mark : uint8_t { NONE, NOTE, ERROR };

struct Editor {
  TableEditorSetup* setup;
  int table;    // 0, 1, 2
  bool turned;  // Table 1 shown turned
  // Enter's other way, table by table: Table 1 along a group's depths
  // rather than a depth's groups, Tables 2 and 3 down the columns.
  bool switched[3];
  Cursor cursors[4];  // view by view, in the view's cells
  bool typing;
  char entry[8];
  int entry_length;
  char note[TABLE_NOTE_SIZE];  // the last outcome (a save, a search), shown once
  DiveTables saved;            // the tables as the files hold them
  TableFindings findings;
  // The first finding of every cell of a table's own grid, as an index into
  // findings + 1 (0: none), and its worst.
  int16_t first_finding[3][GROUP_COUNT + 1][GROUP_COUNT + 1];
  Mark marks[3][GROUP_COUNT + 1][GROUP_COUNT + 1];
};

Editor editor;

DiveTables& tables() {
  return *editor.setup->tables;
}

int view_of(int table) {
  return table == 0 && editor.turned ? TURNED_TABLE1 : table;
}
int current_view() {
  return view_of(editor.table);
}
int table_of(int view) {
  return view == TURNED_TABLE1 ? 0 : view;
}

// A cell of a view as a cell of its table's own grid, and back.
void table_cell(int view, int row, int column, int& r, int& c) {
  r = view == TURNED_TABLE1 ? column : row;
  c = view == TURNED_TABLE1 ? row : column;
}
void view_cell(int view, int r, int c, int& row, int& column) {
  table_cell(view, r, c, row, column);  // the turn is its own inverse
}

// The cursor's cell in its table's own grid, and setting it there.
void cursor_cell(int& r, int& c) {
  const Cursor& cursor = editor.cursors[current_view()];
  table_cell(current_view(), cursor.row, cursor.column, r, c);
}
void set_cursor_cell(int r, int c) {
  Cursor& cursor = editor.cursors[current_view()];
  view_cell(current_view(), r, c, cursor.row, cursor.column);
}

int16_t* cell_value(DiveTables& t, int table, int r, int c) {
  switch (table) {
    case 0:
      return r == 0 ? &t.table1_depths[c] : &t.table1_times[r - 1][c];
    case 1:
      return &t.table2_intervals[r][c];
    default:
      return c == 0 ? &t.table3_depths[r] : &t.table3_times[r][c - 1];
  }
}

// The lookups read a row of Table 2 from the starting group's own column
// towards A only.
int own_column(int starting_group) {
  return LAST_GROUP - starting_group;
}
bool cell_is_read(int table, int r, int c) {
  return table != 1 || c >= own_column(r);
}

// A finding's cell as a cell of its table's own grid.
void grid_cell_of(const TableCell& cell, int& r, int& c) {
  r = cell.row + (cell.table == 1 ? 1 : 0);
  c = cell.column + (cell.table == 3 ? 1 : 0);
}

bool part_changed(int table) {
  const DiveTables& a = tables();
  const DiveTables& b = editor.saved;
  switch (table) {
    case 0:
      return std::memcmp(a.table1_depths, b.table1_depths, sizeof a.table1_depths) != 0 ||
             std::memcmp(a.table1_times, b.table1_times, sizeof a.table1_times) != 0;
    case 1:
      return std::memcmp(a.table2_intervals, b.table2_intervals, sizeof a.table2_intervals) != 0;
    default:
      return std::memcmp(a.table3_depths, b.table3_depths, sizeof a.table3_depths) != 0 ||
             std::memcmp(a.table3_times, b.table3_times, sizeof a.table3_times) != 0;
  }
}

bool any_change() {
  return part_changed(0) || part_changed(1) || part_changed(2);
}

// A save writes the tables that changed and those that have no file yet.
bool to_be_written(int table) {
  return part_changed(table) || editor.setup->sources[table].state == TableFileState::MISSING;
}

void run_check() {
  TablesToCheck which{{true, true, true}, {}};
  for (int k = 0; k < 3; ++k) which.read[k] = editor.setup->sources[k].record;
  check_tables(tables(), which, editor.findings);
  std::memset(editor.first_finding, 0, sizeof editor.first_finding);
  std::memset(editor.marks, 0, sizeof editor.marks);
  for (int i = editor.findings.count - 1; i >= 0; --i) {
    const TableFinding& f = editor.findings.found[i];
    int r = 0;
    int c = 0;
    grid_cell_of(f.cell, r, c);
    const int k = f.cell.table - 1;
    editor.first_finding[k][r][c] = static_cast<int16_t>(i + 1);
    Mark& mark = editor.marks[k][r][c];
    if (f.severity == TableSeverity::ERROR) {
      mark = Mark::ERROR;
    } else if (mark == Mark::NONE) {
      mark = Mark::NOTE;
    }
  }
}

// The row Z error of a set with fewer groups, or null.
const TableFinding* row_z_error() {
  for (int i = 0; i < editor.findings.count; ++i)
    if (editor.findings.found[i].rule == TableRule::ROW_Z_SHORT) return &editor.findings.found[i];
  return nullptr;
}

// Whether Enter goes down the screen (else across) in the view shown.
bool enter_goes_down() {
  const bool switched = editor.switched[editor.table];
  if (editor.table == 0) return editor.turned ? switched : !switched;
  return switched;
}

// ---- Drawing --------------------------------------------------------------------

void set_colours(int foreground, int background) {
  normal_video();
  set_background(background);
  set_text_colour(foreground);
}
void set_attribute(uint8_t attribute) {
  set_colours(attribute & 15, attribute >> 4);
}

void set_head_colours() {
  set_black_on_grey();
}

// Text cut to the columns left from x on, padded with blanks to width.
void draw_text_padded(int x, int y, const char* text, int width) {
  move_cursor(x, y);
  const int room = SCREEN_COLUMNS - x + 1;
  if (width > room) width = room;
  print_coloured("%-*.*s", width, width, text);
}

// The value as the cell shows it, right-aligned in width; a value that does
// not fit fills its place with '*'.
void value_text(int table, int value, int width, char* text, int size) {
  char shown[16];
  if (table == 1 && value >= 0) {
    std::snprintf(shown, sizeof shown, "%d:%02d", value / 100, value % 100);
  } else {
    std::snprintf(shown, sizeof shown, "%d", value);
  }
  if (static_cast<int>(std::strlen(shown)) > width) {
    std::memset(shown, '*', static_cast<std::size_t>(width));
    shown[width] = '\0';
  }
  std::snprintf(text, size, "%*s", width, shown);
}

int cell_x(const Grid& g, const Cursor& c, int column) {
  if (column < g.fixed_columns) return 1 + g.label_width;
  return 1 + g.label_width + g.fixed_width + (column - c.left) * g.cell_width;
}

int cell_y(const Grid& g, const Cursor& c, int row) {
  if (row < g.fixed_rows) return TABLE_HEAD_ROW;
  return TABLE_BODY_TOP + row - c.top;
}

bool cell_in_view(const Grid& g, const Cursor& c, int row, int column) {
  const bool row_shown = row < g.fixed_rows || (row >= c.top && row < c.top + visible_rows(g));
  const bool column_shown =
      column < g.fixed_columns || (column >= c.left && column < c.left + visible_columns(g));
  return row_shown && column_shown;
}

void draw_cell(int view, int row, int column) {
  const Grid& g = GRIDS[view];
  const Cursor& cursor = editor.cursors[view];
  if (!cell_in_view(g, cursor, row, column)) return;
  const int table = table_of(view);
  int r = 0;
  int c = 0;
  table_cell(view, row, column, r, c);
  const int width = column < g.fixed_columns ? g.fixed_width : g.cell_width;
  const bool head = row < g.fixed_rows || column < g.fixed_columns;
  const bool here = row == cursor.row && column == cursor.column;
  char text[16];
  if (!cell_is_read(table, r, c)) {
    std::snprintf(text, sizeof text, "%*s", width - 1, "\xFA");  // a middle dot
    set_colours(TABLE_UNREAD_ATTRIBUTE & 15, BACKGROUND_BLACK);
  } else if (here && editor.typing) {
    char typed[10];
    std::snprintf(typed, sizeof typed, "%.*s", editor.entry_length, editor.entry);
    std::snprintf(text, sizeof text, "%*s", width - 1, typed);
  } else {
    value_text(table, *cell_value(tables(), table, r, c), width - 1, text, sizeof text);
    const Mark mark = editor.marks[table][r][c];
    if (mark == Mark::ERROR) {
      set_attribute(TABLE_FINDING_ATTRIBUTE);
    } else if (mark == Mark::NOTE) {
      set_attribute(TABLE_NOTE_ATTRIBUTE);
    } else if (head) {
      set_head_colours();
    } else {
      normal_video();
    }
  }
  if (here) set_highlight();
  move_cursor(cell_x(g, cursor, column), cell_y(g, cursor, row));
  print_coloured("%s", text);
  // The blank between cells keeps the row's own colour.
  if (head) {
    set_head_colours();
  } else {
    normal_video();
  }
  print_coloured(" ");
}

// The group a column of the view heads: Z..A in Tables 2 and 3, A..Z in
// Table 1 turned.
char column_head(int view, int column) {
  const int k = column - GRIDS[view].fixed_columns;
  return static_cast<char>(view == TURNED_TABLE1 ? 'A' + k : 'Z' - k);
}

void draw_heads(int view) {
  const Grid& g = GRIDS[view];
  const Cursor& c = editor.cursors[view];
  set_head_colours();
  draw_text_padded(1, TABLE_HEAD_ROW, "", SCREEN_COLUMNS);
  if (view == 0) draw_text_padded(1, TABLE_HEAD_ROW, "   m", g.label_width);
  if (g.fixed_columns > 0) draw_text_padded(1, TABLE_HEAD_ROW, "    m", g.fixed_width);
  if (view != 0) {
    // The groups across.
    for (int column = c.left; column < g.columns && column < c.left + visible_columns(g);
         ++column) {
      char head[8];
      std::snprintf(head, sizeof head, "%*c ", g.cell_width - 1, column_head(view, column));
      move_cursor(cell_x(g, c, column), TABLE_HEAD_ROW);
      print_coloured("%s", head);
    }
  }
  // The groups A..Z down.
  if (g.label_width > 0) {
    for (int row = c.top; row < g.rows && row < c.top + visible_rows(g); ++row) {
      char label[8];
      std::snprintf(label, sizeof label, " %c  ", 'A' + row - g.fixed_rows);
      draw_text_padded(1, cell_y(g, c, row), label, g.label_width);
    }
  }
}

// "2 errors, 1 note", "no errors, 3 notes", "no errors".
void count_text(char* text, int size) {
  const int errors = editor.findings.errors;
  const int notes = editor.findings.notes;
  int n = errors == 0 ? std::snprintf(text, size, "no errors")
                      : std::snprintf(text, size, "%d error%s", errors, errors == 1 ? "" : "s");
  if (notes > 0 && n >= 0 && n < size)
    std::snprintf(text + n, size - n, ", %d note%s", notes, notes == 1 ? "" : "s");
}

void draw_title(int view) {
  char text[SCREEN_COLUMNS + 1];
  char count[40];
  count_text(count, sizeof count);
  const int right = static_cast<int>(std::strlen(count)) + (any_change() ? 10 : 0);
  std::snprintf(text, sizeof text, " %s  %.40s", GRIDS[view].title,
                editor.setup->sources[table_of(view)].file_name);
  set_head_colours();
  draw_text_padded(1, 1, "", SCREEN_COLUMNS);
  draw_text_padded(1, 1, text, SCREEN_COLUMNS - right - 2);
  move_cursor(SCREEN_COLUMNS - right, 1);
  if (editor.findings.errors != 0) {
    set_attribute(TABLE_FINDING_ATTRIBUTE);
  } else if (editor.findings.notes != 0) {
    set_attribute(TABLE_NOTE_ATTRIBUTE);
  }
  print_coloured("%s", count);
  set_head_colours();
  if (any_change()) print_coloured("%s", "  changed ");
}

// What a cell of a table's own grid means, in words.
void cell_meaning(int table, int r, int c, char* text, int size) {
  const DiveTables& t = tables();
  if (table == 0 && r == 0) {
    std::snprintf(text, size,
                  "Table 1, depth column %d: the depth in m it stands for (dives up to it)", c + 1);
  } else if (table == 0) {
    const int d = t.table1_depths[c];
    const char g = static_cast<char>('A' + r - 1);
    std::snprintf(text, size,
                  "Table 1, %d m, group %c: the longest time at %d m that still ends in %c", d, g,
                  d, g);
  } else if (table == 1) {
    const char from = static_cast<char>('A' + r);
    const char to = static_cast<char>('Z' - c);
    if (!cell_is_read(table, r, c)) {
      std::snprintf(text, size,
                    "Table 2, from group %c, group %c: never read (an interval lowers a group)",
                    from, to);
    } else {
      std::snprintf(text, size,
                    "Table 2, from group %c, group %c: the longest interval after which %c "
                    "holds %c",
                    from, to, from, to);
    }
  } else if (c == 0) {
    std::snprintf(text, size,
                  "Table 3, depth row %d: the depth in m it stands for (dives up to it)", r + 1);
  } else {
    const int d = t.table3_depths[r];
    const char g = static_cast<char>('Z' - (c - 1));
    std::snprintf(text, size,
                  "Table 3, %d m, group %c: the residual nitrogen time %c brings to %d m", d, g, g,
                  d);
  }
}

// The text broken at blanks into lines of the screen's width: the start of
// each line and its length; returns how many lines it takes (at most max).
int wrapped_lines(const char* text, int starts[], int lengths[], int max) {
  int count = 0;
  const int length = static_cast<int>(std::strlen(text));
  int at = 0;
  while (at < length && count < max) {
    int n = length - at;
    if (n > SCREEN_COLUMNS) {
      n = SCREEN_COLUMNS;
      while (n > 0 && text[at + n] != ' ') --n;
      if (n == 0) n = SCREEN_COLUMNS;
    }
    starts[count] = at;
    lengths[count] = n;
    ++count;
    at += n;
    while (at < length && text[at] == ' ') ++at;
  }
  return at < length ? max + 1 : count;
}

void draw_line_part(int y, const char* text, int start, int length) {
  char line[SCREEN_COLUMNS + 1];
  std::snprintf(line, sizeof line, "%.*s", length, text + start);
  draw_text_padded(1, y, line, SCREEN_COLUMNS);
}

// The cell's findings below its meaning: one alone on the two rows below it,
// broken at blanks (where it needs three, the meaning's row gives way); of
// several, the first two, each cut to a row.
void draw_cell_findings(int table, int r, int c) {
  const int first = editor.first_finding[table][r][c];
  int of_cell[2] = {-1, -1};
  int count = 0;
  for (int i = first - 1; first != 0 && i < editor.findings.count; ++i) {
    const TableCell& cell = editor.findings.found[i].cell;
    int fr = 0;
    int fc = 0;
    grid_cell_of(cell, fr, fc);
    if (cell.table != table + 1 || fr != r || fc != c) continue;
    if (count < 2) of_cell[count] = i;
    ++count;
  }
  for (int n = 0; n < 2 && of_cell[n] >= 0; ++n) {
    const TableFinding& f = editor.findings.found[of_cell[n]];
    set_attribute(f.severity == TableSeverity::ERROR ? TABLE_FINDING_ATTRIBUTE
                                                     : TABLE_NOTE_ATTRIBUTE);
    char text[400];
    finding_text(f, text, sizeof text);
    int starts[3];
    int lengths[3];
    const int lines = wrapped_lines(text, starts, lengths, count == 1 ? 3 : 1);
    if (count == 1 && lines <= 3) {
      const int top = lines == 3 ? TABLE_MEANING_ROW : TABLE_FINDING_ROW;
      for (int k = 0; k < lines; ++k) draw_line_part(top + k, text, starts[k], lengths[k]);
    } else {
      if (static_cast<int>(std::strlen(text)) > SCREEN_COLUMNS)
        std::memcpy(text + SCREEN_COLUMNS - 4, " ...", 5);
      draw_text_padded(1, TABLE_FINDING_ROW + n, text, SCREEN_COLUMNS);
    }
  }
}

// The keys used most, with the way Enter goes; F1 lists them all.
void draw_keys() {
  const bool down = enter_goes_down();
  const char* next = editor.findings.errors != 0  ? "Error"
                     : editor.findings.notes != 0 ? "Note"
                                                  : "Next";
  char line[SCREEN_COLUMNS * 2];
  std::snprintf(line, sizeof line,
                " F1 Keys  Enter%s  F4 Enter%s  Tab Table  F2 Save  F3 %s  Esc Leave%s",
                down ? "↓"_cp : "→"_cp, down ? "→"_cp : "↓"_cp, next,
                row_z_error() != nullptr ? "  F5 Row Z" : "");
  set_head_colours();
  draw_text_padded(1, TABLE_KEYS_ROW, line, SCREEN_COLUMNS - 1);
}

void draw_status(int view) {
  const int table = table_of(view);
  const TableSource& source = editor.setup->sources[table];
  normal_video();
  if (editor.note[0] != '\0') {
    draw_text_padded(1, TABLE_NOTE_ROW, editor.note, SCREEN_COLUMNS);
  } else if (source.state == TableFileState::UNREADABLE) {
    set_colours(COLOUR_RED, BACKGROUND_BLACK);
    draw_text_padded(1, TABLE_NOTE_ROW, source.note, SCREEN_COLUMNS);
  } else if (source.state == TableFileState::MISSING) {
    char text[SCREEN_COLUMNS + 1];
    std::snprintf(text, sizeof text, "%.40s does not exist yet: a save writes it",
                  source.file_name);
    draw_text_padded(1, TABLE_NOTE_ROW, text, SCREEN_COLUMNS);
  }
  int r = 0;
  int c = 0;
  cursor_cell(r, c);
  char text[SCREEN_COLUMNS * 2 + 1];
  cell_meaning(table, r, c, text, SCREEN_COLUMNS + 1);
  normal_video();
  draw_text_padded(1, TABLE_MEANING_ROW, text, SCREEN_COLUMNS);
  draw_cell_findings(table, r, c);
  draw_keys();
}

void draw_editor() {
  const int view = current_view();
  const Grid& g = GRIDS[view];
  normal_video();
  clear_screen();
  draw_title(view);
  draw_heads(view);
  for (int row = 0; row < g.rows; ++row)
    for (int column = 0; column < g.columns; ++column) draw_cell(view, row, column);
  draw_status(view);
  normal_video();
}

// ---- Keys -----------------------------------------------------------------------

int clamp(int v, int lo, int hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// Keeps the cursor on its grid, in Table 2 on a cell that is read (the
// nearest one to the right), and in view.
void settle(int view) {
  const Grid& g = GRIDS[view];
  Cursor& c = editor.cursors[view];
  c.row = clamp(c.row, 0, g.rows - 1);
  c.column = clamp(c.column, 0, g.columns - 1);
  if (view == 1 && c.column < own_column(c.row)) c.column = own_column(c.row);
  const int rows = visible_rows(g);
  const int columns = visible_columns(g);
  if (c.row >= g.fixed_rows) {
    if (c.row < c.top) c.top = c.row;
    if (c.row >= c.top + rows) c.top = c.row - rows + 1;
  }
  if (c.column >= g.fixed_columns) {
    if (c.column < c.left) c.left = c.column;
    if (c.column >= c.left + columns) c.left = c.column - columns + 1;
  }
  c.top = clamp(c.top, g.fixed_rows, g.rows > rows + g.fixed_rows ? g.rows - rows : g.fixed_rows);
  c.left = clamp(c.left, g.fixed_columns,
                 g.columns > columns + g.fixed_columns ? g.columns - columns : g.fixed_columns);
}

// The typed entry as a value: Table 2 as h:mm ("1:30") or hours * 100 +
// minutes ("130"), the others as minutes or metres. Empty is 0.
int entry_value() {
  int value = 0;
  int minutes = 0;
  bool colon = false;
  for (int i = 0; i < editor.entry_length; ++i) {
    const char ch = editor.entry[i];
    if (ch == ':') {
      colon = true;
    } else if (colon) {
      minutes = minutes * 10 + (ch - '0');
    } else {
      value = value * 10 + (ch - '0');
    }
  }
  return colon ? value * 100 + minutes : value;
}

void take_entry() {
  if (!editor.typing) return;
  int r = 0;
  int c = 0;
  cursor_cell(r, c);
  *cell_value(tables(), editor.table, r, c) = static_cast<int16_t>(entry_value());
  editor.typing = false;
  editor.entry_length = 0;
  run_check();
}

// A key that types into the entry. False when it has no place there.
bool type_key(int key) {
  int r = 0;
  int c = 0;
  cursor_cell(r, c);
  if (!cell_is_read(editor.table, r, c)) return false;
  if (!editor.typing) {
    editor.typing = true;
    editor.entry_length = 0;
  }
  int digits = 0;
  bool colon = false;
  int after_colon = 0;
  for (int i = 0; i < editor.entry_length; ++i) {
    if (editor.entry[i] == ':') {
      colon = true;
    } else {
      ++digits;
      if (colon) ++after_colon;
    }
  }
  if (key == ':') {
    if (editor.table != 1 || colon || digits == 0 || digits > 2) return false;
  } else if (colon ? after_colon >= 2 : digits >= 4) {
    return false;
  }
  editor.entry[editor.entry_length++] = static_cast<char>(key);
  return true;
}

void move_by(int rows, int columns) {
  take_entry();
  Cursor& c = editor.cursors[current_view()];
  c.row += rows;
  c.column += columns;
}

// The cell after (r, c) of Table 1's own grid for Enter. A depth's groups
// down from A to Z, then the next depth: in the turned view its depth
// first, as the printed row begins, otherwise its group A (the depths are
// typed across the head). Switched, a group's depths across, then the next
// group.
void next_in_table1(int& r, int& c) {
  constexpr int LAST_ROW = GROUP_COUNT;
  constexpr int LAST_DEPTH = DEPTH_COLUMNS - 1;
  if (!editor.switched[0]) {
    if (r < LAST_ROW) {
      ++r;
    } else if (c < LAST_DEPTH) {
      ++c;
      r = editor.turned ? 0 : 1;
    }
  } else if (c < LAST_DEPTH) {
    ++c;
  } else if (r < LAST_ROW) {
    ++r;
    c = 0;
  }
}

// Table 2, as it is read: along a starting group's row from its own group
// towards A, then the next row's own group. Switched, down a group's column
// from the first starting group that reads it.
void next_in_table2(int& r, int& c) {
  if (!editor.switched[1]) {
    if (c < LAST_GROUP) {
      ++c;
    } else if (r < LAST_GROUP) {
      ++r;
      c = own_column(r);
    }
  } else if (r < LAST_GROUP) {
    ++r;
  } else if (c < LAST_GROUP) {
    ++c;
    r = own_column(c);  // the first starting group that reads column c
  }
}

// Table 3 in the printed order: a row's depth, then its groups from A up to
// the set's highest, then the next row's depth. Switched, down a column,
// then the next column in that order.
void next_in_table3(int& r, int& c) {
  int top = highest_table_group(tables());
  if (top < 0) top = LAST_GROUP;
  const int highest = 1 + own_column(top);  // the grid column of the highest group
  const int after = c == 0 ? GROUP_COUNT : (c > highest ? c - 1 : -1);  // -1: the row ends
  if (!editor.switched[2]) {
    if (after >= 0) {
      c = after;
    } else if (r < DEPTH_COLUMNS - 1) {
      ++r;
      c = 0;
    }
  } else if (r < DEPTH_COLUMNS - 1) {
    ++r;
  } else if (after >= 0) {
    c = after;
    r = 0;
  }
}

// Enter: the value taken and the next cell in the order of the printed
// table, so that a whole table takes its digits and one key per cell.
void enter_and_go_on() {
  take_entry();
  int r = 0;
  int c = 0;
  cursor_cell(r, c);
  if (editor.table == 0) next_in_table1(r, c);
  if (editor.table == 1) next_in_table2(r, c);
  if (editor.table == 2) next_in_table3(r, c);
  set_cursor_cell(r, c);
}

void switch_table(int step) {
  take_entry();
  editor.table = (editor.table + step + 3) % 3;
}

// Table 1 the other way round, on the same cell.
void turn_table1() {
  take_entry();
  int r = 0;
  int c = 0;
  cursor_cell(r, c);
  editor.turned = !editor.turned;
  Cursor& cursor = editor.cursors[current_view()];
  cursor = Cursor{0, 0, 0, 0};
  set_cursor_cell(r, c);
}

// The cells in reading order: table by table, in the view each is shown in,
// row by row.
long cell_order(int table, int r, int c) {
  int row = 0;
  int column = 0;
  view_cell(view_of(table), r, c, row, column);
  return (static_cast<long>(table) * 32 + row) * 32 + column;
}

// F3: the next error after the cursor in reading order, round from the
// first; once there is no error, the next note.
void jump_to_next_finding() {
  take_entry();
  if (editor.findings.count == 0) {
    std::snprintf(editor.note, sizeof editor.note, "%s",
                  "No errors or notes: the tables pass the check.");
    return;
  }
  const TableSeverity wanted =
      editor.findings.errors != 0 ? TableSeverity::ERROR : TableSeverity::NOTE;
  int r = 0;
  int c = 0;
  cursor_cell(r, c);
  const long from = cell_order(editor.table, r, c);
  long best = -1;
  long first = -1;
  int best_finding = -1;
  int first_finding = -1;
  for (int i = 0; i < editor.findings.count; ++i) {
    const TableFinding& f = editor.findings.found[i];
    if (f.severity != wanted) continue;
    int fr = 0;
    int fc = 0;
    grid_cell_of(f.cell, fr, fc);
    const long at = cell_order(f.cell.table - 1, fr, fc);
    if (first < 0 || at < first) {
      first = at;
      first_finding = i;
    }
    if (at > from && (best < 0 || at < best)) {
      best = at;
      best_finding = i;
    }
  }
  const TableFinding& to = editor.findings.found[best >= 0 ? best_finding : first_finding];
  grid_cell_of(to.cell, r, c);
  editor.table = to.cell.table - 1;
  set_cursor_cell(r, c);
}

// F5: row Z of a set with fewer groups gets the set's longest interval.
void fill_row_z() {
  take_entry();
  const TableFinding* error = row_z_error();
  if (error == nullptr) {
    warning_tone();
    return;
  }
  const int longest = error->other;
  draw_editor();
  char question[80];
  std::snprintf(question, sizeof question, "Row Z: put %d:%02d, the longest interval, in column Z?",
                longest / 100, longest % 100);
  if (!ask_yes_no(question) || console_input_ended()) return;
  tables().table2_intervals[LAST_GROUP][0] = static_cast<int16_t>(longest);
  run_check();
  editor.table = 1;
  set_cursor_cell(LAST_GROUP, 0);
}

void save() {
  take_entry();
  bool write[3];
  bool any = false;
  for (int k = 0; k < 3; ++k) any |= write[k] = to_be_written(k);
  if (!any) {
    std::snprintf(editor.note, sizeof editor.note, "%s", "No changes to save.");
    return;
  }
  draw_editor();
  if (!ask_yes_no("Save the tables?")) return;
  if (console_input_ended()) return;
  editor.setup->save(tables(), write, editor.note, sizeof editor.note);
  for (int k = 0; k < 3; ++k) {
    if (!write[k]) continue;
    copy_table(editor.saved, tables(), k + 1);
    editor.setup->sources[k].state = TableFileState::READ;
    editor.setup->sources[k].record = nullptr;  // its numbers are what the file holds now
  }
  run_check();
}

void show_keys() {
  normal_video();
  clear_screen();
  set_head_colours();
  draw_text_padded(1, 1, " TAVRO tables: the keys", SCREEN_COLUMNS);
  static const char* const lines[] = {
      "Cursor keys, Page Up/Down,  move; a cursor key takes what was typed first",
      "Home, End",
      "0-9 (Table 2: 1:30 or 130)  type a value into the cell",
      "Enter                       take the value and go on as the printed table",
      "                            runs (the key line shows the way)",
      "F4                          Enter the other way in this table",
      "Backspace, Del              edit what is typed (Del alone: 0)",
      "Esc                         cancel the typing; with nothing typed, leave",
      "Tab, Shift-Tab              the next / previous table",
      "F3, n                       the next error; with no error left, the next note",
      "F5                          row Z: the longest interval of a set with fewer",
      "                            groups, for the dive after a dive off the tables",
      "F6                          Table 1 turned: a depth to a row, as printed",
      "F2, s                       save (after a question)",
      "F1                          these keys",
      "",
      "Yellow on red: an error of tavro check, which makes a lookup give a wrong",
      "result; black on cyan: a note, allowed but worth a second look.",
      "Dots: never read by the lookups.",
      "",
      "Any key returns.",
  };
  normal_video();
  int y = 3;
  for (const char* line : lines) {
    move_cursor(2, y++);
    print_plain("%s", line);
  }
  read_answer_key();
}

// Leaving: a question first when there are changes that were not saved.
bool may_leave() {
  if (!any_change()) return true;
  draw_editor();
  return ask_yes_no("Leave without saving the changes?");
}

}  // namespace

TableEditorEnd run_table_editor(TableEditorSetup& setup) {
  editor.setup = &setup;
  editor.table = 0;
  editor.turned = false;
  for (bool& s : editor.switched) s = false;
  for (Cursor& c : editor.cursors) c = Cursor{0, 0, 0, 0};
  editor.cursors[0].row = 1;                   // Table 1 opens on group A of the first depth
  editor.cursors[1].column = GROUP_COUNT - 1;  // Table 2 on A to A, a cell that is read
  editor.cursors[2].column = 1;
  editor.cursors[TURNED_TABLE1].column = 1;
  editor.typing = false;
  editor.entry_length = 0;
  std::snprintf(editor.note, sizeof editor.note, "%s", setup.note);
  editor.saved = setup.as_saved != nullptr ? *setup.as_saved : *setup.tables;
  run_check();
  for (;;) {
    for (int view = 0; view < 4; ++view) settle(view);
    draw_editor();
    editor.note[0] = '\0';
    const int key = read_command_key();
    if (console_input_ended()) break;
    Cursor& c = editor.cursors[current_view()];
    const int page = visible_rows(GRIDS[current_view()]);
    switch (key) {
      case KC_UP:
        move_by(-1, 0);
        break;
      case KC_DOWN:
        move_by(+1, 0);
        break;
      case KC_ENTER:
        enter_and_go_on();
        break;
      case KC_LEFT:
        move_by(0, -1);
        break;
      case KC_RIGHT:
        move_by(0, +1);
        break;
      case KC_PAGE_UP:
        move_by(-page, 0);
        c.top -= page;
        break;
      case KC_PAGE_DOWN:
        move_by(+page, 0);
        c.top += page;
        break;
      case KC_HOME:
        move_by(0, -c.column);
        break;
      case KC_END:
        move_by(0, GRIDS[current_view()].columns);
        break;
      case KC_TAB:
        switch_table(+1);
        break;
      case KC_SHIFT_TAB:
        switch_table(-1);
        break;
      case KC_BACKSPACE:
        if (editor.typing && editor.entry_length > 0) --editor.entry_length;
        break;
      case KC_DEL: {
        // An empty entry: taken, it is 0.
        int r = 0;
        int col = 0;
        cursor_cell(r, col);
        if (cell_is_read(editor.table, r, col)) {
          editor.typing = true;
          editor.entry_length = 0;
        } else {
          warning_tone();
        }
        break;
      }
      case KC_ESC:
        if (editor.typing) {
          editor.typing = false;
          editor.entry_length = 0;
        } else if (may_leave() && !console_input_ended()) {
          return TableEditorEnd::LEFT;
        }
        break;
      case KC_F1:
        show_keys();
        break;
      case KC_F2:
      case 's':
      case 'S':
        save();
        break;
      case KC_F3:
      case 'n':
      case 'N':
        jump_to_next_finding();
        break;
      case KC_F4:
        take_entry();
        editor.switched[editor.table] = !editor.switched[editor.table];
        break;
      case KC_F5:
        fill_row_z();
        break;
      case KC_F6:
        if (editor.table == 0) {
          turn_table1();
        } else {
          warning_tone();
        }
        break;
      default:
        if ((key >= '0' && key <= '9') || key == ':') {
          if (!type_key(key)) warning_tone();
        }
        break;
    }
    if (console_input_ended()) break;
  }
  take_entry();
  return TableEditorEnd::INPUT_ENDED;
}

bool table_edits_unsaved(int table) {
  return editor.setup != nullptr && table >= 1 && table <= 3 && part_changed(table - 1);
}
