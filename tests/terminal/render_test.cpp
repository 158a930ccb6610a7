// The drawing of the model with terminfo strings, checked on the tests'
// terminal emulator (libvterm), made to behave as each terminal below does:
// with or without bce, with or without xenl.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/cp437.h"
#include "terminal/terminal_keys.h"
#include "terminal/terminal_render.h"
#include "tests/support/terminal_emulator.h"

namespace {

// ---- Capabilities of real terminals (as their terminfo entries give them) -----------

TerminalCapabilities xterm_256color() {
  TerminalCapabilities c{};
  c.cursor_address = "\033[%i%p1%d;%p2%dH";
  c.cursor_right = "\033[%p1%dC";
  c.cursor_left = "\033[%p1%dD";
  c.cursor_left_one = "\b";
  c.cursor_down = "\033[%p1%dB";
  c.cursor_down_one = "\n";
  c.cursor_up = "\033[%p1%dA";
  c.cursor_up_one = "\033[A";
  c.cursor_right_one = "\033[C";
  c.carriage_return = "\r";
  c.clear_screen = "\033[H\033[2J";
  c.reset_attributes = "\033(B\033[m";
  c.set_foreground = "\033[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
  c.set_background = "\033[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
  c.bold = "\033[1m";
  c.blink = "\033[5m";
  c.reverse = "\033[7m";
  c.margins_off = "\033[?7l";
  c.margins_on = "\033[?7h";
  c.colours = 256;
  c.back_colour_erase = true;
  c.corner_scrolls = false;
  finish_capabilities(c);
  return c;
}

// tmux's entry: no bce, so every cell of a fresh screen is drawn.
TerminalCapabilities tmux_256color() {
  TerminalCapabilities c = xterm_256color();
  c.clear_screen = "\033[H\033[J";
  c.reset_attributes = "\033[m\017";
  c.back_colour_erase = false;
  c.margins_off = nullptr;
  c.margins_on = nullptr;
  finish_capabilities(c);
  return c;
}

// 8 colours (TERM=screen): bright foregrounds as bold.
TerminalCapabilities screen_8() {
  TerminalCapabilities c = tmux_256color();
  c.set_foreground = "\033[3%p1%dm";
  c.set_background = "\033[4%p1%dm";
  c.colours = 8;
  finish_capabilities(c);
  return c;
}

// A terminal whose colours are not the usual ANSI sequences, and which
// scrolls when its bottom-right cell is written: every capability is sent on
// its own.
TerminalCapabilities unusual() {
  TerminalCapabilities c = xterm_256color();
  c.set_foreground = "\033[38;5;%p1%dm";
  c.set_background = "\033[48;5;%p1%dm";
  c.cursor_down_one = nullptr;
  c.cursor_left_one = nullptr;
  c.corner_scrolls = true;
  finish_capabilities(c);
  return c;
}

// TERM=vt100: no colours, reverse video for a background.
TerminalCapabilities vt100() {
  TerminalCapabilities c = xterm_256color();
  c.set_foreground = nullptr;
  c.set_background = nullptr;
  c.reset_attributes = "\033[m";
  c.colours = 0;
  c.back_colour_erase = false;
  finish_capabilities(c);
  return c;
}

// ---- Helpers ---------------------------------------------------------------------

std::string drained;
void drain_to_string(const char* bytes, size_t length) {
  drained.append(bytes, length);
}

using terminal_emulator::BLINK;
using terminal_emulator::BOLD;
using terminal_emulator::EmulatedTerminal;
using terminal_emulator::REVERSE;
using terminal_emulator::TerminalKind;

// What the terminal gets once the program has given it back, cooked: the
// line discipline sends each line feed as a carriage return and a line feed.
std::string cooked(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

struct Rig {
  TerminalCapabilities caps;
  TerminalCanvas canvas{};
  TerminalOutput out{};
  EmulatedTerminal emu;
  Rig(const TerminalCapabilities& c, int columns = 80, int lines = 25, bool xenl = true)
      : caps(c), emu(TerminalKind{columns, lines, c.back_colour_erase, xenl}) {
    canvas.columns = columns;
    canvas.lines = lines;
    canvas_forget(canvas);
    out.drain = drain_to_string;
  }
  ~Rig() { EXPECT_EQ(emu.unknown_sequences(), "") << "sent what the terminal does not know"; }
  // The bytes one rendering of the model sends; the terminal receives them.
  std::string render(const ScreenModel& model) {
    drained.clear();
    render_model(canvas, caps, model, out);
    output_flush(out);
    emu.feed(drained);
    return drained;
  }
  // A cell as the terminal shows it (0-based column and row).
  terminal_emulator::Cell at(int x, int y) const { return emu.cell(y, x); }
};

ScreenModel blank_model() {
  ScreenModel m{};
  for (auto& row : m.cells)
    for (ScreenCell& c : row) c = ScreenCell{' ', NORMAL_ATTRIBUTE};
  m.attribute = NORMAL_ATTRIBUTE;
  m.cursor_x = m.cursor_y = 1;
  return m;
}

// Every cell of the 80x25 area as the model says: glyph, background and, for
// anything but a blank, foreground, bold and blink (the background always explicit).
void expect_shows(Rig& s, const ScreenModel& m, const std::string& where) {
  int faults = 0;
  for (int y = 0; y < SCREEN_ROWS && faults < 5; ++y)
    for (int x = 0; x < SCREEN_COLUMNS && faults < 5; ++x) {
      const ScreenCell& c = m.cells[y][x];
      const terminal_emulator::Cell e = s.at(x, y);
      const bool reverse = e.flags & REVERSE, bold = e.flags & BOLD, blink = e.flags & BLINK;
      const TerminalLook look = terminal_look(c.attr, s.caps.colours);
      const char32_t glyph = c.ch == 0 ? U' ' : CP437_GLYPHS[c.ch];
      const bool blank = c.ch == 0 || c.ch == ' ';
      // Reverse video shows the colours the other way round.
      const int fg = reverse ? e.bg : e.fg;
      const int bg = reverse ? e.fg : e.bg;
      bool ok = e.ch == glyph && bg == look.background;
      if (!blank) ok = ok && fg == look.foreground && bold == look.bold && blink == look.blink;
      if (reverse && bold) ok = false;  // terminals differ in what bold brightens then
      if (!ok) {
        ++faults;
        ADD_FAILURE() << where << ": cell " << x + 1 << "," << y + 1 << " shows U+" << std::hex
                      << static_cast<uint32_t>(e.ch) << std::dec << " fg " << fg << " bg " << bg
                      << " bold " << bold << " blink " << blink << "; wanted byte " << int(c.ch)
                      << " attribute " << int(c.attr);
      }
    }
}

// Attributes the program uses, and a few others.
const uint8_t sample_attributes[] = {0x07, 0x04, 0xF0, 0x70, 0x77, 0x8F, 0x00, 0x0C, 0x1E, 0x87};

void random_fill(ScreenModel& m, std::mt19937& rng, int cells) {
  for (int i = 0; i < cells; ++i) {
    const int x = static_cast<int>(rng() % SCREEN_COLUMNS);
    const int y = static_cast<int>(rng() % SCREEN_ROWS);
    const uint8_t ch = rng() % 3 == 0 ? ' ' : static_cast<uint8_t>(rng() % 256);
    m.cells[y][x] = ScreenCell{ch, sample_attributes[rng() % std::size(sample_attributes)]};
  }
}

struct Terminal {
  const char* name;
  TerminalCapabilities (*caps)();
};
const Terminal terminals[] = {{"xterm-256color", xterm_256color},
                              {"tmux-256color", tmux_256color},
                              {"screen (8 colours)", screen_8},
                              {"unusual", unusual}};

// ---- Tests -----------------------------------------------------------------------

TEST(TerminalRender, AnsiSequencesAreRecognised) {
  EXPECT_TRUE(xterm_256color().ansi);
  EXPECT_TRUE(tmux_256color().ansi);
  EXPECT_TRUE(screen_8().ansi);
  EXPECT_FALSE(unusual().ansi);
}

TEST(TerminalRender, EveryScreenIsShownExactlyOnEveryTerminal) {
  for (const Terminal& t : terminals) {
    Rig s(t.caps());
    std::mt19937 rng(7);
    ScreenModel m = blank_model();
    random_fill(m, rng, 2000);
    s.render(m);
    expect_shows(s, m, std::string(t.name) + " first screen");
    // Then changes of every size, each shown exactly.
    for (int round = 0; round < 40; ++round) {
      random_fill(m, rng, round % 5 == 0 ? 400 : 1 + round % 7);
      s.render(m);
      expect_shows(s, m, std::string(t.name) + " round " + std::to_string(round));
    }
    EXPECT_EQ(s.emu.scrolls(), 0) << t.name;
  }
}

TEST(TerminalRender, NothingChangedSendsNothing) {
  for (const Terminal& t : terminals) {
    Rig s(t.caps());
    std::mt19937 rng(3);
    ScreenModel m = blank_model();
    random_fill(m, rng, 500);
    s.render(m);
    EXPECT_EQ(s.render(m), "") << t.name;
  }
}

TEST(TerminalRender, ABlankScreenNeedsLittleWhereClearingPaintsTheBackground) {
  Rig bce(xterm_256color());
  const std::string bytes = bce.render(blank_model());
  EXPECT_LT(bytes.size(), 30u);  // one colour setting and a clear
  expect_shows(bce, blank_model(), "xterm");
  Rig no_bce(tmux_256color());
  no_bce.render(blank_model());
  expect_shows(no_bce, blank_model(), "tmux");  // every cell painted explicitly
}

TEST(TerminalRender, OneChangedCellCostsAFewBytes) {
  Rig s(xterm_256color());
  ScreenModel m = blank_model();
  s.render(m);
  m.cells[10][40] = ScreenCell{0xFE, 0x8F};  // a blinking white block
  const std::string bytes = s.render(m);
  EXPECT_LE(bytes.size(), 20u) << bytes;
  expect_shows(s, m, "one cell");
}

TEST(TerminalRender, ACursorMarkerStepStaysWithinFourBytesACellAndForty) {
  // Hiding the five blocks of one marker and showing those of the next card,
  // and a side panel's number and texts, as a step of the logbook screen does.
  Rig s(tmux_256color());
  ScreenModel m = blank_model();
  auto marker = [&](int card_x, uint8_t attr) {
    m.cells[2][card_x + 8] = {0xFE, attr};
    m.cells[4][card_x + 8] = {0xFE, attr};
    for (int k = 7; k <= 9; ++k) m.cells[3][k + card_x] = {0xFE, attr};
  };
  marker(13, 0x8F);
  s.render(m);
  ScreenModel before = m;
  marker(13, 0x00);
  marker(31, 0x8F);
  const char* texts[] = {"Wrack", "05.06.24", "10:30"};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; texts[i][k] != '\0'; ++k) m.cells[4 + i][4 + k] = {uint8_t(texts[i][k]), 0x07};
  m.cells[2][4] = {'6', 0x70};
  int changed = 0;
  for (int y = 0; y < SCREEN_ROWS; ++y)
    for (int x = 0; x < SCREEN_COLUMNS; ++x)
      if (before.cells[y][x].ch != m.cells[y][x].ch ||
          before.cells[y][x].attr != m.cells[y][x].attr)
        ++changed;
  const std::string bytes = s.render(m);
  EXPECT_LE(static_cast<int>(bytes.size()), 4 * changed + 40) << changed << " cells";
  expect_shows(s, m, "marker step");
}

TEST(TerminalRender, WithoutColoursAGlyphInItsBackgroundColourShowsAsBlank) {
  // The hidden cursor marker is black blocks on black, the card frame light
  // grey blocks on light grey: without colours the first must not show, the
  // second shows as a reversed blank.
  Rig s(vt100());
  ScreenModel m = blank_model();
  m.cells[2][22] = {0xFE, 0x00};  // hidden marker
  m.cells[2][40] = {0xFE, 0x8F};  // shown marker
  m.cells[3][14] = {0xFE, 0x77};  // frame
  m.cells[4][14] = {'A', 0x70};   // black text on grey
  s.render(m);
  EXPECT_EQ(s.at(22, 2).ch, U' ');
  EXPECT_EQ(s.at(40, 2).ch, U'■');
  EXPECT_EQ(s.at(14, 3).ch, U' ');
  EXPECT_TRUE(s.at(14, 3).flags & REVERSE);
  EXPECT_EQ(s.at(14, 4).ch, U'A');
  EXPECT_TRUE(s.at(14, 4).flags & REVERSE);
  // The marker moves on: the old place goes blank, the new one shows.
  m.cells[2][22] = {0xFE, 0x8F};
  m.cells[2][40] = {0xFE, 0x00};
  s.render(m);
  EXPECT_EQ(s.at(22, 2).ch, U'■');
  EXPECT_EQ(s.at(40, 2).ch, U' ');
  // And the last screen after the program shows no hidden glyph either.
  drained.clear();
  render_last_screen(s.caps, m, s.out);
  output_flush(s.out);
  EXPECT_EQ(drained.find("■"), drained.rfind("■")) << "one block only";
}

TEST(TerminalRender, TheBottomRightCellNeverScrolls) {
  for (const Terminal& t : terminals) {
    for (bool xenl : {true, false}) {
      TerminalCapabilities caps = t.caps();
      caps.corner_scrolls = !xenl;
      Rig s(caps, 80, 25, xenl);
      ScreenModel m = blank_model();
      m.cells[24][79] = {'Z', 0x04};
      m.cells[24][78] = {'Y', 0x04};
      s.render(m);
      EXPECT_EQ(s.emu.scrolls(), 0) << t.name << " xenl " << xenl;
      EXPECT_EQ(s.at(78, 24).ch, U'Y') << t.name;
      if (xenl || caps.margins_off != nullptr) {
        EXPECT_EQ(s.at(79, 24).ch, U'Z') << t.name << " xenl " << xenl;
      }
      // The cursor's place after the corner is not trusted.
      m.cells[0][0] = {'A', 0x07};
      s.render(m);
      EXPECT_EQ(s.at(0, 0).ch, U'A') << t.name;
    }
  }
}

TEST(TerminalRender, ALargerTerminalShowsTheModelAtItsTopLeft) {
  Rig s(xterm_256color(), 100, 30, true);
  std::mt19937 rng(11);
  ScreenModel m = blank_model();
  random_fill(m, rng, 1000);
  s.render(m);
  expect_shows(s, m, "100x30");
  EXPECT_EQ(s.at(99, 29).bg, 0);  // cleared in black, not the terminal's colour
}

TEST(TerminalRender, AMessageIsWrappedToTheTerminalsWidth) {
  Rig s(xterm_256color(), 20, 5, true);
  const char* lines[] = {"TAVRO needs a bigger terminal.", "Please."};
  drained.clear();
  render_message(s.canvas, s.caps, lines, 2, s.out);
  output_flush(s.out);
  s.emu.feed(drained);
  std::string rows[3];
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 20; ++x) rows[y].push_back(static_cast<char>(s.at(x, y).ch));
  EXPECT_EQ(rows[0], "TAVRO needs a bigger");
  EXPECT_EQ(rows[1], " terminal.          ");
  EXPECT_EQ(rows[2], "Please.             ");
  EXPECT_EQ(s.at(0, 0).fg, 7);
  EXPECT_EQ(s.at(0, 0).bg, 0);
  EXPECT_FALSE(s.canvas.valid);  // the model is drawn anew afterwards
}

