// Long random key sequences through the whole program: every code 0..255 and
// extended codes 256 + 0..255, with the program's own keys more often, so
// that the main loop, the prompts, the help screens and the editor all get
// their share. Each session of 1000 keys starts from a logbook on disk (0 to
// 100 dives a diver) and runs until its keys run out, unless a quit was
// confirmed on its prompt. After each session every invariant of the
// logbook holds, and a session that saved left files that read back as the
// logbook in memory.
//
// The generator has a fixed seed: a failure names the session, and running
// the test again gives the same keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/logbook.h"
#include "core/program/program.h"
#include "files/dive_data_file.h"
#include "tests/support/dive_fixture.h"
#include "tests/support/logbook_fixture.h"
#include "tests/support/table_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_terminal.h"

namespace {

constexpr uint32_t SEED = 20240607;
constexpr int KEYS_PER_SESSION = 1000;
constexpr int KEYS_IN_ALL = 110000;  // keys actually read, over all sessions

// Dive counts of Ann and Bob in the fixture logbook, session after session:
// empty logs, one dive, the usual few, and logs at and near the capacity.
const std::pair<int, int> LOG_SIZES[] = {{5, 3},  {0, 0},     {1, 4}, {99, 1},
                                         {2, 98}, {100, 100}, {0, 2}, {40, 7}};

// The keys that mean something somewhere, 'y' among them, so that Del and
// the quit prompts are answered yes now and then.
const int PROGRAM_KEYS[] = {KC_TAB, KC_ENTER, KC_SHIFT_TAB, KC_ESC,     KC_BACKSPACE, KC_HOME,
                            KC_END, KC_UP,    KC_DOWN,      KC_LEFT,    KC_RIGHT,     KC_INS,
                            KC_DEL, KC_F1,    'y',          KC_PAGE_UP, KC_PAGE_DOWN, '+',
                            '-',    '0',      '1',          '5',        '9',          'n',
                            'N',    ' ',      'a',          0xFF,       0x80};

std::vector<int> random_keys(std::mt19937& random, int count) {
  std::uniform_int_distribution<int> kind(0, 99);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> program_key(0, std::size(PROGRAM_KEYS) - 1);
  std::vector<int> keys;
  for (int i = 0; i < count; ++i) {
    const int k = kind(random);
    if (k < 35) {
      keys.push_back(PROGRAM_KEYS[program_key(random)]);
    } else if (k < 75) {
      keys.push_back(byte(random));  // 0 too: it reads as the lead of an extended key
    } else {
      keys.push_back(KC_EXTENDED + byte(random));
    }
  }
  return keys;
}

struct NumberField {
  const char* name;
  int16_t DiveRecord::*field;
  int limit;
};

// The number fields of the editor and their upper limits.
const NumberField NUMBER_FIELDS[] = {
    {"surface_interval", &DiveRecord::surface_interval, 9999},
    {"depth", &DiveRecord::depth, 99},
    {"bottom_time", &DiveRecord::bottom_time, 999},
    {"weight_belt", &DiveRecord::weight_belt, 99},
    {"tank_volume", &DiveRecord::tank_volume, 99},
    {"start_pressure", &DiveRecord::start_pressure, 999},
    {"end_pressure", &DiveRecord::end_pressure, 999},
    {"air_temperature", &DiveRecord::air_temperature, 99},
    {"water_temperature", &DiveRecord::water_temperature, 99},
    {"visibility", &DiveRecord::visibility, 99},
};

struct TextField {
  const char* name;
  size_t offset, size;
};

#define TEXT_FIELD(f) \
  { #f, offsetof(DiveRecord, f), sizeof(DiveRecord::f) }
const TextField TEXT_FIELDS[] = {TEXT_FIELD(location), TEXT_FIELD(date), TEXT_FIELD(time_of_day),
                                 TEXT_FIELD(buddy),    TEXT_FIELD(suit), TEXT_FIELD(comment)};
#undef TEXT_FIELD

const char* text_of(const DiveRecord& dive, const TextField& t) {
  return reinterpret_cast<const char*>(&dive) + t.offset;
}

bool is_group(char c) {
  return c >= 'A' && c <= 'Z';
}

// Every invariant of the logbook model, outside the handling of a key.
void expect_logbook_invariants() {
  EXPECT_EQ(logbook.diver_count, 2);
  ASSERT_TRUE(logbook.current_diver == 0 || logbook.current_diver == 1) << logbook.current_diver;
  EXPECT_GE(logbook.cursor_column, 0);
  EXPECT_LE(logbook.cursor_column, 2);
  EXPECT_LT(strnlen(logbook.table_name, NAME_SIZE), static_cast<size_t>(NAME_SIZE));
  for (int d = 0; d < 2; ++d) {
    const DiverLog& log = logbook.divers[d];
    SCOPED_TRACE("diver " + std::to_string(d));
    EXPECT_LT(strnlen(log.diver_name, NAME_SIZE), static_cast<size_t>(NAME_SIZE));
    ASSERT_GE(log.dive_count, 0);
    ASSERT_LE(log.dive_count, DIVE_CAPACITY);
    EXPECT_GE(log.first_visible, 0);
    EXPECT_LE(log.first_visible, std::max(0, log.dive_count - 3));
    if (d == logbook.current_diver && log.dive_count >= 1) {
      EXPECT_LT(cursor_slot(), log.dive_count) << "the cursor slot is a dive of the log";
    }
    for (int slot = 0; slot < DIVE_CAPACITY; ++slot) {
      const DiveRecord& dive = log.dives[slot];
      SCOPED_TRACE("slot " + std::to_string(slot));
      for (const TextField& t : TEXT_FIELDS)
        EXPECT_LT(strnlen(text_of(dive, t), t.size), t.size) << t.name << " has no terminator";
      if (slot >= log.dive_count) {
        // Free, but for slot 0 of a log without dives, which Del makes a
        // fresh empty dive.
        if (!(slot == 0 && log.dive_count == 0)) {
          EXPECT_EQ(dive.edit_state, EDIT_STATE_FREE) << "a slot beyond the dive count is used";
        } else if (dive.edit_state != EDIT_STATE_FREE) {
          EXPECT_TRUE(is_fresh_empty_dive(dive)) << "a dive typed outside the log";
        }
        if (dive.edit_state == EDIT_STATE_FREE) continue;
      }
      EXPECT_TRUE(dive.edit_state == EDIT_STATE_COMPLETE || dive.edit_state == EDIT_STATE_NEW)
          << "edit_state " << dive.edit_state;
      for (const NumberField& n : NUMBER_FIELDS) {
        EXPECT_GE(dive.*n.field, 0) << n.name;
        EXPECT_LE(dive.*n.field, n.limit) << n.name;
      }
      for (const TextField& t : TEXT_FIELDS)
        for (const char* c = text_of(dive, t); *c != '\0'; ++c)
          EXPECT_GE(static_cast<unsigned char>(*c), 32) << t.name << " holds a control code";
      EXPECT_TRUE(is_group(dive.group_before) || dive.group_before == '-')
          << "group_before " << static_cast<int>(dive.group_before);
      EXPECT_TRUE(is_group(dive.group_after) || dive.group_after == ' ' || dive.group_after == 25 ||
                  dive.group_after == 15)
          << "group_after " << static_cast<int>(dive.group_after);
    }
  }
}

// The saved files read into a fresh logbook give the dives held in memory.
void expect_saved_files_match(const Logbook& saved) {
  reset_program_state();
  for (int d = 0; d < 2; ++d)
    std::memcpy(logbook.divers[d].diver_name, saved.divers[d].diver_name, NAME_SIZE);
  ASSERT_EQ(read_dive_data_files(), DATA_READ);
  EXPECT_EQ(screen_dump(), "") << "the saved files read without a question or a warning";
  for (int d = 0; d < 2; ++d) {
    const DiverLog& read = logbook.divers[d];
    const DiverLog& kept = saved.divers[d];
    ASSERT_EQ(read.dive_count, kept.dive_count);
    for (int slot = 0; slot < read.dive_count; ++slot)
      EXPECT_EQ(dive_differences(read.dives[slot], kept.dives[slot]), "") << "slot " << slot;
  }
}

// The fixture logbook with n dives for a diver (the last a fresh empty one),
// every figure within the editor's limits.
std::vector<DiveRecord> sample_log(int n) {
  std::vector<DiveRecord> dives;
  for (int i = 0; i + 1 < n; ++i) {
    dives.push_back(
        make_dive(100 + i, 0, 10 + i % 30, 20 + i, EDIT_STATE_COMPLETE, i == 0 ? '-' : 'C', 'B'));
    set_text(dives.back().location, "lc: dive" + std::to_string(i + 1));
  }
  if (n > 0) dives.push_back(fresh_dive());
  return dives;
}

// Runs the keys from a fresh logbook of that size; returns the exit status.
int run_session(const std::pair<int, int>& sizes, const std::vector<int>& keys, bool record) {
  reset_test_terminal();
  write_fixture_config();
  write_fixture_tables();
  write_file("Ann.dat", file_text("Ann", sample_log(sizes.first)));
  write_file("Bob.dat", file_text("Bob", sample_log(sizes.second)));
  for (int key : keys) script_key(key);
  record_screens_at_key_reads(record);
  return run_program();
}

bool shows_quit_prompt(const std::string& screen) {
  return screen.find(" Quit program ? (Y/N)") != std::string::npos ||
         screen.find(" Quit program without saving data??? (Y/N)") != std::string::npos;
}

TEST(KeyFuzz, RandomKeysKeepTheLogbookWholeAndEndOnlyThroughTheQuitPrompts) {
  TempDir dir;
  std::mt19937 random(SEED);
  int keys_in_all = 0, quits = 0, saves = 0;
  for (int session = 0; keys_in_all < KEYS_IN_ALL && session < 200; ++session) {
    const auto& sizes = LOG_SIZES[session % std::size(LOG_SIZES)];
    SCOPED_TRACE("session " + std::to_string(session) + ", logs of " + std::to_string(sizes.first) +
                 " and " + std::to_string(sizes.second) + " dives");
    const std::vector<int> keys = random_keys(random, KEYS_PER_SESSION);

    const int status = run_session(sizes, keys, false);
    const int read = keys_read();
    keys_in_all += read;
    expect_logbook_invariants();
    if (::testing::Test::HasFailure()) return;  // one session's report is enough

    if (status == EXIT_INPUT_ENDED) {
      EXPECT_EQ(read, KEYS_PER_SESSION) << "the program ended before its keys ran out";
      continue;
    }
    // Ended before the keys ran out: only a 'y' on a quit prompt may do that.
    ASSERT_TRUE(status == EXIT_NORMAL) << "exit status " << status;
    ASSERT_GE(read, 1);
    const int last = keys[read - 1];
    EXPECT_TRUE(last == 'y' || last == 'Y') << "the last key read was " << last;
    ++quits;
    const bool saved = screen_dump().find("Saving dive data... ok.") != std::string::npos;
    if (saved) {
      ++saves;
      const Logbook kept = logbook;
      expect_saved_files_match(kept);
    }
    // The same keys but the last: the program is then on a quit prompt.
    const std::vector<int> before(keys.begin(), keys.begin() + read - 1);
    EXPECT_EQ(run_session(sizes, before, true), EXIT_INPUT_ENDED);
    ASSERT_FALSE(screens_at_key_reads().empty());
    EXPECT_TRUE(shows_quit_prompt(screens_at_key_reads().back()))
        << "the key that ended the program was read on:\n"
        << to_utf8(screens_at_key_reads().back());
    record_screens_at_key_reads(false);
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GE(keys_in_all, 100000);
  // What the seed reaches, so that a change of the generator cannot quietly
  // lose the quit and save paths.
  EXPECT_GT(quits, 0);
  EXPECT_GT(saves, 0);
  std::printf("%d keys read, %d quits confirmed (%d with saving)\n", keys_in_all, quits, saves);
}

}  // namespace
