#!/usr/bin/env bash
# The keypad in application mode (the program switches it on; the keys then
# come as ESC O p ... ESC O y and the like) gives the keys it stands for: on
# the logbook screen KP1 asks nothing, and in the editor the digits, Enter,
# + and - act as those keys.
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
e2e_copy_fixture

e2e_start_watched
e2e_wait_text "(  0')" || e2e_fail "the logbook screen did not appear"
[ "$(e2e_pane '#{keypad_flag}')" = 1 ] || e2e_fail "the keypad is not in application mode"
e2e_keys KP1 KP5 KP* KP/ KP.
e2e_probe_logbook "the keypad keys KP1 KP5 KP* KP/ KP."

# The editor on Ann's fresh dive: 1, 2 into the surface interval, keypad
# Enter to the depth, 4 and +, then Esc.
e2e_keys Enter
e2e_wait_text "Comment:" || e2e_fail "Enter did not open the editor"
e2e_keys KP1 KP2 KPEnter KP4 KP+ KP+ KP-
e2e_poll 3 e2e_has_text " 0:12" || e2e_fail "keypad digits did not reach the surface interval"
e2e_poll 3 e2e_has_text " 5m" || e2e_fail "keypad Enter, 4, +, +, - did not give a depth of 5"
e2e_has_text "Comment:" || e2e_fail "a keypad key closed the editor"
e2e_keys Escape
e2e_wait_gone "Comment:" || e2e_fail "Esc did not leave the editor"
e2e_probe_logbook "leaving the editor"
e2e_quit_without_saving
e2e_pass
