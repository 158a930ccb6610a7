// Shared pieces of the fuzz targets. Each target writes its input bytes into
// a file of a temporary working directory (made once per process and entered)
// and runs the reader that the program itself uses on it, with the program's
// state as it is at start-up and the console's test backend behind it (no
// key ever comes: a reader that waits for one finds the input ended).
//
// A check that fails prints what broke and aborts, so that libFuzzer (or the
// corpus replay) reports the input that showed it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/logbook.h"
#include "tests/support/dive_fixture.h"
#include "tests/support/logbook_fixture.h"

[[noreturn]] void fuzz_failure(const char* file, int line, const char* what);

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : fuzz_failure(__FILE__, __LINE__, #condition))

// Enters the process's temporary directory, removes what an earlier input
// left there, and resets the logbook, the tables and the console as at
// program start (reset_program_state).
void begin_fuzz_input();

// Writes the bytes as they are into name in the working directory.
void write_input_file(const char* name, const uint8_t* data, size_t size);

// The next file descriptor that open would hand out: it grows when a reader
// leaves a file open.
int lowest_free_descriptor();

// Every text field of the logbook ends within its size: diver and table
// names, and the six texts of all 200 slots.
void check_logbook_texts_terminated();
