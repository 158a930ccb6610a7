# The terminal's pure translations (keys, colours, drawing), tested without a terminal.
# They link the test backend like every suite; the ncursesw backend's own
# backend_* functions are not part of tavro_terminal_parts.
tavro_test_suite(terminal tavro_terminal_parts)
