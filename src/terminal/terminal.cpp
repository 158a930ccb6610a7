// The terminal behind the console: it shows the 80x25 model, reads the keys
// from the bytes the terminal sends, rings the bell for a tone, and gives the
// terminal back on every way out.
//
// ncursesw sets the terminal up (raw keys without echo, keypad, alternate
// screen, hidden cursor) and restores it at the end; it neither draws nor
// reads. The model's cells are drawn by terminal_render from terminfo
// strings, straight to the terminal: it sends only the cells that look
// different and combines colour changes. Curses' own screen stays empty and
// untouched, so its refreshes send nothing.
//
// Keys. The bytes are read from the descriptor and decoded by
// terminal_keys, with our own escape delay: only a lone ESC with nothing
// after it within the delay is Esc. The input has ended only when the
// terminal is gone: the end of file, a hang-up or a read error.
//
// Output. It goes through a descriptor of our own for the terminal, opened
// non-blocking (so the shell's own stays as it was): when the terminal takes
// no more, the program sleeps until it does, and a termination signal still
// ends it. A burst of keys costs one paint: the console shows the model only
// when no key is waiting. And so that output never queues up behind the keys
// on a slow link, paints that follow each other closely ask the terminal for
// a status report ("\e[5n"); until it answers, the next paint is put off
// (keys go on being handled), so at most one paint is on its way.
//
// Signals. The handlers of the termination signals, of Ctrl-Z's SIGTSTP and
// of SIGWINCH only set a flag. These signals are held back (blocked) all the
// time except while the program waits (for a key, a pause or the terminal),
// inside ppoll: so they never interrupt a write half-way, a signal always
// wakes the wait it arrives in, and none can slip in between a check of the
// flags and the wait. A termination in a key wait ends the input; while the
// program loads or saves it ends the program at once, but a section that
// replaces a file is finished first. The crash signals are not held back;
// their handler restores the terminal with async-signal-safe calls and lets
// the crash go on.
#include "terminal/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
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

#include "console/console.h"
#include "console/console_backend.h"
#include "console/cp437.h"
#include "terminal/terminal_keys.h"
#include "terminal/terminal_render.h"

