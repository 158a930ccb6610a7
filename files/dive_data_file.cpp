#include "files/dive_data_file.h"

int read_dive_data_files() { return 1; }  // placeholder until the reader lands
int write_dive_data_files() { return 1; }
void read_text_field(std::FILE*, char* field, int) { field[0] = '\0'; }
