/*
 * Brings the dives of a UDDF or CSV file into the logs of the open logbook and saves the logs that
 * gain dives. Both entry points open the logbook for writing, and the reading inside fills one
 * Import: a merge per diver, the counts of dives left out and the report lines. merge_and_save
 * then finishes the merges on the global logbook, puts the old contents back if one diver's dives
 * do not fit, prints the report and at last writes the files. An error in reading ends the command
 * before a merge is finished, so no log is saved then.
 */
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
  // The copy comes first: if it fails, the new log has not been written, and its status ends the
  // save.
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
    // Unlike FILE_NOT_REPLACED, this result leaves open what the data file now holds, so the
    // message names the copy to go back to, where one was kept.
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

// What an import brings to each diver's log: the merges under way, the
// dives of the file left out, and the lines of the file's reading.
struct Import {
  // A merge counts only where begun is true: a UDDF import begins one, a CSV import one for each
  // diver.
  LogMerge merges[DIVER_CAPACITY];
  bool begun[DIVER_CAPACITY] = {};
  int left_out[DIVER_CAPACITY] = {};
  ImportReport report;
};

// Whether the file brought the diver any dive, new, known or left out.
bool brought(const Import& import, int diver) {
  // begun alone would not do, since a CSV import begins a merge for every diver: one without a
  // dive in the file gets no summary line.
  const LogMerge& m = import.merges[diver];
  return import.begun[diver] &&
         (!m.incoming.empty() || m.too_many || m.already_logged + import.left_out[diver] > 0);
}

// Finishes each diver's merge, reports dive by dive, and saves the logs that
// changed.
ExitStatus merge_and_save(Import& import, bool dry_run, CommandOutput& output) {
  // finish_merge changes the logbook in memory, so this copy is what an import that does not fit
  // goes back to.
  const Logbook before = logbook;
  MergeResult merged[DIVER_CAPACITY];
  bool involved[DIVER_CAPACITY];
  bool fits = true;
  for (int diver = 0; diver < DIVER_CAPACITY; ++diver) {
    // Asked while the merge is still as the reading left it, before finish_merge gets it.
    involved[diver] = brought(import, diver);
    if (!import.begun[diver]) continue;
    merged[diver] = finish_merge(import.merges[diver]);
    // The loop goes on after a diver whose dives do not fit, so that the messages below can name
    // each such diver and the room left in that log.
    fits = fits && merged[diver].fits;
  }
  // One full log refuses the whole file: the merges that did fit are undone too, and no file is
  // written.
  if (!fits) {
    logbook = before;
    for (int diver = 0; diver < DIVER_CAPACITY; ++diver) {
      const MergeResult& m = merged[diver];
      if (m.fits) continue;
      output.err += "tavro: " + diver_name(diver) +
                    ": the file holds more new dives than fit: a log holds " +
                    std::to_string(DIVE_CAPACITY) + " dives, and " +
                    (m.room > 0 ? "only " + dive_count_words(m.room) + " more fit"
                                : std::string("this one is full")) +
                    "; nothing was imported\n";
    }
    return ExitStatus::NOT_ALL_DONE;
  }

  // The lines of the merges and the dives they passed over are gathered in the order of the
  // divers; lines_by_dive then joins them with the lines of the reading into one report.
  ImportReport merging;
  std::vector<int> passed_over;
  for (MergeResult& m : merged) {
    merging.insert(merging.end(), std::make_move_iterator(m.report.begin()),
                   std::make_move_iterator(m.report.end()));
    passed_over.insert(passed_over.end(), m.passed_over.begin(), m.passed_over.end());
  }
  const ImportReport report =
      lines_by_dive(std::move(import.report), std::move(merging), passed_over);
  // The length is summed first, with one more per line for its newline, so that the report is
  // added without growing the string again and again: two lines of 40 and 50 characters need 92
  // more.
  std::size_t size = output.out.size();
  for (const ReportLine& line : report) size += line.text.size() + 1;
  output.out.reserve(size);
  for (const ReportLine& line : report) {
    output.out += line.text;
    output.out += '\n';
  }
  int left_out = 0;
  for (int diver = 0; diver < DIVER_CAPACITY; ++diver) {
    left_out += import.left_out[diver];
    if (!involved[diver]) continue;
    const MergeResult& m = merged[diver];
    std::string summary = diver_name(diver) + ": " + dive_count_words(m.imported) + " imported";
    if (m.already_logged > 0)
      summary += ", " + std::to_string(m.already_logged) + " already logged";
    if (import.left_out[diver] > 0)
      summary += ", " + std::to_string(import.left_out[diver]) + " left out";
    const DiverLog& log = logbook.divers[diver];
    // Slots without a logged dive are within dive_count too, so the logged ones are counted one by
    // one: 10 slots, 2 of them not logged, give "the log holds 8 dives".
    int now = 0;
    for (int slot = 0; slot < log.dive_count; ++slot)
      if (is_logged_dive(log.dives[slot])) ++now;
    output.out += summary + "; the log holds " + dive_count_words(now) + ".\n";
  }

  // Dives left out change the status but do not stop the save: the other dives are still written.
  const ExitStatus status = left_out > 0 ? ExitStatus::NOT_ALL_DONE : ExitStatus::DONE;
  // The merge is done in memory by now, so a dry run shows the same figures and status and stops
  // just before the files.
  if (dry_run) {
    output.out += "Nothing was written (--dry-run).\n";
    return status;
  }
  for (int diver = 0; diver < DIVER_CAPACITY; ++diver) {
    // A log that gained no dive keeps both its file and its earlier .bak. The first save that
    // fails ends the loop; logs saved before it stay saved.
    if (merged[diver].imported == 0) continue;
    const ExitStatus saved = save_log(diver, output);
    if (saved != ExitStatus::DONE) return saved;
  }
  return status;
}

