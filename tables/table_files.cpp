#include "tables/dive_tables.h"

DiveTables dive_tables;

int read_table1() { return 31; }  // placeholders until the readers land
int read_table2() { return 32; }
int read_table3() { return 32; }
