#!/usr/bin/env bash
# A new logbook without a text editor: tavro init in an empty directory, the
# table editor in the terminal (the depths of Table 1 and its first column
# typed whole, saved after the question), the files read back by tavro check;
# a terminal too small for it and back;
# the editor and the logbook never run on one logbook at once; a hang-up with
# changes not saved keeps them in a recovery file and writes no table.
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"

(cd "$E2E_WORK" && "$E2E_TAVRO" init Ann Bob >/dev/null) || e2e_fail "tavro init failed"

e2e_start_command "$E2E_TAVRO" tables
e2e_wait_text "Table 1: bottom times" || e2e_fail "the editor did not appear"
e2e_has_text "tables1.tab" || e2e_fail "no file name in the title"

# Too small a terminal: the request to enlarge it, and the editor back as it
# was once it is large enough.
area() { e2e_screen | head -n 25 | cut -c1-80 | sed 's/ *$//'; }
before=$(area)
e2e_tmux resize-window -t "$E2E_TARGET" -x 70 -y 20
e2e_wait_text "please enlarge it" || e2e_fail "no request to enlarge a 70x20 terminal"
e2e_tmux resize-window -t "$E2E_TARGET" -x 80 -y 25
e2e_wait_gone "please enlarge it" || e2e_fail "the request stayed after enlarging"
e2e_poll 3 test "$(area)" = "$before" || e2e_fail "the editor at 80x25 again differs from before"

# The depths across: Up to the head row, each depth and a cursor key.
e2e_keys Up
for depth in 9 12 15 18 21 24 27 30 33 36 39 42; do e2e_keys -l "$depth"; e2e_keys Right; done
# Group A to Z of 9 m down, one Enter per cell.
e2e_keys Home Down
for g in $(seq 1 26); do e2e_keys -l "$((g * 10))"; e2e_keys Enter; done
e2e_wait_text "Table 1, 12 m, group A:" || e2e_fail "the column did not take its values"
e2e_has_text " R    180" || e2e_fail "the column shows other values"
e2e_has_text "changed" || e2e_fail "no mark of the changes"
# The last Enter went on to the top of the next column.
e2e_has_text "Table 1, 12 m, group A: the longest time at 12 m that still ends in A" ||
  e2e_fail "no words for the cell"

e2e_keys F2
e2e_wait_text "Save the tables? (Y/N)" || e2e_fail "F2 did not ask"
e2e_keys y
e2e_wait_text "Saved tables1.tab." || e2e_fail "no word of the save"
e2e_keys Escape
e2e_wait_exit || e2e_fail "Esc after the save did not leave"
[ "$E2E_STATUS" = 0 ] || e2e_fail "status $E2E_STATUS"

# Read back: the check reads the three files and has no error to report in
# Table 1 (its other columns are still empty, which is no fault).
out=$(cd "$E2E_WORK" && "$E2E_TAVRO" check)
status=$?
[ "$status" = 1 ] || e2e_fail "tavro check ended with $status"
grep -q '^tables1.tab' <<<"$out" && e2e_fail "check finds faults in Table 1: $out"
grep -q '^tables2.tab:3: error: starting group B' <<<"$out" || e2e_fail "check did not read Table 2"
column=$(awk 'NR > 1 { printf "%s%s", sep, $2; sep = " " }' "$E2E_WORK/tables1.tab")
[ "$column" = "$(seq -s ' ' 10 10 260)" ] || e2e_fail "the column in the file: $column"
depths=$(awk 'NR == 1 { $1 = $1; print }' "$E2E_WORK/tables1.tab")
[ "$depths" = "9 12 15 18 21 24 27 30 33 36 39 42" ] || e2e_fail "the depths in the file: $depths"

# The logbook running: the editor does not open.
cp "$E2E_DIR"/fixture/* "$E2E_WORK"/
sums=$(cd "$E2E_WORK" && md5sum ./*)
e2e_tmux kill-session -t e2e
E2E_TARGET=first
e2e_start
e2e_wait_text "(  0')" || e2e_fail "the logbook did not start"
E2E_TARGET=e2e
e2e_start_watched "$E2E_TAVRO" tables
e2e_wait_watched_exit || e2e_fail "tavro tables beside the logbook did not end"
[ "$E2E_STATUS" = 3 ] || e2e_fail "tavro tables beside the logbook: status $E2E_STATUS"
e2e_history_has "in use by another TAVRO" || e2e_fail "no word of the logbook in use"
E2E_TARGET=first
e2e_keys Escape
e2e_wait_text "Quit program without saving data???" || e2e_fail "no quit prompt"
e2e_keys y
e2e_wait_exit || e2e_fail "the logbook did not end"

# The editor running: the logbook does not start; then a hang-up with a
# change typed and taken ends the editor with the table files untouched and
# the change kept in a recovery file beside them.
e2e_tmux kill-session -t e2e
e2e_tmux kill-session -t first
E2E_TARGET=editor
e2e_start_command "$E2E_TAVRO" tables
e2e_wait_text "Table 1: bottom times" || e2e_fail "the editor did not start again"
E2E_TARGET=e2e
e2e_start_watched
e2e_wait_watched_exit || e2e_fail "the logbook beside the editor did not end"
[ "$E2E_STATUS" = 3 ] || e2e_fail "the logbook beside the editor: status $E2E_STATUS"
E2E_TARGET=editor
e2e_keys -l 77
e2e_keys Enter Tab
e2e_wait_text "changed" || e2e_fail "the change was not taken"
pid=$(e2e_pid)
e2e_tmux kill-session -t editor
e2e_poll 3 e2e_process_ended "$pid" || e2e_fail "the editor still runs 3 s after the hang-up"
[ "$(cd "$E2E_WORK" && md5sum $(awk '{ print $2 }' <<<"$sums"))" = "$sums" ] ||
  e2e_fail "the hang-up changed a file"
kept=$(awk 'NR == 2 { print $1, $2 }' "$E2E_WORK/t1.tab.unsaved" 2>/dev/null)
[ "$kept" = "A 77" ] || e2e_fail "the hang-up did not keep the change: '$kept'"
[ ! -e "$E2E_WORK/t2.tab.unsaved" ] || e2e_fail "an unchanged table was kept"
e2e_pass
