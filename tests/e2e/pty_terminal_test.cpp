// The real tavro binary in a pseudo-terminal, where the test is the terminal:
// random bursts of bytes through the program's own key decoder, questions
// and keys typed ahead of them, bytes that are no key, sequences split by a
// slow link, pastes, a stop by SIGSTOP, a terminal that takes no output, and
// one that never answers a status report.
#include "tests/support/pty_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/logbook.h"
#include "files/dive_data_file.h"
#include "program/program.h"
#include "tests/support/dive_fixture.h"
#include "tests/support/logbook_fixture.h"
#include "tests/support/logbook_invariants.h"
#include "tests/support/table_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_terminal.h"

#ifndef TAVRO_BINARY
#error "TAVRO_BINARY must name the tavro executable"
#endif

namespace {

using namespace pty_terminal;
namespace fs = std::filesystem;

const char TERM_NAME[] = "xterm-256color";

// Whether this build runs under the sanitizers (so does the program it tests).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
constexpr bool SANITIZED = __has_feature(address_sanitizer);
#else
constexpr bool SANITIZED = false;
#endif
const char LEFT[] = "\x1bOD";
const char RIGHT[] = "\x1bOC";
const char F1[] = "\x1bOP";
const char HELP_TITLE[] = "*  TAVRO - Diver's log -  *";

// The logbook screen: Bob's row (his log is never empty here), no frame.
bool on_logbook(const Run& run) {
  return run.terminal.row_text(11).find("Bob") != std::string::npos &&
         run.terminal.text(0, 0, 1) != "╔";
}

// The logbook screen with no question and no help screen on it.
bool quiet_logbook(const Run& run) {
  return on_logbook(run) && !run.terminal.shows("(Y/N)") && !run.terminal.shows(HELP_TITLE);
}

// The number in Ann's side panel: the dive her cursor is on.
int panel_dive(const Run& run) {
  return std::atoi(run.terminal.row_text(2).c_str());
}

// Probes: keys whose effect is awaited. The program takes keys in the order
// they come, so once a probe's effect shows, every byte sent before it has
// been acted on, and what the screen shows is what those bytes left.

// The logbook screen with Ann's cursor on dive `dive` and no question: Left
// (Right from her first dive), which moves the cursor only on the logbook
// screen, and back, each step awaited.
bool probe_logbook(Run& run, int dive) {
  const bool first = dive == 1;
  send(run, first ? RIGHT : LEFT);
  const int step = first ? 2 : dive - 1;
  if (!wait_until(
          run, [&] { return quiet_logbook(run) && panel_dive(run) == step; }, 5000))
    return false;
  send(run, first ? LEFT : RIGHT);
  return wait_until(
      run, [&] { return quiet_logbook(run) && panel_dive(run) == dive; }, 5000);
}

// The logbook screen and no question, where the cursor cannot move: F1
// shows the help screen (on the logbook screen only), a key leaves it.
bool probe_help(Run& run) {
  send(run, F1);
  if (!wait_for(run, HELP_TITLE, 5000)) return false;
  send(run, " ");
  return wait_until(
      run, [&] { return quiet_logbook(run); }, 5000);
}

// Esc, and the logbook screen back: leaves the editor. A lone Esc is the
// key only once the next byte is late, so the next key waits for it.
bool leave_editor(Run& run) {
  send(run, "\x1b");
  return wait_until(
      run, [&] { return quiet_logbook(run); }, 5000);
}

// Reads the logbook the program saved, as a fresh start would; false when
// it does not read.
bool read_saved_logbook() {
  reset_program_state();
  std::strcpy(logbook.divers[0].diver_name, "Ann");
  std::strcpy(logbook.divers[1].diver_name, "Bob");
  return read_dive_data_files() == DataRead::READ;
}

// 'q' and, once it asks, 'y': the program saves and ends. Its exit status
// (-1 when the question did not come or it had to be killed).
int quit_saving(Run& run) {
  send(run, "q");
  if (!wait_for(run, "Quit program ? (Y/N)", 3000)) return -1;
  send(run, "y");
  return exit_status(run, 5000);
}

class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_program_state(); }
  void TearDown() override { stop(run_); }
  bool start_program(void (*prepare)() = nullptr) {
    stop(run_);
    run_ = pty_terminal::Run{};
    run_.terminal.answer_reports(answers_reports_);
    if (!start(run_, TAVRO_BINARY, fs::current_path(), TERM_NAME, prepare)) return false;
    return wait_until(
        run_, [&] { return on_logbook(run_); }, 10000);
  }
  std::string screen() const { return run_.terminal.screen_text(); }
  TempDir dir_;
  pty_terminal::Run run_;
  bool answers_reports_ = true;
};

