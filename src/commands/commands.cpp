#include "commands/commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "commands/command_line.h"
#include "commands/import_command.h"
#include "commands/init_command.h"
#include "commands/print_command.h"
#include "commands/recover.h"
#include "commands/stats.h"
#include "commands/table_check.h"
#include "core/logbook.h"
#include "exchange/csv_export.h"
#include "exchange/uddf_export.h"
#include "files/safe_file.h"

namespace {

ExitStatus usage_error(CommandOutput& output, const std::string& error) {
  output.err += "tavro: " + error + "\n" + USAGE_TEXT;
  return ExitStatus::USAGE_ERROR;
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

ExitStatus write_output(const std::string& output_file, const std::string& text,
                        CommandOutput& output) {
  if (output_file.empty()) {
    output.out += text;
    return ExitStatus::DONE;
  }
  const std::string& name = output_file;
  for (const std::string& own : logbook_file_names())
    if (name == own || same_file(name, own)) {
      output.err += "tavro: -o " + name + " would replace the logbook's own file " + own +
                    "; choose another name\n";
      return ExitStatus::USAGE_ERROR;
    }
  errno = 0;
  switch (replace_file(name.c_str(), text.data(), text.size())) {
    case FileReplace::REPLACED:
      return ExitStatus::DONE;
    case FileReplace::NOT_DURABLE:
      output.err += "tavro: warning: '" + name + "' was written, but it could not be synced (" +
                    std::strerror(errno) + ")\n";
      return ExitStatus::DONE;
    case FileReplace::REWRITE_FAILED:
      output.err += "tavro: cannot write '" + name + "' (" + std::strerror(errno) +
                    "); it may be left short\n";
      return ExitStatus::OUTPUT_NOT_WRITTEN;
    default:
      output.err += "tavro: cannot write '" + name + "' (" + std::strerror(errno) +
                    "); it is left as it was\n";
      return ExitStatus::OUTPUT_NOT_WRITTEN;
  }
}

namespace {

ExitStatus export_csv(const CommandLine& line, CommandOutput& output) {
  reset_for_command();
  const ExitStatus read = read_logbook_for_command(output);
  if (read != ExitStatus::DONE) return read;
  return write_output(line.output_file, csv_of_logbook(logbook, line.date_order), output);
}

ExitStatus export_uddf(const CommandLine& line, CommandOutput& output) {
  reset_for_command();
  const ExitStatus read = read_logbook_for_command(output);
  if (read != ExitStatus::DONE) return read;
  int diver = -1;
  for (int d = 0; d < DIVER_CAPACITY; ++d)
    if (utf8_of_cp437(logbook.divers[d].diver_name, NAME_SIZE) == line.diver) diver = d;
  if (diver < 0) {
    output.err += "tavro: there is no diver '" + line.diver + "'; the divers are '" +
                  utf8_of_cp437(logbook.divers[0].diver_name, NAME_SIZE) + "' and '" +
                  utf8_of_cp437(logbook.divers[1].diver_name, NAME_SIZE) + "'\n";
    return ExitStatus::USAGE_ERROR;
  }
  const UddfExport exported = uddf_of_diver(logbook, diver, line.date_order);
  if (!exported.written) {
    output.err += "tavro: the UDDF document could not be written\n";
    return ExitStatus::OUTPUT_NOT_WRITTEN;
  }
  const ExitStatus written = write_output(line.output_file, exported.xml, output);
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

bool write_all(std::FILE* stream, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
         std::fflush(stream) == 0;
}

}  // namespace

ExitStatus (*run_table_editor_command)(CommandOutput& output) = nullptr;

ExitStatus run_command(const std::vector<std::string>& arguments, CommandOutput& output) {
  const CommandLine line = parse_command_line(arguments);
  switch (line.kind) {
    case CommandKind::HELP:
      output.out += USAGE_TEXT;
      return ExitStatus::DONE;
    case CommandKind::VERSION:
      output.out += std::string(VERSION_TEXT) + "\n";
      return ExitStatus::DONE;
    case CommandKind::EXPORT_CSV:
      return export_csv(line, output);
    case CommandKind::EXPORT_UDDF:
      return export_uddf(line, output);
    case CommandKind::CHECK:
      return check_table_set(output);
    case CommandKind::STATS:
      return stats(line, output);
    case CommandKind::INIT:
      return init_logbook_here(line, output);
    case CommandKind::TABLES:
      if (run_table_editor_command == nullptr) {
        output.err += "tavro: the table editor is not part of this program\n";
        return ExitStatus::INTERNAL_ERROR;
      }
      return run_table_editor_command(output);
    case CommandKind::IMPORT_UDDF:
      return import_uddf(line, output);
    case CommandKind::IMPORT_CSV:
      return import_csv(line, output);
    case CommandKind::RECOVER:
      return recover_command(line.diver, output);
    case CommandKind::PRINT:
      return print_command(line.print, output);
    case CommandKind::USAGE_ERROR:
      break;
  }
  return usage_error(output, line.error);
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
    if (!write_all(stdout, output.out)) {
      output.err += std::string("tavro: cannot write the output: ") + std::strerror(errno) + "\n";
      status = exit_status_of(ExitStatus::OUTPUT_NOT_WRITTEN);
    }
    write_all(stderr, output.err);
    return status;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "tavro: the command failed: %s\n", failure.what());
  } catch (...) {
    std::fprintf(stderr, "tavro: the command failed\n");
  }
  return exit_status_of(ExitStatus::INTERNAL_ERROR);
}
