/*
 * Runs a program's output through libvterm and turns the result into plain cells and text. feed
 * drives the parser; the callbacks run inside vterm_input_write and note bells, scrolled lines,
 * replies and unknown sequences in State, where the reading methods find them. libvterm keeps the
 * address of State for those callbacks, so it lives behind a unique_ptr and stays put when the
 * terminal is moved. A terminal that was moved from has no State and must not be used until it is
 * assigned again.
 */
#include "tests/support/terminal_emulator.h"

#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace terminal_emulator {

// screen and state belong to vt and go with it, so the destructor frees vt alone. Copying is
// deleted because two copies would free the same vt.
struct EmulatedTerminal::State {
  TerminalKind kind;
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  VTermState* state = nullptr;
  int bells = 0;
  int scrolls = 0;
  int status_reports = 0;
  bool answers = true;
  std::string replies;
  // Where the terminal's output goes while we ask it something ourselves.
  std::string* own_question = nullptr;
  // Cleared by feed before each byte and set by on_damage during it.
  bool glyph_in_last_column = false;
  std::string unknown;

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    if (vt != nullptr) vterm_free(vt);
  }

  // Asks the terminal, as a program would, whether a glyph in the last
  // column wraps (DECRQM for DECAWM): "\e[?7;1$y" is yes.
  bool wraps_at_margin() {
    // own_question sends the reply here instead of to the program, and keeps it out of the counts.
    // libvterm answers before the write returns, so the answer is complete by then; the pointer
    // must be null again before this string goes.
    std::string answer;
    own_question = &answer;
    vterm_input_write(vt, "\033[?7$p", 6);
    own_question = nullptr;
    return answer.find(";1$y") != std::string::npos;
  }
};

namespace {

using State = EmulatedTerminal::State;

void on_output(const char* bytes, size_t length, void* user) {
  State& s = *static_cast<State*>(user);
  if (s.own_question != nullptr) {
    s.own_question->append(bytes, length);
    return;
  }
  const std::string reply(bytes, length);
  // Counted before answers is looked at, so requests show up even while the terminal plays dead.
  // Two replies in one piece, "\e[0n\e[0n", are found at 0 and 4 and count as two.
  for (size_t at = reply.find("\033[0n"); at != std::string::npos;
       at = reply.find("\033[0n", at + 1))
    ++s.status_reports;
  if (s.answers) s.replies += reply;
}

int on_damage(VTermRect rect, void* user) {
  State& s = *static_cast<State*>(user);
  // The end of a VTermRect is exclusive: with 80 columns, only a one-cell rectangle from column 79
  // to 80 passes. This relies on libvterm's default of reporting damage cell by cell; merged
  // damage would come as larger rectangles, or too late for feed.
  if (rect.end_row - rect.start_row != 1 || rect.end_col - rect.start_col != 1 ||
      rect.start_col != s.kind.columns - 1)
    return 1;
  VTermScreenCell cell{};
  vterm_screen_get_cell(s.screen, VTermPos{rect.start_row, rect.start_col}, &cell);
  if (cell.chars[0] != 0) s.glyph_in_last_column = true;  // written, not erased
  return 1;
}

int on_bell(void* user) {
  ++static_cast<State*>(user)->bells;
  return 1;
}

int on_scrolled_off(int, const VTermScreenCell*, void* user) {
  ++static_cast<State*>(user)->scrolls;
  return 1;
}

int on_unknown_control(unsigned char control, void* user) {
  char line[32];
  std::snprintf(line, sizeof line, "control 0x%02x\n", control);
  static_cast<State*>(user)->unknown += line;
  return 1;
}

// Rebuilds the sequence as text: leader "?", arguments 1 and 25 and command 'h' give "CSI ?1;25h".
// A missing argument leaves its place empty but keeps the semicolon.
int on_unknown_csi(const char* leader, const long args[], int count, const char* intermediates,
                   char command, void* user) {
  std::string line = "CSI ";
  if (leader != nullptr) line += leader;
  for (int i = 0; i < count; ++i) {
    if (i > 0) line += ';';
    if (!CSI_ARG_IS_MISSING(args[i])) line += std::to_string(CSI_ARG(args[i]));
  }
  if (intermediates != nullptr) line += intermediates;
  line += command;
  static_cast<State*>(user)->unknown += line + "\n";
  return 1;
}

int on_unknown_osc(const char*, size_t, void* user) {
  static_cast<State*>(user)->unknown += "OSC\n";
  return 1;
}

int on_unknown_dcs(const char*, size_t, void* user) {
  static_cast<State*>(user)->unknown += "DCS\n";
  return 1;
}

// The entries go by position in libvterm's struct, so a new callback must take its own slot; null
// marks an event not followed.
const VTermScreenCallbacks SCREEN_CALLBACKS = {
    on_damage, nullptr, nullptr, nullptr, on_bell, nullptr, on_scrolled_off, nullptr,
};

const VTermParserCallbacks UNKNOWN_SEQUENCES = {
    nullptr, on_unknown_control, nullptr, on_unknown_csi, on_unknown_osc, on_unknown_dcs, nullptr,
};

int colour_of(const VTermColor& c, bool background) {
  // The default comes first, because a default colour also carries an ordinary colour value and
  // would pass for that. Direct colours lie above the 0 to 255 of the indexed ones: red 255, green
  // 128, blue 0 gives 0x1FF8000.
  if (background ? VTERM_COLOR_IS_DEFAULT_BG(&c) : VTERM_COLOR_IS_DEFAULT_FG(&c))
    return DEFAULT_COLOUR;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return DIRECT_COLOUR | (c.rgb.red << 16) | (c.rgb.green << 8) | c.rgb.blue;
}

}  // namespace

