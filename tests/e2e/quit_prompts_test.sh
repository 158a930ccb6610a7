#!/usr/bin/env bash
# The quit prompt with saving: 'q' and 'Q' ask "Quit program ?" in the
# blinking box at column 14 of row 10; 'n', or Esc as the answer, returns to
# the logbook as it was (that Esc does not go on to the prompt of quitting
# without saving); 'q' and 'Y' write both data files anew, byte for byte the
# logbook that was read, and leave the report and the farewell readable.
# (Esc and its answers: logbook_quit_test.sh.)
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
e2e_copy_fixture
touch -d '2001-01-01 00:00' "$E2E_WORK"/*.dat

box=" Quit program ? (Y/N) "
ask() {
  e2e_keys "$1"
  e2e_wait_text "Quit program ? (Y/N)" || e2e_fail "'$1' did not ask"
  [ "$(e2e_text_at 14 10 ${#box})" = "$box" ] || e2e_fail "'$1': the box is not at column 14, row 10"
}
# The logbook as it was, and nothing more: a probe finds no question (an Esc
# that went on to ask to quit without saving) and the program still there.
back_to_logbook() {
  e2e_wait_screen "$before" || e2e_fail "$1 did not bring the logbook back as it was"
  e2e_probe_logbook "$1"
  e2e_wait_screen "$before" || e2e_fail "the logbook changed after $1"
}

e2e_start_watched
e2e_wait_text "(  0')" || e2e_fail "the logbook screen did not appear"
before=$(e2e_screen)

ask q
look=$(e2e_look_at 15 10) || e2e_fail "no prompt in the coloured capture"
case "$look" in
  "fg=0 bg=7 bold=0 blink=1") ;;
  *) e2e_fail "the prompt shows as '$look', expected blinking black (0) on light grey (7)" ;;
esac
e2e_keys n
back_to_logbook "'q' and 'n'"

ask Q
e2e_keys Escape
back_to_logbook "'Q' and Esc"

ask q
started=$(date +%s)
e2e_keys Y
e2e_wait_watched_exit || e2e_fail "'q' and 'Y' did not end the program"
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS, expected 0"
e2e_history_has "Saving dive data... ok." || e2e_fail "the report of the save is not left readable"
e2e_history_has "*** Bye bye ***" || e2e_fail "the farewell line is not left readable"
e2e_history_has "Data not saved." && e2e_fail "a save reported \"Data not saved.\""
for f in Ann.dat Bob.dat; do
  [ "$(stat -c %Y "$E2E_WORK/$f")" -ge "$started" ] || e2e_fail "$f was not written"
done
e2e_check_fixture_untouched
e2e_pass
