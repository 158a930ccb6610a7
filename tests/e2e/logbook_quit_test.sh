#!/usr/bin/env bash
# A small logbook reaches the logbook screen; a card's residual nitrogen time
# shows in red; Esc and 'n' return to the logbook, Esc and 'y' end without
# saving, "Data not saved." stays readable, the status is 0 and the data
# files are untouched.
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
e2e_copy_fixture

e2e_start_watched
e2e_wait_text "(  0')" || e2e_fail "the logbook screen did not appear"
e2e_has_text "Ann" || e2e_fail "the first diver's name is missing"
e2e_has_text "Bob" || e2e_fail "the second diver's name is missing"
e2e_has_text "■■■■■■■     ■■■" || e2e_fail "no dive card profile"

look=$(e2e_look_of "(  0')") || e2e_fail "no residual nitrogen time in the coloured capture"
case "$look" in
  "fg=1 bg=0 "*) ;;  # DOS 4 is curses red, 1
  *) e2e_fail "the residual nitrogen time shows as '$look', expected red (1) on black (0)" ;;
esac

e2e_keys Escape
e2e_wait_text "Quit program without saving data???" || e2e_fail "Esc did not ask"
e2e_keys n
e2e_wait_gone "Quit program without saving data???" || e2e_fail "'n' did not return to the logbook"
e2e_has_text "(  0')" || e2e_fail "the logbook screen was not redrawn"
e2e_probe_logbook "'n'"

e2e_keys Escape
e2e_wait_text "Quit program without saving data???" || e2e_fail "the second Esc did not ask"
e2e_keys y
e2e_wait_watched_exit || e2e_fail "'y' did not end the program"
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS, expected 0"
e2e_history_has "Data not saved." || e2e_fail "\"Data not saved.\" is not left readable"
e2e_history_has "*** Bye bye ***" || e2e_fail "the farewell line is not left readable"
# The last screen is printed where the shell left the cursor, and the cursor
# stays right under it (a stray move to the bottom row would make the next
# shell line scroll the last screen away).
[ "$(e2e_pane '#{cursor_y}')" = 4 ] || e2e_fail "the cursor ended on row $(e2e_pane '#{cursor_y}'), not right under the last screen"
e2e_check_fixture_untouched
e2e_pass
