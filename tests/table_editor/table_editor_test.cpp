// The table editor, driven by scripted keys on the fixture tables: the
// pictures of each table, scrolled, with findings marked; typing, taking and
// cancelling values; the unread cells of Table 2; saving and leaving.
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

using Rows = std::vector<std::string>;

struct SaveCall {
  bool write[3];
  DiveTables tables;
};
std::vector<SaveCall> save_calls;

bool record_save(const DiveTables& tables, const bool write[3], char* message, int size) {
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
    setup = TableEditorSetup{};
    setup.tables = &dive_tables;
    setup.save = record_save;
    for (int k = 0; k < 3; ++k) {
      std::snprintf(setup.sources[k].file_name, sizeof setup.sources[k].file_name, "t%d.tab",
                    k + 1);
      setup.sources[k].state = TableFileState::READ;
    }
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
      (Rows{" Table 1: bottom times, min  t1.tab                       285 findings (0 here) ",
            "   m   10    12    14    16    18    20    22    24    26    28    30    32     ",
            " A     12    11    10     9     8     7     6     5     4     3     2     1     ",
            " B     24    22    20    18    16    14    12    10     8     6     4     2     "}));
  // The heads in black on grey, the cursor on group A of 10 m highlighted.
  EXPECT_EQ(attribute_rows(1, 2, 16, 3),
            (Rows{"nnnnnnnnnnnnnnnn", "nnnnhhhhh.......", "nnnn............"}));
  EXPECT_EQ(screen_row(TABLE_MEANING_ROW),
            "Table 1, 10 m, group A: the longest time at 10 m that still ends in A");
  EXPECT_EQ(screen_row(TABLE_BODY_TOP + TABLE_BODY_ROWS - 1).substr(0, 2), " R");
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

TEST_F(TableEditorTest, Table2ShowsTheUnreadCellsAndTakesNoValueThere) {
  // Table 2 opens on A's own cell; left of it, the columns of higher groups.
  edit({KC_TAB, KC_LEFT, '5', KC_ENTER});
  EXPECT_EQ(
      glyph_rows(1, 1, 80, 3),
      (Rows{" Table 2: surface intervals, h:mm  t2.tab                 285 findings (0 here) ",
            "        L     K     J     I     H     G     F     E     D     C     B     A     ",
            " A      ·     ·     ·     ·     ·     ·     ·     ·     ·     ·     ·  1:00     "}));
  EXPECT_EQ(attr_at(9, TABLE_BODY_TOP), TABLE_UNREAD_ATTRIBUTE);
  EXPECT_EQ(dive_tables.table2_intervals[0][24], 9999) << "an unread cell took a value";
  EXPECT_EQ(sounds_started(), 1);
  // Enter moved on, to the cell below: B's own.
  EXPECT_EQ(screen_row(TABLE_MEANING_ROW),
            "Table 2, from group B, group B: the longest interval after which B holds B");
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
  std::snprintf(count, sizeof count, "%d findings (%d here)", findings.count, in_table1);
  EXPECT_TRUE(row_contains(1, count)) << screen_row(1);
  // F3 went to it: the cursor on D at 14 m, its words and its finding below.
  EXPECT_EQ(attr_at(17, TABLE_BODY_TOP + 3), 0xF0);
  EXPECT_EQ(screen_row(TABLE_FINDING_ROW),
            "at 14 m, group D allows 5 min, less than the 30 min of group C below it");
  EXPECT_EQ(attr_at(1, TABLE_FINDING_ROW), TABLE_FINDING_ATTRIBUTE);
  EXPECT_EQ(screen_row(TABLE_FINDING_ROW + 1), "") << "a finding of another cell shown";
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
  // Table 2: from the foot of column Z (starting group Z) to the first cell
  // of column Y that is read, starting group Y's own.
  SetUp();
  edit({KC_TAB, KC_HOME, KC_PAGE_DOWN, KC_PAGE_DOWN, '5', KC_ENTER, '7', KC_ENTER});
  EXPECT_EQ(dive_tables.table2_intervals[25][0], 5);
  EXPECT_EQ(dive_tables.table2_intervals[24][1], 7);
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

TEST_F(TableEditorTest, F1ShowsTheKeys) {
  record_screens_at_key_reads(true);
  edit({KC_F1, KC_ESC});
  ASSERT_GE(screens_at_key_reads().size(), 2u);
  EXPECT_NE(screens_at_key_reads()[1].find("jump to the next finding"), std::string::npos);
  record_screens_at_key_reads(false);
}

}  // namespace
