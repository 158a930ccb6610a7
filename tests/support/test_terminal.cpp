/*
 * Plays the terminal behind the console without a real one: keys come from a queue, sleeping only
 * moves a counter, and shown screens and tones are counted or recorded. The script functions fill
 * the queue, which backend_next_key empties. A termination request waits in a flag until a key is
 * asked for, printed output is shown outside a hold, or the last hold is released. All of this is
 * file-wide state, so a test must begin with reset_test_terminal.
 */
#include "tests/support/test_terminal.h"

#include <deque>

#include "console/console_backend.h"

namespace {

struct ScriptedKey {
  int key;
  bool with_previous;  // comes in together with the key before it
};

std::deque<ScriptedKey> script;
long clock_ms = 0;
std::vector<ToneEvent> tones;
int sounding_hz = 0;
int started = 0;
int present_count = 0;
// Dropped keys count as well.
int handed_out = 0;
bool recording = false;
std::vector<std::string> recorded;
std::vector<ScreenModel> recorded_models;
bool recording_printed = false;
std::vector<std::string> printed;
bool termination_requested = false;
bool terminated = false;  // the input has ended by it
void (*termination_hook)() = nullptr;
int hold_depth = 0;
int ended_at_once = 0;
int action_before = -1;
void (*action)() = nullptr;

// Where the real terminal would end the program at once.
void end_at_once() {
  // Cleared before the work and the hook run, so that printing or releasing a hold inside them
  // does not end the program a second time.
  termination_requested = false;
  terminated = true;
  ++ended_at_once;
  console_work_before_ending();
  if (termination_hook != nullptr) termination_hook();
}

}  // namespace

void reset_test_terminal() {
  // First, so that anything it shows or sounds is wiped by the lines below. A new variable above
  // needs a line here, or it leaks into the next test.
  reset_console();
  script.clear();
  clock_ms = 0;
  tones.clear();
  sounding_hz = 0;
  started = 0;
  present_count = 0;
  handed_out = 0;
  recording = false;
  recorded.clear();
  recorded_models.clear();
  recording_printed = false;
  printed.clear();
  termination_requested = false;
  terminated = false;
  termination_hook = nullptr;
  hold_depth = 0;
  ended_at_once = 0;
  action_before = -1;
  action = nullptr;
}

void record_screens_at_key_reads(bool on) {
  recording = on;
}
const std::vector<std::string>& screens_at_key_reads() {
  return recorded;
}
const std::vector<ScreenModel>& models_at_key_reads() {
  return recorded_models;
}
void record_printed_screens(bool on) {
  recording_printed = on;
}
const std::vector<std::string>& printed_screens() {
  return printed;
}

void script_keys(std::initializer_list<int> keys) {
  for (int k : keys) script.push_back({k, false});
}
void script_key(int key) {
  script.push_back({key, false});
}
void script_text(const std::string& text) {
  // Through unsigned char, because a signed char would turn byte 0xC4 into -60 instead of 196.
  for (char c : text) script.push_back({static_cast<unsigned char>(c), false});
}
void script_burst(const std::vector<int>& keys) {
  for (size_t i = 0; i < keys.size(); ++i) script.push_back({keys[i], i > 0});
}
void script_paste(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i)
    script.push_back({BACKEND_PASTED | static_cast<unsigned char>(text[i]), i > 0});
}
void script_typed_ahead(const std::vector<int>& keys) {
  // Unlike in a burst, the first key is marked as waiting too.
  for (int k : keys) script.push_back({k, true});
}
int keys_left() {
  return static_cast<int>(script.size());
}
int keys_read() {
  return handed_out;
}
long virtual_clock_ms() {
  return clock_ms;
}
const std::vector<ToneEvent>& tone_events() {
  return tones;
}
int sounds_started() {
  return started;
}
int presents() {
  return present_count;
}

void before_key(int number, void (*what)()) {
  // One action is held at a time; a second call replaces the first.
  action_before = number;
  action = what;
}

void request_termination(void (*where_it_ends)()) {
  termination_requested = true;
  termination_hook = where_it_ends;
}
int terminations_at_once() {
  return ended_at_once;
}

