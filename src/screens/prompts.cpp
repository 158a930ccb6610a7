#include "screens/prompts.h"

#include "console/console.h"
#include "core/logbook.h"
#include "screens/colours.h"

namespace {

void draw_border(const char* left, const char* right) {
  print_plain("%s", left);
  for (int i = 0; i < FRAME_RIGHT - 2; ++i) print_plain("%s", "═"_cp);
  print_plain("%s", right);
}

}  // namespace

void warning_tone() {
  for (int hz = WARNING_TONE_LOW_HZ; hz <= WARNING_TONE_HIGH_HZ; hz += WARNING_TONE_STEP_HZ) {
    tone_on(hz);
    pause_ms(WARNING_TONE_STEP_MS);
  }
  tone_off();
}

bool ask_yes_no(const char* prompt) {
  set_highlight();
  move_cursor(QUESTION_BOX_COLUMN, QUESTION_BOX_ROW);
  print_coloured(" %s (Y/N) ", prompt);
  // The question is on the screen before its tone, and the tone before the
  // key that answers it (one typed ahead too).
  show_question();
  tone_on(QUESTION_TONE_HZ);
  pause_ms(QUESTION_TONE_MS);
  tone_off();
  normal_video();
  // One whole key: an extended key is no, and leaves nothing behind.
  const int key = read_command_key();
  return key == 'Y' || key == 'y';
}

Answer ask_before_replacing(const char* question) {
  // The keys typed before the question appeared were meant for what came
  // before it (a quit question, its Y repeated by a held key): here, and
  // only here, they are dropped instead of taken.
  drop_waiting_keys();
  print_plain("%s", question);
  show_question();
  for (;;) {
    // Keys that keep coming (a key held down, a burst) are dropped until the
    // input has been quiet for a while.
    do {
      drop_waiting_keys();
      pause_ms(QUESTION_SETTLE_MS);
    } while (key_waiting());
    const int key = read_command_key();
    if (console_input_ended()) return Answer::INPUT_ENDED;
    const bool yes = key == 'Y' || key == 'y';
    if (!yes && key != 'N' && key != 'n') continue;
    // The first key of a held key's repeats answers nothing either.
    pause_ms(QUESTION_REPEAT_MS);
    if (key_waiting()) continue;
    return yes ? Answer::YES : Answer::NO;
  }
}

void draw_frame() {
  normal_video();
  clear_screen();
  draw_border("╔"_cp, "╗"_cp);
  print_plain("\n");
  for (int y = 2; y < FRAME_BOTTOM; ++y) {
    move_cursor(1, y);
    print_plain("%s", "║"_cp);
    move_cursor(FRAME_RIGHT, y);
    print_plain("%s", "║"_cp);
  }
  print_plain("\n");
  draw_border("╚"_cp, "╝"_cp);
  move_cursor(3, 3);
}

void show_help_screen() {
  draw_frame();
  struct Line {
    int x, y;
    const char* text;
  };
  static const Line lines[] = {
      {20, 3, "***************************"},
      {20, 4, "*  TAVRO - Diver's log -  *"},
      {20, 5, "***************************"},
      {12, 7, "* To quit the program press 'q' (all data"},
      {12, 8, "  will be saved) or 'ESC' (data not saved)."},
      {12, 9, nullptr},
      {12, 10, "  use a text-editor to add/change names"},
      {12, 11, "  (only alphanumeric letters, no space (' '))."},
      {12, 12, "* Use only to verify your own calculation!"},
      {12, 13, "* No warranty is given for this program!"},
  };
  for (const Line& line : lines) {
    move_cursor(line.x, line.y);
    if (line.text != nullptr) {
      print_plain("%s", line.text);
    } else {
      print_plain("* Diver names are defined in file '%s',", CONFIGURATION_FILE_NAME);
    }
  }
  move_cursor(1, 15);
  print_plain("║ Programm 'TAVRO-LX' ver.%s\n"_cp, PROGRAM_VERSION);
}
