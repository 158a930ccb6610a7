// Frame, confirmation box, warning tone and help screen.
#pragma once

// The frame of the start-up and help screens spans columns 1 to FRAME_RIGHT
// and rows 1 to FRAME_BOTTOM; the details panel's frame ends on the same edges.
constexpr int FRAME_RIGHT = 64;
constexpr int FRAME_BOTTOM = 18;

// The warning tone: a short sweep from WARNING_TONE_LOW_HZ up to
// WARNING_TONE_HIGH_HZ in steps of WARNING_TONE_STEP_HZ, each step sounding
// WARNING_TONE_STEP_MS.
constexpr int WARNING_TONE_LOW_HZ = 600;
constexpr int WARNING_TONE_HIGH_HZ = 1800;
constexpr int WARNING_TONE_STEP_HZ = 200;
constexpr int WARNING_TONE_STEP_MS = 15;
void warning_tone();

// The question box of ask_yes_no: where its text begins, and the tone that
// sounds once it is up.
constexpr int QUESTION_BOX_COLUMN = 14;
constexpr int QUESTION_BOX_ROW = 10;
constexpr int QUESTION_TONE_HZ = 880;
constexpr int QUESTION_TONE_MS = 100;

// Shows the prompt in a box with a tone; true for 'Y' or 'y'. Only
// a key pressed once the box is shown answers (keys typed before are
// dropped), and it is read whole: an extended key answers no and leaves
// nothing behind.
bool ask_yes_no(const char* prompt);
// Clears the screen, draws the start-up frame; cursor left at (3, 3).
void draw_frame();
// The frame and the help text; does not wait for a key.
void show_help_screen();

// The version text of the start-up and help screens.
inline constexpr const char PROGRAM_VERSION[] = "1.02 (15.10.1998)";
