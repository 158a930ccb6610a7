// A fresh, empty working directory for one test, and whole-file helpers.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Made and entered on construction, left and removed on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path old_;
  std::filesystem::path path_;
};

// XDG_STATE_HOME set to home for the life of the object, and given back as
// it was afterwards: the program's state directory is then home/tavro.
class StateHome {
 public:
  explicit StateHome(const std::filesystem::path& home);
  ~StateHome();
  StateHome(const StateHome&) = delete;
  StateHome& operator=(const StateHome&) = delete;

  // home/tavro, where the program keeps its recovery files.
  std::string directory() const { return home_ + "/tavro"; }

 private:
  bool had_;
  std::string before_;
  std::string home_;
};

// Whole-file helpers for fixtures (bytes as they are, no text translation).
void write_file(const std::string& name, const std::string& bytes);
std::string read_file(const std::string& name);
bool file_exists(const std::string& name);

// Returns once a change made now to a file beside name would get a later
// change time than name's own: the file system takes change times from a
// clock that moves on in ticks (of milliseconds, or a second), so a change
// right after another can carry the same time. Watched on a scratch file
// of its own, which it removes.
void wait_until_change_time_passes(const std::string& name);

// The names in the working directory, sorted.
std::vector<std::string> directory_names();
// How many file descriptors the process holds open.
int open_descriptors();
