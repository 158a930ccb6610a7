#include "terminal/terminal_render.h"

#include <cstdio>
#include <cstring>

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS
#include <curses.h>

#include "core/cp437.h"
#include "terminal/terminal_keys.h"

namespace {

// ---- Output ------------------------------------------------------------------

void append_text(TerminalOutput& out, const char* s) {
  output_append(out, s, std::strlen(s));
}

// A capability string, without its padding ("$<5>"): no terminal of today
// needs the delays.
void append_capability(TerminalOutput& out, const char* s) {
  if (s == nullptr) return;
  while (*s != '\0') {
    if (s[0] == '$' && s[1] == '<') {
      const char* end = std::strchr(s, '>');
      if (end != nullptr) {
        s = end + 1;
        continue;
      }
    }
    output_append(out, s, 1);
    ++s;
  }
}

size_t capability_length(const char* s) {
  size_t n = 0;
  while (*s != '\0') {
    if (s[0] == '$' && s[1] == '<' && std::strchr(s, '>') != nullptr) {
      s = std::strchr(s, '>') + 1;
      continue;
    }
    ++n;
    ++s;
  }
  return n;
}

bool is_blank(uint8_t ch) {
  return ch == ' ' || ch == 0;
}

void append_glyph(TerminalOutput& out, uint8_t ch) {
  char utf8[4];
  const int n = cp437_glyph_utf8(ch == 0 ? ' ' : ch, utf8);
  output_append(out, utf8, static_cast<size_t>(n));
}

// ---- Attributes ----------------------------------------------------------------

// What a cell needs of the pen. A blank shows only its background.
struct Need {
  int background;
  bool any_foreground;
  int foreground;
  bool bold;
  bool blink;
};

Need need_of(const TerminalCapabilities& caps, const ScreenCell& cell) {
  const TerminalLook look = terminal_look(cell.attr, caps.colours);
  Need n{};
  if (caps.colours > 0) {
    n.background = look.background;
    n.foreground = look.foreground;
  } else {
    n.background = attribute_background(cell.attr) != 0 ? 1 : 0;  // reverse video
    n.foreground = 0;
  }
  n.bold = look.bold && caps.bold != nullptr;
  n.blink = look.blink && caps.blink != nullptr;
  n.any_foreground = is_blank(cell.ch);
  return n;
}

int shown_foreground(const TerminalPen& pen) {
  return pen.reverse ? pen.background : pen.foreground;
}
int shown_background(const TerminalPen& pen) {
  return pen.reverse ? pen.foreground : pen.background;
}

bool pen_fits(const TerminalPen& pen, const Need& n) {
  if (!pen.known || shown_background(pen) != n.background) return false;
  return n.any_foreground ||
         (shown_foreground(pen) == n.foreground && pen.bold == n.bold && pen.blink == n.blink);
}

// Whether two needs can be met by one pen; a holds the union afterwards.
bool merge_needs(Need& a, const Need& b) {
  if (a.background != b.background) return false;
  if (b.any_foreground) return true;
  if (a.any_foreground) {
    a = b;
    return true;
  }
  return a.foreground == b.foreground && a.bold == b.bold && a.blink == b.blink;
}

// Whether the terminal cell showing `shown` already looks like `wanted`.
bool looks_same(const TerminalCapabilities& caps, const ScreenCell& shown,
                const ScreenCell& wanted) {
  if (shown.ch == wanted.ch && shown.attr == wanted.attr) return true;  // most cells
  if (is_blank(shown.ch) != is_blank(wanted.ch)) return false;
  if (!is_blank(shown.ch) && shown.ch != wanted.ch) return false;
  const Need a = need_of(caps, shown);
  const Need b = need_of(caps, wanted);
  if (a.background != b.background) return false;
  if (b.any_foreground) return true;
  return a.foreground == b.foreground && a.bold == b.bold && a.blink == b.blink;
}

// A combined ANSI sequence ("\e[25;7m"): its numbers, its length, and the
// pen it leaves.
struct PenChange {
  int numbers[10];
  int count;
  size_t length;
  TerminalPen result;
};

void add_number(PenChange& c, int number) {
  c.numbers[c.count++] = number;
  c.length += number >= 100 ? 3 : number >= 10 ? 2 : 1;
  if (c.count > 1) ++c.length;  // the ';'
}

int colour_number(int base, int colour) {
  return colour < 8 ? base + colour : base + 60 + (colour & 7);
}

// What takes the pen to the need with reverse video on or off.
PenChange ansi_pen_change(const TerminalPen& pen, const Need& n, bool reverse) {
  TerminalPen target{true, 0, 0, n.bold, n.blink, reverse};
  // What the cells show comes from the other colour while reversed.
  int& shows_foreground = reverse ? target.background : target.foreground;
  int& shows_background = reverse ? target.foreground : target.background;
  shows_foreground = n.foreground;
  shows_background = n.background;
  if (n.any_foreground) {
    // A blank keeps whatever foreground, bold and blink are set, if any are
    // (bold not with reverse video, where terminals differ in what it brightens).
    shows_foreground = pen.known ? shown_foreground(pen) : curses_colour_of_dos(7);
    target.bold = pen.known && pen.bold && !reverse;
    target.blink = pen.known && pen.blink;
  }
  PenChange c{};
  const bool fresh = !pen.known;
  if (fresh) add_number(c, 0);
  if (!fresh && pen.reverse && !reverse) add_number(c, 27);
  if (!fresh && pen.bold && !target.bold) add_number(c, 22);
  if (!fresh && pen.blink && !target.blink) add_number(c, 25);
  if (target.bold && (fresh || !pen.bold)) add_number(c, 1);
  if (target.blink && (fresh || !pen.blink)) add_number(c, 5);
  if (reverse && (fresh || !pen.reverse)) add_number(c, 7);
  if (fresh || pen.foreground != target.foreground)
    add_number(c, colour_number(30, target.foreground));
  if (fresh || pen.background != target.background)
    add_number(c, colour_number(40, target.background));
  if (c.count > 0) c.length += 3;  // "\e[" and "m"
  c.result = target;
  return c;
}

// The shorter of the two ways to the need. Reverse video only without bold
// and with a foreground of the first eight colours, which then is set as a
// background: bright backgrounds are not in every ANSI terminal.
PenChange ansi_pen_choice(const TerminalPen& pen, const Need& n) {
  const PenChange plain = ansi_pen_change(pen, n, false);
  if (n.bold) return plain;
  const PenChange reversed = ansi_pen_change(pen, n, true);
  if (reversed.length >= plain.length || reversed.result.background >= 8) return plain;
  return reversed;
}

void append_pen_change(TerminalOutput& out, const PenChange& c) {
  if (c.count == 0) return;
  char sequence[64] = "\033[";
  size_t used = 2;
  for (int i = 0; i < c.count; ++i)
    used += static_cast<size_t>(std::snprintf(sequence + used, sizeof sequence - used, "%s%d",
                                              i > 0 ? ";" : "", c.numbers[i]));
  std::snprintf(sequence + used, sizeof sequence - used, "m");
  append_text(out, sequence);
}

// The bytes a change of pen to the need costs (roughly, where the colours
// are not ANSI sequences).
size_t pen_cost(const TerminalCanvas& canvas, const TerminalCapabilities& caps, const Need& n) {
  if (pen_fits(canvas.pen, n)) return 0;
  if (!caps.ansi) return 12;
  return ansi_pen_choice(canvas.pen, n).length;
}

void set_pen(TerminalCanvas& canvas, const TerminalCapabilities& caps, const Need& n,
             TerminalOutput& out) {
  const TerminalPen& pen = canvas.pen;
  if (caps.ansi) {
    const PenChange change = ansi_pen_choice(pen, n);
    append_pen_change(out, change);
    canvas.pen = change.result;
    return;
  }
  TerminalPen target{true, n.foreground, n.background, n.bold, n.blink, false};
  if (n.any_foreground) {
    // A blank keeps whatever foreground is set, if any is.
    target.foreground = pen.known ? pen.foreground : curses_colour_of_dos(7);
    target.bold = pen.known && pen.bold;
    target.blink = pen.known && pen.blink;
  }
  append_capability(out, caps.reset_attributes);
  if (caps.colours > 0) {
    if (caps.set_foreground != nullptr)
      append_capability(out, tiparm(caps.set_foreground, target.foreground));
    if (caps.set_background != nullptr)
      append_capability(out, tiparm(caps.set_background, target.background));
  } else if (target.background != 0) {
    append_capability(out, caps.reverse);
  }
  if (target.bold) append_capability(out, caps.bold);
  if (target.blink) append_capability(out, caps.blink);
  canvas.pen = target;
}

Need normal_need(const TerminalCapabilities& caps) {
  Need n = need_of(caps, ScreenCell{'x', NORMAL_ATTRIBUTE});
  return n;
}

// ---- The cursor ----------------------------------------------------------------

// A relative move: the vertical part, then the horizontal one. Empty when
// the terminal lacks what it needs.
void relative_move(const TerminalCapabilities& caps, int from_x, int from_y, int x, int y,
                   char* move, size_t size) {
  move[0] = '\0';
  auto add = [&](const char* s) {
    if (s == nullptr) return false;
    const size_t used = std::strlen(move);
    std::snprintf(move + used, size - used, "%s", s);
    return true;
  };
  // A step of n cells: the one-cell capability n times or the one with a
  // count, whichever is shorter.
  auto step = [&](const char* one, const char* many, int n) {
    char by_one[64] = "";
    bool have_one = one != nullptr && n <= 4;
    for (int i = 0; i < n && have_one; ++i) std::strcat(by_one, one);
    char by_count[64] = "";
    if (many != nullptr) std::snprintf(by_count, sizeof by_count, "%s", tiparm(many, n));
    if (have_one &&
        (by_count[0] == '\0' || capability_length(by_one) <= capability_length(by_count)))
      return add(by_one);
    return by_count[0] != '\0' && add(by_count);
  };
  const int dy = y - from_y;
  bool ok = true;
  if (dy > 0) {
    ok = step(caps.cursor_down_one, caps.cursor_down, dy);
  } else if (dy < 0) {
    ok = step(caps.cursor_up_one, caps.cursor_up, -dy);
  }
  const int dx = x - from_x;
  if (ok && dx > 0) {
    ok = step(caps.cursor_right_one, caps.cursor_right, dx);
  } else if (ok && dx < 0) {
    if (x == 0 && caps.carriage_return != nullptr) {
      ok = add(caps.carriage_return);
    } else if (-dx <= 3 && caps.cursor_left_one != nullptr) {
      for (int i = 0; i < -dx && ok; ++i) ok = add(caps.cursor_left_one);
    } else {
      ok = caps.cursor_left != nullptr && add(tiparm(caps.cursor_left, -dx));
    }
  }
  if (!ok) move[0] = '\0';
}

// The cheapest way from the cursor to (x, y): absolute or relative.
void cheapest_move(const TerminalCanvas& canvas, const TerminalCapabilities& caps, int x, int y,
                   char* chosen, size_t size) {
  chosen[0] = '\0';
  if (canvas.cursor_x == x && canvas.cursor_y == y) return;
  std::snprintf(chosen, size, "%s", tiparm(caps.cursor_address, y, x));
  if (canvas.cursor_x >= 0 && canvas.cursor_y >= 0) {
    char relative[96];
    relative_move(caps, canvas.cursor_x, canvas.cursor_y, x, y, relative, sizeof relative);
    if (relative[0] != '\0' && capability_length(relative) < capability_length(chosen))
      std::snprintf(chosen, size, "%s", relative);
  }
}

// Lengths of capabilities with a parameter, worked out once for each value
// (the choice of what to draw next asks for them often).
struct LengthCache {
  const char* capability;
  short length[SCREEN_COLUMNS + 1];
};

size_t parameter_length(LengthCache& cache, const char* capability, int n) {
  if (capability == nullptr) return 0;
  if (cache.capability != capability) {
    cache.capability = capability;
    for (short& l : cache.length) l = -1;
  }
  if (n < 0 || n > SCREEN_COLUMNS) return capability_length(tiparm(capability, n));
  if (cache.length[n] < 0)
    cache.length[n] = static_cast<short>(capability_length(tiparm(capability, n)));
  return static_cast<size_t>(cache.length[n]);
}

LengthCache down_lengths, up_lengths, right_lengths, left_lengths;
struct {
  const char* capability;
  short length[SCREEN_ROWS][SCREEN_COLUMNS];
} address_lengths;

size_t address_length(const TerminalCapabilities& caps, int x, int y) {
  if (x < 0 || y < 0 || x >= SCREEN_COLUMNS || y >= SCREEN_ROWS)
    return capability_length(tiparm(caps.cursor_address, y, x));
  if (address_lengths.capability != caps.cursor_address) {
    address_lengths.capability = caps.cursor_address;
    for (auto& row : address_lengths.length)
      for (short& l : row) l = -1;
  }
  short& l = address_lengths.length[y][x];
  if (l < 0) l = static_cast<short>(capability_length(tiparm(caps.cursor_address, y, x)));
  return static_cast<size_t>(l);
}

// What cheapest_move would send, in bytes, without making the string.
size_t move_cost(const TerminalCanvas& canvas, const TerminalCapabilities& caps, int x, int y) {
  if (canvas.cursor_x == x && canvas.cursor_y == y) return 0;
  const size_t absolute = address_length(caps, x, y);
  if (canvas.cursor_x < 0 || canvas.cursor_y < 0) return absolute;
  constexpr size_t NONE = 1000;
  auto step = [&](const char* one, const char* many, LengthCache& cache, int n) {
    const size_t by_one = one != nullptr && n <= 4 ? capability_length(one) * n : NONE;
    const size_t by_count = many != nullptr ? parameter_length(cache, many, n) : NONE;
    return by_one <= by_count ? by_one : by_count;
  };
  size_t relative = 0;
  const int dy = y - canvas.cursor_y;
  if (dy > 0) relative += step(caps.cursor_down_one, caps.cursor_down, down_lengths, dy);
  if (dy < 0) relative += step(caps.cursor_up_one, caps.cursor_up, up_lengths, -dy);
  const int dx = x - canvas.cursor_x;
  if (dx > 0) relative += step(caps.cursor_right_one, caps.cursor_right, right_lengths, dx);
  if (dx < 0) {
    if (x == 0 && caps.carriage_return != nullptr) {
      relative += capability_length(caps.carriage_return);
    } else if (-dx <= 3 && caps.cursor_left_one != nullptr) {
      relative += capability_length(caps.cursor_left_one) * static_cast<size_t>(-dx);
    } else {
      relative += caps.cursor_left != nullptr
                      ? parameter_length(left_lengths, caps.cursor_left, -dx)
                      : NONE;
    }
  }
  return relative < absolute ? relative : absolute;
}

void move_to(TerminalCanvas& canvas, const TerminalCapabilities& caps, int x, int y,
             TerminalOutput& out) {
  char chosen[96];
  cheapest_move(canvas, caps, x, y, chosen, sizeof chosen);
  append_capability(out, chosen);
  canvas.cursor_x = x;
  canvas.cursor_y = y;
}

// ---- Runs of cells -----------------------------------------------------------------

// Cells of one row drawn with one pen: x0..x1, unchanged cells between
// changed ones included where sending them again is cheaper than moving.
struct Run {
  short y, x0, x1;
  Need need;
  bool done;
};

constexpr int MAX_RUNS = SCREEN_ROWS * SCREEN_COLUMNS;
Run runs[MAX_RUNS];

// Up to this many runs, the order of drawing is chosen by what each costs.
constexpr int FEW_RUNS = 32;
// Beyond this many runs most of the screen changes: drawn row after row, in
// the order of the screen.
constexpr int MANY_RUNS = 256;

// Up to this many unchanged cells between two changed ones are sent again
// rather than skipped (a move costs about as many bytes).
constexpr int BRIDGE_CELLS = 3;
constexpr int BRIDGE_BYTES = 4;

int collect_runs(const TerminalCanvas& canvas, const TerminalCapabilities& caps,
                 const ScreenModel& model, bool everything) {
  int count = 0;
  for (int y = 0; y < SCREEN_ROWS; ++y) {
    const ScreenCell* wanted = model.cells[y];
    const ScreenCell* shown = canvas.shown[y];
    if (!everything && std::memcmp(wanted, shown, sizeof model.cells[y]) == 0) continue;
    auto changed = [&](int x) { return everything || !looks_same(caps, shown[x], wanted[x]); };
    int x = 0;
    while (x < SCREEN_COLUMNS) {
      if (!changed(x)) {
        ++x;
        continue;
      }
      Run run{static_cast<short>(y), static_cast<short>(x), static_cast<short>(x),
              need_of(caps, wanted[x]), false};
      ++x;
      for (;;) {
        if (x < SCREEN_COLUMNS && changed(x)) {
          Need n = run.need;
          if (!merge_needs(n, need_of(caps, wanted[x]))) break;
          run.need = n;
          run.x1 = static_cast<short>(x++);
          continue;
        }
        // A short gap of unchanged cells before the next changed one.
        int next = x;
        int bytes = 0;
        while (next < SCREEN_COLUMNS && next - x < BRIDGE_CELLS && !changed(next)) {
          char utf8[4];
          bytes += cp437_glyph_utf8(wanted[next].ch == 0 ? ' ' : wanted[next].ch, utf8);
          ++next;
        }
        if (next == x || next >= SCREEN_COLUMNS || !changed(next) || bytes > BRIDGE_BYTES) break;
        Need n = run.need;
        bool fits = true;
        for (int k = x; k <= next && fits; ++k) fits = merge_needs(n, need_of(caps, wanted[k]));
        if (!fits) break;
        run.need = n;
        run.x1 = static_cast<short>(next);
        x = next + 1;
      }
      runs[count++] = run;
    }
  }
  return count;
}

void draw_run(TerminalCanvas& canvas, const TerminalCapabilities& caps, const ScreenModel& model,
              Run& run, TerminalOutput& out) {
  if (!pen_fits(canvas.pen, run.need)) set_pen(canvas, caps, run.need, out);
  move_to(canvas, caps, run.x0, run.y, out);
  for (int x = run.x0; x <= run.x1; ++x) {
    const ScreenCell& cell = model.cells[run.y][x];
    const bool corner = x == canvas.columns - 1 && run.y == canvas.lines - 1;
    if (corner && caps.corner_scrolls) {
      // Writing the bottom-right cell would scroll the screen: with the
      // margins off it stays put; without a way to turn them off it is left.
      if (caps.margins_off == nullptr || caps.margins_on == nullptr) {
        canvas.shown[run.y][x] = cell;
        continue;
      }
      append_capability(out, caps.margins_off);
      append_glyph(out, cell.ch);
      append_capability(out, caps.margins_on);
    } else {
      append_glyph(out, cell.ch);
    }
    canvas.shown[run.y][x] = cell;
  }
  canvas.cursor_x = run.x1 + 1;
  // At the right margin the cursor's place is up to the terminal.
  if (canvas.cursor_x >= canvas.columns) canvas.cursor_x = -1;
  run.done = true;
}

// On a terminal without colours a cell is shown by its glyph (and reverse
// video for a background), so a glyph that its colours hide, drawn in its
// background colour as the hidden cursor marker is, would show. Such a cell
// is shown as the blank it looks like.
bool hidden_by_colours(const TerminalCapabilities& caps, const ScreenCell& cell) {
  return caps.colours == 0 && attribute_foreground(cell.attr) == attribute_background(cell.attr);
}

const ScreenModel& as_seen(const TerminalCapabilities& caps, const ScreenModel& model,
                           ScreenModel& copy) {
  if (caps.colours != 0) return model;
  copy = model;
  for (auto& row : copy.cells)
    for (ScreenCell& c : row)
      if (hidden_by_colours(caps, c)) c.ch = ' ';
  return copy;
}

ScreenModel seen_copy;

// Starts from a screen cleared in light grey on black.
void clear_in_normal_colours(TerminalCanvas& canvas, const TerminalCapabilities& caps,
                             TerminalOutput& out) {
  canvas.pen.known = false;
  set_pen(canvas, caps, normal_need(caps), out);
  append_capability(out, caps.clear_screen);
  canvas.cursor_x = 0;
  canvas.cursor_y = 0;
}

}  // namespace

