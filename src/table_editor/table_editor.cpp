#include "table_editor/table_editor.h"

#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "screens/colours.h"
#include "screens/prompts.h"
#include "tables/table_check.h"

namespace {

// ---- The grids ------------------------------------------------------------------

// Each table as a grid of cells. Table 1: row 0 is the depth row, shown as
// the head, rows 1..26 the groups A..Z; columns the 12 depths. Table 2: rows
// the starting groups A..Z, columns the groups Z..A. Table 3: rows the 12
// depths, column 0 the row's depth, columns 1..26 the groups Z..A.
struct Grid {
  int rows;
  int columns;
  int fixed_rows;     // rows that stay in view (Table 1's depths)
  int fixed_columns;  // columns that stay in view (Table 3's depths)
  int label_width;    // the group letter left of each row
  int fixed_width;    // the place of a fixed column
  int cell_width;
  const char* title;
};

constexpr Grid GRIDS[3] = {
    {GROUP_COUNT + 1, DEPTH_COLUMNS, 1, 0, 4, 0, 6, "Table 1: bottom times, min"},
    {GROUP_COUNT, GROUP_COUNT, 0, 0, 4, 0, 6, "Table 2: surface intervals, h:mm"},
    {DEPTH_COLUMNS, GROUP_COUNT + 1, 0, 1, 0, 6, 5, "Table 3: residual nitrogen, min"},
};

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

struct Editor {
  TableEditorSetup* setup;
  int table;  // 0, 1, 2
  Cursor cursors[3];
  bool typing;
  char entry[8];
  int entry_length;
  char note[TABLE_NOTE_SIZE];  // the last outcome (a save, a search), shown once
  DiveTables saved;            // the tables as the files hold them
  TableFindings findings;
  // The first finding of every cell, as an index into findings + 1; 0: none.
  int16_t marks[3][GROUP_COUNT + 1][GROUP_COUNT + 1];
};

Editor editor;

DiveTables& tables() {
  return *editor.setup->tables;
}

int16_t* cell_value(DiveTables& t, int table, int row, int column) {
  switch (table) {
    case 0:
      return row == 0 ? &t.table1_depths[column] : &t.table1_times[row - 1][column];
    case 1:
      return &t.table2_intervals[row][column];
    default:
      return column == 0 ? &t.table3_depths[row] : &t.table3_times[row][column - 1];
  }
}

// The lookups read a row of Table 2 from the starting group's own column
// towards A only.
bool cell_is_read(int table, int row, int column) {
  return table != 1 || column >= GROUP_COUNT - 1 - row;
}

// A finding's cell as a grid cell of its table.
void grid_cell_of(const TableCell& cell, int& row, int& column) {
  row = cell.row + (cell.table == 1 ? 1 : 0);
  column = cell.column + (cell.table == 3 ? 1 : 0);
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
  check_tables(tables(), TablesToCheck{{true, true, true}, {}}, editor.findings);
  std::memset(editor.marks, 0, sizeof editor.marks);
  for (int i = editor.findings.count - 1; i >= 0; --i) {
    const TableCell& cell = editor.findings.found[i].cell;
    int row = 0;
    int column = 0;
    grid_cell_of(cell, row, column);
    editor.marks[cell.table - 1][row][column] = static_cast<int16_t>(i + 1);
  }
}

int findings_in(int table) {
  int n = 0;
  for (int i = 0; i < editor.findings.count; ++i)
    if (editor.findings.found[i].cell.table == table + 1) ++n;
  return n;
}

// ---- Drawing --------------------------------------------------------------------

void set_colours(int foreground, int background) {
  normal_video();
  set_background(background);
  set_text_colour(foreground);
}

void set_head_colours() {
  set_black_on_grey();
}
void set_finding_colours() {
  set_colours(TABLE_FINDING_ATTRIBUTE & 15, TABLE_FINDING_ATTRIBUTE >> 4);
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

void draw_cell(int table, int row, int column) {
  const Grid& g = GRIDS[table];
  const Cursor& c = editor.cursors[table];
  if (!cell_in_view(g, c, row, column)) return;
  const int width = column < g.fixed_columns ? g.fixed_width : g.cell_width;
  const int x = cell_x(g, c, column);
  const int y = cell_y(g, c, row);
  const bool here = row == c.row && column == c.column;
  char text[16];
  if (!cell_is_read(table, row, column)) {
    std::snprintf(text, sizeof text, "%*s", width - 1, "\xFA");  // a middle dot
    set_colours(TABLE_UNREAD_ATTRIBUTE & 15, BACKGROUND_BLACK);
  } else if (here && editor.typing) {
    char typed[10];
    std::snprintf(typed, sizeof typed, "%.*s", editor.entry_length, editor.entry);
    std::snprintf(text, sizeof text, "%*s", width - 1, typed);
  } else {
    value_text(table, *cell_value(tables(), table, row, column), width - 1, text, sizeof text);
    if (editor.marks[table][row][column] != 0) {
      set_finding_colours();
    } else if (row < g.fixed_rows || column < g.fixed_columns) {
      set_head_colours();
    } else {
      normal_video();
    }
  }
  if (here) set_highlight();
  move_cursor(x, y);
  print_coloured("%s", text);
  // The blank between cells keeps the row's own colour.
  if (row < g.fixed_rows || column < g.fixed_columns) {
    set_head_colours();
  } else {
    normal_video();
  }
  print_coloured(" ");
}

void draw_heads(int table) {
  const Grid& g = GRIDS[table];
  const Cursor& c = editor.cursors[table];
  set_head_colours();
  draw_text_padded(1, TABLE_HEAD_ROW, "", SCREEN_COLUMNS);
  if (table == 0) draw_text_padded(1, TABLE_HEAD_ROW, "   m", g.label_width);
  if (table == 2) draw_text_padded(1, TABLE_HEAD_ROW, "    m", g.fixed_width);
  if (table != 0) {
    // The groups Z..A across.
    for (int column = c.left; column < g.columns && column < c.left + visible_columns(g);
         ++column) {
      char head[8];
      std::snprintf(head, sizeof head, "%*c ", g.cell_width - 1, 'Z' - (column - g.fixed_columns));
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

void draw_title(int table) {
  char text[SCREEN_COLUMNS + 1];
  const int here = findings_in(table);
  char count[40];
  if (editor.findings.count == 0) {
    std::snprintf(count, sizeof count, "no findings");
  } else {
    std::snprintf(count, sizeof count, "%d finding%s (%d here)", editor.findings.count,
                  editor.findings.count == 1 ? "" : "s", here);
  }
  const int right = static_cast<int>(std::strlen(count)) + (any_change() ? 10 : 0);
  std::snprintf(text, sizeof text, " %s  %.40s", GRIDS[table].title,
                editor.setup->sources[table].file_name);
  set_head_colours();
  draw_text_padded(1, 1, "", SCREEN_COLUMNS);
  draw_text_padded(1, 1, text, SCREEN_COLUMNS - right - 2);
  move_cursor(SCREEN_COLUMNS - right, 1);
  if (editor.findings.count != 0) set_finding_colours();
  print_coloured("%s", count);
  set_head_colours();
  if (any_change()) print_coloured("%s", "  changed ");
}

// What the cell under the cursor means, in words.
void cell_meaning(int table, int row, int column, char* text, int size) {
  const DiveTables& t = tables();
  if (table == 0 && row == 0) {
    std::snprintf(text, size,
                  "Table 1, depth column %d: the depth in m it stands for (dives up to it)",
                  column + 1);
  } else if (table == 0) {
    const int d = t.table1_depths[column];
    const char g = static_cast<char>('A' + row - 1);
    std::snprintf(text, size,
                  "Table 1, %d m, group %c: the longest time at %d m that still ends in %c", d, g,
                  d, g);
  } else if (table == 1) {
    const char from = static_cast<char>('A' + row);
    const char to = static_cast<char>('Z' - column);
    if (!cell_is_read(table, row, column)) {
      std::snprintf(text, size,
                    "Table 2, from group %c, group %c: never read (an interval lowers a group)",
                    from, to);
    } else {
      std::snprintf(text, size,
                    "Table 2, from group %c, group %c: the longest interval after which %c "
                    "holds %c",
                    from, to, from, to);
    }
  } else if (column == 0) {
    std::snprintf(text, size,
                  "Table 3, depth row %d: the depth in m it stands for (dives up to it)", row + 1);
  } else {
    const int d = t.table3_depths[row];
    const char g = static_cast<char>('Z' - (column - 1));
    std::snprintf(text, size,
                  "Table 3, %d m, group %c: the residual nitrogen time %c brings to %d m", d, g, g,
                  d);
  }
}

void draw_status(int table) {
  const Cursor& c = editor.cursors[table];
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

  char text[SCREEN_COLUMNS * 2 + 1];
  cell_meaning(table, c.row, c.column, text, SCREEN_COLUMNS + 1);
  normal_video();
  draw_text_padded(1, TABLE_MEANING_ROW, text, SCREEN_COLUMNS);

  // The cell's findings on the two rows below: one alone runs on into the
  // second row where it is long; of several, the first two, each cut to a row.
  const int mark = editor.marks[table][c.row][c.column];
  int of_cell[2] = {-1, -1};
  int count = 0;
  for (int i = mark - 1; mark != 0 && i < editor.findings.count; ++i) {
    const TableCell& cell = editor.findings.found[i].cell;
    int r = 0;
    int k = 0;
    grid_cell_of(cell, r, k);
    if (cell.table != table + 1 || r != c.row || k != c.column) continue;
    if (count < 2) of_cell[count] = i;
    ++count;
  }
  set_finding_colours();
  for (int n = 0; n < 2 && of_cell[n] >= 0; ++n) {
    finding_text(editor.findings.found[of_cell[n]], text, sizeof text);
    const bool long_text = static_cast<int>(std::strlen(text)) > SCREEN_COLUMNS;
    if (long_text && count == 1) {
      draw_text_padded(1, TABLE_FINDING_ROW, text, SCREEN_COLUMNS);
      draw_text_padded(1, TABLE_FINDING_ROW + 1, text + SCREEN_COLUMNS, SCREEN_COLUMNS);
    } else {
      if (long_text) std::memcpy(text + SCREEN_COLUMNS - 4, " ...", 5);
      draw_text_padded(1, TABLE_FINDING_ROW + n, text, SCREEN_COLUMNS);
    }
  }

  set_head_colours();
  draw_text_padded(1, TABLE_KEYS_ROW,
                   " F1 Keys  Tab Table  Enter Take  Esc Cancel/Leave  F2 Save  F3 Next finding",
                   SCREEN_COLUMNS - 1);
}

void draw_editor() {
  const int table = editor.table;
  const Grid& g = GRIDS[table];
  normal_video();
  clear_screen();
  draw_title(table);
  draw_heads(table);
  for (int row = 0; row < g.rows; ++row)
    for (int column = 0; column < g.columns; ++column) draw_cell(table, row, column);
  draw_status(table);
  normal_video();
}

// ---- Keys -----------------------------------------------------------------------

int clamp(int v, int lo, int hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// Keeps the cursor on its grid and in view.
void settle(int table) {
  const Grid& g = GRIDS[table];
  Cursor& c = editor.cursors[table];
  c.row = clamp(c.row, 0, g.rows - 1);
  c.column = clamp(c.column, 0, g.columns - 1);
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
  int minute_digits = 0;
  for (int i = 0; i < editor.entry_length; ++i) {
    const char ch = editor.entry[i];
    if (ch == ':') {
      colon = true;
    } else if (colon) {
      minutes = minutes * 10 + (ch - '0');
      ++minute_digits;
    } else {
      value = value * 10 + (ch - '0');
    }
  }
  return colon ? value * 100 + minutes : value;
}

void take_entry() {
  if (!editor.typing) return;
  const Cursor& c = editor.cursors[editor.table];
  *cell_value(tables(), editor.table, c.row, c.column) = static_cast<int16_t>(entry_value());
  editor.typing = false;
  editor.entry_length = 0;
  run_check();
}

// A key that types into the entry. False when it has no place there.
bool type_key(int key) {
  const Cursor& c = editor.cursors[editor.table];
  if (!cell_is_read(editor.table, c.row, c.column)) return false;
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
  Cursor& c = editor.cursors[editor.table];
  c.row += rows;
  c.column += columns;
}

// Enter: the value taken and the next cell down; from the last row, the
// first cell of the next column that holds a value (in Table 1 group A, in
// Table 2 the column's own starting group), so that a whole table is typed
// column after column with one Enter for each cell.
void enter_and_go_on() {
  take_entry();
  const Grid& g = GRIDS[editor.table];
  Cursor& c = editor.cursors[editor.table];
  if (c.row < g.rows - 1 || c.column >= g.columns - 1) {
    ++c.row;
    return;
  }
  ++c.column;
  c.row = g.fixed_rows;
  while (c.row < g.rows - 1 && !cell_is_read(editor.table, c.row, c.column)) ++c.row;
}

void switch_table(int step) {
  take_entry();
  editor.table = (editor.table + step + 3) % 3;
}

// The grid cells in reading order: table by table, row by row.
long cell_order(int table, int row, int column) {
  return (static_cast<long>(table) * 32 + row) * 32 + column;
}

void jump_to_next_finding() {
  take_entry();
  if (editor.findings.count == 0) {
    std::snprintf(editor.note, sizeof editor.note, "%s", "No findings: the tables pass the check.");
    return;
  }
  const Cursor& here = editor.cursors[editor.table];
  const long from = cell_order(editor.table, here.row, here.column);
  long best = -1;
  long first = -1;
  for (int i = 0; i < editor.findings.count; ++i) {
    const TableCell& cell = editor.findings.found[i].cell;
    int row = 0;
    int column = 0;
    grid_cell_of(cell, row, column);
    const long at = cell_order(cell.table - 1, row, column);
    if (first < 0 || at < first) first = at;
    if (at > from && (best < 0 || at < best)) best = at;
  }
  const long to = best >= 0 ? best : first;
  editor.table = static_cast<int>(to / (32 * 32));
  editor.cursors[editor.table].row = static_cast<int>(to / 32 % 32);
  editor.cursors[editor.table].column = static_cast<int>(to % 32);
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
  if (editor.setup->save(tables(), write, editor.note, sizeof editor.note)) {
    editor.saved = tables();
    for (int k = 0; k < 3; ++k)
      if (write[k]) editor.setup->sources[k].state = TableFileState::READ;
  }
}

void show_keys() {
  draw_frame();
  static const char* const lines[] = {
      "TAVRO tables: the keys",
      "",
      "Cursor keys, Page Up/Down,  move; a cursor key or Enter",
      "Home/End                    takes what was typed first",
      "0-9  (Table 2: 1:30 or 130) type a value into the cell",
      "Enter                       take the value, one cell down",
      "Backspace, Del              edit what is typed (Del: 0)",
      "Esc                         cancel the typing / leave",
      "Tab, Shift-Tab              the next / previous table",
      "F3 or n                     jump to the next finding",
      "F2 or s                     save (after a question)",
      "F1                          these keys",
      "",
      "Marked cells break a rule of tavro check. Dots: never",
      "read by the lookups.",
  };
  int y = 3;
  for (const char* line : lines) {
    move_cursor(4, y++);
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
  for (Cursor& c : editor.cursors) c = Cursor{0, 0, 0, 0};
  editor.cursors[0].row = 1;                   // Table 1 opens on group A of the first depth
  editor.cursors[1].column = GROUP_COUNT - 1;  // Table 2 on A to A, a cell that is read
  editor.cursors[2].column = 1;
  editor.typing = false;
  editor.entry_length = 0;
  editor.note[0] = '\0';
  editor.saved = *setup.tables;
  run_check();
  for (;;) {
    for (int k = 0; k < 3; ++k) settle(k);
    draw_editor();
    editor.note[0] = '\0';
    const int key = read_command_key();
    if (console_input_ended()) return TableEditorEnd::INPUT_ENDED;
    Cursor& c = editor.cursors[editor.table];
    const int page = visible_rows(GRIDS[editor.table]);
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
        move_by(0, GRIDS[editor.table].columns);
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
      case KC_DEL:
        // An empty entry: taken, it is 0.
        if (cell_is_read(editor.table, c.row, c.column)) {
          editor.typing = true;
          editor.entry_length = 0;
        } else {
          warning_tone();
        }
        break;
      case KC_ESC:
        if (editor.typing) {
          editor.typing = false;
          editor.entry_length = 0;
        } else if (may_leave() || console_input_ended()) {
          return console_input_ended() ? TableEditorEnd::INPUT_ENDED : TableEditorEnd::LEFT;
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
      default:
        if ((key >= '0' && key <= '9') || key == ':') {
          if (!type_key(key)) warning_tone();
        }
        break;
    }
    if (console_input_ended()) return TableEditorEnd::INPUT_ENDED;
  }
}
