// tavro import killed at random moments of its save, hundreds of times: the
// diver's data file is afterwards the old log or the new one, whole, and the
// backup is either not there yet or the whole old log.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>

#include "files/safe_file.h"
#include "tests/commands/commands_support.h"
#include "tests/support/kill_during_save.h"
#include "tests/support/logbook_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

int signal_fd = -1;

// The first file call of the save tells the test that the save has begun.
int signalling_lstat(const char* path, struct stat* status) {
  if (signal_fd >= 0) {
    const char byte = 's';
    if (write(signal_fd, &byte, 1) != 1) _exit(90);
    close(signal_fd);
    signal_fd = -1;
  }
  return POSIX_FILE_SYSTEM_CALLS.lstat(path, status);
}

struct KilledRun {
  bool killed;
  Clock::duration save_time;  // from the save's first file call to the end
};

// Runs the import in a child process of its own and kills it delay after
// its save has begun (never, for a negative delay).
KilledRun run_and_kill(std::chrono::microseconds delay) {
  int signal[2];
  if (pipe(signal) != 0) std::abort();
  const pid_t pid = fork();
  if (pid == 0) {
    close(signal[0]);
    signal_fd = signal[1];
    file_system_calls.lstat = signalling_lstat;
    CommandOutput output;
    const int status = exit_status_of(run_command({"import", "uddf", "dives.uddf", "Ann"}, output));
    _exit(status);
  }
  close(signal[1]);
  const Clock::time_point begun = kill_after_save_begins(pid, signal[0], delay);
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  return {WIFSIGNALED(wait_status), Clock::now() - begun};
}

std::string dives_file() {
  std::string dives;
  for (int day = 1; day <= 28; ++day) {
    char datetime[32];
    std::snprintf(datetime, sizeof datetime, "2024-02-%02dT10:00:00", day);
    dives += std::string("<dive><informationbeforedive><datetime>") + datetime +
             "</datetime></informationbeforedive><informationafterdive><greatestdepth>" +
             std::to_string(10 + day % 20) +
             "</greatestdepth><diveduration>1800</diveduration></informationafterdive></dive>";
  }
  return "<uddf><profiledata><repetitiongroup>" + dives + "</repetitiongroup></profiledata></uddf>";
}

TEST(ImportKill, TheLogIsTheOldOrTheNewOneWhole) {
  TempDir dir;
  write_fixture_logbook(60, 2);
  write_file("dives.uddf", dives_file());
  const std::string old_log = read_file("Ann.dat");
  ASSERT_FALSE(run_and_kill(std::chrono::microseconds(-1)).killed);
  const std::string new_log = read_file("Ann.dat");
  ASSERT_NE(new_log, old_log);
  ASSERT_EQ(read_file("Ann.dat.bak"), old_log);

  auto restore = [&] {
    write_file("Ann.dat", old_log);
    std::filesystem::remove("Ann.dat.bak");
  };
  std::vector<Clock::duration> times;
  for (int i = 0; i < 5; ++i) {
    restore();
    times.push_back(run_and_kill(std::chrono::microseconds(-1)).save_time);
  }
  std::sort(times.begin(), times.end());
  const long typical =
      std::chrono::duration_cast<std::chrono::microseconds>(times[times.size() / 2]).count();

  std::mt19937 random(19);
  std::uniform_int_distribution<long> delay(0, typical * 6 / 5);
  int killed = 0, old_logs = 0, new_logs = 0, with_backup = 0;
  for (int run = 0; run < 200; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    restore();
    if (run_and_kill(std::chrono::microseconds(delay(random))).killed) ++killed;
    const std::string now = read_file("Ann.dat");
    if (now == old_log) {
      ++old_logs;
    } else if (now == new_log) {
      ++new_logs;
    } else {
      ADD_FAILURE() << "neither the old log nor the new one (" << now.size() << " bytes)";
    }
    if (file_exists("Ann.dat.bak")) {
      ++with_backup;
      EXPECT_EQ(read_file("Ann.dat.bak"), old_log) << "the backup is the whole old log";
    } else {
      EXPECT_EQ(now, old_log) << "the new log is only written after its backup";
    }
    if (HasFailure()) break;
  }
  std::printf(
      "200 imports, %d killed during the save (typical save %ld us); the log afterwards: "
      "%d old, %d new; %d with the backup in place\n",
      killed, typical, old_logs, new_logs, with_backup);
  EXPECT_GT(killed, 0) << "no kill landed before the end of a save";
}

}  // namespace