namespace {

// A lone Esc is told from the start of a key's escape sequence by waiting
// this long for more.
constexpr int ESCAPE_DELAY_MS = 40;
// Paints closer together than this ask the terminal to report when it has
// shown them; a paint after a longer quiet goes out as it is.
constexpr long FLOW_WINDOW_MS = 150;
// A terminal that has not answered a status report after this long is taken
// not to answer any more: paints are no longer put off.
constexpr long ANSWER_TIMEOUT_MS = 1000;
// How long the program waits for answers still owed before it gives the
// terminal back, so that none arrives in the shell.
constexpr long ANSWERS_AT_EXIT_MS = 500;

constexpr char STATUS_REPORT_REQUEST[] = "\033[5n";

// ---- State -------------------------------------------------------------------

bool terminal_open = false;
SCREEN* terminal_screen = nullptr;
int output_fd = STDOUT_FILENO;  // our own non-blocking descriptor when it could be opened
int terminated_status = 1;      // the exit status when a termination ends the program at once

struct termios original_termios;
bool have_original_termios = false;

TerminalCapabilities caps = {};
TerminalCanvas canvas = {};
TerminalOutput output = {};
bool too_small = false;      // the request to enlarge the terminal is up instead of the model
bool enlarge_shown = false;  // and has been drawn
const char* bell = nullptr;  // bel
bool ansi_reports = false;   // the terminal speaks ECMA-48: it answers "\e[5n"

bool sounding = false;
bool bell_pending = false;  // a tone came while keys were waiting: rung with the next paint
bool input_gone = false;    // end of input, a hang-up or a read error

// Keys decoded and not yet handed out.
KeyDecoder decoder;
constexpr int KEY_QUEUE_SIZE = 256;
int key_queue[KEY_QUEUE_SIZE];
int key_queue_head = 0;
int key_queue_count = 0;
long last_input_ms = 0;  // when the last bytes came in

// Flow control.
int answers_owed = 0;           // status reports asked for and not yet answered
bool terminal_answers = false;  // it has answered one
long last_paint_ms = -FLOW_WINDOW_MS;
bool paint_put_off = false;
long put_off_since_ms = 0;

// Termination.
volatile sig_atomic_t termination_signal = 0;
volatile sig_atomic_t suspend_requested = 0;
volatile sig_atomic_t resize_pending = 0;
bool can_suspend = false;
int hold_depth = 0;
bool printing = false;                 // inside a present of printed output
bool ending = false;                   // on the way out: output no longer waits for the terminal
bool termination_ended_input = false;  // a wait saw it: the program leaves its own way

sigset_t held_signals;  // blocked except while waiting
sigset_t wait_mask;     // the signal mask while waiting

char crash_restore[512];  // bytes that give the terminal back, for the crash handler
size_t crash_restore_length = 0;

long now_ms() {
  struct timespec t {};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

struct timespec span_of(long ms) {
  if (ms < 0) ms = 0;
  return timespec{ms / 1000, (ms % 1000) * 1000000L};
}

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
    const ssize_t ignored = write(output_fd, crash_restore, crash_restore_length);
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

// Lets the handlers of held signals that are pending run now, outside a wait.
void take_pending_signals() {
  sigset_t pending;
  if (sigpending(&pending) != 0) return;
  bool any = false;
  for (int sig : termination_signals) any = any || sigismember(&pending, sig) == 1;
  any = any || sigismember(&pending, SIGTSTP) == 1 || sigismember(&pending, SIGWINCH) == 1;
  if (!any) return;
  const struct timespec zero {};
  ppoll(nullptr, 0, &zero, &wait_mask);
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

// A descriptor of our own for the terminal, non-blocking: a write that the
// terminal cannot take now fails at once, and the program waits for the
// terminal in ppoll, where signals get through. Opened anew by the
// terminal's name, so the flags of the descriptor shared with the shell stay
// as they are. Standard output where that fails.
int open_output() {
  const char* name = ttyname(STDOUT_FILENO);
  if (name == nullptr) return STDOUT_FILENO;
  const int fd = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return STDOUT_FILENO;
  struct stat ours {
  }, theirs{};
  if (fstat(fd, &ours) != 0 || fstat(STDOUT_FILENO, &theirs) != 0 ||
      ours.st_rdev != theirs.st_rdev) {
    ::close(fd);
    return STDOUT_FILENO;
  }
  return fd;
}

// ---- Output --------------------------------------------------------------------

[[noreturn]] void end_now();

// Sleeps until the terminal takes output again. False when it will not: a
// termination signal came, or the terminal is gone.
bool wait_for_room() {
  for (;;) {
    if (termination_signal != 0) return false;
    struct pollfd out {
      output_fd, POLLOUT, 0
    };
    const int r = ppoll(&out, 1, nullptr, &wait_mask);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (out.revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
    if (out.revents & POLLOUT) return true;
  }
}

void write_to_terminal(const char* bytes, size_t length) {
  bool flushed = false;
  while (length > 0) {
    const ssize_t n = write(output_fd, bytes, length);
    if (n > 0) {
      bytes += n;
      length -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!ending && wait_for_room()) continue;
      // A termination came while the terminal takes nothing. While the
      // program prints as it loads or saves, it ends here (unless a file is
      // being replaced); in the main loop the input has ended and the program
      // leaves through its own way out.
      if (!ending && printing && hold_depth == 0 && !termination_ended_input) end_now();
      // On the way out, what the terminal has not shown yet is dropped, so
      // that it takes the bytes that give it back.
      if (!flushed && termination_signal != 0) {
        tcflush(output_fd, TCOFLUSH);
        flushed = true;
        continue;
      }
      return;
    }
    return;  // the terminal is gone; the next read finds out
  }
}

void load_capabilities() {
  caps.cursor_address = capability("cup");
  caps.cursor_right = capability("cuf");
  caps.cursor_left = capability("cub");
  caps.cursor_left_one = capability("cub1");
  caps.cursor_down = capability("cud");
  caps.cursor_up = capability("cuu");
  caps.cursor_up_one = capability("cuu1");
  caps.cursor_right_one = capability("cuf1");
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
  bell = capability("bel");
  // Cursor addressing in CSI form: a terminal of the ECMA-48 family, which
  // answers a status report request.
  ansi_reports =
      caps.cursor_address != nullptr && std::strncmp(caps.cursor_address, "\033[", 2) == 0;
}

void show_enlarge_request() {
  if (enlarge_shown) return;
  char need[80];
  char have[80];
  std::snprintf(need, sizeof need, "TAVRO needs a terminal of at least %d x %d characters.",
                SCREEN_COLUMNS, SCREEN_ROWS);
  std::snprintf(have, sizeof have, "This one has %d x %d: please enlarge it.", COLS, LINES);
  const char* const lines[] = {need, have};
  render_message(canvas, caps, lines, 2, output);
  output_flush(output);
  enlarge_shown = true;
}

// Sends what the model needs (nothing when the terminal shows it already),
// then a bell that is due. May ask for a status report when this paint
// follows the one before closely.
void paint(const ScreenModel& model, bool may_ask) {
  paint_put_off = false;
  if (too_small) {
    show_enlarge_request();
  } else {
    render_model(canvas, caps, model, output);
  }
  if (bell_pending && bell != nullptr) output_append(output, bell, std::strlen(bell));
  bell_pending = false;
  if (output.length == 0) return;
  const long now = now_ms();
  if (may_ask && ansi_reports && now - last_paint_ms < FLOW_WINDOW_MS) {
    output_append(output, STATUS_REPORT_REQUEST, sizeof STATUS_REPORT_REQUEST - 1);
    ++answers_owed;
  }
  last_paint_ms = now;
  output_flush(output);
}

// Whether a paint now would queue up behind one the terminal has not shown.
bool must_put_off() {
  return terminal_answers && answers_owed > 0;
}

void put_off_paint() {
  if (!paint_put_off) put_off_since_ms = now_ms();
  paint_put_off = true;
}

// After a resize, a resume or a start: curses brings its (empty) screen up
// to date first, so that it has nothing to send later, then the terminal
// shows nothing we know of and everything is drawn anew.
void repaint_everything() {
  wrefresh(stdscr);
  canvas.columns = COLS;
  canvas.lines = LINES;
  too_small = LINES < SCREEN_ROWS || COLS < SCREEN_COLUMNS;
  enlarge_shown = false;
  canvas_forget(canvas);
  paint(screen_model(), false);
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

// ---- Input ---------------------------------------------------------------------

// Keys into the queue; answers to status reports settle what is owed.
void take_event(int event) {
  if (event != TERMINAL_NO_KEY && key_queue_count < KEY_QUEUE_SIZE) {
    key_queue[(key_queue_head + key_queue_count) % KEY_QUEUE_SIZE] = event;
    ++key_queue_count;
  }
  if (decoder.status_replies > 0) {
    terminal_answers = true;
    answers_owed =
        answers_owed > decoder.status_replies ? answers_owed - decoder.status_replies : 0;
    decoder.status_replies = 0;
  }
}

int queue_room() {
  return KEY_QUEUE_SIZE - key_queue_count;
}

// Reads what the terminal has sent, without waiting, and decodes it; then
// ends an escape sequence that the escape delay has run out on. Reads no
// more than the queue can take (a byte gives at most one key).
void read_input() {
  while (!input_gone && queue_room() > 0) {
    struct pollfd in {
      STDIN_FILENO, POLLIN, 0
    };
    const int ready = poll(&in, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    if (in.revents & POLLNVAL) {
      input_gone = true;
      break;
    }
    unsigned char bytes[KEY_QUEUE_SIZE];
    const ssize_t n = read(STDIN_FILENO, bytes, static_cast<size_t>(queue_room()));
    if (n > 0) {
      last_input_ms = now_ms();
      for (ssize_t i = 0; i < n; ++i) take_event(key_decoder_feed(decoder, bytes[i]));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    input_gone = true;  // the end of the input, a hang-up (EIO) or another read error
  }
  if (key_decoder_open(decoder) && now_ms() - last_input_ms >= ESCAPE_DELAY_MS)
    take_event(key_decoder_timeout(decoder));
}

int pop_key() {
  const int key = key_queue[key_queue_head];
  key_queue_head = (key_queue_head + 1) % KEY_QUEUE_SIZE;
  --key_queue_count;
  return key;
}

void drop_queued_keys() {
  key_queue_head = 0;
  key_queue_count = 0;
}

// ---- Waiting -------------------------------------------------------------------

void handle_resize() {
  resize_pending = 0;
  struct winsize size {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    resize_term(size.ws_row, size.ws_col);
  repaint_everything();
}

// Waits for the terminal to answer the status reports still owed, at most
// limit_ms, so that no answer arrives after the terminal was given back.
void collect_answers(long limit_ms) {
  if (answers_owed == 0) return;
  if (!terminal_answers) limit_ms /= 4;
  const long deadline = now_ms() + limit_ms;
  while (answers_owed > 0 && !input_gone) {
    read_input();
    drop_queued_keys();
    const long left = deadline - now_ms();
    if (left <= 0) break;
    struct pollfd in {
      STDIN_FILENO, POLLIN, 0
    };
    const struct timespec limit = span_of(left);
    if (ppoll(&in, 1, &limit, &wait_mask) < 0 && errno != EINTR) break;
  }
}

// Ctrl-Z or SIGTSTP: give the terminal back, stop, and on `fg` take it again.
void suspend_program() {
  suspend_requested = 0;
  if (!can_suspend) return;
  collect_answers(ANSWERS_AT_EXIT_MS);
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

// The input has ended: the terminal is gone, or a termination signal came,
// which from now on the program answers by leaving through its own way.
bool ended() {
  if (termination_signal != 0) termination_ended_input = true;
  return termination_signal != 0 || input_gone;
}

// A paint put off for the terminal goes out once the terminal has answered,
// or once it is taken not to answer any more.
void paint_when_due() {
  if (!paint_put_off) return;
  if (must_put_off() && now_ms() - put_off_since_ms < ANSWER_TIMEOUT_MS) return;
  if (must_put_off()) {
    terminal_answers = false;
    answers_owed = 0;
  }
  paint(screen_model(), true);
}

// One sleep of the waits below: until the terminal sends something (when
// the key queue has room), a signal, or the nearest of deadline_ms (< 0:
// none), the end of an open escape sequence and a put-off paint's limit.
void sleep_once(long deadline_ms) {
  long wake = deadline_ms;
  auto sooner = [&](long at) {
    if (wake < 0 || at < wake) wake = at;
  };
  if (key_decoder_open(decoder)) sooner(last_input_ms + ESCAPE_DELAY_MS);
  if (paint_put_off) sooner(put_off_since_ms + ANSWER_TIMEOUT_MS);
  struct pollfd in {
    STDIN_FILENO, POLLIN, 0
  };
  const bool listen = queue_room() > 0;
  struct timespec limit {};
  if (wake >= 0) limit = span_of(wake - now_ms());
  const int r =
      ppoll(listen ? &in : nullptr, listen ? 1 : 0, wake >= 0 ? &limit : nullptr, &wait_mask);
  if (r < 0 && errno != EINTR) input_gone = true;
}

// ---- Ending ----------------------------------------------------------------------

void close_at_exit() {
  close_terminal();
}

// A termination while the program loads or saves: the program keeps what
// it has not saved, the terminal is given back with the last screen, and the
// program ends.
[[noreturn]] void end_now() {
  ending = true;
  output.length = 0;  // whatever was on its way is dropped
  console_work_before_ending();  // the program keeps its unsaved logs
  close_terminal();
  std::exit(terminated_status);
}

// A termination that came outside a wait ends the program here, unless a
// section holds it back.
void end_if_terminated() {
  take_pending_signals();
  if (termination_signal != 0 && hold_depth == 0 && !ending && !termination_ended_input) end_now();
}

}  // namespace

// ---- The terminal's life -----------------------------------------------------------

bool open_terminal(int status_when_terminated) {
  if (terminal_open) return true;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "tavro: standard input and output must be a terminal\n");
    return false;
  }
  terminated_status = status_when_terminated;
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
  keypad(stdscr, TRUE);  // the keypad in application mode: decoded as the keys it stands for
  intrflush(stdscr, FALSE);
  leaveok(stdscr, TRUE);
  typeahead(-1);
  curs_set(0);
  load_capabilities();
  if (caps.cursor_address == nullptr || caps.clear_screen == nullptr) {
    endwin();
    const char* term = std::getenv("TERM");
    std::fprintf(stderr, "tavro: the terminal (TERM=%s) cannot place the cursor\n",
                 term ? term : "");
    return false;
  }
  output_fd = open_output();
  key_decoder_reset(decoder);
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
  if (termination_signal == 0 && !input_gone) collect_answers(ANSWERS_AT_EXIT_MS);
  ending = true;
  terminal_open = false;
  hand_back_to_curses();
  endwin();
  remove_crash_handlers();
  render_last_screen(caps, screen_model(), output);
  output_flush(output);
  if (output_fd != STDOUT_FILENO) ::close(output_fd);
  output_fd = STDOUT_FILENO;
  // The termination handlers stay: a signal that comes now only sets a flag,
  // and the program ends with its own status.
}

// ---- The console's backend ---------------------------------------------------------

// With the terminal not open (a command of the same executable runs) the
// console's output, tones and pauses do nothing and the input has ended at
// once, so that nothing can wait for a key or take the terminal over.
void backend_present(const ScreenModel& model, Showing why) {
  if (!terminal_open) return;
  if (why == Showing::PRINTED) {
    end_if_terminated();
    printing = true;
    paint(model, false);
    printing = false;
    return;
  }
  read_input();  // answers that have come in
  if (why == Showing::BEFORE_WAIT && must_put_off()) {
    put_off_paint();
    return;
  }
  paint(model, why == Showing::BEFORE_WAIT);
}

int backend_next_key() {
  if (!terminal_open) return BACKEND_INPUT_ENDED;
  for (;;) {
    handle_requests();
    if (ended()) return BACKEND_INPUT_ENDED;
    read_input();
    while (key_queue_count > 0) {
      const int key = pop_key();
      if (key == TERMINAL_KEY_SUSPEND) {
        suspend_program();
        continue;
      }
      // The user cannot see what a key would act on while the request to
      // enlarge the terminal is up: such keys are dropped.
      if (too_small) continue;
      return key;
    }
    if (input_gone) return BACKEND_INPUT_ENDED;
    // Nothing to hand out: the screen shows the model before the wait (a
    // paint put off for the terminal goes out once it has caught up).
    if (paint_put_off) {
      paint_when_due();
    } else {
      paint(screen_model(), false);
    }
    sleep_once(-1);
  }
}

bool backend_key_waiting() {
  if (!terminal_open) return false;
  read_input();
  return key_queue_count > 0;
}

void backend_drop_waiting_keys() {
  if (!terminal_open) return;
  read_input();
  drop_queued_keys();
  key_decoder_forget_current(decoder);
}

void backend_tone(int hz) {
  if (!terminal_open) return;
  if (hz <= 0) {
    sounding = false;
    return;
  }
  if (sounding) return;  // a sweep is one sound: one bell
  sounding = true;
  // What the bell is about is on the screen first. In a burst of keys the
  // bell waits for the paint after it: several tones ring once.
  bell_pending = true;
  if (!backend_key_waiting()) paint(screen_model(), false);
}

void backend_sleep(int ms) {
  if (!terminal_open || ms <= 0) return;
  const long deadline = now_ms() + ms;
  for (;;) {
    handle_requests();
    if (ended()) return;
    read_input();
    // A terminal's bell has no length: while keys wait, the pauses of a
    // tone are cut short, so that held keys do not fall behind.
    if (sounding && key_queue_count > 0) return;
    paint_when_due();
    if (now_ms() >= deadline) return;
    sleep_once(deadline);
  }
}

void backend_hold_termination(bool hold) {
  if (!terminal_open) return;
  if (hold) {
    ++hold_depth;
    return;
  }
  if (hold_depth > 0) --hold_depth;
  if (hold_depth == 0) end_if_terminated();
}
