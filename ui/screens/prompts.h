// Frame, confirmation box, warning tone and help screen.
#pragma once

// A short rising sweep.
void warning_tone();
// Shows the prompt in a box with a tone; 1 for 'Y' or 'y', else 0.
int ask_yes_no(const char* prompt);
// Clears the screen, draws the start-up frame; cursor left at (3, 3).
void draw_frame();
// The frame and the help text; does not wait for a key.
void show_help_screen();

// The version text of the start-up and help screens.
inline constexpr const char PROGRAM_VERSION[] = "1.02 (15.10.1998)";
