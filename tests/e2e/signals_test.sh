#!/usr/bin/env bash
# Every way out restores the terminal: SIGINT, SIGHUP and SIGQUIT end the
# program like the end of its input (status 1, nothing saved); a crash
# (SIGSEGV, SIGABRT) still ends it with that signal, after giving the
# terminal back.
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
e2e_copy_fixture

e2e_start_shell
e2e_keys -l "ulimit -c 0"
e2e_keys Enter

run_and_signal() {
  local sig=$1 expected=$2
  e2e_shell_run
  e2e_wait_text "(  0')" || e2e_fail "SIG$sig run: the logbook screen did not appear"
  kill -"$sig" "$(e2e_pid)"
  e2e_wait_shell_exit 3 || e2e_fail "SIG$sig: the program did not end within 3 s"
  [ "$E2E_STATUS" = "$expected" ] || e2e_fail "SIG$sig: exit status $E2E_STATUS, expected $expected"
  cmp -s "$E2E_ROOT/stty.before" "$E2E_ROOT/stty.after" ||
    e2e_fail "SIG$sig: terminal settings not restored"
  [ "$(e2e_pane '#{alternate_on}')" = 0 ] || e2e_fail "SIG$sig: left on the alternate screen"
  [ "$(e2e_pane '#{cursor_flag}')" = 1 ] || e2e_fail "SIG$sig: the cursor was left hidden"
  e2e_check_fixture_untouched
  e2e_keys -l "clear"
  e2e_keys Enter
  e2e_wait_gone "(  0')" || e2e_fail "SIG$sig: the screen did not clear"
}

run_and_signal INT 1
run_and_signal HUP 1
run_and_signal QUIT 1
run_and_signal SEGV $((128 + 11))
run_and_signal ABRT $((128 + 6))
e2e_pass
