// The ncursesw terminal behind the console: it shows the 80x25 model, reads
// keys through terminfo, rings the bell for a tone, and gives the terminal
// back on every way out.
//
// Signals. The handlers of the termination signals, of Ctrl-Z's SIGTSTP and
// of SIGWINCH only set a flag. These signals are held back (blocked) all the
// time except while the program waits for a key or pauses, inside ppoll: so
// they never interrupt curses half-way through an update, a signal always
// wakes the wait it arrives in, and none can slip in between a check of the
// flags and the wait. The crash signals are not held back; their handler
// restores the terminal with async-signal-safe calls and lets the crash go on.
#include "ui/terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS
#include <curses.h>

#include "core/program.h"
#include "ui/console.h"
#include "ui/console_backend.h"
#include "ui/cp437.h"
#include "ui/terminal_keys.h"

namespace {

// A lone Esc is told from the start of a key's escape sequence by waiting
// this long for more.
constexpr int ESCAPE_DELAY_MS = 40;

// ---- State -------------------------------------------------------------------

bool terminal_open = false;
SCREEN* terminal_screen = nullptr;

struct termios original_termios;
bool have_original_termios = false;

int colour_count = 0;  // 0: no colours
short colour_pairs[16][8] = {};
short next_colour_pair = 1;  // pair 0 means the terminal's own colours: never used

struct CellLook {
  bool known;
  short pair;
  attr_t attrs;
};
CellLook looks[256] = {};  // by DOS attribute byte

ScreenCell shown[SCREEN_ROWS][SCREEN_COLUMNS];  // what the terminal shows of the model
bool shown_valid = false;                       // false: the next present redraws every cell
bool too_small = false;                         // the enlarge request is up instead of the model

bool sounding = false;
bool input_gone = false;  // end of input or a hang-up
bool can_suspend = false;

volatile sig_atomic_t termination_signal = 0;
volatile sig_atomic_t suspend_requested = 0;
volatile sig_atomic_t resize_pending = 0;

sigset_t held_signals;  // blocked except while waiting
sigset_t wait_mask;     // the signal mask while waiting

char crash_restore[512];  // bytes that give the terminal back, for the crash handler
size_t crash_restore_length = 0;

// Capabilities for printing the last screen after endwin.
const char* cap_set_foreground = nullptr;
const char* cap_set_background = nullptr;
const char* cap_bold = nullptr;
const char* cap_reset = nullptr;

// ---- Signals -----------------------------------------------------------------

void on_termination(int sig) {
  termination_signal = sig;
}
void on_suspend(int) {
  suspend_requested = 1;
}
void on_resize(int) {
  resize_pending = 1;
}

void on_crash(int sig) {
  if (crash_restore_length > 0) {
    const ssize_t ignored = write(STDOUT_FILENO, crash_restore, crash_restore_length);
    (void)ignored;
  }
  if (have_original_termios) tcsetattr(STDIN_FILENO, TCSANOW, &original_termios);
  raise(sig);  // the handler was reset to the default: the crash goes on as it would have
}

void set_handler(int sig, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(sig, &action, nullptr);
}

bool signal_ignored(int sig) {
  struct sigaction old {};
  return sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

const int termination_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
const int crash_signals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// Installed before curses starts, so that curses keeps its own handlers out.
void install_signal_handlers() {
  sigemptyset(&held_signals);
  for (int sig : termination_signals) {
    // A hang-up or interrupt that the caller chose to ignore (nohup, a
    // background job) stays ignored; the end of input is still noticed.
    if (sig != SIGTERM && signal_ignored(sig)) continue;
    set_handler(sig, on_termination, 0);
    sigaddset(&held_signals, sig);
  }
  // Without job control (the shell ignores SIGTSTP for us) Ctrl-Z does nothing.
  can_suspend = !signal_ignored(SIGTSTP);
  if (can_suspend) {
    set_handler(SIGTSTP, on_suspend, 0);
    sigaddset(&held_signals, SIGTSTP);
  }
  set_handler(SIGWINCH, on_resize, 0);
  sigaddset(&held_signals, SIGWINCH);

  sigset_t before;
  sigprocmask(SIG_BLOCK, &held_signals, &before);
  wait_mask = before;
  for (int sig : termination_signals) sigdelset(&wait_mask, sig);
  sigdelset(&wait_mask, SIGTSTP);
  sigdelset(&wait_mask, SIGWINCH);
}

void install_crash_handlers() {
  for (int sig : crash_signals) set_handler(sig, on_crash, SA_RESETHAND | SA_NODEFER);
}

void remove_crash_handlers() {
  for (int sig : crash_signals) set_handler(sig, SIG_DFL, 0);
}

// ---- Terminal capabilities -------------------------------------------------------

const char* capability(const char* name) {
  const char* s = tigetstr(name);
  return (s == nullptr || s == reinterpret_cast<char*>(-1)) ? nullptr : s;
}

void append_restore(const char* name) {
  const char* s = capability(name);
  if (s == nullptr) return;
  const size_t n = std::strlen(s);
  if (crash_restore_length + n >= sizeof crash_restore) return;
  std::memcpy(crash_restore + crash_restore_length, s, n);
  crash_restore_length += n;
}

void prepare_crash_restore() {
  crash_restore_length = 0;
  append_restore("sgr0");
  append_restore("cnorm");
  append_restore("rmkx");
  append_restore("rmcup");
}

bool locale_is_utf8() {
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

// The glyphs need a UTF-8 locale; a terminal of today shows UTF-8 even where
// the environment names no locale (LANG unset gives "C").
void choose_locale() {
  std::setlocale(LC_ALL, "");
  if (locale_is_utf8()) return;
  if (std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr && locale_is_utf8()) return;
  std::setlocale(LC_CTYPE, "en_US.UTF-8");
}

void define_missing_keys() {
  // Sequences that terminals send although their terminfo entries may not
  // name them.
  const struct {
    const char* sequence;
    int key;
  } extra[] = {
      {"\033[Z", KEY_BTAB},   {"\033[H", KEY_HOME},  {"\033[F", KEY_END},  {"\033OH", KEY_HOME},
      {"\033OF", KEY_END},    {"\033[1~", KEY_HOME}, {"\033[4~", KEY_END}, {"\033[7~", KEY_HOME},
      {"\033[8~", KEY_END},   {"\033[2~", KEY_IC},   {"\033[3~", KEY_DC},  {"\033[5~", KEY_PPAGE},
      {"\033[6~", KEY_NPAGE},
  };
  for (const auto& e : extra)
    if (key_defined(e.sequence) == 0) define_key(e.sequence, e.key);
}

// ---- Colours -------------------------------------------------------------------

short colour_pair(int foreground, int background) {
  short& pair = colour_pairs[foreground][background];
  if (pair == 0) {
    if (next_colour_pair >= COLOR_PAIRS) return 1;  // more combinations than the terminal has pairs
    init_pair(next_colour_pair, static_cast<short>(foreground), static_cast<short>(background));
    pair = next_colour_pair++;
  }
  return pair;
}

const CellLook& look_of(uint8_t attribute) {
  CellLook& look = looks[attribute];
  if (look.known) return look;
  const TerminalLook t = terminal_look(attribute, colour_count);
  look.attrs = (t.bold ? A_BOLD : 0) | (t.blink ? A_BLINK : 0);
  if (colour_count > 0) {
    look.pair = colour_pair(t.foreground, t.background);
  } else {
    // Without colours: light backgrounds as reverse video.
    look.pair = 0;
    if (attribute_background(attribute) != 0) look.attrs |= A_REVERSE;
  }
  look.known = true;
  return look;
}

void set_cell(cchar_t& cc, char32_t glyph, uint8_t attribute) {
  const CellLook& look = look_of(attribute);
  wchar_t text[2] = {static_cast<wchar_t>(glyph), L'\0'};
  setcchar(&cc, text, look.attrs, look.pair, nullptr);
}

// Light grey on black for everything outside the model's 80x25 cells.
void erase_in_normal_colours() {
  cchar_t blank;
  set_cell(blank, U' ', NORMAL_ATTRIBUTE);
  wbkgrndset(stdscr, &blank);
  werase(stdscr);
}

// ---- Drawing -------------------------------------------------------------------

void put_model_cell(int x, int y, const ScreenCell& c) {
  cchar_t cc;
  set_cell(cc, c.ch == 0 ? U' ' : CP437_GLYPHS[c.ch], c.attr);
  mvwadd_wch(stdscr, y, x,
             &cc);  // the bottom-right cell reports an error; it is drawn all the same
}

void show_enlarge_request() {
  erase_in_normal_colours();
  char lines[2][96];
  std::snprintf(lines[0], sizeof lines[0], "TAVRO needs a terminal of at least %d x %d characters.",
                SCREEN_COLUMNS, SCREEN_ROWS);
  std::snprintf(lines[1], sizeof lines[1], "This one has %d x %d: please enlarge it.", COLS, LINES);
  const short pair = look_of(NORMAL_ATTRIBUTE).pair;
  wattr_set(stdscr, A_NORMAL, pair, nullptr);
  int row = 0;
  for (const char* line : lines) {
    // Wrapped by hand to the terminal's width.
    const int length = static_cast<int>(std::strlen(line));
    for (int start = 0; start < length && row < LINES && COLS > 0; start += COLS)
      mvwaddnstr(stdscr, row++, 0, line + start, COLS);
  }
  wnoutrefresh(stdscr);
  doupdate();
}

void draw_model(const ScreenModel& model) {
  if (too_small) {
    show_enlarge_request();
    shown_valid = false;
    return;
  }
  if (!shown_valid) erase_in_normal_colours();
  for (int y = 0; y < SCREEN_ROWS; ++y) {
    for (int x = 0; x < SCREEN_COLUMNS; ++x) {
      const ScreenCell& c = model.cells[y][x];
      ScreenCell& s = shown[y][x];
      if (shown_valid && s.ch == c.ch && s.attr == c.attr) continue;
      put_model_cell(x, y, c);
      s = c;
    }
  }
  shown_valid = true;
  wnoutrefresh(stdscr);
  doupdate();
}

// After a resize, a resume or a request that covered the screen: the terminal
// shows nothing we know of, so everything is sent again.
void repaint_everything() {
  too_small = LINES < SCREEN_ROWS || COLS < SCREEN_COLUMNS;
  clearok(curscr, TRUE);
  shown_valid = false;
  draw_model(screen_model());
}

void handle_resize() {
  resize_pending = 0;
  struct winsize size {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    resize_term(size.ws_row, size.ws_col);
  repaint_everything();
}

// Ctrl-Z or SIGTSTP: give the terminal back, stop, and on `fg` take it again.
void suspend_program() {
  suspend_requested = 0;
  if (!can_suspend) return;
  endwin();
  struct sigaction stop {
  }, ours{};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &ours);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  // The whole process group stops, as it would for a Ctrl-Z in cooked mode,
  // so that a script or shell that started the program stops with it. We
  // stop here until continued (at once when nobody could continue us).
  kill(0, SIGTSTP);
  sigprocmask(SIG_BLOCK, &tstp, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  handle_resize();  // doupdate takes the terminal back; the size may have changed meanwhile
}

// Resize and suspension requests that came in with a signal.
void handle_requests() {
  if (resize_pending) handle_resize();
  if (suspend_requested) suspend_program();
}

bool ended() {
  return termination_signal != 0 || input_gone;
}

// ---- Waiting -------------------------------------------------------------------

enum class Wait { INPUT, TIMEOUT, ENDED };

long now_ms() {
  struct timespec t {};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

// Sleeps until the terminal has input (for_input) or timeout_ms have passed
// (timeout_ms < 0: no limit), handling the signals that come in meanwhile.
Wait wait_for_terminal(bool for_input, long timeout_ms) {
  const long deadline = timeout_ms >= 0 ? now_ms() + timeout_ms : 0;
  for (;;) {
    handle_requests();
    if (ended()) return Wait::ENDED;
    struct timespec limit {};
    if (timeout_ms >= 0) {
      const long left = deadline - now_ms();
      if (left <= 0) return Wait::TIMEOUT;
      limit.tv_sec = left / 1000;
      limit.tv_nsec = (left % 1000) * 1000000L;
    }
    struct pollfd input {
      STDIN_FILENO, POLLIN, 0
    };
    const int r = ppoll(for_input ? &input : nullptr, for_input ? 1 : 0,
                        timeout_ms >= 0 ? &limit : nullptr, &wait_mask);
    if (r < 0) {
      if (errno == EINTR) continue;
      input_gone = true;
      return Wait::ENDED;
    }
    if (r > 0 && for_input) {
      if (input.revents & (POLLERR | POLLNVAL)) {
        input_gone = true;
        return Wait::ENDED;
      }
      return Wait::INPUT;  // also on POLLHUP: the read that follows finds the end
    }
  }
}

// After the terminal said it has input and curses read none: either the end
// of the input (a hang-up, a closed pipe) or part of a character still on its
// way. Gives true for the end.
bool input_has_ended(int& empty_reads) {
  int waiting = 0;
  if (ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0 || waiting == 0) return true;
  return ++empty_reads >= 3;
}

// ---- The last screen -------------------------------------------------------------

bool blank_on_black(const ScreenCell& c) {
  return (c.ch == ' ' || c.ch == 0 || c.ch == 255) && attribute_background(c.attr) == 0;
}

void emit(const char* s) {
  if (s != nullptr) std::fputs(s, stdout);
}

void emit_colours(uint8_t attribute) {
  if (colour_count == 0 || cap_set_foreground == nullptr || cap_set_background == nullptr) return;
  const TerminalLook t = terminal_look(attribute, colour_count);
  emit(cap_reset);
  emit(tiparm(cap_set_foreground, t.foreground));
  emit(tiparm(cap_set_background, t.background));
  if (t.bold) emit(cap_bold);
}

// After endwin the terminal shows its own screen again; what the program
// showed last (an error message, "Data not saved.") is printed there so that
// it stays readable. Colours are kept, blinking is not; blank rows at the
// end and blanks at the end of rows are left out.
void print_last_screen(const ScreenModel& model) {
  int last_row = -1;
  int row_end[SCREEN_ROWS];
  for (int y = 0; y < SCREEN_ROWS; ++y) {
    row_end[y] = 0;
    for (int x = 0; x < SCREEN_COLUMNS; ++x)
      if (!blank_on_black(model.cells[y][x])) row_end[y] = x + 1;
    if (row_end[y] > 0) last_row = y;
  }
  for (int y = 0; y <= last_row; ++y) {
    int current = -1;
    for (int x = 0; x < row_end[y]; ++x) {
      const ScreenCell& c = model.cells[y][x];
      const uint8_t attribute = c.attr & ~ATTRIBUTE_BLINK;
      if (attribute != current) {
        emit_colours(attribute);
        current = attribute;
      }
      char utf8[4];
      const int n = cp437_glyph_utf8(c.ch == 0 ? ' ' : c.ch, utf8);
      std::fwrite(utf8, 1, static_cast<size_t>(n), stdout);
    }
    if (current >= 0) emit(cap_reset);
    std::fputc('\n', stdout);
  }
  std::fflush(stdout);
}

void close_at_exit() {
  close_terminal();
}

}  // namespace

// ---- The terminal's life -----------------------------------------------------------

int open_terminal() {
  if (terminal_open) return 0;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "tavro: standard input and output must be a terminal\n");
    return EXIT_NO_TERMINAL;
  }
  choose_locale();
  have_original_termios = tcgetattr(STDIN_FILENO, &original_termios) == 0;
  install_signal_handlers();

  terminal_screen = newterm(nullptr, stdout, stdin);
  if (terminal_screen == nullptr) {
    const char* term = std::getenv("TERM");
    std::fprintf(stderr, "tavro: cannot use the terminal (TERM=%s)\n", term ? term : "");
    return EXIT_NO_TERMINAL;
  }
  raw();  // Ctrl-C, Ctrl-Z, Ctrl-S and Ctrl-Q are keys, not signals or flow control
  noecho();
  nonl();
  meta(stdscr, TRUE);
  keypad(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  leaveok(stdscr, TRUE);
  typeahead(-1);  // every update is finished, even with keys waiting
  curs_set(0);
  set_escdelay(ESCAPE_DELAY_MS);
  define_missing_keys();
  if (has_colors() && start_color() == OK) colour_count = COLORS;

  cap_set_foreground = capability("setaf");
  cap_set_background = capability("setab");
  cap_bold = capability("bold");
  cap_reset = capability("sgr0");
  prepare_crash_restore();
  install_crash_handlers();

  terminal_open = true;
  static bool at_exit_registered = false;
  if (!at_exit_registered) at_exit_registered = std::atexit(close_at_exit) == 0;
  repaint_everything();
  return 0;
}

void close_terminal() {
  if (!terminal_open) return;
  terminal_open = false;
  endwin();
  remove_crash_handlers();
  print_last_screen(screen_model());
  // The termination handlers stay: a signal that comes now only sets a flag,
  // and the program ends with its own status.
}

// ---- The console's backend ---------------------------------------------------------

void backend_present(const ScreenModel& model) {
  if (!terminal_open) return;
  draw_model(model);
}

int backend_next_key() {
  if (!terminal_open) return BACKEND_INPUT_ENDED;
  int empty_reads = 0;
  for (;;) {
    handle_requests();
    if (ended()) return BACKEND_INPUT_ENDED;
    wint_t value = 0;
    wtimeout(stdscr, 0);
    int status = wget_wch(stdscr, &value);
    if (status == ERR) {
      if (wait_for_terminal(true, -1) == Wait::ENDED) return BACKEND_INPUT_ENDED;
      wtimeout(stdscr, 100);
      status = wget_wch(stdscr, &value);
      if (status == ERR) {
        if (input_has_ended(empty_reads)) {
          input_gone = true;
          return BACKEND_INPUT_ENDED;
        }
        continue;
      }
    }
    empty_reads = 0;
    const int key = translate_terminal_key(status, static_cast<unsigned>(value));
    if (key == TERMINAL_KEY_RESIZE) {
      handle_resize();
      continue;
    }
    if (key == TERMINAL_KEY_SUSPEND) {
      suspend_program();
      continue;
    }
    if (key == TERMINAL_KEY_IGNORED) continue;
    // The user cannot see what a key would act on while the request to
    // enlarge the terminal is up: such keys are dropped.
    if (too_small) continue;
    return key;
  }
}

void backend_tone(int hz) {
  if (hz <= 0) {
    sounding = false;
    return;
  }
  if (sounding) return;  // a sweep is one sound: one bell
  sounding = true;
  if (!terminal_open) return;
  draw_model(screen_model());  // what the bell is about is on the screen first
  beep();
}

void backend_sleep(int ms) {
  if (ms <= 0) return;
  if (!terminal_open) {
    struct timespec t {
      ms / 1000, (ms % 1000) * 1000000L
    };
    nanosleep(&t, nullptr);
    return;
  }
  wait_for_terminal(false, ms);
}
