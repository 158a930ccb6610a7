// The real tavro binary in an 80x25 pseudo-terminal, and a small xterm
// emulator that is fed everything the program writes: what the benchmark
// (bench/terminal_figures) and the pseudo-terminal tests measure and look at.
//
// The emulator knows enough of xterm for what the program sends to an
// xterm-like terminal: cursor addressing and motion, erasing (with the
// current background, as xterm does), insert/delete of characters and lines,
// scroll regions, insert mode, repeat, SGR colours and attributes, the
// alternate screen, DEC line drawing and UTF-8 text. Like a real terminal it
// answers a status report request ("\e[5n" with "\e[0n") and a cursor
// position request, unless told not to.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace pty_terminal {

namespace fs = std::filesystem;

constexpr int COLUMNS = 80;
constexpr int ROWS = 25;

inline double now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// ---- The emulator ----------------------------------------------------------------

enum : unsigned {
  BOLD = 1,
  DIM = 2,
  ITALIC = 4,
  UNDERLINE = 8,
  BLINK = 16,
  REVERSE = 32,
  INVISIBLE = 64,
};

struct Cell {
  char32_t ch = U' ';
  int fg = -1;  // -1: the terminal's default colour
  int bg = -1;
  unsigned flags = 0;
  bool operator==(const Cell&) const = default;
};

using Screen = std::array<std::array<Cell, COLUMNS>, ROWS>;

inline void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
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

class Terminal {
 public:
  Terminal() { reset(); }

  void feed(const char* data, size_t size) {
    for (size_t i = 0; i < size; ++i) feed_byte(static_cast<unsigned char>(data[i]));
  }

  const Screen& screen() const { return alternate_ ? alt_ : main_; }
  int bells() const { return bells_; }
  // Whether requests for a status or cursor report are answered, as a real
  // terminal does (on by default).
  bool answers_reports = true;
  // Answers not yet sent back to the program; taken by take_replies.
  std::string take_replies() {
    std::string r;
    r.swap(replies_);
    return r;
  }
  int reports_asked() const { return reports_asked_; }
  // Whether the program asked for pastes to be marked ("\e[?2004h").
  bool marks_pastes() const { return marks_pastes_; }

  std::string row_text(int row) const {
    std::string out;
    for (const Cell& c : screen()[row]) append_utf8(out, c.ch);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  }
  std::string text(int row, int column, int length) const {
    std::string out;
    for (int x = column; x < column + length && x < COLUMNS; ++x)
      append_utf8(out, screen()[row][x].ch);
    return out;
  }

 private:
  enum class State { ground, escape, charset, skip_one, csi, string, string_escape };

  Screen main_{}, alt_{};
  bool alternate_ = false;
  int row_ = 0, col_ = 0;
  bool wrap_pending_ = false;
  Cell pen_{};
  int top_ = 0, bottom_ = ROWS - 1;
  bool insert_ = false, autowrap_ = true;
  bool line_drawing_ = false;
  int saved_row_ = 0, saved_col_ = 0;
  Cell saved_pen_{};
  char32_t last_printed_ = U' ';
  int bells_ = 0;
  std::string replies_;
  int reports_asked_ = 0;
  bool marks_pastes_ = false;

  State state_ = State::ground;
  std::string params_;
  char private_marker_ = 0;
  char32_t utf8_code_ = 0;
  int utf8_left_ = 0;

  Screen& grid() { return alternate_ ? alt_ : main_; }

  void reset() {
    main_ = Screen{};
    alt_ = Screen{};
    alternate_ = false;
    row_ = col_ = 0;
    wrap_pending_ = false;
    pen_ = Cell{};
    top_ = 0;
    bottom_ = ROWS - 1;
    insert_ = false;
    autowrap_ = true;
    line_drawing_ = false;
  }

  Cell blank() const {
    Cell c;
    c.bg = pen_.bg;  // back colour erase
    return c;
  }

  void erase(int row, int from, int to) {
    for (int x = std::max(from, 0); x <= std::min(to, COLUMNS - 1); ++x) grid()[row][x] = blank();
  }

  void scroll_up(int top, int bottom, int n) {
    for (int k = 0; k < n; ++k) {
      for (int y = top; y < bottom; ++y) grid()[y] = grid()[y + 1];
      erase(bottom, 0, COLUMNS - 1);
    }
  }
  void scroll_down(int top, int bottom, int n) {
    for (int k = 0; k < n; ++k) {
      for (int y = bottom; y > top; --y) grid()[y] = grid()[y - 1];
      erase(top, 0, COLUMNS - 1);
    }
  }

