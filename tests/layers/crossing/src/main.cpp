#include "screens/prompts.h"
#include "core/logbook.h"
#include "nowhere/x.h"