void backend_present(const ScreenModel&, Showing why) {
  // As the terminal does: while keys wait, the screen is not shown before a
  // wait; it follows the keys.
  if (why == Showing::BEFORE_WAIT && backend_key_waiting()) return;
  ++present_count;
  if (why == Showing::PRINTED) {
    // Recorded before the program may end, so the output that brought the end is in the list.
    if (recording_printed) printed.push_back(screen_dump());
    if (termination_requested && hold_depth == 0) end_at_once();
  }
}

int backend_next_key() {
  // Recorded even when no key is left: 11 keys read to the end of the input give 12 screens.
  if (recording) {
    recorded.push_back(screen_dump());
    recorded_models.push_back(screen_model());
  }
  // An end at a key wait runs no hook and does not count in ended_at_once.
  if (termination_requested) {
    termination_requested = false;
    terminated = true;
  }
  if (action != nullptr && handed_out == action_before) {
    void (*now)() = action;
    // Cleared before the call, so the action runs once and may set another. A termination it
    // requests comes after the check above, so this key is still handed out and the input ends at
    // the next wait.
    action = nullptr;
    now();
  }
  if (terminated || script.empty()) return BACKEND_INPUT_ENDED;
  const int key = script.front().key;
  script.pop_front();
  ++handed_out;
  return key;
}

bool backend_key_waiting() {
  return !terminated && !script.empty() && script.front().with_previous;
}

void backend_drop_waiting_keys() {
  // Stops at the first key that would come in only at a wait: after 'a' of a burst "abc" is read,
  // 'b' and 'c' go and a later single key stays.
  while (backend_key_waiting()) {
    script.pop_front();
    ++handed_out;
  }
}

void backend_tone(int hz) {
  // A new pitch while one sounds is no new start: 440, 880, 0, 440 makes four events but two
  // sounds.
  if (hz > 0 && sounding_hz == 0) ++started;
  sounding_hz = hz;
  tones.push_back(ToneEvent{clock_ms, hz});
}

void backend_sleep(int ms) {
  clock_ms += ms;
}

void backend_hold_termination(bool hold) {
  if (hold) {
    ++hold_depth;
    return;
  }
  // Holds nest, and only the outermost release lets a pending request through. A release without a
  // hold leaves the depth at 0.
  if (hold_depth > 0) --hold_depth;
  if (hold_depth == 0 && termination_requested) end_at_once();
}

std::string screen_text(int x, int y, int len) {
  std::string s;
  const ScreenModel& m = screen_model();
  // x and y count from 1, the cells from 0. Text past the right edge is cut: five cells from
  // column 79 of 80 give two characters.
  for (int i = 0; i < len && x + i <= SCREEN_COLUMNS; ++i)
    s.push_back(static_cast<char>(m.cells[y - 1][x + i - 1].ch));
  return s;
}

std::string screen_row(int y) {
  std::string s = screen_text(1, y, SCREEN_COLUMNS);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string screen_dump() {
  std::string out;
  int last = 0;
  // The last row with text is found first, so blank rows between others stay: text in rows 1 and 3
  // gives "a\n\nb".
  for (int y = 1; y <= SCREEN_ROWS; ++y)
    if (!screen_row(y).empty()) last = y;
  for (int y = 1; y <= last; ++y) {
    out += screen_row(y);
    if (y < last) out += "\n";
  }
  return out;
}

uint8_t attr_at(int x, int y) {
  return screen_model().cells[y - 1][x - 1].attr;
}
uint8_t char_at(int x, int y) {
  return screen_model().cells[y - 1][x - 1].ch;
}

bool row_contains(int y, const std::string& text) {
  // Searches the untrimmed row, so text that ends in blanks can be found too.
  return screen_text(1, y, SCREEN_COLUMNS).find(text) != std::string::npos;
}

std::string to_utf8(const std::string& cp437) {
  std::string out;
  for (char c : cp437) {
    char buf[4];
    const int n = cp437_glyph_utf8(static_cast<unsigned char>(c), buf);
    out.append(buf, n);
  }
  return out;
}