// ---- Interface ---------------------------------------------------------------------

void output_append(TerminalOutput& out, const char* bytes, size_t length) {
  while (length > 0) {
    if (out.length == sizeof out.bytes) output_flush(out);
    size_t n = sizeof out.bytes - out.length;
    if (n > length) n = length;
    std::memcpy(out.bytes + out.length, bytes, n);
    out.length += n;
    bytes += n;
    length -= n;
  }
}

void output_flush(TerminalOutput& out) {
  if (out.length > 0 && out.drain != nullptr) out.drain(out.bytes, out.length);
  out.length = 0;
}

void finish_capabilities(TerminalCapabilities& caps) {
  caps.ansi = false;
  if (caps.colours < 8 || caps.set_foreground == nullptr || caps.set_background == nullptr) return;
  auto gives = [](const char* cap, int p, const char* expected) {
    const char* s = tiparm(cap, p);
    return s != nullptr && std::strcmp(s, expected) == 0;
  };
  if (!gives(caps.set_foreground, 1, "\033[31m") || !gives(caps.set_background, 1, "\033[41m"))
    return;
  if (caps.colours >= 16 && !gives(caps.set_foreground, 9, "\033[91m")) return;
  if (caps.bold != nullptr && std::strcmp(caps.bold, "\033[1m") != 0) return;
  if (caps.blink != nullptr && std::strcmp(caps.blink, "\033[5m") != 0) return;
  caps.ansi = true;
}

