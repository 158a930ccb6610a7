// The ncursesw terminal that shows the console in the real program.
#pragma once

// Takes over the terminal. 0 on success; otherwise prints one line saying
// why and returns the exit status to end with.
int open_terminal();
// Gives the terminal back, leaving the last screen readable.
void close_terminal();
