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
// ends it. When to paint is decided in one place, the paint policy
// (paint_policy.h): a burst of keys costs one paint, after its last key; and
// so that output never queues up behind the keys on a slow link, paints that
// follow each other closely ask the terminal for a status report ("\e[5n");
// until it answers, the next paint is put off (keys go on being handled), so
// at most one paint is on its way.
//
// The state is kept in a few records: the session, the input (decoder and
// key queue), the output and its flow control, the signals, and the screen
// as last painted (with the console's model, as it was last presented).
//
// Signals. The handlers of the termination signals, of Ctrl-Z's SIGTSTP, of
// SIGWINCH and of SIGCONT (the program runs on after a stop, however it was
// stopped: the terminal is taken back and repainted) only set a flag. These signals are held back
// (blocked) all the time except while the program waits (for a key, a pause or the terminal),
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
#include "core/cp437.h"
#include "terminal/paint_policy.h"
#include "terminal/terminal_keys.h"
#include "terminal/terminal_render.h"

namespace {

// How long the program waits for answers still owed before it gives the
// terminal back, so that none arrives in the shell.
constexpr long ANSWERS_AT_EXIT_MS = 500;

constexpr char STATUS_REPORT_REQUEST[] = "\033[5n";
// Bracketed paste: the terminal marks a paste, so that its line ends are not
// taken for Enter. Turned on while the program has the terminal.
constexpr char PASTE_MARKS_ON[] = "\033[?2004h";
constexpr char PASTE_MARKS_OFF[] = "\033[?2004l";

// ---- State -------------------------------------------------------------------

// The terminal as the program holds it.
struct Session {
  bool open = false;
  SCREEN* curses = nullptr;
};

// The keys: the bytes the terminal sent, decoded, and the keys not yet
// handed out.
constexpr int KEY_QUEUE_SIZE = 256;
struct Input {
  KeyDecoder decoder = {};
  int queue[KEY_QUEUE_SIZE] = {};
  int head = 0;
  int count = 0;
  long last_bytes_ms = 0;  // when the last bytes came in
  bool gone = false;       // end of input, a hang-up or a read error
};

// The way to the terminal: what it understands, the bytes on their way, the
// bell, and the flow control that keeps paints from queueing up.
struct OutputFlow {
  int fd = STDOUT_FILENO;  // our own non-blocking descriptor when it could be opened
  TerminalCapabilities caps = {};
  TerminalOutput bytes = {};
  const char* bell = nullptr;  // bel
  bool ansi_reports = false;   // the terminal speaks ECMA-48: it answers "\e[5n"
  bool sounding = false;
  bool bell_pending = false;      // a tone came while keys were waiting: rung with the next paint
  bool question_up = false;       // a question was shown and has not had its key yet
  int answers_owed = 0;           // status reports asked for and not yet answered
  bool terminal_answers = false;  // it has answered one
  long last_paint_ms = -FLOW_WINDOW_MS;
  bool paint_put_off = false;
  long put_off_since_ms = 0;
};

// The signals the program handles, and how a termination ends it.
struct Signals {
  volatile sig_atomic_t termination = 0;  // the termination signal that came
  volatile sig_atomic_t suspend_requested = 0;
  volatile sig_atomic_t resize_pending = 0;
  volatile sig_atomic_t continued = 0;  // SIGCONT: the program ran on after a stop
  bool can_suspend = false;
  int hold_depth = 0;
  bool printing = false;                 // inside a present of printed output
  bool ending = false;                   // on the way out: output no longer waits for the terminal
  bool termination_ended_input = false;  // a wait saw it: the program leaves its own way
  ExitStatus terminated_status =
      ExitStatus::NOT_ALL_DONE;  // the exit status when a termination ends the program at once
  sigset_t held = {};            // blocked except while waiting
  sigset_t wait_mask = {};       // the signal mask while waiting
  struct termios original_modes = {};
  bool have_original_modes = false;
  char crash_restore[512] = {};  // bytes that give the terminal back, for the crash handler
  size_t crash_restore_length = 0;
};

// What the terminal shows, as far as the program knows, and what it is to show.
struct PaintedScreen {
  TerminalCanvas canvas = {};
  const ScreenModel* model = nullptr;  // the console's model, as it was last presented
  bool too_small = false;      // the request to enlarge the terminal is up instead of the model
  bool enlarge_shown = false;  // and has been drawn
};

Session session;
Input input;
OutputFlow flow;
Signals signals;
PaintedScreen painted;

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
  signals.termination = sig;
}
void on_suspend(int) {
  signals.suspend_requested = 1;
}
void on_resize(int) {
  signals.resize_pending = 1;
}
void on_continue(int) {
  signals.continued = 1;
}

