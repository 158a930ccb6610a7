// Fuzz target, built once for each table (TAVRO_FUZZ_TABLE 1, 2 or 3): the
// bytes are that table's file, t1.tab, t2.tab or t3.tab, read by its reader
// beside the other two tables of the tests' table set; then the lookup over that
// table runs for many values, and the chain recalculation over two logs
// built from the input.
//
// Whatever the file holds, the reader returns one of its codes, fills only
// its own table and closes its file, and its record of the numbers beyond 16
// bits names cells that hold the limit; the table check over the set, with
// that record, gives findings whose words fit; the lookups give only the
// values that they are defined to give, found where the tables say; and a
// recalculation writes only the figures of the chain it walks.
#include <cstring>
#include <string>

#include "tables/dive_tables.h"
#include "tables/table_check.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/table_fixture.h"
#include "tests/support/temp_dir.h"

#ifndef TAVRO_FUZZ_TABLE
#error "TAVRO_FUZZ_TABLE must be 1, 2 or 3"
#endif

namespace {

constexpr int TABLE = TAVRO_FUZZ_TABLE;

std::string fixture_files[3];
DiveTables fixture_tables;

// The fixture's tables, once per process: as files and as read.
void load_fixture() {
  if (!fixture_files[0].empty()) return;
  begin_fuzz_input();
  write_fixture_tables("t");
  fixture_files[0] = read_file("t1.tab");
  fixture_files[1] = read_file("t2.tab");
  fixture_files[2] = read_file("t3.tab");
  std::strcpy(logbook.table_name, "t");
  FUZZ_CHECK(read_table1() == TableRead::READ && read_table2() == TableRead::READ &&
             read_table3() == TableRead::READ);
  std::memcpy(&fixture_tables, &dive_tables, sizeof fixture_tables);
}

// ---- The reader ------------------------------------------------------------

bool same_bytes(const void* a, const void* b, size_t size) {
  return std::memcmp(a, b, size) == 0;
}

// Every part of the tables but the one that was read is as the fixture has it.
void check_other_tables_untouched() {
  const DiveTables& t = dive_tables;
  const DiveTables& f = fixture_tables;
  if (TABLE != 1) {
    FUZZ_CHECK(same_bytes(t.table1_depths, f.table1_depths, sizeof t.table1_depths));
    FUZZ_CHECK(same_bytes(t.table1_times, f.table1_times, sizeof t.table1_times));
  }
  if (TABLE != 2)
    FUZZ_CHECK(same_bytes(t.table2_intervals, f.table2_intervals, sizeof t.table2_intervals));
  if (TABLE != 3) {
    FUZZ_CHECK(same_bytes(t.table3_depths, f.table3_depths, sizeof t.table3_depths));
    FUZZ_CHECK(same_bytes(t.table3_times, f.table3_times, sizeof t.table3_times));
  }
}

TableRead read_fuzzed_table() {
  switch (TABLE) {
    case 1:
      return read_table1();
    case 2:
      return read_table2();
    default:
      return read_table3();
  }
}

bool is_known_result(TableRead result) {
  switch (TABLE) {
    case 1:
      return result == TableRead::READ || result == TableRead::TABLE1_WRONG_ROW_LETTER;
    case 2:
      return result == TableRead::READ || result == TableRead::TABLE2_WRONG_HEAD_LETTER ||
             result == TableRead::TABLE2_WRONG_ROW_LETTER;
    default:
      return result == TableRead::READ || result == TableRead::TABLE3_WRONG_HEAD_LETTER;
  }
}

// The numbers held at the limit lie in the table read, hold the limit of
// their sign and are named as digits; the table ends within the file.
void check_record(size_t size) {
  const TableReadRecord& record = table_read_record(TABLE);
  FUZZ_CHECK(record.clamped_count >= 0 && record.clamped_count <= TABLE_CLAMPED_CAPACITY);
  for (int i = 0; i < record.clamped_count; ++i) {
    const TableClampedNumber& n = record.clamped[i];
    const int rows = TABLE == 3 ? DEPTH_COLUMNS : GROUP_COUNT;
    const int columns = TABLE == 1 ? DEPTH_COLUMNS : GROUP_COUNT;
    FUZZ_CHECK(n.row >= (TABLE == 1 ? -1 : 0) && n.row < rows);
    FUZZ_CHECK(n.column >= (TABLE == 3 ? -1 : 0) && n.column < columns);
    const DiveTables& t = dive_tables;
    const int16_t value =
        TABLE == 1   ? (n.row < 0 ? t.table1_depths[n.column] : t.table1_times[n.row][n.column])
        : TABLE == 2 ? t.table2_intervals[n.row][n.column]
                     : (n.column < 0 ? t.table3_depths[n.row] : t.table3_times[n.row][n.column]);
    FUZZ_CHECK(value == (n.written[0] == '-' ? INT16_MIN : INT16_MAX));
    FUZZ_CHECK(std::strlen(n.written) >= 5);
  }
  FUZZ_CHECK(record.table_end >= -1 && record.table_end <= static_cast<long>(size));
}

// The check over the set, the file's record given: every finding in words
// that fit the room given.
void check_the_check() {
  static TableFindings findings;
  TablesToCheck which{{true, true, true}, {}};
  which.read[TABLE - 1] = &table_read_record(TABLE);
  check_tables(dive_tables, which, findings);
  FUZZ_CHECK(findings.count == findings.errors + findings.notes);
  for (int i = 0; i < findings.count; ++i) {
    char text[256];
    const int length = finding_text(findings.found[i], text, sizeof text);
    FUZZ_CHECK(length > 0 && length < static_cast<int>(sizeof text));
    FUZZ_CHECK(static_cast<int>(std::strlen(text)) == length);
  }
}

// ---- The lookups -------------------------------------------------------------

bool is_letter(int c) {
  return c >= 'A' && c <= 'Z';
}

// A few values around each given one and the ends of the 16-bit range.
struct Values {
  int16_t v[64];
  int n = 0;
  void add(int x) {
    if (n < 64 && x >= INT16_MIN && x <= INT16_MAX) v[n++] = static_cast<int16_t>(x);
  }
  void add_around(int x) {
    add(x - 1);
    add(x);
    add(x + 1);
  }
};

Values edge_values() {
  Values values;
  for (int x : {INT16_MIN, INT16_MIN + 1, -1, 0, 1, 999, INT16_MAX - 1, INT16_MAX}) values.add(x);
  return values;
}

// The smallest index whose entry is at least value, or count.
template <typename Entry>
int first_at_least(int count, Entry entry, int value) {
  int i = 0;
  while (i < count && entry(i) < value) ++i;
  return i;
}

void check_lookup_table1() {
  const DiveTables& t = dive_tables;
  Values depths = edge_values();
  for (int i = 0; i < DEPTH_COLUMNS; i += 3) depths.add_around(t.table1_depths[i]);
  const Values times = edge_values();
  for (int d = 0; d < depths.n; ++d) {
    const int16_t depth = depths.v[d];
    const int column = first_at_least(
        DEPTH_COLUMNS, [&](int i) { return t.table1_depths[i]; }, depth);
    Values totals = times;
    if (column < DEPTH_COLUMNS)
      for (int g = 0; g < GROUP_COUNT; g += 6) totals.add_around(t.table1_times[g][column]);
    for (int k = 0; k < totals.n; ++k)
      for (int16_t carried : {int16_t{0}, static_cast<int16_t>(k % 2 ? INT16_MAX : INT16_MIN)}) {
        DiveRecord dive{};
        dive.depth = depth;
        dive.bottom_time = totals.v[k];
        dive.residual_nitrogen_time = carried;
        const char group = lookup_table1(dive);
        if (column == DEPTH_COLUMNS) {
          FUZZ_CHECK(group == GROUP_OFF_DEPTH);
          continue;
        }
        const int time = dive.bottom_time + carried;
        const int g = first_at_least(
            GROUP_COUNT, [&](int i) { return t.table1_times[i][column]; }, time);
        FUZZ_CHECK(group == (g == GROUP_COUNT ? GROUP_OFF_TIME : 'A' + g));
      }
  }
}

void check_lookup_table2() {
  const DiveTables& t = dive_tables;
  for (int c = 0; c < 256; ++c) {
    const char group = static_cast<char>(c);
    // Any character that is no group gives the same; a few intervals do.
    Values intervals;
    if (!is_letter(c)) {
      intervals.add(c % 2 ? INT16_MIN : INT16_MAX);
      intervals.add(c);
    } else {
      intervals = edge_values();
    }
    if (is_letter(c))
      for (int column = 'Z' - c; column < GROUP_COUNT; column += 4)
        intervals.add_around(t.table2_intervals[c - 'A'][column]);
    for (int k = 0; k < intervals.n; ++k) {
      const int16_t interval = intervals.v[k];
      const char after = lookup_table2(group, interval);
      if (group == GROUP_OFF_DEPTH || group == GROUP_OFF_TIME) {
        FUZZ_CHECK(after == lookup_table2('Z', interval));
      } else if (!is_letter(c)) {
        FUZZ_CHECK(after == GROUP_NONE);
      } else {
        // From the group's own column towards 'A': it can only keep or drop.
        const int row = c - 'A';
        int column = 'Z' - c;
        while (column < GROUP_COUNT && t.table2_intervals[row][column] < interval) ++column;
        FUZZ_CHECK(after == (column == GROUP_COUNT ? GROUP_NONE : 'Z' - column));
        FUZZ_CHECK(after == GROUP_NONE || (is_letter(after) && after <= group));
      }
    }
  }
}

void check_lookup_table3() {
  const DiveTables& t = dive_tables;
  Values depths = edge_values();
  for (int i = 0; i < DEPTH_COLUMNS; i += 2) depths.add_around(t.table3_depths[i]);
  for (int c = 0; c < 256; ++c) {
    if (!is_letter(c)) {
      FUZZ_CHECK(lookup_table3(static_cast<char>(c), depths.v[c % depths.n]) == 0);
      continue;
    }
    for (int k = 0; k < depths.n; ++k) {
      const int minutes = lookup_table3(static_cast<char>(c), depths.v[k]);
      const int row = first_at_least(
          DEPTH_COLUMNS, [&](int i) { return t.table3_depths[i]; }, depths.v[k]);
      const int entry = row == DEPTH_COLUMNS ? 0 : t.table3_times[row]['Z' - c];
      FUZZ_CHECK(minutes == (entry == 0 ? RNT_OFF_TABLE : entry));
    }
  }
}

// ---- The chain recalculation -------------------------------------------------

// A small generator seeded from the input, so that each input walks other chains.
struct Random {
  uint32_t state;
  uint32_t next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
};

uint32_t seed_of(const uint8_t* data, size_t size) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  return h;
}