// ---- Random bursts through the terminal's key decoder ----------------------------

// Bytes a terminal or a careless user may send: ASCII (never 'q' or 'Q', so
// no burst can ask to quit with saving), control codes, UTF-8 characters of
// code page 437 and beyond, bytes that are no UTF-8, characters split
// anywhere, escape sequences known and unknown, broken ones, Alt chords.
// Never a lone ESC at the end of a burst, which would be the Esc key, and
// never ESC followed by a status report, which is Esc too.
class BurstMaker {
 public:
  explicit BurstMaker(uint32_t seed) : random_(seed) {}

  std::string burst() {
    std::string b;
    const int parts = pick(1, 8);
    for (int i = 0; i < parts; ++i) b += part();
    while (!b.empty() && b.back() == '\x1b') b.pop_back();
    for (char& c : b)
      if (c == 'q' || c == 'Q') c = 'w';
    // Digits after '[' and then 'n' would be a status report: 'm' instead.
    for (size_t i = 0; i < b.size(); ++i) {
      if (b[i] != '[') continue;
      size_t j = i + 1;
      while (j < b.size() && b[j] >= '0' && b[j] <= '9') ++j;
      if (j < b.size() && b[j] == 'n') b[j] = 'm';
    }
    // A terminal ends every paste it begins (an open one would take the
    // keys after it for text until a pause).
    const size_t begun = b.rfind("\x1b[200~");
    if (begun != std::string::npos && b.find("\x1b[201~", begun) == std::string::npos)
      b += "\x1b[201~";
    return b;
  }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }

  std::string part() {
    static const char* const known[] = {"\x1b[A",
                                        "\x1b[B",
                                        "\x1b[C",
                                        "\x1b[D",
                                        "\x1bOA",
                                        "\x1bOB",
                                        "\x1bOC",
                                        "\x1bOD",
                                        "\x1b[H",
                                        "\x1b[F",
                                        "\x1bOH",
                                        "\x1bOF",
                                        "\x1b[1~",
                                        "\x1b[4~",
                                        "\x1b[2~",
                                        "\x1b[3~",
                                        "\x1b[5~",
                                        "\x1b[6~",
                                        "\x1bOP",
                                        "\x1b[11~",
                                        "\x1b[[A",
                                        "\x1b[Z",
                                        "\x1bOp",
                                        "\x1bOu",
                                        "\x1bOM",
                                        "\x1bOk",
                                        "\x1bOm",
                                        "\x1b[15~",
                                        "\x1b[24~",
                                        "\x1b[1;5C",
                                        "\x1b[<0;3;4M",
                                        "\x1b[M !!",
                                        "\x1b[I",
                                        "\x1b[O",
                                        "\x1b]0;title\x07",
                                        "\x1bP1$r0m\x1b\\",
                                        "\x1b[200~y\r1\x1b[201~",
                                        "\x1b[?62;22c",
                                        "\x1b[12;40R",
                                        "\x1by",
                                        "\x1b\x1b",
                                        "\x1b\x1b[A",
                                        "\x1b\r",
                                        "\x1b\xc3\xb6"};
    switch (pick(0, 9)) {
      case 0:
      case 1:
        return known[pick(0, static_cast<int>(std::size(known)) - 1)];
      case 2: {  // a random escape sequence, never one that ends in 'n'
        std::string s = "\x1b";
        s += "[O]P"[pick(0, 3)];
        const int n = pick(0, 6);
        for (int i = 0; i < n; ++i) s += static_cast<char>(pick(0x20, 0x3F));
        char final = static_cast<char>(pick(0x40, 0x7E));
        if (final == 'n') final = 'm';
        s += final;
        return s;
      }
      case 3: {  // a cut-off sequence
        std::string s = known[pick(0, static_cast<int>(std::size(known)) - 1)];
        return s.substr(0, static_cast<size_t>(pick(1, static_cast<int>(s.size()))));
      }
      case 4: {  // UTF-8: code page 437 letters, signs beyond it
        static const char* const chars[] = {"\xc3\xb6",     "\xc3\xa9",         "\xe2\x95\x91",
                                            "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xc2\xb0",
                                            "\xe2\x99\xaa"};
        std::string c = chars[pick(0, static_cast<int>(std::size(chars)) - 1)];
        if (pick(0, 3) == 0)
          c = c.substr(0, static_cast<size_t>(pick(1, static_cast<int>(c.size()))));
        return c;
      }
      case 5: {  // bytes beyond ASCII that are no UTF-8 here
        std::string s;
        for (int i = pick(1, 3); i > 0; --i) s += static_cast<char>(pick(0x80, 0xFF));
        return s;
      }
      case 6:  // control codes (Ctrl-Z too: the program cannot suspend here)
        return std::string(1, static_cast<char>(pick(0, 31)));
      default: {  // printable ASCII: digits, letters, '+' and '-' often
        std::string s;
        for (int i = pick(1, 4); i > 0; --i)
          s += pick(0, 2) == 0 ? "0123456789+-ynYN"[pick(0, 15)]
                               : static_cast<char>(pick(0x20, 0x7E));
        return s;
      }
    }
  }

  std::mt19937 random_;
};

