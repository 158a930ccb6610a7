// What the reader remembers of each log: whether the log has changed since
// (by what a save would write, not by the bytes in memory), and whether the
// data file is still the one that was read.
#include "files/recovery_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "files/dive_data_file.h"
#include "tests/files/files_support.h"
#include "tests/support/skip_or_fail.h"

namespace {

class RecoveryFileTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    std::strcpy(logbook.divers[0].diver_name, "Ann");
    std::strcpy(logbook.divers[1].diver_name, "Bob");
    write_file("Ann.dat", file_text("Ann", {complete_dive(0), fresh_dive()}));
    write_file("Bob.dat", file_text("Bob", {fresh_dive()}));
    // Any later change gets a change time of its own (Bob.dat was written last).
    wait_until_change_time_passes("Bob.dat");
    ASSERT_EQ(read_dive_data_files(), DataRead::READ);
  }
};

TEST_F(RecoveryFileTest, AChangeIsWhatASaveWouldWriteDifferently) {
  EXPECT_FALSE(log_changed_since_read(0));
  DiveRecord& dive = logbook.divers[0].dives[0];
  // Typed and taken back: the bytes after the text's end differ, the log not.
  const std::string location = dive.location;
  std::strcat(dive.location, "xy");
  dive.location[location.size()] = '\0';
  logbook.divers[0].first_visible = 1;  // the view is no part of the log
  EXPECT_FALSE(log_changed_since_read(0));
  dive.depth += 1;
  EXPECT_TRUE(log_changed_since_read(0));
  EXPECT_TRUE(log_needs_keeping(0));
  EXPECT_FALSE(log_changed_since_read(1));
  EXPECT_FALSE(log_needs_keeping(1));
}

// Groups that no reading gave (a zero byte, where a file ended early) are
// written as "no group" and "not yet worked out": worked out as those, they
// change nothing a save would write; as anything else they do.
TEST_F(RecoveryFileTest, GroupsThatNoReadingGaveCountAsWhatASaveWrites) {
  DiveRecord& dive = logbook.divers[0].dives[0];
  dive.group_before = '\0';
  dive.group_after = '\0';
  remember_log_as_read(0, "Ann.dat", nullptr);
  dive.group_before = '-';
  dive.group_after = ' ';
  EXPECT_FALSE(log_changed_since_read(0));
  dive.group_after = 'C';
  EXPECT_TRUE(log_changed_since_read(0));
  dive.group_after = ' ';
  std::strcpy(logbook.divers[0].diver_name, "Anna");
  EXPECT_TRUE(log_changed_since_read(0)) << "the name is part of the file";
  std::strcpy(logbook.divers[0].diver_name, "Ann");
  logbook.divers[0].dive_count = 1;
  EXPECT_TRUE(log_changed_since_read(0)) << "so is the number of dives";
}

