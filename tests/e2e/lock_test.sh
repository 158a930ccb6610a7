#!/usr/bin/env bash
# Two TAVROs on one logbook: while the first runs, a second one started in
# the same directory names the process that holds the logbook, ends with
# status 3 and touches no file; the first goes on, saves, and once it has
# ended the logbook can be opened again.
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
e2e_copy_fixture

E2E_TARGET=first
e2e_start
e2e_wait_text "(  0')" || e2e_fail "the first program's logbook screen did not appear"
first=$(e2e_pid)

E2E_TARGET=e2e
e2e_start_watched
e2e_wait_watched_exit || e2e_fail "the second program did not end"
[ "$E2E_STATUS" = 3 ] || e2e_fail "the second program ended with status $E2E_STATUS, expected 3"
e2e_history_has "ERROR: This logbook is in use by another TAVRO (process $first)!" ||
  e2e_fail "no message naming the first program ($first)"
e2e_history_has "Reading configuration" && e2e_fail "the second program went on to read the logbook"
e2e_check_fixture_untouched

E2E_TARGET=first
e2e_keys q
e2e_wait_text "Quit program ? (Y/N)" || e2e_fail "the first program does not answer"
e2e_keys Y
e2e_wait_exit || e2e_fail "the first program did not end"
[ "$E2E_STATUS" = 0 ] || e2e_fail "the first program's save ended with status $E2E_STATUS"

e2e_tmux kill-session -t e2e
E2E_TARGET=e2e
e2e_start
e2e_wait_text "(  0')" || e2e_fail "the logbook cannot be opened after the first program ended"
e2e_keys Escape
e2e_wait_text "Quit program without saving data???" || e2e_fail "no quit prompt"
e2e_keys Y
e2e_wait_exit || e2e_fail "the third program did not end"
e2e_pass
