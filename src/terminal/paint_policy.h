// When the terminal backend sends the model to the terminal: now, later (once
// the terminal has shown what it was sent before), or not at all. One pure
// function over what the backend knows of the keys and of the terminal, the
// reason for the paint and the time, so that tests can check every rule
// without a terminal.
//
// The rules, in short:
//  - While keys wait to be handled, the model follows them and is not sent:
//    a burst of keys costs one paint, after its last key.
//  - A question, printed lines and a fresh start of the screen always go out
//    at once; so does a tone's bell while a question is up, or while no key
//    waits (in a burst several tones ring once, with the next paint).
//  - Paints that follow each other closely ask the terminal for a status
//    report; until it answers, the next paint before a wait is put off, so
//    that output never queues up behind the keys on a slow link. A put-off
//    paint goes out once the terminal has answered, or once it is taken not
//    to answer any more.
#pragma once

// Paints closer together than this ask the terminal to report when it has
// shown them; a paint after a longer quiet goes out as it is.
constexpr long FLOW_WINDOW_MS = 150;
// A terminal that has not answered a status report after this long is taken
// not to answer any more: paints are no longer put off.
constexpr long ANSWER_TIMEOUT_MS = 1000;

// What the decision looks at.
struct PaintState {
  bool keys_waiting;      // keys have come in and are not handed out yet
  bool question_up;       // a question was shown and waits for its key
  bool ansi_reports;      // the terminal can be asked for a status report
  bool terminal_answers;  // it has answered one
  int answers_owed;       // reports asked for and not answered yet
  long last_paint_ms;     // when the last paint that sent bytes went out
  bool put_off;           // a paint waits for the terminal to catch up
  long put_off_since_ms;  // since when
};

enum class PaintReason {
  BEFORE_WAIT,  // the console is about to wait for a key or to pause
  QUESTION,     // a question or a wait for any key: seen before it takes a key
  PRINTED,      // lines printed while the program loads or saves
  TONE,         // a tone starts; its bell goes out with a paint
  KEY_WAIT,     // the backend has no key to hand out and is about to sleep
  PAUSE,        // a pause is about to sleep
  REPAINT,      // the terminal shows nothing known (start, resize, resume)
};

enum class PaintAction {
  NONE,     // nothing is sent now
  PUT_OFF,  // sent once the terminal has caught up
  PAINT,    // sent now
};

struct PaintDecision {
  PaintAction action;
  bool ask_report;          // the paint asks for a status report after it
  bool stop_owing_answers;  // the terminal is taken not to answer any more
};

PaintDecision decide_paint(const PaintState& state, PaintReason reason, long now_ms);

// When a put-off paint goes out at the latest; -1 when none is put off.
long paint_deadline_ms(const PaintState& state);