void on_crash(int sig) {
  if (signals.crash_restore_length > 0) {
    const ssize_t ignored = write(flow.fd, signals.crash_restore, signals.crash_restore_length);
    (void)ignored;
  }
  if (signals.have_original_modes) tcsetattr(STDIN_FILENO, TCSANOW, &signals.original_modes);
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
  sigemptyset(&signals.held);
  for (int sig : termination_signals) {
    // A hang-up or interrupt that the caller chose to ignore (nohup, a
    // background job) stays ignored; the end of input is still noticed.
    if (sig != SIGTERM && signal_ignored(sig)) continue;
    set_handler(sig, on_termination, 0);
    sigaddset(&signals.held, sig);
  }
  // Without job control (the shell ignores SIGTSTP for us) Ctrl-Z does nothing.
  signals.can_suspend = !signal_ignored(SIGTSTP);
  if (signals.can_suspend) {
    set_handler(SIGTSTP, on_suspend, 0);
    sigaddset(&signals.held, SIGTSTP);
  }
  set_handler(SIGWINCH, on_resize, 0);
  sigaddset(&signals.held, SIGWINCH);
  // However the program was stopped (Ctrl-Z is handled below; SIGSTOP or a
  // stop signal from elsewhere is not), it takes the terminal back when it
  // runs on.
  set_handler(SIGCONT, on_continue, 0);
  sigaddset(&signals.held, SIGCONT);

  sigset_t before;
  sigprocmask(SIG_BLOCK, &signals.held, &before);
  signals.wait_mask = before;
  for (int sig : termination_signals) sigdelset(&signals.wait_mask, sig);
  sigdelset(&signals.wait_mask, SIGTSTP);
  sigdelset(&signals.wait_mask, SIGWINCH);
  sigdelset(&signals.wait_mask, SIGCONT);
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
  any = any || sigismember(&pending, SIGTSTP) == 1 || sigismember(&pending, SIGWINCH) == 1 ||
        sigismember(&pending, SIGCONT) == 1;
  if (!any) return;
  const struct timespec zero {};
  ppoll(nullptr, 0, &zero, &signals.wait_mask);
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
  if (signals.crash_restore_length + n >= sizeof signals.crash_restore) return;
  std::memcpy(signals.crash_restore + signals.crash_restore_length, s, n);
  signals.crash_restore_length += n;
}

void prepare_crash_restore() {
  signals.crash_restore_length = 0;
  append_restore("sgr0");
  append_restore("cnorm");
  append_restore("rmkx");
  append_restore("rmcup");
  if (flow.ansi_reports &&
      signals.crash_restore_length + sizeof PASTE_MARKS_OFF < sizeof signals.crash_restore) {
    std::memcpy(signals.crash_restore + signals.crash_restore_length, PASTE_MARKS_OFF,
                sizeof PASTE_MARKS_OFF - 1);
    signals.crash_restore_length += sizeof PASTE_MARKS_OFF - 1;
  }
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
    if (signals.termination != 0) return false;
    struct pollfd out {
      flow.fd, POLLOUT, 0
    };
    const int r = ppoll(&out, 1, nullptr, &signals.wait_mask);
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
    const ssize_t n = write(flow.fd, bytes, length);
    if (n > 0) {
      bytes += n;
      length -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!signals.ending && wait_for_room()) continue;
      // A termination came while the terminal takes nothing. While the
      // program prints as it loads or saves, it ends here (unless a file is
      // being replaced); in the main loop the input has ended and the program
      // leaves through its own way out.
      if (!signals.ending && signals.printing && signals.hold_depth == 0 &&
          !signals.termination_ended_input)
        end_now();
      // On the way out, what the terminal has not shown yet is dropped, so
      // that it takes the bytes that give it back.
      if (!flushed && signals.termination != 0) {
        tcflush(flow.fd, TCOFLUSH);
        flushed = true;
        continue;
      }
      return;
    }
    return;  // the terminal is gone; the next read finds out
  }
}

