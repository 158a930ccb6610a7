// Running a command in-process in a scratch directory, on copies of the
// fixture log, the sample logbook or files written by the test.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_terminal.h"

inline const std::string COMMANDS_TEST_DIR = TAVRO_COMMANDS_TEST_DIR;
inline const std::string FIXTURE_DIR = COMMANDS_TEST_DIR + "/fixture";
inline const std::string EXPECTED_DIR = COMMANDS_TEST_DIR + "/expected";
inline const std::string SAMPLE_DIR = TAVRO_SAMPLE_DIR;
inline const std::string UDDF_SCHEMA = TAVRO_UDDF_SCHEMA;
// Empty where the folder is not beside the tree.
inline const std::string UDDF_SAMPLES = TAVRO_UDDF_SAMPLES;

// Every file of the folder into the current directory.
inline void copy_files_of(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    std::filesystem::copy_file(entry.path(), entry.path().filename(),
                               std::filesystem::copy_options::overwrite_existing);
}

struct CommandRun {
  int status;
  std::string out;
  std::string err;
};

inline CommandRun run(const std::vector<std::string>& arguments) {
  reset_test_terminal();
  CommandOutput output;
  const int status = exit_status_of(run_command(arguments, output));
  return CommandRun{status, output.out, output.err};
}

// The lines of a text, without their line ends.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The names and contents of the files in the current directory.
inline std::vector<std::pair<std::string, std::string>> directory_contents() {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    files.emplace_back(entry.path().filename().string(), read_file(entry.path().string()));
  std::sort(files.begin(), files.end());
  return files;
}
