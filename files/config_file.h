// The configuration file: the table name and the two diver names.
#pragma once

inline constexpr const char CONFIGURATION_FILE_NAME[] = "tavro.cfg";

// Reads tavro.cfg into table_name and both diver names. 0 on success, else
// non-zero after printing its own message on the start-up screen.
int read_configuration_file();
