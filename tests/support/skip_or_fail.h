// Tests that cannot run here. In a developer's build such a test is skipped
// and says why. Under CI (CI=true in the environment, as .ci/run sets it)
// nothing may quietly not run: CI runs as root, with the UDDF schema beside
// the tree, so a test that finds either missing fails there instead.
//
// For GoogleTest tests only; the support library itself does not use it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Whether the tests run under CI.
inline bool tests_run_under_ci() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && (std::strcmp(ci, "true") == 0 || std::strcmp(ci, "1") == 0);
}

// Skips the test (fails it under CI) with the reason, streamed as to
// GTEST_SKIP. Only in a test body or a fixture's SetUp, as GTEST_SKIP.
#define SKIP_OR_FAIL_UNDER_CI(reason)                                                            \
  do {                                                                                           \
    if (tests_run_under_ci()) GTEST_FAIL() << "cannot run, which CI does not allow: " << reason; \
    GTEST_SKIP() << reason;                                                                      \
  } while (false)

// The same for one case of a table of cases: the case is left out (a failure
// under CI) and the test goes on with the next one.
#define SKIP_CASE_OR_FAIL_UNDER_CI(reason)                                \
  do {                                                                    \
    if (tests_run_under_ci()) {                                           \
      ADD_FAILURE() << "cannot run, which CI does not allow: " << reason; \
    } else {                                                              \
      std::printf("skipped: %s\n", std::string(reason).c_str());          \
    }                                                                     \
  } while (false)
