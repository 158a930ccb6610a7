#!/usr/bin/env bash
# SIGTERM to the program waiting on the logbook screen: it ends within a few
# seconds without saving (status 1), gives the terminal back as it found it
# (same stty settings, normal screen, cursor shown), leaves "Data not saved."
# readable and the data files untouched.
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
e2e_copy_fixture

e2e_start_shell
e2e_shell_run
e2e_wait_text "(  0')" || e2e_fail "the logbook screen did not appear"
pid=$(e2e_pid)
kill -TERM "$pid"
e2e_wait_shell_exit 3 || e2e_fail "the program did not end within 3 s of SIGTERM"
[ "$E2E_STATUS" = 1 ] || e2e_fail "exit status $E2E_STATUS, expected 1 (input ended, nothing saved)"

cmp -s "$E2E_ROOT/stty.before" "$E2E_ROOT/stty.after" ||
  e2e_fail "terminal settings not restored: $(cat "$E2E_ROOT/stty.before") became $(cat "$E2E_ROOT/stty.after")"
[ "$(e2e_pane '#{alternate_on}')" = 0 ] || e2e_fail "the terminal was left on the alternate screen"
[ "$(e2e_pane '#{cursor_flag}')" = 1 ] || e2e_fail "the cursor was left hidden"
[ "$(e2e_pane '#{keypad_cursor_flag}')" = 0 ] || e2e_fail "the cursor keys were left in application mode"
e2e_history_has "Data not saved." || e2e_fail "\"Data not saved.\" is not left readable"
e2e_check_fixture_untouched
e2e_pass
