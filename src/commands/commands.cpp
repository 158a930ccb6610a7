/*
 * Carries out one command of the program from its arguments to its exit status. run_command_line
 * turns argv into strings and hands them to run_command, which has them parsed and calls the
 * function in the matching row of COMMANDS. Those functions gather their text in a CommandOutput
 * and return an ExitStatus; the two streams are written once the command has returned. Commands
 * that work on the logbook first reset the shared state, then read the files, and go on only if
 * that reading succeeded. The exports pass their finished text to write_output, which picks
 * between standard output, standard error, a device and a file replaced whole.
 */
#include "commands/commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "access/logbook_writing.h"
#include "commands/check_command.h"
#include "commands/command_line.h"
#include "commands/import_command.h"
#include "commands/init_command.h"
#include "commands/print_command.h"
#include "commands/recover.h"
#include "commands/stats.h"
#include "core/logbook.h"
#include "exchange/csv_export.h"
#include "exchange/uddf_export.h"
#include "files/safe_file.h"

namespace {

// The same file as the descriptor: a name for standard output or error
// (/dev/stdout, /proc/self/fd/1), whatever it is open on.
bool same_as_descriptor(const std::string& name, int fd) {
  struct stat named {
  }, open{};
  // Device and inode together identify a file, so two different spellings of one file compare
  // equal. stat follows symbolic links, which is what makes /dev/stdout match. A name that does
  // not exist yet makes stat fail and gives false, so the caller goes on to treat it as a file to
  // create.
  return stat(name.c_str(), &named) == 0 && fstat(fd, &open) == 0 && named.st_dev == open.st_dev &&
         named.st_ino == open.st_ino;
}

// Writes text to a device as it stands: opened for writing, written, closed.
ExitStatus write_to_device(const std::string& name, const std::string& text,
                           CommandOutput& output) {
  // Cleared so that a failure which sets no errno, such as a write that returns 0, is told apart
  // below and reported as EIO.
  errno = 0;
  // Neither O_CREAT nor O_TRUNC: the name has to exist already. O_NOCTTY keeps a terminal opened
  // here from becoming the controlling terminal of the process.
  const int fd = ::open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  bool written = fd >= 0;
  // A device may take fewer bytes than offered: of 10 bytes with 4 taken, done becomes 4 and the
  // next round offers the remaining 6. Empty text opens and closes the device without a write.
  for (std::size_t done = 0; written && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // A signal before any byte was written is no failure; written is still true here, so the same
    // bytes are offered again.
    if (n < 0 && errno == EINTR) continue;
    // Taking 0 bytes counts as a failure too, otherwise the loop could go round without end.
    written = n > 0;
    if (written) done += static_cast<std::size_t>(n);
  }
  // Kept before close, which may overwrite errno.
  const int error = errno;
  if (fd >= 0 && ::close(fd) != 0) written = false;
  if (written) return ExitStatus::DONE;
  output.err +=
      "tavro: cannot write '" + name + "' (" + std::strerror(error != 0 ? error : EIO) + ")\n";
  return ExitStatus::OUTPUT_NOT_WRITTEN;
}

}  // namespace

// The order of the tests matters: the program's own streams first, then the refusal to overwrite a
// logbook file, then devices, and last the replacement of an ordinary file. The refusal has to
// come before both ways of writing to a name.
ExitStatus write_output(const CommandLine& line, const std::string& text, CommandOutput& output) {
  const std::string& name = line.output_file;
  if (name.empty() || same_as_descriptor(name, STDOUT_FILENO)) {
    // Appended, not written: run_command_line sends it out after the command returns, and reports
    // a failure then.
    output.out += text;
    return ExitStatus::DONE;
  }
  if (same_as_descriptor(name, STDERR_FILENO)) {
    output.err += text;
    return ExitStatus::DONE;
  }
  const std::string own = logbook_file_named(name);
  if (!own.empty()) {
    output.err += "tavro: -o " + name + " would replace the logbook's own file " +
                  utf8_of_path(own) + "; choose another name\n";
    return ExitStatus::USAGE_ERROR;
  }
  struct stat status {};
  // A character device such as /dev/null is a place to send bytes to, not a file whose contents
  // can be replaced whole, so it is opened and written directly.
  if (stat(name.c_str(), &status) == 0 && S_ISCHR(status.st_mode))
    return write_to_device(name, text, output);
  const FileReplaced written = replace_file(name.c_str(), text.data(), text.size());
  const std::string why = std::strerror(written.error);
  switch (written.outcome) {
    case FileReplace::REPLACED:
      return ExitStatus::DONE;
    // The new contents are in place, so this is a warning and the command still counts as done.
    case FileReplace::NOT_DURABLE:
      output.err +=
          "tavro: warning: '" + name + "' was written, but it could not be synced (" + why + ")\n";
      return ExitStatus::DONE;
    case FileReplace::REWRITE_FAILED:
      output.err += "tavro: cannot write '" + name + "' (" + why + "); it may be left short\n";
      return ExitStatus::OUTPUT_NOT_WRITTEN;
    default:
      output.err += "tavro: cannot write '" + name + "' (" + why + "); it is left as it was\n";
      return ExitStatus::OUTPUT_NOT_WRITTEN;
  }
}

