// Small helpers shared by the screen tests: logbooks built in memory and
// pictures of screen areas.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "core/logbook.h"
#include "tests/support/dive_fixture.h"
#include "tests/support/logbook_fixture.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/test_terminal.h"
