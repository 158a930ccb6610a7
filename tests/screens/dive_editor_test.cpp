// The dive editor, driven by scripted keys: number and text entry, the ring
// of fields, Del, the help box, the highlights of the current field and the
// way out through Esc.
#include "screens/dive_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/logbook.h"
#include "tests/support/dive_fixture.h"
#include "tests/support/logbook_fixture.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/test_terminal.h"

namespace {

using Rows = std::vector<std::string>;

// Tab presses that take the editor from field 2 to the field given.
std::vector<int> to_field(int field) {
  // Field 2 gives an empty list and field 5 three Tabs. The field must be 2 or more, as a negative
  // count is no vector size.
  return std::vector<int>(field - 2, KC_TAB);
}

// Joins key lists so that a case reads in typing order: the way to the field, then what is typed
// there. The first list is taken by value and extended, so neither argument changes.
std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<int> text_keys(const std::string& text) {
  std::vector<int> keys;
  // Where char is signed, a code page 437 letter such as 0x81 would otherwise become a negative
  // key code.
  for (char c : text) keys.push_back(static_cast<unsigned char>(c));
  return keys;
}

// Each test writes a dive into the logbook, scripts all keys in advance, runs the editor until it
// returns, then looks at the dive, the sounds or the recorded screens. The members are public
// because the setup functions in EscFinishesTheEdit reach them through a DiveEditorTest reference.
class DiveEditorTest : public ::testing::Test {
 public:
  void SetUp() override { start_new_log(); }

  // Diver 0, "Ann", a new log: one fresh empty dive under the cursor.
  void start_new_log() {
    // Loops call this before each case, since they compare sound and key counts that have to start
    // from zero and a dive that has to be fresh.
    reset_program_state();
    set_log(0, "Ann", {make_dive(0, 0, 0, 0, EDIT_STATE_NEW)});
    std::strcpy(logbook.divers[1].diver_name, "Bob");
  }

  // Runs the editor on the cursor slot with these keys and then Esc.
  int edit(const std::vector<int>& keys) {
    // All keys are queued before the editor starts, because edit_dive() returns only when the edit
    // is over. The Esc at the end is what ends it, so callers leave it out of their lists.
    for (int k : keys) script_key(k);
    script_key(KC_ESC);
    const int result = edit_dive(cursor_slot());
    EXPECT_EQ(keys_left(), 0) << "the editor ended before its keys did";
    return result;
  }

