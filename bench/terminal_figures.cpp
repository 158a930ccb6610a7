// Terminal figures: runs the real tavro binary in an 80x25 pseudo-terminal on
// a scratch copy of the sample logbook, sends it keys and measures what a
// user's terminal sees: the bytes written for a cursor step, a row slide,
// leaving the editor and a full redraw (each beside the number of screen
// cells that actually changed), the CPU used while the program waits idle,
// and on two logs of 100 dives its peak resident memory and the time it
// takes to reach the logbook screen beyond its one-second start-up pause.
//
// The changed cells are counted on the tests' terminal emulator (libvterm,
// tests/support/terminal_emulator.h), which is fed everything the program
// writes and answers its status reports as a real terminal does. Not a test: nothing here fails a
// build. Run it from the build directory:
//
//   bench/terminal_figures [--term NAME] [--screens]
//
// --term sets TERM for the program (default xterm-256color); --screens
// prints the emulated screen after every measured step, --bytes the bytes
// written for it (escapes shown as \e).

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

#ifndef TAVRO_BINARY
#error "TAVRO_BINARY must name the tavro executable"
#endif
#ifndef TAVRO_SAMPLE_DIR
#error "TAVRO_SAMPLE_DIR must name the sample logbook directory"
#endif

#include "tests/support/pty_terminal.h"

namespace {

using namespace pty_terminal;
namespace fs = std::filesystem;

// The bytes the terminal sends for a key: the terminfo string of TERM (as
// tput tells it; these are the strings of the keypad mode that curses turns
// on), or else what an xterm sends.
std::string key_string(const std::string& term, const char* capability, const char* xterm) {
  const std::string command = "tput -T '" + term + "' " + capability + " 2>/dev/null";
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[64];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, got);
    if (pclose(p) != 0) out.clear();
  }
  return out.empty() ? std::string(xterm) : out;
}

// CPU time the process has used, in milliseconds: the scheduler's own
// nanosecond account of every thread where the kernel keeps it, else the
// clock-tick figures of /proc/PID/stat.
struct CpuTime {
  double ms = -1;
  const char* source = "nowhere";
};

CpuTime cpu_time(pid_t pid) {
  const std::string task_dir = "/proc/" + std::to_string(pid) + "/task";
  double total_ns = 0;
  bool found = false;
  if (DIR* dir = opendir(task_dir.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      const std::string path = task_dir + "/" + entry->d_name + "/schedstat";
      if (FILE* f = std::fopen(path.c_str(), "r")) {
        unsigned long long run_ns = 0;
        if (std::fscanf(f, "%llu", &run_ns) == 1) {
          total_ns += static_cast<double>(run_ns);
          found = true;
        }
        std::fclose(f);
      }
    }
    closedir(dir);
  }
  if (found) return {total_ns / 1e6, "/proc/PID/task/*/schedstat, in ns"};
  const std::string stat_path = "/proc/" + std::to_string(pid) + "/stat";
  FILE* f = std::fopen(stat_path.c_str(), "r");
  if (f == nullptr) return {};
  char line[1024] = {};
  const bool read_ok = std::fgets(line, sizeof line, f) != nullptr;
  std::fclose(f);
  if (!read_ok) return {};
  const char* after_name = std::strrchr(line, ')');
  if (after_name == nullptr) return {};
  unsigned long utime = 0, stime = 0;
  // Fields after the name: state, then 10 numbers, then utime and stime.
  if (std::sscanf(after_name + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime,
                  &stime) != 2)
    return {};
  return {(utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK)),
          "/proc/PID/stat, in clock ticks"};
}

bool logbook_screen_shown(const EmulatedTerminal& t, const std::string& first_diver) {
  return t.text(0, 0, 1) != "╔" &&
         t.text(1, 2, static_cast<int>(first_diver.size())) == first_diver;
}

void print_bytes(const std::string& bytes, const char* title) {
  std::printf("---- %s: %zu bytes\n", title, bytes.size());
  std::string line;
  for (unsigned char c : bytes) {
    if (c == 0x1B) {
      if (!line.empty()) std::printf("%s\n", line.c_str());
      line = "\\e";
    } else if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      line += hex;
    } else {
      line += static_cast<char>(c);
    }
  }
  if (!line.empty()) std::printf("%s\n", line.c_str());
}

