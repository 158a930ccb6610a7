#!/usr/bin/env bash
# Resizing: to 100x30 and back the screen is repainted from the model, the
# same as before; at 70x20 a request to enlarge the terminal shows until it is
# large enough again, and keys typed meanwhile are dropped (the Esc typed
# there asks nothing afterwards).
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
e2e_copy_fixture

# The 80x25 area of the screen, trailing blanks dropped.
area() { e2e_screen | head -n 25 | cut -c1-80 | sed 's/ *$//'; }

e2e_start
e2e_wait_text "(  0')" || e2e_fail "the logbook screen did not appear"
before=$(area)

e2e_tmux resize-window -t "$E2E_TARGET" -x 100 -y 30
e2e_poll 3 test "$(e2e_pane '#{window_width}x#{window_height}')" = 100x30 || e2e_fail "no resize"
sleep 0.3
[ "$(area)" = "$before" ] || e2e_fail "the screen at 100x30 differs from before"
look=$(e2e_look_of "(  0')") || e2e_fail "no residual nitrogen time after the resize"
case "$look" in "fg=1 bg=0 "*) ;; *) e2e_fail "colours lost in the repaint: $look" ;; esac

e2e_tmux resize-window -t "$E2E_TARGET" -x 70 -y 20
e2e_wait_text "please enlarge it" || e2e_fail "no request to enlarge a 70x20 terminal"
e2e_has_text "80 x 25" || e2e_fail "the request does not say the size needed"
e2e_keys Escape
sleep 0.3
e2e_pane_dead && e2e_fail "the program ended while the terminal was too small"

e2e_tmux resize-window -t "$E2E_TARGET" -x 80 -y 25
e2e_wait_gone "please enlarge it" || e2e_fail "the request stayed after enlarging"
e2e_poll 3 test "$(area)" = "$before" || e2e_fail "the screen at 80x25 again differs from before"
e2e_lacks_text "Quit program" || e2e_fail "a key typed while the terminal was too small was acted on"

e2e_keys Escape
e2e_wait_text "Quit program without saving data???" || e2e_fail "Esc did not ask"
e2e_keys y
e2e_wait_exit || e2e_fail "the program did not end"
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS, expected 0"
e2e_check_fixture_untouched
e2e_pass
