#!/usr/bin/env bash
# The terminal goes away (the tmux session is killed, which hangs up the
# pane): the program ends within a few seconds and the data files are
# untouched.
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
e2e_copy_fixture

e2e_start
e2e_wait_text "(  0')" || e2e_fail "the logbook screen did not appear"
pid=$(e2e_pid)
e2e_tmux kill-session -t "$E2E_TARGET"
e2e_poll 3 e2e_process_ended "$pid" || e2e_fail "the program still runs 3 s after the hang-up"
e2e_check_fixture_untouched
e2e_pass
