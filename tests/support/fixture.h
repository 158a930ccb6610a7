// A small logbook on disk for whole-program tests: tavro.cfg, the divers'
// data files and a table set whose values can be worked out by hand.
//
//   Table 1: depths 10 12 14 16 18 20 22 25 30 35 40 42; the entry of group
//            index g in depth column i is (g + 1) * (13 - i) minutes.
//   Table 2: from starting group index g, the interval that still leaves the
//            group k steps below it is (k + 1) * 100 - 50 (0:50, 1:50, ...).
//   Table 3: same depths; group index g at depth row r carries (g + 1) * (r + 1)
//            minutes.
#pragma once

#include <string>
#include <vector>

#include "tests/support/dive_fixture.h"
#include "tests/support/temp_dir.h"

inline const int FIXTURE_DEPTHS[12] = {10, 12, 14, 16, 18, 20, 22, 25, 30, 35, 40, 42};

inline void write_fixture_config(const std::string& table = "t", const std::string& diver0 = "Ann",
                                 const std::string& diver1 = "Bob") {
  write_file("tavro.cfg", "TABLE: " + table + "\nDIVER: " + diver0 + "\nDIVER: " + diver1 + "\n");
}

inline void write_fixture_tables(const std::string& table = "t") {
  std::string t1;
  for (int d : FIXTURE_DEPTHS) t1 += std::to_string(d) + " ";
  t1 += "\n";
  for (int g = 0; g < 26; ++g) {
    t1 += std::string(1, static_cast<char>('A' + g));
    for (int i = 0; i < 12; ++i) t1 += " " + std::to_string((g + 1) * (13 - i));
    t1 += "\n";
  }
  std::string letters;
  for (int c = 0; c < 26; ++c) letters += std::string(1, static_cast<char>('Z' - c)) + " ";
  std::string t2 = letters + "\n";
  for (int g = 0; g < 26; ++g) {
    t2 += std::string(1, static_cast<char>('A' + g));
    for (int c = 0; c < 26; ++c) {
      const int k = c - (25 - g);  // steps below the starting group
      t2 += " " + std::to_string(k < 0 ? 0 : (k + 1) * 100 - 50);
    }
    t2 += "\n";
  }
  std::string t3 = letters + "\n";
  for (int r = 0; r < 12; ++r) {
    t3 += std::to_string(FIXTURE_DEPTHS[r]);
    for (int c = 0; c < 26; ++c) t3 += " " + std::to_string((25 - c + 1) * (r + 1));
    t3 += "\n";
  }
  write_file(table + "1.tab", t1);
  write_file(table + "2.tab", t2);
  write_file(table + "3.tab", t3);
}

// n complete dives numbered by their depth (slot + 10) and their location
// ("lc: dive1", ...), then a fresh empty one.
inline std::vector<DiveRecord> fixture_dives(int complete) {
  std::vector<DiveRecord> dives;
  for (int i = 0; i < complete; ++i) {
    DiveRecord dive = make_dive(100, 0, 10 + i, 20, EDIT_STATE_COMPLETE, '-', 'B');
    set_text(dive.location, "lc: dive" + std::to_string(i + 1));
    dives.push_back(dive);
  }
  dives.push_back(fresh_dive());
  return dives;
}

// A whole logbook: Ann with ann_dives dives in all, Bob with bob_dives (each
// log's last dive is a fresh empty one; 0 gives an empty log).
inline void write_fixture_logbook(int ann_dives, int bob_dives) {
  write_fixture_config();
  write_fixture_tables();
  auto log_of = [](int n) {
    if (n == 0) return std::vector<DiveRecord>{};
    return fixture_dives(n - 1);
  };
  write_file("Ann.dat", file_text("Ann", log_of(ann_dives)));
  write_file("Bob.dat", file_text("Bob", log_of(bob_dives)));
}
