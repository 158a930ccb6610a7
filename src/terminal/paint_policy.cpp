#include "terminal/paint_policy.h"

namespace {

// The terminal has not yet answered for a paint it was sent.
bool behind(const PaintState& s) {
  return s.terminal_answers && s.answers_owed > 0;
}

// Close behind the last paint: this one asks for a report.
bool in_flow_window(const PaintState& s, long now_ms) {
  return s.ansi_reports && now_ms - s.last_paint_ms < FLOW_WINDOW_MS;
}

PaintDecision paint(bool ask) {
  return PaintDecision{PaintAction::PAINT, ask, false};
}

constexpr PaintDecision NOTHING = {PaintAction::NONE, false, false};

// A postponed paint goes out once the terminal has answered, or once it has
// been silent too long.
PaintDecision postponed_paint_when_due(const PaintState& s, long now_ms) {
  if (!behind(s)) return paint(in_flow_window(s, now_ms));
  if (now_ms - s.put_off_since_ms < ANSWER_TIMEOUT_MS) return NOTHING;
  return PaintDecision{PaintAction::PAINT, in_flow_window(s, now_ms), true};
}

}  // namespace

PaintDecision decide_paint(const PaintState& s, PaintReason reason, long now_ms) {
  switch (reason) {
    case PaintReason::QUESTION:
    case PaintReason::PRINTED:
    case PaintReason::REPAINT:
      return paint(false);
    case PaintReason::TONE:
      return s.question_up || !s.keys_waiting ? paint(false) : NOTHING;
    case PaintReason::BEFORE_WAIT:
      if (s.keys_waiting) return NOTHING;
      if (behind(s)) return PaintDecision{PaintAction::PUT_OFF, false, false};
      return paint(in_flow_window(s, now_ms));
    case PaintReason::KEY_WAIT:
      // Keys handled without a paint (a burst) are shown once none is left.
      return s.put_off ? postponed_paint_when_due(s, now_ms) : paint(false);
    case PaintReason::PAUSE:
      return s.put_off ? postponed_paint_when_due(s, now_ms) : NOTHING;
  }
  return NOTHING;
}

long paint_deadline_ms(const PaintState& s) {
  return s.put_off ? s.put_off_since_ms + ANSWER_TIMEOUT_MS : -1;
}
