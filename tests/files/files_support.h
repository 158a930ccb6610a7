// Shared pieces of the file tests: a fresh logbook and console in an empty
// directory, what was printed, and open descriptors.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/logbook.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_terminal.h"

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_test_terminal();
    logbook = Logbook{};
    init_logbook();
  }
  TempDir dir_;
};

// Every cell of the screen, row after row, without line breaks: a message
// that wrapped past column 80 reads on as one text.
inline std::string all_cells() {
  std::string s;
  for (int y = 1; y <= SCREEN_ROWS; ++y) s += screen_text(1, y, SCREEN_COLUMNS);
  return s;
}

// Whether a line of that text was printed, starting at the left edge.
inline bool printed_line(const std::string& text) {
  const std::string cells = all_cells();
  for (size_t at = cells.find(text); at != std::string::npos; at = cells.find(text, at + 1))
    if (at % SCREEN_COLUMNS == 0) return true;
  return false;
}

inline bool printed_anywhere(const std::string& text) {
  return all_cells().find(text) != std::string::npos;
}

inline int open_descriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++n;
  return n;
}

// The names in the working directory, sorted.
inline std::vector<std::string> directory_names() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

inline void set_name(char* field, const std::string& name) {
  std::memset(field, 0, NAME_SIZE);
  std::memcpy(field, name.data(), name.size());
}
