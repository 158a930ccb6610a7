#include "commands/import_command.h"

#include <cstring>
#include <functional>

#include "access/logbook_writing.h"
#include "core/logbook.h"
#include "exchange/dive_values.h"
#include "exchange/import_csv.h"
#include "exchange/import_merge.h"
#include "exchange/import_uddf.h"
#include "files/dive_data_file.h"

namespace {

std::string dive_count_words(int n) {
  return std::to_string(n) + (n == 1 ? " dive" : " dives");
}

// The old file as NAME.dat.bak, then the new log; both through replace_file.
ExitStatus save_log(int diver, CommandOutput& output) {
  char name[DATA_FILE_NAME_SIZE];
  data_file_name(logbook.divers[diver].diver_name, name);
  const OldLog old = keep_old_log(name, output);
  if (old.status != ExitStatus::DONE) return old.status;
  const DataFileWrite written = write_dive_data_file(diver);
  const std::string shown = utf8_of_cp437(written.name, DATA_FILE_NAME_SIZE);
  switch (written.result) {
    case DataWrite::WRITTEN:
      break;
    case DataWrite::FILE_NOT_REPLACED:
      output.err += "tavro: cannot write '" + shown + "' (" + std::strerror(written.error) +
                    "); it is left as it was\n";
      return ExitStatus::OUTPUT_NOT_WRITTEN;
    case DataWrite::WRITE_FAILED:
      output.err += "tavro: writing '" + shown + "' failed (" + std::strerror(written.error) +
                    "); it may be left as it was, cut short or not yet on the disk" +
                    (old.kept ? "; the log as it was is in '" + utf8_of_cp437(old.backup) + "'"
                              : std::string()) +
                    "\n";
      return ExitStatus::OUTPUT_NOT_WRITTEN;
  }
  output.out += "Saved " + shown;
  output.out += old.kept ? "; the log as it was is in " + utf8_of_cp437(old.backup) + ".\n" : ".\n";
  return ExitStatus::DONE;
}

std::string diver_name(int diver) {
  return utf8_of_cp437(logbook.divers[diver].diver_name, NAME_SIZE);
}

// Merges each diver's dives, reports, and saves the logs that changed.
// left_out dives of the file were left out of left_out_diver's log.
ExitStatus merge_and_save(const std::vector<ImportedDive> (&dives)[DIVER_CAPACITY], int left_out,
                          int left_out_diver, DateOrder order, bool dry_run,
                          CommandOutput& output) {
  const Logbook before = logbook;
  MergeResult merged[DIVER_CAPACITY];
  bool fits = true;
  for (int diver = 0; diver < DIVER_CAPACITY; ++diver) {
    if (dives[diver].empty()) continue;
    merged[diver] = merge_dives(diver, dives[diver], order);
    fits = fits && merged[diver].fits;
  }
  if (!fits) {
    logbook = before;
    for (int diver = 0; diver < DIVER_CAPACITY; ++diver) {
      const MergeResult& m = merged[diver];
      if (m.fits) continue;
      output.err += "tavro: " + diver_name(diver) + ": the new dives do not fit: a log holds " +
                    std::to_string(DIVE_CAPACITY) + " dives, and " +
                    (m.room > 0 ? "only " + dive_count_words(m.room) + " more fit"
                                : std::string("this one is full")) +
                    "; nothing was imported\n";
    }
    return ExitStatus::NOT_ALL_DONE;
  }

  for (int diver = 0; diver < DIVER_CAPACITY; ++diver) {
    for (const std::string& line : merged[diver].report) output.out += line + "\n";
    const bool left_out_here = left_out > 0 && diver == left_out_diver;
    if (dives[diver].empty() && !left_out_here) continue;
    const MergeResult& m = merged[diver];
    std::string summary = diver_name(diver) + ": " + dive_count_words(m.imported) + " imported";
    if (m.already_logged > 0)
      summary += ", " + std::to_string(m.already_logged) + " already logged";
    if (left_out_here) summary += ", " + std::to_string(left_out) + " left out";
    const DiverLog& log = logbook.divers[diver];
    int now = 0;
    for (int slot = 0; slot < log.dive_count; ++slot)
      if (is_logged_dive(log.dives[slot])) ++now;
    output.out += summary + "; the log holds " + dive_count_words(now) + ".\n";
  }

  const ExitStatus status = left_out > 0 ? ExitStatus::NOT_ALL_DONE : ExitStatus::DONE;
  if (dry_run) {
    output.out += "Nothing was written (--dry-run).\n";
    return status;
  }
  for (int diver = 0; diver < DIVER_CAPACITY; ++diver) {
    if (merged[diver].imported == 0) continue;
    const ExitStatus saved = save_log(diver, output);
    if (saved != ExitStatus::DONE) return saved;
  }
  return status;
}

int diver_of(const std::string& name) {
  for (int diver = 0; diver < DIVER_CAPACITY; ++diver)
    if (diver_name(diver) == name) return diver;
  return -1;
}

ExitStatus import_uddf_file(const CommandLine& line, CommandOutput& output) {
  const int diver = diver_of(line.diver);
  if (diver < 0) {
    output.err += "tavro: there is no diver '" + line.diver + "'; the divers are '" +
                  diver_name(0) + "' and '" + diver_name(1) + "'\n";
    return ExitStatus::USAGE_ERROR;
  }
  UddfDives file = read_uddf_dives(line.input_file, line.date_order);
  if (!file.read) {
    output.err += "tavro: " + line.input_file + ": " + file.error + "; nothing was imported\n";
    return ExitStatus::INPUT_NOT_READ;
  }
  for (const std::string& report : file.report) output.out += report + "\n";
  std::vector<ImportedDive> dives[DIVER_CAPACITY];
  dives[diver] = std::move(file.dives);
  if (dives[diver].empty() && file.left_out == 0) {
    output.out += diver_name(diver) + ": the file holds no dives.\n";
    return ExitStatus::DONE;
  }
  return merge_and_save(dives, file.left_out, diver, line.date_order, line.dry_run, output);
}

ExitStatus import_csv_file(const CommandLine& line, CommandOutput& output) {
  std::string text, why;
  if (!read_regular_file(line.input_file, text, why)) {
    output.err +=
        "tavro: " + line.input_file + ": cannot read it: " + why + "; nothing was imported\n";
    return ExitStatus::INPUT_NOT_READ;
  }
  CsvDives file = read_csv_dives(text, logbook);
  if (!file.read) {
    output.err += "tavro: " + line.input_file + ": " + file.error + "; nothing was imported\n";
    return ExitStatus::INPUT_NOT_READ;
  }
  for (const std::string& report : file.report) output.out += report + "\n";
  if (file.dives[0].empty() && file.dives[1].empty()) {
    output.out += "The file holds no dives.\n";
    return ExitStatus::DONE;
  }
  return merge_and_save(file.dives, 0, -1, file.order, line.dry_run, output);
}

// The logbook open for writing the logs, the tables read for the figures of
// the merged dives: a diver without a data file begins a new log, as the
// program offers.
ExitStatus import_into_logbook(CommandOutput& output,
                               const std::function<ExitStatus()>& import_file) {
  const ExitStatus status =
      with_logbook_open(LogbookOpening{LogbookChange::DIVER_LOGS, true}, output,
                        [&](const LogsAsRead&) { return import_file(); });
  if (status == ExitStatus::LOGBOOK_IN_USE) output.err += "tavro: nothing was imported\n";
  return status;
}

}  // namespace

ExitStatus import_uddf(const CommandLine& line, CommandOutput& output) {
  return import_into_logbook(output, [&] { return import_uddf_file(line, output); });
}

ExitStatus import_csv(const CommandLine& line, CommandOutput& output) {
  return import_into_logbook(output, [&] { return import_csv_file(line, output); });
}
