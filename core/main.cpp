/*
 * Brackets run_program with terminal setup and teardown; a non-zero open result ends it early.
 */
#include "core/program.h"
#include "ui/terminal.h"

int main() {
  const int opened = open_terminal();
  if (opened != 0) return opened;
  const int status = run_program();
  close_terminal();
  return status;
}