  // The slot is looked up at each call, so the result follows a change of the current diver or of
  // the cursor column.
  DiveRecord& dive() { return current_log().dives[cursor_slot()]; }
};

// The start value is stored directly and not typed, which allows values that the keys could never
// produce, such as those a data file may hold.
struct NumberCase {
  const char* name;
  int field;
  int start;  // value before the keys
  std::vector<int> keys;
  int expected;
  int tones;  // warning sweeps
};

// Returns a reference, so the tests use it both to plant a value and to read the result. The
// default stands for field 16: a text field's number passed here would quietly give the
// visibility.
int16_t& number_field(DiveRecord& d, int field) {
  switch (field) {
    case 2:
      return d.surface_interval;
    case 3:
      return d.depth;
    case 4:
      return d.bottom_time;
    case 9:
      return d.weight_belt;
    case 10:
      return d.tank_volume;
    case 11:
      return d.start_pressure;
    case 12:
      return d.end_pressure;
    case 14:
      return d.air_temperature;
    case 15:
      return d.water_temperature;
    default:
      return d.visibility;
  }
}

TEST_F(DiveEditorTest, NumberFieldsTakeDigitsSignsAndBackspace) {
  // A digit is appended as value * 10 + digit and refused with a tone if that passes the limit: 45
  // then '6' would be 456, above 99, so 45 stays. '+' and '-' make no tone and end within 0 and
  // the limit, even from outside: 12345 becomes 9999, -7 becomes 0, and 32767 becomes 99 without
  // first wrapping to a negative number.
  const NumberCase cases[] = {
      {"1 3 0", 2, 0, {'1', '3', '0'}, 130, 0},
      {"1 7 5: minutes not checked", 2, 0, {'1', '7', '5'}, 175, 0},
      {"9999 is the limit", 2, 0, {'9', '9', '9', '9'}, 9999, 0},
      {"a fifth digit is refused", 2, 0, {'1', '2', '3', '4', '5'}, 1234, 1},
      {"45 then 6", 3, 0, {'4', '5', '6'}, 45, 1},
      {"digits stay refused", 3, 45, {'6', '7'}, 45, 2},
      {"9 then 9", 3, 9, {'9'}, 99, 0},
      {"bottom time 999 then 9", 4, 0, {'9', '9', '9', '9'}, 999, 1},
      {"'+' at 9999 stays", 2, 9999, {'+'}, 9999, 0},
      {"'+' counts up", 11, 200, {'+', '+'}, 202, 0},
      {"'-' counts down", 12, 50, {'-'}, 49, 0},
      {"'-' at 0 stays", 16, 0, {'-', '-'}, 0, 0},
      {"'+' at 99 stays", 9, 99, {'+'}, 99, 0},
      {"Backspace on 7", 3, 7, {KC_BACKSPACE}, 0, 0},
      {"Backspace on 130", 2, 130, {KC_BACKSPACE}, 13, 0},
      {"Backspace on 0", 14, 0, {KC_BACKSPACE}, 0, 0},
      {"Del", 2, 1234, {KC_DEL}, 0, 0},
      {"Del then digits", 10, 15, {KC_DEL, '8'}, 8, 0},
      {"letters and other keys are ignored", 3, 0, {'4', 'a', ' ', 200, 7, KC_UP, '5'}, 45, 0},
      {"above the limit from a file: '+' brings it down", 2, 12345, {'+'}, 9999, 0},
      {"above the limit from a file: no digit", 15, 150, {'1'}, 150, 1},
      {"above the limit from a file: Backspace", 2, 12345, {KC_BACKSPACE}, 1234, 0},
      {"negative from a file: '+' brings it up to 0", 3, -7, {'+'}, 0, 0},
      {"16-bit top from a file: '+' does not wrap", 14, 32767, {'+'}, 99, 0},
  };
  for (const NumberCase& c : cases) {
    start_new_log();
    number_field(dive(), c.field) = static_cast<int16_t>(c.start);
    EXPECT_EQ(edit(to_field(c.field) + c.keys), KC_ESC) << c.name;
    EXPECT_EQ(number_field(dive(), c.field), c.expected) << c.name;
    EXPECT_EQ(sounds_started(), c.tones) << c.name;
    // The last tone event must have frequency 0, which means the speaker was not left sounding.
    // Without a refused digit there may be no events, and back() on an empty list is undefined.
    if (!tone_events().empty()) {
      EXPECT_EQ(tone_events().back().hz, 0) << c.name;
    }
  }
}

TEST_F(DiveEditorTest, EveryNumberFieldStopsAtZeroAndAtItsLimit) {
  const std::pair<int, int> limits[] = {{2, 9999}, {3, 99},   {4, 999}, {9, 99},  {10, 99},
                                        {11, 999}, {12, 999}, {14, 99}, {15, 99}, {16, 99}};
  for (const auto& [field, limit] : limits) {
    start_new_log();
    // '-' tries to go below 0, five nines are more than even the four-digit limit takes, and '+'
    // then tries to pass the limit reached.
    edit(to_field(field) + std::vector<int>{'-', '9', '9', '9', '9', '9', '+'});
    EXPECT_EQ(number_field(dive(), field), limit) << "field " << field;
    // The text fields are skipped because number_field() would answer for them with the
    // visibility, which is 99 when field 16 is the one under test.
    for (int f = 2; f <= 16; ++f)
      if (f != field && f != 5 && f != 6 && f != 7 && f != 8 && f != 13) {
        EXPECT_EQ(number_field(dive(), f), 0) << "field " << field << " touched " << f;
      }
  }
}

struct TextCase {
  const char* name;
  int field;
  std::string start;
  std::vector<int> keys;
  std::string expected;
};

// Returns the record's own character array, so a test can copy a start text into it. The default
// stands for field 17, the comment.
char* text_field(DiveRecord& d, int field) {
  switch (field) {
    case 5:
      return d.location;
    case 6:
      return d.date;
    case 7:
      return d.time_of_day;
    case 8:
      return d.buddy;
    case 13:
      return d.suit;
    default:
      return d.comment;
  }
}

TEST_F(DiveEditorTest, TextFieldsTakePrintableCharactersUpToTheirLimits) {
  const std::string comment92(92, 'c');
  // The limits count the prefix: "lc: " takes 4 of 12 characters, so 8 of the 9 typed digits fit.
  // Of five Backspaces on "tm: " the last finds the field empty and does nothing. The comment's
  // limit, 93, is what three panel rows of 31 can show. Unlike a refused digit, a character too
  // many makes no tone.
  const TextCase cases[] = {
      {"typed after the prefix", 5, "lc: ", text_keys("Reef"), "lc: Reef"},
      {"full at 12", 5, "lc: ", text_keys("123456789"), "lc: 12345678"},
      {"digits and signs are characters", 6, "dt: ", text_keys("1.5-98+"), "dt: 1.5-98+"},
      {"Backspace removes the prefix too",
       7,
       "tm: ",
       {KC_BACKSPACE, KC_BACKSPACE, KC_BACKSPACE, KC_BACKSPACE, KC_BACKSPACE, 'x'},
       "x"},
      {"buddy full at 23", 8, "", text_keys(std::string(25, 'b')), std::string(23, 'b')},
      {"suit full at 23", 13, "", text_keys(std::string(24, 's')), std::string(23, 's')},
      {"comment full at 93", 17, comment92, text_keys("xyz"), comment92 + "x"},
      {"code page 437 letters", 8, "", {0x81, 0xE1, 0xFF, 127}, "\x81\xE1\xFF\x7F"},
      {"control codes and extended keys are ignored", 8, "", {1, 7, 31, KC_UP, KC_INS, 'A'}, "A"},
      {"Del empties", 5, "lc: Reef", {KC_DEL, 'R'}, "R"},
  };
  for (const TextCase& c : cases) {
    start_new_log();
    std::strcpy(text_field(dive(), c.field), c.start.c_str());
    edit(to_field(c.field) + c.keys);
    EXPECT_EQ(std::string(text_field(dive(), c.field)), c.expected) << c.name;
    EXPECT_EQ(sounds_started(), 0) << c.name;
  }
}

// A paste into a field that it fills: what fits is typed, and the moment the
// field takes no more, the rest of the paste is dropped in one step (not read
// and drawn byte by byte, nor a tone a digit).
TEST_F(DiveEditorTest, APasteIntoAFullFieldIsDroppedInOneStep) {
  // The key that finds the field full is itself read, so it counts as taken: 8 letters fit after
  // "lc: " and the ninth sets off the drop; two nines fit in the depth and the third is refused
  // with its single tone.
  const struct {
    const char* what;
    int field;
    std::string pasted;
    std::string expected;  // the text, or the number as text
    int keys_taken;        // of the paste
    int tones;
  } cases[] = {
      {"a text field", 5, std::string(5000, 'x'), "lc: xxxxxxxx", 9, 0},
      {"a number field", 3, std::string(5000, '9'), "99", 3, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    start_new_log();
    for (int key : to_field(c.field)) script_key(key);
    script_paste(c.pasted);
    // Esc is queued after the paste and must survive the drop, or the editor would not see it as a
    // key of its own.
    script_key(KC_ESC);
    const int before = static_cast<int>(to_field(c.field).size());
    EXPECT_EQ(edit_dive(cursor_slot()), KC_ESC);
    EXPECT_EQ(keys_left(), 0);
    // Tabs, keys taken from the paste and the Esc: 3 + 9 + 1 = 13 for the text field and 1 + 3 + 1
    // = 5 for the number field, out of 5000 pasted characters.
    EXPECT_EQ(keys_read(), before + c.keys_taken + 1) << "the rest was never read";
    const std::string shown =
        c.field == 3 ? std::to_string(dive().depth) : std::string(text_field(dive(), c.field));
    EXPECT_EQ(shown, c.expected);
    EXPECT_EQ(sounds_started(), c.tones);
  }
}

// The current field is not asked for directly. Each case moves about and then types a '7', and the
// field that received it tells where the editor stood. Fields 2 to 17 are sixteen, so sixteen Tabs
// return to the start.
TEST_F(DiveEditorTest, FieldsFormARing) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    int field;  // where the typed character landed
  } cases[] = {
      {"starts on field 2", {}, 2},
      {"Shift-Tab on field 2 goes to 17", {KC_SHIFT_TAB}, 17},
      {"Tab on 17 goes to 2", {KC_END, KC_TAB}, 2},
      {"Enter on 17 goes to 2", {KC_END, KC_ENTER}, 2},
      {"Enter is Tab", {KC_ENTER, KC_ENTER}, 4},
      {"sixteen Tabs come round", std::vector<int>(16, KC_TAB), 2},
      {"Shift-Tab steps back", {KC_TAB, KC_TAB, KC_TAB, KC_SHIFT_TAB}, 4},
      {"Home", {KC_TAB, KC_TAB, KC_TAB, KC_HOME}, 2},
      {"End", {KC_END}, 17},
      {"cursor keys do not move",
       {KC_UP, KC_DOWN, KC_LEFT, KC_RIGHT, KC_INS, KC_PAGE_UP, KC_PAGE_DOWN, KC_F10},
       2},
  };
  for (const Case& c : cases) {
    start_new_log();
    edit(c.keys + std::vector<int>{'7'});
    DiveRecord& d = dive();
    const bool number = !(c.field == 5 || c.field == 6 || c.field == 7 || c.field == 8 ||
                          c.field == 13 || c.field == 17);
    if (number) {
      EXPECT_EQ(number_field(d, c.field), 7) << c.name;
    } else {
      // The last character is compared, since a location, date or time of a fresh dive already
      // holds its prefix.
      EXPECT_EQ(std::string(text_field(d, c.field)).back(), '7') << c.name;
    }
    // All number fields of a fresh dive are 0, so the sum is 7 if one of them took the digit and 0
    // if a text field did. A digit that reached two of them would give 14.
    EXPECT_EQ(d.surface_interval + d.depth + d.bottom_time + d.weight_belt + d.tank_volume +
                  d.start_pressure + d.end_pressure + d.air_temperature + d.water_temperature +
                  d.visibility,
              number ? 7 : 0)
        << c.name << ": the digit went to one field only";
  }
}

