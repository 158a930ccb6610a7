// The dive data files, one per diver: the diver's name followed by ".dat".
#pragma once

#include <cstdio>

// Reads every diver's log (offering to begin a new log for a missing file).
// 0 on success, else non-zero after its own messages.
int read_dive_data_files();

// Writes every diver's log back. 0 when every file was written, else
// non-zero after its own messages.
int write_dive_data_files();

// Reads one text line of the form ":text" into field, which holds limit
// characters and a terminator.
void read_text_field(std::FILE* file, char* field, int limit);
