// When the terminal backend paints: every reason in the states that change
// the answer, and the put-off paint's way out.
#include "terminal/paint_policy.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The time is handed to decide_paint as an argument, so a fixed value makes each result repeatable
// without a clock. It is large enough for the times before it to stay positive.
constexpr long NOW = 10000;

// A terminal that answers status reports, quiet for a while, nothing owed.
PaintState quiet() {
  // The empty braces zero the members that have no default of their own, so nothing is waiting,
  // owed or put off unless a builder says so. The builders below start from this state or from one
  // another and change only what their name tells.
  PaintState s{};
  s.ansi_reports = true;
  s.terminal_answers = true;
  s.last_paint_ms = NOW - 5000;
  return s;
}

PaintState with_keys_waiting() {
  PaintState s = quiet();
  s.keys_waiting = true;
  return s;
}

// Both reasons at once: waiting keys alone would hold the paint back, and the question has to win
// over them.
PaintState question_with_keys_waiting() {
  PaintState s = with_keys_waiting();
  s.question_up = true;
  return s;
}

// Just painted, and the terminal has not answered for it yet.
PaintState behind() {
  PaintState s = quiet();
  // Recent enough to fall inside the flow window, which is what makes just_painted, with the same
  // time, ask for a report.
  s.last_paint_ms = NOW - 20;
  s.answers_owed = 1;
  return s;
}

// Builds on behind, so an answer is still owed and only the age of the put-off paint is left to
// decide.
PaintState put_off_for(long ms) {
  PaintState s = behind();
  s.put_off = true;
  s.put_off_since_ms = NOW - ms;
  return s;
}

PaintState just_painted() {
  PaintState s = quiet();
  s.last_paint_ms = NOW - 20;
  return s;
}

// The paint is still marked as put off; the answer alone has to release it.
PaintState answered_after_put_off() {
  PaintState s = put_off_for(200);
  s.answers_owed = 0;
  return s;
}

// Owes three answers, more than behind does, yet must be painted: owed answers count only for a
// terminal that has answered before.
PaintState never_answered() {
  PaintState s = just_painted();
  s.terminal_answers = false;
  s.answers_owed = 3;
  return s;
}

PaintState no_reports() {
  PaintState s = just_painted();
  s.ansi_reports = false;
  return s;
}

// The last three members are the whole decision, so each row also pins down the flags that must
// stay false.
struct Case {
  const char* what;
  PaintState state;
  PaintReason reason;
  PaintAction action;
  bool ask;
  bool stop_owing;
};

// Rows sharing a state but not a reason show which rule comes first: behind gives PUT_OFF before a
// wait but PAINT for a question or printed lines.
TEST(PaintPolicy, DecidesEachReasonByTheKeysTheTerminalAndTheTime) {
  using A = PaintAction;
  using R = PaintReason;
  const std::vector<Case> cases = {
      // Before a wait.
      {"quiet: painted, no report asked", quiet(), R::BEFORE_WAIT, A::PAINT, false, false},
      {"keys waiting: the burst is shown after its last key", with_keys_waiting(), R::BEFORE_WAIT,
       A::NONE, false, false},
      {"close after the last paint: a report is asked", just_painted(), R::BEFORE_WAIT, A::PAINT,
       true, false},
      {"a terminal without reports is never asked", no_reports(), R::BEFORE_WAIT, A::PAINT, false,
       false},
      {"the terminal is behind: put off", behind(), R::BEFORE_WAIT, A::PUT_OFF, false, false},
      {"a terminal that never answered is not waited for", never_answered(), R::BEFORE_WAIT,
       A::PAINT, true, false},
      // Shown whatever the keys and the flow.
      {"a question in a burst", question_with_keys_waiting(), R::QUESTION, A::PAINT, false, false},
      {"a question while behind", behind(), R::QUESTION, A::PAINT, false, false},
      {"printed lines while behind", behind(), R::PRINTED, A::PAINT, false, false},
      {"printed lines while keys wait", with_keys_waiting(), R::PRINTED, A::PAINT, false, false},
      {"a fresh screen while keys wait", with_keys_waiting(), R::REPAINT, A::PAINT, false, false},
      // Tones.
      {"a tone with no key waiting rings now", quiet(), R::TONE, A::PAINT, false, false},
      {"a tone in a burst rings with the next paint", with_keys_waiting(), R::TONE, A::NONE, false,
       false},
      {"a question's tone rings now, keys waiting or not", question_with_keys_waiting(), R::TONE,
       A::PAINT, false, false},
      // The backend's own waits.
      {"a key wait after a burst shows its end", just_painted(), R::KEY_WAIT, A::PAINT, false,
       false},
      {"a pause with nothing put off sends nothing", just_painted(), R::PAUSE, A::NONE, false,
       false},
      {"put off, no answer yet: still waits", put_off_for(200), R::KEY_WAIT, A::NONE, false, false},
      {"put off, no answer yet, in a pause", put_off_for(200), R::PAUSE, A::NONE, false, false},
      {"put off and answered: goes out, asking again", answered_after_put_off(), R::KEY_WAIT,
       A::PAINT, true, false},
      {"put off and answered, in a pause", answered_after_put_off(), R::PAUSE, A::PAINT, true,
       false},
      {"put off too long: goes out, the terminal is taken as silent",
       put_off_for(ANSWER_TIMEOUT_MS), R::KEY_WAIT, A::PAINT, true, true},
  };
  for (const Case& c : cases) {
    // Adds the row's name to a failure of any of the three checks below.
    SCOPED_TRACE(c.what);
    const PaintDecision d = decide_paint(c.state, c.reason, NOW);
    EXPECT_EQ(d.action, c.action);
    EXPECT_EQ(d.ask_report, c.ask);
    EXPECT_EQ(d.stop_owing_answers, c.stop_owing);
  }
}

TEST(PaintPolicy, AskingForReportsFollowsTheFlowWindow) {
  PaintState s = quiet();
  // One millisecond inside the window still asks for a report; an age of exactly FLOW_WINDOW_MS no
  // longer does.
  s.last_paint_ms = NOW - (FLOW_WINDOW_MS - 1);
  EXPECT_TRUE(decide_paint(s, PaintReason::BEFORE_WAIT, NOW).ask_report);
  s.last_paint_ms = NOW - FLOW_WINDOW_MS;
  EXPECT_FALSE(decide_paint(s, PaintReason::BEFORE_WAIT, NOW).ask_report);
}

TEST(PaintPolicy, APutOffPaintHasADeadlineAndGoesOutAtIt) {
  // With no paint put off there is no deadline, even though an answer is owed.
  EXPECT_EQ(paint_deadline_ms(behind()), -1) << "nothing put off";
  const PaintState s = put_off_for(0);
  const long deadline = paint_deadline_ms(s);
  EXPECT_EQ(deadline, NOW + ANSWER_TIMEOUT_MS);
  // The deadline and the decision must agree to the millisecond. If the paint went out only after
  // the deadline, a wait that ended at it would find nothing to do.
  EXPECT_EQ(decide_paint(s, PaintReason::PAUSE, deadline - 1).action, PaintAction::NONE);
  EXPECT_EQ(decide_paint(s, PaintReason::PAUSE, deadline).action, PaintAction::PAINT);
}

}  // namespace