// The screen of the editor while it waits for its first key.
TEST_F(DiveEditorTest, ScreenShowsNameCardSidePanelAndDetails) {
  set_log(0, "Ann",
          {make_dive(100, 0, 10, 20, 0), make_dive(200, 0, 10, 20, 0),
           make_dive(130, 36, 12, 20, EDIT_STATE_COMPLETE, 'D', 'G')},
          0);
  logbook.cursor_column = 2;
  std::strcpy(dive().location, "lc: Reef");
  // Screens are recorded at the moment the editor asks for a key. With Esc as the sole key, the
  // first recording is the finished opening screen, which is what has to be checked.
  record_screens_at_key_reads(true);
  edit({});
  ASSERT_FALSE(screens_at_key_reads().empty());
  const ScreenModel& m = models_at_key_reads()[0];
  // Takes columns and rows counted from 1, as the screen functions do, and turns them into the
  // zero-based indices of the recorded cells.
  auto text = [&](int x, int y, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(m.cells[y - 1][x - 1 + i].ch);
    return to_utf8(s);
  };
  // The interval 130 is hours and minutes in one number and shows as 1:30, between the name and
  // the groups before and after the dive.
  EXPECT_EQ(text(1, 7, 28), "  Ann         1:30 D     G  ");
  EXPECT_EQ(text(1, 8, 28).substr(0, 7), "    3  ");
  EXPECT_EQ(text(1, 9, 19), "             ( 36')");
  EXPECT_EQ(text(1, 10, 13), "lc: Reef     ");
  EXPECT_EQ(text(14, 13, 15), "  12m ■■■■■■■  ");
  EXPECT_EQ(text(32, 3, 6), "Buddy:");
  // Opened on a complete dive: not new, so the frame is grey; field 2 is
  // highlighted.
  EXPECT_EQ(m.cells[7][14].attr, 0x77);
  EXPECT_EQ(m.cells[6][13].attr, 0xF0);
  EXPECT_EQ(m.cursor_x, 1);
  EXPECT_EQ(m.cursor_y, 1);
}

