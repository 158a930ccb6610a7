// Running the program as a process of its own (program_probe, on the test
// terminal) in the working directory: as this user, or as an ordinary user
// where rights matter and the tests run as root (root may read and write any
// file, so rights show only for another user: uid and gid 65534, through
// setpriv).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

constexpr uid_t OTHER_USER = 65534;

struct ProbeResult {
  int status;  // the exit status, or 128 + the signal that ended it
  int keys_left;
  std::string screen;  // code page 437
};

// Why the probe cannot run as an ordinary user here; "" when it can. Root
// runs it as OTHER_USER; any other user runs it as itself.
inline std::string ordinary_user_missing() {
  if (geteuid() != 0) return "";
  if (std::system("command -v setpriv >/dev/null 2>&1") != 0)
    return "running as root, and setpriv (util-linux) is not there to run the program as "
           "another user";
  return "";
}

// Whether the probe runs as OTHER_USER in place of this user.
inline bool probe_runs_as_other_user() {
  return geteuid() == 0;
}

// Gives a file of the test to the user that the probe runs as.
inline void give_to_probe_user(const std::string& path) {
  if (probe_runs_as_other_user() && lchown(path.c_str(), OTHER_USER, OTHER_USER) != 0) std::abort();
}

namespace process_support_detail {
inline std::string& copy_directory() {
  static std::string directory;
  return directory;
}
inline void remove_copy() {
  std::error_code ignored;
  std::filesystem::remove_all(copy_directory(), ignored);
}
}  // namespace process_support_detail

// The probe, copied where any user may start it: the build tree may lie in a
// directory that only its owner may enter.
inline const std::string& probe_path() {
  static const std::string path = [] {
    char directory[] = "/tmp/tavro-probe-XXXXXX";
    if (mkdtemp(directory) == nullptr || chmod(directory, 0755) != 0) std::abort();
    process_support_detail::copy_directory() = directory;
    std::atexit(process_support_detail::remove_copy);
    const std::string copy = std::string(directory) + "/program_probe";
    std::filesystem::copy_file(TAVRO_PROGRAM_PROBE, copy);
    if (chmod(copy.c_str(), 0755) != 0) std::abort();
    return copy;
  }();
  return path;
}

// A limit on the size of the files that the probes started next may write
// (ulimit -f, in bytes); negative for none.
inline long& probe_file_size_limit() {
  static long limit = -1;
  return limit;
}

// Starts the probe with the keys in the working directory, its output to
// out_fd; as OTHER_USER when as_ordinary_user and this is root. With
// signal_fd >= 0 the probe writes a byte there when its save begins.
inline pid_t start_probe(const std::vector<int>& keys, bool as_ordinary_user, int out_fd,
                         int signal_fd = -1) {
  std::vector<std::string> args;
  if (as_ordinary_user && probe_runs_as_other_user()) {
    for (const char* a : {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"})
      args.push_back(a);
  }
  args.push_back(probe_path());
  if (signal_fd >= 0) {
    args.push_back("--signal-fd");
    args.push_back(std::to_string(signal_fd));
  }
  for (int key : keys) args.push_back(std::to_string(key));
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (dup2(out_fd, STDOUT_FILENO) < 0) _exit(126);
    if (probe_file_size_limit() >= 0) {
      const rlimit limit{static_cast<rlim_t>(probe_file_size_limit()),
                         static_cast<rlim_t>(probe_file_size_limit())};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// The exit status of a waited-for process, or 128 + the signal that ended it.
inline int status_of(int wait_status) {
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

inline std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  return text;
}

// Runs the probe to its end.
inline ProbeResult run_probe(const std::vector<int>& keys, bool as_ordinary_user = false) {
  int out[2];
  if (pipe(out) != 0) std::abort();
  const pid_t pid = start_probe(keys, as_ordinary_user, out[1]);
  close(out[1]);
  const std::string output = read_all(out[0]);
  close(out[0]);
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  ProbeResult result{status_of(wait_status), -1, ""};
  const size_t line_end = output.find('\n');
  if (output.rfind("keys left: ", 0) == 0 && line_end != std::string::npos) {
    result.keys_left = std::atoi(output.c_str() + 11);
    result.screen = output.substr(line_end + 1);
  }
  return result;
}
