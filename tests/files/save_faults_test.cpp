// Saving never damages a log: every file operation of a save made to fail in
// turn, files that cannot be created, permission bits, short writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "files/dive_data_file.h"
#include "files/safe_file.h"
#include "tests/files/files_support.h"

namespace {

// The n-th call through the seam fails (counting from 1; 0: none fails).
struct FaultPlan {
  int fail_at = 0;
  int calls = 0;
  std::string failed_call;  // "open", "write", ...
  std::string failed_file;  // the file it was about
  std::map<int, std::string> names_of_descriptors;
  int write_limit = 0;  // > 0: each write takes at most this many bytes
  int interrupted_writes = 0;
};
FaultPlan plan;

std::string name_of(int fd) {
  return plan.names_of_descriptors[fd];
}

bool fail_now(const char* call, const std::string& file) {
  if (++plan.calls != plan.fail_at) return false;
  plan.failed_call = call;
  plan.failed_file = file;
  return true;
}

int faulty_open(const char* path, int flags, mode_t mode) {
  if (fail_now("open", path)) return errno = ENOSPC, -1;
  const int fd = POSIX_FILE_SYSTEM_CALLS.open(path, flags, mode);
  if (fd >= 0) plan.names_of_descriptors[fd] = path;
  return fd;
}
int faulty_stat(const char* path, struct stat* status) {
  if (fail_now("stat", path)) return errno = EIO, -1;
  return POSIX_FILE_SYSTEM_CALLS.stat(path, status);
}
int faulty_fchmod(int fd, mode_t mode) {
  if (fail_now("fchmod", name_of(fd))) return errno = EPERM, -1;
  return POSIX_FILE_SYSTEM_CALLS.fchmod(fd, mode);
}
ssize_t faulty_write(int fd, const void* bytes, size_t count) {
  if (fail_now("write", name_of(fd))) return errno = ENOSPC, -1;
  if (plan.interrupted_writes > 0) {
    --plan.interrupted_writes;
    return errno = EINTR, -1;
  }
  if (plan.write_limit > 0 && count > static_cast<size_t>(plan.write_limit))
    count = static_cast<size_t>(plan.write_limit);
  return POSIX_FILE_SYSTEM_CALLS.write(fd, bytes, count);
}
int faulty_fsync(int fd) {
  if (fail_now("fsync", name_of(fd))) return errno = EIO, -1;
  return POSIX_FILE_SYSTEM_CALLS.fsync(fd);
}
int faulty_close(int fd) {
  const std::string name = name_of(fd);
  plan.names_of_descriptors.erase(fd);
  const int closed = POSIX_FILE_SYSTEM_CALLS.close(fd);  // gone either way, as on Linux
  if (fail_now("close", name)) return errno = EIO, -1;
  return closed;
}
int faulty_rename(const char* from, const char* to) {
  if (fail_now("rename", to)) return errno = EXDEV, -1;
  return POSIX_FILE_SYSTEM_CALLS.rename(from, to);
}

const FileSystemCalls FAULTY_CALLS = {
    faulty_open,  faulty_stat,  faulty_fchmod, faulty_write,
    faulty_fsync, faulty_close, faulty_rename, POSIX_FILE_SYSTEM_CALLS.unlink,
};

class SaveFaultTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    plan = FaultPlan{};
    file_system_calls = FAULTY_CALLS;
    set_name(logbook.divers[0].diver_name, "Ann");
    set_name(logbook.divers[1].diver_name, "Bob");
    // Ann's log is long enough to take several writes.
    ann_dives_.clear();
    for (int k = 0; k < 99; ++k) ann_dives_.push_back(complete_dive(k));
    ann_dives_.push_back(fresh_dive());
    set_log(0, ann_dives_);
    set_log(1, {complete_dive(3), fresh_dive()});
  }
  void TearDown() override { file_system_calls = POSIX_FILE_SYSTEM_CALLS; }

  void write_old_files() {
    write_file("Ann.dat", old_ann_);
    write_file("Bob.dat", old_bob_);
    chmod("Ann.dat", 0640);
  }
  std::string new_ann() const { return file_text("Ann", ann_dives_); }
  std::string new_bob() const { return file_text("Bob", {complete_dive(3), fresh_dive()}); }

  std::vector<DiveRecord> ann_dives_;
  const std::string old_ann_ = file_text("Ann", {complete_dive(50), fresh_dive()});
  const std::string old_bob_ = "Bob 0\n.\n";
};

