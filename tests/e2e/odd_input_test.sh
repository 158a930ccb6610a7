#!/usr/bin/env bash
# Whatever bytes the terminal sends, nothing acts but the keys the user
# pressed, and only 'q' + yes and Esc + yes end the program:
#   - bytes that are no UTF-8 (a Latin-1 terminal, a raw byte pasted) are
#     dropped on every screen; a character split across two writes is put
#     together;
#   - the cursor keys, Home and F1 in their CSI and SS3 forms (and the Linux
#     console's F1) act as those keys;
#   - unknown sequences (a mouse report, a focus event) and Alt chords
#     (Alt+y) are no keys;
#   - a key that arrives together with the one that opens a question answers
#     it, once the question has been shown;
#   - an extended key that closes the help screen leaves nothing behind.
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
e2e_copy_fixture

# The dive number in Ann's side panel (row 3).
panel_shows() { e2e_screen | sed -n "3p" | grep -qE "^    $1 "; }
expect_panel() { e2e_poll 3 panel_shows "$1" || e2e_fail "after $2 the side panel does not show dive $1"; }
# The program still runs and shows the logbook, asking nothing, once a probe
# sent after the bytes has been answered.
still_on_logbook() { e2e_probe_logbook "$1"; }
hex() { e2e_keys -H "$@"; }

e2e_start_watched
e2e_wait_text "(  0')" || e2e_fail "the logbook screen did not appear"
expect_panel 3 "start-up"

# Bytes that are no character: on the logbook screen, in a question, on the
# help screen.
hex e9
still_on_logbook "the byte 0xE9"
hex f6 ff c3
still_on_logbook "0xF6 0xFF and a lone lead byte"
# In a question the byte answers nothing: the Esc after it is the answer
# (had the byte answered, that Esc would ask anew and the probe would find
# the question).
e2e_keys Escape
e2e_wait_text "Quit program without saving data???" || e2e_fail "Esc did not ask"
hex e9
e2e_keys Escape
e2e_wait_gone "(Y/N)" || e2e_fail "Esc did not answer"
still_on_logbook "0xE9 in the question"
# On the help screen the byte is no key: the F1 after it closes the help
# screen (had the byte closed it, that F1 would show it again).
e2e_keys F1
e2e_wait_text "$E2E_HELP_TITLE" || e2e_fail "F1 did not show the help screen"
hex e9
e2e_keys F1
e2e_wait_gone "$E2E_HELP_TITLE" || e2e_fail "F1 did not close the help screen"
still_on_logbook "0xE9 on the help screen"
# Page Down is an extended key whose second code is 'Q': it closes the help
# screen and does nothing more.
e2e_keys F1
e2e_wait_text "$E2E_HELP_TITLE" || e2e_fail "F1 did not show the help screen"
e2e_keys NPage
e2e_wait_gone "*  TAVRO - Diver's log -  *" || e2e_fail "Page Down did not close the help screen"
still_on_logbook "Page Down on the help screen"

# The cursor keys and Home in both forms, F1 in three.
hex 1b 5b 44
expect_panel 2 "Left as ESC [ D"
hex 1b 4f 44
expect_panel 1 "Left as ESC O D"
hex 1b 5b 43
expect_panel 2 "Right as ESC [ C"
hex 1b 4f 43
expect_panel 3 "Right as ESC O C"
hex 1b 5b 31 7e
expect_panel 1 "Home as ESC [ 1 ~"
hex 1b 4f 46
expect_panel 3 "End as ESC O F"
for f1 in "1b 5b 31 31 7e" "1b 4f 50" "1b 5b 5b 41"; do
  # shellcheck disable=SC2086
  hex $f1
  e2e_wait_text "*  TAVRO - Diver's log -  *" || e2e_fail "F1 as $f1 did not show the help screen"
  e2e_keys x
  e2e_wait_gone "*  TAVRO - Diver's log -  *" || e2e_fail "a key did not leave the help screen"
done

# No keys at all: a mouse report, focus events, Alt+y, Alt+q.
hex 1b 5b 3c 30 3b 31 30 3b 35 4d 1b 5b 3c 30 3b 31 30 3b 35 6d
still_on_logbook "a mouse report"
hex 1b 5b 49 1b 5b 4f
still_on_logbook "focus events"
e2e_keys M-y
still_on_logbook "Alt+y"
e2e_keys M-q
still_on_logbook "Alt+q"
expect_panel 3 "the keys that are none"

# 'q' and 'n' in one write: the 'n' typed ahead answers the question.
hex 71 6e
still_on_logbook "'q' and 'n' in one write"

# In the editor: a UTF-8 character in two writes, between bytes that are
# none, goes into the location. (That the program waits for the rest of a
# character however long it takes: tests/e2e/pty_terminal_test.cpp.)
e2e_keys Enter
e2e_wait_text "Comment:" || e2e_fail "Enter did not open the editor"
e2e_keys Tab Tab Tab
hex e9
hex c3
hex b6
e2e_poll 3 e2e_has_text "lc: ö" || e2e_fail "the split character did not reach the location"
e2e_keys Escape
e2e_wait_gone "Comment:" || e2e_fail "Esc did not leave the editor"
e2e_quit_without_saving
e2e_pass
