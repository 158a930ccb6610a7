// The drawing of the model with terminfo strings, checked on a small
// terminal emulator that understands what the capabilities below send.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/cp437.h"
#include "terminal/terminal_keys.h"
#include "terminal/terminal_render.h"

namespace {

// ---- A small terminal --------------------------------------------------------------

struct EmuCell {
  char32_t ch = U' ';
  int fg = -1;  // -1: the terminal's own colour
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

struct Emulator {
  int columns, lines;
  bool bce;   // clearing fills with the current background
  bool xenl;  // writing the last column waits for the next character to wrap
  std::vector<EmuCell> cells;
  int x = 0, y = 0;
  bool pending_wrap = false;
  bool margins = true;
  EmuCell pen;
  int scrolls = 0;

  Emulator(int c, int l, bool b, bool x_) : columns(c), lines(l), bce(b), xenl(x_) {
    cells.resize(static_cast<size_t>(c * l));
  }
  EmuCell& at(int cx, int cy) { return cells[static_cast<size_t>(cy * columns + cx)]; }

  void scroll() {
    ++scrolls;
    cells.erase(cells.begin(), cells.begin() + columns);
    cells.resize(static_cast<size_t>(columns * lines));
  }
  void line_feed() {
    if (y == lines - 1) {
      scroll();
    } else {
      ++y;
    }
  }
  void put(char32_t c) {
    if (pending_wrap) {
      pending_wrap = false;
      x = 0;
      line_feed();
    }
    EmuCell cell = pen;
    cell.ch = c;
    at(x, y) = cell;
    if (x < columns - 1) {
      ++x;
    } else if (margins) {
      if (xenl) {
        pending_wrap = true;
      } else {
        x = 0;
        line_feed();
      }
    }
  }
  void clear() {
    EmuCell blank;
    if (bce) blank.bg = pen.bg;
    for (EmuCell& c : cells) c = blank;
    x = y = 0;
  }
  void sgr(const std::vector<int>& p) {
    if (p.empty()) pen = EmuCell{};
    for (size_t i = 0; i < p.size(); ++i) {
      const int c = p[i];
      if (c == 0) {
        pen = EmuCell{};
      } else if (c == 1) {
        pen.bold = true;
      } else if (c == 5) {
        pen.blink = true;
      } else if (c == 7) {
        pen.reverse = true;
      } else if (c == 27) {
        pen.reverse = false;
      } else if (c == 22) {
        pen.bold = false;
      } else if (c == 25) {
        pen.blink = false;
      } else if (c >= 30 && c <= 37) {
        pen.fg = c - 30;
      } else if (c == 39) {
        pen.fg = -1;
      } else if (c >= 40 && c <= 47) {
        pen.bg = c - 40;
      } else if (c == 49) {
        pen.bg = -1;
      } else if (c >= 90 && c <= 97) {
        pen.fg = c - 90 + 8;
      } else if ((c == 38 || c == 48) && i + 2 < p.size() && p[i + 1] == 5) {
        (c == 38 ? pen.fg : pen.bg) = p[i + 2];
        i += 2;
      } else {
        ADD_FAILURE() << "unknown SGR parameter " << c;
      }
    }
  }
  void csi(const std::string& params, char final) {
    bool private_mode = !params.empty() && params[0] == '?';
    std::vector<int> p;
    std::string num;
    for (char ch : private_mode ? params.substr(1) : params) {
      if (ch == ';') {
        p.push_back(num.empty() ? 0 : std::stoi(num));
        num.clear();
      } else {
        num.push_back(ch);
      }
    }
    if (!num.empty() || !p.empty()) p.push_back(num.empty() ? 0 : std::stoi(num));
    const int n = p.empty() || p[0] == 0 ? 1 : p[0];
    if (final != 'm' && final != 'h' && final != 'l') pending_wrap = false;
    switch (final) {
      case 'H':
        y = (p.size() > 0 && p[0] > 0 ? p[0] : 1) - 1;
        x = (p.size() > 1 && p[1] > 0 ? p[1] : 1) - 1;
        break;
      case 'A':
        y -= n;
        break;
      case 'B':
        y += n;
        break;
      case 'C':
        x += n;
        break;
      case 'D':
        x -= n;
        break;
      case 'J':
        clear();
        break;
      case 'm':
        sgr(p);
        break;
      case 'l':
      case 'h':
        if (private_mode && !p.empty() && p[0] == 7) margins = final == 'h';
        break;
      default:
        ADD_FAILURE() << "unknown CSI " << final;
    }
    ASSERT_GE(x, 0);
    ASSERT_LT(x, columns);
    ASSERT_GE(y, 0);
    ASSERT_LT(y, lines);
  }
  // newline_returns: a cooked terminal after the program (ONLCR).
  void feed(const std::string& bytes, bool newline_returns = false) {
    for (size_t i = 0; i < bytes.size();) {
      const unsigned char b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1B) {
        if (i + 1 < bytes.size() && bytes[i + 1] == '[') {
          size_t j = i + 2;
          std::string params;
          while (j < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[j])) ||
                                      bytes[j] == ';' || bytes[j] == '?'))
            params.push_back(bytes[j++]);
          ASSERT_LT(j, bytes.size());
          csi(params, bytes[j]);
          i = j + 1;
        } else if (i + 2 < bytes.size() && bytes[i + 1] == '(') {
          i += 3;  // character set: ignored
        } else {
          FAIL() << "unknown escape at " << i;
        }
        continue;
      }
      if (b == '\r') {
        x = 0;
        pending_wrap = false;
      } else if (b == '\n') {
        pending_wrap = false;
        if (newline_returns) x = 0;
        line_feed();
      } else if (b == '\b') {
        pending_wrap = false;
        if (x > 0) --x;
      } else if (b == 0x0F) {
        // shift in: ignored
      } else if (b < 0x20) {
        FAIL() << "control byte " << int(b);
      } else {
        const int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : 3;
        char32_t c = extra == 0   ? b
                     : extra == 1 ? (b & 0x1F)
                     : extra == 2 ? (b & 0x0F)
                                  : (b & 0x07);
        for (int k = 1; k <= extra; ++k)
          c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        i += static_cast<size_t>(extra);
        put(c);
      }
      ++i;
    }
  }
};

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

