#include "program/program.h"

#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "core/cp437.h"
#include "core/logbook.h"
#include "core/report_sink.h"
#include "files/config_file.h"
#include "files/dive_data_file.h"
#include "files/logbook_lock.h"
#include "files/recovery_file.h"
#include "files/safe_file.h"
#include "screens/dive_editor.h"
#include "screens/logbook_screen.h"
#include "screens/prompts.h"
#include "screens/screen_reports.h"
#include "tables/dive_tables.h"

namespace {

// How long start-up's account stays on the screen before the logbook
// screen replaces it.
constexpr int START_UP_PAUSE_MS = 1000;

int side_panel_row() {
  return side_panel_row_of(card_row_of(logbook.current_diver));
}

// The logs that this run changed and has not saved go to their recovery
// files, each with a line that says where. Run whenever the program ends
// otherwise than by the user's own quitting without saving.
void keep_unsaved_logs() {
  for (int diver = 0; diver < DIVER_CAPACITY; ++diver) {
    if (!log_needs_keeping(diver)) continue;
    const char* name = logbook.divers[diver].diver_name;
    char where[RECOVERY_PATH_SIZE];
    if (keep_log(diver, where)) {
      print_plain("The unsaved dives of '%s' are kept in '%s' (tavro recover).\n", name,
                  path_on_screen(where).text);
    } else {
      print_plain("ERROR: The unsaved dives of '%s' could not be kept anywhere!\n", name);
    }
  }
}

// The loaders of start-up after the configuration, each true when it read
// its files. With the dive data, a warning for each log of which earlier
// runs left recovery files: how many, and the newest.
bool dive_data_read() {
  if (read_dive_data_files() != DataRead::READ) return false;
  for (int diver = 0; diver < logbook.diver_count && diver < DIVER_CAPACITY; ++diver) {
    char data_file[DATA_FILE_NAME_SIZE];
    data_file_name(logbook.divers[diver].diver_name, data_file);
    RecoveryFileFound newest;
    const int count = find_recovery_files(data_file, &newest, 1);
    if (count == 1) {
      report_warning("WARNING: Unsaved dives of an earlier run: '%s' (tavro recover).",
                     path_on_screen(newest.path).text);
    } else if (count > 1) {
      report_warning("WARNING: %d recovery files of %s, the newest '%s' (tavro recover).", count,
                     logbook.divers[diver].diver_name, path_on_screen(newest.path).text);
    }
  }
  return true;
}
bool table1_read() {
  return read_table1() == TableRead::READ;
}
bool table2_read() {
  return read_table2() == TableRead::READ;
}
bool table3_read() {
  return read_table3() == TableRead::READ;
}

// Start-up: the frame, the banner and the loaders in their fixed order.
// Returns ExitStatus::DONE, or the exit status of the step that failed. The texts here and
// at the end are the program's own, "Programm" and "could not saved"
// included: users and their scripts know them as they stand.
ExitStatus start_up() {
  init_logbook();
  draw_frame();
  print_plain("Programm 'TAVRO-LX' Version %s \n", PROGRAM_VERSION);
  print_plain("%s", "║ Press F1 for help\n\n"_cp);
  if (lock_logbook() != LogbookLock::LOCKED) return ExitStatus::LOGBOOK_IN_USE;
  print_plain("║ Reading configuration file '%s'...\n"_cp, CONFIGURATION_FILE_NAME);
  if (read_configuration_file() != ConfigRead::OK) return ExitStatus::CONFIGURATION_OR_SAVE_FAILED;
  print_plain("%s", "║ Configuration file ok.\n"_cp);
  if (lock_data_file_directories() != LogbookLock::LOCKED) return ExitStatus::LOGBOOK_IN_USE;

  struct Step {
    const char* line;
    bool (*load)();
    ExitStatus exit_status;
  };
  const Step steps[] = {
      {"║ Reading dive data... "_cp, dive_data_read, ExitStatus::DIVE_DATA_NOT_READ},
      {"║ Reading Table 1... "_cp, table1_read, ExitStatus::TABLE1_NOT_READ},
      {"║ Reading Table 2... "_cp, table2_read, ExitStatus::TABLE2_NOT_READ},
      {"║ Reading Table 3... "_cp, table3_read, ExitStatus::TABLE3_NOT_READ},
  };
  for (const Step& step : steps) {
    print_plain("%s", step.line);
    // An input that ended at a question (the terminal hung up) is no answer.
    if (!step.load()) return console_input_ended() ? ExitStatus::NOT_ALL_DONE : step.exit_status;
    print_plain("ok.\n");
  }
  pause_ms(START_UP_PAUSE_MS);
  return ExitStatus::DONE;
}

// A cursor moved past the visible cards slides the row when there is a dive
// beyond them, and is brought back onto the outer card in any case.
void settle_cursor_column() {
  const int diver = logbook.current_diver;
  DiverLog& log = current_log();
  if (logbook.cursor_column >= VISIBLE_CARDS) {
    if (log.first_visible < log.dive_count - VISIBLE_CARDS) {
      scroll_card_row(diver, -1);
      ++log.first_visible;
      draw_dive_card(LAST_CARD_COLUMN, card_row_of(diver),
                     log.dives[log.first_visible + VISIBLE_CARDS - 1]);
    }
    logbook.cursor_column = VISIBLE_CARDS - 1;
  } else if (logbook.cursor_column < 0) {
    if (log.first_visible > 0) {
      scroll_card_row(diver, +1);
      --log.first_visible;
      draw_dive_card(FIRST_CARD_COLUMN, card_row_of(diver), log.dives[log.first_visible]);
    }
    logbook.cursor_column = 0;
  }
}

// on is 1 or 0, as the screen operations take their flags.
void show_cursor(int on) {
  draw_cursor_marker(on);
  draw_side_panel(side_panel_row(), on, FIELD_NONE);
}

void change_diver(int step) {
  logbook.current_diver = limit_int(static_cast<int16_t>(logbook.current_diver + step), 0, 1);
  logbook.cursor_column =
      min_int(logbook.cursor_column, static_cast<int16_t>(current_log().dive_count - 1));
}

// Handles one key of the logbook screen. Returns whether the whole screen is
// to be redrawn; key may be changed (a declined quit becomes 0, 'q' becomes 'Q').
bool handle_key(int& key) {
  DiverLog& log = current_log();
  const int16_t count = log.dive_count;
  switch (key) {
    case KC_ESC:
      if (!ask_yes_no("Quit program without saving data???")) key = 0;
      return true;
    case 'q':
      key = 'Q';
      [[fallthrough]];
    case 'Q':
      if (!ask_yes_no("Quit program ?")) key = 0;
      return true;
    case KC_F1:
      show_help_screen();
      read_answer_key();  // one whole key, which does nothing else
      return true;
    case KC_HOME:
      logbook.cursor_column = 0;
      log.first_visible = 0;
      return true;
    case KC_END:
      logbook.cursor_column = min_int(static_cast<int16_t>(count - 1), VISIBLE_CARDS - 1);
      log.first_visible = max_int(0, static_cast<int16_t>(count - VISIBLE_CARDS));
      return true;
    case KC_UP:
      change_diver(-1);
      return false;
    case KC_DOWN:
      change_diver(+1);
      return false;
    case KC_LEFT:
      --logbook.cursor_column;
      return false;
    case KC_RIGHT:
      logbook.cursor_column =
          min_int(static_cast<int16_t>(logbook.cursor_column + 1), static_cast<int16_t>(count - 1));
      return false;
    case KC_INS:
      insert_dive();
      return true;
    case KC_DEL:
      show_cursor(1);
      if (ask_yes_no("Delete this dive?")) delete_dive();
      return true;
    default:
      return false;
  }
}

// Whether to replace a data file that another program changed since it was
// read: only a key pressed after the question appeared answers (Y or N, in
// either case); an input that ends first is no.
bool replace_changed_file(const char* name) {
  char question[DATA_FILE_NAME_SIZE + 96];
  std::snprintf(question, sizeof question,
                "\n'%s' was changed by another program since it was read. Replace it? (Y/N) ",
                name);
  return ask_before_replacing(question) == Answer::YES;
}

// Before a diver's file is replaced: a file that another program changed
// since it was read is replaced only when the user says so; otherwise it
// stays as it is and this log goes to its recovery file. False when the file
// is not to be written.
bool may_replace(int diver, DataWrite& result) {
  char name[DATA_FILE_NAME_SIZE];
  data_file_name(logbook.divers[diver].diver_name, name);
  if (!data_file_changed_since_read(diver, name) || replace_changed_file(name)) return true;
  char where[RECOVERY_PATH_SIZE];
  if (keep_log(diver, where)) {
    print_plain("\n'%s' stays as the other program left it; this log is in '%s'.\n", name,
                path_on_screen(where).text);
  } else {
    result = DataWrite::WRITE_FAILED;  // told where the program ends
  }
  return false;
}

// The files a save could not write, with the system's reason for each.
struct SaveFailures {
  DataFileWrite files[DIVER_CAPACITY];
  int count;
};

// The save: every diver's log written back, each file replaced while
// termination signals are held off, so that a termination during the save
// ends the program only once the file is replaced or left as it was.
DataWrite save_logbook(SaveFailures& failures) {
  failures.count = 0;
  DataWrite result = DataWrite::WRITTEN;
  for (int diver = 0; diver < saved_diver_count(); ++diver) {
    if (!may_replace(diver, result)) continue;
    hold_termination();
    const DataFileWrite written = write_dive_data_file(diver);
    release_termination();
    report_data_file_write(written);
    if (written.result != DataWrite::WRITTEN) {
      result = written.result;
      if (failures.count < DIVER_CAPACITY) failures.files[failures.count++] = written;
    }
    if (!save_goes_on(written.result)) break;
  }
  return result;
}

// The main key loop. Returns the key that ended it: 'Q' (save) or Esc (do
// not save); Esc too when the input has ended.
int main_loop() {
  logbook.cursor_column =
      min_int(static_cast<int16_t>(current_log().dive_count - 1), VISIBLE_CARDS - 1);
  bool redraw_all = true;
  for (;;) {
    settle_cursor_column();
    if (redraw_all) draw_logbook_screen();
    show_cursor(1);
    redraw_all = false;
    int key = read_command_key();
    if (console_input_ended()) return KC_ESC;
    show_cursor(0);
    if (key == KC_TAB || key == KC_SHIFT_TAB || key == KC_ENTER) {
      // The editor's result is taken as a character, as the loop has always
      // taken it; the editor only ever ends on Esc, which that leaves as it
      // is. Here Esc would ask to quit without saving, so it becomes Enter,
      // which the key table passes over: leaving the editor never reaches
      // the quit prompt.
      key = static_cast<signed char>(edit_dive(cursor_slot()));
      if (key == KC_ESC) key = KC_ENTER;
      draw_logbook_screen();
      redraw_all = false;
    }
    if (handle_key(key)) redraw_all = true;
    if (key == KC_ESC || key == 'Q') return key;
  }
}

// The run between start-up and the end, with the logbook locked.
ExitStatus run_locked() {
  // The lines of start-up and of saving are shown as they are printed, so
  // that a slow file shows what the program is doing.
  show_output_at_once(true);
  const ExitStatus failed = start_up();
  if (failed != ExitStatus::DONE) return failed;

  show_output_at_once(false);
  const int key = main_loop();

  show_output_at_once(true);
  normal_video();
  clear_screen();
  if (key == 'Q') {
    print_plain("\n\n\n\n\n\n\nSaving dive data... ");
    SaveFailures failures;
    if (save_logbook(failures) != DataWrite::WRITTEN) {
      print_plain("ERROR! Dive-data could not saved!\n");
      // Why, in the system's words, a line for each file.
      for (int i = 0; i < failures.count; ++i)
        print_plain("%s: %s\n", failures.files[i].name, std::strerror(failures.files[i].error));
      keep_unsaved_logs();
      return ExitStatus::CONFIGURATION_OR_SAVE_FAILED;
    }
    print_plain("ok.\n");
    // The input ended at the question whether to replace a file that another
    // program changed: that log went to its recovery file, unanswered.
    if (console_input_ended()) return ExitStatus::NOT_ALL_DONE;
  } else {
    print_plain("Data not saved.\n");
    if (console_input_ended()) {
      keep_unsaved_logs();
      return ExitStatus::NOT_ALL_DONE;
    }
  }
  print_plain("\n\n *** Bye bye ***\n");
  return ExitStatus::DONE;
}

}  // namespace

ExitStatus run_program() {
  // Everything starts as in a fresh process, also when a test runs the
  // program again in the same one.
  logbook = Logbook{};
  dive_tables = DiveTables{};
  report_sink = SCREEN_REPORTS;
  normal_video();
  forget_logs_as_read();
  set_work_before_ending(keep_unsaved_logs);
  ignore_file_size_signal();
  const ExitStatus status = run_locked();
  set_work_before_ending(nullptr);
  unlock_logbook();
  return status;
}
