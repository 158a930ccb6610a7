#include <gtest/gtest.h>

#include "tests/commands/commands_support.h"

namespace {

// Worked out by hand from the fixture: Ann's log holds six dives (the fourth
// incomplete) and a fresh empty one; bottom times 40 + 8 + 10 + 30 + 30 + 50
// = 168 min; the dates 3.6.24, 3/6/2024, 2024-06-04 and 6.6.2024 can be read,
// "later" and 31.2.24 cannot; dives 2 (too deep) and 3 (no Table 3 entry,
// too long) are off the tables. Water 17, -, 10, -, 15 and 18 °C (dives 2
// and 4 have none typed); Café,Bar and Nordwand two dives each, Café,Bar
// named first; the buddies 'Bob "Fish", Jr', Bob and Eve.
TEST(Stats, FixtureWorkedOutByHand) {
  TempDir dir;
  copy_files_of(FIXTURE_DIR);
  const CommandRun r = run({"stats"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "Ann\n"
            "  Dives logged:        6 (5 complete, 1 incomplete)\n"
            "  Total bottom time:   2:48\n"
            "  Deepest dive:        45 m, dive 2, 3/6/2024, Nordwand\n"
            "  Longest dive:        50 min, dive 6, 6.6.2024, Café,Bar\n"
            "  First date:          2024-06-03\n"
            "  Last date:           2024-06-06\n"
            "  Off the tables:      2 dives\n"
            "  Coldest water:       10 °C, dive 3, 2024-06-04, Nordwand\n"
            "  Warmest water:       18 °C, dive 6, 6.6.2024, Café,Bar\n"
            "  Most dived location: Café,Bar, 2 dives\n"
            "  Buddies:             3\n"
            "\n"
            "Bob\n"
            "  Dives logged:        1 (1 complete, 0 incomplete)\n"
            "  Total bottom time:   0:35\n"
            "  Deepest dive:        15 m, dive 1, 12.05.2024, Blue Hole\n"
            "  Longest dive:        35 min, dive 1, 12.05.2024, Blue Hole\n"
            "  First date:          2024-05-12\n"
            "  Last date:           2024-05-12\n"
            "  Off the tables:      0 dives\n"
            "  Coldest water:       26 °C, dive 1, 12.05.2024, Blue Hole\n"
            "  Warmest water:       26 °C, dive 1, 12.05.2024, Blue Hole\n"
            "  Most dived location: Blue Hole, 1 dive\n"
            "  Buddies:             1\n");
}

// Month first, 3.6.24 and 3/6/2024 are the 6th of March; 31.2.24 has no
// 31st month either.
TEST(Stats, DateOrderChangesTheDatesRead) {
  TempDir dir;
  copy_files_of(FIXTURE_DIR);
  const std::vector<std::string> lines = lines_of(run({"stats", "--date-order=mdy"}).out);
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[5], "  First date:          2024-03-06");
  EXPECT_EQ(lines[6], "  Last date:           2024-06-06");
}

TEST(Stats, AnEmptyLogAndTheFirstOfEqualDives) {
  TempDir dir;
  write_file("tavro.cfg", "TABLE: t DIVER: Ann DIVER: Bob");
  write_file("Ann.dat", "Ann 0\n.\n");
  // Two dives of 20 m and 30 min each, neither date readable, no water
  // temperature typed (0) and no buddy; the first wins.
  const std::string dive =
      "100 0 20 30 0 A B\n:lc: Here\n:dt: soon\n:tm: \n:\n0 0 0\n:\n0 0 0 0\n:\n";
  write_file("Bob.dat", "Bob 2\n" + dive + dive + ".\n");
  const CommandRun r = run({"stats"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "Ann\n"
            "  Dives logged:        0 (0 complete, 0 incomplete)\n"
            "  Total bottom time:   0:00\n"
            "  Deepest dive:        -\n"
            "  Longest dive:        -\n"
            "  First date:          -\n"
            "  Last date:           -\n"
            "  Off the tables:      0 dives\n"
            "  Coldest water:       -\n"
            "  Warmest water:       -\n"
            "  Most dived location: -\n"
            "  Buddies:             0\n"
            "\n"
            "Bob\n"
            "  Dives logged:        2 (2 complete, 0 incomplete)\n"
            "  Total bottom time:   1:00\n"
            "  Deepest dive:        20 m, dive 1, soon, Here\n"
            "  Longest dive:        30 min, dive 1, soon, Here\n"
            "  First date:          -\n"
            "  Last date:           -\n"
            "  Off the tables:      0 dives\n"
            "  Coldest water:       -\n"
            "  Warmest water:       -\n"
            "  Most dived location: Here, 2 dives\n"
            "  Buddies:             0\n");
}

}  // namespace
