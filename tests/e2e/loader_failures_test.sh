#!/usr/bin/env bash
# Each loader failure at start-up, one run each in a working directory made
# from the set f (fixture_tables/) with two empty logs: the exit status of
# the step, its message left readable after the program has ended, right
# under (or after) the start-up line of that step, and no file written,
# changed or created.
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"

# The pane's text with each row's right-hand frame border and trailing
# blanks taken off, so that a start-up line and the message after it can be
# matched as "line\nmessage".
rows() { e2e_screen -h | sed -E 's/ *║? *$//'; }
listing() { (cd "$E2E_WORK" && ls -l --time-style=full-iso && cat -- *); }

# check NAME STATUS EXPECTED SETUP [ANSWERS]: SETUP runs in a fresh working
# directory; ANSWERS (tmux key names) are typed one by one, each after the
# question "(Y/N)" has been seen; EXPECTED is the text the rows must hold.
# The ended program's pane stays until the next check.
check() {
  local name=$1 status=$2 expected=$3 setup=$4 answers=${5:-}
  e2e_tmux kill-session -t "$E2E_TARGET" 2>/dev/null
  rm -rf "$E2E_WORK" && mkdir "$E2E_WORK"
  cp "$E2E_DIR/fixture_tables"/* "$E2E_WORK"/
  printf 'Ann 0\n.\n' >"$E2E_WORK/Ann.dat"
  printf 'Bob 0\n.\n' >"$E2E_WORK/Bob.dat"
  (cd "$E2E_WORK" && eval "$setup") || e2e_fail "$name: setup failed"
  local before
  before=$(listing)

  e2e_start_watched
  local key
  for key in $answers; do
    e2e_wait_text "(Y/N)" || e2e_fail "$name: no question"
    e2e_keys "$key"
  done
  e2e_wait_watched_exit || e2e_fail "$name: the program did not end"
  [ "$E2E_STATUS" = "$status" ] || e2e_fail "$name: exit status $E2E_STATUS, expected $status"
  [[ "$(rows)" == *"$expected"* ]] || e2e_fail "$name: the screen does not hold"$'\n'"$expected"
  [ "$(listing)" = "$before" ] || e2e_fail "$name: the working directory changed"
}

cfg=$'║ Reading configuration file \'tavro.cfg\'...\n║\n'
check "no tavro.cfg" 5 "${cfg}ERROR: Unable to open file!" \
  'rm tavro.cfg'
check "first keyword in lower case" 5 "${cfg}ERROR: Expected keyword 'TABLE:', but found 'table:'!" \
  'printf "table: f\nDIVER: Ann\nDIVER: Bob\n" > tavro.cfg'
check "second DIVER: keyword joined to its name" 5 \
  $'║   Diver: \'Ann\'\n║\n'"ERROR: Expected second keyword 'DIVER:', but found 'DIVER:Bob'!" \
  'printf "TABLE: f\nDIVER: Ann\nDIVER:Bob\n" > tavro.cfg'

# A missing data file: N ends at once, without a question for the divers
# after it.
check "no Ann.dat, answer N" 6 \
  $'║ Reading dive data...\n║ WARNING: Could not open file \'Ann.dat\' for reading!\n║ Create new diver \'Ann\'? (Y/N)\n║\n' \
  'rm Ann.dat Bob.dat' "n"
e2e_history_has "Bob'? (Y/N)" && e2e_fail "no Ann.dat, answer N: Bob's file was looked at"
# Other keys than Y and N are ignored (had 'x' or Enter answered Ann's
# question, Bob's would come with other answers or not at all); Y for Ann
# and then N for Bob: Ann's new log is not written either.
check "no data files, keys that are no answer, then Y and N" 6 \
  $'║ Create new diver \'Ann\'? (Y/N)\n║ WARNING: Could not open file \'Bob.dat\' for reading!\n║ Create new diver \'Bob\'? (Y/N)\n║\n' \
  'rm Ann.dat Bob.dat' "x Enter Y N"
check "dive count out of range" 6 \
  "║ Reading dive data... ERROR: number of dives 'Ann' out of range (101)!" \
  'printf "Ann 101\n.\n" > Ann.dat'

# The tables are read in their order, each announced and confirmed.
t1=$'║ Reading dive data... ok.\n║ Reading Table 1...\n'
t2=$'║ Reading Table 1... ok.\n║ Reading Table 2...\n'
t3=$'║ Reading Table 2... ok.\n║ Reading Table 3...\n'
check "no Table 1" 7 "${t1}ERROR: Could not open file 'f1.tab' for reading!" \
  'rm f1.tab'
check "Table 1 row letter in lower case" 7 \
  "${t1}ERROR! Expected pressure group 'A' but found 'a' in first column" \
  'sed -i "s/^A /a /" f1.tab'
check "no Table 2" 8 "${t2}ERROR: Could not open file 'f2.tab' for reading!" \
  'rm f2.tab'
check "Table 2 first line from A to Z" 8 \
  "${t2}ERROR! Expected pressure group 'Z' but found 'A' in first line" \
  'sed -i "1s/.*/A B C D E F G H I J K L M N O P Q R S T U V W X Y Z/" f2.tab'
check "Table 2 row letter missing" 8 \
  "${t2}ERROR! Expected pressure group 'M' but found 'N' in first column" \
  'sed -i "/^M /d" f2.tab'
check "no Table 3" 9 "${t3}ERROR: Could not open file 'f3.tab' for reading!" \
  'rm f3.tab'
check "Table 3 first line out of order" 9 \
  "${t3}ERROR! Expected pressure group 'Y' but found 'X' in first line" \
  'sed -i "1s/^Z Y X/Z X Y/" f3.tab'
e2e_pass