void print_screen(const EmulatedTerminal& t, const char* title) {
  std::printf("---- %s\n", title);
  for (int y = 0; y < ROWS; ++y) std::printf("|%s\n", t.row_text(y).c_str());
}

struct Figure {
  std::string what;
  long bytes;
  int cells;
};

std::string first_diver_of(const fs::path& sample) {
  FILE* f = std::fopen((sample / "tavro.cfg").c_str(), "r");
  if (f == nullptr) return {};
  char token[4][64] = {};
  const int got = std::fscanf(f, "%63s %63s %63s %63s", token[0], token[1], token[2], token[3]);
  std::fclose(f);
  return got == 4 ? std::string(token[3]) : std::string();
}

struct StartUp {
  bool reached = false;
  double beyond_pause_ms = 0;  // start to the last byte of the logbook screen, less 1000 ms
  long logbook_bytes = 0;      // written after the pause
  int logbook_cells = 0;       // cells changed by them
};

// Follows the start-up screen, the pause and the first paint of the logbook.
StartUp wait_for_logbook(Run& run, const std::string& first_diver) {
  StartUp result;
  Screen before_logbook{};
  bool in_pause = false;
  for (double give_up = run.started_ms + 15000; now_ms() < give_up && !run.ended;) {
    const long got = drain(run, 200, 100);
    if (got == 0 && !in_pause && run.total_bytes > 0) {
      in_pause = true;  // the start-up screen is complete; the pause runs
      before_logbook = run.terminal.screen();
    } else if (got > 0 && in_pause) {
      result.logbook_bytes += got;
    }
    if (logbook_screen_shown(run.terminal, first_diver)) {
      result.logbook_bytes += drain(run, 0, 300);
      result.reached = true;
      break;
    }
  }
  result.beyond_pause_ms = run.last_output_ms - run.started_ms - 1000.0;
  result.logbook_cells = changed_cells(before_logbook, run.terminal.screen());
  return result;
}

// Quits without saving (Esc, then Y) and collects the exit status and the
// resource use of the whole run.
int quit(Run& run, rusage& usage) {
  send(run, "\033");
  drain(run, 3000, 250);
  send(run, "y");
  for (double give_up = now_ms() + 5000; !run.ended && now_ms() < give_up;) drain(run, 500, 500);
  if (!run.ended) kill(run.pid, SIGKILL);
  int wait_status = 0;
  int status = -1;
  if (wait4(run.pid, &wait_status, 0, &usage) == run.pid)
    status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  run.pid = -1;
  close(run.fd);
  run.fd = -1;
  return status;
}

