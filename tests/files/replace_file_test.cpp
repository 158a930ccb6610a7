// replace_file on its own, as the commands beside the logbook use it for
// any file: new and existing files, what it refuses and why, and the
// temporary files of earlier saves that it clears away.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "files/safe_file.h"
#include "tests/files/files_support.h"

namespace {

FileReplace replace(const std::string& name, const std::string& bytes) {
  return replace_file(name.c_str(), bytes.data(), bytes.size()).outcome;
}
// The errno that replace_file gave with its outcome.
int error_of(const std::string& name, const std::string& bytes) {
  return replace_file(name.c_str(), bytes.data(), bytes.size()).error;
}

class ReplaceFileTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(ReplaceFileTest, WritesAnyBytesToANewFileOrOverAnOldOne) {
  const std::string bytes("line\n\0\xFF tail", 12);
  EXPECT_EQ(replace("out.xml", bytes), FileReplace::REPLACED);
  EXPECT_EQ(read_file("out.xml"), bytes);
  EXPECT_EQ(replace("out.xml", "shorter"), FileReplace::REPLACED);
  EXPECT_EQ(read_file("out.xml"), "shorter");
  EXPECT_EQ(replace("out.xml", ""), FileReplace::REPLACED);
  EXPECT_EQ(read_file("out.xml"), "");
  EXPECT_EQ(directory_names(), std::vector<std::string>{"out.xml"});
}

// The result carries the errno of the failure, so that a message written
// after other calls still gives the right reason.
TEST_F(ReplaceFileTest, WhatCannotBeReplacedIsLeftAsItWasAndTheResultSaysWhy) {
  ASSERT_EQ(mkdir("a directory", 0755), 0);
  EXPECT_EQ(replace("a directory", "x"), FileReplace::NOT_REPLACED);
  EXPECT_EQ(error_of("a directory", "x"), EISDIR);
  EXPECT_TRUE(std::filesystem::is_directory("a directory"));

  // A link that points nowhere: nothing is made where it points.
  std::filesystem::create_symlink("missing/target.xml", "dangling.xml");
  EXPECT_EQ(replace("dangling.xml", "x"), FileReplace::NOT_REPLACED);
  EXPECT_EQ(error_of("dangling.xml", "x"), ENOENT);
  EXPECT_TRUE(std::filesystem::is_symlink("dangling.xml"));
  EXPECT_FALSE(std::filesystem::exists("missing"));

  EXPECT_EQ(replace("no such directory/out.xml", "x"), FileReplace::NOT_REPLACED);
  EXPECT_EQ(error_of("no such directory/out.xml", "x"), ENOENT);
  EXPECT_EQ(directory_names(), (std::vector<std::string>{"a directory", "dangling.xml"}));

  errno = EBADF;  // left by some earlier call: a success has no reason
  EXPECT_EQ(error_of("out.xml", "x"), 0);
}

TEST_F(ReplaceFileTest, TemporaryFilesOfSavesWhoseProcessIsGoneAreRemoved) {
  const std::string dead = std::to_string(dead_pid());
  const std::vector<std::string> removed = {"log.dat." + dead + "-0.tmp",
                                            "log.dat." + dead + "-17.tmp"};
  const std::vector<std::string> kept = {
      "log.dat.1-0.tmp",                 // its process (init) runs: it may be writing
      "other.dat." + dead + "-0.tmp",    // another file's: left for that file's save
      "log.dat." + dead + "-0.tmp.bak",  // no name a save makes
      "log.dat.notes.tmp",
      "log.dat." + dead + ".tmp",
  };
  for (const std::string& name : removed) write_file(name, "half a log");
  for (const std::string& name : kept) write_file(name, "someone's");
  write_file("log.dat", "old");
  EXPECT_EQ(replace("log.dat", "new"), FileReplace::REPLACED);
  for (const std::string& name : removed) EXPECT_FALSE(file_exists(name)) << name;
  for (const std::string& name : kept) EXPECT_EQ(read_file(name), "someone's") << name;
}

// Whether another open file description of the file can take a shared lock
// (as a reader would).
bool readable_now(const char* name) {
  const int fd = open(name, O_RDONLY | O_CLOEXEC);
  const bool locked = flock(fd, LOCK_SH | LOCK_NB) == 0;
  close(fd);
  return locked;
}

struct LockSeen {
  int writes = 0;
  int writes_while_locked = 0;
};
LockSeen lock_seen;

ssize_t write_checking_the_lock(int fd, const void* bytes, size_t count) {
  ++lock_seen.writes;
  if (!readable_now("out.txt")) ++lock_seen.writes_while_locked;
  return POSIX_FILE_SYSTEM_CALLS.write(fd, bytes, count);
}
ssize_t write_at_checking_the_lock(int fd, const void* bytes, size_t count, off_t offset) {
  ++lock_seen.writes;
  if (!readable_now("out.txt")) ++lock_seen.writes_while_locked;
  return POSIX_FILE_SYSTEM_CALLS.write_at(fd, bytes, count, offset);
}

// Readers that take a shared lock wait while a file is replaced, through a
// temporary file or in place; the lock is let go at the end.
TEST_F(ReplaceFileTest, TheFileIsLockedAgainstReadersWhileItIsReplaced) {
  for (const bool in_place : {false, true}) {
    SCOPED_TRACE(in_place ? "in place" : "through a temporary file");
    write_file("out.txt", "old content\n");
    if (in_place) {
      ASSERT_EQ(link("out.txt", "other name"), 0);
    }
    lock_seen = LockSeen{};
    file_system_calls.write = write_checking_the_lock;
    file_system_calls.write_at = write_at_checking_the_lock;
    EXPECT_EQ(replace("out.txt", "new content, longer than the old\n"), FileReplace::REPLACED);
    file_system_calls = POSIX_FILE_SYSTEM_CALLS;
    EXPECT_GT(lock_seen.writes, 0);
    EXPECT_EQ(lock_seen.writes_while_locked, lock_seen.writes);
    EXPECT_TRUE(readable_now("out.txt"));
    std::filesystem::remove("other name");
  }
}

}  // namespace