  void line_feed() {
    wrap_pending_ = false;
    if (row_ == bottom_) {
      scroll_up(top_, bottom_, 1);
    } else if (row_ < ROWS - 1) {
      ++row_;
    }
  }
  void reverse_index() {
    wrap_pending_ = false;
    if (row_ == top_) {
      scroll_down(top_, bottom_, 1);
    } else if (row_ > 0) {
      --row_;
    }
  }

  void move_to(int row, int col) {
    row_ = std::clamp(row, 0, ROWS - 1);
    col_ = std::clamp(col, 0, COLUMNS - 1);
    wrap_pending_ = false;
  }

  static char32_t dec_line_drawing(char32_t c) {
    static const char32_t table[] = {U'◆', U'▒', U'␉', U'␌', U'␍', U'␊', U'°', U'±',
                                     U'␤', U'␋', U'┘', U'┐', U'┌', U'└', U'┼', U'⎺',
                                     U'⎻', U'─', U'⎼', U'⎽', U'├', U'┤', U'┴', U'┬',
                                     U'│', U'≤', U'≥', U'π', U'≠', U'£', U'·'};
    if (c >= 0x60 && c <= 0x7E) return table[c - 0x60];
    return c;
  }

  void print(char32_t c) {
    if (line_drawing_) c = dec_line_drawing(c);
    if (wrap_pending_ && autowrap_) {
      col_ = 0;
      line_feed();
    }
    wrap_pending_ = false;
    auto& line = grid()[row_];
    if (insert_) {
      for (int x = COLUMNS - 1; x > col_; --x) line[x] = line[x - 1];
    }
    Cell cell = pen_;
    cell.ch = c;
    line[col_] = cell;
    last_printed_ = c;
    if (col_ == COLUMNS - 1) {
      wrap_pending_ = autowrap_;
    } else {
      ++col_;
    }
  }

  void control(unsigned char b) {
    switch (b) {
      case 0x07:
        ++bells_;
        break;
      case 0x08:
        if (col_ > 0) --col_;
        wrap_pending_ = false;
        break;
      case 0x09:
        col_ = std::min((col_ / 8 + 1) * 8, COLUMNS - 1);
        wrap_pending_ = false;
        break;
      case 0x0A:
      case 0x0B:
      case 0x0C:
        line_feed();
        break;
      case 0x0D:
        col_ = 0;
        wrap_pending_ = false;
        break;
      case 0x0E:
      case 0x0F:
        break;  // shift out / shift in: G1 is not used by curses here
      default:
        break;
    }
  }

  void feed_byte(unsigned char b) {
    switch (state_) {
      case State::ground:
        ground(b);
        return;
      case State::escape:
        escape(b);
        return;
      case State::charset:
        line_drawing_ = (b == '0');
        state_ = State::ground;
        return;
      case State::skip_one:
        state_ = State::ground;
        return;
      case State::csi:
        csi_byte(b);
        return;
      case State::string:
        if (b == 0x07) state_ = State::ground;
        if (b == 0x1B) state_ = State::string_escape;
        return;
      case State::string_escape:
        state_ = (b == '\\') ? State::ground : State::string;
        return;
    }
  }

  void ground(unsigned char b) {
    if (utf8_left_ > 0) {
      if ((b & 0xC0) == 0x80) {
        utf8_code_ = (utf8_code_ << 6) | (b & 0x3F);
        if (--utf8_left_ == 0) print(utf8_code_);
        return;
      }
      utf8_left_ = 0;
      print(U'\uFFFD');
    }
    if (b == 0x1B) {
      state_ = State::escape;
    } else if (b < 0x20 || b == 0x7F) {
      control(b);
    } else if (b < 0x80) {
      print(b);
    } else if ((b & 0xE0) == 0xC0) {
      utf8_code_ = b & 0x1F;
      utf8_left_ = 1;
    } else if ((b & 0xF0) == 0xE0) {
      utf8_code_ = b & 0x0F;
      utf8_left_ = 2;
    } else if ((b & 0xF8) == 0xF0) {
      utf8_code_ = b & 0x07;
      utf8_left_ = 3;
    } else {
      print(U'\uFFFD');
    }
  }

