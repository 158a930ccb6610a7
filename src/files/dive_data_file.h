// The dive data files, one per diver: the diver's name followed by ".dat".
#pragma once

#include <cstdio>

#include "core/logbook.h"

// A diver name and ".dat", with the terminator.
constexpr int DATA_FILE_NAME_SIZE = NAME_SIZE + 4;

// Writes diver_name followed by ".dat" into name (DATA_FILE_NAME_SIZE bytes).
void data_file_name(const char* diver_name, char* name);

// Results of read_dive_data_files.
constexpr int DATA_READ = 0;  // also after a warning about a damaged file
constexpr int DATA_NEW_DIVER_DECLINED = 1;
// A file is there but cannot be read (rights, a read error, not a regular
// file): it is no new diver, and nothing is changed.
constexpr int DATA_NOT_READABLE = 2;
// The input ended at the question whether to begin a new diver.
constexpr int DATA_INPUT_ENDED = 3;
constexpr int DATA_COUNT_OUT_OF_RANGE = 5;

// Reads every diver's log (offering to begin a new log where there is no
// file at all). 0 on success, else non-zero after its own messages.
int read_dive_data_files();

// Reads one diver's log as read_dive_data_files does.
int read_dive_data_file(int diver);

// Results of write_dive_data_files.
constexpr int DATA_WRITTEN = 0;
constexpr int DATA_FILE_NOT_REPLACED = 1;  // a file could not be created or replaced
constexpr int DATA_WRITE_FAILED = 2;       // a write or sync failed for some diver

// Writes every diver's log back, each file replaced with replace_file
// (files/safe_file.h). 0 when every file was written, else non-zero after its
// own messages.
int write_dive_data_files();
// Writes one diver's log, as write_dive_data_files does, but without a
// message: the result of replace_file (FILE_REPLACED ...).
int write_dive_data_file(int diver);

// Reads one text line of the form ":text" into field, which holds limit
// characters and a terminator.
void read_text_field(std::FILE* file, char* field, int limit);