mode_t mode_of(const char* name) {
  struct stat status;
  return stat(name, &status) == 0 ? status.st_mode & 07777 : 0;
}

// Which diver a failed call was about; the directory belongs to the diver
// whose file was renamed just before.
int diver_of(const std::string& file, int last) {
  if (file.rfind("Ann", 0) == 0) return 0;
  if (file.rfind("Bob", 0) == 0) return 1;
  return last;
}

TEST_F(SaveFaultTest, EveryFailingStepLeavesEachFileOldOrWholeAndReportsTheFailure) {
  std::set<std::string> failed_calls;
  int last_diver = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("call " + std::to_string(n));
    reset_test_terminal();
    script_keys({'k', 'k', 'k'});
    write_old_files();
    plan = FaultPlan{};
    plan.fail_at = n;
    const int result = write_dive_data_files();
    const std::string call = plan.failed_call;
    if (call.empty()) {  // every call went through
      EXPECT_EQ(result, DATA_WRITTEN);
      EXPECT_EQ(read_file("Ann.dat"), new_ann());
      EXPECT_EQ(read_file("Bob.dat"), new_bob());
      EXPECT_EQ(mode_of("Ann.dat"), 0640u) << "permission bits kept";
      break;
    }
    SCOPED_TRACE(call + " " + plan.failed_file);
    failed_calls.insert(call + (plan.failed_file == "." ? " directory" : ""));
    const int diver = diver_of(plan.failed_file, last_diver);
    last_diver = diver;
    const char* name = diver == 0 ? "Ann.dat" : "Bob.dat";
    EXPECT_NE(result, DATA_WRITTEN) << "a failure is never reported as success";
    EXPECT_EQ(directory_names(), (std::vector<std::string>{"Ann.dat", "Bob.dat"}))
        << "no temporary file is left";

    const bool directory = plan.failed_file == ".";
    const bool stops =
        !directory && (call == "open" || call == "stat" || call == "fchmod" || call == "rename");
    std::string expected[2] = {diver > 0 ? new_ann() : old_ann_, old_bob_};
    if (directory) expected[diver] = diver == 0 ? new_ann() : new_bob();
    if (!stops && diver == 0) expected[1] = new_bob();  // a warning goes on with Bob
    EXPECT_EQ(read_file("Ann.dat"), expected[0]);
    EXPECT_EQ(read_file("Bob.dat"), expected[1]);
    if (stops) {
      EXPECT_EQ(result, DATA_FILE_NOT_REPLACED);
      EXPECT_TRUE(
          printed_line("ERROR: Could not open file '" + std::string(name) + "' for writing!"));
      EXPECT_EQ(keys_read(), 0);
    } else {
      EXPECT_EQ(result, DATA_WRITE_FAILED);
      EXPECT_TRUE(printed_line("WARNING: Problems when writing to file '" + std::string(name) +
                               "' (press any key)."));
      EXPECT_EQ(keys_read(), 1);
    }
    if (HasFailure()) break;
  }
  EXPECT_EQ(failed_calls,
            (std::set<std::string>{"stat", "open", "fchmod", "write", "fsync", "close", "rename",
                                   "open directory", "fsync directory", "close directory"}));
}