namespace {

ExitStatus export_csv(const CommandLine& line, CommandOutput& output) {
  reset_for_command();
  const ExitStatus read = read_logbook_for_command(output);
  if (read != ExitStatus::DONE) return read;
  return write_output(line, csv_of_logbook(logbook, line.date_order), output);
}

ExitStatus export_uddf(const CommandLine& line, CommandOutput& output) {
  reset_for_command();
  const ExitStatus read = read_logbook_for_command(output);
  if (read != ExitStatus::DONE) return read;
  // Looked up only after the logbook has been read; a negative index means that no diver has that
  // name.
  const int diver = diver_named(line.diver);
  if (diver < 0) return refuse_unknown_diver(line.diver, output);
  const UddfExport exported = uddf_of_diver(logbook, diver, line.date_order);
  if (!exported.written) {
    output.err += "tavro: the UDDF document could not be written\n";
    return ExitStatus::OUTPUT_NOT_WRITTEN;
  }
  // The document is written even when dives had to be left out, and each of those is then reported
  // on its own line. A failed write decides the status first; otherwise two left-out entries give
  // two messages and NOT_ALL_DONE, although the output exists.
  const ExitStatus written = write_output(line, exported.xml, output);
  for (const std::string& left_out : exported.left_out) output.err += "tavro: " + left_out + "\n";
  if (written != ExitStatus::DONE) return written;
  return exported.left_out.empty() ? ExitStatus::DONE : ExitStatus::NOT_ALL_DONE;
}

ExitStatus stats(const CommandLine& line, CommandOutput& output) {
  reset_for_command();
  const ExitStatus read = read_logbook_for_command(output);
  if (read != ExitStatus::DONE) return read;
  output.out += stats_of_logbook(logbook, line.date_order);
  return ExitStatus::DONE;
}

ExitStatus check(const CommandLine&, CommandOutput& output) {
  return check_table_set(output);
}

ExitStatus tables(const CommandLine&, CommandOutput& output) {
  // The editor is reached through a pointer that starts out null, so the commands can be linked
  // into a program without it.
  if (run_table_editor_command == nullptr) {
    output.err += "tavro: the table editor is not part of this program\n";
    return ExitStatus::INTERNAL_ERROR;
  }
  return run_table_editor_command(output);
}

ExitStatus recover(const CommandLine& line, CommandOutput& output) {
  return recover_command(line, output);
}

ExitStatus help(const CommandLine&, CommandOutput& output) {
  output.out += usage_text();
  return ExitStatus::DONE;
}

constexpr char VERSION[] = "tavro 1.02";

ExitStatus version(const CommandLine&, CommandOutput& output) {
  output.out += std::string(VERSION) + "\n";
  return ExitStatus::DONE;
}

// The flush is part of the test because fwrite may only fill the stream's buffer; a full disk can
// show up as late as the flush.
bool write_all(std::FILE* stream, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
         std::fflush(stream) == 0;
}

}  // namespace

