// The ncursesw terminal that shows the console in the real program.
//
// While it is open: keys come raw (Ctrl-C is the key 3, Ctrl-Z suspends the
// program to the shell; after any stop the terminal is taken back and
// repainted), pastes are marked (bracketed paste), a resize repaints the
// screen from the model, a
// terminal smaller than 80x25 shows a request to enlarge it (keys typed
// meanwhile are dropped), and SIGTERM, SIGHUP, SIGINT, SIGQUIT or the end of
// the input end the console's input (the program then ends without saving);
// while the program loads or saves, such a signal ends it at once, once the
// file being replaced is complete or untouched.
// A crash (SIGSEGV, SIGABRT, ...) gives the terminal back before it goes on.
#pragma once

#include "core/exit_status.h"

// Takes over the terminal. True on success; otherwise prints one line saying
// why (standard input or output is no terminal, or an unusable one). A
// termination signal that ends the program at once (while it loads or
// saves) ends it with status_when_terminated.
bool open_terminal(ExitStatus status_when_terminated);
// Gives the terminal back, leaving the last screen readable on the
// terminal's own screen. Also run at exit if the program did not call it.
void close_terminal();
