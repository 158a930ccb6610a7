// tavro recover [DIVER]: the recovery files of this logbook (the logs that a
// run changed and could not save, files/recovery_file.h).
//
// Without a diver it lists them: whose log each holds, when it was written,
// and which dives differ from the diver's data file. With one it puts that
// diver's recovery file (the newest, where there are two) in place of the
// data file: the old data file is kept as NAME.dat.bak, the new one written
// as a save writes it, and the recovery file removed; all of it under the
// logbook's lock, so nothing is done while the program runs on the logbook.
#pragma once

#include <string>

#include "access/reading.h"

// An empty diver lists the recovery files.
ExitStatus recover_command(const std::string& diver, CommandOutput& output);
