// The cost of recalculating a full 100-dive chain and of reading a table set.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "tables/dive_tables.h"
#include "tests/support/dive_fixture.h"
#include "tests/support/logbook_fixture.h"
#include "tests/support/table_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// 100 complete dives of varied depth, time and interval, the walk's longest chain.
void make_full_log() {
  reset_program_state();
  std::vector<DiveRecord> dives;
  // The three moduli 5, 12 and 9 first line up again after 180 dives, so no two of the 100 are
  // alike; i = 7 gives 100 + 2 * 130 = 360, 10 + 7 * 2 = 24 and 15 + 7 = 22.
  for (int i = 0; i < DIVE_CAPACITY; ++i)
    dives.push_back(
        make_dive(100 + (i % 5) * 130, 0, 10 + (i % 12) * 2, 15 + i % 9, EDIT_STATE_COMPLETE));
  set_log(0, dives);
}

void BM_RecalculateFullChain(benchmark::State& state) {
  fixture::load_tables();
  make_full_log();
  for (auto _ : state) {
    recalculate_dive_chain(0, 0);
    // Reading the last dive's result keeps the optimizer from dropping the recalculation as
    // unused.
    benchmark::DoNotOptimize(logbook.divers[0].dives[DIVE_CAPACITY - 1].group_after);
    benchmark::ClobberMemory();
  }
  // Counting dives, not passes, makes the reported rate dives per second.
  state.SetItemsProcessed(state.iterations() * DIVE_CAPACITY);
}
BENCHMARK(BM_RecalculateFullChain);

void BM_ReadTableSet(benchmark::State& state) {
  TempDir dir;
  write_fixture_tables("t");
  reset_program_state();
  // Set after the reset, and the same name the fixture files were written under.
  std::strcpy(logbook.table_name, "t");
  for (auto _ : state) {
    if (read_table1() != TableRead::READ || read_table2() != TableRead::READ ||
        read_table3() != TableRead::READ) {
      // SkipWithError does not leave the loop by itself, hence the break.
      state.SkipWithError("a table file was not read");
      break;
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ReadTableSet);

}  // namespace

BENCHMARK_MAIN();
