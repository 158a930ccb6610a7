/*
 * Formats each printf-style report into a fixed buffer on the stack and hands the finished text to
 * the function table that report_sink holds at that moment. Until another table is set, the
 * do-nothing functions take every call.
 */
#include "core/report_sink.h"

#include <cstdarg>
#include <cstdio>

namespace {

void say_nothing(ReportKind, const char*) {}
void wait_for_nothing(const char*) {}
Answer answer_nothing(const char*) {
  return Answer::INPUT_ENDED;
}

struct ReportText {
  char text[REPORT_TEXT_SIZE];
};

ReportText formatted(const char* format, va_list args) {
  ReportText r;
  std::vsnprintf(r.text, sizeof r.text, format, args);
  return r;
}

}  // namespace

const ReportSink QUIET_REPORTS = {say_nothing, wait_for_nothing, answer_nothing};
ReportSink report_sink = QUIET_REPORTS;

void report_line(ReportKind kind, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const ReportText r = formatted(format, args);
  va_end(args);
  // The text lives in this stack frame, so a sink that keeps it must copy it.
  report_sink.line(kind, r.text);
}

void report_warning(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const ReportText r = formatted(format, args);
  va_end(args);
  report_sink.warning(r.text);
}

Answer report_question(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const ReportText r = formatted(format, args);
  va_end(args);
  return report_sink.question(r.text);
}
