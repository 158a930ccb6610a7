// The table editor, driven by scripted keys on the fixture tables (all 26
// groups) and on the printed-shape set (groups A to O): the pictures of each
// table, scrolled and turned, with errors and notes marked and counted;
// typing, taking and cancelling values; Enter in the order of the printed
// tables; the unread cells of Table 2; row Z; saving and leaving.
#include "table_editor/table_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "tables/table_check.h"
#include "tests/support/logbook_fixture.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/table_fixture.h"
#include "tests/support/test_terminal.h"

namespace {

// The key line as the editor draws it, Enter's way and F3's target given.
std::string keys_line(const char* enter, const char* other, const char* next, bool row_z = false) {
  return std::string(" F1 Keys  Enter") + enter + "  F4 Enter" + other +
         "  Tab Table  F2 Save  F3 " + next + "  Esc Leave" + (row_z ? "  F5 Row Z" : "");
}
const char* const DOWN = "↓"_cp;
const char* const ACROSS = "→"_cp;

using Rows = std::vector<std::string>;

struct SaveCall {
  bool write[3];
  DiveTables tables;
};
std::vector<SaveCall> save_calls;

bool record_save(const DiveTables& tables, bool write[3], char* message, int size) {
  save_calls.push_back(SaveCall{{write[0], write[1], write[2]}, tables});
  std::snprintf(message, static_cast<std::size_t>(size), "%s", "Saved.");
  return true;
}

std::vector<int> text_keys(const std::string& text) {
  std::vector<int> keys;
  for (char c : text) keys.push_back(static_cast<unsigned char>(c));
  return keys;
}

class TableEditorTest : public ::testing::Test {
 public:
  void SetUp() override {
    reset_program_state();
    fixture::load_tables();
    save_calls.clear();
    use_tables();
  }

  // The editor's setup on the tables in dive_tables, as read whole from
  // files t1.tab ... t3.tab.
  void use_tables() {
    setup = TableEditorSetup{};
    setup.tables = &dive_tables;
    setup.save = record_save;
    for (int k = 0; k < 3; ++k) {
      std::snprintf(setup.sources[k].file_name, sizeof setup.sources[k].file_name, "t%d.tab",
                    k + 1);
      setup.sources[k].state = TableFileState::READ;
    }
  }

  // The printed-shape set in place of the fixture's.
  void use_printed_tables() {
    fixture::load_printed_tables();
    use_tables();
  }

  // Runs the editor on these keys; the input then ends.
  TableEditorEnd edit(const std::vector<int>& keys) {
    for (int k : keys) script_key(k);
    const TableEditorEnd end = run_table_editor(setup);
    EXPECT_EQ(keys_left(), 0);
    return end;
  }

  // The attribute of the cell of the screen.
  static uint8_t attribute(int x, int y) { return attr_at(x, y); }