  void escape(unsigned char b) {
    state_ = State::ground;
    switch (b) {
      case '[':
        state_ = State::csi;
        params_.clear();
        private_marker_ = 0;
        break;
      case ']':
      case 'P':
      case 'X':
      case '^':
      case '_':
        state_ = State::string;
        break;
      case '(':
        state_ = State::charset;
        break;
      case ')':
      case '*':
      case '+':
      case '#':
      case '%':
        state_ = State::skip_one;
        break;
      case '7':
        saved_row_ = row_;
        saved_col_ = col_;
        saved_pen_ = pen_;
        break;
      case '8':
        move_to(saved_row_, saved_col_);
        pen_ = saved_pen_;
        break;
      case 'D':
        line_feed();
        break;
      case 'E':
        col_ = 0;
        line_feed();
        break;
      case 'M':
        reverse_index();
        break;
      case 'c':
        reset();
        break;
      default:
        break;  // '=', '>' (keypad modes) and anything unknown
    }
  }

  void csi_byte(unsigned char b) {
    if (b >= 0x30 && b <= 0x3F) {
      if ((b == '?' || b == '>' || b == '<' || b == '=') && params_.empty()) {
        private_marker_ = static_cast<char>(b);
      } else {
        params_ += static_cast<char>(b);
      }
      return;
    }
    if (b >= 0x20 && b <= 0x2F) return;  // intermediates: none that matter here
    if (b >= 0x40 && b <= 0x7E) {
      state_ = State::ground;
      csi_dispatch(static_cast<char>(b));
      return;
    }
    if (b == 0x1B) {
      state_ = State::escape;
      return;
    }
    if (b < 0x20) control(b);
  }

  std::vector<int> numbers() const {
    std::vector<int> out;
    int value = -1;
    for (char c : params_) {
      if (c >= '0' && c <= '9') {
        value = (value < 0 ? 0 : value * 10) + (c - '0');
      } else if (c == ';' || c == ':') {
        out.push_back(value);
        value = -1;
      }
    }
    out.push_back(value);
    return out;
  }

  void set_mode(const std::vector<int>& args, bool on) {
    for (int m : args) {
      if (private_marker_ == '?') {
        if (m == 7) autowrap_ = on;
        if (m == 2004) marks_pastes_ = on;
        if (m == 47 || m == 1047 || m == 1049) {
          if (on && !alternate_) {
            if (m == 1049) {
              saved_row_ = row_;
              saved_col_ = col_;
              saved_pen_ = pen_;
            }
            alternate_ = true;
            alt_ = Screen{};
          } else if (!on && alternate_) {
            alternate_ = false;
            if (m == 1049) {
              move_to(saved_row_, saved_col_);
              pen_ = saved_pen_;
            }
          }
        }
      } else if (private_marker_ == 0 && m == 4) {
        insert_ = on;
      }
    }
  }

