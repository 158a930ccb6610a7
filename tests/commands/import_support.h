// What the import tests share: a logbook to import into, the logbook read
// back as the program reads it, and the checks that every import keeps.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>

#include "access/reading.h"
#include "core/logbook.h"
#include "exchange/dive_values.h"
#include "files/dive_data_file.h"
#include "tables/dive_tables.h"
#include "tests/commands/commands_support.h"
#include "tests/support/dive_fixture.h"

// The sample logbook's tavro.cfg and tables, without data files.
inline void empty_sample_logbook() {
  for (const char* name : {"tavro.cfg", "demo1.tab", "demo2.tab", "demo3.tab"})
    std::filesystem::copy_file(SAMPLE_DIR + "/" + name, name);
}

// The logbook as the program reads it now (a diver without a data file has
// an empty log).
inline const Logbook& read_back() {
  reset_for_command();
  CommandOutput output;
  EXPECT_EQ(read_configuration_for_command(output), ExitStatus::DONE) << output.err;
  for (int diver = 0; diver < DIVER_CAPACITY; ++diver) {
    char name[DATA_FILE_NAME_SIZE];
    data_file_name(logbook.divers[diver].diver_name, name);
    if (file_exists(name)) {
      EXPECT_EQ(read_dive_data_file(diver), DataRead::READ) << name;
    }
  }
  EXPECT_EQ(read_tables_for_command(output), ExitStatus::DONE) << output.err;
  return logbook;
}

inline std::string text(const char* field) {
  return field;
}

inline bool has_line(const std::string& out, const std::string& part) {
  for (const std::string& line : lines_of(out))
    if (line.find(part) != std::string::npos) return true;
  return false;
}

// Each of the lines stands in the report (as a part of one of its lines).
inline void expect_lines(const std::string& out, std::initializer_list<const char*> lines) {
  for (const char* line : lines) EXPECT_TRUE(has_line(out, line)) << line << "\n" << out;
}

// The log as read back is what the editor leaves: every figure what the walk
// of the whole chain gives, the fresh empty card's at the end too, and that
// card behind the last dive while the log holds fewer than 99.
inline void expect_chain_worked_out(int diver) {
  read_back();
  const DiverLog before = logbook.divers[diver];
  const int count = before.dive_count;
  ASSERT_GE(count, 1);
  int logged = 0;
  for (int slot = 0; slot < count; ++slot) logged += is_logged_dive(before.dives[slot]);
  const bool card = !is_logged_dive(before.dives[count - 1]);
  EXPECT_EQ(card, logged < CARD_LIMIT) << logged << " dives";
  recalculate_dive_chain(diver, 0);
  for (int slot = 0; slot < count; ++slot)
    EXPECT_TRUE(same_dive(before.dives[slot], logbook.divers[diver].dives[slot]))
        << "slot " << slot << ": "
        << dive_differences(before.dives[slot], logbook.divers[diver].dives[slot]);
}
