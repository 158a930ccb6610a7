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

area_is() { [ "$(area)" = "$1" ]; }

e2e_start
e2e_wait_text "(  0')" || e2e_fail "the logbook screen did not appear"
before=$(area)

# Text written over the program's screen behind its back: only a repaint from
# the model takes it away.
printf '\033[5;5HSCRIBBLE' >"$(e2e_pane '#{pane_tty}')"
e2e_wait_text "SCRIBBLE" || e2e_fail "could not write to the pane's terminal"
e2e_tmux resize-window -t "$E2E_TARGET" -x 100 -y 30
e2e_poll 3 test "$(e2e_pane '#{window_width}x#{window_height}')" = 100x30 || e2e_fail "no resize"
e2e_poll 3 area_is "$before" || e2e_fail "the screen at 100x30 differs from before"
look=$(e2e_look_of "(  0')") || e2e_fail "no residual nitrogen time after the resize"
case "$look" in "fg=1 bg=0 "*) ;; *) e2e_fail "colours lost in the repaint: $look" ;; esac

e2e_tmux resize-window -t "$E2E_TARGET" -x 70 -y 20
e2e_wait_text "please enlarge it" || e2e_fail "no request to enlarge a 70x20 terminal"
e2e_has_text "80 x 25" || e2e_fail "the request does not say the size needed"
e2e_keys Escape

e2e_tmux resize-window -t "$E2E_TARGET" -x 80 -y 25
e2e_wait_gone "please enlarge it" ||
  e2e_fail "the request stayed after enlarging$(e2e_ended_note)"
e2e_poll 3 area_is "$before" || e2e_fail "the screen at 80x25 again differs from before"
# Had the Esc been kept, it would have asked to quit by now, and the probe
# would find the question.
e2e_probe_logbook "an Esc typed while the terminal was too small"

e2e_keys Escape
e2e_wait_text "Quit program without saving data???" || e2e_fail "Esc did not ask"
e2e_keys y
e2e_wait_exit || e2e_fail "the program did not end"
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS, expected 0"
e2e_check_fixture_untouched
e2e_pass
