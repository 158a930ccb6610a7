#!/usr/bin/env bash
# The commands of the real binary: without a terminal they print, end at
# once with their statuses and change no file; in a terminal they print the
# same plain text and leave the terminal as it was.
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
e2e_copy_sample

sample_untouched() {
  local f
  for f in "$E2E_SAMPLE"/*; do
    cmp -s "$f" "$E2E_WORK/$(basename "$f")" || e2e_fail "$(basename "$f") was changed"
  done
}

tavro --version
[ "$status" = 0 ] || e2e_fail "--version: status $status"
[ "$(cat "$E2E_ROOT/out")" = "tavro 1.02" ] || e2e_fail "--version printed: $(cat "$E2E_ROOT/out")"

tavro stat
[ "$status" = 64 ] || e2e_fail "an unknown command: status $status, expected 64"
[ ! -s "$E2E_ROOT/out" ] || e2e_fail "an unknown command printed on standard output"
[ "$(cat "$E2E_ROOT/err")" = "tavro: unknown command 'stat'; did you mean 'stats'?" ] ||
  e2e_fail "an unknown command: $(cat "$E2E_ROOT/err")"

tavro export csv --frobnicate
[ "$status" = 64 ] || e2e_fail "an unknown option: status $status, expected 64"
head -1 "$E2E_ROOT/err" | grep -q "^tavro: unknown option '--frobnicate' for export csv" ||
  e2e_fail "an unknown option: $(head -1 "$E2E_ROOT/err")"
grep -q "Usage: tavro" "$E2E_ROOT/err" || e2e_fail "no usage on standard error"

tavro check
[ "$status" = 0 ] || e2e_fail "check on the demonstration tables: status $status: $(cat "$E2E_ROOT/out" "$E2E_ROOT/err")"
[ ! -s "$E2E_ROOT/out" ] && [ ! -s "$E2E_ROOT/err" ] || e2e_fail "check printed something"

tavro stats
[ "$status" = 0 ] || e2e_fail "stats: status $status"
grep -q "^  Dives logged:        6 (6 complete, 0 incomplete)$" "$E2E_ROOT/out" ||
  e2e_fail "stats: $(cat "$E2E_ROOT/out")"

tavro export csv -o dives.csv
[ "$status" = 0 ] || e2e_fail "export csv: status $status: $(cat "$E2E_ROOT/err")"
[ "$(wc -l <dives.csv)" = 11 ] || e2e_fail "export csv: $(wc -l <dives.csv) rows, expected 11"
[ "$(head -c 12 dives.csv)" = "diver,dive,c" ] || e2e_fail "export csv: no header row"
grep -q $'^Marta,2,yes,03.06.24,2024-06-03,12:15,Königsee,.*\r$' dives.csv ||
  e2e_fail "export csv: Marta's second dive is not there in UTF-8 with CRLF"
rm dives.csv

# A limit on the size of files below the export's: the write fails, the
# command says so and ends with 74 (the limit's signal does not end it), and
# nothing is left behind.
( ulimit -f 1 && tavro export csv -o dives.csv && exit "$status" )
limited=$?
[ "$limited" = 74 ] || e2e_fail "export csv under ulimit -f 1: status $limited, expected 74"
[ ! -e dives.csv ] || e2e_fail "export csv under ulimit -f 1 left dives.csv"
grep -q "^tavro: cannot write 'dives.csv' (File too large)" "$E2E_ROOT/err" ||
  e2e_fail "export csv under ulimit -f 1: $(cat "$E2E_ROOT/err")"

tavro export uddf Jonas
[ "$status" = 0 ] || e2e_fail "export uddf: status $status: $(cat "$E2E_ROOT/err")"
head -2 "$E2E_ROOT/out" | grep -q '<uddf .*xmlns="http://www.streit.cc/uddf/3.2/"' ||
  e2e_fail "export uddf: $(head -2 "$E2E_ROOT/out")"
sample_untouched
[ "$(ls | sort)" = "$(ls "$E2E_SAMPLE" | sort)" ] || e2e_fail "files appeared: $(ls)"

# A diver's data file missing: no question, status 6, no file made.
mv Jonas.dat Jonas.away
tavro stats
[ "$status" = 6 ] || e2e_fail "a missing data file: status $status, expected 6"
grep -q "cannot read the data file 'Jonas.dat'" "$E2E_ROOT/err" || e2e_fail "$(cat "$E2E_ROOT/err")"
[ ! -e Jonas.dat ] || e2e_fail "a data file was made"
mv Jonas.away Jonas.dat

# A damaged data file: the reader's wait for a key ends at once without a
# terminal; the warning is one line and the command goes on.
cp Jonas.dat Jonas.keep
head -n -1 Jonas.keep >Jonas.dat
tavro export csv
[ "$status" = 0 ] || e2e_fail "a damaged data file: status $status, expected 0"
[ "$(cat "$E2E_ROOT/err")" = "tavro: WARNING: Problems when reading from file 'Jonas.dat' (corrupt?)." ] ||
  e2e_fail "a damaged data file: $(cat "$E2E_ROOT/err")"
[ "$(wc -l <"$E2E_ROOT/out")" = 11 ] || e2e_fail "a damaged data file: not every dive exported"
mv Jonas.keep Jonas.dat

# In a terminal: plain text, no alternate screen, the status of the command.
e2e_start_watched "$E2E_TAVRO" stats
e2e_wait_watched_exit || e2e_fail "stats did not end in the terminal"
[ "$E2E_STATUS" = 0 ] || e2e_fail "stats in the terminal: status $E2E_STATUS"
e2e_has_text "Deepest dive:        45 m, dive 3, 04.06.24, Nordwand" ||
  e2e_fail "stats output not on the terminal"
[ "$(e2e_pane '#{alternate_on}')" = 0 ] || e2e_fail "the command took the terminal over"
e2e_lacks_text "TAVRO - Diver" || e2e_fail "the logbook's frame appeared"
sample_untouched
e2e_pass
