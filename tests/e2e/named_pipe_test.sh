#!/usr/bin/env bash
# A named pipe as tavro.cfg or as a table file (nobody writes to it) is a
# file that cannot be opened: the program ends at once with that loader's
# message and status, instead of hanging on a blank screen.
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"

run_with_pipe() {
  local file=$1 status=$2 message=$3
  e2e_tmux kill-session -t "$E2E_TARGET" 2>/dev/null
  rm -rf "$E2E_WORK" && mkdir "$E2E_WORK"
  e2e_copy_fixture
  rm "$E2E_WORK/$file" && mkfifo "$E2E_WORK/$file"
  e2e_start_watched
  e2e_wait_watched_exit 3 || e2e_fail "$file as a pipe: the program did not end within 3 s"
  [ "$E2E_STATUS" = "$status" ] || e2e_fail "$file as a pipe: exit status $E2E_STATUS, expected $status"
  e2e_history_has "$message" || e2e_fail "$file as a pipe: no \"$message\""
  [ -p "$E2E_WORK/$file" ] || e2e_fail "$file as a pipe: the pipe was replaced"
}

run_with_pipe tavro.cfg 5 "ERROR: Unable to open file!"
run_with_pipe t2.tab 8 "ERROR: Could not open file 't2.tab' for reading!"
e2e_pass
