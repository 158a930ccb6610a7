// The questions: the specified ones take the next key, one typed ahead too;
// the question whether to replace a file that another program changed takes
// only a key pressed once it stands, and no key held down.
#include "screens/prompts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "tests/support/logbook_fixture.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/test_terminal.h"

namespace {

class PromptsTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_program_state(); }
};

constexpr char QUESTION[] = "'Ann.dat' was changed by another program. Replace it? (Y/N) ";

TEST_F(PromptsTest, AskYesNoTakesAKeyTypedAhead) {
  script_typed_ahead({'Y'});
  EXPECT_TRUE(ask_yes_no("Quit program ?"));
  EXPECT_EQ(keys_left(), 0);
}

TEST_F(PromptsTest, TheQuestionAboutAChangedFileTakesOnlyYOrNPressedOnceItStands) {
  const struct {
    const char* what;
    std::vector<int> typed_ahead;  // waiting before the question
    std::vector<int> pressed;      // each pressed at a key wait
    Answer answer;
    int left;  // keys not read
  } cases[] = {
      {"Y", {}, {'Y'}, Answer::YES, 0},
      {"y", {}, {'y'}, Answer::YES, 0},
      {"n", {}, {'n'}, Answer::NO, 0},
      {"other keys first", {}, {'x', KC_ENTER, KC_ESC, KC_F1, 'N'}, Answer::NO, 0},
      {"Y typed ahead, then N", {'Y', 'Y'}, {'N'}, Answer::NO, 0},
      {"Y typed ahead and nothing more", {'Y'}, {}, Answer::INPUT_ENDED, 0},
      {"the input ends", {}, {}, Answer::INPUT_ENDED, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    record_screens_at_key_reads(true);
    // A key read before the question, so that the keys typed ahead are
    // waiting when it comes.
    script_key('a');
    script_typed_ahead(c.typed_ahead);
    for (int key : c.pressed) script_key(key);
    ASSERT_EQ(read_command_key(), 'a');
    move_cursor(1, 20);
    EXPECT_EQ(ask_before_replacing(QUESTION), c.answer);
    EXPECT_EQ(keys_left(), c.left);
    EXPECT_TRUE(printed_line(QUESTION));
    if (c.pressed.empty()) continue;
    // Every key that was read was read with the question on the screen,
    // once it had stood for a while.
    ASSERT_GE(screens_at_key_reads().size(), 2u);
    EXPECT_NE(screens_at_key_reads()[1].find("Replace it? (Y/N)"), std::string::npos);
    EXPECT_GE(virtual_clock_ms(), QUESTION_SETTLE_MS);
  }
}

// A held key's repeats keep coming: none of them answers, and the question
// takes a key only once they have stopped.
TEST_F(PromptsTest, AKeyHeldDownDoesNotAnswerTheQuestionAboutAChangedFile) {
  script_burst({'Y', 'Y', 'Y', 'Y'});
  script_burst({'y', 'y'});
  script_key('N');
  EXPECT_EQ(ask_before_replacing(QUESTION), Answer::NO);
  EXPECT_EQ(keys_left(), 0);
}

}  // namespace