struct Rig {
  TerminalCapabilities caps;
  TerminalCanvas canvas{};
  TerminalOutput out{};
  Emulator emu;
  Rig(const TerminalCapabilities& c, int columns = 80, int lines = 25, bool xenl = true)
      : caps(c), emu(columns, lines, c.back_colour_erase, xenl) {
    canvas.columns = columns;
    canvas.lines = lines;
    canvas_forget(canvas);
    out.drain = drain_to_string;
  }
  // The bytes one rendering of the model sends; the emulator receives them.
  std::string render(const ScreenModel& model) {
    drained.clear();
    render_model(canvas, caps, model, out);
    output_flush(out);
    emu.feed(drained);
    return drained;
  }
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
      const EmuCell& e = s.emu.at(x, y);
      const TerminalLook look = terminal_look(c.attr, s.caps.colours);
      const char32_t glyph = c.ch == 0 ? U' ' : CP437_GLYPHS[c.ch];
      const bool blank = c.ch == 0 || c.ch == ' ';
      // Reverse video shows the colours the other way round.
      const int fg = e.reverse ? e.bg : e.fg;
      const int bg = e.reverse ? e.fg : e.bg;
      bool ok = e.ch == glyph && bg == look.background;
      if (!blank) ok = ok && fg == look.foreground && e.bold == look.bold && e.blink == look.blink;
      if (e.reverse && e.bold) ok = false;  // terminals differ in what bold brightens then
      if (!ok) {
        ++faults;
        ADD_FAILURE() << where << ": cell " << x + 1 << "," << y + 1 << " shows U+" << std::hex
                      << static_cast<uint32_t>(e.ch) << std::dec << " fg " << fg << " bg " << bg
                      << " bold " << e.bold << " blink " << e.blink << "; wanted byte " << int(c.ch)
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
    EXPECT_EQ(s.emu.scrolls, 0) << t.name;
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
  EXPECT_EQ(s.emu.at(22, 2).ch, U' ');
  EXPECT_EQ(s.emu.at(40, 2).ch, U'■');
  EXPECT_EQ(s.emu.at(14, 3).ch, U' ');
  EXPECT_TRUE(s.emu.at(14, 3).reverse);
  EXPECT_EQ(s.emu.at(14, 4).ch, U'A');
  EXPECT_TRUE(s.emu.at(14, 4).reverse);
  // The marker moves on: the old place goes blank, the new one shows.
  m.cells[2][22] = {0xFE, 0x8F};
  m.cells[2][40] = {0xFE, 0x00};
  s.render(m);
  EXPECT_EQ(s.emu.at(22, 2).ch, U'■');
  EXPECT_EQ(s.emu.at(40, 2).ch, U' ');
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
      EXPECT_EQ(s.emu.scrolls, 0) << t.name << " xenl " << xenl;
      EXPECT_EQ(s.emu.at(78, 24).ch, U'Y') << t.name;
      if (xenl || caps.margins_off != nullptr) {
        EXPECT_EQ(s.emu.at(79, 24).ch, U'Z') << t.name << " xenl " << xenl;
      }
      // The cursor's place after the corner is not trusted.
      m.cells[0][0] = {'A', 0x07};
      s.render(m);
      EXPECT_EQ(s.emu.at(0, 0).ch, U'A') << t.name;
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
  EXPECT_EQ(s.emu.at(99, 29).bg, 0);  // cleared in black, not the terminal's colour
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
    for (int x = 0; x < 20; ++x) rows[y].push_back(static_cast<char>(s.emu.at(x, y).ch));
  EXPECT_EQ(rows[0], "TAVRO needs a bigger");
  EXPECT_EQ(rows[1], " terminal.          ");
  EXPECT_EQ(rows[2], "Please.             ");
  EXPECT_EQ(s.emu.at(0, 0).fg, 7);
  EXPECT_EQ(s.emu.at(0, 0).bg, 0);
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
  s.emu.feed(drained, true);
  EXPECT_EQ(s.emu.at(0, 0).ch, U'╔');
  EXPECT_EQ(s.emu.at(0, 0).fg, 7);
  EXPECT_EQ(s.emu.at(0, 0).bg, 0);
  EXPECT_EQ(s.emu.at(0, 2).ch, U'D');
  EXPECT_EQ(s.emu.at(0, 2).fg, 9);
  EXPECT_FALSE(s.emu.at(0, 2).blink);  // nothing blinks after the program
  EXPECT_EQ(s.emu.pen.fg, -1);         // the terminal's colours again at the end
  EXPECT_EQ(s.emu.at(20, 0).bg, -1);   // blanks at the ends of rows are not printed

  drained.clear();
  render_last_screen(s.caps, blank_model(), s.out);
  output_flush(s.out);
  EXPECT_EQ(drained, "");
}

}  // namespace
