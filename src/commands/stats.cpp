/*
 * Joins one block of text per diver slot, empty ones included, with a blank line between blocks.
 */
#include "commands/stats.h"

#include "access/reading.h"
#include "exchange/dive_statistics.h"

namespace {

std::string diver_stats(const DiverLog& log, DateOrder order) {
  std::string text = utf8_of_cp437(log.diver_name, NAME_SIZE) + "\n";
  for (const StatisticsLine& l : statistics_lines(dive_statistics(logged_dives(log, order)))) {
    text += "  " + l.label;
    // A label of 15 bytes gets 6 spaces; one of 21 or more still gets one, keeping it apart from
    // its value.
    text.append(l.label.size() < 21 ? 21 - l.label.size() : 1, ' ');
    text += l.value + "\n";
  }
  return text;
}

}  // namespace

std::string stats_of_logbook(const Logbook& book, DateOrder order) {
  std::string text;
  for (int diver = 0; diver < DIVER_CAPACITY; ++diver) {
    if (diver > 0) text += "\n";
    text += diver_stats(book.divers[diver], order);
  }
  return text;
}
