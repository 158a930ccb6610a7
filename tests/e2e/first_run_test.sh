#!/usr/bin/env bash
# A first run: tavro.cfg and the three tables of the set f but no data files.
# The program offers a new log for each diver in turn; after two yeses the
# logbook shows one empty card each. Ann's first three dives are typed in
# through the keyboard; the cards show the figures worked out by hand from the
# tables' formulas, the residual nitrogen time in red and a complete dive's
# frame on light grey; 'q' and 'Y' write both data files.
#
# The set f (fixture_tables/, the formulas are written at the end of each
# file): depths 10, 20 ... 120 m; a group n (A = 1 ... Z = 26) ends at
# n x (13 - depth/10) minutes in Table 1 and carries that many minutes in
# Table 3; after a surface interval a group keeps its letter up to 0:59 and
# drops one letter for every hour begun after that.
#
#   dive 1: 1:00, 18 m, 40'. First dive: '-', (0'). Table 1, 20 m column
#           (11 per group): 40 -> 44 = D.
#   dive 2: 1:30 after D: D up to 0:59, C up to 1:59 -> C. Table 3, 20 m row:
#           C = 3 x 11 = 33'. Table 1, 20 m: 25 + 33 = 58 -> 66 = F.
#   dive 3: 0:45 after F: F. Table 3, 30 m row: 6 x 10 = 60'. Table 1, 30 m:
#           20 + 60 = 80 = H.
#   The empty card after each complete dive is worked out with it: no
#   interval keeps the group, a depth of 0 m takes the 10 m row and column
#   (12 per group): after D (48') D, after F (72') F, after H (96') H.
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
cp "$E2E_DIR/fixture_tables"/* "$E2E_WORK"/

# The figures of the card in card column $1 of diver $2's row, as
# "interval|group before|group after|(residual')|bottom time|depth".
card() {
  local x=$((14 + 18 * $1)) y=$((10 * $2 + 2))
  local interval before after residual bottom depth
  interval=$(e2e_text_at $x $y 5)
  before=$(e2e_text_at $((x + 6)) $y 1)
  after=$(e2e_text_at $((x + 12)) $y 1)
  residual=$(e2e_text_at $x $((y + 2)) 6)
  bottom=$(e2e_text_at $((x + 8)) $((y + 5)) 3)
  depth=$(e2e_text_at $((x + 2)) $((y + 6)) 3)
  echo "$interval|$before|$after|$residual|$bottom|$depth"
}
card_is() { [ "$(card "$1" "$2")" = "$3" ]; }
expect_card() {
  e2e_poll 3 card_is "$1" "$2" "$3" ||
    e2e_fail "$4: card $1 of diver $2 shows '$(card "$1" "$2")', expected '$3'"
}
expect_look() {
  local look
  look=$(e2e_look_at "$1" "$2") || e2e_fail "$4: nothing at column $1, row $2"
  case "$look" in
    "$3"*) ;;
    *) e2e_fail "$4: column $1, row $2 shows as '$look', expected '$3...'" ;;
  esac
}

e2e_start_watched
e2e_wait_text "Create new diver 'Ann'? (Y/N)" || e2e_fail "no offer of a new log for Ann"
e2e_has_text "WARNING: Could not open file 'Ann.dat' for reading!" || e2e_fail "no warning for Ann.dat"
e2e_lacks_text "Bob'? (Y/N)" || e2e_fail "Bob was asked about before Ann answered"
e2e_keys y
e2e_wait_text "Create new diver 'Bob'? (Y/N)" || e2e_fail "no offer of a new log for Bob"
e2e_screen | grep -qE "^║ Create new diver 'Ann'\? \(Y/N\) +║$" || e2e_fail "the answer was echoed"
e2e_keys Y

# One fresh empty card for each diver, its frame in the normal colours.
expect_card 0 0 " 0:00|-| |(  0')| 0'| 0m" "start"
expect_card 0 1 " 0:00|-| |(  0')| 0'| 0m" "start"
expect_look 14 13 "fg=7 bg=0 " "Bob's fresh dive's frame"

e2e_keys Enter
e2e_wait_text "Comment:" || e2e_fail "Enter did not open the editor"
e2e_keys 1 0 0 Tab 1 8 Tab 4 0 Tab
e2e_keys -l "Reef"
e2e_keys Escape
expect_card 0 0 " 1:00|-|D|(  0')|40'|18m" "dive 1"
expect_card 1 0 " 0:00|D|D|( 48')| 0'| 0m" "dive 1"
[ "$(e2e_text_at 1 5 9)" = "lc: Reef " ] || e2e_fail "the side panel shows '$(e2e_text_at 1 5 9)', not the location typed"
expect_look 14 3 "fg=7 bg=7 " "dive 1's frame"
expect_look 32 3 "fg=7 bg=0 " "the empty dive's frame"

e2e_keys Right Enter
e2e_wait_text "Comment:" || e2e_fail "Enter did not open the editor on the second card"
e2e_keys 1 3 0 Tab 1 2 Tab 2 5 Escape
expect_card 0 0 " 1:00|-|D|(  0')|40'|18m" "dive 2"
expect_card 1 0 " 1:30|C|F|( 33')|25'|12m" "dive 2"
expect_card 2 0 " 0:00|F|F|( 72')| 0'| 0m" "dive 2"
expect_look 32 4 "fg=1 bg=0 " "the residual nitrogen time's bracket"
expect_look 34 4 "fg=1 bg=0 " "the residual nitrogen time's digits"
expect_look 32 3 "fg=7 bg=7 " "dive 2's frame"

e2e_keys Right Enter
e2e_wait_text "Comment:" || e2e_fail "Enter did not open the editor on the third card"
e2e_keys 4 5 Tab 3 0 Tab 2 0 Escape
expect_card 1 0 " 1:30|C|F|( 33')|25'|12m" "dive 3"
expect_card 2 0 " 0:45|F|H|( 60')|20'|30m" "dive 3"
# Right onto the new empty card slides the row by one card.
e2e_keys Right
expect_card 0 0 " 1:30|C|F|( 33')|25'|12m" "Right after dive 3"
expect_card 1 0 " 0:45|F|H|( 60')|20'|30m" "Right after dive 3"
expect_card 2 0 " 0:00|H|H|( 96')| 0'| 0m" "Right after dive 3"
expect_card 0 1 " 0:00|-| |(  0')| 0'| 0m" "Bob after Ann's dives"

e2e_keys q
e2e_wait_text "Quit program ?" || e2e_fail "'q' did not ask"
e2e_keys Y
e2e_wait_watched_exit || e2e_fail "the program did not end"
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS, expected 0"
e2e_history_has "Saving dive data... ok." || e2e_fail "no report of the save"

# One dive block of the data file: the figures, then the texts and numbers
# that nobody typed in.
dive_block() {
  printf '%s %s %s %s %s %s %s\n:%s\n:dt: \n:tm: \n:\n0 0 0\n:\n0 0 0 0\n:\n' "$@"
}
cmp -s "$E2E_WORK/Ann.dat" <(
  printf 'Ann 4\n'
  dive_block 100 0 18 40 0 - D 'lc: Reef'
  dive_block 130 33 12 25 0 C F 'lc: '
  dive_block 45 60 30 20 0 F H 'lc: '
  dive_block 0 96 0 0 256 H H 'lc: '
  printf '.\n'
) || e2e_fail "Ann.dat is not as expected:"$'\n'"$(cat -A "$E2E_WORK/Ann.dat")"
cmp -s "$E2E_WORK/Bob.dat" <(
  printf 'Bob 1\n'
  dive_block 0 0 0 0 256 - ' ' 'lc: '
  printf '.\n'
) || e2e_fail "Bob.dat is not as expected:"$'\n'"$(cat -A "$E2E_WORK/Bob.dat")"
files=$(cd "$E2E_WORK" && ls -A | tr '\n' ' ')
[ "$files" = "Ann.dat Bob.dat f1.tab f2.tab f3.tab tavro.cfg " ] || e2e_fail "files in the working directory: $files"
e2e_pass
