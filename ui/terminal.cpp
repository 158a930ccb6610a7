#include "ui/terminal.h"

#include "ui/console_backend.h"

// Placeholder until the ncursesw backend lands.
int open_terminal() { return 0; }
void close_terminal() {}
void backend_present(const ScreenModel&) {}
int backend_next_key() { return BACKEND_INPUT_ENDED; }
void backend_tone(int) {}
void backend_sleep(int) {}
