#!/usr/bin/env bash
# tavro print, the real binary: a PDF of the sample with every layout; in a
# terminal it refuses to write one there.
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
e2e_copy_sample

timeout 20 "$E2E_TAVRO" print -o log.pdf </dev/null >"$E2E_ROOT/out" 2>"$E2E_ROOT/err"
status=$?
[ "$status" = 0 ] || e2e_fail "print -o log.pdf: status $status: $(cat "$E2E_ROOT/err")"
[ ! -s "$E2E_ROOT/out" ] && [ ! -s "$E2E_ROOT/err" ] || e2e_fail "print -o log.pdf printed something"
if command -v pdfinfo >/dev/null; then
  # Two summaries, two lists, three pages of Marta's six dives, two of Jonas's four.
  pdfinfo log.pdf | grep -q '^Pages: *9$' || e2e_fail "log.pdf: $(pdfinfo log.pdf 2>&1)"
elif [ "${CI:-}" = true ]; then
  e2e_fail "pdfinfo (poppler-utils) is not installed"
fi

# In a terminal, standard output is the terminal: refused, nothing written.
e2e_start_watched "$E2E_TAVRO" print
e2e_wait_watched_exit || e2e_fail "print did not end in the terminal"
[ "$E2E_STATUS" = 64 ] || e2e_fail "print to the terminal: status $E2E_STATUS, expected 64"
e2e_has_text "tavro: standard output is a terminal; the PDF is not written to one: use -o FILE" ||
  e2e_fail "print to the terminal: $(e2e_screen)"
e2e_lacks_text "%PDF" || e2e_fail "a PDF reached the terminal"
e2e_tmux kill-session -t "$E2E_TARGET"

# That the logbook program loads none of the libraries of the commands
# (cairo, pango, fontconfig among them): tests/e2e/pty_terminal_test.cpp.
e2e_pass
