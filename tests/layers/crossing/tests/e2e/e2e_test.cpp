// A suite that includes a library it may not use.
#include "files/config_file.h"
#include "screens/prompts.h"