int16_t some_value(Random& random, const int16_t* entries, int count) {
  switch (random.below(4)) {
    case 0:
      return entries[random.below(count)];
    case 1:
      return static_cast<int16_t>(entries[random.below(count)] + random.below(3) - 1);
    case 2:
      return static_cast<int16_t>(random.below(1000));
    default:
      return static_cast<int16_t>(random.next());
  }
}

void fill_log(DiverLog& log, Random& random, int count) {
  const DiveTables& t = dive_tables;
  log.dive_count = static_cast<int16_t>(count);
  for (int slot = 0; slot < DIVE_CAPACITY; ++slot) {
    DiveRecord& dive = log.dives[slot];
    std::memset(&dive, 0, sizeof dive);
    // Now and then a free slot inside the count, as a damaged file leaves it.
    const bool used = slot < count && random.below(50) != 0;
    dive.edit_state =
        !used ? EDIT_STATE_FREE : (random.below(2) ? EDIT_STATE_COMPLETE : EDIT_STATE_NEW);
    dive.surface_interval =
        some_value(random, t.table2_intervals[random.below(GROUP_COUNT)], GROUP_COUNT);
    dive.depth =
        some_value(random, random.below(2) ? t.table1_depths : t.table3_depths, DEPTH_COLUMNS);
    dive.bottom_time = some_value(random, t.table1_times[random.below(GROUP_COUNT)], DEPTH_COLUMNS);
    dive.residual_nitrogen_time = static_cast<int16_t>(random.next());
    // A damaged data file can leave any byte in a group.
    dive.group_before = static_cast<char>(random.next());
    dive.group_after = static_cast<char>(random.below(4) ? 'A' + random.below(26) : random.next());
  }
}

