#!/usr/bin/env bash
# A terminal without colours (TERM=vt100): the cursor marker shows on the
# card that holds the cursor and on no other, also after it has moved (the
# hidden marker is black on black, which such a terminal cannot show).
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
e2e_copy_fixture

# The middle row of the marker of each of Ann's three cards (row 4, columns
# 8 to 10 of each card), as one line: "x" where it shows, "-" where not.
markers() {
  local row out="" x
  row=$(e2e_screen | sed -n 4p)
  for x in 22 40 58; do
    if [ "${row:$((x - 1)):3}" = "■■■" ]; then out+=x; else out+=-; fi
  done
  echo "$out"
}
markers_are() { [ "$(markers)" = "$1" ]; }
expect_markers() { e2e_poll 3 markers_are "$1" || e2e_fail "after $2 the markers are '$(markers)', expected '$1'"; }

e2e_start_watched env TERM=vt100 "$E2E_TAVRO"
e2e_wait_text "(  0')" || e2e_fail "the logbook screen did not appear"
expect_markers "--x" "start-up"
e2e_keys Left
expect_markers "-x-" "Left"
e2e_keys Left
expect_markers "x--" "Left, Left"
e2e_keys Right Right
expect_markers "--x" "Right, Right"
e2e_quit_without_saving
e2e_pass