bool copy_sample(const fs::path& sample, fs::path& scratch) {
  char scratch_template[] = "/tmp/tavro-figures-XXXXXX";
  if (mkdtemp(scratch_template) == nullptr) {
    std::perror("mkdtemp");
    return false;
  }
  scratch = scratch_template;
  for (const auto& entry : fs::directory_iterator(sample))
    if (entry.is_regular_file()) fs::copy_file(entry.path(), scratch / entry.path().filename());
  return true;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// ---- Logs of 100 dives ---------------------------------------------------------

std::vector<std::string> diver_names_of(const fs::path& dir) {
  FILE* f = std::fopen((dir / "tavro.cfg").c_str(), "r");
  if (f == nullptr) return {};
  char token[6][64] = {};
  const int got = std::fscanf(f, "%63s %63s %63s %63s %63s %63s", token[0], token[1], token[2],
                              token[3], token[4], token[5]);
  std::fclose(f);
  if (got != 6) return {};
  return {token[3], token[5]};
}

// Replaces each diver's log by one of 100 dives, figures varying from dive to
// dive so that every card looks different; the last dive is a fresh empty one.
bool write_long_logs(const fs::path& dir) {
  const std::vector<std::string> names = diver_names_of(dir);
  if (names.size() != 2) return false;
  for (size_t d = 0; d < names.size(); ++d) {
    std::string text = names[d] + " 100\n";
    for (int i = 0; i < 100; ++i) {
      const bool last = i == 99;
      const int k = i + static_cast<int>(d) * 7;
      char line[160];
      std::snprintf(line, sizeof line, "%d %d %d %d %d %c %c\n", last ? 0 : 100 + (k * 37) % 900,
                    last ? 0 : (k * 7) % 60, last ? 0 : 10 + k % 30, last ? 0 : 20 + k % 40,
                    last ? 256 : 0, i == 0 ? '-' : static_cast<char>('A' + k % 26),
                    last ? ' ' : static_cast<char>('A' + (k + 3) % 26));
      text += line;
      if (last) {
        text += ":lc: \n:dt: \n:tm: \n:\n0 0 0\n:\n0 0 0 0\n:\n";
      } else {
        std::snprintf(line, sizeof line,
                      ":lc: site %d\n:dt: %02d.%02d.24\n:tm: %02d:%02d\n:buddy %d\n"
                      "%d %d %d\n:suit %d\n%d %d %d %d\n:dive %d of the long log\n",
                      i + 1, 1 + k % 28, 1 + k % 12, 8 + k % 10, (k * 13) % 60, k % 9, 10 + k % 5,
                      200, 50 + k % 30, k % 4, 2 + k % 10, 15 + k % 15, 10 + k % 12, 5 + k % 20,
                      i + 1);
        text += line;
      }
    }
    text += ".\n";
    FILE* f = std::fopen((dir / (names[d] + ".dat")).c_str(), "w");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !ok) return false;
  }
  return true;
}

// ---- The least a change needs ----------------------------------------------------

// What the change from one screen to another needs at the least: the UTF-8
// bytes of the glyphs that changed, and a cursor move of about 3 bytes to
// each run of changed cells on a row.
struct Change {
  int cells = 0;
  int runs = 0;
  int glyph_bytes = 0;
  int bound() const { return glyph_bytes + 3 * runs; }
};

Change change_between(const Screen& before, const Screen& after) {
  Change c;
  for (int y = 0; y < ROWS; ++y) {
    bool in_run = false;
    for (int x = 0; x < COLUMNS; ++x) {
      const bool changed = !(seen(before[y][x]) == seen(after[y][x]));
      if (changed) {
        ++c.cells;
        std::string utf8;
        append_utf8(utf8, after[y][x].ch);
        c.glyph_bytes += static_cast<int>(utf8.size());
        if (!in_run) ++c.runs;
      }
      in_run = changed;
    }
  }
  return c;
}

struct BurstFigure {
  std::string what;
  long bytes;
  Change change;
  int bells;
};

struct SlowLink {
  bool measured = false;
  int keys = 0;
  long bytes = 0;
  double lag_ms = 0;      // from the last key to the last byte of the final screen
  bool final_ok = false;  // the final screen shows where the keys led
};

// The number in the side panel of the first diver's row: the cursor's dive.
int panel_dive_number(const EmulatedTerminal& t) {
  const std::string row = t.row_text(2);
  return std::atoi(row.c_str());
}

