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
#include "files/dive_data_file.h"
#include "program/program.h"
#include "tests/support/dive_fixture.h"
#include "tests/support/logbook_fixture.h"
#include "tests/support/logbook_invariants.h"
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

using namespace logbook_invariants;

// The saved files read into a fresh logbook give the dives held in memory.
void expect_saved_files_match(const Logbook& saved) {
  reset_program_state();
  for (int d = 0; d < 2; ++d)
    std::memcpy(logbook.divers[d].diver_name, saved.divers[d].diver_name, NAME_SIZE);
  ASSERT_EQ(read_dive_data_files(), DataRead::READ);
  EXPECT_EQ(screen_dump(), "") << "the saved files read without a question or a warning";
  for (int d = 0; d < 2; ++d) {
    const DiverLog& read = logbook.divers[d];
    const DiverLog& kept = saved.divers[d];
    ASSERT_EQ(read.dive_count, kept.dive_count);
    for (int slot = 0; slot < read.dive_count; ++slot)
      EXPECT_EQ(dive_differences(read.dives[slot], kept.dives[slot]), "") << "slot " << slot;
  }
}

// Runs the keys from a fresh logbook of that size; returns the exit status.
ExitStatus run_session(const std::pair<int, int>& sizes, const std::vector<int>& keys,
                       bool record) {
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

    const ExitStatus status = run_session(sizes, keys, false);
    const int read = keys_read();
    keys_in_all += read;
    expect_logbook_invariants();
    if (::testing::Test::HasFailure()) return;  // one session's report is enough

    if (status == ExitStatus::NOT_ALL_DONE) {
      EXPECT_EQ(read, KEYS_PER_SESSION) << "the program ended before its keys ran out";
      continue;
    }
    // Ended before the keys ran out: only a 'y' on a quit prompt may do that.
    ASSERT_TRUE(status == ExitStatus::DONE) << "exit status " << exit_status_of(status);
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
    EXPECT_EQ(run_session(sizes, before, true), ExitStatus::NOT_ALL_DONE);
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

// The same keys in bursts of 1 to 12 that come in together, as from a paste
// or a key held down: they act exactly as the same keys one at a time (a
// question takes the key after the one that opened it, waiting or not), so
// the program ends with the same status after the same keys, on the same
// logbook, and the logbook stays whole.
TEST(KeyFuzz, RandomBurstsActAsTheSameKeysOneAtATime) {
  TempDir dir;
  std::mt19937 random(SEED + 1);
  std::uniform_int_distribution<int> burst_size(1, 12);
  int keys_in_all = 0, quits = 0;
  for (int session = 0; session < 40; ++session) {
    const auto& sizes = LOG_SIZES[session % std::size(LOG_SIZES)];
    SCOPED_TRACE("burst session " + std::to_string(session));
    const std::vector<int> keys = random_keys(random, KEYS_PER_SESSION);
    const ExitStatus one_by_one = run_session(sizes, keys, false);
    const int read_one_by_one = keys_read();
    const Logbook after_one_by_one = logbook;

    reset_test_terminal();
    write_fixture_config();
    write_fixture_tables();
    write_file("Ann.dat", file_text("Ann", sample_log(sizes.first)));
    write_file("Bob.dat", file_text("Bob", sample_log(sizes.second)));
    for (size_t at = 0; at < keys.size();) {
      const size_t n = std::min(keys.size() - at, static_cast<size_t>(burst_size(random)));
      script_burst(std::vector<int>(keys.begin() + static_cast<long>(at),
                                    keys.begin() + static_cast<long>(at + n)));
      at += n;
    }
    const ExitStatus status = run_program();
    keys_in_all += keys_read();
    expect_logbook_invariants();
    EXPECT_EQ(status, one_by_one);
    EXPECT_EQ(keys_read(), read_one_by_one);
    for (int d = 0; d < 2; ++d) {
      const DiverLog& burst = logbook.divers[d];
      const DiverLog& single = after_one_by_one.divers[d];
      ASSERT_EQ(burst.dive_count, single.dive_count) << "diver " << d;
      for (int slot = 0; slot < burst.dive_count; ++slot)
        EXPECT_EQ(dive_differences(burst.dives[slot], single.dives[slot]), "") << "slot " << slot;
    }
    if (::testing::Test::HasFailure()) return;
    if (status == ExitStatus::NOT_ALL_DONE) continue;
    ASSERT_EQ(status, ExitStatus::DONE);
    ++quits;
    if (screen_dump().find("Saving dive data... ok.") != std::string::npos) {
      const Logbook kept = logbook;
      expect_saved_files_match(kept);
    }
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(quits, 0);
  std::printf("%d keys read in bursts, %d quits confirmed\n", keys_in_all, quits);
}

}  // namespace
