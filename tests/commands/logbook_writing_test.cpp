// The logbook opened for writing, as every command that changes it opens it
// (access/logbook_writing.h): the locks before anything is read, the old log
// kept as NAME.dat.bak, and the locks given back on every path.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/commands/commands_support.h"
#include "tests/support/lock_holder.h"

namespace {

// The files here and in the directories below, links as their targets.
std::vector<std::pair<std::string, std::string>> tree_contents() {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(".")) {
    const std::string name = entry.path().string();
    if (entry.is_symlink()) {
      files.emplace_back(name, "-> " + std::filesystem::read_symlink(entry.path()).string());
    } else if (entry.is_directory()) {
      files.emplace_back(name, "(directory)");
    } else {
      files.emplace_back(name, read_file(name));
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The sample logbook, a CSV file with one new dive of Marta's, and a
// recovery file of her log.
void sample_logbook() {
  copy_files_of(SAMPLE_DIR);
  write_file("new.csv", "diver,date,location\nMarta,01.07.24,Reef\n");
  write_file("Marta.dat.unsaved", read_file("Marta.dat"));
}

// The file made a link into the directory "shared", where it lies with
// other content.
void move_into_shared(const std::string& file, const std::string& content) {
  std::filesystem::create_directory("shared");
  std::filesystem::remove(file);
  write_file("shared/" + file, content);
  std::filesystem::create_symlink("shared/" + file, file);
}

// A file that a command writes is a link into a directory that another
// logbook's program holds. The command ends before it reads anything: the
// file there is damaged, and no word of that comes. (The table editor's
// own case is in tests/table_editor.)
TEST(LogbookWriting, TheLocksComeBeforeAnyRead) {
  const struct {
    std::vector<std::string> command;
    const char* file;
    const char* damaged;
    const char* message;
  } cases[] = {
      {{"import", "csv", "new.csv"}, "Marta.dat", "Marta 500\n", "The data file 'Marta.dat'"},
      {{"recover", "Marta"}, "Marta.dat", "Marta 500\n", "The data file 'Marta.dat'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command[0]);
    TempDir dir;
    sample_logbook();
    move_into_shared(c.file, c.damaged);
    const auto before = tree_contents();
    const pid_t holder = hold_lock("shared");
    const CommandRun r = run(c.command);
    end_holder(holder);
    EXPECT_EQ(r.status, exit_status_of(ExitStatus::LOGBOOK_IN_USE));
    EXPECT_NE(r.err.find(std::string("ERROR: ") + c.message +
                         " is in use by another TAVRO (process " + std::to_string(holder) + ")!"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("ERROR: number of dives"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Expected pressure group"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(tree_contents(), before);
    EXPECT_EQ(read_file(std::string("shared/") + c.file), c.damaged);
  }
}

// Whatever way a command ends, the logbook's directory and the directories
// of its files are free for the next program.
TEST(LogbookWriting, TheLocksAreGivenBackOnEveryPath) {
  const struct {
    std::vector<std::string> command;
    std::function<void()> change;
    ExitStatus status;
  } cases[] = {
      {{"import", "csv", "new.csv"}, [] {}, ExitStatus::DONE},
      {{"import", "csv", "missing.csv"}, [] {}, ExitStatus::INPUT_NOT_READ},
      {{"import", "csv", "new.csv"},
       [] { std::filesystem::remove("demo2.tab"); },
       ExitStatus::TABLE2_NOT_READ},
      {{"recover", "Marta"}, [] {}, ExitStatus::DONE},
      {{"recover", "Eve"}, [] {}, ExitStatus::USAGE_ERROR},
      {{"recover", "Jonas"}, [] {}, ExitStatus::NOT_ALL_DONE},
      {{"recover", "Jonas"},
       [] { write_file("Jonas.dat", "Jonas 500\n"); },
       ExitStatus::DIVE_DATA_NOT_READ},
      {{"import", "csv", "new.csv"},
       [] { write_file("tavro.cfg", "TABLE:\n"); },
       ExitStatus::CONFIGURATION_OR_SAVE_FAILED},
      {{"init", "Ann", "Bob"}, [] {}, ExitStatus::FILE_EXISTS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command[0] + " " + c.command.back());
    TempDir dir;
    sample_logbook();
    move_into_shared("Jonas.dat", read_file("Jonas.dat"));
    c.change();
    EXPECT_EQ(run(c.command).status, exit_status_of(c.status));
    EXPECT_TRUE(lock_is_free("."));
    EXPECT_TRUE(lock_is_free("shared"));
  }
}

// The old log is kept in one way for every command that writes a log anew:
// where NAME.dat.bak cannot be written, the log stays as it was, and the
// message gives the reason of that failure.
TEST(LogbookWriting, ALogIsNotWrittenWhereItsBackupCannotBe) {
  const std::vector<std::string> commands[] = {{"import", "csv", "new.csv"}, {"recover", "Marta"}};
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0]);
    TempDir dir;
    sample_logbook();
    std::filesystem::create_directory("Marta.dat.bak");
    const auto before = tree_contents();
    const CommandRun r = run(command);
    EXPECT_EQ(r.status, exit_status_of(ExitStatus::OUTPUT_NOT_WRITTEN));
    EXPECT_EQ(
        r.err,
        "tavro: cannot write the backup 'Marta.dat.bak' (Is a directory); 'Marta.dat' is left "
        "as it was\n");
    EXPECT_EQ(tree_contents(), before);
  }
}

// The backup is the program's own file: a link planted at its name (in a
// directory that others may write) is replaced by a plain file holding the
// old log, and the file it pointed to stays as it was.
TEST(LogbookWriting, APlantedBackupLinkLeavesItsTargetUntouched) {
  const std::vector<std::string> commands[] = {{"import", "csv", "new.csv"}, {"recover", "Marta"}};
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0]);
    TempDir dir;
    sample_logbook();
    const std::string old_log = read_file("Marta.dat");
    write_file("victim", "someone's file");
    std::filesystem::create_symlink("victim", "Marta.dat.bak");
    const CommandRun r = run(command);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file("victim"), "someone's file");
    EXPECT_FALSE(std::filesystem::is_symlink("Marta.dat.bak"));
    EXPECT_EQ(read_file("Marta.dat.bak"), old_log);
    EXPECT_NE(r.err.find("'Marta.dat.bak' was a link; it is replaced by a plain file"),
              std::string::npos)
        << r.err;
  }
}

}  // namespace