  TableEditorSetup setup;
};

TEST_F(TableEditorTest, Table1ShowsItsDepthsAsTheHeadAndTheGroupsDown) {
  edit({});
  EXPECT_EQ(
      glyph_rows(1, 1, 80, 4),
      (Rows{" Table 1: bottom times, min  t1.tab                                  285 errors ",
            "   m   10    12    14    16    18    20    22    24    26    28    30    32     ",
            " A     12    11    10     9     8     7     6     5     4     3     2     1     ",
            " B     24    22    20    18    16    14    12    10     8     6     4     2     "}));
  // The heads in black on grey, the cursor on group A of 10 m highlighted.
  EXPECT_EQ(attribute_rows(1, 2, 16, 3),
            (Rows{"nnnnnnnnnnnnnnnn", "nnnnhhhhh.......", "nnnn............"}));
  EXPECT_EQ(screen_row(TABLE_MEANING_ROW),
            "Table 1, 10 m, group A: the longest time at 10 m that still ends in A");
  EXPECT_EQ(screen_row(TABLE_BODY_TOP + TABLE_BODY_ROWS - 1).substr(0, 2), " R");
  EXPECT_EQ(screen_row(TABLE_KEYS_ROW), keys_line(DOWN, ACROSS, "Error"));
}

TEST_F(TableEditorTest, ScrollingKeepsTheHeadsInView) {
  // Down to Z, then right to the last column: rows I..Z in view, the depths
  // still the head.
  edit({KC_PAGE_DOWN, KC_PAGE_DOWN, KC_END});
  EXPECT_EQ(screen_row(TABLE_HEAD_ROW).substr(0, 16), "   m   10    12 ");
  EXPECT_EQ(screen_text(1, TABLE_BODY_TOP, 3), " I ");
  EXPECT_EQ(screen_text(1, TABLE_BODY_TOP + TABLE_BODY_ROWS - 1, 80),
            " Z    312   286   260   234   208   182   156   130   104    78    52    26     ");
  EXPECT_EQ(attr_at(75, TABLE_BODY_TOP + TABLE_BODY_ROWS - 1), 0xF0);
  EXPECT_EQ(screen_row(TABLE_MEANING_ROW),
            "Table 1, 32 m, group Z: the longest time at 32 m that still ends in Z");
}

TEST_F(TableEditorTest, Table2ShowsTheUnreadCellsAndNoMoveLandsOnOne) {
  // Table 2 opens on A's own cell; left of it, the columns of higher groups.
  // Left and Home stay on A's own cell, the only one of its row that is read.
  edit({KC_TAB, KC_LEFT, KC_HOME, '5', KC_ENTER});
  EXPECT_EQ(
      glyph_rows(1, 1, 80, 3),
      (Rows{" Table 2: surface intervals, h:mm  t2.tab                  285 errors  changed  ",
            "        L     K     J     I     H     G     F     E     D     C     B     A     ",
            " A      ·     ·     ·     ·     ·     ·     ·     ·     ·     ·     ·  0:05     "}));
  EXPECT_EQ(attr_at(9, TABLE_BODY_TOP), TABLE_UNREAD_ATTRIBUTE);
  EXPECT_EQ(dive_tables.table2_intervals[0][24], 9999) << "an unread cell took a value";
  EXPECT_EQ(sounds_started(), 0);
  // Enter went on at the end of the row to the next row's own group.
  EXPECT_EQ(screen_row(TABLE_MEANING_ROW),
            "Table 2, from group B, group B: the longest interval after which B holds B");

  // Every move lands on a read cell: up from a row's own cell to the own
  // cell of the row above, a page up, Home, Left along a row's start.
  SetUp();
  record_screens_at_key_reads(true);
  edit({KC_TAB, KC_PAGE_DOWN, KC_HOME, KC_UP, KC_UP, KC_LEFT, KC_PAGE_UP, KC_HOME, KC_END, KC_DOWN,
        KC_HOME, KC_UP});
  record_screens_at_key_reads(false);
  for (const std::string& screen : screens_at_key_reads())
    EXPECT_EQ(screen.find("never read"), std::string::npos) << to_utf8(screen);
  EXPECT_EQ(screen_row(TABLE_MEANING_ROW),
            "Table 2, from group A, group A: the longest interval after which A holds A");
}

TEST_F(TableEditorTest, Table3ScrolledRightKeepsItsDepths) {
  edit({KC_TAB, KC_TAB, KC_END});
  const Rows rows = glyph_rows(1, 1, 80, 4);
  EXPECT_EQ(rows[1],
            "    m    N    M    L    K    J    I    H    G    F    E    D    C    B    A     ");
  EXPECT_EQ(rows[2],
            "   10   14   13   12   11   10    9    8    7    6    5    4    3    2    1     ");
  EXPECT_EQ(screen_row(TABLE_MEANING_ROW),
            "Table 3, 10 m, group A: the residual nitrogen time A brings to 10 m");
}

TEST_F(TableEditorTest, FindingsAreMarkedCountedAndReachedByAKey) {
  dive_tables.table1_times[3][2] = 5;  // D at 14 m below C's 30
  edit({KC_F3});
  // The same findings as the check of the files: the counts are the check's.
  TableFindings findings;
  check_tables(dive_tables, TablesToCheck{{true, true, true}, {}}, findings);
  int in_table1 = 0;
  for (int i = 0; i < findings.count; ++i) in_table1 += findings.found[i].cell.table == 1;
  EXPECT_EQ(in_table1, 2);  // and group D at 16 m now allows more than at 14 m
  char count[60];
  std::snprintf(count, sizeof count, "%d errors ", findings.errors);
  EXPECT_TRUE(row_contains(1, count)) << screen_row(1);
  EXPECT_EQ(attr_at(81 - static_cast<int>(std::strlen(count)), 1), TABLE_FINDING_ATTRIBUTE);
  // F3 went to it: the cursor on D at 14 m, its words and its finding below.
  EXPECT_EQ(attr_at(17, TABLE_BODY_TOP + 3), 0xF0);
  EXPECT_EQ(screen_row(TABLE_FINDING_ROW),
            "at 14 m, group D allows 5 min, less than the 30 min of group C below it");
  EXPECT_EQ(attr_at(1, TABLE_FINDING_ROW), TABLE_FINDING_ATTRIBUTE);
  EXPECT_EQ(screen_row(TABLE_FINDING_ROW + 1), "") << "a finding of another cell shown";
}

// Errors and notes apart: counted apart, marked in colours of their own;
// F3 goes round the errors from the cursor, and once none is left, to the
// notes.
TEST_F(TableEditorTest, ErrorsAndNotesAreCountedAndMarkedApartAndF3TakesErrorsFirst) {
  use_printed_tables();
  edit({});
  EXPECT_TRUE(row_contains(1, "  no errors ")) << screen_row(1);
  EXPECT_EQ(attr_at(75, 1), 0x70) << "no error: the title's colour";

  SetUp();
  use_printed_tables();
  dive_tables.table1_times[6][7] = 15;  // G at 30 m as F's: a note
  dive_tables.table1_times[4][1] = 32;  // E at 12 m below D's 33: an error
  dive_tables.table1_times[5][3] = 0;   // F at 18 m: a hole, an error
  record_screens_at_key_reads(true);
  edit({KC_F3, KC_F3, KC_F3, '4', '4', KC_ENTER, KC_F3, '3', '0', KC_ENTER, KC_F3});
  record_screens_at_key_reads(false);
  const std::vector<ScreenModel>& at = models_at_key_reads();
  ASSERT_EQ(at.size(), 12u);
  auto row = [&](int i, int y) {
    std::string text = glyph_rows(at[i], 1, y, 80, 1)[0];
    return text.erase(text.find_last_not_of(' ') + 1);
  };
  // The cell of Table 1's group row g and depth column i on the screen.
  auto cell = [&](int k, int g, int i) { return at[k].cells[TABLE_BODY_TOP + g - 1][4 + 6 * i]; };
  EXPECT_NE(row(0, 1).find("  2 errors, 1 note"), std::string::npos) << row(0, 1);
  EXPECT_EQ(cell(0, 4, 1).attr, TABLE_FINDING_ATTRIBUTE);
  EXPECT_EQ(cell(0, 5, 3).attr, TABLE_FINDING_ATTRIBUTE);
  EXPECT_EQ(cell(0, 6, 7).attr, TABLE_NOTE_ATTRIBUTE);
  EXPECT_EQ(row(0, TABLE_KEYS_ROW), to_utf8(keys_line(DOWN, ACROSS, "Error")));
  // F3: the errors in reading order, row by row, then round from the first.
  EXPECT_EQ(row(1, TABLE_MEANING_ROW).substr(0, 24), "Table 1, 12 m, group E: ");
  EXPECT_EQ(row(2, TABLE_MEANING_ROW).substr(0, 24), "Table 1, 18 m, group F: ");
  EXPECT_EQ(row(3, TABLE_MEANING_ROW).substr(0, 24), "Table 1, 12 m, group E: ");
  EXPECT_EQ(row(7, TABLE_MEANING_ROW).substr(0, 24), "Table 1, 18 m, group F: ")
      << "the one error left";
  // Both mended: F3 goes to the note, shown in its colour, counted alone.
  EXPECT_EQ(row(11, TABLE_MEANING_ROW).substr(0, 24), "Table 1, 30 m, group G: ");
  EXPECT_EQ(row(11, TABLE_FINDING_ROW),
            "at 30 m, group G allows 15 min, the same as group F below it, so no dive ends in");
  EXPECT_EQ(row(11, TABLE_FINDING_ROW + 1), "G there");
  EXPECT_EQ(at[11].cells[TABLE_FINDING_ROW - 1][0].attr, TABLE_NOTE_ATTRIBUTE);
  EXPECT_NE(row(11, 1).find("  no errors, 1 note  changed"), std::string::npos) << row(11, 1);
  EXPECT_EQ(at[11].cells[0][65].attr, TABLE_NOTE_ATTRIBUTE) << row(11, 1);
  EXPECT_EQ(row(11, TABLE_KEYS_ROW), to_utf8(keys_line(DOWN, ACROSS, "Note")));
}

TEST_F(TableEditorTest, ACellWithTwoFindingsShowsBoth) {
  // B to A in 0:50: shorter than B's own 1:00, and than A's.
  dive_tables.table2_intervals[1][25] = 50;
  edit({KC_TAB, KC_DOWN});
  EXPECT_EQ(screen_row(TABLE_FINDING_ROW),
            "starting group B: the interval for group A, 0:50, is shorter than the 1:00 f ...");
  EXPECT_EQ(screen_row(TABLE_FINDING_ROW + 1),
            "end group A: starting group B needs 0:50, less than the 1:00 of starting group A");
}

TEST_F(TableEditorTest, MarkedCellsOfTable3) {
  // The fixture's Table 3 gives more time deeper down: every time below the
  // first row is marked, the first row is not.
  edit({KC_TAB, KC_TAB});
  EXPECT_EQ(attr_at(10, TABLE_BODY_TOP + 1), TABLE_FINDING_ATTRIBUTE);
  EXPECT_EQ(attr_at(10, TABLE_BODY_TOP + 2), TABLE_FINDING_ATTRIBUTE);
  EXPECT_EQ(attr_at(10, TABLE_BODY_TOP), 0xF0);  // the cursor, on a clean cell
  EXPECT_EQ(attr_at(15, TABLE_BODY_TOP), NORMAL_ATTRIBUTE);
  EXPECT_EQ(attr_at(3, TABLE_BODY_TOP + 1), 0x70);  // the depths stay heads
}

TEST_F(TableEditorTest, AWholeColumnTakesItsDigitsAndOneKeyPerCell) {
  std::vector<int> keys;
  int digits = 0;
  for (int g = 0; g < GROUP_COUNT; ++g) {
    const std::string value = std::to_string(100 + 7 * g);
    digits += static_cast<int>(value.size());
    for (int k : text_keys(value)) keys.push_back(k);
    keys.push_back(KC_ENTER);
  }
  ASSERT_EQ(static_cast<int>(keys.size()), digits + GROUP_COUNT);
  edit(keys);
  for (int g = 0; g < GROUP_COUNT; ++g) EXPECT_EQ(dive_tables.table1_times[g][0], 100 + 7 * g);
  // A key costs one paint at most.
  EXPECT_LE(presents(), keys_read() + 1);
  EXPECT_TRUE(row_contains(1, "changed"));
}

TEST_F(TableEditorTest, EnterGoesOnFromTheLastRowToTheTopOfTheNextColumn) {
  // The times of Table 1 column by column, one Enter for each cell.
  std::vector<int> keys;
  for (int i = 0; i < 2; ++i)
    for (int g = 0; g < GROUP_COUNT; ++g) {
      for (int k : text_keys(std::to_string(500 - 10 * g - i))) keys.push_back(k);
      keys.push_back(KC_ENTER);
    }
  edit(keys);
  for (int i = 0; i < 2; ++i)
    for (int g = 0; g < GROUP_COUNT; ++g)
      EXPECT_EQ(dive_tables.table1_times[g][i], 500 - 10 * g - i) << g << " " << i;
  EXPECT_EQ(dive_tables.table1_depths[1], 12) << "the depth row was typed into";
  // F4 in Table 2, down the columns: from the foot of column Z (starting
  // group Z) to the first cell of column Y that is read, starting group Y's
  // own.
  SetUp();
  edit({KC_TAB, KC_F4, KC_PAGE_DOWN, KC_PAGE_DOWN, KC_HOME, '5', KC_ENTER, '7', KC_ENTER});
  EXPECT_EQ(dive_tables.table2_intervals[25][0], 5);
  EXPECT_EQ(dive_tables.table2_intervals[24][1], 7);
  EXPECT_EQ(screen_row(TABLE_KEYS_ROW), keys_line(DOWN, ACROSS, "Error"));
}

// Enter follows the printed tables: Table 2 along a starting group's row,
// from its own group to A, then the next row's own group; Table 3 from a
// row's depth across A to the set's highest group, then the next depth.
// F4 turns Enter the other way in the current table alone.
TEST_F(TableEditorTest, EnterRunsAlongTheRowsOfTables2And3AndF4SwitchesIt) {
  use_printed_tables();
  std::vector<int> keys{KC_TAB};
  // Rows A, B and C of Table 2: 1, 2 and 3 cells.
  for (int v = 1; v <= 6; ++v) {
    keys.push_back('0' + v);
    keys.push_back(KC_ENTER);
  }
  // Table 3 from its first depth: the depth, A to O, and the next depth.
  keys.push_back(KC_TAB);
  keys.push_back(KC_HOME);
  for (int v = 0; v < 17; ++v) {
    for (int k : text_keys(std::to_string(70 - v))) keys.push_back(k);
    keys.push_back(KC_ENTER);
  }
  edit(keys);
  const DiveTables& t = dive_tables;
  EXPECT_EQ(t.table2_intervals[0][25], 1);  // A to A
  EXPECT_EQ((std::vector<int>{t.table2_intervals[1][24], t.table2_intervals[1][25]}),
            (std::vector<int>{2, 3}));  // B to B, A
  EXPECT_EQ((std::vector<int>{t.table2_intervals[2][23], t.table2_intervals[2][24],
                              t.table2_intervals[2][25]}),
            (std::vector<int>{4, 5, 6}));  // C to C, B, A
  EXPECT_EQ(t.table3_depths[0], 70);
  for (int g = 0; g < 15; ++g) EXPECT_EQ(t.table3_times[0][25 - g], 69 - g) << g;
  EXPECT_EQ(t.table3_times[0][10], 0) << "group P, which the set lacks, was typed into";
  EXPECT_EQ(t.table3_depths[1], 54) << "the row did not go on to the next depth";
  EXPECT_EQ(screen_row(TABLE_MEANING_ROW),
            "Table 3, 54 m, group A: the residual nitrogen time A brings to 54 m");
  EXPECT_EQ(screen_row(TABLE_KEYS_ROW), keys_line(ACROSS, DOWN, "Error"));

  // F4: Table 3 down its columns, the depths first, then A; Table 1 along
  // its rows; each table keeps its own way.
  SetUp();
  use_printed_tables();
  std::vector<int> down{KC_TAB, KC_TAB, KC_HOME, KC_F4};
  for (int r = 0; r < DEPTH_COLUMNS + 1; ++r) {
    for (int k : text_keys(std::to_string(10 + r))) down.push_back(k);
    down.push_back(KC_ENTER);
  }
  down.insert(down.end(), {KC_TAB, KC_F4, '7', KC_ENTER, '8', KC_ENTER, KC_SHIFT_TAB});
  edit(down);
  for (int r = 0; r < DEPTH_COLUMNS; ++r) EXPECT_EQ(dive_tables.table3_depths[r], 10 + r) << r;
  EXPECT_EQ(dive_tables.table3_times[0][25], 22) << "from the last depth to A's column";
  EXPECT_EQ(dive_tables.table1_times[0][0], 7);
  EXPECT_EQ(dive_tables.table1_times[0][1], 8);
  EXPECT_EQ(screen_row(TABLE_KEYS_ROW), keys_line(DOWN, ACROSS, "Error")) << "Table 3 kept its way";
}

struct EntryCase {
  const char* name;
  std::vector<int> keys;
  int expected;  // Table 2, A's own cell
};

TEST_F(TableEditorTest, Table2TakesHoursAndMinutesEitherWay) {
  const EntryCase cases[] = {
      {"with a colon", {'1', ':', '3', '0', KC_ENTER}, 130},
      {"without", {'1', '3', '0', KC_ENTER}, 130},
      {"a cursor key takes it too", {'2', ':', '0', '5', KC_UP}, 205},
      {"Esc cancels", {'7', '7', KC_ESC}, 100},
      {"Backspace edits", {'4', '5', KC_BACKSPACE, ':', '1', '0', KC_ENTER}, 410},
      {"Del clears what is typed", {'4', '5', '6', '7', KC_DEL, '3', KC_ENTER}, 3},
      {"Del alone is 0", {KC_DEL, KC_ENTER}, 0},
      {"minutes take two digits at most", {'1', ':', '2', '3', '4', KC_ENTER}, 123},
  };
  for (const EntryCase& c : cases) {
    SetUp();
    std::vector<int> keys{KC_TAB};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    edit(keys);
    EXPECT_EQ(dive_tables.table2_intervals[0][25], c.expected) << c.name;
  }
}

TEST_F(TableEditorTest, SavingWritesTheChangedTablesAfterAQuestion) {
  setup.sources[2].state = TableFileState::MISSING;
  edit({'9', '9', KC_ENTER, KC_F2, 'n', KC_F2, 'y', KC_ESC});
  ASSERT_EQ(save_calls.size(), 1u) << "a declined save saved";
  EXPECT_TRUE(save_calls[0].write[0]);
  EXPECT_FALSE(save_calls[0].write[1]);
  EXPECT_TRUE(save_calls[0].write[2]) << "a missing file is written";
  EXPECT_EQ(save_calls[0].tables.table1_times[0][0], 99);
  // Saved: Esc leaves without a question, so the input never ran out at one.
  EXPECT_FALSE(console_input_ended());
}

TEST_F(TableEditorTest, LeavingWithChangesAsksFirst) {
  EXPECT_EQ(edit({'9', KC_ENTER, KC_ESC, 'n', KC_ESC, 'y'}), TableEditorEnd::LEFT);
  EXPECT_TRUE(save_calls.empty());
  EXPECT_FALSE(console_input_ended()) << "the editor did not end on the answer";
}

TEST_F(TableEditorTest, AHangUpWithChangesSavesNothing) {
  EXPECT_EQ(edit({'9', KC_ENTER, '8'}), TableEditorEnd::INPUT_ENDED);
  EXPECT_TRUE(save_calls.empty());
  // At a question too.
  SetUp();
  EXPECT_EQ(edit({'9', KC_ENTER, KC_F2}), TableEditorEnd::INPUT_ENDED);
  EXPECT_TRUE(save_calls.empty());
}

TEST_F(TableEditorTest, AFileThatCouldNotBeReadShowsWhereItStopped) {
  setup.sources[0].state = TableFileState::UNREADABLE;
  std::snprintf(setup.sources[0].note, sizeof setup.sources[0].note, "%s",
                "t1.tab:5: ERROR! Expected pressure group 'D' but found 'x' in first column");
  edit({});
  EXPECT_EQ(screen_row(TABLE_NOTE_ROW),
            "t1.tab:5: ERROR! Expected pressure group 'D' but found 'x' in first column");
  EXPECT_EQ(attr_at(1, TABLE_NOTE_ROW), COLOUR_RED);
}

TEST_F(TableEditorTest, F1ShowsEveryKey) {
  record_screens_at_key_reads(true);
  edit({KC_F1, KC_ESC});
  record_screens_at_key_reads(false);
  ASSERT_GE(screens_at_key_reads().size(), 2u);
  const std::string& keys = screens_at_key_reads()[1];
  for (const char* key : {"Cursor keys", "Home, End", "0-9", "Enter", "F4 ", "Backspace, Del",
                          "Esc ", "Tab, Shift-Tab", "F3, n", "F5 ", "F6 ", "F2, s", "F1 "})
    EXPECT_NE(keys.find(std::string("\n ") + key), std::string::npos) << key << "\n" << keys;
}

// Row Z of a set with fewer groups: while it holds less than the set's
// longest interval, the key line offers F5, which puts that interval there
// after a question.
TEST_F(TableEditorTest, F5PutsTheLongestIntervalIntoRowZAfterAQuestion) {
  use_printed_tables();
  dive_tables.table2_intervals[25][0] = 0;
  record_screens_at_key_reads(true);
  edit({KC_F5, 'n', KC_F5, 'y', KC_F5});
  record_screens_at_key_reads(false);
  const std::vector<std::string>& at = screens_at_key_reads();
  ASSERT_EQ(at.size(), 6u);
  EXPECT_NE(at[0].find(keys_line(DOWN, ACROSS, "Error", true)), std::string::npos)
      << to_utf8(at[0]);
  EXPECT_NE(at[1].find("Row Z: put 12:00, the longest interval, in column Z? (Y/N)"),
            std::string::npos)
      << to_utf8(at[1]);
  EXPECT_NE(at[2].find("  1 error\n"), std::string::npos) << "no change";
  EXPECT_EQ(dive_tables.table2_intervals[25][0], 1200);
  // Yes: the interval in place, the cursor on it in Table 2, no error, no F5.
  EXPECT_NE(at[4].find("Table 2, from group Z, group Z:"), std::string::npos) << to_utf8(at[4]);
  EXPECT_NE(at[4].find("no errors  changed"), std::string::npos);
  EXPECT_EQ(at[4].find("F5"), std::string::npos);
  // F5 with row Z in order asks nothing: the two questions' tones and its
  // warning tone.
  EXPECT_EQ(at[5].find("(Y/N)"), std::string::npos);
  EXPECT_EQ(sounds_started(), 3);
  // The error's own words where the cursor stands on row Z, on the rows
  // below the table, the meaning giving way to them.
  SetUp();
  use_printed_tables();
  dive_tables.table2_intervals[25][0] = 0;
  edit({KC_TAB, KC_PAGE_DOWN, KC_PAGE_DOWN, KC_HOME});
  EXPECT_EQ(screen_row(TABLE_MEANING_ROW),
            "row Z: a dive off the tables counts as group Z for the next dive; with row Z at");
  EXPECT_EQ(screen_row(TABLE_FINDING_ROW),
            "0 the next dive starts with no group after any interval. Put the longest");
  EXPECT_EQ(screen_row(TABLE_FINDING_ROW + 1), "interval of the table (12:00 here) in column Z.");
  EXPECT_EQ(attr_at(1, TABLE_MEANING_ROW), TABLE_FINDING_ATTRIBUTE);
}

// F6 shows Table 1 as the printed tables have it: a depth to a row, its
// groups A to Z across, the same cells. Enter runs along the printed row,
// the depth first; F4 switches it; F6 again turns it back on the same cell.
TEST_F(TableEditorTest, F6TurnsTable1AndEnterRunsAlongThePrintedRow) {
  use_printed_tables();
  std::vector<int> keys{KC_F6, KC_HOME};
  for (int v = 0; v < 28; ++v) {
    for (int k : text_keys(std::to_string(300 + v))) keys.push_back(k);
    keys.push_back(KC_ENTER);
  }
  record_screens_at_key_reads(true);
  edit(keys);
  record_screens_at_key_reads(false);
  const ScreenModel& turned = models_at_key_reads()[1];
  EXPECT_EQ(
      glyph_rows(turned, 1, 1, 80, 5),
      (Rows{" Table 1 turned: bottom times, min  t1.tab                            no errors ",
            "    m    A    B    C    D    E    F    G    H    I    J    K    L    M    N     ",
            "   10   10   20   30   40   55   70   85  100  120  140  160  185  210  240     ",
            "   12    8   16   25   33   44   55   66   78   90  104  118  133  150  168     ",
            "   15    0   12   18   25   32   40   48   56   64   72   82   92  100    0     "}));
  EXPECT_EQ(glyph_rows(turned, 1, TABLE_KEYS_ROW, 80, 1)[0],
            to_utf8(keys_line(ACROSS, DOWN, "Next")) + std::string(13, ' '));
  // The row of 10 m: its depth, then A to Z; then the next depth and its A.
  EXPECT_EQ(dive_tables.table1_depths[0], 300);
  for (int g = 0; g < GROUP_COUNT; ++g) EXPECT_EQ(dive_tables.table1_times[g][0], 301 + g) << g;
  EXPECT_EQ(dive_tables.table1_depths[1], 327);
  EXPECT_EQ(screen_row(TABLE_MEANING_ROW),
            "Table 1, 327 m, group A: the longest time at 327 m that still ends in A");

  // F4: down the printed column, a group's depths; F6 back on the same cell.
  SetUp();
  use_printed_tables();
  edit({KC_F6, KC_F4, '9', KC_ENTER, '7', KC_ENTER, KC_F6});
  EXPECT_EQ(dive_tables.table1_times[0][0], 9);
  EXPECT_EQ(dive_tables.table1_times[0][1], 7);
  EXPECT_EQ(screen_row(TABLE_MEANING_ROW),
            "Table 1, 15 m, group A: the longest time at 15 m that still ends in A");
  EXPECT_TRUE(row_contains(1, " Table 1: bottom times, min"));
  EXPECT_EQ(screen_row(TABLE_KEYS_ROW), keys_line(ACROSS, DOWN, "Next"))
      << "the way of Table 1 is kept: along a group's depths, across here";
}

// A number of the file beyond 16 bits, held at the limit: an error at its
// cell, in the number's own digits, until it is typed over.
TEST_F(TableEditorTest, ANumberBeyond16BitsIsAnErrorUntilTypedOver) {
  use_printed_tables();
  static TableReadRecord read;
  read = TableReadRecord{};
  read.clamped_count = 1;
  read.clamped[0] = TableClampedNumber{0, 0, "99999999999999999999"};
  dive_tables.table1_times[0][0] = INT16_MAX;
  setup.sources[0].record = &read;
  record_screens_at_key_reads(true);
  edit({'9', KC_UP});
  record_screens_at_key_reads(false);
  const std::vector<std::string>& at = screens_at_key_reads();
  ASSERT_EQ(at.size(), 3u);
  EXPECT_NE(at[0].find("99999999999999999999 is beyond the largest value 32767"), std::string::npos)
      << to_utf8(at[0]);
  EXPECT_NE(at[0].find(" A  32767"), std::string::npos) << "the limit in its cell";
  EXPECT_EQ(at[2].find("beyond the largest"), std::string::npos);
  EXPECT_EQ(dive_tables.table1_times[0][0], 9);
}

}  // namespace
