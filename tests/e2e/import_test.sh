#!/usr/bin/env bash
# The imports of the real binary on the sample logbook: the CSV round trip
# gives the data files back byte for byte, a second import changes nothing,
# our own UDDF export comes back into an empty log, the old log is kept as
# NAME.dat.bak, and --dry-run writes nothing.
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
e2e_copy_sample

tavro export csv -o all.csv
[ "$status" = 0 ] || e2e_fail "export csv: status $status"
tavro export uddf Marta -o marta.uddf
[ "$status" = 0 ] || e2e_fail "export uddf: status $status"
rm Marta.dat Jonas.dat

tavro import csv all.csv
[ "$status" = 0 ] || e2e_fail "import csv: status $status: $(cat "$E2E_ROOT/err")"
cmp -s Marta.dat "$E2E_SAMPLE/Marta.dat" || e2e_fail "import csv: Marta.dat differs"
cmp -s Jonas.dat "$E2E_SAMPLE/Jonas.dat" || e2e_fail "import csv: Jonas.dat differs"
[ ! -e Marta.dat.bak ] || e2e_fail "a backup of a log that was not there"

tavro import csv all.csv
[ "$status" = 0 ] || e2e_fail "the second import csv: status $status"
grep -q "^Marta: 0 dives imported, 6 already logged" "$E2E_ROOT/out" || e2e_fail "$(cat "$E2E_ROOT/out")"
cmp -s Marta.dat "$E2E_SAMPLE/Marta.dat" || e2e_fail "the second import changed Marta.dat"

# Marta's own export into a log that holds only its first dive and the
# empty card.
{ head -n 10 "$E2E_SAMPLE/Marta.dat" | sed '1s/ 7$/ 2/'; tail -n 10 "$E2E_SAMPLE/Marta.dat"; } >Marta.dat
cp Marta.dat Marta.before
tavro import uddf marta.uddf Marta --dry-run
[ "$status" = 0 ] || e2e_fail "import uddf --dry-run: status $status: $(cat "$E2E_ROOT/err")"
grep -q "^Nothing was written (--dry-run).$" "$E2E_ROOT/out" || e2e_fail "$(cat "$E2E_ROOT/out")"
cmp -s Marta.dat Marta.before || e2e_fail "--dry-run changed Marta.dat"
[ ! -e Marta.dat.bak ] || e2e_fail "--dry-run wrote a backup"

tavro import uddf marta.uddf Marta
[ "$status" = 0 ] || e2e_fail "import uddf: status $status: $(cat "$E2E_ROOT/err")"
grep -q "^Marta: 5 dives imported, 1 already logged; the log holds 6 dives.$" "$E2E_ROOT/out" ||
  e2e_fail "$(cat "$E2E_ROOT/out")"
cmp -s Marta.dat.bak Marta.before || e2e_fail "the backup is not the log as it was"
[ "$(head -1 Marta.dat)" = "Marta 7" ] || e2e_fail "Marta.dat: $(head -1 Marta.dat)"

echo "not xml" >bad.uddf
tavro import uddf bad.uddf Marta
[ "$status" = 65 ] || e2e_fail "a file that is no XML: status $status, expected 65"
e2e_pass