// A fresh dive shows zeros, so some labels stand further left than in the panel's own test:
// "Start: 0 bar," is two digits shorter than with 200, which puts "end:" at column 46 and not 48.
TEST_F(DiveEditorTest, EachFieldIsHighlightedWhereItIsShown) {
  struct Case {
    int field;
    int x, y, width;
  } cases[] = {
      {2, 14, 7, 5},    {3, 16, 13, 3},  {4, 22, 12, 3},   {5, 1, 10, 5},
      {6, 1, 11, 5},    {7, 1, 12, 5},   {8, 32, 3, 6},    {9, 32, 5, 11},
      {10, 50, 5, 5},   {11, 32, 6, 6},  {12, 46, 6, 4},   {13, 32, 8, 5},
      {14, 32, 10, 10}, {15, 49, 10, 6}, {16, 32, 11, 11}, {17, 32, 13, 8},
  };
  for (const Case& c : cases) {
    start_new_log();
    record_screens_at_key_reads(true);
    edit(to_field(c.field));
    // The last recording was made while the editor waited for Esc, after all Tabs had taken
    // effect.
    const ScreenModel& m = models_at_key_reads().back();  // waiting on the field
    std::vector<std::pair<int, int>> highlighted, expected;
    // The whole screen is searched, card and panel alike, so a highlight left on an earlier field
    // fails the comparison too.
    for (int y = 1; y <= SCREEN_ROWS; ++y)
      for (int x = 1; x <= SCREEN_COLUMNS; ++x)
        if (m.cells[y - 1][x - 1].attr == 0xF0) highlighted.emplace_back(x, y);
    for (int i = 0; i < c.width; ++i) expected.emplace_back(c.x + i, c.y);
    EXPECT_EQ(highlighted, expected) << "field " << c.field;
  }
}

