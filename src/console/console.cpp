// The 80x25 screen model behind the console operations.
#include "console/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "console/console_backend.h"

namespace {

ScreenModel model = {};
int pending_scan_code = -1;  // second half of an extended key
bool input_ended = false;
bool output_at_once = false;
void (*work_before_ending)() = nullptr;
bool taking_paste = false;  // a paste is text for the read under way

ScreenCell& cell(int x, int y) {
  return model.cells[y - 1][x - 1];
}

void blank_row(int y, uint8_t attr) {
  for (int x = 1; x <= SCREEN_COLUMNS; ++x) cell(x, y) = ScreenCell{' ', attr};
}

void scroll_up() {
  std::memmove(&model.cells[0], &model.cells[1], sizeof(model.cells[0]) * (SCREEN_ROWS - 1));
  blank_row(SCREEN_ROWS, model.attribute);
}

void next_line() {
  model.cursor_x = 1;
  if (model.cursor_y < SCREEN_ROWS) {
    ++model.cursor_y;
  } else {
    scroll_up();
  }
}

// Writes bytes at the cursor; keep_attributes is the plain-output rule.
void write_into_cells(const char* text, int length, bool keep_attributes) {
  for (int i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      next_line();
      continue;
    }
    ScreenCell& target = cell(model.cursor_x, model.cursor_y);
    target.ch = c;
    if (!keep_attributes) target.attr = model.attribute;
    if (model.cursor_x < SCREEN_COLUMNS) {
      ++model.cursor_x;
    } else {
      next_line();
    }
  }
}

void write_formatted_into_cells(bool keep_attributes, const char* format, va_list args) {
  char buffer[1024];
  int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  if (length < 0) return;
  if (length > static_cast<int>(sizeof buffer) - 1) length = sizeof buffer - 1;
  write_into_cells(buffer, length, keep_attributes);
  // A line is shown once it is complete, or once it ends in the blank that
  // ends an announcement ("Reading dive data... "); the pieces of the frame
  // in between go out with the next line.
  const char last = length > 0 ? buffer[length - 1] : '\0';
  if (output_at_once && (last == '\n' || last == ' ')) backend_present(model, Showing::PRINTED);
}

// Before a wait: what was drawn goes to the screen, unless keys have already
// come in (the backend knows); then the model follows them and is shown once
// they are handled.
void show_before_wait() {
  backend_present(model, Showing::BEFORE_WAIT);
}

int clamp(int v, int lo, int hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

bool on_screen(int x, int y) {
  return x >= 1 && x <= SCREEN_COLUMNS && y >= 1 && y <= SCREEN_ROWS;
}

}  // namespace

void reset_console() {
  model.attribute = NORMAL_ATTRIBUTE;
  for (int y = 1; y <= SCREEN_ROWS; ++y) blank_row(y, NORMAL_ATTRIBUTE);
  model.cursor_x = 1;
  model.cursor_y = 1;
  pending_scan_code = -1;
  input_ended = false;
  output_at_once = false;
  taking_paste = false;
}

const ScreenModel& screen_model() {
  if (model.cursor_x == 0) reset_console();  // first use
  return model;
}

bool console_input_ended() {
  return input_ended;
}

void clear_screen() {
  screen_model();
  for (int y = 1; y <= SCREEN_ROWS; ++y) blank_row(y, model.attribute);
  model.cursor_x = 1;
  model.cursor_y = 1;
}

void move_cursor(int x, int y) {
  screen_model();
  model.cursor_x = clamp(x, 1, SCREEN_COLUMNS);
  model.cursor_y = clamp(y, 1, SCREEN_ROWS);
}

void set_text_colour(int v) {
  screen_model();
  model.attribute = static_cast<uint8_t>((model.attribute & 0x70) | (v & 15) | (v & 128));
}

void set_background(int v) {
  screen_model();
  model.attribute = static_cast<uint8_t>((model.attribute & 0x8F) | ((v & 7) << 4));
}

void normal_video() {
  screen_model();
  model.attribute = NORMAL_ATTRIBUTE;
}

void print_coloured(const char* format, ...) {
  screen_model();
  va_list args;
  va_start(args, format);
  write_formatted_into_cells(false, format, args);
  va_end(args);
}

void print_plain(const char* format, ...) {
  screen_model();
  va_list args;
  va_start(args, format);
  write_formatted_into_cells(true, format, args);
  va_end(args);
}

int read_key_code() {
  screen_model();
  if (pending_scan_code >= 0) {
    const int scan = pending_scan_code;
    pending_scan_code = -1;
    return scan;
  }
  if (input_ended) return KC_ESC;
  show_before_wait();
  for (;;) {
    const int key = backend_next_key();
    if (key == BACKEND_INPUT_ENDED) {
      input_ended = true;
      return KC_ESC;
    }
    if ((key & BACKEND_PASTED) != 0) {
      if (taking_paste) return key & 255;
      continue;  // no text is being typed: the paste is dropped whole
    }
    if (key >= KC_EXTENDED) {
      pending_scan_code = key - KC_EXTENDED;
      return 0;
    }
    return key & 255;
  }
}

int read_command_key() {
  const int key = read_key_code();
  return key == 0 ? KC_EXTENDED + read_key_code() : key;
}

int read_text_key() {
  taking_paste = true;
  const int key = read_command_key();
  taking_paste = false;
  return key;
}

void show_question() {
  screen_model();
  pending_scan_code = -1;
  backend_present(model, Showing::QUESTION);
}

bool key_waiting() {
  return pending_scan_code >= 0 || backend_key_waiting();
}

void drop_waiting_keys() {
  pending_scan_code = -1;
  backend_drop_waiting_keys();
}

int read_answer_key() {
  show_question();
  return read_command_key();
}

void show_output_at_once(bool on) {
  output_at_once = on;
}

void hold_termination() {
  backend_hold_termination(true);
}

void release_termination() {
  backend_hold_termination(false);
}

void set_work_before_ending(void (*work)()) {
  work_before_ending = work;
}

void console_work_before_ending() {
  // Once: the work's own output must not start it again.
  void (*work)() = work_before_ending;
  work_before_ending = nullptr;
  if (work != nullptr) work();
}

void move_rectangle(int left, int top, int right, int bottom, int dest_left, int dest_top) {
  screen_model();
  const int dest_right = dest_left + (right - left);
  const int dest_bottom = dest_top + (bottom - top);
  if (left > right || top > bottom || !on_screen(left, top) || !on_screen(right, bottom) ||
      !on_screen(dest_left, dest_top) || !on_screen(dest_right, dest_bottom))
    return;
  ScreenCell copy[SCREEN_ROWS][SCREEN_COLUMNS];
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) copy[y - top][x - left] = cell(x, y);
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x)
      cell(dest_left + x - left, dest_top + y - top) = copy[y - top][x - left];
}

void tone_on(int hz) {
  backend_tone(hz > 0 ? hz : 1);
}

void tone_off() {
  backend_tone(0);
}

void pause_ms(int ms) {
  screen_model();
  show_before_wait();
  if (ms > 0) backend_sleep(ms);
}
