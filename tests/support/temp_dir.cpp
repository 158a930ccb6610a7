/*
 * Gives a test a scratch working directory and its own XDG_STATE_HOME, each put back by a
 * destructor, with helpers that write, read and list files. Both objects change state of the whole
 * process, so nested ones must end in the reverse order of their making. The file helpers report
 * no failure: a file that cannot be opened reads as empty.
 */
#include "tests/support/temp_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

TempDir::TempDir() {
  old_ = fs::current_path();
  // mkdtemp writes the name it chose over the X's, so it needs a writable string.
  std::string tmpl = (fs::temp_directory_path() / "tavro-test-XXXXXX").string();
  char* made = mkdtemp(tmpl.data());
  if (made == nullptr) std::abort();
  path_ = made;
  fs::current_path(path_);
}

TempDir::~TempDir() {
  fs::current_path(old_);
  std::error_code ec;
  // A test may have taken the owner's rights away, and remove_all needs them to empty the
  // directory. With ec neither call throws out of the destructor.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

StateHome::StateHome(const fs::path& home) : home_(home.string()) {
  const char* before = std::getenv("XDG_STATE_HOME");
  // An empty value and an unset variable differ; had_ keeps them apart.
  had_ = before != nullptr;
  if (had_) before_ = before;
  setenv("XDG_STATE_HOME", home_.c_str(), 1);
}

StateHome::~StateHome() {
  if (had_) {
    setenv("XDG_STATE_HOME", before_.c_str(), 1);
  } else {
    unsetenv("XDG_STATE_HOME");
  }
}

void write_file(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool file_exists(const std::string& name) {
  return fs::exists(name);
}

void wait_until_change_time_passes(const std::string& name) {
  struct stat file {};
  if (stat(name.c_str(), &file) != 0) return;
  // Beside name, so that both files take their times from the same file system.
  const fs::path watch = fs::path(name).parent_path() / ".tavro-clock";
  write_file(watch.string(), "");
  auto later = [&](const struct stat& now) {
    return now.st_ctim.tv_sec > file.st_ctim.tv_sec || (now.st_ctim.tv_sec == file.st_ctim.tv_sec &&
                                                        now.st_ctim.tv_nsec > file.st_ctim.tv_nsec);
  };
  for (;;) {
    struct stat now {};
    // A failing call ends the wait too, instead of looping for ever.
    if (utimensat(AT_FDCWD, watch.c_str(), nullptr, 0) != 0 || stat(watch.c_str(), &now) != 0 ||
        later(now))
      break;
  }
  fs::remove(watch);
}

std::vector<std::string> directory_names() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

int open_descriptors() {
  int n = 0;
  // The listing's own descriptor is counted as well, so compare two calls rather than expect an
  // exact number.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}