void load_capabilities() {
  flow.caps.cursor_address = capability("cup");
  flow.caps.cursor_right = capability("cuf");
  flow.caps.cursor_left = capability("cub");
  flow.caps.cursor_left_one = capability("cub1");
  flow.caps.cursor_down = capability("cud");
  flow.caps.cursor_up = capability("cuu");
  flow.caps.cursor_up_one = capability("cuu1");
  flow.caps.cursor_right_one = capability("cuf1");
  // A line feed as "cursor down" moves straight down only while the
  // terminal does not add a carriage return to it (curses' nonl turns that
  // off; checked, not assumed).
  flow.caps.cursor_down_one = capability("cud1");
  struct termios modes {};
  if (flow.caps.cursor_down_one != nullptr && std::strcmp(flow.caps.cursor_down_one, "\n") == 0 &&
      (tcgetattr(STDOUT_FILENO, &modes) != 0 || (modes.c_oflag & ONLCR) != 0))
    flow.caps.cursor_down_one = nullptr;
  flow.caps.carriage_return = capability("cr");
  flow.caps.clear_screen = capability("clear");
  flow.caps.reset_attributes = capability("sgr0");
  flow.caps.set_foreground = capability("setaf");
  flow.caps.set_background = capability("setab");
  flow.caps.bold = capability("bold");
  flow.caps.blink = capability("blink");
  flow.caps.reverse = capability("rev");
  flow.caps.margins_off = capability("rmam");
  flow.caps.margins_on = capability("smam");
  flow.caps.colours = (has_colors() && start_color() == OK) ? COLORS : 0;
  flow.caps.back_colour_erase = tigetflag("bce") > 0;
  flow.caps.corner_scrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  finish_capabilities(flow.caps);
  flow.bytes.drain = write_to_terminal;
  flow.bell = capability("bel");
  // Cursor addressing in CSI form: a terminal of the ECMA-48 family, which
  // answers a status report request.
  flow.ansi_reports = flow.caps.cursor_address != nullptr &&
                      std::strncmp(flow.caps.cursor_address, "\033[", 2) == 0;
}

void show_enlarge_request() {
  if (painted.enlarge_shown) return;
  char need[80];
  char have[80];
  std::snprintf(need, sizeof need, "TAVRO needs a terminal of at least %d x %d characters.",
                SCREEN_COLUMNS, SCREEN_ROWS);
  std::snprintf(have, sizeof have, "This one has %d x %d: please enlarge it.", COLS, LINES);
  const char* const lines[] = {need, have};
  render_message(painted.canvas, flow.caps, lines, 2, flow.bytes);
  output_flush(flow.bytes);
  painted.enlarge_shown = true;
}

// Sends what the model needs (nothing when the terminal shows it already),
// then a bell that is due, and asks for a status report when told to.
void paint(bool ask_report) {
  flow.paint_put_off = false;
  if (painted.too_small) {
    show_enlarge_request();
  } else if (painted.model != nullptr) {
    render_model(painted.canvas, flow.caps, *painted.model, flow.bytes);
  }
  if (flow.bell_pending && flow.bell != nullptr)
    output_append(flow.bytes, flow.bell, std::strlen(flow.bell));
  flow.bell_pending = false;
  if (flow.bytes.length == 0) return;
  if (ask_report) {
    output_append(flow.bytes, STATUS_REPORT_REQUEST, sizeof STATUS_REPORT_REQUEST - 1);
    ++flow.answers_owed;
  }
  flow.last_paint_ms = now_ms();
  output_flush(flow.bytes);
}

PaintState paint_state() {
  PaintState state{};
  state.keys_waiting = input.count > 0;
  state.question_up = flow.question_up;
  state.ansi_reports = flow.ansi_reports;
  state.terminal_answers = flow.terminal_answers;
  state.answers_owed = flow.answers_owed;
  state.last_paint_ms = flow.last_paint_ms;
  state.put_off = flow.paint_put_off;
  state.put_off_since_ms = flow.put_off_since_ms;
  return state;
}

// Paints, puts the paint off or does nothing, as the paint policy decides.
void paint_for(PaintReason reason) {
  const long now = now_ms();
  const PaintDecision decision = decide_paint(paint_state(), reason, now);
  if (decision.stop_owing_answers) {
    flow.terminal_answers = false;
    flow.answers_owed = 0;
  }
  switch (decision.action) {
    case PaintAction::NONE:
      return;
    case PaintAction::PUT_OFF:
      if (!flow.paint_put_off) flow.put_off_since_ms = now;
      flow.paint_put_off = true;
      return;
    case PaintAction::PAINT:
      paint(decision.ask_report);
      return;
  }
}