void canvas_forget(TerminalCanvas& canvas) {
  canvas.valid = false;
  canvas.pen.known = false;
  canvas.cursor_x = -1;
  canvas.cursor_y = -1;
}

void render_model(TerminalCanvas& canvas, const TerminalCapabilities& caps,
                  const ScreenModel& drawn, TerminalOutput& out) {
  const ScreenModel& model = as_seen(caps, drawn, seen_copy);
  bool everything = false;
  if (!canvas.valid) {
    clear_in_normal_colours(canvas, caps, out);
    // Where clearing fills with the background set, the screen now shows
    // blanks in light grey on black; elsewhere every cell is sent.
    for (auto& row : canvas.shown)
      for (ScreenCell& c : row) c = ScreenCell{' ', NORMAL_ATTRIBUTE};
    everything = !caps.back_colour_erase;
    canvas.valid = true;
  }
  const int count = collect_runs(canvas, caps, model, everything);
  if (count > MANY_RUNS) {
    // Most of the screen: row after row.
    for (int i = 0; i < count; ++i) draw_run(canvas, caps, model, runs[i], out);
    return;
  }
  if (count <= FEW_RUNS) {
    // A small change: each time the run that costs the fewest bytes to reach
    // from where the cursor and the pen are, a change of colour and the
    // cursor's move counted together.
    for (int left = count; left > 0; --left) {
      int pick = -1;
      size_t best = 0;
      for (int i = 0; i < count; ++i) {
        if (runs[i].done) continue;
        const size_t cost =
            pen_cost(canvas, caps, runs[i].need) + move_cost(canvas, caps, runs[i].x0, runs[i].y);
        if (pick < 0 || cost < best) {
          pick = i;
          best = cost;
        }
      }
      draw_run(canvas, caps, model, runs[pick], out);
    }
    return;
  }
  // Runs that the pen in effect can draw first, then the first one left with
  // the pen it needs, and so on: few colour changes.
  int left = count;
  int first_open = 0;
  while (left > 0) {
    int pick = -1;
    for (int i = first_open; i < count; ++i)
      if (!runs[i].done && pen_fits(canvas.pen, runs[i].need)) {
        pick = i;
        break;
      }
    if (pick < 0) {
      while (runs[first_open].done) ++first_open;
      pick = first_open;
    }
    draw_run(canvas, caps, model, runs[pick], out);
    --left;
    while (first_open < count && runs[first_open].done) ++first_open;
  }
}

