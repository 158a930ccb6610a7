#!/usr/bin/env bash
# Ctrl-Z suspends the program to the shell; `fg` brings it back with the
# screen repainted as it was, and no key lost or invented: the next keys act
# as usual.
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
e2e_copy_fixture

# The dive number in the side panel of the first diver (row 3).
side_panel_shows() { e2e_screen | sed -n 3p | grep -qE "^    $1 "; }

e2e_start_shell
e2e_shell_run
e2e_wait_text "(  0')" || e2e_fail "the logbook screen did not appear"
side_panel_shows 3 || e2e_fail "the cursor does not start on Ann's third dive"
before=$(e2e_screen)

e2e_keys C-z
e2e_wait_text "Stopped" || e2e_fail "Ctrl-Z did not suspend the program"
[ "$(e2e_pane '#{alternate_on}')" = 0 ] || e2e_fail "the shell was left on the alternate screen"
e2e_keys -l "fg"
e2e_keys Enter
e2e_wait_text "(  0')" || e2e_fail "fg did not bring the logbook screen back"
# A moment for the whole repaint to arrive.
e2e_poll 3 test "$(e2e_screen)" = "$before" || e2e_fail "the screen after fg differs from before"

# The cursor keys are decoded again (the keypad mode came back): Left moves
# the cursor from Ann's third dive to her second, whose number the side
# panel shows.
e2e_keys Left
e2e_poll 3 side_panel_shows 2 || e2e_fail "Left after fg did not move the cursor"

e2e_keys Escape
e2e_wait_text "Quit program without saving data???" || e2e_fail "Esc after fg did not ask"
e2e_keys y
e2e_wait_shell_exit || e2e_fail "the program did not end"
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS, expected 0"
cmp -s "$E2E_ROOT/stty.before" "$E2E_ROOT/stty.after" || e2e_fail "terminal settings not restored"
e2e_check_fixture_untouched
e2e_pass
