#!/usr/bin/env bash
# Ctrl-C is an ordinary key, which the logbook screen ignores: the program
# neither ends nor asks anything, and quits normally afterwards.
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
e2e_copy_fixture

e2e_start
e2e_wait_text "(  0')" || e2e_fail "the logbook screen did not appear"
before=$(e2e_screen)
e2e_keys C-c
e2e_probe_logbook "Ctrl-C"
e2e_wait_screen "$before" || e2e_fail "Ctrl-C changed the screen"

# The keys after it still work.
e2e_keys Escape
e2e_wait_text "Quit program without saving data???" || e2e_fail "Esc after Ctrl-C did not ask"
e2e_keys y
e2e_wait_exit || e2e_fail "the program did not end"
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS, expected 0"
e2e_check_fixture_untouched
e2e_pass
