#include "core/logbook.h"
#include "files/config_file.h"
#include <curses.h>
