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