// Brings the program back to the logbook screen with real keys, whatever
// the bursts left: Esc until it asks to quit without saving (leaving the
// editor, its help box, the help screen or a question on the way), then
// 'n'. Each Esc waits for a change on the screen before the next, so that
// two never make one Alt chord; the help screen's probe proves the end.
bool back_to_logbook(Run& run) {
  drain(run, 20, 10);  // what the last burst still paints
  for (int tries = 0; tries < 8; ++tries) {
    if (getenv("FUZZ_DEBUG"))
      std::printf("try %d:\n%s\n", tries, run.terminal.screen_text().c_str());
    if (run.terminal.shows("Quit program without saving data???")) {
      send(run, "n");
      return wait_until(
                 run, [&] { return quiet_logbook(run); }, 5000) &&
             probe_help(run);
    }
    const Screen before = run.terminal.screen();
    send(run, "\x1b");
    wait_until(
        run,
        [&] {
          return run.terminal.shows("Quit program without saving data???") ||
                 run.terminal.screen() != before;
        },
        3000);
  }
  return false;
}

void ignore_suspension() {
  signal(SIGTSTP, SIG_IGN);  // as without job control: Ctrl-Z does nothing
}

// Thousands of bursts take many seconds: a suite labelled slow, one test for
// each pair of logs.
class PtySlow : public PtyTest {
 protected:
  void random_bursts(int ann, int bob, uint32_t seed);
};

void PtySlow::random_bursts(int ann, int bob, uint32_t seed) {
  constexpr int BURSTS = 1333;
  constexpr int BURSTS_BETWEEN_CHECKS = 80;
  const double started = now_ms();
  BurstMaker maker(seed);
  std::vector<std::string> recent;
  auto hex_of_recent = [&] {
    std::string out;
    for (const std::string& b : recent) {
      for (unsigned char c : b) {
        char h[4];
        std::snprintf(h, sizeof h, "%02x ", c);
        out += h;
      }
      out += "| ";
    }
    return out;
  };
  long bytes_sent = 0;
  write_fixture_config();
  write_fixture_tables();
  write_file("Ann.dat", file_text("Ann", logbook_invariants::sample_log(ann)));
  write_file("Bob.dat", file_text("Bob", logbook_invariants::sample_log(bob)));
  ASSERT_TRUE(start_program(ignore_suspension)) << screen();
  for (int i = 0; i < BURSTS; ++i) {
    const std::string burst = maker.burst();
    recent.push_back(burst);
    if (recent.size() > 4) recent.erase(recent.begin());
    send(run_, burst);
    bytes_sent += static_cast<long>(burst.size());
    drain(run_, 3, 2);
    ASSERT_FALSE(run_.ended) << "the program ended after burst " << i;
    if (i % BURSTS_BETWEEN_CHECKS == BURSTS_BETWEEN_CHECKS - 1) {
      ASSERT_TRUE(back_to_logbook(run_))
          << "after burst " << i << " (the last ones: " << hex_of_recent() << "):\n"
          << screen();
    }
  }
  ASSERT_TRUE(back_to_logbook(run_)) << screen();
  // It answers the next real key: 'q' asks, 'y' saves and ends.
  ASSERT_EQ(quit_saving(run_), 0) << screen();
  EXPECT_TRUE(run_.terminal.shows("Saving dive data... ok.")) << screen();

  // The saved logbook reads back without a question or a warning, and holds
  // every invariant.
  ASSERT_TRUE(read_saved_logbook());
  EXPECT_EQ(screen_dump(), "");
  logbook_invariants::expect_logbook_invariants();
  std::printf("%d bursts, %ld bytes, in %.1f s\n", BURSTS, bytes_sent, (now_ms() - started) / 1000);
}

