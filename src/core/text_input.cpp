#include "core/text_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

std::FILE* open_text_file(const char* name) {
  // O_NONBLOCK: opening a named pipe does not wait for a writer.
  const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "r");
  if (file == nullptr) ::close(fd);
  return file;
}

void scan_skip_space(std::FILE* file, int& line) {
  int c;
  while ((c = std::getc(file)) != EOF && is_scan_space(c))
    if (c == '\n') ++line;
  if (c != EOF) std::ungetc(c, file);
}

void scan_skip_space(std::FILE* file) {
  int line = 0;
  scan_skip_space(file, line);
}

bool scan_int16(std::FILE* file, int16_t* value, bool& fits) {
  fits = true;
  scan_skip_space(file);
  int c = std::getc(file);
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    c = std::getc(file);  // like scanf, a lone sign is consumed
  }
  if (c < '0' || c > '9') {
    if (c != EOF) std::ungetc(c, file);
    return false;
  }
  int32_t magnitude = 0;
  while (c >= '0' && c <= '9') {
    if (magnitude < 100000) magnitude = magnitude * 10 + (c - '0');
    c = std::getc(file);
  }
  if (c != EOF) std::ungetc(c, file);
  int32_t v = negative ? -magnitude : magnitude;
  if (v > INT16_MAX || v < INT16_MIN) fits = false;
  if (v > INT16_MAX) v = INT16_MAX;
  if (v < INT16_MIN) v = INT16_MIN;
  *value = static_cast<int16_t>(v);
  return true;
}

bool scan_int16(std::FILE* file, int16_t* value) {
  bool fits;
  return scan_int16(file, value, fits);
}

int scan_token(std::FILE* file, char* buffer, int capacity) {
  scan_skip_space(file);
  int length = 0;
  int c;
  // The stream locked once for the whole run, not once per character: a
  // run may be gigabytes long.
  flockfile(file);
  while ((c = getc_unlocked(file)) != EOF && !is_scan_space(c)) {
    if (length < capacity - 1) buffer[length] = static_cast<char>(c);
    // The count stops at the largest int: a run of gigabytes (a file of zero
    // bytes, say) still reads as one that does not fit.
    if (length < INT_MAX) ++length;
  }
  funlockfile(file);
  if (c != EOF) std::ungetc(c, file);
  if (length > 0) buffer[length < capacity - 1 ? length : capacity - 1] = '\0';
  return length;
}

int scan_letter(std::FILE* file) {
  scan_skip_space(file);
  return std::getc(file);
}
