#include "screens/screen_reports.h"

#include "console/console.h"

namespace {

// Start-up's account stands inside the frame: each of its lines begins with
// the frame's left edge, a progress detail indented below the step it
// belongs to.
void show_line(ReportKind kind, const char* text) {
  switch (kind) {
    case ReportKind::PROGRESS:
      print_plain("║   %s\n"_cp, text);
      return;
    case ReportKind::MESSAGE:
      print_plain("\n%s\n", text);
      return;
    case ReportKind::MESSAGE_IN_LINE:
      print_plain("%s", text);
      return;
    case ReportKind::NOTICE:
      print_plain("\n║ %s\n"_cp, text);
      return;
    case ReportKind::NOTICE_GOES_ON:
      print_plain("║ %s\n"_cp, text);
      return;
  }
}

void show_warning_and_wait(const char* text) {
  print_plain("\n%s\n", text);
  read_answer_key();
}

// Y or N, in either case, one typed ahead too; other keys
// are ignored. The answer is not echoed.
Answer ask_and_wait(const char* text) {
  print_plain("║ %s "_cp, text);
  show_question();
  for (;;) {
    const int key = read_command_key();
    if (console_input_ended()) return Answer::INPUT_ENDED;
    if (key == 'Y' || key == 'y') return Answer::YES;
    if (key == 'N' || key == 'n') return Answer::NO;
  }
}

}  // namespace

const ReportSink SCREEN_REPORTS = {show_line, show_warning_and_wait, ask_and_wait};