TEST_F(PtySlow, RandomBurstsNeitherEndTheProgramNorBreakLogsOf5And3Dives) {
  random_bursts(5, 3, 20250101);
}

TEST_F(PtySlow, RandomBurstsNeitherEndTheProgramNorBreakLogsOf100Dives) {
  random_bursts(100, 100, 20250102);
}

TEST_F(PtySlow, RandomBurstsNeitherEndTheProgramNorBreakAnEmptyLogAndOneOf2Dives) {
  random_bursts(0, 2, 20250103);
}

// ---- Questions take a key typed ahead ------------------------------------------------

int saved_dive_count(int diver) {
  return read_saved_logbook() ? logbook.divers[diver].dive_count : -1;
}

TEST_F(PtyTest, QuitAndYesInOneWriteShowTheQuestionRingAndSave) {
  write_fixture_logbook(5, 3);
  ASSERT_TRUE(start_program()) << screen();
  run_.captured.clear();
  const int bells = run_.terminal.bells();
  send(run_, "qY");
  EXPECT_EQ(exit_status(run_, 5000), 0) << screen();
  EXPECT_TRUE(run_.terminal.shows("Saving dive data... ok.")) << screen();
  // The question went out to the terminal, then its tone, then the saving.
  const size_t question = run_.captured.find("Quit program ?");
  ASSERT_NE(question, std::string::npos) << "the question was never shown";
  const size_t bell = run_.captured.find('\a', question);
  ASSERT_NE(bell, std::string::npos) << "the question's tone never rang";
  EXPECT_LT(bell, run_.captured.find("Saving dive data"));
  EXPECT_GT(run_.terminal.bells(), bells);
  EXPECT_EQ(saved_dive_count(0), 5);
}

TEST_F(PtyTest, DelAndYesInOneWriteDeleteTheDive) {
  write_fixture_logbook(5, 3);
  ASSERT_TRUE(start_program()) << screen();
  send(run_, "\x1b[H");  // to the first dive
  ASSERT_TRUE(wait_until(
      run_, [&] { return panel_dive(run_) == 1; }, 5000))
      << screen();
  send(run_, "\x1b[3~y");
  ASSERT_TRUE(probe_logbook(run_, 1)) << screen();
  ASSERT_EQ(quit_saving(run_), 0) << screen();
  EXPECT_EQ(saved_dive_count(0), 4);
  EXPECT_EQ(saved_dive_count(1), 3);
}

TEST_F(PtyTest, TwoYesInOneWriteAnswerBothNewDiverQuestions) {
  write_fixture_config();
  write_fixture_tables();
  ASSERT_TRUE(start(run_, TAVRO_BINARY, fs::current_path(), TERM_NAME));
  ASSERT_TRUE(wait_for(run_, "Create new diver 'Ann'? (Y/N)", 10000)) << screen();
  send(run_, "yy");
  ASSERT_TRUE(wait_until(
      run_, [&] { return on_logbook(run_); }, 10000))
      << screen();
  // Each new log holds one fresh dive: the cursor has nowhere to go.
  ASSERT_TRUE(probe_help(run_)) << screen();
  ASSERT_EQ(quit_saving(run_), 0) << screen();
  EXPECT_EQ(saved_dive_count(0), 1);
  EXPECT_EQ(saved_dive_count(1), 1);
}

// The question whether to replace a file that another program changed
// takes no key typed before it: not the second Y of "qYY" in one write, nor
// the repeats of a Y held down. It waits, and N keeps the other program's
// file.
TEST_F(PtyTest, KeysTypedAheadOrHeldDoNotAnswerWhetherToReplaceAChangedFile) {
  write_fixture_logbook(5, 3);
  ASSERT_TRUE(start_program()) << screen();
  const std::string other = "Ann 0\n.\n";
  write_file("Ann.new", other);
  fs::rename("Ann.new", "Ann.dat");
  send(run_, "qYY");
  ASSERT_TRUE(wait_for(run_, "Replace it? (Y/N)", 5000)) << screen();
  for (int repeat = 0; repeat < 10; ++repeat) {  // a Y held down: its repeats
    send(run_, "Y");
    drain(run_, 30, 30);
  }
  // Long enough for any question to have taken every key sent so far.
  drain(run_, 2500, 2500);
  EXPECT_FALSE((screen().find("Bye bye") != std::string::npos))
      << "the question waits: " << screen();
  send(run_, "n");
  EXPECT_EQ(exit_status(run_, 5000), 0) << screen();
  EXPECT_EQ(read_file("Ann.dat"), other);
  EXPECT_TRUE(file_exists("Ann.dat.unsaved"));
  EXPECT_EQ(saved_dive_count(1), 3);
}

