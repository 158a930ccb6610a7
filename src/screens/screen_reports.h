// The report sink of the logbook program: what the readers and the saver say
// is printed on the start-up and end screens as it comes, inside the frame
// where start-up gives its account, and a warning or a question waits for a
// key pressed after it appeared.
#pragma once

#include "core/report_sink.h"

extern const ReportSink SCREEN_REPORTS;