TEST(TerminalRender, TheLastScreenIsPrintedAsColouredLines) {
  Rig s(xterm_256color(), 80, 25, true);
  ScreenModel m = blank_model();
  const char* frame = "╔══╗"_cp;
  for (int k = 0; frame[k] != '\0'; ++k) m.cells[0][k] = {uint8_t(frame[k]), 0x07};
  const char* text = "Data not saved.";
  for (int k = 0; text[k] != '\0'; ++k) m.cells[2][k] = {uint8_t(text[k]), 0x8C};  // blinking red
  drained.clear();
  render_last_screen(s.caps, m, s.out);
  output_flush(s.out);
  // Three lines: the frame, an empty one, the message; nothing after them.
  EXPECT_EQ(std::count(drained.begin(), drained.end(), '\n'), 3);
  s.emu.feed(cooked(drained));
  EXPECT_EQ(s.at(0, 0).ch, U'╔');
  EXPECT_EQ(s.at(0, 0).fg, 7);
  EXPECT_EQ(s.at(0, 0).bg, 0);
  EXPECT_EQ(s.at(0, 2).ch, U'D');
  EXPECT_EQ(s.at(0, 2).fg, 9);
  EXPECT_FALSE(s.at(0, 2).flags & BLINK);  // nothing blinks after the program
  EXPECT_EQ(s.emu.pen_foreground(), -1);   // the terminal's colours again at the end
  EXPECT_EQ(s.at(20, 0).bg, -1);           // blanks at the ends of rows are not printed

  drained.clear();
  render_last_screen(s.caps, blank_model(), s.out);
  output_flush(s.out);
  EXPECT_EQ(drained, "");
}

}  // namespace