// Changed means changed: the file's identity first, then its bytes.
TEST_F(RecoveryFileTest, TheFileIsStillTheOneReadUnlessAnotherProgramChangedItsBytes) {
  const struct {
    const char* what;
    void (*touch)();
    bool changed;
  } cases[] = {
      {"read again", [] { (void)read_file("Ann.dat"); }, false},
      {"touched", [] { utimensat(AT_FDCWD, "Ann.dat", nullptr, 0); }, false},
      {"its permissions changed", [] { chmod("Ann.dat", 0600); }, false},
      {"written over with the same bytes", [] { write_file("Ann.dat", read_file("Ann.dat")); },
       false},
      {"replaced by a copy of itself",
       [] {
         std::filesystem::copy_file("Ann.dat", "Ann.copy");
         std::filesystem::rename("Ann.copy", "Ann.dat");
       },
       false},
      {"one byte changed, as long as before",
       [] {
         std::string text = read_file("Ann.dat");
         text[text.find("lc:")] = 'L';
         write_file("Ann.dat", text);
       },
       true},
      {"grown", [] { write_file("Ann.dat", read_file("Ann.dat") + "\n"); }, true},
      {"cut", [] { write_file("Ann.dat", read_file("Ann.dat").substr(1)); }, true},
      {"replaced by another log",
       [] {
         write_file("Ann.new", "Ann 0\n.\n");
         std::filesystem::rename("Ann.new", "Ann.dat");
       },
       true},
      {"removed", [] { std::filesystem::remove("Ann.dat"); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    EXPECT_FALSE(data_file_changed_since_read(0, "Ann.dat"));
    c.touch();
    EXPECT_EQ(data_file_changed_since_read(0, "Ann.dat"), c.changed);
    EXPECT_FALSE(data_file_changed_since_read(1, "Bob.dat"));
  }
}

// A file longer than any a save writes (a text line far beyond its field)
// is not kept byte for byte: there a change of identity is taken as a change.
TEST_F(RecoveryFileTest, AFileTooLongToBeKeptIsChangedByATouch) {
  std::string text = file_text("Ann", {complete_dive(0)});
  text.insert(text.find(":lc:") + 1, std::string(DATA_FILE_MAX_BYTES, 'x'));
  write_file("Ann.dat", text);
  ASSERT_EQ(read_dive_data_files(), DataRead::READ);
  EXPECT_FALSE(data_file_changed_since_read(0, "Ann.dat"));
  ASSERT_EQ(utimensat(AT_FDCWD, "Ann.dat", nullptr, 0), 0);
  EXPECT_TRUE(data_file_changed_since_read(0, "Ann.dat"));
}

// A file that appears where there was none is a change, whatever it holds.
TEST_F(RecoveryFileTest, AFileWhereThereWasNoneIsAChange) {
  std::filesystem::remove("Bob.dat");
  script_keys({'y'});
  ASSERT_EQ(read_dive_data_files(), DataRead::READ);
  EXPECT_FALSE(data_file_changed_since_read(1, "Bob.dat"));
  write_file("Bob.dat", "");
  EXPECT_TRUE(data_file_changed_since_read(1, "Bob.dat"));
}

TEST_F(RecoveryFileTest, ASavedLogIsTheNewStartingPoint) {
  logbook.divers[0].dives[0].depth += 1;
  write_file("Ann.dat", "Ann 0\n.\n");  // another program
  ASSERT_TRUE(data_file_changed_since_read(0, "Ann.dat"));
  ASSERT_EQ(write_dive_data_file(0).result, DataWrite::WRITTEN);
  EXPECT_FALSE(data_file_changed_since_read(0, "Ann.dat"));
  ASSERT_EQ(utimensat(AT_FDCWD, "Ann.dat", nullptr, 0), 0);
  EXPECT_FALSE(data_file_changed_since_read(0, "Ann.dat")) << "the bytes as saved are kept";
  EXPECT_FALSE(log_changed_since_read(0));
  EXPECT_FALSE(log_needs_keeping(0)) << "saved";
}

}  // namespace

// ---- Recovery files: each run's of its own ------------------------------------------

namespace {

class KeepTest : public FilesTest {
 protected:
  // Keeps the bytes as a recovery file of name; where it went ("" when
  // nowhere).
  static std::string keep(const std::string& name, const std::string& bytes) {
    char where[RECOVERY_PATH_SIZE];
    if (!keep_recovery_file(name.c_str(), bytes.data(), bytes.size(), where)) return "";
    return where;
  }
  static std::vector<std::string> found(const std::string& name) {
    std::vector<RecoveryFileFound> files(8);
    const int count = find_recovery_files(name.c_str(), files.data(), 8);
    std::vector<std::string> paths;
    for (int i = 0; i < count && i < 8; ++i) paths.push_back(files[i].path);
    return paths;
  }
  static void set_written(const std::string& path, time_t when) {
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }
  static bool temporaries_left() {
    for (const std::string& name : directory_names())
      if (name.find(".tmp") != std::string::npos) return true;
    return false;
  }
  void TearDown() override { file_system_calls = POSIX_FILE_SYSTEM_CALLS; }
  StateHome state_{dir_.path() / "state"};
};

// Four runs, four recovery files: none written over, each with its own
// bytes, listed the newest first; a name that became free is taken again.
TEST_F(KeepTest, EachKeepHasANameOfItsOwn) {
  for (const std::string name : {"Ann.dat", "demo1.tab"}) {
    SCOPED_TRACE(name);
    const std::vector<std::string> names = {name + ".unsaved", name + ".unsaved.2",
                                            name + ".unsaved.3", name + ".unsaved.4"};
    for (std::size_t run = 0; run < names.size(); ++run) {
      EXPECT_EQ(keep(name, "run " + std::to_string(run)), names[run]);
      set_written(names[run], 1000000 + static_cast<time_t>(run));
    }
    for (std::size_t run = 0; run < names.size(); ++run)
      EXPECT_EQ(read_file(names[run]), "run " + std::to_string(run));
    EXPECT_EQ(found(name), std::vector<std::string>(names.rbegin(), names.rend()));
    std::filesystem::remove(names[1]);
    EXPECT_EQ(keep(name, "run 4"), names[1]);
    EXPECT_EQ(read_file(names[3]), "run 3");
    EXPECT_FALSE(temporaries_left());
  }
}

// Whatever stands at a recovery file's name is neither written through nor
// over: the next name is taken, and a link there is told of.
TEST_F(KeepTest, ANameThatIsTakenIsNeverWrittenThrough) {
  write_file("precious", "precious");
  const struct {
    const char* what;
    void (*plant)();
    bool link;
  } cases[] = {
      {"a link to a file", [] { ASSERT_EQ(symlink("precious", "Ann.dat.unsaved"), 0); }, true},
      {"a link to nowhere", [] { ASSERT_EQ(symlink("made-here", "Ann.dat.unsaved"), 0); }, true},
      {"a directory", [] { ASSERT_EQ(mkdir("Ann.dat.unsaved", 0755), 0); }, false},
      {"an earlier run's recovery file", [] { write_file("Ann.dat.unsaved", "earlier"); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset_test_terminal();
    std::filesystem::remove_all("Ann.dat.unsaved");
    std::filesystem::remove("Ann.dat.unsaved.2");
    c.plant();
    EXPECT_EQ(keep("Ann.dat", "this run"), "Ann.dat.unsaved.2");
    EXPECT_EQ(read_file("Ann.dat.unsaved.2"), "this run");
    EXPECT_EQ(read_file("precious"), "precious");
    EXPECT_FALSE(file_exists("made-here"));
    EXPECT_EQ(printed_anywhere("WARNING: 'Ann.dat.unsaved' is a link; no recovery file is "
                               "written there."),
              c.link)
        << to_utf8(screen_dump());
    const bool earlier = std::string(c.what) == "an earlier run's recovery file";
    EXPECT_EQ(found("Ann.dat").size(), earlier ? 2u : 1u) << "only regular files count";
  }
}

int link_unsupported(const char*, const char*) {
  return errno = EPERM, -1;
}
int rename_no_replace_unsupported(const char*, const char*) {
  return errno = EINVAL, -1;
}

// Where the file system has no links, a rename that never replaces names
// the file; where it has neither, the name is created exclusively.
TEST_F(KeepTest, EveryWayOfNamingNeverReplaces) {
  const struct {
    const char* what;
    bool links, renames;
  } cases[] = {{"links", true, true}, {"no links", false, true}, {"neither", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    file_system_calls = POSIX_FILE_SYSTEM_CALLS;
    if (!c.links) file_system_calls.link = link_unsupported;
    if (!c.renames) file_system_calls.rename_no_replace = rename_no_replace_unsupported;
    std::filesystem::remove("Ann.dat.unsaved");
    std::filesystem::remove("Ann.dat.unsaved.2");
    EXPECT_EQ(keep("Ann.dat", "first"), "Ann.dat.unsaved");
    EXPECT_EQ(keep("Ann.dat", "second"), "Ann.dat.unsaved.2");
    EXPECT_EQ(read_file("Ann.dat.unsaved"), "first");
    EXPECT_EQ(read_file("Ann.dat.unsaved.2"), "second");
    EXPECT_FALSE(temporaries_left());
  }
}

// A directory that takes no new files (refused here through the seam, as
// root may write anywhere).
int open_refusing_here(const char* path, int flags, mode_t mode) {
  if ((flags & O_CREAT) != 0 && path[0] != '/') return errno = EACCES, -1;
  return POSIX_FILE_SYSTEM_CALLS.open(path, flags, mode);
}

TEST_F(KeepTest, WhereNoNameBesideTheFileCanBeWrittenTheStateDirectoryTakesThem) {
  file_system_calls.open = open_refusing_here;
  const std::string first = keep("Ann.dat", "first");
  const std::string second = keep("Ann.dat", "second");
  ASSERT_EQ(first.rfind(state_.directory() + "/", 0), 0u) << first;
  EXPECT_EQ(second, first + ".2");
  EXPECT_EQ(read_file(first), "first");
  EXPECT_EQ(read_file(second), "second");
  set_written(first, 1000000);
  set_written(second, 1000001);
  EXPECT_EQ(found("Ann.dat"), (std::vector<std::string>{second, first}));
  EXPECT_TRUE(found("Bob.dat").empty());
}

// A temporary file of a run killed while it wrote goes with the next keep;
// one of a running process stays.
TEST_F(KeepTest, ATemporaryOfADeadRunIsRemoved) {
  const std::string dead = "Ann.dat.unsaved." + std::to_string(dead_pid()) + "-0.tmp";
  const std::string alive = "Ann.dat.unsaved." + std::to_string(getppid()) + "-0.tmp";
  write_file(dead, "half");
  write_file(alive, "half");
  EXPECT_EQ(keep("Ann.dat", "log"), "Ann.dat.unsaved");
  EXPECT_FALSE(file_exists(dead));
  EXPECT_TRUE(file_exists(alive));
  EXPECT_EQ(found("Ann.dat").size(), 1u) << "no temporary is a recovery file";
}

}  // namespace

// ---- The state directory -------------------------------------------------------------

namespace {

class StateDirectoryTest : public KeepTest {
 protected:
  void SetUp() override {
    KeepTest::SetUp();
    file_system_calls.open = open_refusing_here;
  }
  // A logbook directory under the test's own whose path is length bytes
  // long, entered.
  static void enter_logbook_at(const std::string& path, std::size_t length) {
    std::string at = path;
    for (int k = 0; at.size() < length; ++k) {
      const std::size_t room = length - at.size() - 1;
      at += "/" + std::string(std::min<std::size_t>(room, 40), static_cast<char>('a' + k % 26));
    }
    std::filesystem::create_directories(at);
    std::filesystem::current_path(at);
  }
};

// A logbook at a 200-character path whose directory takes no files: the
// state directory takes its log under a name of at most 200 bytes (a
// readable tail of the path and a hash), and an index beside it holds the
// whole path.
TEST_F(StateDirectoryTest, ALongPathFitsAndItsIndexHoldsTheWholePath) {
  for (const std::size_t length : {60u, 200u, 4000u}) {
    SCOPED_TRACE(length);
    enter_logbook_at(dir_.path() / "logbooks", length);
    const std::string whole = std::filesystem::current_path().string() + "/Ann.dat";
    const std::string kept = keep("Ann.dat", "log");
    ASSERT_EQ(kept.rfind(state_.directory() + "/", 0), 0u) << kept;
    const std::string entry = kept.substr(state_.directory().size() + 1);
    EXPECT_LE(entry.size(), 200u) << entry;
    EXPECT_EQ(read_file(kept), "log");
    EXPECT_EQ(keep("Ann.dat", "again"), kept + ".2");
    const std::string base = kept.substr(0, kept.size() - std::strlen(".unsaved"));
    EXPECT_EQ(read_file(base + ".path"), whole);
    if (length < 100) {
      std::string encoded;
      for (char c : whole) encoded += c == '/' ? std::string("%2F") : std::string(1, c);
      EXPECT_EQ(entry, encoded + ".unsaved") << "a path that fits is the name";
    } else {
      EXPECT_NE(entry.find("%2FAnn.dat.unsaved"), std::string::npos) << "its tail stays readable";
    }
    EXPECT_EQ(found("Ann.dat").size(), 2u);
    std::filesystem::current_path(dir_.path());
  }
}

// Two long paths that end alike get names of their own, and each logbook
// finds only its own recovery files; a hashed name whose index names
// another path is not this logbook's.
TEST_F(StateDirectoryTest, LongPathsThatEndAlikeKeepApart) {
  const std::string tail = "/" + std::string(150, 't') + "/" + std::string(60, 'u');
  std::filesystem::create_directories(dir_.path() / ("one" + tail));
  std::filesystem::create_directories(dir_.path() / ("two" + tail));
  std::filesystem::current_path(dir_.path() / ("one" + tail));
  const std::string first = keep("Ann.dat", "one");
  std::filesystem::current_path(dir_.path() / ("two" + tail));
  const std::string second = keep("Ann.dat", "two");
  EXPECT_NE(first, second);
  EXPECT_EQ(found("Ann.dat"), std::vector<std::string>{second});
  const std::string base = second.substr(0, second.size() - std::strlen(".unsaved"));
  write_file(base + ".path", "/somewhere/else/Ann.dat");
  EXPECT_TRUE(found("Ann.dat").empty());
  std::filesystem::current_path(dir_.path());
}

// The state directory is made private to the user, and one that another
// user owns is neither written nor read.
TEST_F(StateDirectoryTest, AStateDirectoryOfAnotherUserIsRefused) {
  ASSERT_NE(keep("Ann.dat", "mine"), "");
  EXPECT_EQ(std::filesystem::status(state_.directory()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  if (geteuid() != 0) SKIP_OR_FAIL_UNDER_CI("giving a directory to another user needs root");
  ASSERT_EQ(chown(state_.directory().c_str(), 65534, 65534), 0);
  reset_test_terminal();
  EXPECT_EQ(keep("Ann.dat", "refused"), "");
  EXPECT_TRUE(found("Ann.dat").empty());
  EXPECT_TRUE(printed_anywhere("belongs to another user")) << to_utf8(screen_dump());
}

}  // namespace
