// The tests' terminal: libvterm, an xterm-like terminal emulator of its own
// standing, fed the bytes a program writes. What it shows is read back cell
// by cell (glyph, colours, attributes), and it answers requests as a real
// terminal does: a status report ("\e[5n" with "\e[0n"), the cursor's
// position, a mode. The answers wait in take_replies for whoever plays the
// terminal's side of the line.
//
// Two kinds of terminal differ from libvterm's own ways, and are shown as
// they would show it: one that erases with its default colours rather than
// the current background (no bce), and one that wraps as soon as the last
// column is written (no xenl), so that writing the bottom-right cell scrolls.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>

namespace terminal_emulator {

constexpr int COLUMNS = 80;
constexpr int ROWS = 25;

enum : unsigned {
  BOLD = 1,
  ITALIC = 2,
  UNDERLINE = 4,
  BLINK = 8,
  REVERSE = 16,
};

// A colour as the terminal was told it: a colour number (0 to 255),
// DEFAULT_COLOUR for the terminal's own, or DIRECT_COLOUR | 0xRRGGBB.
constexpr int DEFAULT_COLOUR = -1;
constexpr int DIRECT_COLOUR = 0x1000000;

struct Cell {
  char32_t ch = U' ';  // an erased cell shows a blank
  int fg = DEFAULT_COLOUR;
  int bg = DEFAULT_COLOUR;
  unsigned flags = 0;
  bool operator==(const Cell&) const = default;
};

using Screen = std::array<std::array<Cell, COLUMNS>, ROWS>;

struct TerminalKind {
  int columns = COLUMNS;
  int rows = ROWS;
  bool back_colour_erase = true;  // bce: erased cells take the current background
  bool wraps_late = true;         // xenl: a glyph in the last column wraps only at the next one
};

class EmulatedTerminal {
 public:
  EmulatedTerminal() : EmulatedTerminal(TerminalKind{}) {}
  explicit EmulatedTerminal(const TerminalKind& kind);
  ~EmulatedTerminal();
  EmulatedTerminal(EmulatedTerminal&&) noexcept;
  EmulatedTerminal& operator=(EmulatedTerminal&&) noexcept;

  void feed(const char* bytes, std::size_t size);
  void feed(const std::string& bytes) { feed(bytes.data(), bytes.size()); }

  // What the terminal shows (the alternate screen while it is in use).
  Cell cell(int row, int column) const;
  Screen screen() const;                // the top left 80x25
  std::string row_text(int row) const;  // as UTF-8, trailing blanks dropped
  std::string text(int row, int column, int length) const;
  bool shows(const std::string& text) const;  // on any row
  std::string screen_text() const;            // every row, each with a line end

  int bells() const;
  int scrolls() const;  // lines scrolled off the top of the whole screen
  // The foreground colour that the next glyph would be written in.
  int pen_foreground() const;
  // Control functions and sequences the terminal did not know, one per
  // line, as "CSI ... <final>", "control 0xNN", "OSC" or "DCS".
  const std::string& unknown_sequences() const;

  // Whether requests are answered (on by default; off plays a terminal that
  // never answers a status report).
  void answer_reports(bool on);
  // The answers not yet taken.
  std::string take_replies();
  // How many status reports the program has asked for, answered or not.
  int status_reports() const;
  // Whether the program has asked for pastes to be marked ("\e[?2004h").
  bool marks_pastes();

  struct State;  // libvterm's terminal and what the callbacks keep beside it

 private:
  std::unique_ptr<State> state_;
};

void append_utf8(std::string& out, char32_t c);

// A cell as the eye sees it: the terminal's default colours taken as light
// grey on black (the program's normal colours), reverse video resolved, and
// the foreground of a blank left out, so that a program's choice between an
// explicit black background and the default one, or between erasing and
// writing blanks, does not count as a change.
Cell seen(const Cell& c);
int changed_cells(const Screen& before, const Screen& after);

}  // namespace terminal_emulator