// The figures of one dive as the walk must leave them.
void check_figures(const DiverLog& log, int slot) {
  const DiveRecord& dive = log.dives[slot];
  if (slot == 0) {
    FUZZ_CHECK(dive.group_before == GROUP_NONE && dive.residual_nitrogen_time == 0);
  } else {
    FUZZ_CHECK(dive.group_before ==
               lookup_table2(log.dives[slot - 1].group_after, dive.surface_interval));
    FUZZ_CHECK(dive.residual_nitrogen_time == lookup_table3(dive.group_before, dive.depth));
  }
  FUZZ_CHECK(dive.group_after == lookup_table1(dive));
  FUZZ_CHECK(is_letter(dive.group_after) || dive.group_after == GROUP_OFF_DEPTH ||
             dive.group_after == GROUP_OFF_TIME);
}

void check_recalculation(const uint8_t* data, size_t size) {
  Random random{seed_of(data, size)};
  fill_log(logbook.divers[0], random, random.below(DIVE_CAPACITY + 1));
  fill_log(logbook.divers[1], random, random.below(DIVE_CAPACITY + 1));
  static Logbook before;
  std::memcpy(&before, &logbook, sizeof before);

  const int diver = random.below(DIVER_CAPACITY);
  const DiverLog& log = logbook.divers[diver];
  const DiverLog& other = logbook.divers[1 - diver];
  const int k = random.below(DIVE_CAPACITY);
  const bool was_new = random.below(2) != 0;
  const DiveRecord edited = log.dives[k];
  const bool complete =
      edited.surface_interval != 0 && edited.depth != 0 && edited.bottom_time != 0;

  finish_dive_edit(diver, k, was_new);

  FUZZ_CHECK(same_bytes(&other, &before.divers[1 - diver], sizeof other));
  FUZZ_CHECK(log.dives[k].edit_state == (complete ? EDIT_STATE_COMPLETE : EDIT_STATE_NEW));
  const DiverLog& old = before.divers[diver];
  // A dive edited in the slot just past the log joins it as a new dive; one
  // that was free gets the groups of a new dive.
  const bool joins = k == old.dive_count;
  const int count = old.dive_count + (joins ? 1 : 0);
  if (joins && !was_new) {
    FUZZ_CHECK(complete || log.dives[k].group_before == GROUP_NONE);
    FUZZ_CHECK(complete || log.dives[k].group_after == GROUP_NOT_WORKED_OUT);
  }
  if (!complete) {
    FUZZ_CHECK(log.dive_count == count);
    for (int slot = 0; slot < DIVE_CAPACITY; ++slot)
      if (slot != k) FUZZ_CHECK(same_bytes(&log.dives[slot], &old.dives[slot], sizeof(DiveRecord)));
    return;
  }
  const bool appended = (was_new || joins) && count < DIVE_CAPACITY - 1 && k + 1 < DIVE_CAPACITY &&
                        old.dives[k + 1].edit_state == EDIT_STATE_FREE;
  FUZZ_CHECK(log.dive_count == count + (appended ? 1 : 0));
  for (int slot = 0; slot < k; ++slot)
    FUZZ_CHECK(same_bytes(&log.dives[slot], &old.dives[slot], sizeof(DiveRecord)));
  int slot = k;
  for (; slot < DIVE_CAPACITY && log.dives[slot].edit_state >= 0; ++slot) {
    check_figures(log, slot);
    // Of the dives walked, only the figures change (and the edited dive's state).
    if (slot == k + 1 && appended) continue;
    DiveRecord expected = old.dives[slot];
    expected.group_before = log.dives[slot].group_before;
    expected.residual_nitrogen_time = log.dives[slot].residual_nitrogen_time;
    expected.group_after = log.dives[slot].group_after;
    expected.edit_state = log.dives[slot].edit_state;
    FUZZ_CHECK(same_dive(expected, log.dives[slot]));
    if (slot != k) FUZZ_CHECK(log.dives[slot].edit_state == old.dives[slot].edit_state);
  }
  for (; slot < DIVE_CAPACITY; ++slot)
    FUZZ_CHECK(same_bytes(&log.dives[slot], &old.dives[slot], sizeof(DiveRecord)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  load_fixture();
  begin_fuzz_input();
  std::strcpy(logbook.table_name, "t");
  std::memcpy(&dive_tables, &fixture_tables, sizeof dive_tables);
  const char name[] = {'t', static_cast<char>('0' + TABLE), '.', 't', 'a', 'b', '\0'};
  write_input_file(name, data, size);
  const int descriptors = lowest_free_descriptor();

  const TableRead result = read_fuzzed_table();

  FUZZ_CHECK(lowest_free_descriptor() == descriptors);
  FUZZ_CHECK(is_known_result(result));
  check_other_tables_untouched();
  check_record(size);
  check_the_check();
  // The lookup over the table read; the chain walk below uses all three.
  if (TABLE == 1) check_lookup_table1();
  if (TABLE == 2) check_lookup_table2();
  if (TABLE == 3) check_lookup_table3();
  check_recalculation(data, size);
  return 0;
}
