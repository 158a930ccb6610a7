/*
 * Leaves the logbook untouched: both functions return without doing anything.
 */
#include "tables/dive_tables.h"

void finish_dive_edit(int, int, bool) {}  // placeholder
void recalculate_dive_chain(int, int) {}
