// The terminal behind the console: it shows the 80x25 model, reads keys
// through terminfo, rings the bell for a tone, and gives the terminal back on
// every way out.
//
// ncursesw sets the terminal up (raw keys without echo, keypad, alternate
// screen, hidden cursor), decodes the keys and restores everything at the
// end. The model's cells are drawn by terminal_render from terminfo strings,
// straight to the terminal: it sends only the cells that look different and
// combines colour changes, fewer bytes than curses' own updates for the
// small changes of a cursor step. Curses' own screen stays empty and
// untouched, so its refreshes (before each key read) send nothing.
//
// Signals. The handlers of the termination signals, of Ctrl-Z's SIGTSTP and
// of SIGWINCH only set a flag. These signals are held back (blocked) all the
// time except while the program waits for a key or pauses, inside ppoll: so
// they never interrupt a write half-way, a signal always wakes the wait it
// arrives in, and none can slip in between a check of the flags and the
// wait. The crash signals are not held back; their handler restores the
// terminal with async-signal-safe calls and lets the crash go on.
#include "ui/terminal/terminal.h"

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

#include "ui/console/console.h"
#include "ui/console/console_backend.h"
#include "ui/console/cp437.h"
#include "ui/terminal/terminal_keys.h"
#include "ui/terminal/terminal_render.h"

namespace {

// A lone Esc is told from the start of a key's escape sequence by waiting
// this long for more.
constexpr int ESCAPE_DELAY_MS = 40;

// ---- State -------------------------------------------------------------------

bool terminal_open = false;
SCREEN* terminal_screen = nullptr;

struct termios original_termios;
bool have_original_termios = false;

TerminalCapabilities caps = {};
TerminalCanvas canvas = {};
TerminalOutput output = {};
bool too_small = false;  // the request to enlarge the terminal is up instead of the model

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

// ---- Drawing -------------------------------------------------------------------

void write_to_terminal(const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t n = write(STDOUT_FILENO, bytes, length);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return;  // the terminal is gone; the next read finds out
    }
    bytes += n;
    length -= static_cast<size_t>(n);
  }
}

void load_capabilities() {
  caps.cursor_address = capability("cup");
  caps.cursor_right = capability("cuf");
  caps.cursor_left = capability("cub");
  caps.cursor_left_one = capability("cub1");
  caps.cursor_down = capability("cud");
  caps.cursor_up = capability("cuu");
  // A line feed as "cursor down" moves straight down only while the
  // terminal does not add a carriage return to it (curses' nonl turns that
  // off; checked, not assumed).
  caps.cursor_down_one = capability("cud1");
  struct termios modes {};
  if (caps.cursor_down_one != nullptr && std::strcmp(caps.cursor_down_one, "\n") == 0 &&
      (tcgetattr(STDOUT_FILENO, &modes) != 0 || (modes.c_oflag & ONLCR) != 0))
    caps.cursor_down_one = nullptr;
  caps.carriage_return = capability("cr");
  caps.clear_screen = capability("clear");
  caps.reset_attributes = capability("sgr0");
  caps.set_foreground = capability("setaf");
  caps.set_background = capability("setab");
  caps.bold = capability("bold");
  caps.blink = capability("blink");
  caps.reverse = capability("rev");
  caps.margins_off = capability("rmam");
  caps.margins_on = capability("smam");
  caps.colours = (has_colors() && start_color() == OK) ? COLORS : 0;
  caps.back_colour_erase = tigetflag("bce") > 0;
  caps.corner_scrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  finish_capabilities(caps);
  output.drain = write_to_terminal;
}

void show_enlarge_request() {
  char need[80];
  char have[80];
  std::snprintf(need, sizeof need, "TAVRO needs a terminal of at least %d x %d characters.",
                SCREEN_COLUMNS, SCREEN_ROWS);
  std::snprintf(have, sizeof have, "This one has %d x %d: please enlarge it.", COLS, LINES);
  const char* const lines[] = {need, have};
  render_message(canvas, caps, lines, 2, output);
  output_flush(output);
}

void draw_model(const ScreenModel& model) {
  if (too_small) {
    show_enlarge_request();
    return;
  }
  render_model(canvas, caps, model, output);
  output_flush(output);
}

// After a resize, a resume or a start: curses brings its (empty) screen up
// to date first, so that it has nothing to send later, then the terminal
// shows nothing we know of and everything is drawn anew.
void repaint_everything() {
  wrefresh(stdscr);
  canvas.columns = COLS;
  canvas.lines = LINES;
  too_small = LINES < SCREEN_ROWS || COLS < SCREEN_COLUMNS;
  canvas_forget(canvas);
  draw_model(screen_model());
}

// Before curses takes the terminal back: normal attributes, and the cursor
// where curses puts it (curses never saw our drawing, so it is told).
void hand_back_to_curses() {
  render_leave(canvas, caps, output);
  output_flush(output);
  mvcur(-1, -1, LINES - 1, 0);
  std::fflush(stdout);
  canvas_forget(canvas);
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
  hand_back_to_curses();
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

void close_at_exit() {
  close_terminal();
}

}  // namespace

// ---- The terminal's life -----------------------------------------------------------

bool open_terminal() {
  if (terminal_open) return true;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "tavro: standard input and output must be a terminal\n");
    return false;
  }
  choose_locale();
  have_original_termios = tcgetattr(STDIN_FILENO, &original_termios) == 0;
  install_signal_handlers();

  terminal_screen = newterm(nullptr, stdout, stdin);
  if (terminal_screen == nullptr) {
    const char* term = std::getenv("TERM");
    std::fprintf(stderr, "tavro: cannot use the terminal (TERM=%s)\n", term ? term : "");
    return false;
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
  load_capabilities();
  if (caps.cursor_address == nullptr || caps.clear_screen == nullptr) {
    endwin();
    const char* term = std::getenv("TERM");
    std::fprintf(stderr, "tavro: the terminal (TERM=%s) cannot place the cursor\n",
                 term ? term : "");
    return false;
  }
  prepare_crash_restore();
  install_crash_handlers();

  terminal_open = true;
  static bool at_exit_registered = false;
  if (!at_exit_registered) at_exit_registered = std::atexit(close_at_exit) == 0;
  repaint_everything();
  return true;
}

void close_terminal() {
  if (!terminal_open) return;
  terminal_open = false;
  hand_back_to_curses();
  endwin();
  remove_crash_handlers();
  render_last_screen(caps, screen_model(), output);
  output_flush(output);
  // The termination handlers stay: a signal that comes now only sets a flag,
  // and the program ends with its own status.
}

// ---- The console's backend ---------------------------------------------------------

// With the terminal not open (a command of the same executable runs) the
// console's output, tones and pauses do nothing and the input has ended at
// once, so that nothing can wait for a key or take the terminal over.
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
  if (!terminal_open) return;
  if (hz <= 0) {
    sounding = false;
    return;
  }
  if (sounding) return;  // a sweep is one sound: one bell
  sounding = true;
  draw_model(screen_model());  // what the bell is about is on the screen first
  beep();                      // curses sends the bell (or a flash) at once
}

void backend_sleep(int ms) {
  if (!terminal_open || ms <= 0) return;
  wait_for_terminal(false, ms);
}