EmulatedTerminal::EmulatedTerminal(const TerminalKind& kind) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.kind = kind;
  s.vt = vterm_new(kind.rows, kind.columns);
  vterm_set_utf8(s.vt, 1);
  vterm_output_set_callback(s.vt, on_output, &s);
  s.screen = vterm_obtain_screen(s.vt);
  s.state = vterm_obtain_state(s.vt);
  // Without this libvterm has no second buffer, and a program's alternate screen would draw over
  // the main one.
  vterm_screen_enable_altscreen(s.screen, 1);
  vterm_screen_set_callbacks(s.screen, &SCREEN_CALLBACKS, &s);
  vterm_screen_set_unrecognised_fallbacks(s.screen, &UNKNOWN_SEQUENCES, &s);
  vterm_state_set_bold_highbright(s.state, 0);  // bold is bold; colours stay as they were sent
  // libvterm wants a reset before a new screen is used. It comes last, since it may already call
  // the callbacks, which need kind and screen in place.
  vterm_screen_reset(s.screen, 1);
}

EmulatedTerminal::~EmulatedTerminal() = default;
EmulatedTerminal::EmulatedTerminal(EmulatedTerminal&&) noexcept = default;
EmulatedTerminal& EmulatedTerminal::operator=(EmulatedTerminal&&) noexcept = default;

void EmulatedTerminal::feed(const char* bytes, std::size_t size) {
  State& s = *state_;
  if (s.kind.wraps_late) {
    vterm_input_write(s.vt, bytes, size);
    return;
  }
  // libvterm waits at the last column as xenl terminals do; one without
  // xenl goes to the next line at once, scrolling at the bottom.
  for (std::size_t i = 0; i < size; ++i) {
    s.glyph_in_last_column = false;
    vterm_input_write(s.vt, bytes + i, 1);
    if (s.glyph_in_last_column && s.wraps_at_margin()) vterm_input_write(s.vt, "\r\n", 2);
  }
}

Cell EmulatedTerminal::cell(int row, int column) const {
  const State& s = *state_;
  VTermScreenCell c{};
  vterm_screen_get_cell(s.screen, VTermPos{row, column}, &c);
  Cell out;
  const bool erased = c.chars[0] == 0;
  if (erased) {
    // An erased cell has only a background: the one current at the erase,
    // or without bce the terminal's own.
    if (s.kind.back_colour_erase) out.bg = colour_of(c.bg, true);
    return out;
  }
  // libvterm stores -1 in the right half of a double-width glyph; as a blank it keeps text in step
  // with the columns. Of a glyph with combining marks only the first code point is kept.
  out.ch = c.chars[0] == static_cast<uint32_t>(-1) ? U' ' : static_cast<char32_t>(c.chars[0]);
  out.fg = colour_of(c.fg, false);
  out.bg = colour_of(c.bg, true);
  if (c.attrs.bold) out.flags |= BOLD;
  if (c.attrs.italic) out.flags |= ITALIC;
  if (c.attrs.underline) out.flags |= UNDERLINE;
  if (c.attrs.blink) out.flags |= BLINK;
  if (c.attrs.reverse) out.flags |= REVERSE;
  return out;
}

