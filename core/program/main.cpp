#include "core/program/program.h"
#include "ui/terminal/terminal.h"

int main() {
  if (!open_terminal()) return EXIT_NO_TERMINAL;
  const int status = run_program();
  close_terminal();
  return status;
}