// A key held over a slow link: Left repeated 30 times a second for 2.7 s,
// then Right for 2.3 s, while the terminal takes the program's output at
// 2 KB/s (a reader of the pseudo-terminal that reads no faster). Every key
// moves the row by a card. Measured: the time from the last key until the
// screen is final.
SlowLink slow_link(Run& run, const std::string& left, const std::string& right) {
  SlowLink result;
  constexpr double BYTES_PER_MS = 2.048;
  constexpr double KEY_INTERVAL_MS = 1000.0 / 30;
  constexpr int LEFTS = 80;
  constexpr int RIGHTS = 70;
  const int start_dive = panel_dive_number(run.terminal);
  const double start = now_ms();
  double read_bytes = 0;
  int sent = 0;
  double last_key_ms = start;
  double last_byte_ms = start;
  for (;;) {
    const double now = now_ms();
    if (sent < LEFTS + RIGHTS && now >= start + sent * KEY_INTERVAL_MS) {
      send(run, sent < LEFTS ? left : right);
      ++sent;
      last_key_ms = now_ms();
      continue;
    }
    if (sent == LEFTS + RIGHTS && now - std::max(last_byte_ms, last_key_ms) > 2000) break;
    if (now - start > 60000 || run.ended) break;
    const double allowance = (now - start) * BYTES_PER_MS - read_bytes;
    if (allowance >= 1) {
      pollfd p{run.fd, POLLIN, 0};
      if (poll(&p, 1, 0) > 0) {
        char buffer[4096];
        const size_t want = std::min(sizeof buffer, static_cast<size_t>(allowance));
        const ssize_t got = read(run.fd, buffer, want);
        if (got <= 0) {
          if (got < 0 && errno == EINTR) continue;
          run.ended = true;
          break;
        }
        take_output(run, buffer, static_cast<size_t>(got));
        read_bytes += static_cast<double>(got);
        last_byte_ms = now_ms();
        continue;
      }
    }
    const timespec pause{0, 2 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  result.measured = sent == LEFTS + RIGHTS && !run.ended;
  result.keys = sent;
  result.bytes = static_cast<long>(read_bytes);
  result.lag_ms = std::max(0.0, last_byte_ms - last_key_ms);
  const int expected = std::max(1, start_dive - LEFTS) + RIGHTS;
  result.final_ok = panel_dive_number(run.terminal) == std::min(expected, 100);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  std::string term = "xterm-256color";
  fs::path binary = TAVRO_BINARY;
  bool show_screens = false;
  bool show_bytes = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--term" && i + 1 < argc) {
      term = argv[++i];
    } else if (a == "--screens") {
      show_screens = true;
    } else if (a == "--bytes") {
      show_bytes = true;
    } else if (a == "--binary" && i + 1 < argc) {
      binary = fs::absolute(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: %s [--term NAME] [--screens] [--bytes] [--binary PATH]\n",
                   argv[0]);
      return 2;
    }
  }

  const fs::path sample = TAVRO_SAMPLE_DIR;
  const std::string first_diver = first_diver_of(sample);
  if (!fs::exists(binary) || first_diver.empty()) {
    std::fprintf(stderr, "terminal_figures: need %s and %s/tavro.cfg\n", binary.c_str(),
                 sample.c_str());
    return 1;
  }

  // Every run works on a scratch copy of the sample logbook, so the bundled
  // files stay as they are.
  fs::path scratch;
  if (!copy_sample(sample, scratch)) return 1;
  Run run;
  if (!start(run, binary, scratch, term)) {
    fs::remove_all(scratch);
    return 1;
  }
  const StartUp first = wait_for_logbook(run, first_diver);
  if (!first.reached) {
    std::fprintf(stderr, "terminal_figures: the logbook screen never appeared\n");
    print_screen(run.terminal, "what the terminal shows");
    stop(run);
    fs::remove_all(scratch);
    return 1;
  }
  std::vector<Figure> figures;
  figures.push_back(
      {"first paint of the logbook screen", first.logbook_bytes, first.logbook_cells});
  if (show_screens) print_screen(run.terminal, "logbook screen");

  // Idle: five seconds without a key.
  long idle_bytes = 0;
  const CpuTime cpu_before = cpu_time(run.pid);
  const double idle_start = now_ms();
  while (now_ms() - idle_start < 5000)
    idle_bytes += drain(run, 5000 - (now_ms() - idle_start), 5000);
  const CpuTime cpu_after = cpu_time(run.pid);
  const double idle_cpu =
      cpu_before.ms >= 0 && cpu_after.ms >= 0 ? cpu_after.ms - cpu_before.ms : -1;

  auto measure = [&](const std::string& what, const std::string& keys) {
    const Screen before = run.terminal.screen();
    run.captured.clear();
    send(run, keys);
    const long bytes = drain(run, 3000, 250);
    if (what.empty()) return;
    figures.push_back({what, bytes, changed_cells(before, run.terminal.screen())});
    if (show_screens) print_screen(run.terminal, what.c_str());
    if (show_bytes) print_bytes(run.captured, what.c_str());
  };
  // The cursor starts on the last card of the first diver's row, the third
  // visible card when the log holds three dives or more.
  const std::string left = key_string(term, "kcub1", "\033OD");
  const std::string home = key_string(term, "khome", "\033OH");
  const std::string f1 = key_string(term, "kf1", "\033OP");
  const std::string backspace = key_string(term, "kbs", "\177");
  measure("cursor step between two cards", left);
  measure("", left);
  measure("step that slides a row", left);
  measure("opening the editor (Enter)", "\r");
  measure("typing a digit in the editor", "5");
  measure("Backspace in the editor", backspace);
  measure("leaving the editor (Esc)", "\033");
  measure("full redraw: Home, the view jumps", home);
  measure("help screen (F1)", f1);
  measure("full redraw: back from the help screen", " ");

  rusage usage{};
  const int status = quit(run, usage);
  fs::remove_all(scratch);

  // Bursts: many keys in one write, on logs of 100 dives each.
  std::vector<BurstFigure> bursts;
  const std::string right = key_string(term, "kcuf1", "\033OC");
  // On two logs of 100 dives: the start-ups and the peak memory of every run.
  std::vector<double> long_startups;
  double long_peak_kib = 0;
  auto long_run = [&](Run& r, fs::path& dir) {
    if (!copy_sample(sample, dir)) return false;
    if (!write_long_logs(dir) || !start(r, binary, dir, term)) {
      fs::remove_all(dir);
      return false;
    }
    const StartUp s = wait_for_logbook(r, first_diver);
    if (!s.reached) {
      stop(r);
      fs::remove_all(dir);
      return false;
    }
    long_startups.push_back(s.beyond_pause_ms);
    return true;
  };
  auto end_long_run = [&](Run& r, const fs::path& dir) {
    rusage u{};
    quit(r, u);
    long_peak_kib = std::max(long_peak_kib, static_cast<double>(u.ru_maxrss));
    fs::remove_all(dir);
  };
  auto repeat = [](const std::string& key, int n) {
    std::string keys;
    for (int i = 0; i < n; ++i) keys += key;
    return keys;
  };
  {
    fs::path dir;
    Run r;
    if (long_run(r, dir)) {
      auto burst = [&](const std::string& what, const std::string& keys) {
        const Screen before = r.terminal.screen();
        const int bells_before = r.terminal.bells();
        r.captured.clear();
        send(r, keys);
        const long bytes = drain(r, 5000, 400);
        if (what.empty()) return;
        bursts.push_back({what, bytes, change_between(before, r.terminal.screen()),
                          r.terminal.bells() - bells_before});
        if (show_screens) print_screen(r.terminal, what.c_str());
        if (show_bytes) print_bytes(r.captured, what.c_str());
      };
      burst("50 Left keys in one write", repeat(left, 50));
      burst("50 Right keys in one write", repeat(right, 50));
      burst("", "\r");
      burst("20 Tab keys in the editor", repeat("\t", 20));
      burst("", home);
      burst("100 digits into a number field", repeat("1234567890", 10));
      end_long_run(r, dir);
    }
  }
  SlowLink slow;
  {
    fs::path dir;
    Run r;
    if (long_run(r, dir)) {
      slow = slow_link(r, left, right);
      end_long_run(r, dir);
    }
  }
  // Ten more starts on the long logs: a start takes milliseconds, and a
  // shared machine's noise is of the same size.
  for (int k = 0; k < 10; ++k) {
    fs::path dir;
    Run r;
    if (long_run(r, dir)) end_long_run(r, dir);
  }
  // The table editor on the sample's tables: single keys, then a column of
  // Table 1 typed in one write.
  std::vector<Figure> editor_figures;
  std::vector<BurstFigure> editor_bursts;
  {
    fs::path dir;
    Run r;
    if (copy_sample(sample, dir) && start(r, binary, dir, term, nullptr, "tables")) {
      bool shown = false;
      for (double give_up = now_ms() + 10000; now_ms() < give_up && !r.ended && !shown;) {
        drain(r, 200, 100);
        shown = r.terminal.row_text(0).find("Table 1") != std::string::npos;
      }
      drain(r, 0, 300);
      auto step = [&](const std::string& what, const std::string& keys) {
        const Screen before = r.terminal.screen();
        r.captured.clear();
        send(r, keys);
        const long bytes = drain(r, 3000, 250);
        if (what.empty()) return;
        editor_figures.push_back({what, bytes, changed_cells(before, r.terminal.screen())});
        if (show_screens) print_screen(r.terminal, what.c_str());
        if (show_bytes) print_bytes(r.captured, what.c_str());
      };
      if (shown) {
        step("a digit typed into a cell", "7");
        step("Enter: the value taken, one cell down", "\r");
        step("cursor step between two cells", right);
        step("full redraw: Tab, the next table", "\t");
        step("", "\t");
        step("", "\t");
        const Screen before = r.terminal.screen();
        r.captured.clear();
        std::string column;
        for (int g = 0; g < 20; ++g) column += std::to_string(100 + g) + "\r";
        send(r, column);
        const long bytes = drain(r, 5000, 400);
        editor_bursts.push_back({"20 values and Enter keys in one write", bytes,
                                 change_between(before, r.terminal.screen()), 0});
        if (show_screens) print_screen(r.terminal, "a column typed");
      }
      rusage u{};
      quit(r, u);  // Esc, then y: leave without saving
    }
    if (!dir.empty()) fs::remove_all(dir);
  }

  const double sample_peak_kib = static_cast<double>(usage.ru_maxrss);
  const double run_cpu = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;

  std::printf(
      "TAVRO in an 80x25 pseudo-terminal, TERM=%s, on a scratch copy of the sample logbook\n\n",
      term.c_str());
  std::printf("%-40s %7s %8s   %s\n", "", "bytes", "changed", "target");
  std::printf("%-40s %7s %8s\n", "", "written", "cells");
  bool all_met = true;
  for (const Figure& f : figures) {
    std::string target;
    if (f.what.rfind("cursor step", 0) == 0 || f.what.rfind("step that slides", 0) == 0) {
      const long limit = 4L * f.cells + 40;
      const bool met = f.bytes <= limit;
      all_met = all_met && met;
      target = "4 x cells + 40 = " + std::to_string(limit) + (met ? "  met" : "  MISSED");
    } else if (f.what.rfind("full redraw", 0) == 0) {
      const bool met = f.bytes <= 6 * 1024;
      all_met = all_met && met;
      target = std::string("6144") + (met ? "  met" : "  MISSED");
    }
    std::printf("%-40s %7ld %8d   %s\n", f.what.c_str(), f.bytes, f.cells, target.c_str());
  }
  std::printf(
      "\nBursts, on logs of 100 dives each (bound: UTF-8 bytes of the changed glyphs\n"
      "plus 3 for each run of changed cells on a row)\n\n");
  std::printf("%-40s %7s %8s %6s   %s\n", "", "bytes", "changed", "", "target");
  std::printf("%-40s %7s %8s %6s\n", "", "written", "cells", "bound");
  for (const BurstFigure& b : bursts) {
    const long limit = 2L * b.change.bound();
    const bool met = b.bytes <= limit;
    all_met = all_met && met;
    std::printf("%-40s %7ld %8d %6d   2 x bound = %ld  %s", b.what.c_str(), b.bytes, b.change.cells,
                b.change.bound(), limit, met ? "met" : "MISSED");
    if (b.bells > 0) std::printf("  (%d bell%s)", b.bells, b.bells == 1 ? "" : "s");
    std::printf("\n");
  }
  if (bursts.size() != 4) {
    all_met = false;
    std::printf("the bursts could not all be measured\n");
  }
  std::printf("\nThe table editor (tavro tables) on the sample's tables\n\n");
  for (const Figure& f : editor_figures) {
    std::string target;
    if (f.what.rfind("full redraw", 0) == 0) {
      const bool met = f.bytes <= 6 * 1024;
      all_met = all_met && met;
      target = std::string("6144") + (met ? "  met" : "  MISSED");
    } else {
      const long limit = 4L * f.cells + 40;
      const bool met = f.bytes <= limit;
      all_met = all_met && met;
      target = "4 x cells + 40 = " + std::to_string(limit) + (met ? "  met" : "  MISSED");
    }
    std::printf("%-40s %7ld %8d   %s\n", f.what.c_str(), f.bytes, f.cells, target.c_str());
  }
  for (const BurstFigure& b : editor_bursts) {
    const long limit = 2L * b.change.bound();
    const bool met = b.bytes <= limit;
    all_met = all_met && met;
    std::printf("%-40s %7ld %8d %6d   2 x bound = %ld  %s\n", b.what.c_str(), b.bytes,
                b.change.cells, b.change.bound(), limit, met ? "met" : "MISSED");
  }
  if (editor_figures.size() != 4 || editor_bursts.size() != 1) {
    all_met = false;
    std::printf("the table editor could not be measured\n");
  }
  std::printf(
      "\nA key held over a slow link (2 KB/s): Left 30 times a second for 2.7 s, then Right\n"
      "for 2.3 s, every key moving the row by a card\n");
  const bool slow_met = slow.measured && slow.final_ok && slow.lag_ms < 500;
  all_met = all_met && slow_met;
  if (slow.measured) {
    std::printf("%-40s %9.0f ms   target < 500 ms  %s\n", "last key to the final screen",
                slow.lag_ms, slow_met ? "met" : "MISSED");
    std::printf("%-40s   (%d keys, %ld bytes written; the final screen %s)\n", "", slow.keys,
                slow.bytes, slow.final_ok ? "shows the dive the keys led to" : "is WRONG");
  } else {
    std::printf("could not be measured\n");
  }

  const bool idle_met = idle_cpu >= 0 && idle_cpu < 10.0;
  // The targets hold for two logs of 100 dives. 4 MB is 4,000,000 bytes.
  const bool long_measured = !long_startups.empty();
  const double startup = median(long_startups);
  const double startup_worst =
      long_measured ? *std::max_element(long_startups.begin(), long_startups.end()) : 0;
  const bool startup_met = long_measured && startup < 10.0;
  const double peak_mib = long_peak_kib / 1024.0;  // ru_maxrss is in KiB
  const double memory_target_mib = 4e6 / (1024.0 * 1024.0);
  const bool memory_met = long_measured && peak_mib < memory_target_mib;
  all_met = all_met && idle_met && startup_met && memory_met;
  std::printf("\n");
  std::printf("%-40s %9.3f ms   target < 10 ms  %s\n", "CPU in 5 s of idle waiting", idle_cpu,
              idle_met ? "met" : "MISSED");
  std::printf("%-40s   (%ld bytes written; CPU from %s)\n", "", idle_bytes, cpu_before.source);
  std::printf("%-40s %9.1f ms   target < 10 ms  %s\n", "start-up beyond the 1000 ms pause", startup,
              startup_met ? "met" : "MISSED");
  std::printf("%-40s   (two logs of 100 dives: median of %zu starts, slowest %.1f ms;\n", "",
              long_startups.size(), startup_worst);
  std::printf("%-40s    the sample logbook: %.1f ms)\n", "", first.beyond_pause_ms);
  std::printf("%-40s %9.2f MiB  target < %.2f MiB (4 MB)  %s\n", "peak resident memory", peak_mib,
              memory_target_mib, memory_met ? "met" : "MISSED");
  std::printf("%-40s   (two logs of 100 dives: the most of %zu runs;\n", "", long_startups.size());
  std::printf("%-40s    the sample logbook: %.2f MiB)\n", "", sample_peak_kib / 1024.0);
  std::printf("%-40s %9.1f ms\n", "CPU of the whole measured run", run_cpu);
  std::printf("%-40s %9d\n", "its exit status after Esc, Y", status);
  std::printf("\n%s\n", all_met ? "All targets met." : "Some targets missed.");
  return status == 0 ? 0 : 1;
}
