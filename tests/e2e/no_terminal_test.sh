#!/usr/bin/env bash
# Without a terminal on standard input or output, or on a terminal that
# cannot place the cursor, the program says so in one line on standard error
# and ends with status 2, reading and writing no file.
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
e2e_copy_fixture
cd "$E2E_WORK" || e2e_fail "no working directory"

check() {
  local what=$1 status=$2
  [ "$status" = 2 ] || e2e_fail "$what: exit status $status, expected 2"
  [ "$(wc -l <"$E2E_ROOT/err")" = 1 ] || e2e_fail "$what: not one line on stderr: $(cat "$E2E_ROOT/err")"
  grep -q "terminal" "$E2E_ROOT/err" || e2e_fail "$what: the line does not say why: $(cat "$E2E_ROOT/err")"
  e2e_check_fixture_untouched
}

timeout 5 "$E2E_TAVRO" </dev/null >"$E2E_ROOT/out" 2>"$E2E_ROOT/err"
check "no terminal at all" $?
[ ! -s "$E2E_ROOT/out" ] || e2e_fail "output written: $(cat "$E2E_ROOT/out")"

# Standard output redirected while the input is a terminal (in a tmux pane).
e2e_start_command sh -c "'$E2E_TAVRO' > '$E2E_ROOT/out' 2> '$E2E_ROOT/err'"
e2e_wait_exit || e2e_fail "the program did not end with its output redirected"
check "output not a terminal" "$E2E_STATUS"
e2e_tmux kill-session -t "$E2E_TARGET"

# A terminal that cannot place the cursor is no terminal for the program.
e2e_start_command sh -c "TERM=dumb '$E2E_TAVRO' 2> '$E2E_ROOT/err'"
e2e_wait_exit || e2e_fail "the program did not end on a dumb terminal"
check "TERM=dumb" "$E2E_STATUS"
e2e_pass
