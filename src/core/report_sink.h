// The report sink: how the readers of the logbook's files and its saver speak
// to the user. They say what they have to say, a line, a warning that waits
// for a key or a question to be answered yes or no, through this table of
// functions; whoever runs them decides how it is shown. The logbook program
// prints it on its start-up and end screens (screens/screen_reports.h); a
// command collects the messages for its standard error.
//
// Texts are code page 437 without line ends; the sink sets them out.
#pragma once

// What a line is to the one who reads it.
enum class ReportKind {
  // A detail of what start-up is reading ("Table: 'std'").
  PROGRESS,
  // An error or a warning, on a line of its own.
  MESSAGE,
  // An error that ends the progress line it follows, with nothing after it
  // on that line.
  MESSAGE_IN_LINE,
  // A notice within start-up's account: its first line ("WARNING: Could not
  // open file ..."), set apart from what came before, and its further lines.
  NOTICE,
  NOTICE_GOES_ON,
};

// The answer to a question.
enum class Answer {
  YES,
  NO,
  INPUT_ENDED,  // the input ended before an answer came: no answer
};

struct ReportSink {
  void (*line)(ReportKind kind, const char* text);
  // A warning, then a wait for any key.
  void (*warning)(const char* text);
  // A question, belonging to the notice before it, to be answered Y or N.
  Answer (*question)(const char* text);
};

// Says nothing, waits for nothing, and answers every question as an ended
// input would.
extern const ReportSink QUIET_REPORTS;
// The sink in use; QUIET_REPORTS until the program or a command sets its own.
extern ReportSink report_sink;

// The texts are formatted into a buffer of this many bytes (longer ones are
// cut), so that reporting needs no memory of its own.
constexpr int REPORT_TEXT_SIZE = 512;

void report_line(ReportKind kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
void report_warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
Answer report_question(const char* format, ...) __attribute__((format(printf, 1, 2)));