// After a resize, a resume or a start: curses brings its (empty) screen up
// to date first, so that it has nothing to send later, then the terminal
// shows nothing we know of and everything is drawn anew.
void repaint_everything() {
  wrefresh(stdscr);
  painted.canvas.columns = COLS;
  painted.canvas.lines = LINES;
  painted.too_small = LINES < SCREEN_ROWS || COLS < SCREEN_COLUMNS;
  painted.enlarge_shown = false;
  canvas_forget(painted.canvas);
  paint_for(PaintReason::REPAINT);
}

// Pastes marked, on a terminal of the ECMA-48 family (others would show the
// request).
void mark_pastes(bool on) {
  if (!flow.ansi_reports) return;
  const char* request = on ? PASTE_MARKS_ON : PASTE_MARKS_OFF;
  output_append(flow.bytes, request, std::strlen(request));
}

// Before curses takes the terminal back: pastes unmarked, normal attributes,
// and the cursor where curses puts it (curses never saw our drawing, so it
// is told).
void hand_back_to_curses() {
  mark_pastes(false);
  render_leave(painted.canvas, flow.caps, flow.bytes);
  output_flush(flow.bytes);
  mvcur(-1, -1, LINES - 1, 0);
  std::fflush(stdout);
  canvas_forget(painted.canvas);
}

// ---- Input ---------------------------------------------------------------------

// Keys into the queue; answers to status reports settle what is owed.
void take_event(int event) {
  if (event != TERMINAL_NO_KEY && input.count < KEY_QUEUE_SIZE) {
    input.queue[(input.head + input.count) % KEY_QUEUE_SIZE] = event;
    ++input.count;
  }
  if (input.decoder.status_replies > 0) {
    flow.terminal_answers = true;
    flow.answers_owed = flow.answers_owed > input.decoder.status_replies
                            ? flow.answers_owed - input.decoder.status_replies
                            : 0;
    input.decoder.status_replies = 0;
  }
}

int queue_room() {
  return KEY_QUEUE_SIZE - input.count;
}

