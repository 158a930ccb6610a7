// A small scanner over a text stream that follows the rules of C formatted
// input ("%d", "%1s", "%s", " ") for the program's own 16-bit fields, without
// the undefined behaviour of scanf on numbers that do not fit.
#pragma once

#include <cstdint>
#include <cstdio>

// Opens a file for reading in text mode, as fopen(name, "r") would, but only
// a regular file: a directory, a named pipe or a device counts as a file that
// cannot be opened (a pipe without a writer would block the program, and a
// device may never end). Null when it cannot be opened.
std::FILE* open_text_file(const char* name);

// Skips blanks, tabs, line ends (CR included) and other white space.
void scan_skip_space(std::FILE* file);
// The same, adding the line ends ('\n') it passes to line.
void scan_skip_space(std::FILE* file, int& line);

// "%d" into a 16-bit field: skips white space, then an optionally signed
// decimal number. Values beyond the 16-bit range are clamped to it. When no
// number follows, *value is left unchanged, the white space stays consumed and
// the character that stopped the read is left in the stream; the result is
// false then.
bool scan_int16(std::FILE* file, int16_t* value);
// The same, and fits false when the number was beyond the 16-bit range (and
// clamped); true otherwise, also when no number followed.
bool scan_int16(std::FILE* file, int16_t* value, bool& fits);

// "%s" without a width: skips white space, then reads the whole run of
// non-space characters. The first capacity - 1 of them are stored and
// terminated. Returns the length of the run, at most INT_MAX (0 at the end of
// the file, in which case the buffer is left unchanged).
int scan_token(std::FILE* file, char* buffer, int capacity);

// "%1s": skips white space and reads exactly one character. Returns it as
// 0..255, or EOF at the end of the file.
int scan_letter(std::FILE* file);

inline bool is_scan_space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
