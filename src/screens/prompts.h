// Frame, confirmation box, warning tone and help screen.
#pragma once

#include "core/report_sink.h"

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

// Shows the prompt in a box with a tone; true for 'Y' or 'y'. The next key
// answers, one typed ahead too (q and Y typed together quit with saving),
// and it is read whole: an extended key answers no and leaves nothing
// behind.
bool ask_yes_no(const char* prompt);

// A question that protects what another program did to a file ("... was
// changed by another program since it was read. Replace it? (Y/N)"): the one
// question that keys typed ahead cannot answer, since they were typed for the
// questions before it. The keys that are waiting are dropped, the question is
// printed at the cursor (plain output, the cells keep their colours) and
// shown, and only a key pressed once it stands answers: Y or N in either
// case, other keys ignored. A key held down does not answer either: the
// question takes a key only once no key has come for QUESTION_SETTLE_MS, and
// only one that no other follows within QUESTION_REPEAT_MS. INPUT_ENDED when
// the input ends first.
constexpr int QUESTION_SETTLE_MS = 500;
constexpr int QUESTION_REPEAT_MS = 150;
Answer ask_before_replacing(const char* question);
// Clears the screen, draws the start-up frame; cursor left at (3, 3).
void draw_frame();
// The frame and the help text; does not wait for a key.
void show_help_screen();

// The version text of the start-up and help screens.
inline constexpr const char PROGRAM_VERSION[] = "1.02 (15.10.1998)";