  void select_graphic_rendition(const std::vector<int>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
      const int p = args[i] < 0 ? 0 : args[i];
      if (p == 0) {
        pen_ = Cell{};
      } else if (p == 1) {
        pen_.flags |= BOLD;
      } else if (p == 2) {
        pen_.flags |= DIM;
      } else if (p == 3) {
        pen_.flags |= ITALIC;
      } else if (p == 4) {
        pen_.flags |= UNDERLINE;
      } else if (p == 5 || p == 6) {
        pen_.flags |= BLINK;
      } else if (p == 7) {
        pen_.flags |= REVERSE;
      } else if (p == 8) {
        pen_.flags |= INVISIBLE;
      } else if (p == 22) {
        pen_.flags &= ~(BOLD | DIM);
      } else if (p == 23) {
        pen_.flags &= ~ITALIC;
      } else if (p == 24) {
        pen_.flags &= ~UNDERLINE;
      } else if (p == 25) {
        pen_.flags &= ~BLINK;
      } else if (p == 27) {
        pen_.flags &= ~REVERSE;
      } else if (p == 28) {
        pen_.flags &= ~INVISIBLE;
      } else if (p >= 30 && p <= 37) {
        pen_.fg = p - 30;
      } else if (p == 39) {
        pen_.fg = -1;
      } else if (p >= 40 && p <= 47) {
        pen_.bg = p - 40;
      } else if (p == 49) {
        pen_.bg = -1;
      } else if (p >= 90 && p <= 97) {
        pen_.fg = p - 90 + 8;
      } else if (p >= 100 && p <= 107) {
        pen_.bg = p - 100 + 8;
      } else if ((p == 38 || p == 48) && i + 1 < args.size()) {
        int colour = -1;
        if (args[i + 1] == 5 && i + 2 < args.size()) {
          colour = args[i + 2];
          i += 2;
        } else if (args[i + 1] == 2 && i + 4 < args.size()) {
          colour = 0x1000000 | (args[i + 2] << 16) | (args[i + 3] << 8) | args[i + 4];
          i += 4;
        } else {
          i += 1;
        }
        (p == 38 ? pen_.fg : pen_.bg) = colour;
      }
    }
  }

  void csi_dispatch(char final) {
    const std::vector<int> args = numbers();
    auto arg = [&](size_t i, int fallback) {
      const int v = i < args.size() ? args[i] : -1;
      return v <= 0 ? fallback : v;
    };
    const int n = arg(0, 1);
    if (private_marker_ != 0 && final != 'h' && final != 'l') return;
    switch (final) {
      case '@': {
        auto& line = grid()[row_];
        const int k = std::min(n, COLUMNS - col_);
        for (int x = COLUMNS - 1; x >= col_ + k; --x) line[x] = line[x - k];
        erase(row_, col_, col_ + k - 1);
        wrap_pending_ = false;
        break;
      }
      case 'A':
        move_to(std::max(row_ - n, row_ >= top_ ? top_ : 0), col_);
        break;
      case 'B':
      case 'e':
        move_to(std::min(row_ + n, row_ <= bottom_ ? bottom_ : ROWS - 1), col_);
        break;
      case 'C':
      case 'a':
        move_to(row_, col_ + n);
        break;
      case 'D':
        move_to(row_, col_ - n);
        break;
      case 'E':
        move_to(row_ + n, 0);
        break;
      case 'F':
        move_to(row_ - n, 0);
        break;
      case 'G':
      case '`':
        move_to(row_, n - 1);
        break;
      case 'H':
      case 'f':
        move_to(arg(0, 1) - 1, arg(1, 1) - 1);
        break;
      case 'I':
        for (int k = 0; k < n; ++k) control(0x09);
        break;
      case 'Z':
        for (int k = 0; k < n; ++k) move_to(row_, ((col_ - 1) / 8) * 8);
        break;
      case 'J': {
        const int mode = args.empty() || args[0] < 0 ? 0 : args[0];
        if (mode == 0) {
          erase(row_, col_, COLUMNS - 1);
          for (int y = row_ + 1; y < ROWS; ++y) erase(y, 0, COLUMNS - 1);
        } else if (mode == 1) {
          for (int y = 0; y < row_; ++y) erase(y, 0, COLUMNS - 1);
          erase(row_, 0, col_);
        } else {
          for (int y = 0; y < ROWS; ++y) erase(y, 0, COLUMNS - 1);
        }
        break;
      }
      case 'K': {
        const int mode = args.empty() || args[0] < 0 ? 0 : args[0];
        if (mode == 0) erase(row_, col_, COLUMNS - 1);
        if (mode == 1) erase(row_, 0, col_);
        if (mode == 2) erase(row_, 0, COLUMNS - 1);
        break;
      }
      case 'L':
        if (row_ >= top_ && row_ <= bottom_)
          scroll_down(row_, bottom_, std::min(n, bottom_ - row_ + 1));
        col_ = 0;
        wrap_pending_ = false;
        break;
      case 'M':
        if (row_ >= top_ && row_ <= bottom_)
          scroll_up(row_, bottom_, std::min(n, bottom_ - row_ + 1));
        col_ = 0;
        wrap_pending_ = false;
        break;
      case 'P': {
        auto& line = grid()[row_];
        const int k = std::min(n, COLUMNS - col_);
        for (int x = col_; x + k < COLUMNS; ++x) line[x] = line[x + k];
        erase(row_, COLUMNS - k, COLUMNS - 1);
        wrap_pending_ = false;
        break;
      }
      case 'S':
        scroll_up(top_, bottom_, n);
        break;
      case 'T':
        scroll_down(top_, bottom_, n);
        break;
      case 'X':
        erase(row_, col_, col_ + n - 1);
        wrap_pending_ = false;
        break;
      case 'b':
        for (int k = 0; k < n; ++k) print(last_printed_);
        break;
      case 'd':
        move_to(n - 1, col_);
        break;
      case 'h':
        set_mode(args, true);
        break;
      case 'l':
        set_mode(args, false);
        break;
      case 'm':
        select_graphic_rendition(args);
        break;
      case 'r': {
        const int top = arg(0, 1) - 1;
        const int bottom = arg(1, ROWS) - 1;
        if (top < bottom && bottom < ROWS) {
          top_ = top;
          bottom_ = bottom;
        }
        move_to(0, 0);
        break;
      }
      case 's':
        saved_row_ = row_;
        saved_col_ = col_;
        break;
      case 'u':
        move_to(saved_row_, saved_col_);
        break;
      case 'n':
        // Device status report: "terminal OK", or where the cursor is.
        ++reports_asked_;
        if (!answers_reports) break;
        if (n == 5) replies_ += "\033[0n";
        if (n == 6)
          replies_ += "\033[" + std::to_string(row_ + 1) + ";" + std::to_string(col_ + 1) + "R";
        break;
      default:
        break;  // other device reports, window operations and the like
    }
  }
};

