#!/usr/bin/env bash
# tavro print, the real binary: a PDF of the sample with every layout; in a
# terminal it refuses to write one there. The logbook program beside it has
# none of the printing libraries in its memory.
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
SAMPLE="$E2E_DIR/../../data"
cp "$SAMPLE"/* "$E2E_WORK"/
cd "$E2E_WORK" || e2e_fail "no working directory"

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

# The logbook program: its memory maps hold neither cairo nor pango (nor
# fontconfig, libxml2, libcsv), which only tavro-commands loads.
e2e_start
e2e_wait_text "(  0')" || e2e_fail "no logbook screen"
maps=$(cat "/proc/$(e2e_pid)/maps") || e2e_fail "no memory maps of the logbook"
[ -n "$maps" ] || e2e_fail "empty memory maps"
if grep -E 'lib(cairo|pango|fontconfig|xml2|csv)' <<<"$maps"; then
  e2e_fail "the logbook program loaded a library of the commands"
fi
e2e_keys Escape
e2e_wait_text "Quit program without saving data???" || e2e_fail "Esc did not ask"
e2e_keys y
e2e_wait_exit || e2e_fail "the logbook did not end"
e2e_pass