// Reads what the terminal has sent, without waiting, and decodes it; then
// ends an escape sequence that the escape delay has run out on. Reads no
// more than the queue can take (a byte gives at most one key).
void read_input() {
  while (!input.gone && queue_room() > 0) {
    struct pollfd in {
      STDIN_FILENO, POLLIN, 0
    };
    const int ready = poll(&in, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    if (in.revents & POLLNVAL) {
      input.gone = true;
      break;
    }
    unsigned char bytes[KEY_QUEUE_SIZE];
    const ssize_t n = read(STDIN_FILENO, bytes, static_cast<size_t>(queue_room()));
    if (n > 0) {
      input.last_bytes_ms = now_ms();
      for (ssize_t i = 0; i < n; ++i) take_event(key_decoder_feed(input.decoder, bytes[i]));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    input.gone = true;  // the end of the input, a hang-up (EIO) or another read error
  }
  const int patience = key_decoder_wait_ms(input.decoder);
  if (patience >= 0 && now_ms() - input.last_bytes_ms >= patience)
    take_event(key_decoder_timeout(input.decoder));
}

int pop_key() {
  const int key = input.queue[input.head];
  input.head = (input.head + 1) % KEY_QUEUE_SIZE;
  --input.count;
  return key;
}

void drop_queued_keys() {
  input.head = 0;
  input.count = 0;
}

// ---- Waiting -------------------------------------------------------------------

void handle_resize() {
  signals.resize_pending = 0;
  struct winsize size {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    resize_term(size.ws_row, size.ws_col);
  repaint_everything();
}

// Waits for the terminal to answer the status reports still owed, at most
// limit_ms, so that no answer arrives after the terminal was given back.
void collect_answers(long limit_ms) {
  if (flow.answers_owed == 0) return;
  if (!flow.terminal_answers) limit_ms /= 4;
  const long deadline = now_ms() + limit_ms;
  while (flow.answers_owed > 0 && !input.gone) {
    read_input();
    drop_queued_keys();
    const long left = deadline - now_ms();
    if (left <= 0) break;
    struct pollfd in {
      STDIN_FILENO, POLLIN, 0
    };
    const struct timespec limit = span_of(left);
    if (ppoll(&in, 1, &limit, &signals.wait_mask) < 0 && errno != EINTR) break;
  }
}

// After the terminal was given back: the program's modes again (doupdate
// restores them), pastes marked, and the screen drawn anew at the size it
// may have meanwhile.
void take_back_terminal() {
  mark_pastes(true);
  handle_resize();
  // The continuation that ended our own stop needs nothing more.
  take_pending_signals();
  signals.continued = 0;
}

// Ctrl-Z or SIGTSTP: give the terminal back, stop, and on `fg` take it again.
void suspend_program() {
  signals.suspend_requested = 0;
  if (!signals.can_suspend) return;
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
  take_back_terminal();
}

// Running on after a stop that did not come through Ctrl-Z (SIGSTOP, say):
// meanwhile the shell had the terminal and set its own modes. Curses gives
// it back and takes it again, which restores the program's modes, keypad
// and screen, and everything is drawn anew.
void run_on_after_stop() {
  signals.continued = 0;
  hand_back_to_curses();
  endwin();
  take_back_terminal();
}

// Resize, suspension and continuation requests that came in with a signal.
void handle_requests() {
  if (signals.resize_pending) handle_resize();
  if (signals.suspend_requested) suspend_program();
  if (signals.continued) run_on_after_stop();
}

// The input has ended: the terminal is gone, or a termination signal came,
// which from now on the program answers by leaving through its own way.
bool ended() {
  if (signals.termination != 0) signals.termination_ended_input = true;
  return signals.termination != 0 || input.gone;
}

// One sleep of the waits below: until the terminal sends something (when
// the key queue has room), a signal, or the nearest of deadline_ms (< 0:
// none), the end of an open escape sequence and a put-off paint's limit.
void sleep_once(long deadline_ms) {
  long wake = deadline_ms;
  auto sooner = [&](long at) {
    if (wake < 0 || at < wake) wake = at;
  };
  const int patience = key_decoder_wait_ms(input.decoder);
  if (patience >= 0) sooner(input.last_bytes_ms + patience);
  const long paint_deadline = paint_deadline_ms(paint_state());
  if (paint_deadline >= 0) sooner(paint_deadline);
  struct pollfd in {
    STDIN_FILENO, POLLIN, 0
  };
  const bool listen = queue_room() > 0;
  struct timespec limit {};
  if (wake >= 0) limit = span_of(wake - now_ms());
  const int r = ppoll(listen ? &in : nullptr, listen ? 1 : 0, wake >= 0 ? &limit : nullptr,
                      &signals.wait_mask);
  if (r < 0 && errno != EINTR) input.gone = true;
}

// ---- Ending ----------------------------------------------------------------------

void close_at_exit() {
  close_terminal();
}

// A termination while the program loads or saves: the program keeps what
// it has not saved, the terminal is given back with the last screen, and the
// program ends.
[[noreturn]] void end_now() {
  signals.ending = true;
  flow.bytes.length = 0;         // whatever was on its way is dropped
  console_work_before_ending();  // the program keeps its unsaved logs
  close_terminal();
  std::exit(exit_status_of(signals.terminated_status));
}

// A termination that came outside a wait ends the program here, unless a
// section holds it back.
void end_if_terminated() {
  take_pending_signals();
  if (signals.termination != 0 && signals.hold_depth == 0 && !signals.ending &&
      !signals.termination_ended_input)
    end_now();
}

}  // namespace

// ---- The terminal's life -----------------------------------------------------------

bool open_terminal(ExitStatus status_when_terminated) {
  if (session.open) return true;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "tavro: standard input and output must be a terminal\n");
    return false;
  }
  signals.terminated_status = status_when_terminated;
  choose_locale();
  signals.have_original_modes = tcgetattr(STDIN_FILENO, &signals.original_modes) == 0;
  install_signal_handlers();

  session.curses = newterm(nullptr, stdout, stdin);
  if (session.curses == nullptr) {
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
  if (flow.caps.cursor_address == nullptr || flow.caps.clear_screen == nullptr) {
    endwin();
    const char* term = std::getenv("TERM");
    std::fprintf(stderr, "tavro: the terminal (TERM=%s) cannot place the cursor\n",
                 term ? term : "");
    return false;
  }
  flow.fd = open_output();
  key_decoder_reset(input.decoder);
  prepare_crash_restore();
  install_crash_handlers();
  mark_pastes(true);

  session.open = true;
  // Until the console first presents its model, the screen shows it as it
  // is now (blank, at start).
  painted.model = &screen_model();
  static bool at_exit_registered = false;
  if (!at_exit_registered) at_exit_registered = std::atexit(close_at_exit) == 0;
  repaint_everything();
  return true;
}

void close_terminal() {
  if (!session.open) return;
  if (signals.termination == 0 && !input.gone) collect_answers(ANSWERS_AT_EXIT_MS);
  signals.ending = true;
  session.open = false;
  hand_back_to_curses();
  endwin();
  remove_crash_handlers();
  if (painted.model != nullptr) render_last_screen(flow.caps, *painted.model, flow.bytes);
  output_flush(flow.bytes);
  if (flow.fd != STDOUT_FILENO) ::close(flow.fd);
  flow.fd = STDOUT_FILENO;
  // The termination handlers stay: a signal that comes now only sets a flag,
  // and the program ends with its own status.
}

// ---- The console's backend ---------------------------------------------------------

// With the terminal not open (a command of the same executable runs) the
// console's output, tones and pauses do nothing and the input has ended at
// once, so that nothing can wait for a key or take the terminal over.
void backend_present(const ScreenModel& model, Showing why) {
  if (!session.open) return;
  painted.model = &model;
  if (why == Showing::PRINTED) {
    end_if_terminated();
    signals.printing = true;
    paint_for(PaintReason::PRINTED);
    signals.printing = false;
    return;
  }
  read_input();  // keys and answers that have come in
  if (why == Showing::QUESTION) {
    paint_for(PaintReason::QUESTION);
    flow.question_up = true;
    return;
  }
  paint_for(PaintReason::BEFORE_WAIT);
}

int backend_next_key() {
  if (!session.open) return BACKEND_INPUT_ENDED;
  for (;;) {
    handle_requests();
    if (ended()) return BACKEND_INPUT_ENDED;
    read_input();
    while (input.count > 0) {
      const int key = pop_key();
      if (key == TERMINAL_KEY_SUSPEND) {
        suspend_program();
        continue;
      }
      // The user cannot see what a key would act on while the request to
      // enlarge the terminal is up: such keys are dropped.
      if (painted.too_small) continue;
      flow.question_up = false;
      return key;
    }
    if (input.gone) return BACKEND_INPUT_ENDED;
    // Nothing to hand out: the screen shows the model before the wait (a
    // paint put off for the terminal goes out once it has caught up).
    paint_for(PaintReason::KEY_WAIT);
    sleep_once(-1);
  }
}

bool backend_key_waiting() {
  if (!session.open) return false;
  read_input();
  return input.count > 0;
}

void backend_drop_waiting_keys() {
  if (!session.open) return;
  // What the terminal has sent so far goes through the decoder (so that a
  // sequence is never taken apart) and is dropped, as long as more comes.
  bool dropped;
  do {
    read_input();
    dropped = input.count > 0;
    drop_queued_keys();
  } while (dropped && !input.gone);
}

void backend_tone(int hz) {
  if (!session.open) return;
  if (hz <= 0) {
    flow.sounding = false;
    return;
  }
  if (flow.sounding) return;  // a sweep is one sound: one bell
  flow.sounding = true;
  // What the bell is about is on the screen first. In a burst of keys the
  // bell waits for the paint after it: several tones ring once.
  flow.bell_pending = true;
  read_input();
  paint_for(PaintReason::TONE);
}

void backend_sleep(int ms) {
  if (!session.open || ms <= 0) return;
  const long deadline = now_ms() + ms;
  for (;;) {
    handle_requests();
    if (ended()) return;
    read_input();
    // A terminal's bell has no length: while keys wait, the pauses of a
    // tone are cut short, so that held keys do not fall behind.
    if (flow.sounding && input.count > 0) return;
    paint_for(PaintReason::PAUSE);
    if (now_ms() >= deadline) return;
    sleep_once(deadline);
  }
}

void backend_hold_termination(bool hold) {
  if (!session.open) return;
  if (hold) {
    ++signals.hold_depth;
    return;
  }
  if (signals.hold_depth > 0) --signals.hold_depth;
  if (signals.hold_depth == 0) end_if_terminated();
}
