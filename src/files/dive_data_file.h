// The dive data files, one per diver: the diver's name followed by ".dat".
#pragma once

#include <cstddef>
#include <cstdio>

#include "core/logbook.h"

// A diver name and ".dat", with the terminator.
constexpr int DATA_FILE_NAME_SIZE = NAME_SIZE + 4;

// Writes diver_name followed by ".dat" into name (DATA_FILE_NAME_SIZE bytes).
void data_file_name(const char* diver_name, char* name);

// The widest number a 16-bit field gives: "-32768".
constexpr int DATA_FILE_NUMBER_WIDTH = 6;
// A text line: ':', the text, the line end.
constexpr int data_file_text_line_bytes(int field_size) {
  return field_size + 1;
}
constexpr int DATA_FILE_DIVE_BLOCK_BYTES =
    5 * (DATA_FILE_NUMBER_WIDTH + 1) + 4 + 3 * data_file_text_line_bytes(SHORT_TEXT_SIZE) +
    data_file_text_line_bytes(MEDIUM_TEXT_SIZE) + 3 * (DATA_FILE_NUMBER_WIDTH + 1) +
    data_file_text_line_bytes(MEDIUM_TEXT_SIZE) + 4 * (DATA_FILE_NUMBER_WIDTH + 1) +
    data_file_text_line_bytes(COMMENT_TEXT_SIZE);
// The longest data file: a full log with every field at its widest.
constexpr int DATA_FILE_MAX_BYTES =
    NAME_SIZE + DATA_FILE_NUMBER_WIDTH + 1 + DIVE_CAPACITY * DATA_FILE_DIVE_BLOCK_BYTES + 2;

// The whole content of one data file, built in memory before a file is touched.
struct DataFileContent {
  char bytes[DATA_FILE_MAX_BYTES];
  size_t used;
  // Set when what is to be added does not fit, and nothing more is added;
  // a cut file is never written. The buffer holds the longest log, so only a
  // fault could set it.
  bool overflowed;
};

// The data file of a log, as a save writes it.
void format_dive_log(const DiverLog& log, DataFileContent& content);
// Whether two logs make the same data file: the same name, and the same
// dives, each as a save writes it (a group that no reading gave, a zero
// byte, stands as the group that it is written as).
bool same_saved_log(const DiverLog& a, const DiverLog& b);

// Results of read_dive_data_files.
enum class DataRead {
  READ = 0,  // also after a warning about a damaged file
  NEW_DIVER_DECLINED = 1,
  // A file is there but cannot be read (rights, a read error, not a regular
  // file): it is no new diver, and nothing is changed.
  NOT_READABLE = 2,
  // The input ended at the question whether to begin a new diver.
  INPUT_ENDED = 3,
  FILE_MISSING = 4,  // (read_dive_data_file_at only)
  COUNT_OUT_OF_RANGE = 5,
};

// Reads the data file at path into the diver's log as start-up reads a log
// (its header may rename the diver), without asking anything. READ (damaged
// then tells whether the file looked damaged), FILE_MISSING, NOT_READABLE or
// COUNT_OUT_OF_RANGE.
DataRead read_dive_data_file_at(const char* path, int diver, bool& damaged);

// Reads every diver's log (offering to begin a new log where there is no
// file at all). READ, or the failure after its own messages.
DataRead read_dive_data_files();
// Reads one diver's log as read_dive_data_files does.
DataRead read_dive_data_file(int diver);

// Results of writing the logs back.
enum class DataWrite {
  WRITTEN = 0,
  FILE_NOT_REPLACED = 1,  // a file could not be created or replaced
  WRITE_FAILED = 2,       // a write or sync failed for some diver
};

// One diver's data file as a save left it.
struct DataFileWrite {
  DataWrite result;
  int error;  // why it was not written (an errno value); 0 when it was
  char name[DATA_FILE_NAME_SIZE];
};

// The number of divers whose logs a save writes, one file each.
int saved_diver_count();
// Writes the diver's log back to its data file (its name and ".dat"), which
// replace_file (files/safe_file.h) replaces. Says nothing;
// report_data_file_write gives the message of a failure.
DataFileWrite write_dive_data_file(int diver);
// Reports a file that was not written: one that could not be replaced as an
// error, one whose writing failed as a warning that waits for a key.
void report_data_file_write(const DataFileWrite& written);
// Whether a save goes on to the next diver after this one's result: not
// after a file that could not be replaced, which stays as it was, as do the
// files after it.
bool save_goes_on(DataWrite result);

// Every diver's log written back, one file after the other, each failure
// reported as it comes. WRITTEN when every file was written, else the last
// failure. (The logbook program makes its save from the same steps, holding
// termination signals off while each file is replaced.)
DataWrite write_dive_data_files();

// Reads one text line of the form ":text" into field, which holds limit
// characters and a terminator.
void read_text_field(std::FILE* file, char* field, int limit);
