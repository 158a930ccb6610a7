#!/usr/bin/env bash
# A hang-up in the middle of an edit loses nothing: the program ends with
# status 1 as before, the data file stays as it was and the changed log is
# in Ann.dat.unsaved. The next start warns of it and waits for a key, and
# `tavro recover` lists it and puts it in place of the log, the old log kept
# as Ann.dat.bak. A data file that another program changed while the logbook
# is open is replaced only on Y; N keeps it and this run's log goes to the
# recovery file.
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
e2e_copy_fixture

e2e_start
e2e_wait_text "(  0')" || e2e_fail "the logbook screen did not appear"
e2e_keys Enter
e2e_wait_text "Weightbelt:" || e2e_fail "the editor did not open"
e2e_keys 7 7
e2e_wait_text "0:77" || e2e_fail "the digits did not reach the surface interval"
pid=$(e2e_pid)
kill -HUP "$pid"
e2e_wait_exit 3 || e2e_fail "the program did not end within 3 s of the hang-up"
[ "$E2E_STATUS" = 1 ] || e2e_fail "exit status $E2E_STATUS after the hang-up, expected 1"
cmp -s "$E2E_WORK/Ann.dat" "$E2E_FIXTURE/Ann.dat" || e2e_fail "Ann.dat was changed"
[ -s "$E2E_WORK/Ann.dat.unsaved" ] || e2e_fail "no Ann.dat.unsaved after the hang-up"
[ ! -e "$E2E_WORK/Bob.dat.unsaved" ] || e2e_fail "Bob's log was not changed, yet it was kept"
cmp -s "$E2E_WORK/Ann.dat.unsaved" "$E2E_FIXTURE/Ann.dat" && e2e_fail "Ann.dat.unsaved lacks the edit"
e2e_history_has "kept in 'Ann.dat.unsaved'" || e2e_fail "the end does not say where the dives are"
unsaved=$(cat "$E2E_WORK/Ann.dat.unsaved")

e2e_tmux kill-session -t "$E2E_TARGET"
e2e_start
e2e_wait_text "WARNING: Unsaved dives of an earlier run: 'Ann.dat.unsaved' (tavro recover)." ||
  e2e_fail "start-up does not warn of the recovery file: $(e2e_screen)"
# The key is 'q': had start-up gone on without waiting for it, the logbook
# screen would take it and ask to quit, and the probe would find the question.
e2e_keys q
e2e_wait_text "(  0')" || e2e_fail "the logbook screen did not follow the key"
e2e_probe_logbook "the key after the warning"
e2e_keys Escape
e2e_wait_text "(Y/N)" || e2e_fail "no quit question"
e2e_keys Y
e2e_wait_exit || e2e_fail "the program did not end"
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS after quitting, expected 0"

cd "$E2E_WORK" || e2e_fail "no work directory"
listing=$("$E2E_TAVRO" recover) || e2e_fail "tavro recover failed: $listing"
case "$listing" in
  *"Ann: Ann.dat.unsaved, written "*", 1 dive differs from Ann.dat: "*) ;;
  *) e2e_fail "tavro recover lists: $listing" ;;
esac
out=$("$E2E_TAVRO" recover Ann) || e2e_fail "tavro recover Ann failed: $out"
[ "$(cat Ann.dat)" = "$unsaved" ] || e2e_fail "Ann.dat does not hold the recovered log"
cmp -s Ann.dat.bak "$E2E_FIXTURE/Ann.dat" || e2e_fail "Ann.dat.bak is not the old log"
[ ! -e Ann.dat.unsaved ] || e2e_fail "the recovery file is still there"
[ "$("$E2E_TAVRO" recover)" = "There are no recovery files of this logbook." ] ||
  e2e_fail "tavro recover still lists a file"

e2e_tmux kill-session -t "$E2E_TARGET"
e2e_start
e2e_wait_text "(  0')" || e2e_fail "the logbook screen did not appear: $(e2e_screen)"
printf 'Ann 0\n.\n' > Ann.dat  # another program
e2e_keys q
e2e_wait_text "Quit program ?" || e2e_fail "q did not ask"
e2e_keys Y
e2e_wait_text "'Ann.dat' was changed by another program since it was read. Replace it? (Y/N)" ||
  e2e_fail "the save does not ask about Ann.dat: $(e2e_screen)"
# The question takes only a key pressed once it has stood for a moment.
sleep 0.8
e2e_keys N
e2e_wait_exit || e2e_fail "the program did not end after N"
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS after N, expected 0"
[ "$(cat Ann.dat)" = "$(printf 'Ann 0\n.')" ] || e2e_fail "the other program's Ann.dat was replaced"
[ "$(cat Ann.dat.unsaved)" = "$unsaved" ] || e2e_fail "Ann.dat.unsaved does not hold this run's log"
cmp -s Bob.dat "$E2E_FIXTURE/Bob.dat" || e2e_fail "Bob.dat is not as saved"
e2e_pass
