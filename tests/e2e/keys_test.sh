#!/usr/bin/env bash
# The keys as a real terminal sends them, decoded through terminfo: Home,
# End, Left, Right, Up, Down move the cursor; F1 shows the help screen and any
# key leaves it; Shift-Tab and Enter open the editor and Esc leaves it; Del
# asks before deleting; a lone Esc asks at once (no second-long wait for an
# escape sequence).
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
e2e_copy_fixture

# The dive number in the side panel: row 3 for Ann, row 13 for Bob.
panel_shows() { e2e_screen | sed -n "$1p" | grep -qE "^    $2 "; }
expect_panel() {
  e2e_poll 3 panel_shows "$1" "$2" || e2e_fail "after $3 the side panel (row $1) does not show dive $2"
}

e2e_start
e2e_wait_text "(  0')" || e2e_fail "the logbook screen did not appear"
expect_panel 3 3 "start-up"
e2e_keys Home
expect_panel 3 1 "Home"
e2e_keys End
expect_panel 3 3 "End"
e2e_keys Left
expect_panel 3 2 "Left"
e2e_keys Right
expect_panel 3 3 "Right"
e2e_keys Down
expect_panel 13 2 "Down (Bob has two dives)"
e2e_keys Up
expect_panel 3 2 "Up"

e2e_keys F1
e2e_wait_text "*  TAVRO - Diver's log -  *" || e2e_fail "F1 did not show the help screen"
e2e_keys x
e2e_wait_text "(  0')" || e2e_fail "a key did not leave the help screen"

e2e_keys BTab
e2e_wait_text "Buddy: Bob" || e2e_fail "Shift-Tab did not open the editor on the dive"
e2e_keys Escape
e2e_wait_gone "Buddy: Bob" || e2e_fail "Esc did not leave the editor"
e2e_wait_text "(  0')" || e2e_fail "the logbook screen did not come back after the editor"
e2e_probe_logbook "leaving the editor"

e2e_keys Enter
e2e_wait_text "Buddy: Bob" || e2e_fail "Enter did not open the editor"
e2e_keys Escape
e2e_wait_gone "Buddy: Bob" || e2e_fail "Esc did not leave the editor opened by Enter"

e2e_keys DC
e2e_wait_text "Delete this dive?" || e2e_fail "Del did not ask"
e2e_keys n
e2e_wait_gone "Delete this dive?" || e2e_fail "'n' did not return from the delete prompt"
expect_panel 3 2 "declining the deletion"

start=$(date +%s%N)
e2e_keys Escape
e2e_wait_text "Quit program without saving data???" || e2e_fail "Esc did not ask"
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
[ "$elapsed_ms" -lt 700 ] || e2e_fail "a lone Esc took $elapsed_ms ms to act"
e2e_keys y
e2e_wait_exit || e2e_fail "the program did not end"
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS, expected 0"
e2e_check_fixture_untouched
e2e_pass