TEST_F(DiveEditorTest, FieldMarkIsWrittenAtEveryRedraw) {
  // Seen through the card: a new dive keeps its normal frame, a complete one
  // opened in the editor counts as not new and shows the grey frame.
  for (int state : {EDIT_STATE_NEW, EDIT_STATE_COMPLETE}) {
    start_new_log();
    dive() = make_dive(100, 0, 10, 20, state);
    record_screens_at_key_reads(true);
    // Four keys, with the Esc, give four recordings: 0 on field 2, 1 on field 3, 2 on field 4, and
    // 3 still on field 4 after the digit. The loop below looks at the frame in each, not just in
    // the first.
    edit({KC_TAB, KC_TAB, '1'});
    for (const ScreenModel& m : models_at_key_reads())
      EXPECT_EQ(m.cells[7][13].attr, state == EDIT_STATE_NEW ? 0x07 : 0x77) << state;
    // The bottom time, field 4, is highlighted from the second Tab on.
    EXPECT_EQ(models_at_key_reads()[2].cells[11][21].attr, 0xF0);
    EXPECT_EQ(models_at_key_reads()[3].cells[11][21].attr, 0xF0);
    EXPECT_EQ(models_at_key_reads()[3].cells[11][23].ch, '1');  // 20 then 1: 201
  }
}

// Field 8 has no help text: its box consists of the top and bottom borders with three blank rows
// between them, without the side bars.
TEST_F(DiveEditorTest, HelpBoxForTheProfileFields) {
  struct Case {
    int field;
    Rows lines;
  } cases[] = {
      {2,
       {"║ Surface interval: time   ║", "║ since last dive. Below:  ║",
        "║ residual nitrogen time.  ║"}},
      {3,
       {"║ Depth: maximum depth     ║", "║ in this dive.            ║",
        "║                          ║"}},
      {4,
       {"║ Absolute bottom time:    ║", "║ from begin of descend    ║",
        "║ to begin of ascend.      ║"}},
      {8, {std::string(28, ' '), std::string(28, ' '), std::string(28, ' ')}},
  };
  for (const Case& c : cases) {
    start_new_log();
    record_screens_at_key_reads(true);
    edit(to_field(c.field) + std::vector<int>{KC_F1, 'z'});
    const auto& models = models_at_key_reads();
    // One recording for each Tab, then one each for F1, 'z' and Esc. Field 2 gives 3: before the
    // box, in the box, after it. The indices below rest on this count, so a wrong one stops the
    // test.
    ASSERT_EQ(models.size(), static_cast<size_t>(c.field - 2 + 3));
    const ScreenModel& box = models[models.size() - 2];  // waiting in the box
    const ScreenModel& after = models.back();            // rebuilt
    // Cuts the first 28 columns, the width of the box, out of a recorded screen.
    auto rows = [](const ScreenModel& m, int y0, int n) {
      Rows rows;
      for (int y = y0; y < y0 + n; ++y) {
        std::string s;
        for (int x = 1; x <= 28; ++x) s += static_cast<char>(m.cells[y - 1][x - 1].ch);
        rows.push_back(to_utf8(s));
      }
      return rows;
    };
    Rows expected = {"╔══════════════════════════╗"};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    expected.push_back("╚══════════════════════════╝");
    EXPECT_EQ(rows(box, 14, 5), expected) << "field " << c.field;
    EXPECT_EQ(rows(after, 14, 5), Rows(5, std::string(28, ' '))) << "field " << c.field;
    // The card, above the box, is back after the rebuild too.
    EXPECT_EQ(after.cells[12][20].ch, 0xFE);
    EXPECT_EQ(std::string(text_field(dive(), 5)), "lc: ") << "'z' only closed the box";
  }
}

