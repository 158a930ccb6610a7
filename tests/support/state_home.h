// The state directory where the program keeps the recovery files it cannot
// write beside their data files ($XDG_STATE_HOME/tavro/), set for a test.
#pragma once

#include <optional>
#include <string>

// Sets XDG_STATE_HOME to a directory for as long as it lives, and puts back
// what was there before (set or not) when it goes, whatever the test did
// meanwhile: an ASSERT that ends the test leaves no state directory behind
// for the next one.
class ScopedStateHome {
 public:
  explicit ScopedStateHome(const std::string& directory);
  ~ScopedStateHome();
  ScopedStateHome(const ScopedStateHome&) = delete;
  ScopedStateHome& operator=(const ScopedStateHome&) = delete;

  const std::string& directory() const { return directory_; }
  // The recovery file of a data file there: its whole path with '%' as
  // "%25" and '/' as "%2F", and ".unsaved" (worked out here, apart from the
  // program's own naming, so that a test sees where the program puts it).
  std::string recovery_file_of(const std::string& data_file_path) const;

 private:
  std::string directory_;
  std::optional<std::string> before_;
};
