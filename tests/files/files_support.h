// Shared pieces of the file tests: a fresh logbook and console in an empty
// directory, and the support library's dives, files and screen helpers.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/logbook.h"
#include "tests/support/dive_fixture.h"
#include "tests/support/logbook_fixture.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_terminal.h"

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_program_state(); }
  TempDir dir_;
};

// The whole-dive comparison of dive_fixture.h, as a test expectation.
inline void expect_same_dive(const DiveRecord& a, const DiveRecord& b) {
  EXPECT_EQ(dive_differences(a, b), "");
}

// A slot that reading never reached: its start-up state.
inline void expect_untouched(const DiveRecord& d) {
  EXPECT_TRUE(is_untouched_slot(d)) << describe_dive(d);
}

// A process number that no process has: a child's after it has been waited
// for.
inline long dead_pid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}
