#include "files/config_file.h"

int read_configuration_file() { return 1; }  // placeholder until the reader lands