// All the dives go to the one diver of the command line, whose name is checked before the file is
// read.
ExitStatus import_uddf_file(const CommandLine& line, CommandOutput& output) {
  const int diver = diver_named(line.diver);
  if (diver < 0) return refuse_unknown_diver(line.diver, output);
  UddfDives file = read_uddf_dives(line.input_file, line.date_order);
  if (!file.read) {
    output.err += "tavro: " + line.input_file + ": " + file.error + "; nothing was imported\n";
    return ExitStatus::INPUT_NOT_READ;
  }
  // A file whose dives were all left out does not count as empty: with no dives and left_out at 3
  // it goes on, so that the three are reported and the status tells of them.
  if (file.dives.empty() && file.left_out == 0) {
    output.out += diver_name(diver) + ": the file holds no dives.\n";
    return ExitStatus::DONE;
  }
  Import import;
  import.merges[diver] = begin_merge(diver, line.date_order);
  import.begun[diver] = true;
  import.left_out[diver] = file.left_out;
  import.report = std::move(file.report);
  for (ImportedDive& dive : file.dives) offer_dive(import.merges[diver], std::move(dive));
  return merge_and_save(import, line.dry_run, output);
}

ExitStatus import_csv_file(const CommandLine& line, CommandOutput& output) {
  std::string text, why;
  if (!read_regular_file(line.input_file, text, why)) {
    output.err +=
        "tavro: " + line.input_file + ": cannot read it: " + why + "; nothing was imported\n";
    return ExitStatus::INPUT_NOT_READ;
  }
  Import import;
  // Set by a dive offered or, after the reading, by one left out; a file with neither ends before
  // the merge.
  bool any = false;
  // The first function must run before the second, which offers dives to merges already begun. It
  // begins one for every diver, because each dive comes with its own diver.
  const CsvDiveSink sink{[&import](DateOrder order) {
                           for (int diver = 0; diver < DIVER_CAPACITY; ++diver) {
                             import.merges[diver] = begin_merge(diver, order);
                             import.begun[diver] = true;
                           }
                         },
                         [&import, &any](int diver, ImportedDive&& dive) {
                           any = true;
                           offer_dive(import.merges[diver], std::move(dive));
                         }};
  CsvDives file = read_csv_dives(text, logbook, sink);
  // Swapping with an empty string gives the memory back, which clear() need not do.
  std::string().swap(text);  // the file's bytes, no longer needed, make room for the report
  // Dives may have been offered before the reading failed; they go with import, as no merge has
  // been finished.
  if (!file.read) {
    output.err += "tavro: " + line.input_file + ": " + file.error + "; nothing was imported\n";
    return ExitStatus::INPUT_NOT_READ;
  }
  for (int diver = 0; diver < DIVER_CAPACITY; ++diver) {
    import.left_out[diver] = file.left_out[diver];
    any = any || file.left_out[diver] > 0;
  }
  if (!any) {
    output.out += "The file holds no dives.\n";
    return ExitStatus::DONE;
  }
  import.report = std::move(file.report);
  return merge_and_save(import, line.dry_run, output);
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
