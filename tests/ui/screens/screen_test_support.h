// Small helpers shared by the screen tests: logbooks built in memory and
// pictures of screen areas.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "core/logbook.h"
#include "tests/support/dive_fixture.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/test_terminal.h"

// A fresh console and an empty logbook (both logs without dives, all slots free).
inline void reset_screen_and_logbook() {
  reset_test_terminal();
  logbook = Logbook{};
  init_logbook();
}
