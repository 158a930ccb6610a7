/*
 * Holds run_program's status so the terminal closes before the process exits.
 */
#include "core/program/program.h"
#include "ui/terminal/terminal.h"

int main() {
  if (!open_terminal(EXIT_INPUT_ENDED)) return EXIT_NO_TERMINAL;
  const int status = run_program();
  close_terminal();
  return status;
}
