#!/usr/bin/env bash
# No tavro.cfg in an empty directory: the program ends with status 5 and its
# last screen (the frame and the loader's message) stays readable, drawn in
# explicit light grey on black rather than the terminal's own colours.
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"

e2e_start_watched
e2e_wait_watched_exit || e2e_fail "the program did not end"
[ "$E2E_STATUS" = 5 ] || e2e_fail "exit status $E2E_STATUS, expected 5"

e2e_history_has "╔══════" || e2e_fail "the frame's corner is not left on the terminal"
e2e_history_has "ERROR: Unable to open file!" || e2e_fail "the error message is not left readable"
e2e_history_has "Reading configuration file 'tavro.cfg'..." || e2e_fail "the start-up line is gone"

look=$(e2e_look_of "╔" -h) || e2e_fail "no frame in the coloured capture"
case "$look" in
  "fg=7 bg=0 "*) ;;
  *) e2e_fail "the frame's corner shows as '$look', expected light grey (7) on black (0)" ;;
esac
look=$(e2e_look_of "ERROR: Unable" -h) || e2e_fail "no message in the coloured capture"
case "$look" in
  "fg=7 bg=0 "*) ;;
  *) e2e_fail "the message shows as '$look', expected light grey on black" ;;
esac

[ "$(e2e_pane '#{alternate_on}')" = 0 ] || e2e_fail "the terminal was left on the alternate screen"
[ -z "$(ls -A "$E2E_WORK")" ] || e2e_fail "files appeared: $(ls -A "$E2E_WORK")"
e2e_pass
