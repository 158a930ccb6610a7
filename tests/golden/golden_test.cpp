// The golden record: what the logbook program shows on the sample logbook for
// a walk through its screens, what the table editor shows on the sample's
// tables, and what every command prints on the sample, byte for byte. A
// change to any of them shows here as a difference to the files in
// expected/; one made on purpose is recorded by running this test with
// TAVRO_UPDATE_GOLDEN=1 and committing the files with the change.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "console/console.h"
#include "program/program.h"
#include "table_editor/tables_command.h"
#include "tests/support/logbook_fixture.h"
#include "tests/support/skip_or_fail.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_terminal.h"

namespace {

namespace fs = std::filesystem;

const std::string EXPECTED_DIR = std::string(TAVRO_GOLDEN_DIR) + "/expected";

void copy_sample() {
  for (const auto& entry : fs::directory_iterator(TAVRO_SAMPLE_DIR))
    fs::copy_file(entry.path(), entry.path().filename(), fs::copy_options::overwrite_existing);
}

// A screen as text: its glyphs row by row (trailing blanks cut), then its
// attributes row by row as runs "attribute x count".
std::string picture_of(const ScreenModel& screen) {
  std::string text;
  for (int y = 0; y < SCREEN_ROWS; ++y) {
    std::string row;
    for (int x = 0; x < SCREEN_COLUMNS; ++x) row += static_cast<char>(screen.cells[y][x].ch);
    row.erase(row.find_last_not_of(' ') + 1);
    text += "|" + to_utf8(row) + "\n";
  }
  for (int y = 0; y < SCREEN_ROWS; ++y) {
    std::string runs;
    for (int x = 0; x < SCREEN_COLUMNS;) {
      int n = 1;
      while (x + n < SCREEN_COLUMNS && screen.cells[y][x + n].attr == screen.cells[y][x].attr) ++n;
      char run[16];
      std::snprintf(run, sizeof run, " %02Xx%d", screen.cells[y][x].attr, n);
      runs += run;
      x += n;
    }
    text += "#" + runs + "\n";
  }
  char cursor[48];
  std::snprintf(cursor, sizeof cursor, "cursor %d,%d\n", screen.cursor_x, screen.cursor_y);
  return text + cursor;
}

// Every screen shown at a key read, each headed by the key that follows it.
std::string pictures_at_key_reads(const std::vector<std::string>& key_names) {
  std::string text;
  const std::vector<ScreenModel>& models = models_at_key_reads();
  for (std::size_t i = 0; i < models.size(); ++i) {
    text += "== screen " + std::to_string(i + 1) + ", then " +
            (i < key_names.size() ? key_names[i] : std::string("(input ends)")) + "\n";
    text += picture_of(models[i]);
  }
  return text;
}

std::string read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Compares with expected/NAME, or writes it when TAVRO_UPDATE_GOLDEN is set.
void expect_golden(const std::string& name, const std::string& actual) {
  const std::string path = EXPECTED_DIR + "/" + name;
  if (std::getenv("TAVRO_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  if (!fs::exists(path)) {
    ADD_FAILURE() << "no golden record " << path << " (run with TAVRO_UPDATE_GOLDEN=1)";
    return;
  }
  const std::string expected = read_whole(path);
  if (expected == actual) return;
  // The first line that differs, for a readable failure.
  std::istringstream e(expected), a(actual);
  std::string el, al;
  int line = 1;
  while (std::getline(e, el) && std::getline(a, al) && el == al) ++line;
  ADD_FAILURE() << name << " differs from its golden record at line " << line
                << ":\n  expected: " << el << "\n  actual:   " << al;
}

// "a PDF of N pages" for bytes that are one, counting its page objects.
std::string pdf_pages(const std::string& bytes) {
  if (bytes.rfind("%PDF-", 0) != 0) return "no PDF\n";
  int pages = 0;
  const std::string page = "/Type /Page";
  for (std::size_t at = bytes.find(page); at != std::string::npos; at = bytes.find(page, at + 1))
    if (at + page.size() < bytes.size() && bytes[at + page.size()] != 's') ++pages;
  return "a PDF of " + std::to_string(pages) + " pages\n";
}

struct Key {
  int code;
  const char* name;
};

void script(const std::vector<Key>& keys, std::vector<std::string>& names) {
  for (const Key& k : keys) {
    script_key(k.code);
    names.emplace_back(k.name);
  }
}

TEST(GoldenRecord, TheLogbookProgramOnTheSample) {
  TempDir dir;
  copy_sample();
  reset_program_state();
  record_screens_at_key_reads(true);
  record_printed_screens(true);
  std::vector<std::string> names;
  script({{KC_RIGHT, "Right"},
          {KC_LEFT, "Left"},
          {KC_LEFT, "Left"},
          {KC_LEFT, "Left"},
          {KC_DOWN, "Down"},
          {KC_END, "End"},
          {KC_UP, "Up"},
          {KC_HOME, "Home"},
          {KC_F1, "F1"},
          {'x', "x"},
          {KC_END, "End"},
          {KC_ENTER, "Enter"}},
         names);
  for (int i = 0; i < 16; ++i) script({{KC_TAB, "Tab"}}, names);
  script({{KC_SHIFT_TAB, "Shift-Tab"},
          {KC_ESC, "Esc"},
          {KC_DEL, "Del"},
          {'n', "n"},
          {KC_INS, "Ins"},
          {KC_DOWN, "Down"},
          {KC_RIGHT, "Right"},
          {KC_ENTER, "Enter"},
          {'1', "1"},
          {KC_ESC, "Esc"},
          {KC_ESC, "Esc"},
          {'n', "n"},
          {'q', "q"},
          {'n', "n"},
          {KC_ESC, "Esc"},
          {'Y', "Y"}},
         names);
  const int status = exit_status_of(run_program());
  std::string record = "status " + std::to_string(status) + "\n";
  // Start-up's lines and the end's, as each was shown.
  for (const std::string& printed : printed_screens())
    record += "== printed\n" + to_utf8(printed) + "\n";
  record += pictures_at_key_reads(names);
  record += "== the end\n" + picture_of(screen_model());
  expect_golden("logbook_screens.txt", record);
  EXPECT_EQ(keys_left(), 0);
}

TEST(GoldenRecord, TheTableEditorOnTheSample) {
  TempDir dir;
  copy_sample();
  reset_program_state();
  record_screens_at_key_reads(true);
  std::vector<std::string> names;
  script({{KC_DOWN, "Down"},   {KC_RIGHT, "Right"}, {'4', "4"},
          {'2', "2"},          {KC_ENTER, "Enter"}, {KC_PAGE_DOWN, "PgDn"},
          {KC_END, "End"},     {KC_F3, "F3"},       {KC_TAB, "Tab"},
          {KC_RIGHT, "Right"}, {'1', "1"},          {':', ":"},
          {'3', "3"},          {'0', "0"},          {KC_ESC, "Esc"},
          {KC_TAB, "Tab"},     {KC_DOWN, "Down"},   {KC_SHIFT_TAB, "Shift-Tab"},
          {KC_F1, "F1"},       {'x', "x"},          {KC_ESC, "Esc"},
          {'n', "n"},          {KC_ESC, "Esc"},     {'y', "y"}},
         names);
  run_table_editor_command = edit_tables;
  CommandOutput output;
  const int status = exit_status_of(run_command({"tables"}, output));
  std::string record =
      "status " + std::to_string(status) + "\nout:\n" + output.out + "err:\n" + output.err;
  record += pictures_at_key_reads(names);
  expect_golden("table_editor_screens.txt", record);
}

// Each command on a fresh copy of the sample: its status, its output and its
// messages. Commands that write a file show the file.
TEST(GoldenRecord, EveryCommandOnTheSample) {
  struct Case {
    std::vector<std::string> arguments;
    const char* written;  // a file the command writes, shown after its output
    // The output or the file is a PDF: shown as its page count, since its
    // bytes hold the date it was made.
    bool pdf = false;
  };
  const std::vector<Case> cases = {
      {{"--help"}, nullptr},
      {{"-h"}, nullptr},
      {{"--version"}, nullptr},
      {{}, nullptr},
      {{"stat"}, nullptr},
      {{"frobnicate"}, nullptr},
      {{"export"}, nullptr},
      {{"export", "csv"}, nullptr},
      {{"export", "csv", "--date-order", "mdy"}, nullptr},
      {{"export", "csv", "-o", "log.csv"}, "log.csv"},
      {{"export", "csv", "-o", "Marta.dat"}, nullptr},
      {{"export", "csv", "--date-order", "xyz"}, nullptr},
      {{"export", "uddf", "Marta"}, nullptr},
      {{"export", "uddf", "Jonas", "--date-order", "ymd"}, nullptr},
      {{"export", "uddf", "Nobody"}, nullptr},
      {{"export", "uddf"}, nullptr},
      {{"check"}, nullptr},
      {{"check", "extra"}, nullptr},
      {{"stats"}, nullptr},
      {{"stats", "--date-order", "ymd"}, nullptr},
      {{"import", "csv", "round.csv", "--dry-run"}, nullptr},
      {{"import", "csv", "round.csv"}, "Marta.dat"},
      {{"import", "csv", "missing.csv"}, nullptr},
      {{"import", "uddf", "round.uddf", "Jonas", "--dry-run"}, nullptr},
      {{"import", "uddf", "round.uddf", "Marta"}, "Marta.dat"},
      {{"import", "uddf", "round.csv", "Marta"}, nullptr},
      {{"import", "uddf", "round.uddf"}, nullptr},
      {{"recover"}, nullptr},
      {{"recover", "Marta"}, nullptr},
      {{"recover", "--", "Marta"}, nullptr},
      {{"recover", "Marta", "Jonas"}, nullptr},
      {{"init", "Ann", "Bob"}, nullptr},
      // "Ann" with its 'A' in three bytes (an overlong form): no name at all.
      {{"init", "\xE0\x81\x81nn", "Bob"}, nullptr},
      {{"tables", "extra"}, nullptr},
      {{"print", "-o", "log.pdf"}, "log.pdf", true},
      {{"print", "Marta", "--layout", "pages", "--dives", "3-5", "--paper", "a5"}, nullptr, true},
      {{"print", "Nobody"}, nullptr},
      {{"print", "--dives", "5-40"}, nullptr},
      {{"print", "--paper", "b5"}, nullptr},
      {{"print", "-o", "Marta.dat"}, nullptr},
  };
  std::string record;
  for (const Case& c : cases) {
    TempDir dir;
    copy_sample();
    {
      // The exports of the sample itself, for the imports to read.
      CommandOutput csv, uddf;
      ASSERT_EQ(run_command({"export", "csv"}, csv), ExitStatus::DONE);
      ASSERT_EQ(run_command({"export", "uddf", "Marta"}, uddf), ExitStatus::DONE);
      write_file("round.csv", csv.out);
      write_file("round.uddf", uddf.out);
    }
    reset_test_terminal();
    CommandOutput output;
    const int status = exit_status_of(run_command(c.arguments, output));
    record += "== tavro";
    for (const std::string& a : c.arguments) record += " " + a;
    const std::string written = c.written != nullptr ? read_file(c.written) : "";
    record += "\nstatus " + std::to_string(status) + "\nout:\n" +
              (c.pdf && c.written == nullptr ? pdf_pages(output.out) : output.out) + "err:\n" +
              output.err;
    if (c.written != nullptr)
      record += std::string("file ") + c.written + ":\n" + (c.pdf ? pdf_pages(written) : written);
  }
  expect_golden("commands.txt", record);
}

}  // namespace