TEST_F(SaveFaultTest, AFileThatCannotBeCreatedStopsTheSave) {
  // A directory stands where a diver's file belongs.
  for (const char* directory : {"Ann.dat", "Bob.dat"}) {
    SCOPED_TRACE(directory);
    SetUp();
    std::filesystem::remove_all("Ann.dat");
    std::filesystem::remove_all("Bob.dat");
    write_old_files();
    std::filesystem::remove(directory);
    ASSERT_EQ(mkdir(directory, 0755), 0);
    EXPECT_EQ(write_dive_data_files(), DATA_FILE_NOT_REPLACED);
    EXPECT_TRUE(
        printed_line("ERROR: Could not open file '" + std::string(directory) + "' for writing!"));
    EXPECT_EQ(directory_names(), (std::vector<std::string>{"Ann.dat", "Bob.dat"}));
    EXPECT_TRUE(std::filesystem::is_directory(directory));
    if (directory[0] == 'A') {
      EXPECT_EQ(read_file("Bob.dat"), old_bob_) << "later divers are not written";
    } else {
      EXPECT_EQ(read_file("Ann.dat"), new_ann()) << "the first diver's file is whole";
    }
  }
}

TEST_F(SaveFaultTest, ANewFileGetsThePermissionBitsTheUmaskLeaves) {
  for (const mode_t mask : {022, 077}) {
    SCOPED_TRACE(mask);
    SetUp();
    std::filesystem::remove("Ann.dat");
    std::filesystem::remove("Bob.dat");
    const mode_t old_mask = umask(mask);
    EXPECT_EQ(write_dive_data_files(), DATA_WRITTEN);
    umask(old_mask);
    EXPECT_EQ(mode_of("Ann.dat"), 0666u & ~mask);
    EXPECT_EQ(read_file("Ann.dat"), new_ann());
  }
}

TEST_F(SaveFaultTest, ShortAndInterruptedWritesAreCarriedOn) {
  write_old_files();
  plan.write_limit = 7;
  plan.interrupted_writes = 3;
  EXPECT_EQ(write_dive_data_files(), DATA_WRITTEN);
  EXPECT_EQ(read_file("Ann.dat"), new_ann());
  EXPECT_EQ(read_file("Bob.dat"), new_bob());
}

ssize_t write_nothing(int, const void*, size_t) {
  return 0;
}

TEST_F(SaveFaultTest, AWriteThatTakesNothingIsAFailureNotALoop) {
  write_old_files();
  file_system_calls.write = write_nothing;
  EXPECT_EQ(write_dive_data_files(), DATA_WRITE_FAILED);
  EXPECT_EQ(read_file("Ann.dat"), old_ann_);
  EXPECT_EQ(read_file("Bob.dat"), old_bob_);
  EXPECT_EQ(directory_names(), (std::vector<std::string>{"Ann.dat", "Bob.dat"}));
}

int fsync_directory_unsupported(int fd) {
  if (plan.names_of_descriptors[fd] == ".") return errno = EINVAL, -1;
  return POSIX_FILE_SYSTEM_CALLS.fsync(fd);
}

TEST_F(SaveFaultTest, ADirectoryThatCannotBeSyncedByItsFileSystemIsNoFailure) {
  write_old_files();
  file_system_calls.fsync = fsync_directory_unsupported;
  EXPECT_EQ(write_dive_data_files(), DATA_WRITTEN);
  EXPECT_EQ(read_file("Ann.dat"), new_ann());
}

TEST_F(SaveFaultTest, ATemporaryNameInUseIsPassedOver) {
  write_old_files();
  const std::string taken = "Ann.dat." + std::to_string(getpid()) + "-0.tmp";
  write_file(taken, "someone else's");
  EXPECT_EQ(write_dive_data_files(), DATA_WRITTEN);
  EXPECT_EQ(read_file("Ann.dat"), new_ann());
  EXPECT_EQ(read_file(taken), "someone else's");
  EXPECT_EQ(directory_names(), (std::vector<std::string>{"Ann.dat", taken, "Bob.dat"}));
}

}  // namespace