void render_message(TerminalCanvas& canvas, const TerminalCapabilities& caps,
                    const char* const* lines, int count, TerminalOutput& out) {
  clear_in_normal_colours(canvas, caps, out);
  int row = 0;
  for (int i = 0; i < count && row < canvas.lines; ++i) {
    const int length = static_cast<int>(std::strlen(lines[i]));
    for (int start = 0; start < length && row < canvas.lines && canvas.columns > 0;
         start += canvas.columns) {
      move_to(canvas, caps, 0, row++, out);
      int n = length - start;
      if (n > canvas.columns) n = canvas.columns;
      if (row == canvas.lines && n == canvas.columns) --n;  // never the bottom-right cell
      output_append(out, lines[i] + start, static_cast<size_t>(n));
      canvas.cursor_x = -1;
    }
  }
  canvas.valid = false;
}

void render_leave(TerminalCanvas& canvas, const TerminalCapabilities& caps, TerminalOutput& out) {
  append_capability(out, caps.reset_attributes);
  canvas.pen.known = false;
  move_to(canvas, caps, 0, canvas.lines > 0 ? canvas.lines - 1 : 0, out);
}

void render_last_screen(const TerminalCapabilities& caps, const ScreenModel& drawn,
                        TerminalOutput& out) {
  const ScreenModel& model = as_seen(caps, drawn, seen_copy);
  TerminalCanvas canvas{};
  canvas_forget(canvas);
  int last_row = -1;
  int row_end[SCREEN_ROWS];
  for (int y = 0; y < SCREEN_ROWS; ++y) {
    row_end[y] = 0;
    for (int x = 0; x < SCREEN_COLUMNS; ++x) {
      const ScreenCell& c = model.cells[y][x];
      if (!is_blank(c.ch) || attribute_background(c.attr) != 0) row_end[y] = x + 1;
    }
    if (row_end[y] > 0) last_row = y;
  }
  for (int y = 0; y <= last_row; ++y) {
    for (int x = 0; x < row_end[y]; ++x) {
      ScreenCell cell = model.cells[y][x];
      cell.attr &= static_cast<uint8_t>(~ATTRIBUTE_BLINK);
      const Need n = need_of(caps, cell);
      if (caps.colours > 0 && !pen_fits(canvas.pen, n)) set_pen(canvas, caps, n, out);
      append_glyph(out, cell.ch);
    }
    if (canvas.pen.known) append_capability(out, caps.reset_attributes);
    canvas.pen.known = false;
    append_text(out, "\n");
  }
}
