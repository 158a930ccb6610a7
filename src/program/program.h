// The program: start-up, the main key loop of the logbook screen, the end.
#pragma once

// Exit statuses.
constexpr int EXIT_NORMAL = 0;
constexpr int EXIT_CONFIGURATION_OR_SAVE_FAILED = 5;
constexpr int EXIT_DIVE_DATA_NOT_READ = 6;
constexpr int EXIT_TABLE1_NOT_READ = 7;
constexpr int EXIT_TABLE2_NOT_READ = 8;
constexpr int EXIT_TABLE3_NOT_READ = 9;
// The input ended (hang-up, termination signal) before the user quit:
// nothing was saved.
constexpr int EXIT_INPUT_ENDED = 1;
// Started without a terminal.
constexpr int EXIT_NO_TERMINAL = 2;
// The logbook in the current directory is in use by another TAVRO; nothing
// was read or written.
constexpr int EXIT_LOGBOOK_IN_USE = 3;

// Runs the whole program in the current directory on the linked console
// backend and returns its exit status.
int run_program();
