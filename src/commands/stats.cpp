#include "commands/stats.h"

#include <vector>

#include "access/reading.h"
#include "exchange/dive_values.h"

namespace {

std::string line(const char* label, const std::string& value) {
  std::string text = "  ";
  text += label;
  text.append(21 - std::string(label).size(), ' ');
  return text + value + "\n";
}

std::string plural(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "45 m, dive 3, 04.06.24, Nordwand": the figure and where the dive stands.
std::string dive_line(const std::string& figure, const DiveValues& v) {
  std::string text = figure + ", dive " + std::to_string(v.number);
  if (!v.date.empty()) text += ", " + v.date;
  if (!v.location.empty()) text += ", " + v.location;
  return text;
}

bool earlier(const CalendarDate& a, const CalendarDate& b) {
  if (a.year != b.year) return a.year < b.year;
  if (a.month != b.month) return a.month < b.month;
  return a.day < b.day;
}

std::string diver_stats(const DiverLog& log, DateOrder order) {
  const std::vector<DiveValues> dives = logged_dives(log, order);
  int complete = 0;
  int off_tables = 0;
  long bottom_time = 0;
  const DiveValues* deepest = nullptr;
  const DiveValues* longest = nullptr;
  const CalendarDate* first = nullptr;
  const CalendarDate* last = nullptr;
  for (const DiveValues& v : dives) {
    if (v.complete) ++complete;
    if (!v.off_table.empty()) ++off_tables;
    bottom_time += v.bottom_time;
    if (deepest == nullptr || v.depth > deepest->depth) deepest = &v;
    if (longest == nullptr || v.bottom_time > longest->bottom_time) longest = &v;
    if (v.date_read) {
      if (first == nullptr || earlier(*v.date_read, *first)) first = &*v.date_read;
      if (last == nullptr || earlier(*last, *v.date_read)) last = &*v.date_read;
    }
  }
  const int count = static_cast<int>(dives.size());
  std::string text = utf8_of_cp437(log.diver_name, NAME_SIZE) + "\n";
  text +=
      line("Dives logged:", std::to_string(count) + " (" + std::to_string(complete) +
                                " complete, " + std::to_string(count - complete) + " incomplete)");
  text += line("Total bottom time:", minutes_as_hours(bottom_time));
  text += line("Deepest dive:",
               deepest ? dive_line(std::to_string(deepest->depth) + " m", *deepest) : "-");
  text += line("Longest dive:",
               longest ? dive_line(std::to_string(longest->bottom_time) + " min", *longest) : "-");
  text += line("First date:", first ? iso_date(*first) : "-");
  text += line("Last date:", last ? iso_date(*last) : "-");
  text += line("Off the tables:", plural(off_tables, "dive", "dives"));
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