TEST_F(DiveEditorTest, AnExtendedKeyClosingTheHelpBoxIsTakenWholeAndDoesNothingElse) {
  // Up is 0 and then scan code 72, 'H', Right 0 and 77, 'M': the box takes
  // both codes, so no letter reaches the text field.
  edit(to_field(5) + std::vector<int>{KC_F1, KC_UP, KC_F1, KC_RIGHT});
  // The prefix stands alone: neither the 'H' of Up nor the 'M' of Right was typed into the
  // location.
  EXPECT_EQ(std::string(dive().location), "lc: ");
  start_new_log();
  // Closing the box leaves field 2 current, so the digit after it goes to the surface interval.
  edit({KC_F1, KC_UP, '5'});
  EXPECT_EQ(dive().surface_interval, 5);
}

// The name stands in columns 3 to 13 left of the card, whole up to eleven
// letters, as its first eleven beyond; the same after Del rebuilds the screen.
TEST_F(DiveEditorTest, TheNameShowsWholeUpToElevenLetters) {
  const struct {
    const char* name;
    const char* shown;
  } cases[] = {
      {"Maximiliana", "  Maximiliana 0:00"},
      {"Jo", "  Jo          0:00"},
  };
  for (const auto& c : cases) {
    start_new_log();
    std::strcpy(logbook.divers[0].diver_name, c.name);
    record_screens_at_key_reads(true);
    // Two keys, Del and Esc, give two recordings: the screen as first drawn and the one rebuilt
    // after Del. Both have to show the same name row.
    edit({KC_DEL});
    ASSERT_EQ(models_at_key_reads().size(), 2u) << c.name;
    for (int i = 0; i < 2; ++i) {
      const ScreenModel& m = models_at_key_reads()[i];
      EXPECT_EQ(glyph_rows(m, 1, 7, 18, 1), Rows{c.shown}) << c.name << ", screen " << i;
    }
  }
}

TEST_F(DiveEditorTest, DelInTheCommentClearsAllThreeRows) {
  // The 65 characters fill rows 14 and 15 and leave three on row 16. In a row the comment no
  // longer reaches, the panel itself writes just two blanks, so clearing everything takes a
  // rebuild of the screen.
  std::strcpy(dive().comment, (std::string(31, 'a') + std::string(31, 'b') + "ccc").c_str());
  record_screens_at_key_reads(true);
  edit({KC_END, KC_DEL});
  EXPECT_EQ(dive().comment[0], '\0');
  // Recording 0 precedes End, 1 waits for Del with the comment still shown, and 2 waits for Esc
  // after it.
  const ScreenModel& before = models_at_key_reads()[1];
  const ScreenModel& after = models_at_key_reads()[2];
  EXPECT_EQ(before.cells[14][40].ch, 'b');
  EXPECT_EQ(before.cells[15][32].ch, 'c');
  for (int y = 14; y <= 16; ++y)
    for (int x = 32; x <= 63; ++x) EXPECT_EQ(after.cells[y - 1][x - 1].ch, ' ') << x << "," << y;
  EXPECT_EQ(after.cells[6][2].ch, 'A');      // the name is back
  EXPECT_EQ(after.cells[0][29].attr, 0x70);  // and the panel's frame
}

