// Saving never damages a log: every file operation of a save made to fail in
// turn, on each kind of file a save meets (plain, with other hard links, a
// chain of symbolic links, another owner, extended attributes, a default
// ACL, a directory that takes no new files); files that cannot be created,
// permission bits, short writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "files/dive_data_file.h"
#include "files/safe_file.h"
#include "tests/files/files_support.h"
#include "tests/support/skip_or_fail.h"

namespace {

// What a descriptor that went through the seam is open on.
enum class Kind { TARGET, TEMPORARY, DIRECTORY };

// The n-th call through the seam fails (counting from 1; 0: none fails).
struct FaultPlan {
  int fail_at = 0;
  int calls = 0;
  std::string failed_call;   // its label: "open temporary", "sync fsync", ...
  std::string failed_diver;  // the data file whose save it was part of
  std::string saving;        // the data file being saved
  bool renamed = false;      // whether that file's rename has happened
  std::map<int, Kind> kinds;
  bool temporaries_refused = false;  // the directory takes no new files
  int write_limit = 0;               // > 0: each write takes at most this many bytes
  int interrupted_writes = 0;
  int write_error = ENOSPC;            // of the write that fails
  bool reserving_unsupported = false;  // the file system reserves no blocks
};
FaultPlan plan;

std::string kind_name(int fd) {
  switch (plan.kinds[fd]) {
    case Kind::TEMPORARY:
      return "temporary";
    case Kind::DIRECTORY:
      return plan.renamed ? "sync" : "cleanup";
    default:
      return "target";
  }
}

// Counts the call; true when it is the one to fail.
bool fail_now(const std::string& label) {
  if (++plan.calls != plan.fail_at) return false;
  plan.failed_call = label;
  plan.failed_diver = plan.saving;
  return true;
}

// A directory operation is labelled by its part of the save ("cleanup open",
// "sync fsync"), any other by the file it is about ("write temporary").
std::string label(const char* call, int fd) {
  const std::string kind = kind_name(fd);
  if (plan.kinds[fd] == Kind::DIRECTORY) return kind + " " + call;
  return std::string(call) + " " + kind;
}

int faulty_open(const char* path, int flags, mode_t mode) {
  const Kind kind = (flags & O_DIRECTORY) != 0 ? Kind::DIRECTORY
                    : (flags & O_CREAT) != 0   ? Kind::TEMPORARY
                                               : Kind::TARGET;
  const std::string name = kind == Kind::DIRECTORY   ? (plan.renamed ? "sync open" : "cleanup open")
                           : kind == Kind::TEMPORARY ? "open temporary"
                                                     : "open target";
  if (fail_now(name)) return errno = ENOSPC, -1;
  if (kind == Kind::TEMPORARY && plan.temporaries_refused) return errno = EACCES, -1;
  const int fd = POSIX_FILE_SYSTEM_CALLS.open(path, flags, mode);
  if (fd >= 0) plan.kinds[fd] = kind;
  return fd;
}
int faulty_lstat(const char* path, struct stat* status) {
  // The first call of each file's save.
  plan.saving = path;
  plan.renamed = false;
  if (fail_now("lstat")) return errno = EIO, -1;
  return POSIX_FILE_SYSTEM_CALLS.lstat(path, status);
}
int faulty_fstat(int fd, struct stat* status) {
  if (fail_now(label("fstat", fd))) return errno = EIO, -1;
  return POSIX_FILE_SYSTEM_CALLS.fstat(fd, status);
}
char* faulty_realpath(const char* path, char* resolved) {
  if (fail_now("realpath")) return errno = EIO, nullptr;
  return POSIX_FILE_SYSTEM_CALLS.realpath(path, resolved);
}
int faulty_fchown(int fd, uid_t owner, gid_t group) {
  if (fail_now(label("fchown", fd))) return errno = EPERM, -1;
  return POSIX_FILE_SYSTEM_CALLS.fchown(fd, owner, group);
}
int faulty_fchmod(int fd, mode_t mode) {
  if (fail_now(label("fchmod", fd))) return errno = EPERM, -1;
  return POSIX_FILE_SYSTEM_CALLS.fchmod(fd, mode);
}
ssize_t faulty_flistxattr(int fd, char* names, size_t size) {
  if (fail_now(label("flistxattr", fd))) return errno = EIO, -1;
  return POSIX_FILE_SYSTEM_CALLS.flistxattr(fd, names, size);
}
ssize_t faulty_fgetxattr(int fd, const char* name, void* value, size_t size) {
  if (fail_now(label("fgetxattr", fd))) return errno = EIO, -1;
  return POSIX_FILE_SYSTEM_CALLS.fgetxattr(fd, name, value, size);
}
int faulty_ftruncate(int fd, off_t length) {
  if (fail_now(label("ftruncate", fd))) return errno = EIO, -1;
  return POSIX_FILE_SYSTEM_CALLS.ftruncate(fd, length);
}
int faulty_reserve(int fd, off_t length) {
  if (fail_now(label("reserve", fd))) return errno = ENOSPC, -1;
  if (plan.reserving_unsupported) return errno = EOPNOTSUPP, -1;
  return POSIX_FILE_SYSTEM_CALLS.reserve(fd, length);
}
// A write takes fewer bytes than asked where the plan says so; false when it
// is to fail (or be interrupted) instead.
bool write_goes_on(int fd, size_t& count, ssize_t& failed) {
  if (fail_now(label("write", fd))) {
    errno = plan.write_error;
    failed = -1;
    return false;
  }
  if (plan.interrupted_writes > 0) {
    --plan.interrupted_writes;
    errno = EINTR;
    failed = -1;
    return false;
  }
  if (plan.write_limit > 0 && count > static_cast<size_t>(plan.write_limit))
    count = static_cast<size_t>(plan.write_limit);
  return true;
}
ssize_t faulty_write(int fd, const void* bytes, size_t count) {
  ssize_t failed;
  if (!write_goes_on(fd, count, failed)) return failed;
  return POSIX_FILE_SYSTEM_CALLS.write(fd, bytes, count);
}
ssize_t faulty_write_at(int fd, const void* bytes, size_t count, off_t offset) {
  ssize_t failed;
  if (!write_goes_on(fd, count, failed)) return failed;
  return POSIX_FILE_SYSTEM_CALLS.write_at(fd, bytes, count, offset);
}
// Syncing makes no difference to what is written and read here, and would
// make the hundreds of saves below take seconds.
int faulty_fsync(int fd) {
  if (fail_now(label("fsync", fd))) return errno = EIO, -1;
  return 0;
}
int faulty_close(int fd) {
  const std::string name = label("close", fd);
  plan.kinds.erase(fd);
  const int closed = POSIX_FILE_SYSTEM_CALLS.close(fd);  // gone either way, as on Linux
  if (fail_now(name)) return errno = EIO, -1;
  return closed;
}
int faulty_rename(const char* from, const char* to) {
  if (fail_now("rename")) return errno = EXDEV, -1;
  const int renamed = POSIX_FILE_SYSTEM_CALLS.rename(from, to);
  plan.renamed = renamed == 0;
  return renamed;
}
int faulty_link(const char* from, const char* to) {
  if (fail_now("link")) return errno = EIO, -1;
  return POSIX_FILE_SYSTEM_CALLS.link(from, to);
}
int faulty_rename_no_replace(const char* from, const char* to) {
  if (fail_now("rename no replace")) return errno = EIO, -1;
  return POSIX_FILE_SYSTEM_CALLS.rename_no_replace(from, to);
}
int faulty_unlink(const char* path) {
  if (fail_now("unlink")) return errno = EIO, -1;
  return POSIX_FILE_SYSTEM_CALLS.unlink(path);
}
ssize_t faulty_read_directory(int fd, void* buffer, size_t size) {
  if (fail_now(label("read", fd))) return errno = EIO, -1;
  return POSIX_FILE_SYSTEM_CALLS.read_directory(fd, buffer, size);
}

const FileSystemCalls FAULTY_CALLS = {
    faulty_open,
    faulty_lstat,
    faulty_fstat,
    faulty_realpath,
    faulty_fchown,
    faulty_fchmod,
    faulty_flistxattr,
    faulty_fgetxattr,
    faulty_ftruncate,
    faulty_reserve,
    faulty_write,
    faulty_write_at,
    faulty_fsync,
    faulty_close,
    faulty_rename,
    faulty_link,
    faulty_rename_no_replace,
    faulty_unlink,
    faulty_read_directory,
};

mode_t mode_of(const std::string& name) {
  struct stat status;
  return stat(name.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

ino_t inode_of(const std::string& name) {
  struct stat status;
  return stat(name.c_str(), &status) == 0 ? status.st_ino : 0;
}

bool is_temporary(const std::string& name) {
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0;
}

// The temporary files in the directories of a save.
std::vector<std::string> temporaries() {
  std::vector<std::string> found;
  for (const char* directory : {".", "store"}) {
    if (!std::filesystem::is_directory(directory)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
      if (is_temporary(entry.path().filename().string()))
        found.push_back(entry.path().filename().string());
  }
  return found;
}

// A POSIX ACL as Linux stores it in system.posix_acl_*: a version, then
// entries of a tag, permissions and an id, sorted by tag.
std::string acl_bytes(const std::vector<std::array<uint32_t, 3>>& entries) {
  std::string bytes;
  auto put = [&bytes](uint32_t v, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put(2, 4);
  for (const auto& [tag, perm, id] : entries) {
    put(tag, 2);
    put(perm, 2);
    put(id, 4);
  }
  return bytes;
}

// What a failure in one file's save leads to.
enum class Outcome {
  STOPS,       // the open message; this file and the later ones stay old
  TOLERATED,   // the save goes on as if nothing had failed
  IN_PLACE,    // the file is rewritten in place instead: new content, same inode
  WARNS_OLD,   // the write warning; this file stays old, the next is saved
  WARNS_NEW,   // the write warning; this file holds the new content
  WARNS_TORN,  // the write warning; this file holds a beginning of the new content
               // over the old one, never less than either
};

// The calls of a save through a temporary file, and what each failure leads to.
const std::map<std::string, Outcome> REPLACE_OUTCOMES = {
    {"lstat", Outcome::STOPS},
    {"realpath", Outcome::STOPS},
    {"open target", Outcome::STOPS},
    {"fstat target", Outcome::STOPS},
    {"cleanup open", Outcome::TOLERATED},
    {"cleanup read", Outcome::TOLERATED},
    {"cleanup close", Outcome::TOLERATED},
    {"unlink", Outcome::TOLERATED},
    {"open temporary", Outcome::STOPS},
    {"fstat temporary", Outcome::STOPS},
    {"fchown temporary", Outcome::IN_PLACE},
    {"fchmod temporary", Outcome::STOPS},
    {"flistxattr target", Outcome::IN_PLACE},
    {"flistxattr temporary", Outcome::IN_PLACE},
    {"fgetxattr target", Outcome::IN_PLACE},
    {"fgetxattr temporary", Outcome::IN_PLACE},
    {"write temporary", Outcome::WARNS_OLD},
    {"fsync temporary", Outcome::WARNS_OLD},
    {"close temporary", Outcome::WARNS_OLD},
    {"rename", Outcome::STOPS},
    {"close target", Outcome::TOLERATED},
    // The file is whole and synced; only the directory could not be.
    {"sync open", Outcome::TOLERATED},
    {"sync fsync", Outcome::TOLERATED},
    {"sync close", Outcome::TOLERATED},
};

// The calls of a rewrite in place.
const std::map<std::string, Outcome> IN_PLACE_OUTCOMES = {
    {"lstat", Outcome::STOPS},
    {"open target", Outcome::STOPS},
    {"fstat target", Outcome::STOPS},
    {"cleanup open", Outcome::TOLERATED},
    {"cleanup read", Outcome::TOLERATED},
    {"cleanup close", Outcome::TOLERATED},
    {"reserve target", Outcome::WARNS_OLD},
    {"write target", Outcome::WARNS_TORN},
    {"ftruncate target", Outcome::WARNS_NEW},  // the new content, then the old one's tail
    {"fsync target", Outcome::WARNS_NEW},
    {"close target", Outcome::WARNS_NEW},
};

std::map<std::string, Outcome> merged(std::map<std::string, Outcome> a,
                                      const std::map<std::string, Outcome>& b) {
  for (const auto& [call, outcome] : b) a[call] = outcome;
  return a;
}

const std::set<std::string> PLAIN_CALLS = {
    "lstat",
    "open target",
    "fstat target",
    "cleanup open",
    "cleanup read",
    "cleanup close",
    "open temporary",
    "fstat temporary",
    "fchmod temporary",
    "flistxattr target",
    "flistxattr temporary",
    "write temporary",
    "fsync temporary",
    "close temporary",
    "rename",
    "close target",
    "sync open",
    "sync fsync",
    "sync close",
};

std::set<std::string> with(std::set<std::string> calls, const std::set<std::string>& more) {
  calls.insert(more.begin(), more.end());
  return calls;
}

// The files a save meets, and what a failure of each call leads to.
struct SaveCase {
  const char* what;
  std::function<void()> prepare;       // after the plain files are written
  std::set<std::string> failed_calls;  // every call the saves make
  std::map<std::string, Outcome> ann_outcomes = REPLACE_OUTCOMES;
  std::map<std::string, Outcome> bob_outcomes = REPLACE_OUTCOMES;
  bool ann_in_place = false;        // Ann's file is rewritten in place
  bool refuse_temporaries = false;  // the directory takes no new files
  bool shrinks = false;             // Ann's new log is shorter than her old one
};

// Empties the working directory; the directory itself (and a default ACL
// on it) stays.
void clear_directory() {
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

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

  // Every call of the save made to fail in turn, on the files the setup
  // makes; checks each outcome and that every call of the setup was failed.
  void fail_each_call_in_turn(const SaveCase& setup);

  std::vector<DiveRecord> ann_dives_;
  std::string old_ann_ = file_text("Ann", {complete_dive(50), fresh_dive()});
  const std::string old_bob_ = "Bob 0\n.\n";
};

void SaveFaultTest::fail_each_call_in_turn(const SaveCase& setup) {
  SCOPED_TRACE(setup.what);
  std::set<std::string> failed_calls;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("call " + std::to_string(n));
    clear_directory();
    reset_test_terminal();
    script_keys({'k', 'k', 'k'});
    write_old_files();
    setup.prepare();
    const ino_t ann_inode = inode_of("Ann.dat");
    const std::vector<std::string> stale = temporaries();
    plan = FaultPlan{};
    plan.temporaries_refused = setup.refuse_temporaries;
    plan.fail_at = n;
    const DataWrite result = write_dive_data_files();
    const std::string call = plan.failed_call;
    const bool ann_whole_new = read_file("Ann.dat") == new_ann();
    EXPECT_EQ(mode_of("Ann.dat"), 0640u) << "permission bits kept";
    if (call.empty()) {  // every call went through
      EXPECT_EQ(result, DataWrite::WRITTEN);
      EXPECT_TRUE(ann_whole_new);
      EXPECT_EQ(read_file("Bob.dat"), new_bob());
      EXPECT_EQ(inode_of("Ann.dat") == ann_inode, setup.ann_in_place);
      EXPECT_EQ(temporaries(), std::vector<std::string>{}) << "stale ones removed too";
      break;
    }
    SCOPED_TRACE(call + " for " + plan.failed_diver);
    failed_calls.insert(call);
    const bool ann = plan.failed_diver == "Ann.dat";
    const auto& outcomes = ann ? setup.ann_outcomes : setup.bob_outcomes;
    ASSERT_TRUE(outcomes.count(call)) << "a call the save should not make here";
    const Outcome outcome = outcomes.at(call);
    const std::string name = ann ? "Ann.dat" : "Bob.dat";
    const std::string new_text = ann ? new_ann() : new_bob();
    const std::string old_text = ann ? old_ann_ : old_bob_;
    const std::string now = read_file(name);

    switch (outcome) {
      case Outcome::STOPS:
        EXPECT_EQ(result, DataWrite::FILE_NOT_REPLACED);
        EXPECT_TRUE(printed_line("ERROR: Could not open file '" + name + "' for writing!"));
        EXPECT_EQ(keys_read(), 0);
        EXPECT_EQ(now, old_text);
        break;
      case Outcome::TOLERATED:
      case Outcome::IN_PLACE:
        EXPECT_EQ(result, DataWrite::WRITTEN);
        EXPECT_EQ(keys_read(), 0);
        EXPECT_EQ(now, new_text);
        if (outcome == Outcome::IN_PLACE && ann) {
          EXPECT_EQ(inode_of(name), ann_inode);
        }
        break;
      default:
        EXPECT_EQ(result, DataWrite::WRITE_FAILED);
        EXPECT_TRUE(
            printed_line("WARNING: Problems when writing to file '" + name + "' (press any key)."));
        EXPECT_EQ(keys_read(), 1);
        if (outcome == Outcome::WARNS_OLD) {
          EXPECT_EQ(now, old_text);
        }
        if (outcome == Outcome::WARNS_NEW && setup.shrinks && call == "ftruncate target") {
          EXPECT_EQ(now, new_text + old_text.substr(new_text.size()));
        } else if (outcome == Outcome::WARNS_NEW) {
          EXPECT_EQ(now, new_text);
        }
        if (outcome == Outcome::WARNS_TORN) {
          EXPECT_TRUE(new_written_over_old(now, old_text, new_text)) << now.size() << " bytes";
        }
    }
    // Bob's file follows from Ann's outcome; Ann's is new when Bob's failed.
    if (ann) {
      EXPECT_EQ(read_file("Bob.dat"), outcome == Outcome::STOPS ? old_bob_ : new_bob());
    } else {
      EXPECT_TRUE(ann_whole_new);
    }
    // No temporary file of this save is left, unless removing it failed.
    if (call != "unlink") {
      for (const std::string& left : temporaries())
        EXPECT_NE(std::find(stale.begin(), stale.end(), left), stale.end()) << left;
    }
    if (HasFailure()) break;
  }
  EXPECT_EQ(failed_calls, setup.failed_calls);
}

TEST_F(SaveFaultTest, EveryFailingCallOfAPlainSaveLeavesEachFileOldOrWholeAndIsReported) {
  // A temporary file left by a save that was killed is removed on the way.
  const std::string stale = "Ann.dat." + std::to_string(dead_pid()) + "-0.tmp";
  fail_each_call_in_turn({.what = "plain files",
                          .prepare = [&] { write_file(stale, "half a log"); },
                          .failed_calls = with(PLAIN_CALLS, {"unlink"})});
}

TEST_F(SaveFaultTest, EveryFailingCallOfARewriteInPlaceIsReported) {
  const std::set<std::string> in_place_calls = {
      "lstat",         "open target",    "fstat target", "cleanup open", "cleanup read",
      "cleanup close", "reserve target", "write target", "fsync target", "close target"};
  // Another name of Ann's file would keep the old log after a rename.
  fail_each_call_in_turn({.what = "Ann.dat with a second name",
                          .prepare = [] { ASSERT_EQ(link("Ann.dat", "Ann-copy.dat"), 0); },
                          .failed_calls = with(PLAIN_CALLS, in_place_calls),
                          .ann_outcomes = IN_PLACE_OUTCOMES,
                          .ann_in_place = true});
  EXPECT_EQ(read_file("Ann-copy.dat"), new_ann()) << "both names show the new log";
  // The directory takes no new files (as a user without write permission on
  // it finds it): the files themselves can still be written.
  std::set<std::string> refused = with(in_place_calls, {"open temporary"});
  const auto refused_outcomes = merged(IN_PLACE_OUTCOMES, {{"open temporary", Outcome::STOPS}});
  fail_each_call_in_turn({.what = "a directory that takes no new files",
                          .prepare = [] {},
                          .failed_calls = refused,
                          .ann_outcomes = refused_outcomes,
                          .bob_outcomes = refused_outcomes,
                          .ann_in_place = true,
                          .refuse_temporaries = true});
  // A log that becomes shorter is cut to its length only after it is written.
  std::vector<DiveRecord> longer;
  for (int k = 0; k < 99; ++k) longer.push_back(complete_dive(k + 1000));
  old_ann_ = file_text("Ann", longer);
  ASSERT_GT(old_ann_.size(), new_ann().size());
  fail_each_call_in_turn(
      {.what = "Ann.dat with a second name, shorter after the save",
       .prepare = [] { ASSERT_EQ(link("Ann.dat", "Ann-copy.dat"), 0); },
       .failed_calls = with(PLAIN_CALLS, with(in_place_calls, {"ftruncate target"})),
       .ann_outcomes = IN_PLACE_OUTCOMES,
       .ann_in_place = true,
       .shrinks = true});
  EXPECT_EQ(read_file("Ann-copy.dat"), new_ann());
}

TEST_F(SaveFaultTest, EveryFailingCallOfASaveThroughAChainOfLinksIsReported) {
  // Bob.dat -> links/bob -> ../store/Bob.dat: the file at the end is replaced
  // in its own directory, and the links stay.
  fail_each_call_in_turn({.what = "Bob.dat a chain of links",
                          .prepare =
                              [] {
                                std::filesystem::create_directory("store");
                                std::filesystem::create_directory("links");
                                std::filesystem::rename("Bob.dat", "store/Bob.dat");
                                std::filesystem::create_symlink("../store/Bob.dat", "links/bob");
                                std::filesystem::create_symlink("links/bob", "Bob.dat");
                              },
                          .failed_calls = with(PLAIN_CALLS, {"realpath"})});
  EXPECT_TRUE(std::filesystem::is_symlink("Bob.dat"));
  EXPECT_TRUE(std::filesystem::is_symlink("links/bob"));
  EXPECT_EQ(read_file("store/Bob.dat"), new_bob());
}

TEST_F(SaveFaultTest, EveryFailingCallOfASaveThatKeepsAnotherOwnerIsReported) {
  if (geteuid() != 0)
    SKIP_OR_FAIL_UNDER_CI("needs root: only root can give a new file another owner");
  fail_each_call_in_turn({.what = "Ann.dat of another owner",
                          .prepare = [] { ASSERT_EQ(chown("Ann.dat", 65534, 65534), 0); },
                          .failed_calls = with(PLAIN_CALLS, {"fchown temporary"})});
  struct stat status;
  ASSERT_EQ(stat("Ann.dat", &status), 0);
  EXPECT_EQ(status.st_uid, 65534u);
  EXPECT_EQ(status.st_gid, 65534u);
}

TEST_F(SaveFaultTest, EveryFailingCallOfASaveWithExtendedAttributesIsReported) {
  write_file("probe", "");
  if (setxattr("probe", "user.tavro", "x", 1, 0) != 0)
    GTEST_SKIP() << "the file system of " << dir_.path() << " takes no extended attributes";
  // A new file would not get the attribute: the file is rewritten in place,
  // with these calls beside those of a plain save.
  const std::set<std::string> calls = {"unlink", "reserve target", "write target", "fsync target"};
  auto outcomes = merged(REPLACE_OUTCOMES, IN_PLACE_OUTCOMES);
  outcomes["close temporary"] = Outcome::TOLERATED;  // dropping the temporary file
  fail_each_call_in_turn(
      {.what = "Ann.dat with an extended attribute",
       .prepare = [] { ASSERT_EQ(setxattr("Ann.dat", "user.tavro.note", "shared log", 10, 0), 0); },
       .failed_calls = with(PLAIN_CALLS, calls),
       .ann_outcomes = outcomes,
       .ann_in_place = true});
  char value[32] = "";
  EXPECT_EQ(getxattr("Ann.dat", "user.tavro.note", value, sizeof value), 10);
  EXPECT_STREQ(value, "shared log");
}

TEST_F(SaveFaultTest, EveryFailingCallOfASaveUnderADefaultAclIsReported) {
  // user::rw-, user:65534:r--, group::r--, mask::r--, other::r--
  constexpr uint32_t ANY = 0xFFFFFFFF;
  const std::string acl =
      acl_bytes({{0x01, 6, ANY}, {0x02, 4, 65534}, {0x04, 4, ANY}, {0x10, 4, ANY}, {0x20, 4, ANY}});
  if (setxattr(".", "system.posix_acl_default", acl.data(), acl.size(), 0) != 0)
    GTEST_SKIP() << "the file system of " << dir_.path() << " takes no ACLs";
  // The old file and a new one both take the ACL from the directory, so the
  // save goes through a temporary file and the ACL stays.
  fail_each_call_in_turn(
      {.what = "a directory with a default ACL",
       .prepare = [] {},
       .failed_calls = with(PLAIN_CALLS, {"fgetxattr target", "fgetxattr temporary"})});
  char value[256];
  EXPECT_GT(getxattr("Ann.dat", "system.posix_acl_access", value, sizeof value), 0);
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
    EXPECT_EQ(write_dive_data_files(), DataWrite::FILE_NOT_REPLACED);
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
    EXPECT_EQ(write_dive_data_files(), DataWrite::WRITTEN);
    umask(old_mask);
    EXPECT_EQ(mode_of("Ann.dat"), 0666u & ~mask);
    EXPECT_EQ(read_file("Ann.dat"), new_ann());
  }
}

TEST_F(SaveFaultTest, ShortAndInterruptedWritesAreCarriedOn) {
  for (const bool in_place : {false, true}) {
    SCOPED_TRACE(in_place ? "in place" : "through a temporary file");
    SetUp();
    write_old_files();
    if (in_place) {
      ASSERT_EQ(link("Ann.dat", "Ann-copy.dat"), 0);
    }
    plan.write_limit = 7;
    plan.interrupted_writes = 3;
    EXPECT_EQ(write_dive_data_files(), DataWrite::WRITTEN);
    EXPECT_EQ(read_file("Ann.dat"), new_ann());
    EXPECT_EQ(read_file("Bob.dat"), new_bob());
    std::filesystem::remove("Ann-copy.dat");
  }
}

ssize_t write_at_only_over_old_bytes(int fd, const void* bytes, size_t count, off_t offset) {
  if (offset > 0) return errno = ENOSPC, -1;  // the disk is full beyond the old end
  return POSIX_FILE_SYSTEM_CALLS.write_at(fd, bytes, count, offset);
}

// Where the file system reserves nothing, a file rewritten in place grows
// by the part of its new content beyond the old end first; a full disk is
// met there, and the file is cut back to the old log.
TEST_F(SaveFaultTest, WithoutReservedBlocksAFileGrowsBeforeItsOldBytesAreWrittenOver) {
  write_old_files();
  ASSERT_EQ(link("Ann.dat", "Ann-copy.dat"), 0);
  plan.reserving_unsupported = true;
  file_system_calls.write_at = write_at_only_over_old_bytes;
  script_keys({'k', 'k'});
  EXPECT_EQ(write_dive_data_files(), DataWrite::WRITE_FAILED);
  EXPECT_EQ(read_file("Ann.dat"), old_ann_);
  EXPECT_EQ(read_file("Bob.dat"), new_bob()) << "Bob's file goes through a temporary file";
  file_system_calls.write_at = FAULTY_CALLS.write_at;
  EXPECT_EQ(write_dive_data_files(), DataWrite::WRITTEN);
  EXPECT_EQ(read_file("Ann.dat"), new_ann());
  EXPECT_EQ(read_file("Ann-copy.dat"), new_ann());
}

ssize_t write_nothing(int, const void*, size_t) {
  return 0;
}

TEST_F(SaveFaultTest, AWriteThatTakesNothingIsAFailureNotALoop) {
  write_old_files();
  file_system_calls.write = write_nothing;
  EXPECT_EQ(write_dive_data_files(), DataWrite::WRITE_FAILED);
  EXPECT_EQ(read_file("Ann.dat"), old_ann_);
  EXPECT_EQ(read_file("Bob.dat"), old_bob_);
  EXPECT_EQ(directory_names(), (std::vector<std::string>{"Ann.dat", "Bob.dat"}));
}

int fsync_directory_unsupported(int fd) {
  if (plan.kinds[fd] == Kind::DIRECTORY) return errno = EINVAL, -1;
  return POSIX_FILE_SYSTEM_CALLS.fsync(fd);
}

TEST_F(SaveFaultTest, ADirectoryThatCannotBeSyncedByItsFileSystemIsNoFailure) {
  write_old_files();
  file_system_calls.fsync = fsync_directory_unsupported;
  EXPECT_EQ(write_dive_data_files(), DataWrite::WRITTEN);
  EXPECT_EQ(read_file("Ann.dat"), new_ann());
}

TEST_F(SaveFaultTest, ATemporaryNameInUseIsPassedOver) {
  write_old_files();
  const std::string taken = "Ann.dat." + std::to_string(getpid()) + "-0.tmp";
  write_file(taken, "someone else's");
  EXPECT_EQ(write_dive_data_files(), DataWrite::WRITTEN);
  EXPECT_EQ(read_file("Ann.dat"), new_ann());
  EXPECT_EQ(read_file(taken), "someone else's") << "the process that made it still runs";
  EXPECT_EQ(directory_names(), (std::vector<std::string>{"Ann.dat", taken, "Bob.dat"}));
}

}  // namespace
