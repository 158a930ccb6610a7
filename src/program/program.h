// The program: start-up, the main key loop of the logbook screen, the end.
#pragma once

#include "core/exit_status.h"

// Runs the whole program in the current directory on the linked console
// backend and returns its exit status.
ExitStatus run_program();