// Interval, depth and bottom time together make a dive complete. Leaving a completed last dive
// adds a fresh one after it, so the count goes from 1 to 2, or from 0 to 2 where the slot was not
// yet in the log. Without a depth the dive falls back to new and nothing is added.
TEST_F(DiveEditorTest, EscFinishesTheEdit) {
  struct Case {
    const char* name;
    std::function<void(DiveEditorTest&)> setup;
    std::vector<int> keys;
    int edit_state;
    int dive_count;
  } cases[] = {
      {"completed new dive appends a fresh one", [](DiveEditorTest&) {},
       text_keys("100") + to_field(3) + text_keys("10") + std::vector<int>{KC_TAB} +
           text_keys("20"),
       EDIT_STATE_COMPLETE, 2},
      {"incomplete new dive stays new", [](DiveEditorTest&) {}, text_keys("100"), EDIT_STATE_NEW,
       1},
      {"clearing the depth of a complete dive",
       [](DiveEditorTest& t) { t.dive() = make_dive(100, 0, 10, 20, EDIT_STATE_COMPLETE); },
       {KC_TAB, KC_DEL},
       EDIT_STATE_NEW,
       1},
      {"a free slot in an empty log joins it, with a fresh dive after it",
       [](DiveEditorTest&) {
         reset_program_state();
         std::strcpy(logbook.divers[0].diver_name, "Ann");
       },
       text_keys("100") + std::vector<int>{KC_TAB} + text_keys("10") + std::vector<int>{KC_TAB} +
           text_keys("20"),
       EDIT_STATE_COMPLETE, 2},
  };
  for (const Case& c : cases) {
    start_new_log();
    // Runs after start_new_log(), so a case can replace the fresh dive or empty the whole log;
    // most cases leave it as it is.
    c.setup(*this);
    EXPECT_EQ(edit(c.keys), KC_ESC) << c.name;
    EXPECT_EQ(dive().edit_state, c.edit_state) << c.name;
    EXPECT_EQ(current_log().dive_count, c.dive_count) << c.name;
  }
  // The completed first dive got its figures: no group before, no residual
  // nitrogen time.
  start_new_log();
  // Wrong figures are planted first, so that the '-' and the 0 below can come only from the
  // calculation on leaving the editor.
  dive().residual_nitrogen_time = 55;
  dive().group_before = 'X';
  edit(text_keys("100") + std::vector<int>{KC_TAB} + text_keys("10") + std::vector<int>{KC_TAB} +
       text_keys("20"));
  EXPECT_EQ(dive().group_before, '-');
  EXPECT_EQ(dive().residual_nitrogen_time, 0);
  EXPECT_EQ(current_log().dives[1].edit_state, EDIT_STATE_NEW);
}

TEST_F(DiveEditorTest, EndOfInputLeavesLikeEsc) {
  // No Esc is scripted, and edit() is not used because it would add one. The input ends after
  // "42", the typed digits are kept, and the dive stays new for want of a depth and a bottom time.
  script_keys({'4', '2'});
  EXPECT_EQ(edit_dive(0), KC_ESC);
  EXPECT_EQ(dive().surface_interval, 42);
  EXPECT_EQ(dive().edit_state, EDIT_STATE_NEW);
}

// Both the diver and the slot differ from the defaults, so an editor that wrote to the first diver
// or the first slot would be noticed. Ann's dive has to keep its 0.
TEST_F(DiveEditorTest, EditsTheCurrentDiversLog) {
  set_log(1, "Bob", {make_dive(100, 0, 10, 20, 0), make_dive(0, 0, 0, 0, EDIT_STATE_NEW)}, 0);
  logbook.current_diver = 1;
  logbook.cursor_column = 1;
  record_screens_at_key_reads(true);
  edit(text_keys("45"));
  EXPECT_EQ(logbook.divers[1].dives[1].surface_interval, 45);
  EXPECT_EQ(logbook.divers[0].dives[0].surface_interval, 0);
  const ScreenModel& m = models_at_key_reads()[0];
  EXPECT_EQ(m.cells[6][2].ch, 'B');  // Bob's name on the editor screen
  EXPECT_EQ(m.cells[7][4].ch, '2');  // dive number 2 in the side panel
}

// The 22 letters would run into the card, which starts at column 14. Columns 3 to 13 hold eleven
// of them, and the interval follows undamaged.
TEST_F(DiveEditorTest, LongDiverNameStopsBeforeTheCard) {
  std::strcpy(logbook.divers[0].diver_name, "Maximilianus-Ferdinand");
  record_screens_at_key_reads(true);
  edit({});
  const ScreenModel& m = models_at_key_reads()[0];
  std::string row;
  for (int x = 1; x <= 30; ++x) row += static_cast<char>(m.cells[6][x - 1].ch);
  EXPECT_EQ(row, "  Maximilianu 0:00 -          ");  // its first eleven letters
}

}  // namespace
