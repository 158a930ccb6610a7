/*
 * Points XDG_STATE_HOME at a test's directory and works out the recovery file names expected
 * there.
 */
#include "tests/support/state_home.h"

#include <cstdlib>

ScopedStateHome::ScopedStateHome(const std::string& directory) : directory_(directory) {
  // Copied before setenv replaces the value; before_ stays empty only when the variable was unset,
  // so an empty value is restored as such.
  if (const char* before = std::getenv("XDG_STATE_HOME")) before_ = before;
  setenv("XDG_STATE_HOME", directory_.c_str(), 1);
}

ScopedStateHome::~ScopedStateHome() {
  if (before_) {
    setenv("XDG_STATE_HOME", before_->c_str(), 1);
  } else {
    unsetenv("XDG_STATE_HOME");
  }
}

std::string ScopedStateHome::recovery_file_of(const std::string& data_file_path) const {
  std::string encoded;
  for (char c : data_file_path) {
    // Escaping '%' too keeps different paths apart: "/a%b" becomes "%2Fa%25b".
    if (c == '%') {
      encoded += "%25";
    } else if (c == '/') {
      encoded += "%2F";
    } else {
      encoded += c;
    }
  }
  return directory_ + "/tavro/" + encoded + ".unsaved";
}