// A cell as the eye sees it: the terminal's default colours taken as light
// grey on black (the program's normal colours), reverse video resolved, and
// the foreground of a blank left out, so that curses' choice between an
// explicit black background and the default one, or between erasing and
// writing blanks, does not count as a change.
inline Cell seen(const Cell& c) {
  Cell v = c;
  if (v.fg < 0) v.fg = 7;
  if (v.bg < 0) v.bg = 0;
  if (v.flags & REVERSE) std::swap(v.fg, v.bg);
  if (v.flags & INVISIBLE) v.ch = U' ';
  v.flags &= ~(REVERSE | INVISIBLE);
  if (v.ch == U' ' && !(v.flags & UNDERLINE)) {
    v.fg = 0;
    v.flags = 0;
  }
  return v;
}

inline int changed_cells(const Screen& before, const Screen& after) {
  int changed = 0;
  for (int y = 0; y < ROWS; ++y)
    for (int x = 0; x < COLUMNS; ++x)
      if (!(seen(before[y][x]) == seen(after[y][x]))) ++changed;
  return changed;
}

// ---- The program in its pseudo-terminal ----------------------------------------

struct Run {
  pid_t pid = -1;
  int fd = -1;
  bool ended = false;
  Terminal terminal;
  long total_bytes = 0;
  double last_output_ms = 0;
  std::string captured;  // what the current step wrote
  double started_ms = 0;
};

inline void send(Run& run, const std::string& keys);

// Feeds what the program wrote to the emulator and sends its answers back.
inline void take_output(Run& run, const char* bytes, size_t size) {
  run.terminal.feed(bytes, size);
  run.captured.append(bytes, size);
  run.total_bytes += static_cast<long>(size);
  run.last_output_ms = now_ms();
  const std::string replies = run.terminal.take_replies();
  if (!replies.empty()) send(run, replies);
}

// Reads what the program writes, feeding the emulator, until nothing has come
// for quiet_ms after the first byte (or first_wait_ms passed without any).
// Returns the number of bytes read.
inline long drain(Run& run, int first_wait_ms, int quiet_ms) {
  long bytes = 0;
  const double start = now_ms();
  for (;;) {
    if (run.ended) return bytes;
    const double now = now_ms();
    const double deadline = bytes == 0 ? start + first_wait_ms : run.last_output_ms + quiet_ms;
    if (now >= deadline) return bytes;
    pollfd p{run.fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(deadline - now) + 1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(run.fd, buffer, sizeof buffer);
    if (got <= 0) {
      if (got < 0 && errno == EINTR) continue;
      run.ended = true;  // EIO once the program has closed the terminal
      return bytes;
    }
    take_output(run, buffer, static_cast<size_t>(got));
    bytes += got;
  }
}

inline void send(Run& run, const std::string& keys) {
  size_t done = 0;
  while (done < keys.size()) {
    const ssize_t put = write(run.fd, keys.data() + done, keys.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    done += static_cast<size_t>(put);
  }
}

inline void stop(Run& run) {
  if (run.pid > 0) kill(run.pid, SIGKILL);
  if (run.pid > 0) waitpid(run.pid, nullptr, 0);
  if (run.fd >= 0) close(run.fd);
  run.pid = -1;
  run.fd = -1;
}

// Starts the program in an 80x25 pseudo-terminal in dir. False when it
// could not be started. prepare, if given, runs in the child just before the
// program starts (to set up signals or the terminal as a parent might).
inline bool start(Run& run, const fs::path& binary, const fs::path& dir, const std::string& term,
                  void (*prepare)() = nullptr) {
  winsize size{};
  size.ws_row = ROWS;
  size.ws_col = COLUMNS;
  run.started_ms = now_ms();
  run.pid = forkpty(&run.fd, nullptr, nullptr, &size);
  if (run.pid < 0) {
    std::perror("forkpty");
    return false;
  }
  if (run.pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("TERM", term.c_str(), 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("TMUX");
    if (prepare != nullptr) prepare();
    execl(binary.c_str(), "tavro", static_cast<char*>(nullptr));
    _exit(127);
  }
  return true;
}

}  // namespace pty_terminal