// The commands, in the order of the usage. A row: the command's words, its
// arguments (what "NAME needs" when one is missing), its options, its purpose
// in the usage, its function; then, where they differ from the rule, what an
// argument too many is told and whether the command counts wherever it stands.
const CommandRow COMMANDS[] = {
    {"export csv", {}, "-o --date-order", "every logged dive of both divers as CSV", export_csv},
    {"export uddf",
     {{"DIVER", &CommandLine::diver, "the name of a diver"}},
     "-o --date-order",
     "one diver's log as UDDF 3.2.2",
     export_uddf},
    {"init",
     {{"DIVER1", &CommandLine::diver, "the names of two divers"},
      {"DIVER2", &CommandLine::second_diver, "the names of two divers"}},
     "--table",
     "a new logbook here, its tables empty",
     init_logbook_here},
    {"tables", {}, "", "the tables of tavro.cfg, in an editor", tables},
    {"check", {}, "", "the tables named in tavro.cfg, checked", check},
    {"stats", {}, "--date-order", "a summary per diver", stats},
    {"import uddf",
     {{"FILE", &CommandLine::input_file, "the file to import"},
      {"DIVER", &CommandLine::diver, "the name of the diver whose log takes the dives"}},
     "--dry-run --date-order",
     "a UDDF file's dives into a diver's log",
     import_uddf},
    {"import csv",
     {{"FILE", &CommandLine::input_file, "the file to import"}},
     "--dry-run",
     "dives from a CSV file of export csv",
     import_csv},
    {"recover",
     {{"[DIVER]", &CommandLine::diver, "the name of a diver"}},
     "--force --discard-older",
     "the recovery files of unsaved dives, the\nnewest first; DIVER's newest one in\nplace of "
     "the log, the older ones kept\n(--force: one that looks damaged too;\n--discard-older: the "
     "older ones removed,\nafter a question)",
     recover,
     "recover takes at most one diver"},
    {"print",
     {{"[DIVER]", &CommandLine::diver, "the name of a diver"},
      {"[DIVER]", &CommandLine::second_diver, "the name of a diver"}},
     "-o --paper --layout --dives --first-number --earlier-time --date-order",
     "the logbook as PDF: a summary, a list\nof the dives, a page per dive to sign",
     print_command,
     "print takes at most two divers"},
    {"--help | -h", {}, "", "this text", help, nullptr, true},
    {"--version", {}, "", "the version", version, "--version takes no arguments"},
};
// Taken from the array itself, so a new row is counted without a change here.
const std::size_t COMMAND_COUNT = sizeof COMMANDS / sizeof COMMANDS[0];

const char USAGE_NOTES[] =
    "The commands read the files of the current directory; only import and\n"
    "recover DIVER (a diver's data file, the old one kept as NAME.dat.bak), init\n"
    "(new files only) and tables (the table files you save) change any. Output\n"
    "goes to standard output (-o FILE: to FILE, replaced whole;\n"
    "-o - is standard output), messages to standard error; -- ends the options.\n"
    "print writes no PDF to a terminal.\n"
    "Dates are read as D.M.YY, D.M.YYYY, D/M/YY, D/M/YYYY or YYYY-MM-DD;\n"
    "--date-order mdy or ymd reorders the numeric forms.\n"
    "\n"
    "Exit status: 0 done; 1 check found errors, export uddf left out a dive whose\n"
    "date cannot be read, import left dives out or found no room for them, or\n"
    "recover found no recovery file of DIVER; tables: 1 the terminal hung up\n"
    "(edits not saved kept as .unsaved), 2 no terminal; 3 the logbook is in use;\n"
    "5 tavro.cfg not read; 6 dive data not read; 7, 8, 9 Table 1, 2, 3 not read;\n"
    "64 wrong command line (print: also an output that is a terminal); 65 the\n"
    "file to import not read; 70 the command failed; 73 init: a file exists or\n"
    "cannot be created; 74 output not written (import: the log not saved).\n";

ExitStatus (*run_table_editor_command)(CommandOutput& output) = nullptr;

// A null command is the sign that parsing failed; line.error then holds the reason. Otherwise the
// pointer leads to a row of COMMANDS, which lives as long as the program.
ExitStatus run_command(const std::vector<std::string>& arguments, CommandOutput& output) {
  const CommandLine line = parse_command_line(arguments);
  if (line.command != nullptr) return line.command->run(line, output);
  output.err += "tavro: " + line.error + "\n";
  if (line.show_usage) output.err += usage_text();
  return ExitStatus::USAGE_ERROR;
}

int run_command_line(int argc, char** argv) {
  // The streams here never throw; what is left (memory running out) ends
  // the command with a message, never with an uncaught exception.
  ignore_file_size_signal();
  try {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    CommandOutput output;
    int status = exit_status_of(run_command(arguments, output));
    // Standard output goes first, so that its failure can still be added to the messages and
    // replace the command's own status, even DONE.
    if (!write_all(stdout, output.out)) {
      output.err += std::string("tavro: cannot write the output: ") + std::strerror(errno) + "\n";
      status = exit_status_of(ExitStatus::OUTPUT_NOT_WRITTEN);
    }
    // The result is ignored, since no stream is left on which to report it.
    write_all(stderr, output.err);
    return status;
  } catch (const std::exception& failure) {
    // Printed directly, as output went out of scope with the try block and building another string
    // could fail again when memory is short.
    std::fprintf(stderr, "tavro: the command failed: %s\n", failure.what());
  } catch (...) {
    std::fprintf(stderr, "tavro: the command failed\n");
  }
  // Reached only through one of the handlers; the normal path has already returned its status.
  return exit_status_of(ExitStatus::INTERNAL_ERROR);
}