TEST_F(PtyTest, BytesThatAreNoKeyNeverAnswerAndAnExtendedKeyIsOneKey) {
  write_fixture_logbook(5, 3);
  ASSERT_TRUE(start_program()) << screen();
  struct Case {
    const char* what;
    const char* bytes;
  } cases[] = {
      {"Esc and 'y' at once: an Alt chord", "\x1by"},
      {"Alt-q", "\x1bq"},
      {"a cut-off sequence and 'y'", "\x1b[1;\x1b\x1bqy"},
      {"an unknown sequence, then an invalid byte", "\x1b[99~\xff"},
      {"a mouse report", "\x1b[<0;3;4M"},
      {"a terminal's reply", "\x1b[?62;22c"},
      {"F1, then Page Down (0 and 81, the code of 'Q') closes the help screen", "\x1bOP\x1b[6~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run_.captured.clear();
    send(run_, c.bytes);
    // Nothing acted: Ann's cursor is still on her last dive.
    EXPECT_TRUE(probe_logbook(run_, 5)) << screen();
  }
  EXPECT_NE(run_.captured.find("TAVRO - Diver's log"), std::string::npos)
      << "the help screen was not shown before Page Down closed it";
  // In the editor's location field: F1's box closed by Up (0 and 72, the
  // code of 'H') types nothing.
  send(run_, "\x1b[H\r\t\t\t\x1bOP\x1b[A");
  ASSERT_TRUE(wait_for(run_, "Comment:", 3000)) << screen();
  ASSERT_TRUE(leave_editor(run_)) << screen();
  ASSERT_TRUE(probe_logbook(run_, 1)) << screen();
  // A lone Esc still asks.
  send(run_, "\x1b");
  ASSERT_TRUE(wait_for(run_, "Quit program without saving data??? (Y/N)", 3000)) << screen();
  send(run_, "n");
  ASSERT_TRUE(probe_logbook(run_, 1)) << screen();
  ASSERT_EQ(quit_saving(run_), 0) << screen();
  ASSERT_EQ(saved_dive_count(0), 5);
  EXPECT_EQ(std::string(logbook.divers[0].dives[0].location), "lc: dive1");
}

// ---- Text fields take only what was typed ------------------------------------------

// Opens the editor on Ann's first dive and goes to its location field.
bool to_first_location(Run& run) {
  send(run, "\x1b[H");
  if (!wait_until(
          run, [&] { return panel_dive(run) == 1; }, 5000))
    return false;
  send(run, "\r");
  if (!wait_for(run, "Comment:", 3000)) return false;
  send(run, "\t\t\t");
  return true;
}

// Leaves the editor, saves and ends; the location of Ann's first dive as
// saved ("?" when the program did not end well).
std::string saved_first_location(Run& run) {
  if (!leave_editor(run)) return "?";
  if (quit_saving(run) != 0 || saved_dive_count(0) < 1) return "?";
  return logbook.divers[0].dives[0].location;
}

TEST_F(PtyTest, TheTailOfASequenceSplitByASlowLinkIsNotTyped) {
  write_fixture_logbook(5, 3);
  ASSERT_TRUE(start_program()) << screen();
  ASSERT_TRUE(to_first_location(run_)) << screen();
  for (int gap_ms : {60, 300, 900}) send_split(run_, "\x1b[1;", gap_ms, "5A");  // Ctrl-Up
  send(run_, "x");
  ASSERT_TRUE(wait_for(run_, "lc: dive1x", 3000)) << screen();
  EXPECT_EQ(saved_first_location(run_), "lc: dive1x") << screen();
}

TEST_F(PtyTest, ACharacterSplitAcrossTwoReadsIsTypedWholeHoweverLongItsRestTakes) {
  write_fixture_logbook(5, 3);
  // The terminal answers nothing: the program reads only the keys, so that
  // its count of bytes read tells which of them it has read.
  answers_reports_ = false;
  ASSERT_TRUE(start_program()) << screen();
  ASSERT_TRUE(wait_until_waiting_without_limit(run_.pid, 5000));
  const long long files = bytes_read(run_.pid) - run_.bytes_sent;
  auto read_all_and_waits = [&] {
    return bytes_read(run_.pid) - files == run_.bytes_sent && waits_without_limit(run_.pid);
  };
  ASSERT_TRUE(to_first_location(run_)) << screen();
  send(run_, "\xc3");
  // The first byte read, the program sleeps without a time limit for the rest.
  ASSERT_TRUE(wait_until(run_, read_all_and_waits, 5000)) << "it does not wait for the rest";
  send(run_, "\xb6");
  ASSERT_TRUE(wait_for(run_, "lc: dive1ö", 3000)) << screen();
  EXPECT_EQ(saved_first_location(run_), "lc: dive1\x94") << screen();  // ö in code page 437
}

// ---- Pastes ------------------------------------------------------------------------

std::string pasted(const std::string& text) {
  return "\x1b[200~" + text + "\x1b[201~";
}

TEST_F(PtyTest, APasteIsTypedIntoTheEditorsFieldAndDroppedElsewhere) {
  write_fixture_logbook(5, 3);
  ASSERT_TRUE(start_program()) << screen();
  EXPECT_TRUE(run_.terminal.marks_pastes());
  // Dropped whole on the logbook screen and in a question.
  send(run_, pasted("\x1b[3~q\ry\r"));
  ASSERT_TRUE(probe_logbook(run_, 5)) << screen();
  send(run_, "\x1b");
  ASSERT_TRUE(wait_for(run_, "Quit program without saving data??? (Y/N)", 3000));
  // A pasted 'y' would end the program: the 'n' after it is the answer.
  send(run_, pasted("y"));
  send(run_, "n");
  ASSERT_TRUE(probe_logbook(run_, 5)) << screen();
  // In the editor: a multi-line paste stays in its field, line ends and
  // tabs as blanks, the digits in the comment never reaching a number field.
  ASSERT_TRUE(to_first_location(run_)) << screen();
  send(run_, "\x1b[3~" + pasted("a\r\nb\tc"));
  send(run_, "\x1bOF\x1b[3~" + pasted("x\r12\r34\n"));  // End: the comment, cleared
  ASSERT_TRUE(wait_for(run_, "x 12 34", 3000)) << screen();
  EXPECT_EQ(saved_first_location(run_), "a b c") << screen();
  EXPECT_EQ(std::string(logbook.divers[0].dives[0].comment), "x 12 34 ");
  EXPECT_EQ(logbook.divers[0].dives[0].surface_interval, 100) << "the paste left the comment";
  EXPECT_FALSE(run_.terminal.marks_pastes()) << "pastes are unmarked at the end";
}

// ---- A stop that did not come through Ctrl-Z --------------------------------------

TEST_F(PtyTest, AfterSigstopAndSigcontTheProgramTakesTheTerminalBackAndRepaints) {
  write_fixture_logbook(5, 3);
  ASSERT_TRUE(start_program()) << screen();
  kill(run_.pid, SIGSTOP);
  ASSERT_TRUE(wait_until(
      run_, [&] { return process_state(run_.pid) == 'T'; }, 5000));
  // Meanwhile the shell has the terminal: its own modes, pastes unmarked,
  // its own text on the screen.
  termios modes{};
  ASSERT_EQ(tcgetattr(run_.fd, &modes), 0);
  const termios programs = modes;
  modes.c_lflag |= ICANON | ECHO | ISIG;
  modes.c_iflag |= ICRNL | IXON;
  ASSERT_EQ(tcsetattr(run_.fd, TCSANOW, &modes), 0);
  const std::string shell = "\x1b[?2004l\x1b[2J\x1b[H[1]+  Stopped  tavro\r\n$ fg\r\n";
  run_.terminal.feed(shell.data(), shell.size());
  ASSERT_FALSE(on_logbook(run_));
  ASSERT_FALSE(run_.terminal.marks_pastes());
  kill(run_.pid, SIGCONT);
  EXPECT_TRUE(wait_until(
      run_, [&] { return on_logbook(run_); }, 5000))
      << "not repainted:\n"
      << screen();
  EXPECT_TRUE(run_.terminal.marks_pastes());
  ASSERT_EQ(tcgetattr(run_.fd, &modes), 0);
  EXPECT_EQ(modes.c_lflag & (ICANON | ECHO | ISIG), programs.c_lflag & (ICANON | ECHO | ISIG));
  // Ctrl-C is a key again, not an interrupt that would end the program.
  send(run_, "\x03");
  ASSERT_TRUE(probe_logbook(run_, 5)) << screen();
  EXPECT_EQ(quit_saving(run_), 0) << screen();
}

// ---- A terminal that takes no output -----------------------------------------------

void leave_output_non_blocking() {
  // What a careless parent may leave behind: the terminal's descriptor, which
  // the program shares, made non-blocking.
  fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
}

TEST_F(PtyTest, ATerminalThatTakesNoOutputCostsNoCpuAndATerminationStillEndsTheProgram) {
  write_fixture_logbook(5, 3);
  ASSERT_TRUE(start_program(leave_output_non_blocking)) << screen();
  // The terminal stops reading; keys that redraw the whole screen (the help
  // screen and back, some 1.4 KB each) soon fill what the pseudo-terminal
  // holds (some 20 KB), and the program has to wait.
  for (int i = 0; i < 40; ++i) {
    send(run_, "\x1bOP x");
    const timespec pause{0, 20 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  // It waits for the terminal without a time limit: it costs no CPU until
  // the terminal takes output again.
  EXPECT_TRUE(wait_until_waiting_without_limit(run_.pid, 5000))
      << "the program does not sleep while the terminal takes nothing";
  int queued = 0;
  ioctl(run_.fd, FIONREAD, &queued);
  ASSERT_GE(queued, 4000) << "the program did not fill the terminal's buffer";

  kill(run_.pid, SIGTERM);
  const double sent = now_ms();
  EXPECT_EQ(exit_status(run_, 3000), 1);
  EXPECT_LT(now_ms() - sent, 2500) << "the program did not end soon after SIGTERM";
}

// ---- What the logbook program loads -----------------------------------------------

// The libraries of the commands (UDDF, CSV, printing with its fonts) are
// theirs alone: the logbook program, running and used, has none of them in
// its memory. Nor
// the C++ library, which its code never needs (it allocates nothing) and
// which would cost it, with libm and libgcc_s, some 1.1 MB of its peak of
// under 3 MB; the sanitizers' runtime loads it, so there it is let be.
TEST_F(PtyTest, TheRunningLogbookHasNoneOfTheCommandsLibrariesLoaded) {
  write_fixture_logbook(5, 3);
  ASSERT_TRUE(start_program()) << screen();
  ASSERT_TRUE(probe_help(run_)) << screen();
  send(run_, "\r");
  ASSERT_TRUE(wait_for(run_, "Comment:", 3000)) << screen();
  ASSERT_TRUE(leave_editor(run_)) << screen();
  const std::string maps = read_file("/proc/" + std::to_string(run_.pid) + "/maps");
  ASSERT_NE(maps.find("libncursesw"), std::string::npos) << "no libraries seen in:\n" << maps;
  for (const char* library : {"libxml2", "libcsv", "libcairo", "libpango", "libfontconfig"})
    EXPECT_EQ(maps.find(library), std::string::npos) << library << " is loaded:\n" << maps;
  if (!SANITIZED) {
    EXPECT_EQ(maps.find("libstdc++"), std::string::npos) << maps;
  }
}

// ---- A terminal that never answers a status report ---------------------------------

TEST_F(PtyTest, ATerminalThatNeverAnswersAStatusReportStillShowsEveryKey) {
  write_fixture_logbook(100, 3);
  answers_reports_ = false;
  ASSERT_TRUE(start_program()) << screen();
  // Each key follows the paint of the one before it closely: the paints ask
  // for status reports that never come, and every key is still shown.
  for (int i = 0; i < 20; ++i) {
    send(run_, "\x1bOD");
    const int dive = 99 - i;
    EXPECT_TRUE(wait_until(
        run_, [&] { return panel_dive(run_) == dive; }, 3000))
        << "Left " << i + 1 << ":\n"
        << screen();
  }
  EXPECT_GT(run_.terminal.status_reports(), 0) << "quick keys ask whether the terminal keeps up";
  // Ann's cursor started on dive 100; twenty Left keys later it is on 80.
  EXPECT_EQ(panel_dive(run_), 80) << screen();
}

}  // namespace