Screen EmulatedTerminal::screen() const {
  Screen out{};
  // Screen has a fixed size: a larger terminal is cut off, a smaller one leaves the remaining
  // cells as default blanks.
  const int rows = std::min(ROWS, state_->kind.rows);
  const int columns = std::min(COLUMNS, state_->kind.columns);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < columns; ++x) out[y][x] = cell(y, x);
  return out;
}

std::string EmulatedTerminal::text(int row, int column, int length) const {
  std::string out;
  // length counts cells, not bytes, and the right edge ends the text early.
  for (int x = column; x < column + length && x < state_->kind.columns; ++x)
    append_utf8(out, cell(row, x).ch);
  return out;
}

std::string EmulatedTerminal::row_text(int row) const {
  std::string out = text(row, 0, state_->kind.columns);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

bool EmulatedTerminal::shows(const std::string& wanted) const {
  for (int y = 0; y < state_->kind.rows; ++y)
    if (row_text(y).find(wanted) != std::string::npos) return true;
  return false;
}

std::string EmulatedTerminal::screen_text() const {
  std::string out;
  for (int y = 0; y < state_->kind.rows; ++y) out += row_text(y) + "\n";
  return out;
}

int EmulatedTerminal::bells() const {
  return state_->bells;
}
int EmulatedTerminal::scrolls() const {
  return state_->scrolls;
}

int EmulatedTerminal::pen_foreground() const {
  VTermValue value{};
  // Read from the pen, not from a cell, so a colour change shows before anything is written in it.
  vterm_state_get_penattr(state_->state, VTERM_ATTR_FOREGROUND, &value);
  return colour_of(value.color, false);
}

const std::string& EmulatedTerminal::unknown_sequences() const {
  return state_->unknown;
}

void EmulatedTerminal::answer_reports(bool on) {
  state_->answers = on;
}

std::string EmulatedTerminal::take_replies() {
  std::string r;
  // The swap leaves replies empty, so each answer is handed out once.
  r.swap(state_->replies);
  return r;
}

int EmulatedTerminal::status_reports() const {
  return state_->status_reports;
}

bool EmulatedTerminal::marks_pastes() {
  // The terminal marks a paste it is given only when asked to.
  State& s = *state_;
  std::string marks;
  s.own_question = &marks;
  // libvterm sends the paste marks only in the mode the program asked for, so any output here
  // means yes. Diverted, they do not end up in replies.
  vterm_keyboard_start_paste(s.vt);
  vterm_keyboard_end_paste(s.vt);
  s.own_question = nullptr;
  return !marks.empty();
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+2193, for example, becomes E2 86 93: the top four bits, then six and six.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

Cell seen(const Cell& c) {
  Cell v = c;
  // Defaults are resolved before the swap, so a default cell in reverse video becomes 0 on 7. The
  // blank test follows it, so a reversed blank still differs from a plain one by its background.
  // An underlined blank keeps its foreground, as the line is drawn in it.
  if (v.fg == DEFAULT_COLOUR) v.fg = 7;
  if (v.bg == DEFAULT_COLOUR) v.bg = 0;
  if (v.flags & REVERSE) std::swap(v.fg, v.bg);
  v.flags &= ~REVERSE;
  if (v.ch == U' ' && !(v.flags & UNDERLINE)) {
    v.fg = 0;
    v.flags = 0;
  }
  return v;
}

int changed_cells(const Screen& before, const Screen& after) {
  int changed = 0;
  // Cells are compared place by place, so text that only moved counts wherever the two pictures
  // differ.
  for (int y = 0; y < ROWS; ++y)
    for (int x = 0; x < COLUMNS; ++x)
      if (!(seen(before[y][x]) == seen(after[y][x]))) ++changed;
  return changed;
}

}  // namespace terminal_emulator
