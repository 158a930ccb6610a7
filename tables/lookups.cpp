/*
 * Gives each table lookup one fixed answer, whatever its arguments.
 */
#include "tables/dive_tables.h"

char lookup_table1(const DiveRecord&) { return GROUP_OFF_TIME; }  // placeholders
char lookup_table2(char, int16_t) { return GROUP_NONE; }
int lookup_table3(char, int16_t) { return 0; }
